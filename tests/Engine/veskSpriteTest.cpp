#include "Engine/veskSprite.h"

#include <string>
#include <vector>

#include "Engine/veskThing.h"
#include "Render/gfxMaterial.h"
#include "ThingFixture.h"
#include "WorldFixture.h"
#include "dgSample.h"

namespace {

using veskSpriteTest = fake::ResourceTest;

TEST_F(veskSpriteTest, FindOrLoad) {
    tWorld* w = load(fake::resourceRooms());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tWorld* st = veskWorld_pStaticWorld;
    ASSERT_EQ(st->numSprites, 1u);
    EXPECT_EQ(veskSprite_Load("flare.spr"), &st->sprites[0]);
    ASSERT_EQ(w->numSprites, 1u);
    EXPECT_EQ(w->sizeSprites, 3u);
    tSprite* plates = veskSprite_Load("plates.spr");
    ASSERT_EQ(plates, &w->sprites[0]);
    // The file's line, as the sample writes it.
    EXPECT_STREQ(plates->name, "plates.spr");
    EXPECT_EQ(plates->type, 1);
    EXPECT_EQ(plates->width, 0.6f);
    EXPECT_EQ(plates->offset.z, 0.2f);
    EXPECT_EQ(plates->face.lightingMode, 2);
    EXPECT_STREQ(plates->face.material->name, "plates.mat");

    // A file that is not there is the default; its name is not remembered.
    tSprite* dflt = veskSprite_Load("missing.spr");
    ASSERT_EQ(dflt, &w->sprites[1]);
    EXPECT_STREQ(dflt->name, "default.spr");
    EXPECT_EQ(veskSprite_Load("..\\spr\\plates.spr"), dflt);
    EXPECT_EQ(veskSprite_Load("missing.spr"), dflt);
    EXPECT_EQ(w->numSprites, 2u);

    // A file that is there but broken gives none, with no default, and says
    // why.
    for (const dg::SprBroken& b : dg::sprBrokenForms(dg::SprFile{})) {
        ASSERT_EQ(dg::writeFile(tempPath("misc/spr/broken.spr"), b.text), 1);
        testSinks().clear();
        EXPECT_EQ(veskSprite_Load("broken.spr"), nullptr) << b.what;
        EXPECT_NE(testSinks().error.find("broken.spr"), std::string::npos) << b.what;
    }
    EXPECT_EQ(w->numSprites, 2u);
    // One place is left; then the list is full, and known names still found.
    ASSERT_EQ(dg::writeSpr(tempPath("misc/spr/late.spr"), dg::SprFile{}), 1);
    EXPECT_EQ(veskSprite_Load("late.spr"), &w->sprites[2]);
    ASSERT_EQ(dg::writeSpr(tempPath("misc/spr/later.spr"), dg::SprFile{}), 1);
    EXPECT_EQ(veskSprite_Load("later.spr"), nullptr);
    EXPECT_EQ(veskSprite_Load("plates.spr"), plates);

    veskWorld_Free(w);
    EXPECT_EQ(w->sprites, nullptr);
    tWorld* again = load(fake::resourceRooms());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(veskSprite_Load("plates.spr"), &again->sprites[0]);
}

TEST_F(veskSpriteTest, Sections) {
    // A count of 0 makes no list; nothing can be loaded into the world then.
    dg::VxlFile f = fake::twoRooms();
    f.spriteCount = 0;
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->sprites, nullptr);
    EXPECT_EQ(veskSprite_Load("plates.spr"), nullptr);

    struct Case {
        const char* what;
        std::vector<std::string> names;
        int64_t count;
        std::string raw; // the section as text, in place of the list
        const char* message;
    } cases[] = {
        {"a negative count", {"plates.spr"}, -2, "", "Parse problem"},
        {"a count the file cannot hold", {"plates.spr"}, 1000000000, "", "Parse problem"},
        {"more lines than the count", {"plates.spr", "default.spr"}, 1, "", "line"},
        {"a broken sprite", {"broken.spr"}, -1, "", "Parse error while reading sprites, line"},
        {"another first line", {}, -1, "section: sprites\nworld models 1\nend\n", "Parse problem"},
    };
    dg::SprFile typeThree;
    typeThree.type = 3;
    ASSERT_EQ(dg::writeSpr(tempPath("misc/spr/broken.spr"), typeThree), 1);
    for (const Case& c : cases) {
        dg::VxlFile broken = fake::twoRooms();
        broken.sprites = c.names;
        broken.spriteCount = c.count;
        broken.extra = c.raw;
        testSinks().clear();
        EXPECT_EQ(load(broken), nullptr) << c.what;
        EXPECT_NE(testSinks().error.find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(veskWorld_pCurWorld->sprites, nullptr) << c.what;
    }
}

using veskSpriteThingTest = fake::ThingTest;

TEST_F(veskSpriteThingTest, SpriteWordShowsTheSprite) {
    dg::VxlFile f =
        rooms({fake::templ("glow", "none", "type=cog sprite=plates.spr")},
              {fake::thingLine(0, "glow", 0), fake::thingLine(1, "glow", 0, "sprite=x")});
    f.sprites = {"plates.spr"};
    f.spriteCount = 2;
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    const tRenderThing& r = w->things[0].render;
    ASSERT_EQ(r.type, (uint32_t)RENDERTHING_SPRITE);
    EXPECT_EQ(r.shown.sprite, &w->sprites[0]);
    EXPECT_EQ(r.cel, -1);
    // A missing file is the default sprite.
    EXPECT_STREQ(w->things[1].render.shown.sprite->name, "default.spr");

    // No room: the word fails with its line.
    f.spriteCount = 1;
    testSinks().clear();
    w = load(f);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(testSinks().error.find("Could not create sprite x, line"), std::string::npos);
    EXPECT_EQ(w->things[1].render.shown.sprite, &w->sprites[0]); // the template's stays
}

} // namespace
