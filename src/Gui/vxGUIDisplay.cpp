/*
 * Lets the player choose the display device, mode and drawing options, and keeps them in the
 * registry between runs. Startup lists the devices, reads the stored settings and fits them to
 * what is present; Shutdown writes them back. The tab and its advanced panel both work on the
 * game's one settings structure, which click handlers change while a menu is still running, so the
 * tab takes a copy first and puts it back on Cancel. List rows carry device or mode indices as
 * values, because filtered lists have row numbers that differ from them.
 */
#include "Gui/vxGUIDisplay.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "General/stdRegistry.h"
#include "General/stdString.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxGame.h"
#include "Main/vxMain.h"
#include "Main/vxWin.h"

// Stands for software drawing wherever a 3-D device's GUID is stored: copyGuids writes it and
// resolveGuids looks for it.
const uint8_t vxGUIDisplay_softwareGuid[16] = {'O',  'R',  'V',  'N',  'S',  'O',  'F',  'T',
                                               0x52, 0x41, 0x53, 0x54, 0x00, 0x00, 0x00, 0x45};

namespace {

constexpr int kEntrySize = 32;
// The Advanced button's answer. It has to differ from OK's 1 and from Cancel's answer, since the
// loop in vxGUIDisplay_Show opens the panel on it.
constexpr int kAdvancedId = 200;
const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
const int32_t kSliderParts[2] = {VXGUI_BM_SLIDER_BACK, VXGUI_BM_SLIDER_THUMB};

struct tDisplayScreenState {
    // Owned here from Startup to Shutdown; null when no device list could be built.
    tDisplayEnvironment* env;
    int defaultDevice;
    int available; // a 3-D device able to draw the game was found
    // Indices found by vxGUIDisplay_Find3DDevice, meaningful only while available is 1.
    int capableDevice, capable3D;
    tGUIStrList modes, devices, devices3D, textures, geometries, lightings;
};

tDisplayScreenState g{};
// The typed minimum texture size, which stays text until OK parses it.
char16_t g_entry[kEntrySize];

int click3DAccel(tGUIElement* e, tGUIMenu* menu, int, int, int);
int clickDevice(tGUIElement* e, tGUIMenu* menu, int, int, int);

// Indices into g_elements, in the order of the table below. They start after the header elements
// that the setup tabs share; a new control needs its entry at the same place in both.
enum {
    k3DAccel = VXGUISETUP_HEADER,
    kModesLabel,
    kModes,
    kBrightnessLabel,
    kBrightness,
    kBrightnessMin,
    kBrightnessMax,
    kViewLabel,
    kView,
    kViewMin,
    kViewMax,
    kMinTexLabel,
    kMinTex,
    kRGBVertex,
    kSysMem,
    kAdvanced,
    kOk,
    kCancel,
};

constexpr tGUIElement text(const char* key, int x, int y, int width, int align = 0) {
    return {.type = GUI_ELEMENT_TEXT,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .value = align | GUI_ALIGN_CENTER_Y,
            .rect = {x, y, width, 20}};
}

constexpr tGUIElement box(const char* key, int x, int y, int width, int height = 20) {
    return {.type = GUI_ELEMENT_CHECKBOX,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .rect = {x, y, width, height}};
}

constexpr tGUIElement list(int x, int y, int width, int height, const char* hint = nullptr) {
    return {.type = GUI_ELEMENT_LISTBOX,
            .font = VXGUI_FONT_SMALL,
            .rect = {x, y, width, height},
            .hintKey = hint,
            .extra = kListArrows};
}

constexpr tGUIElement slider(int x, int y, int max) {
    return {.type = GUI_ELEMENT_SLIDER, .rect = {x, y, 320, 30}, .extra = kSliderParts, .max = max};
}

auto g_elements = vxGUISetup_Screen<VXGUISETUP_HEADER>({
    {.type = GUI_ELEMENT_CHECKBOX,
     .font = VXGUI_FONT_MEDIUM,
     .key = "GUI_3DACCEL",
     .rect = {70, 150, 200, 40},
     .activate = click3DAccel},
    text("GUI_VIDEOMODES", 60, 216, 200),
    list(60, 240, 200, 161, "GUI_VIDEOMODE_HINT"),
    text("GUI_BRIGHTNESS", 310, 148, 320),
    slider(310, 170, 9),
    text("GUI_MIN", 310, 200, 100),
    text("GUI_MAX", 530, 200, 100, GUI_ALIGN_CENTER_X),
    text("GUI_VIEWSIZE", 310, 228, 320),
    slider(310, 250, 10),
    text("GUI_MIN", 310, 280, 100),
    text("GUI_MAX", 530, 280, 100, GUI_ALIGN_CENTER_X),
    text("GUI_MINTEXDIM", 340, 320, 220),
    {.type = GUI_ELEMENT_TEXTBOX,
     .font = VXGUI_FONT_SMALL,
     .value = kEntrySize,
     .rect = {570, 320, 50, 20},
     .buffer = g_entry},
    box("GUI_RGBVERTEX", 340, 360, 280),
    box("GUI_BACKBUF_IN_SYSMEM", 340, 380, 280),
    {.type = GUI_ELEMENT_BUTTON,
     .id = kAdvancedId,
     .font = VXGUI_FONT_MEDIUM,
     .key = "GUI_ADVANCED",
     .value = GUI_ALIGN_CENTER,
     .rect = {220, 430, 200, 40}},
    vxGUISetup_OkButton(),
    vxGUISetup_CancelButton(),
});

// Indices into g_advancedElements, which must follow that table's order entry by entry.
enum {
    kAdvHint,
    kAdvTitle,
    kAdvWarning,
    kDevicesLabel,
    kDevices,
    kDevices3DLabel,
    kDevices3D,
    kTextureLabel,
    kTexture,
    kGeometryLabel,
    kGeometry,
    kLightingLabel,
    kLighting,
    kClearDisplay,
    kNoPageFlip,
    kAdvOk,
    kAdvCancel,
};

tGUIElement g_advancedElements[] = {
    vxGUISetup_HeaderElement(VXGUISETUP_HINT),
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_LARGE,
     .key = "GUI_ADVANCED_TITLE",
     .value = GUI_ALIGN_CENTER_X,
     .rect = {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}},
    text("GUI_ADVANCED_WARNING", 20, 70, 600, GUI_ALIGN_CENTER_X),
    text("GUI_DISPLAYDEVICES", 20, 100, 600),
    {.type = GUI_ELEMENT_LISTBOX,
     .font = VXGUI_FONT_SMALL,
     .rect = {20, 122, 600, 51},
     .activate = clickDevice,
     .extra = kListArrows},
    text("GUI_3DDEVICES", 20, 190, 600),
    list(20, 212, 600, 51),
    text("GUI_TEXTURE", 70, 278, 110),
    list(70, 300, 110, 36),
    text("GUI_GEOMETRY", 260, 278, 110),
    list(260, 300, 110, 66),
    text("GUI_LIGHTING", 440, 278, 110),
    list(440, 300, 110, 66),
    box("GUI_CLEAR_DISPLAY", 50, 350, 200),
    box("GUI_DISABLE_PAGE_FLIP", 50, 370, 200),
    vxGUISetup_OkButton(),
    vxGUISetup_CancelButton(),
    {.type = GUI_ELEMENT_END},
};

tGUIMenu g_menu = {.elements = g_elements.data()};
tGUIMenu g_advanced = {.elements = g_advancedElements};

tDisplaySettings& settings() {
    return vxGame_displaySettings;
}

// Null for a missing list or an index outside it, so callers can pass a device that has not been
// checked.
const tDisplayEnvEntry* entryOf(int device) {
    if (!g.env || device < 0 || device >= g.env->numDevices) return nullptr;
    return &g.env->entries[device];
}

// Null also when the device itself is not there.
const tDisplayMode* modeOf(int device, int mode) {
    const tDisplayEnvEntry* e = entryOf(device);
    if (!e || mode < 0 || mode >= e->numModes) return nullptr;
    return &e->modes[mode];
}

int32_t hold(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : v > high ? high : v;
}

// The GUIDs of the chosen device and 3-D device.
void copyGuids() {
    // An index outside the device's 3-D list means software drawing. If the display device itself
    // is not listed, its stored GUID stays as it was.
    tDisplaySettings& ds = settings();
    const tDisplayEnvEntry* e = entryOf(ds.device);
    if (e) memcpy(ds.displayGuid, e->device.guid, 16);
    if (e && ds.device3D >= 0 && ds.device3D < e->num3DDevices)
        memcpy(ds.device3DGuid, e->devices3D[ds.device3D].guid, 16);
    else
        memcpy(ds.device3DGuid, vxGUIDisplay_softwareGuid, 16);
}

// The stored identities back to indices: both must name present devices,
// else the chosen device draws in software.
void resolveGuids(int haveGuids) {
    // Each display device with the stored GUID is tried: the software GUID matches at once, any
    // other must be among that device's own 3-D devices. The first match sets both indices.
    // Without one, ds.device keeps the value it came with, which Startup has set to the default
    // device.
    tDisplaySettings& ds = settings();
    int found = 0;
    if (haveGuids && g.env) {
        for (int i = 0; i < g.env->numDevices && !found; ++i) {
            const tDisplayEnvEntry& e = g.env->entries[i];
            if (memcmp(e.device.guid, ds.displayGuid, 16) != 0) continue;
            if (memcmp(ds.device3DGuid, vxGUIDisplay_softwareGuid, 16) == 0) {
                ds.device = i;
                ds.device3D = VXGAME_SOFTWARE_3D;
                found = 1;
            }
            for (int j = 0; j < e.num3DDevices && !found; ++j)
                if (memcmp(e.devices3D[j].guid, ds.device3DGuid, 16) == 0) {
                    ds.device = i;
                    ds.device3D = j;
                    found = 1;
                }
        }
    }
    if (found) return;
    ds.device3D = VXGAME_SOFTWARE_3D;
    ds.b3DAccel = 0;
    // The identities now follow the fallback, so Shutdown stores the pair actually in use.
    copyGuids();
}

void addRow(tGUIStrList* list, const char* text, int32_t value) {
    vxGUIRender_AddStrA(list, text, value);
}

// Frees the earlier rows first, so a list can be refilled while its menu runs.
void newList(tGUIStrList* list, tGUIElement* element) {
    vxGUIRender_FreeStrList(list);
    vxGUIRender_NewStrList(list, 8, 1);
    vxGUIRender_AttachStrList(element, list);
}

void freeList(tGUIStrList* list, tGUIElement* element) {
    vxGUIRender_FreeStrList(list);
    // The element must not keep pointing at a list whose rows are gone.
    element->list = nullptr;
}

// The row whose value is wanted becomes the selection, else row 0.
void select(tGUIElement* element, int32_t value) {
    // Turns a stored value into a row number. In a mode list whose rows hold the values 3, 5 and
    // 8, the value 5 selects row 1, and 4 selects row 0. Of equal values the first row wins.
    element->value = 0;
    const int n = vxGUIRender_GetStrCount(element->list);
    for (int row = 0; row < n; ++row)
        if (vxGUIRender_GetStrValue(element->list, row) == value) {
            element->value = row;
            return;
        }
}

// The way back from row to value; the fallback serves a list with nothing selected, such as an
// empty one.
int32_t selectedValue(tGUIElement* element, int32_t fallback) {
    const tGUIListItem* item = vxGUIRender_GetSelected(element);
    return item ? item->value : fallback;
}

// The controls of the tab from the settings.
void fillTab() {
    // Copies settings into controls only; the mode list is filled separately, as it depends on the
    // device and the acceleration. The acceleration box shows only when a capable device was
    // found, and the RGB vertex box only while acceleration is on.
    const tDisplaySettings& ds = settings();
    g_elements[k3DAccel].value = ds.b3DAccel ? 1 : 0;
    g_elements[k3DAccel].visible = g.available;
    g_elements[kRGBVertex].value = ds.bRGBVertex ? 1 : 0;
    g_elements[kRGBVertex].visible = ds.b3DAccel ? 1 : 0;
    g_elements[kSysMem].value = ds.bSysBackbuffer ? 1 : 0;
    g_elements[kAdvanced].visible = vxMain_options.bDisplayConfig ? 1 : 0;
    char number[16];
    snprintf(number, sizeof number, "%d", (int)ds.minTextureDimension);
    char16_t wide[16];
    stdString_CharToWide(wide, number, 16);
    vxGUIRender_SetEntryText(&g_elements[kMinTex], wide);
    // Held to the valid levels, because the slider takes the value as it is.
    g_elements[kBrightness].value = hold(ds.gammaLevel, 0, VXGAME_NUM_GAMMA_LEVELS - 1);
    g_elements[kView].value = hold(ds.viewSize, 0, VXGAME_NUM_VIEW_SIZES - 1);
}

// Switches the box itself, then changes the settings at once so that the mode list can follow.
// Turning it on picks the device found at startup, turning it off the default device with software
// drawing. Without a capable device the box stays off.
int click3DAccel(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    tDisplaySettings& ds = settings();
    e->value = g.available ? !e->value : 0;
    if (e->value) {
        ds.device = g.capableDevice;
        ds.device3D = g.capable3D;
        ds.b3DAccel = 1;
    } else {
        ds.device = g.defaultDevice;
        ds.device3D = VXGAME_SOFTWARE_3D;
        ds.b3DAccel = 0;
    }
    vxGUIRender_DrawElement(e, menu, 1);
    vxGUIRender_SetVisible(&g_elements[kRGBVertex], menu, ds.b3DAccel);
    // The old mode indexed the other device's list. The refill below reads the device and
    // b3DAccel, so both must be set by now; when mode 0 has the wrong depth, row 0 is selected
    // instead.
    ds.mode = 0;
    vxGUIDisplay_FillModeList();
    vxGUIRender_DrawElement(&g_elements[kModes], menu, 1);
    // The device indices have changed, and the stored identities must go with them.
    copyGuids();
    return 0;
}

// A new display device makes the old 3-D device and mode indices meaningless, so both restart at
// 0. If 3-D device 0 is not listed, the refill selects row 0, the software entry.
int clickDevice(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    tDisplaySettings& ds = settings();
    ds.device = selectedValue(e, ds.device);
    ds.device3D = 0;
    ds.mode = 0;
    vxGUIDisplay_Fill3DDeviceList();
    vxGUIRender_DrawElement(&g_advancedElements[kDevices3D], menu, 1);
    return 0;
}

void freeAdvancedLists() {
    freeList(&g.devices, &g_advancedElements[kDevices]);
    freeList(&g.devices3D, &g_advancedElements[kDevices3D]);
    freeList(&g.textures, &g_advancedElements[kTexture]);
    freeList(&g.geometries, &g_advancedElements[kGeometry]);
    freeList(&g.lightings, &g_advancedElements[kLighting]);
}

} // namespace

// Hardware drawing, perspective textures, a z-buffer and both mask tests are needed in either
// case. With full set, at least one of the three alpha abilities is needed as well.
int vxGUIDisplay_Is3DCapable(const t3DDevice* d, int full) {
    const bool basic = d->hardware && d->perspectiveTextures && d->zBuffer &&
                       (d->colorModels & 0x2) && (d->renderDepths & 0x10);
    if (!basic) return 0;
    return !full || d->alphaTextures || d->stippledAlphaOnly || d->alphaBlending;
}

// The first pass takes only non-primary 3-D hardware with a GUID and asks for full ability; the
// second accepts any listed device that meets the basic needs. So a fully able second card wins
// over a primary display listed before it, but if that card lacks alpha, the primary wins when it
// meets the basic needs. The outputs are left alone when 0 is returned.
int vxGUIDisplay_Find3DDevice(const tDisplayEnvironment* env, int* device, int* device3D) {
    if (!env) return 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < env->numDevices; ++i) {
            const tDisplayEnvEntry& e = env->entries[i];
            const tDisplayDeviceDesc& d = e.device.desc;
            if (pass == 0 && !(d.hardware3D && d.hasGuid && !d.primary)) continue;
            for (int j = 0; j < e.num3DDevices; ++j)
                if (vxGUIDisplay_Is3DCapable(&e.devices3D[j], pass == 0)) {
                    *device = i;
                    *device3D = j;
                    return 1;
                }
        }
    return 0;
}

// Prepares both menus, then settles the settings in steps that build on each other: default device
// and mode, stored values, device identities, mode check, acceleration, view sizes. It returns 1
// even without a device list, but then reads no settings and leaves vxGame_bSettingsRead alone.
int vxGUIDisplay_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    vxGUISetup_InitMenu(&g_advanced);
    vxGUIRender_SetDefault(&g_menu, &g_elements[kOk]);
    vxGUIRender_SetCancel(&g_menu, &g_elements[kCancel]);
    vxGUIRender_SetDefault(&g_advanced, &g_advancedElements[kAdvOk]);
    vxGUIRender_SetCancel(&g_advanced, &g_advancedElements[kAdvCancel]);

    // A repeated start replaces the list of the one before.
    if (g.env) stdDisplay_FreeDeviceList(g.env);
    g.env = nullptr;
    // Listing opens every device in turn and leaves the display stopped.
    const int wasStarted = stdDisplay_GetState()->started;
    g.env = stdDisplay_BuildDeviceList();
    if (wasStarted) stdDisplay_Startup();
    // Without a list the game view chooses its display itself.
    if (!g.env) return 1;
    const int highRes = stdRegistry_ReadInt("bHighResGraphicsInstall", 1);

    tDisplaySettings& ds = settings();
    const tDisplayDeviceDesc fullscreen = {STDDISPLAY_DEVICE_FULLSCREEN, 0, 0, 1, 1};
    g.defaultDevice = hold(stdDisplay_FindDevice(&fullscreen), 0, g.env->numDevices - 1);
    ds.device = g.defaultDevice;
    const tDisplayEnvEntry& def = g.env->entries[g.defaultDevice];
    // The mode wished for, 640x480 or 320x200 at 8 bits. It serves twice: for the default device
    // here and for the chosen device when its stored mode is no longer listed.
    tDisplayMode want{};
    want.format.width = highRes ? 640 : 320;
    want.format.height = highRes ? 480 : 200;
    want.format.colorFormat.colorMode = STDCOLOR_PALETTIZED;
    want.format.colorFormat.bpp = 8;
    const int defaultMode = stdDisplay_FindMode(&want, def.modes, def.numModes);
    // The best match may still have another depth, so the depth is checked as well as the count.
    if (def.numModes <= 0 || def.modes[defaultMode].format.colorFormat.bpp != 8)
        vxWin_FatalError("ERR_NEED_256_COLOR", "");

    memset(ds.displayGuid, 0, 16);
    memset(ds.device3DGuid, 0, 16);
    // Both identities are needed: if the first read fails the second is skipped, and resolveGuids
    // goes straight to its software fallback.
    const int haveGuids = stdRegistry_ReadBytes("displayDeviceGUID", ds.displayGuid, 16) &&
                          stdRegistry_ReadBytes("3DDeviceGUID", ds.device3DGuid, 16);
    ds.mode = stdRegistry_ReadInt("displayMode", defaultMode);
    // Where a value has not been stored, the setting's present value serves as the default.
    ds.b3DAccel = stdRegistry_ReadBool("b3DAccel", ds.b3DAccel);
    ds.gammaLevel =
        hold(stdRegistry_ReadInt("gammaLevel", ds.gammaLevel), 0, VXGAME_NUM_GAMMA_LEVELS - 1);
    ds.bRGBVertex = stdRegistry_ReadBool("bRGBVertex", ds.bRGBVertex);
    ds.minTextureDimension = stdRegistry_ReadInt("minTextureDimension", ds.minTextureDimension);
    ds.viewSize = hold(stdRegistry_ReadInt("viewSize", ds.viewSize), 0, VXGAME_NUM_VIEW_SIZES - 1);
    ds.bNoPageFlip = stdRegistry_ReadBool("bNoPageFlip", ds.bNoPageFlip);
    ds.bSysBackbuffer = stdRegistry_ReadBool("bSysBackbuffer", ds.bSysBackbuffer);
    // Must come before the mode check below, since it may change the device whose list the mode
    // indexes.
    resolveGuids(haveGuids);
    // A stored mode indexes the device's list, which may have changed: one
    // outside it is the device's best match for the default.
    if (!modeOf(ds.device, ds.mode)) {
        const tDisplayEnvEntry& chosen = g.env->entries[ds.device];
        ds.mode = stdDisplay_FindMode(&want, chosen.modes, chosen.numModes);
    }

    g.available = vxGUIDisplay_Find3DDevice(g.env, &g.capableDevice, &g.capable3D);
    // A stored wish for acceleration does not outlive the hardware it needs.
    if (!g.available) ds.b3DAccel = 0;
    // Uses the device and mode, so it waits until both are final.
    vxGUIDisplay_UpdateViewSizes();
    // The game view falls back on this copy when the chosen display fails to
    // open: it is taken whole, with the view sizes and acceleration as
    // settled.
    vxGame_lastGoodSettings = ds;
    vxGame_bSettingsRead = 1;
    return 1;
}

// Frees the lists, then writes the settings back. Without a device list Startup never read them,
// so nothing is written and the stored values survive.
void vxGUIDisplay_Shutdown() {
    vxGUIRender_FreeStrList(&g.modes);
    g_elements[kModes].list = nullptr;
    freeAdvancedLists();
    if (!g.env) return;
    stdDisplay_FreeDeviceList(g.env);
    g.env = nullptr;
    const tDisplaySettings& ds = settings();
    stdRegistry_WriteBytes("displayDeviceGUID", ds.displayGuid, 16);
    stdRegistry_WriteBytes("3DDeviceGUID", ds.device3DGuid, 16);
    stdRegistry_WriteInt("displayMode", ds.mode);
    stdRegistry_WriteBool("b3DAccel", ds.b3DAccel);
    stdRegistry_WriteInt("minTextureDimension", ds.minTextureDimension);
    stdRegistry_WriteInt("viewSize", ds.viewSize);
    stdRegistry_WriteInt("gammaLevel", ds.gammaLevel);
    stdRegistry_WriteBool("bRGBVertex", ds.bRGBVertex);
    stdRegistry_WriteBool("bNoPageFlip", ds.bNoPageFlip);
    stdRegistry_WriteBool("bSysBackbuffer", ds.bSysBackbuffer);
    vxGame_bSettingsRead = 0;
}

// Call this after a change of device or mode. If the pair names no listed mode, the earlier view
// sizes stay.
void vxGUIDisplay_UpdateViewSizes() {
    tDisplaySettings& ds = settings();
    if (const tDisplayMode* m = modeOf(ds.device, ds.mode))
        vxGame_BuildViewSizes(m->format.width, m->format.height, ds.viewSizes);
}

// Lists the chosen device's modes of one depth, 16 bits with acceleration and 8 without. Each row
// keeps the mode's index in the device's full list, so skipped modes do not shift what a selection
// means.
void vxGUIDisplay_FillModeList() {
    tGUIElement* e = &g_elements[kModes];
    newList(&g.modes, e);
    const tDisplaySettings& ds = settings();
    const int bpp = ds.b3DAccel ? 16 : 8;
    if (const tDisplayEnvEntry* entry = entryOf(ds.device))
        for (int i = 0; i < entry->numModes; ++i) {
            const tDisplayMode& m = entry->modes[i];
            if (m.format.colorFormat.bpp != bpp) continue;
            char row[64];
            snprintf(row, sizeof row, "%dx%d %dbpp %s", (int)m.format.width, (int)m.format.height,
                     (int)m.format.colorFormat.bpp, m.modeX ? "[ModeX]" : "");
            addRow(&g.modes, row, i);
        }
    // A mode of the other depth has no row here, and the selection falls on row 0.
    select(e, ds.mode);
}

// Every device gets a row, as in "[HW:3D] name", so row and device index agree here. Without a
// device list the list stays empty.
void vxGUIDisplay_FillDeviceList() {
    tGUIElement* e = &g_advancedElements[kDevices];
    newList(&g.devices, e);
    for (int i = 0; g.env && i < g.env->numDevices; ++i) {
        const tDisplayDevice& d = g.env->entries[i].device;
        char row[300];
        snprintf(row, sizeof row, "[%s:%s] %s", d.desc.hasGuid ? "HW" : "SW",
                 d.desc.hardware3D ? "3D" : "Non-3D", d.description);
        addRow(&g.devices, row, i);
    }
    select(e, settings().device);
}

// The software entry always comes first, so the selection falls back on it when the wanted device
// is not listed. It also shifts the rest: 3-D device 0 stands in row 1 if it passes the filter.
void vxGUIDisplay_Fill3DDeviceList() {
    tGUIElement* e = &g_advancedElements[kDevices3D];
    newList(&g.devices3D, e);
    addRow(&g.devices3D, "[SW] Tesselo I", VXGAME_SOFTWARE_3D);
    if (const tDisplayEnvEntry* entry = entryOf(settings().device))
        for (int j = 0; j < entry->num3DDevices; ++j) {
            const t3DDevice& d = entry->devices3D[j];
            // The same two mask tests as in vxGUIDisplay_Is3DCapable; devices drawing in software
            // may pass here.
            if (!(d.colorModels & 0x2) || !(d.renderDepths & 0x10)) continue;
            char row[200];
            snprintf(row, sizeof row, "[%s] %s", d.hardware ? "HW" : "SW", d.description);
            addRow(&g.devices3D, row, j);
        }
    select(e, settings().device3D);
}

// These choices are the same for every device. The values are the modes the settings hold, not row
// numbers: geometry mode 4 selects row 3.
void vxGUIDisplay_FillRenderOptionLists() {
    const tDisplaySettings& ds = settings();
    struct Option {
        const char* key;
        int32_t value;
    };
    auto fill = [](tGUIStrList* list, tGUIElement* e, std::initializer_list<Option> rows) {
        newList(list, e);
        for (const Option& o : rows) vxGUIRender_AddStr(list, vxGUI_Translate(o.key), o.value);
    };
    tGUIElement* geometry = &g_advancedElements[kGeometry];
    tGUIElement* texture = &g_advancedElements[kTexture];
    tGUIElement* lighting = &g_advancedElements[kLighting];
    fill(&g.geometries, geometry,
         {{"GUI_GEOMETRY_VERTEX", 1},
          {"GUI_GEOMETRY_WIREFRAME", 2},
          {"GUI_GEOMETRY_SOLID", 3},
          {"GUI_GEOMETRY_TEXTURE", 4}});
    fill(&g.textures, texture, {{"GUI_TEXTURE_AFFINE", 0}, {"GUI_TEXTURE_PERSPECT", 1}});
    fill(&g.lightings, lighting,
         {{"GUI_LIGHTING_FULL", 0},
          {"GUI_LIGHTING_NONE", 1},
          {"GUI_LIGHTING_DIFFUSE", 2},
          {"GUI_LIGHTING_GOURAUD", 3}});
    select(geometry, ds.geometryMode);
    select(texture, ds.textureMode);
    select(lighting, ds.lightingMode);
    g_advancedElements[kClearDisplay].value = ds.bClearDisplay ? 1 : 0;
    g_advancedElements[kNoPageFlip].value = ds.bNoPageFlip ? 1 : 0;
}

// Fills the lists, runs the panel and, on OK, takes the selections into the settings. The 3-D
// device list must be filled after a device is set, because it shows that device's entries.
int vxGUIDisplay_ShowAdvanced() {
    vxGUIDisplay_FillDeviceList();
    vxGUIDisplay_Fill3DDeviceList();
    vxGUIDisplay_FillRenderOptionLists();
    const int result = vxGUISetup_RunMenu(&g_advanced);
    if (result == 1) {
        tDisplaySettings& ds = settings();
        ds.device = selectedValue(&g_advancedElements[kDevices], ds.device);
        ds.device3D = selectedValue(&g_advancedElements[kDevices3D], VXGAME_SOFTWARE_3D);
        // Needs both indices just taken, since it looks up their GUIDs.
        copyGuids();
        ds.bClearDisplay = g_advancedElements[kClearDisplay].value;
        ds.bNoPageFlip = g_advancedElements[kNoPageFlip].value;
        ds.geometryMode = selectedValue(&g_advancedElements[kGeometry], ds.geometryMode);
        ds.textureMode = selectedValue(&g_advancedElements[kTexture], ds.textureMode);
        ds.lightingMode = selectedValue(&g_advancedElements[kLighting], ds.lightingMode);
        // Acceleration follows from the chosen 3-D device, so the tab's mode list changes depth
        // when it is refilled.
        ds.b3DAccel = ds.device3D != VXGAME_SOFTWARE_3D;
    }
    // Freed only now, because selectedValue reads the rows.
    freeAdvancedLists();
    return result == 1 ? 1 : -1;
}

// Runs the tab until an answer other than Advanced. Each round refills the controls and the mode
// list, as the panel may have changed the device or the acceleration. Returns 1 for OK and -1 for
// anything else.
int vxGUIDisplay_Show() {
    tDisplaySettings& ds = settings();
    // Click handlers and the advanced panel write into the settings directly, so Cancel needs this
    // copy to undo them.
    const tDisplaySettings before = ds;
    vxGUISetup_PrepareTab(&g_menu, VXGUISETUP_DISPLAY, 0, &g_elements[kOk], &g_elements[kCancel]);
    int result;
    for (;;) {
        fillTab();
        vxGUIDisplay_FillModeList();
        result = vxGUISetup_RunMenu(&g_menu);
        if (result != kAdvancedId) break;
        // The refill selects by ds.mode, so a mode picked before opening the panel is stored
        // first.
        ds.mode = selectedValue(&g_elements[kModes], ds.mode);
        vxGUIDisplay_ShowAdvanced();
    }
    if (result == 1) {
        ds.b3DAccel = g_elements[k3DAccel].value;
        // The selected row decides, which also replaces the 0 that click3DAccel left when mode 0
        // has no row.
        ds.mode = selectedValue(&g_elements[kModes], ds.mode);
        ds.bRGBVertex = g_elements[kRGBVertex].value;
        ds.viewSize = g_elements[kView].value;
        ds.gammaLevel = g_elements[kBrightness].value;
        ds.bSysBackbuffer = g_elements[kSysMem].value;
        ds.minTextureDimension = vxGUIDisplay_ReadDecimal(g_entry);
        // The view sizes are built from the mode, so they come after it.
        vxGUIDisplay_UpdateViewSizes();
    } else {
        // Restores the whole structure, device identities included.
        ds = before;
    }
    vxGUIRender_FreeStrList(&g.modes);
    g_elements[kModes].list = nullptr;
    return result == 1 ? 1 : -1;
}

int vxGUIDisplay_Is3DAvailable() {
    return g.available;
}

const tDisplayEnvironment* vxGUIDisplay_GetEnvironment() {
    return g.env;
}

// Skips blanks and tabs, takes one sign and reads digits up to the first other character: "12ab"
// gives 12, an empty or null text 0. Values beyond 32 bits stop at the limit, so "99999999999"
// gives 2147483647.
int32_t vxGUIDisplay_ReadDecimal(const char16_t* text) {
    const char16_t* p = text ? text : u"";
    while (*p == u' ' || *p == u'\t') ++p;
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+') ++p;
    int64_t v = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        v = v * 10 + (*p - u'0');
        // Held at 2^31 after each digit, so the next multiplication cannot overflow 64 bits
        // however long the text is. One above INT32_MAX is kept because -2147483648 needs it.
        if (v > (int64_t)INT32_MAX + 1) v = (int64_t)INT32_MAX + 1;
    }
    if (negative) return (int32_t)(-v < INT32_MIN ? INT32_MIN : -v);
    return (int32_t)(v > INT32_MAX ? INT32_MAX : v);
}

tGUIMenu* vxGUIDisplay_GetMenu() {
    return &g_menu;
}

tGUIMenu* vxGUIDisplay_GetAdvancedMenu() {
    return &g_advanced;
}
