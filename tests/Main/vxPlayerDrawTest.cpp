// What the records draw on the sample level in software: the first-person
// view model's sway, and a frame with a saber actor's blade and the
// player's own blade in hand, pinned by CRC.
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskRender.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "General/stdRand.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "SaberFixture.h"
#include "TestCanvas.h"
#include "TestPng.h"

namespace {

// The court, a fencer holding a red blade out from its right hand across
// the view, and the player's green blade rising from the hand at
// the bottom right. When the level changes, look at the PNG the test writes
// and pin its CRC here.
constexpr uint32_t kBladesCrc = 0xDDF7ACE3;

class vxPlayerDrawTest : public saber::RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        saved_ = gfxRender_options;
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        canvas = std::make_unique<TestCanvas>(640, 480, 8);
        ASSERT_EQ(veskCamera_SetCanvas(canvas->canvas(), 1.0f), 1);
        sampleLevel_OpenRenderer(false);
        veskRender_SetThingDrawCallback(vxPlayer_DrawThing);
        tModel* view = veskModel_Load("saberview.3do", 1);
        ASSERT_NE(view, nullptr);
        vxPlayer_SetPovModel(player->gameInfo, view);
    }
    void TearDown() override {
        veskRender_SetThingDrawCallback(nullptr);
        vxPlayer_FreeRecords();
        veskCamera_ReleaseCanvas();
        gfxDrawList_Reset();
        gfxRender_Close();
        gfxDrawList_SetRasterEntries(nullptr);
        gfxRender_options = saved_;
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        canvas.reset();
        RecordsTest::TearDown();
    }
    // The frame as the game view draws it.
    void frame() {
        gfxRender_BeginFrame();
        veskMain_Draw();
        vxPlayer_DrawPov();
        gfxRender_EndFrame();
    }

    std::unique_ptr<TestCanvas> canvas;

private:
    tRenderOptions saved_;
};

// The turn of two placements alike, the positions aside.
bool same(const tMatrix34& a, const tMatrix34& b) {
    return a.right.x == b.right.x && a.right.y == b.right.y && a.right.z == b.right.z &&
           a.forward.x == b.forward.x && a.forward.y == b.forward.y && a.forward.z == b.forward.z &&
           a.up.x == b.up.x && a.up.y == b.up.y && a.up.z == b.up.z;
}

TEST_F(vxPlayerDrawTest, TheViewModelSwaysOnlyWhenWalkingWithASpeed) {
    struct Case {
        const char* what;
        float speed, moved, velocity;
        bool still;   // the identity
        bool changes; // from frame to frame
    } cases[] = {
        {"walking", 10.0f, 0.02f, 0.65f, false, true},
        {"standing", 10.0f, 0.0f, 0.0f, true, false},
        {"waggle speed 0", 0.0f, 0.02f, 0.65f, false, false},
    };
    const tVector3 amplitude = {2.0f, 3.0f, 4.0f};
    for (const Case& c : cases) {
        vxPlayer_waggle.angle = 0.0f;
        vxPlayer_waggle.matrix = gfxMatrix_identity;
        vxPlayer_SetWaggle(player, &amplitude, c.speed);
        player->moveInfo.physics.movedDistance = c.moved;
        player->moveInfo.physics.velocity = {c.velocity, 0.0f, 0.0f};
        frame();
        const tMatrix34 first = vxPlayer_waggle.matrix;
        frame();
        EXPECT_EQ(same(vxPlayer_waggle.matrix, gfxMatrix_identity), c.still) << c.what;
        EXPECT_EQ(!same(first, vxPlayer_waggle.matrix), c.changes) << c.what;
    }
    // Another thing's waggle is not the player's.
    tThing* other = walker({3.0f, 4.0f, 0.2f}, 0.0f);
    vxPlayer_SetWaggle(other, &amplitude, 99.0f);
    EXPECT_EQ(vxPlayer_waggle.speed, 0.0f);
}

TEST_F(vxPlayerDrawTest, BladesAreDrawnAtTheJointAndInHand) {
    // The court's corner looking up past the crates; the walker stands
    // two units ahead, side on, its blade held across the view.
    ASSERT_EQ(sampleLevel_Place(player, kSampleViews[1]), 1);
    tThing* fencer = walker({20.1f, 1.9f, 0.9f}, 135.0f);
    ASSERT_NE(fencer, nullptr);
    // The fencer's model, and the walker's moves with its hands as the
    // weapon joints (as its own class names them).
    tModel* model = veskModel_Load("fencer.3do", 1);
    ASSERT_NE(model, nullptr);
    veskThing_SetModel(fencer, model);
    static tPuppetClass hands;
    hands = *fencer->puppetClass;
    hands.joints[VXSABER_JOINT_PRIMARY] = dg::kFencerRightHand;
    hands.joints[VXSABER_JOINT_SECONDARY] = dg::kFencerRightHand + 1;
    fencer->puppetClass = &hands;
    ASSERT_NE(vxPlayer_AttachRecord(fencer), nullptr);
    ASSERT_EQ(vxSaber_Setup(fencer, "saberred1.mat", "saberred0.mat", 0.04f, 0.03f, 1.0f, nullptr,
                            nullptr, nullptr),
              1);
    fencer->gameFlags |= GAMEF_BLADE_FULL;
    vxSaber_Update(fencer);
    player->gameFlags |= GAMEF_BLADE_FULL;
    vxSaber_Update(player);
    // The flicker adds to where the beams' textures slid before.
    fencer->gameInfo->blade.sideFace.texOffset = {};
    player->gameInfo->blade.sideFace.texOffset = {};
    stdRand_Seed(1);
    canvas->clear(0, 0);
    frame();
    EXPECT_TRUE(canvas->guardsIntact());
    std::vector<uint8_t> img = canvas->image8();
    const uint32_t crc = testCrc32(img.data(), img.size());
    if (crc != kBladesCrc || getenv("ORVANE_SAVE_PICTURES"))
        testWritePng8(testPictureDir() + "/vxPlayerBlades.png", img.data(), 640, 480, 640,
                      veskWorld_pCurWorld->colormaps[0].palette);
    EXPECT_EQ(crc, kBladesCrc) << std::hex << crc;
    // The beams' colours are on screen: red and green (palette 1 and 2).
    int red = 0, green = 0;
    for (uint8_t p : img) red += p == 1, green += p == 2;
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 20);
}

// The weapons as the player sees them from the start, facing the hall:
// the bolter in hand with its muzzle flash and a bolt flying off, a
// thermal's blast where it came to lie after its bounces, and the saber
// half way through its swing with its blade out. Each picture was looked
// at when it was pinned.
TEST_F(vxPlayerDrawTest, TheWeaponsInHandAndWhatTheyFire) {
    ASSERT_EQ(sampleLevel_Place(player, kSampleViews[0]), 1);
    const tVector3 aim = player->orient.forward;
    auto show = [&](const char* name) {
        tModel* view = veskModel_Load(name, 1);
        ASSERT_NE(view, nullptr) << name;
        vxPlayer_SetPovModel(player->gameInfo, view);
    };
    auto fire = [&](const char* templ, tVector3 offset) {
        const tMatrix34& o = player->orient;
        tVector3 at = player->pos;
        for (int i = 0; i < 3; ++i) {
            const float* axis[3] = {&o.right.x, &o.forward.x, &o.up.x};
            const float k = i == 0 ? offset.x : i == 1 ? offset.y : offset.z;
            at.x += axis[i][0] * k;
            at.y += axis[i][1] * k;
            at.z += axis[i][2] * k;
        }
        return veskWeapon_FireLocal(player, veskTemplate_Find(templ), &aim, &at, nullptr, -1, 1, 0,
                                    0, 0);
    };
    uint32_t ms = 1000;
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) {
            setClock(ms += 20, 0.02f);
            veskThing_TickAll(0.02f, 20);
        }
    };
    auto picture = [&](const char* name, uint32_t expected) {
        stdRand_Seed(1);
        canvas->clear(0, 0);
        frame();
        EXPECT_TRUE(canvas->guardsIntact()) << name;
        std::vector<uint8_t> img = canvas->image8();
        const uint32_t crc = testCrc32(img.data(), img.size());
        if (crc != expected || getenv("ORVANE_SAVE_PICTURES"))
            testWritePng8(testPictureDir() + "/vxPlayer-" + name + ".png", img.data(), 640, 480,
                          640, veskWorld_pCurWorld->colormaps[0].palette);
        EXPECT_EQ(crc, expected) << name << " " << std::hex << crc;
    };

    show("bolterview.3do");
    ASSERT_NE(fire("bolt", {0.07f, 0.3f, 0.784f}), nullptr);
    ASSERT_NE(fire("muzzle", {0.07f, 0.3f, 0.784f}), nullptr);
    tick(2);
    picture("bolt", 2870136175u);

    show("thermalview.3do");
    const int blasts = countOf("blast");
    tThing* thermal = fire("grenade", {0.07f, 0.16f, 0.79f});
    ASSERT_NE(thermal, nullptr);
    int frames = 0;
    while (countOf("blast") == blasts && frames < 200) tick(1), ++frames;
    ASSERT_LT(frames, 200) << "no blast within 4 s";
    tick(3);
    picture("thermal-blast", 0x8edb5521u);

    show("saberview.3do");
    tKeyframe* swing = veskPuppet_LoadKeyframe("saberswing.key");
    ASSERT_NE(swing, nullptr);
    ASSERT_GE(veskPuppet_PlayKey(player->gameInfo->povModel.puppet, swing, 1, 3, 0x20, nullptr), 0);
    player->gameFlags |= GAMEF_BLADE | GAMEF_BLADE_FULL;
    vxSaber_Update(player);
    // 0.3 s into the swing: the blade comes down across to the left.
    setClock(ms, 0.3f);
    picture("saber-swing", 0x90f9a164u);
    setClock(ms, 0.02f);
}

} // namespace
