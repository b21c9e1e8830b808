/*
 * Runs a setup tab of check boxes over the weapon preference words and two player options, copying
 * them back when the menu ends with 1. One constexpr table drives the grid: it places the labels
 * and boxes at compile time, and the same row index later finds the word and bit a box stands for.
 * While the menu runs the choices live in the element array alone, so leaving any other way
 * changes no setting.
 */
#include "Gui/vxGUIGameplay.h"

#include "Engine/veskWeapon.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxMain.h"

namespace {

// Sizes kRows and the three runs of grid elements in the enum, so a new row needs this raised with
// it.
constexpr int kNumRows = 8;

// A row of the grid: its label, where it stands, and the bit of the single
// player and multiplayer preference words its two boxes show.
struct tGridRow {
    const char* label;
    const char* hint;
    int labelX;
    int y;
    // Pointers to members rather than addresses: the table can stay constexpr, and the words are
    // looked up in veskWeapon_prefs when the tab is shown.
    int32_t tWeaponPrefs::*single;
    int32_t tWeaponPrefs::*multi;
    int32_t bit;
};

// Rows that share a word need different bits. The first four build autoPickup from 1, 2, 4 and 8,
// so ticking the first and third stores 5.
constexpr tGridRow kRows[kNumRows] = {
    {"GUI_AUTOPICKUP", "GUI_AUTOPICKUP_HINT", 400, 170, &tWeaponPrefs::autoPickup,
     &tWeaponPrefs::multiAutoPickup, 0x1},
    {"GUI_NODANGER", "GUI_NODANGER_HINT", 420, 190, &tWeaponPrefs::autoPickup,
     &tWeaponPrefs::multiAutoPickup, 0x2},
    {"GUI_NOWEAKER", "GUI_NOWEAKER_HINT", 420, 210, &tWeaponPrefs::autoPickup,
     &tWeaponPrefs::multiAutoPickup, 0x4},
    {"GUI_KEEPSABER", "GUI_KEEPSABER_HINT", 420, 230, &tWeaponPrefs::autoPickup,
     &tWeaponPrefs::multiAutoPickup, 0x8},
    {"GUI_AUTOSWITCH", "GUI_AUTOSWITCH_HINT", 400, 270, &tWeaponPrefs::autoSwitch,
     &tWeaponPrefs::multiAutoSwitch, 0x1},
    {"GUI_NODANGER", "GUI_NODANGER_HINT", 420, 290, &tWeaponPrefs::autoSwitch,
     &tWeaponPrefs::multiAutoSwitch, 0x2},
    {"GUI_AUTORELOAD", "GUI_AUTORELOAD_HINT", 400, 330, &tWeaponPrefs::autoReload,
     &tWeaponPrefs::multiAutoReload, 0x1},
    {"GUI_KEEPSABER", "GUI_KEEPSABER_HINT", 420, 350, &tWeaponPrefs::autoReload,
     &tWeaponPrefs::multiAutoReload, 0x2},
};

// Indexes into the whole menu, so the tab's own elements start past the header. With 8 rows, row 2
// has its boxes 10 and 18 places after kLabels.
enum {
    kAutoAim = VXGUISETUP_HEADER,
    kCrosshair,
    kSaberCam,
    kSingleHeading,
    kMultiHeading,
    kLabels,
    kSingleBoxes = kLabels + kNumRows,
    kMultiBoxes = kSingleBoxes + kNumRows,
    kOk = kMultiBoxes + kNumRows,
    kCancel,
};

constexpr tGUIElement box(const char* key, const char* hint, int x, int y, int width) {
    return {.type = GUI_ELEMENT_CHECKBOX,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .rect = {x, y, width, 20},
            .hintKey = hint};
}

constexpr tGUIElement label(const char* key, int x, int y, int width) {
    return {.type = GUI_ELEMENT_TEXT,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .value = GUI_ALIGN_CENTER_Y,
            .rect = {x, y, width, 20}};
}

// The array holds the tab's elements without the header, so the lambda subtracts VXGUISETUP_HEADER
// to let the enum's indexes serve here too.
constexpr auto ownElements() {
    std::array<tGUIElement, kCancel + 1 - VXGUISETUP_HEADER> own{};
    auto at = [&](int index) -> tGUIElement& { return own[index - VXGUISETUP_HEADER]; };
    at(kAutoAim) = box("GUI_AUTOAIM", "GUI_AUTOAIM_HINT", 30, 170, 270);
    at(kCrosshair) = box("GUI_CROSSHAIR", "GUI_CROSSHAIR_HINT", 30, 200, 270);
    at(kSaberCam) = box("GUI_SABERCAM", "GUI_SABERCAM_HINT", 30, 230, 270);
    at(kSingleHeading) = label("GUI_SINGLE", 310, 130, 50);
    at(kMultiHeading) = label("GUI_MP", 360, 130, 50);
    for (int r = 0; r < kNumRows; ++r) {
        const tGridRow& row = kRows[r];
        at(kLabels + r) = label(row.label, row.labelX, row.y, 220);
        // No caption key: the row's label names both boxes. They fill 320 to 360 and 360 to 400,
        // where the leftmost labels begin.
        at(kSingleBoxes + r) = box(nullptr, row.hint, 320, row.y, 40);
        at(kMultiBoxes + r) = box(nullptr, row.hint, 360, row.y, 40);
    }
    at(kOk) = vxGUISetup_OkButton();
    at(kCancel) = vxGUISetup_CancelButton();
    return own;
}

auto g_elements = vxGUISetup_Screen<VXGUISETUP_HEADER>(ownElements());
tGUIMenu g_menu = {.elements = g_elements.data()};

} // namespace

// The boxes are loaded from the live settings on each call, which overwrites ticks left by a
// cancelled visit.
int vxGUIGameplay_Show() {
    vxGUISetup_PrepareTab(&g_menu, VXGUISETUP_GAMEPLAY, 0, &g_elements[kOk], &g_elements[kCancel]);
    tWeaponPrefs& prefs = veskWeapon_prefs;
    tPlayerOptions& options = vxMain_playerOptions;
    g_elements[kAutoAim].value = prefs.autoAim & 1;
    g_elements[kCrosshair].value = options.crosshair ? 1 : 0;
    g_elements[kSaberCam].value = options.saberCam ? 1 : 0;
    for (int r = 0; r < kNumRows; ++r) {
        // The member pointer binds tighter than &, so this tests one bit of the chosen word:
        // autoPickup 5 ticks rows 0 and 2 but not 1 and 3.
        g_elements[kSingleBoxes + r].value = prefs.*kRows[r].single & kRows[r].bit ? 1 : 0;
        g_elements[kMultiBoxes + r].value = prefs.*kRows[r].multi & kRows[r].bit ? 1 : 0;
    }
    if (vxGUISetup_RunMenu(&g_menu) != 1) return -1;

    // Every word from its boxes alone: bits the screen does not show clear.
    prefs.autoAim = g_elements[kAutoAim].value ? 1 : 0;
    options.crosshair = g_elements[kCrosshair].value ? 1 : 0;
    options.saberCam = g_elements[kSaberCam].value ? 1 : 0;
    // Cleared in a pass of its own: rows share words, so clearing inside the next loop would drop
    // bits that earlier rows had just set.
    for (const tGridRow& row : kRows) prefs.*row.single = prefs.*row.multi = 0;
    for (int r = 0; r < kNumRows; ++r) {
        if (g_elements[kSingleBoxes + r].value) prefs.*kRows[r].single |= kRows[r].bit;
        if (g_elements[kMultiBoxes + r].value) prefs.*kRows[r].multi |= kRows[r].bit;
    }
    vxGUISetup_WriteProfile();
    return 1;
}

int vxGUIGameplay_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    return 1;
}

void vxGUIGameplay_Shutdown() {}

tGUIMenu* vxGUIGameplay_GetMenu() {
    return &g_menu;
}
