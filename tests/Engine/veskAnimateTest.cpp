#include "Engine/veskAnimate.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxSprite.h"
#include "ThingFixture.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The two rooms with the four-cel flare and the two-cel plates among their
// materials, a sprite on the flare, and a glowing thing showing it.
class veskAnimateTest : public fake::ThingTest {
protected:
    void SetUp() override {
        fake::ThingTest::SetUp();
        dg::VxlFile f = rooms({fake::templ("glow", "none", "type=cog sprite=flare.spr")},
                              {fake::thingLine(0, "glow", 0)}, 4);
        f.materials.push_back({"flare.mat"});
        f.sprites = {"flare.spr"};
        f.spriteCount = 1;
        w = load(f);
        ASSERT_NE(w, nullptr) << testSinks().error;
        ASSERT_EQ(w->things[0].render.type, (uint32_t)RENDERTHING_SPRITE);
        veskTime_gameMs = 0;
    }
    // The level's material of the name, or the static world's.
    tMaterial* material(const char* name) {
        for (tWorld* world : {w, veskWorld_pStaticWorld})
            for (uint32_t i = 0; i < world->numMaterials; ++i)
                if (!strcmp(world->materials[i].name, name)) return &world->materials[i];
        ADD_FAILURE() << name;
        return nullptr;
    }
    // Steps the slots to the game time, as one frame.
    static void tickTo(uint32_t ms) {
        const float secs = (float)(ms - veskTime_gameMs) * 0.001f;
        veskTime_gameMs = ms;
        veskAnimate_Tick(secs);
    }
    tWorld* w = nullptr;
};

TEST_F(veskAnimateTest, CelRuns) {
    struct Case {
        const char* what;
        const char* material;
        uint32_t flags;
        std::vector<std::pair<uint32_t, int>> frames; // game ms, cel shown then
        bool ends;
    } cases[] = {
        {"a loop steps every 100 ms",
         "flare.mat",
         ANIMF_LOOP,
         {{50, 0}, {100, 1}, {200, 2}, {300, 3}, {400, 0}, {500, 1}},
         false},
        // From 150 (cel 1, next due at 200) a 350 ms frame crosses 200, 300,
        // 400 and 500: four cels, and the next is due at 600 as before.
        {"a long frame keeps the phase",
         "flare.mat",
         ANIMF_LOOP,
         {{150, 1}, {500, 1}, {599, 1}, {600, 2}},
         false},
        {"flag 0x2 loops from cel 1",
         "flare.mat",
         ANIMF_LOOP | ANIMF_FROM_CEL1,
         {{100, 2}, {200, 3}, {300, 1}, {400, 2}, {500, 3}, {600, 1}},
         false},
        {"flag 0x8 ends on cel 0", "flare.mat", ANIMF_END_ON_CEL0, {{300, 3}, {400, 0}}, true},
        {"a run ends on its last cel", "flare.mat", 0, {{350, 3}, {400, 3}}, true},
        {"a loop with no cel past its base holds the last",
         "plates.mat",
         ANIMF_LOOP | ANIMF_FROM_CEL2,
         {{100, 1}, {200, 1}, {1000, 1}},
         false},
    };
    for (const Case& c : cases) {
        veskAnimate_Close();
        veskTime_gameMs = 0;
        tMaterial* m = material(c.material);
        tAnimation* a = veskAnimate_MaterialCel(m, 10.0f, c.flags);
        ASSERT_NE(a, nullptr) << c.what;
        const int32_t id = a->id;
        EXPECT_EQ(a->interval, 100u) << c.what;
        for (const auto& [ms, cel] : c.frames) {
            tickTo(ms);
            EXPECT_EQ(m->curCel, cel) << c.what << " at " << ms;
        }
        EXPECT_EQ(veskAnimate_GetById(id) == nullptr, c.ends) << c.what;
        m->curCel = 0;
    }
}

TEST_F(veskAnimateTest, RatesThatGiveNoInterval) {
    tSurface* s = &w->surfaces[0];
    tThing* glow = &w->things[0];
    for (float fps : {0.0f, -10.0f, kNaN, 1e-7f, -kInf}) {
        veskAnimate_Close();
        EXPECT_EQ(veskAnimate_MaterialCel(material("flare.mat"), fps, ANIMF_LOOP), nullptr) << fps;
        EXPECT_EQ(veskAnimate_SurfaceCel(s, fps, ANIMF_LOOP), nullptr) << fps;
        // A thing's slot stays but never steps.
        tAnimation* a = veskAnimate_Cel(glow, fps, ANIMF_LOOP);
        ASSERT_NE(a, nullptr) << fps;
        EXPECT_EQ(a->interval, 0u);
        veskTime_gameMs = 0;
        tickTo(5000);
        EXPECT_EQ(glow->render.cel, 0) << fps;
        EXPECT_EQ(veskAnimate_GetById(a->id), a) << fps;
    }
}

TEST_F(veskAnimateTest, ThingAndSurfaceCels) {
    tThing* glow = &w->things[0];
    tAnimation* a = veskAnimate_Cel(glow, 10.0f, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(glow->render.cel, 0);
    tickTo(200);
    EXPECT_EQ(glow->render.cel, 2);
    // The thing's cels end with it.
    const int32_t id = a->id;
    veskThing_Free(glow);
    tickTo(220);
    EXPECT_EQ(veskAnimate_GetById(id), nullptr);

    tSurface* s = &w->surfaces[0];
    s->face.material = material("flare.mat");
    s->flags &= ~(uint32_t)SURFACE_CHANGED;
    ASSERT_NE(veskAnimate_SurfaceCel(s, 20.0f, ANIMF_LOOP), nullptr);
    tickTo(270);
    EXPECT_EQ(s->face.cel, 1);
    EXPECT_TRUE(s->flags & SURFACE_CHANGED);
    EXPECT_EQ(veskAnimate_GetSurfaceAnim(s), 0);
    s->face.material = nullptr;
    EXPECT_EQ(veskAnimate_SurfaceCel(s, 20.0f, 0), nullptr);
}

TEST_F(veskAnimateTest, LightRamps) {
    // A sector ramp with flag 1 rises 0.4 a second and falls back, over and
    // over; it drives the ambient light.
    tSector* sec = &w->sectors[0];
    sec->ambientLight = 0.2f;
    tAnimation* ramp = veskAnimate_SectorLight(sec, 1.0f, 2.0f, ANIMF_LOOP);
    ASSERT_NE(ramp, nullptr);
    const float want[] = {0.4f, 0.6f, 0.8f, 1.0f, 0.8f, 0.6f, 0.4f};
    for (float level : want) {
        veskAnimate_Tick(0.5f);
        EXPECT_NEAR(sec->ambientLight, level, 1e-5f);
    }
    EXPECT_EQ(ramp->target, 0.2f);
    // Back at 0.2 (the sums of the steps may leave it a hair above for a
    // frame), it rises again.
    for (int i = 0; i < 2 && ramp->target != 1.0f; ++i) veskAnimate_Tick(0.5f);
    EXPECT_EQ(sec->ambientLight, 0.2f);
    veskAnimate_Tick(0.5f);
    EXPECT_NEAR(sec->ambientLight, 0.4f, 1e-5f);

    // A surface ramp never loops, whatever its flags: it ends at the target.
    veskAnimate_Close();
    tSurface* s = &w->surfaces[1];
    s->face.extraLight = 0.0f;
    tAnimation* a = veskAnimate_SurfaceLight(s, 0.5f, 1.0f, ANIMF_LOOP);
    ASSERT_NE(a, nullptr);
    const int32_t id = a->id;
    veskAnimate_Tick(0.6f);
    EXPECT_NEAR(s->face.extraLight, 0.3f, 1e-6f);
    veskAnimate_Tick(0.6f);
    EXPECT_EQ(s->face.extraLight, 0.5f);
    EXPECT_EQ(veskAnimate_GetById(id), nullptr);

    // A thing ramp makes the thing give light.
    tThing* t = &w->things[0];
    t->flags &= ~(uint32_t)THINGF_LIGHT;
    t->light = 0.0f;
    ASSERT_NE(veskAnimate_ThingLight(t, 1.0f, 4.0f, 0), nullptr);
    EXPECT_TRUE(t->flags & THINGF_LIGHT);
    veskAnimate_Tick(1.0f);
    EXPECT_NEAR(t->light, 0.25f, 1e-6f);
}

TEST_F(veskAnimateTest, RampsOfNoTimeOrOfTheSameLevel) {
    tSurface* s = &w->surfaces[0];
    tSector* sec = &w->sectors[0];
    tThing* t = &w->things[0];
    // The level it has already: no slot.
    s->face.extraLight = 0.5f;
    sec->ambientLight = 0.5f;
    t->light = 0.5f;
    EXPECT_EQ(veskAnimate_SurfaceLight(s, 0.5f, 1.0f, 0), nullptr);
    EXPECT_EQ(veskAnimate_SectorLight(sec, 0.5f, 1.0f, 0), nullptr);
    EXPECT_EQ(veskAnimate_ThingLight(t, 0.5f, 1.0f, 0), nullptr);
    // No time, a time below 0 or not finite, or one that gives no finite
    // rate: the level at once, no slot.
    struct Case {
        float target, secs;
    } cases[] = {{0.8f, 0.0f}, {0.1f, -2.0f}, {0.9f, kNaN}, {0.3f, kInf}, {3e38f, 1e-30f}};
    for (const Case& c : cases) {
        EXPECT_EQ(veskAnimate_SurfaceLight(s, c.target, c.secs, 0), nullptr) << c.secs;
        EXPECT_EQ(veskAnimate_SectorLight(sec, c.target, c.secs, ANIMF_LOOP), nullptr) << c.secs;
        EXPECT_EQ(veskAnimate_ThingLight(t, c.target, c.secs, ANIMF_LOOP), nullptr) << c.secs;
        EXPECT_EQ(s->face.extraLight, c.target) << c.secs;
        EXPECT_EQ(sec->ambientLight, c.target) << c.secs;
        EXPECT_EQ(t->light, c.target) << c.secs;
    }
    veskAnimate_Tick(0.1f);
    EXPECT_EQ(sec->ambientLight, 3e38f);
}

TEST_F(veskAnimateTest, SlotsIdsAndStops) {
    std::vector<tAnimation*> all;
    for (int i = 0; i < VESKANIMATE_MAX_SLOTS; ++i) {
        tAnimation* a = veskAnimate_SlideSky(ANIM_SKY_HORIZON, 1, 0);
        ASSERT_NE(a, nullptr) << i;
        all.push_back(a);
    }
    // The lowest slot first; the local player's number over the slot's.
    EXPECT_EQ(all[0]->id & 0xFFFF, 0);
    EXPECT_EQ(all[255]->id & 0xFFFF, 255);
    EXPECT_EQ((uint32_t)all[3]->id >> 16, (uint32_t)veskServices_Players()->localSlot + 1);
    EXPECT_EQ(veskAnimate_SlideSky(ANIM_SKY_CEILING, 1, 0), nullptr);
    EXPECT_EQ(veskAnimate_SectorLight(&w->sectors[0], 0.9f, 1.0f, 0), nullptr);
    EXPECT_EQ(veskAnimate_NewSlot(), nullptr);

    // Stopping a free slot again gives nothing away twice.
    veskAnimate_Stop(all[7]);
    veskAnimate_Stop(all[7]);
    tAnimation* first = veskAnimate_NewSlot();
    EXPECT_EQ(first, all[7]);
    EXPECT_EQ(veskAnimate_NewSlot(), nullptr);

    // A slot made from a peer's record keeps the peer's id and is found by
    // it; its own number's id finds nothing.
    first->id = 0x30007;
    EXPECT_EQ(veskAnimate_GetById(0x30007), first);
    EXPECT_EQ(veskAnimate_GetById(7 | (veskServices_Players()->localSlot + 1) << 16), nullptr);
    veskAnimate_Stop(first);
    EXPECT_EQ(veskAnimate_GetById(0x30007), nullptr);
    EXPECT_EQ(veskAnimate_SlideSky(7, 1, 0), nullptr); // no such sky
}

TEST_F(veskAnimateTest, SurfaceSlides) {
    // A wall whose first edge runs along the texture's u.
    tSurface* wall = nullptr;
    int32_t second = 0;
    for (uint32_t i = 0; i < w->numSurfaces && !wall; ++i) {
        tSurface& s = w->surfaces[i];
        if (std::fabs(s.face.normal.z) > 0.5f || !s.face.texVertexIndices) continue;
        const tVector2& t0 = w->texVertices[s.face.texVertexIndices[0]];
        const tVector2& t1 = w->texVertices[s.face.texVertexIndices[1]];
        if (t1.y == t0.y && t1.x > t0.x) {
            wall = &s;
            second = s.face.vertexIndices[1];
        }
    }
    ASSERT_NE(wall, nullptr);
    tVector3 along;
    gfxVector_Sub3(&along, &w->vertices[second], &w->vertices[wall->face.vertexIndices[0]]);
    gfxVector_Normalize3(&along, &along);

    // 320 texels a world unit, 160, 640 and 40 with the scale flags; the
    // slide moves the texture back along the edge and leaves v alone.
    struct Case {
        uint32_t flags;
        float texels;
    } cases[] = {{0, 320}, {0x20, 160}, {0x10, 640}, {0x40, 40}, {0x30, 160}};
    const uint32_t kept = wall->flags;
    for (const Case& c : cases) {
        wall->flags = kept | c.flags;
        wall->face.texOffset = {0, 0};
        tVector3 velocity;
        gfxVector_Scale3(&velocity, &along, 0.5f);
        tAnimation* a = veskAnimate_SlideSurface(wall, &velocity);
        ASSERT_NE(a, nullptr) << c.flags;
        EXPECT_TRUE(wall->flags & SURFACE_ANIMATED);
        tVector3 motion;
        veskAnimate_GetSurfaceMotion(wall, &motion);
        EXPECT_EQ(motion.x, velocity.x);
        EXPECT_EQ(motion.y, velocity.y);
        veskAnimate_Tick(0.25f);
        EXPECT_NEAR(wall->face.texOffset.x, -0.125f * c.texels, 1e-3f) << c.flags;
        EXPECT_NEAR(wall->face.texOffset.y, 0.0f, 1e-3f) << c.flags;
        // Stopped, the texture stays where it is.
        veskAnimate_Stop(a);
        EXPECT_FALSE(wall->flags & SURFACE_ANIMATED);
        EXPECT_NEAR(wall->face.texOffset.x, -0.125f * c.texels, 1e-3f);
        veskAnimate_GetSurfaceMotion(wall, &motion);
        EXPECT_EQ(gfxVector_Len3(&motion), 0.0f);
    }
    wall->flags = kept;

    // Offsets stay below 1024 over long play.
    tVector3 fast;
    gfxVector_Scale3(&fast, &along, 40.0f);
    ASSERT_NE(veskAnimate_SlideSurface(wall, &fast), nullptr);
    ASSERT_NE(veskAnimate_SlideSky(ANIM_SKY_CEILING, 300.0f, -500.0f), nullptr);
    for (int frame = 0; frame < 500; ++frame) {
        ++veskMain_frameCount;
        veskAnimate_Tick(0.1f);
        EXPECT_LT(std::fabs(wall->face.texOffset.x), 1024.0f + 16 * 0.1f * 40 * 320) << frame;
    }
    EXPECT_LT(std::fabs(w->ceilingSkyOffset.x), 1024.0f + 16 * 30.0f);
    EXPECT_LT(std::fabs(w->ceilingSkyOffset.y), 1024.0f + 16 * 50.0f);
    veskAnimate_Close();

    // A surface with no vertex apart from its first, or without a textured
    // material, does not slide.
    std::vector<int32_t> indices(wall->face.vertexIndices,
                                 wall->face.vertexIndices + wall->face.numVertices);
    for (uint32_t i = 1; i < wall->face.numVertices; ++i)
        wall->face.vertexIndices[i] = wall->face.vertexIndices[0];
    EXPECT_EQ(veskAnimate_SlideSurface(wall, &along), nullptr);
    std::copy(indices.begin(), indices.end(), wall->face.vertexIndices);
    tMaterial* m = wall->face.material;
    wall->face.material = nullptr;
    EXPECT_EQ(veskAnimate_SlideSurface(wall, &along), nullptr);
    wall->face.material = m;
}

} // namespace
