// The HUD, the overlays and the message lines over the sample level in a
// display in memory: the gauges and numbers each frame draws into the
// panels, the crosshair and the target, the score board's pages, the
// overlay pieces' places, and "-noHUD".
#include <gtest/gtest.h>

#include <cstdlib>

#include "Engine/veskCamera.h"
#include "Engine/veskMap.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "HudFixture.h"
#include "Main/vxDevConsole.h"
#include "Main/vxHud.h"
#include "Main/vxMode.h"
#include "Main/vxOverlay.h"
#include "Main/vxPlayer.h"
#include "Render/gfxCanvas.h"
#include "TestPng.h"

namespace {

using vxHudTest = game::HudTest;

TEST_F(vxHudTest, TheStatusNumbersAndGaugesFollowThePlayer) {
    open();
    ASSERT_EQ(vxHud_IsOpen(), 1);
    const struct {
        float health, maxHealth, shield;
        const char* healthText;
        int healthFrame;
        const char* shieldText;
        int shieldFrame;
    } cases[] = {
        {100, 100, 200, "100", 0, "200", 0},
        {150, 100, 0, "150", 0, "000", 15}, // above the maximum: the full frame
        {1000, 100, 250, "999", 0, "250", 0},
        {50, 100, 100, "050", 7, "100", 7},
        {-5, 100, -3, "000", 15, "000", 15},
        {40, 0, 1500, "040", 0, "999", 0},  // no maximum: frame 0, not a division by it
        {40, -10, 10, "040", 0, "010", 14}, // nor a maximum below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.healthText);
        player->typeInfo.actor.health = c.health;
        player->typeInfo.actor.maxHealth = c.maxHealth;
        veskInventory_SetBinAmount(player, 60, c.shield);
        vxGame_Draw();
        const tHudDrawn* d = vxHud_GetDrawn();
        EXPECT_STREQ(d->healthText, c.healthText);
        EXPECT_EQ(d->healthFrame, c.healthFrame);
        EXPECT_STREQ(d->shieldText, c.shieldText);
        EXPECT_EQ(d->shieldFrame, c.shieldFrame);
    }
}

// The flags "vxsetsuperflags" keeps in the player's record: bit 1 the
// ammunition number, bit 2 the health and shield numbers, bit 4 the force
// gauge, each in its super form, back to the plain forms when cleared. The
// picture was looked at when it was pinned: green numbers and the full
// super force gauge.
TEST_F(vxHudTest, TheSuperFlagsDrawTheSuperGaugeAndNumbers) {
    open(5);
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 100;
    veskInventory_SetBinAmount(player, 60, 200);
    // The thermals drawn, so that the box shows a count (weapon 2 counts bin 11).
    for (int bin = 0; bin <= 2; ++bin)
        veskInventory_DefineBin(bin, nullptr, "w", 0, 1, BINDEF_DEFINED | BINDEF_WEAPON);
    veskInventory_DefineBin(11, nullptr, "thermals", 0, 30, BINDEF_DEFINED);
    veskInventory_SetBinAmount(player, 11, 10.0f);
    veskInventory_SetCurWeapon(player, 2);
    tGamePlayerInfo* record = player->gameInfo ? player->gameInfo : vxPlayer_AttachRecord(player);
    ASSERT_NE(record, nullptr);
    const auto picture = [] {
        vxGame_DrawScene();
        const tVBuffer* b = vxGame_GetDrawBuffer();
        uint32_t crc = 0;
        for (int y = 0; y < b->format.height; ++y)
            crc = testCrc32(b->pixels + (int64_t)y * b->format.strideBytes, b->format.width, crc);
        return crc;
    };
    const uint32_t plain = picture();
    EXPECT_EQ(picture(), plain) << "an unchanged frame draws the same";
    uint32_t seen = plain;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        record->superFlags[i] = 1;
        const uint32_t crc = picture();
        EXPECT_NE(crc, seen) << "each flag changes its part of the panels";
        seen = crc;
    }
    const tVBuffer* b = vxGame_GetDrawBuffer();
    const std::string path = testPictureDir() + "/vxHud-super.png";
    const uint32_t kSuper = 3017391554u;
    if (seen != kSuper)
        testWritePng8(path, b->pixels, b->format.width, b->format.height, b->format.strideBytes,
                      vxGame_GetPalette());
    EXPECT_EQ(seen, kSuper) << "written to " << path;
    for (int32_t& f : record->superFlags) f = 0;
    EXPECT_EQ(picture(), plain) << "cleared, the plain gauge and numbers come back";
}

TEST_F(vxHudTest, AmmunitionShowsTheCurrentWeaponsBinOrColons) {
    open();
    // Weapon numbers count the weapon bins in bin order: bins 1..5 are
    // weapons 0..4; weapon 2 and 3 use bin 11, weapon 4 bin 124.
    for (int bin = 1; bin <= 5; ++bin)
        veskInventory_DefineBin(bin, nullptr, "w", 0, 1, BINDEF_DEFINED | BINDEF_WEAPON);
    veskInventory_DefineBin(11, nullptr, "ammo", 0, 500, BINDEF_DEFINED);
    veskInventory_SetBinAmount(player, 11, 42.0f);
    const struct {
        int weaponBin;
        int ammo;
        const char* text;
    } cases[] = {
        {-1, VXHUD_AMMO_NONE, ":::"}, // no weapon
        {1, VXHUD_AMMO_NONE, ":::"},  // weapon 0 has no ammunition
        {3, 42, "042"},
        {5, VXHUD_AMMO_NONE, ":::"}, // bin 124 is not the player's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weaponBin);
        veskInventory_SetCurWeapon(player, c.weaponBin);
        EXPECT_EQ(vxHud_GetAmmo(player), c.ammo);
        vxGame_Draw();
        EXPECT_STREQ(vxHud_GetDrawn()->ammoText, c.text);
    }
    // A weapon number past the table's end indexes nothing.
    for (int bin = 6; bin <= 40; ++bin)
        veskInventory_DefineBin(bin, nullptr, "w", 0, 1, BINDEF_DEFINED | BINDEF_WEAPON);
    veskInventory_SetCurWeapon(player, 30);
    EXPECT_EQ(veskInventory_GetWeaponNum(30), 29);
    EXPECT_EQ(vxHud_GetAmmo(player), VXHUD_AMMO_NONE);
}

TEST_F(vxHudTest, TheCrosshairIsDrawnOnlyThroughThePlayersEyesWithoutTheSight) {
    vxMain_playerOptions.crosshair = 1;
    open(10);
    ASSERT_EQ(veskCamera_pCurCamera->type, 1);
    const tCanvas* canvas = vxGame_GetCanvas();
    // The left arm of the cross: 18 to 6 pixels left of the centre (+2).
    const int cx = (int)canvas->centerX + 2, cy = (int)canvas->centerY + 2;
    auto armDrawn = [&] {
        vxGame_DrawScene();
        const tVBuffer* b = vxGame_GetDrawBuffer();
        int n = 0;
        for (int x = cx - 18; x <= cx - 6; ++x)
            n += b->pixels[(int64_t)cy * b->format.strideBytes + x] == 48;
        return n;
    };
    EXPECT_EQ(armDrawn(), 13);
    player->typeInfo.actor.typeFlags |= 0x20000000; // the sight overlay
    EXPECT_LT(armDrawn(), 13);
    player->typeInfo.actor.typeFlags &= ~0x20000000u;
    vxMain_playerOptions.crosshair = 0;
    EXPECT_LT(armDrawn(), 13);
}

TEST_F(vxHudTest, TheTargetHoldsItsThingUntilTheRecordChangesOrTheHudCloses) {
    open();
    tThing* t = &veskWorld_pCurWorld->things[1];
    vxHud_SetTarget(t);
    EXPECT_EQ(vxHud_GetTarget(), t);
    vxGame_Draw();
    const uint32_t signature = t->signature;
    t->signature = signature + 1; // the record was freed and reused
    EXPECT_EQ(vxHud_GetTarget(), nullptr);
    t->signature = signature;
    EXPECT_EQ(vxHud_GetTarget(), nullptr) << "dropped for good";

    vxHud_SetTarget(t);
    vxGame_CloseDisplay();
    EXPECT_EQ(vxHud_GetTarget(), nullptr);
}

TEST_F(vxHudTest, TheScoreBoardPagesThroughEightPlayersAndHides) {
    open();
    vxHud_ToggleScoreBoard();
    EXPECT_EQ(vxHud_GetScoreBoard(nullptr), VXHUD_BOARD_NONE) << "single player";

    veskMain_state.submodeFlags |= ENGINE_SUBMODE_MULTIPLAYER;
    veskPlayer_values.gameFlags = 0x1; // a team game
    const int saved = veskPlayer_values.numSlots;
    veskPlayer_values.numSlots = 8;
    for (int i = 0; i < 8; ++i) {
        veskPlayer_aSlots[i].flags |= PLAYERSLOT_ACTIVE;
        veskPlayer_aSlots[i].score = i;
        veskPlayer_aSlots[i].team = i == 3 ? 7 : i == 4 ? -2 : i % 5; // outside 0..4: none
    }
    int first = -1;
    vxHud_ToggleScoreBoard();
    EXPECT_EQ(vxHud_GetScoreBoard(&first), VXHUD_BOARD_TEAMS);
    vxGame_Draw();
    vxHud_ToggleScoreBoard();
    EXPECT_EQ(vxHud_GetScoreBoard(&first), VXHUD_BOARD_PLAYERS);
    EXPECT_EQ(first, 0);
    vxGame_Draw();
    vxHud_ToggleScoreBoard();
    EXPECT_EQ(vxHud_GetScoreBoard(&first), VXHUD_BOARD_PLAYERS) << "an empty second page";
    EXPECT_EQ(first, 8);
    vxGame_Draw();
    vxHud_ToggleScoreBoard();
    EXPECT_EQ(vxHud_GetScoreBoard(nullptr), VXHUD_BOARD_NONE);
    for (int i = 0; i < 8; ++i) veskPlayer_aSlots[i].flags &= ~PLAYERSLOT_ACTIVE;
    veskPlayer_values.numSlots = saved;
}

TEST_F(vxHudTest, OverlayPiecesArePlacedByTheirAnchors) {
    const struct {
        int viewSize;
        tOverlayPiece piece;
        int width, height;
        int x, y;
    } cases[] = {
        {0, {"", "", 'C', 320, 240}, 40, 40, 300, 152},
        {5, {"", "", 'B', 50, 50}, 20, 10, 115, 25},
        {5, {"", "", 'C', 50, 50}, 20, 10, 115, 30},
        {5, {"", "", 'L', 50, 50}, 20, 10, 125, 30},
        {5, {"", "", 'R', 50, 50}, 20, 10, 105, 30},
        {5, {"", "", 'T', 50, 50}, 20, 10, 115, 35},
        {5, {"", "", 'X', 50, 50}, 20, 10, 125, 35},
        {10, {"", "", 'C', 590, 430}, 48, 48, 566, 406},
    };
    tViewSize sizes[VXGAME_NUM_VIEW_SIZES];
    vxGame_BuildViewSizes(640, 480, sizes);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewSize << " " << c.piece.anchor);
        const tViewSize& v = sizes[c.viewSize];
        int x = 0, y = 0;
        vxOverlay_Place(c.piece, (int)v.width, (int)v.height, v.centerX, v.centerY, c.width,
                        c.height, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    const struct {
        int viewSize, sx, sy;
    } scales[] = {{0, 250, 250}, {5, 719, 719}, {10, 1000, 1000}};
    for (const auto& s : scales) {
        int sx = 0, sy = 0;
        vxOverlay_Scale((int)sizes[s.viewSize].width, (int)sizes[s.viewSize].height, &sx, &sy);
        EXPECT_EQ(sx, s.sx);
        EXPECT_EQ(sy, s.sy);
    }
}

TEST_F(vxHudTest, TheOverlaysFollowTheViewSize) {
    open(0);
    ASSERT_TRUE(vxOverlay_sight.loaded);
    EXPECT_EQ(vxOverlay_sight.bitmaps[0]->width, 40u) << "160 pixels at a quarter";
    EXPECT_EQ(vxOverlay_sight.x[0], 300);
    EXPECT_EQ(vxOverlay_sight.y[0], 152);
    vxGame_ViewSizeUp();
    EXPECT_EQ(vxOverlay_sight.bitmaps[0]->width, 55u) << "0.34375 of the full size";
    ASSERT_TRUE(vxOverlay_hud.loaded);
    // The HUD overlay replaces the HUD: the panels are not drawn.
    player->typeInfo.actor.typeFlags |= 0x80000000u;
    vxGame_Draw();
    player->typeInfo.actor.typeFlags &= ~0x80000000u;
    vxGame_CloseDisplay();
    EXPECT_FALSE(vxOverlay_sight.loaded);
    EXPECT_FALSE(vxOverlay_hud.loaded);
}

TEST_F(vxHudTest, TheMapOpensWithTheHudAndClosesWithIt) {
    open();
    tMapSettings again{};
    vxHud_MapSettings(vxGame_GetPalette(), &vxGame_GetDrawBuffer()->format.colorFormat, &again);
    EXPECT_EQ(veskMap_Open(&again), 0) << "already open";
    EXPECT_EQ(again.numBands, 5u);
    EXPECT_EQ(again.otherColor, 48u);
    vxGame_CloseDisplay();
    EXPECT_EQ(veskMap_Open(&again), 1) << "closed with the HUD";
    veskMap_Close();
}

// The line with the id, as 8-bit text; null when there is none.
const tMessageLine* lineWithId(int id) {
    int n = 0;
    const tMessageLine* lines = vxDevConsole_GetLines(&n);
    for (int i = 0; i < n; ++i)
        if (lines[i].id == id) return &lines[i];
    return nullptr;
}

std::string narrowText(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out += (char)*s;
    return out;
}

// Without the HUD its panels, gauges and overlays stay away, but the
// console's lines, and with them the statistics, still show.
TEST_F(vxHudTest, WithoutTheHudOnlyTheMessageLinesShow) {
    vxMain_options.bNoHUD = 1;
    vxMain_options.bDispStats = 1;
    open();
    EXPECT_EQ(vxHud_IsOpen(), 0);
    EXPECT_NE(vxHud_GetMessageFont(), nullptr);
    EXPECT_FALSE(vxOverlay_sight.loaded);
    fake::g_clock += 1500;
    vxGame_Draw();
    vxGame_Draw(); // the line set by a frame is drawn by the next
    const tMessageLine* stats = lineWithId(VXMSG_STATS);
    ASSERT_NE(stats, nullptr);
    EXPECT_GT(stats->drawnWidth, 0);
    EXPECT_NE(lineWithId(VXMSG_DEV_STATUS), nullptr) << "the developer status line too";

    vxMain_options.bDispStats = 0;
    vxDevConsole_RemoveMessage(VXMSG_STATS);
    vxDevConsole_RemoveMessage(VXMSG_DEV_STATUS);
    vxGame_Draw();
    vxDevConsole_AddMessage(u"kept");
    int n = 0;
    vxDevConsole_GetLines(&n);
    EXPECT_EQ(n, 1);
    vxGame_Draw();
    fake::g_clock += 4900;
    vxGame_Draw();
    vxDevConsole_GetLines(&n);
    EXPECT_EQ(n, 1);
    fake::g_clock += 200;
    vxGame_Draw();
    vxDevConsole_GetLines(&n);
    EXPECT_EQ(n, 0) << "gone 5 s after it was shown";
    vxGame_CloseDisplay();
    EXPECT_EQ(vxHud_GetMessageFont(), nullptr) << "freed with the display";
}

// The statistics line once a second: the frame rate and the share of the
// time spent drawing; the sums and counters start again after each line. A
// game on its own adds no traffic figures.
TEST_F(vxHudTest, TheStatisticsLineShowsTheDrawShare) {
    vxMain_options.bDispStats = 1;
    vxMode_state.drawTime = vxMode_state.updateTime = 99999;
    open();
    EXPECT_EQ(vxMode_state.drawTime, 0u) << "the sums start with the display";
    EXPECT_EQ(vxMode_state.updateTime, 0u);
    for (const uint32_t drawn : {500u, 1500u}) {
        SCOPED_TRACE(drawn);
        vxGame_Draw();
        fake::g_clock += 2000;
        vxMode_state.drawTime = drawn;
        vxMode_state.updateTime = 700;
        veskNetMsg_stats.datagramsSent = 7;
        vxGame_Draw();
        const tMessageLine* stats = lineWithId(VXMSG_STATS);
        ASSERT_NE(stats, nullptr);
        const std::string text = narrowText(stats->text);
        EXPECT_EQ(text.rfind(drawn == 500 ? "1.000 (25%)f" : "1.000 (75%)f", 0), 0u) << text;
        EXPECT_EQ(text.find(" m "), std::string::npos) << text;
        EXPECT_EQ(vxMode_state.drawTime, 0u);
        EXPECT_EQ(vxMode_state.updateTime, 0u);
        EXPECT_EQ(veskNetMsg_stats.datagramsSent, 0u);
    }
}

// The sample level in software, 8-bit, view size 5: the panels in the
// lower corners with full health and shields and no weapon (an empty
// ammunition box), the crosshair in light green, and a message line at the
// top; the HUD overlay in place of the HUD; the
// sight over the HUD. Each picture was looked at when it was pinned.
TEST_F(vxHudTest, PicturesOfTheSampleLevelWithTheHud) {
    vxMain_playerOptions.crosshair = 1;
    open(5);
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 100;
    veskInventory_SetBinAmount(player, 60, 200);
    vxDevConsole_AddMessage(u"SCREENSHOT TAKEN");
    const struct {
        const char* name;
        uint32_t flags;
        uint32_t crc;
    } shots[] = {
        {"hud-overlay", 0x80000000u, 101614625}, // first: no panel drawn before
        {"hud", 0, 3916478798},
        {"hud-sight", 0x20000000u, 3922509091},
    };
    for (const auto& s : shots) {
        SCOPED_TRACE(s.name);
        player->typeInfo.actor.typeFlags |= s.flags;
        vxGame_DrawScene();
        player->typeInfo.actor.typeFlags &= ~s.flags;
        const tVBuffer* b = vxGame_GetDrawBuffer();
        uint32_t crc = 0;
        for (int y = 0; y < b->format.height; ++y)
            crc = testCrc32(b->pixels + (int64_t)y * b->format.strideBytes, b->format.width, crc);
        const std::string path = testPictureDir() + "/vxHud-" + s.name + ".png";
        if (crc != s.crc)
            testWritePng8(path, b->pixels, b->format.width, b->format.height, b->format.strideBytes,
                          vxGame_GetPalette());
        EXPECT_EQ(crc, s.crc) << "written to " << path;
    }
}

// The right panel holding the thermals' count while they are the current
// weapon (weapon 2 counts bin 11), and the crosshair in its own colour
// over the hall. The picture was looked at when it was pinned.
TEST_F(vxHudTest, ThePictureOfTheAmmunitionCount) {
    vxMain_playerOptions.crosshair = 1;
    open(5);
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 100;
    veskInventory_SetBinAmount(player, 60, 200);
    for (int bin = 0; bin <= 2; ++bin)
        veskInventory_DefineBin(bin, nullptr, "w", 0, 1, BINDEF_DEFINED | BINDEF_WEAPON);
    veskInventory_DefineBin(11, nullptr, "thermals", 0, 30, BINDEF_DEFINED);
    veskInventory_SetBinAmount(player, 11, 10.0f);
    veskInventory_SetCurWeapon(player, 2);
    vxGame_DrawScene();
    EXPECT_STREQ(vxHud_GetDrawn()->ammoText, "010");
    const tVBuffer* b = vxGame_GetDrawBuffer();
    uint32_t crc = 0;
    for (int y = 0; y < b->format.height; ++y)
        crc = testCrc32(b->pixels + (int64_t)y * b->format.strideBytes, b->format.width, crc);
    const std::string path = testPictureDir() + "/vxHud-ammo.png";
    constexpr uint32_t kAmmoCrc = 2751079395u;
    if (crc != kAmmoCrc || getenv("ORVANE_SAVE_PICTURES"))
        testWritePng8(path, b->pixels, b->format.width, b->format.height, b->format.strideBytes,
                      vxGame_GetPalette());
    EXPECT_EQ(crc, kAmmoCrc) << "written to " << path;
}

// A weapon without ammunition (the sample's bolter, weapon 1, fires without
// using any) leaves the ammunition box empty: the window colour alone.
TEST_F(vxHudTest, AWeaponWithoutAmmunitionLeavesTheBoxEmpty) {
    open(9);
    for (int bin = 0; bin <= 2; ++bin)
        veskInventory_DefineBin(bin, nullptr, "w", 0, 1, BINDEF_DEFINED | BINDEF_WEAPON);
    veskInventory_SetCurWeapon(player, 1);
    vxGame_DrawScene();
    EXPECT_STREQ(vxHud_GetDrawn()->ammoText, ":::");
    // The right panel (132 x 60) in the screen's corner; its box at (11, 17)
    // to (33, 26) is the window colour, 18.
    const tVBuffer* b = vxGame_GetDrawBuffer();
    const int left = b->format.width - 132 + 11, top = b->format.height - 60 + 17;
    int ink = 0;
    for (int y = top; y <= top + 9; ++y)
        for (int x = left; x <= left + 22; ++x)
            ink += b->pixels[(int64_t)y * b->format.strideBytes + x] != 18;
    EXPECT_EQ(ink, 0);
}

} // namespace
