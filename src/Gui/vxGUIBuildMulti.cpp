/*
 * Runs the screen on which a multiplayer character gets its saber, model and Force powers. Show
 * reads the current character and the two list files into E, picks a starting selection, opens a
 * 3D preview whose state lives in P, and runs the menu until it is saved or cancelled. Arrow
 * clicks change the indices in E, while the idle callback keeps redrawing the preview, which loads
 * a newly chosen model after a delay. Opening the preview replaces renderer globals and load
 * hooks, so each run must close it before the lists are freed and the display is given back.
 */
#include "Gui/vxGUIBuildMulti.h"

#include <strings.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdConffile.h"
#include "General/stdDisplay.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIForce.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxStrings.h"
#include "Platform/stdWindow.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxLight.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

namespace {

constexpr int kBmBuildMulti = 11; // "bkBuildMulti.bm" in the toolkit's table
// One less than the record size, so a name that passes plain() fits copyName with its terminator
// and is not cut.
constexpr int kNameLen = VXPLAYER_CHAR_NAME_SIZE - 1;
constexpr int kTextSize = 128;
// Bounds the cache for one whole run of the screen, not for one model, because materials stay
// loaded while the player steps through models.
constexpr int kMaxMaterials = 64;
constexpr int kPreviewX = 315, kPreviewY = 115;
// A full turn takes 18 seconds; a frame of 0.05 s turns the model by 1 degree.
constexpr float kTurnDegreesPerSecond = 20.0f;
constexpr char kColormap[] = "misc\\cmp\\UIColormap.cmp";

// ---- The list files ----

// Allocates `count` cleared entries; 1, or 0 when memory runs out.
template <typename T> int allocEntries(T** entries, int count) {
    *entries = nullptr;
    // An empty list is a success with a null array. Loops over the entries run up to the count, so
    // they never touch it.
    if (count == 0) return 1;
    *entries = static_cast<T*>(stdPlatform_pHS->memAlloc(sizeof(T) * (size_t)count));
    if (!*entries) return 0;
    // Zeroed entries read as not given and without a bitmap. The readers rely on this for indices
    // no line fills, and the freeing code for null bitmaps.
    memset(*entries, 0, sizeof(T) * (size_t)count);
    return 1;
}

// The count line "KEY: N"; -1 when it is missing or N lies outside 0..256.
int readCount(const char* path, const char* format) {
    // Starts at -1 so that a scan which stores nothing cannot pass for a valid count.
    int count = -1;
    if (!stdConffile_ScanLine(1, format, &count) || count < 0 ||
        count > VXGUIBUILDMULTI_MAX_ENTRIES) {
        STD_ERROR("%s: the count must be 0..%d.\n", path, VXGUIBUILDMULTI_MAX_ENTRIES);
        return -1;
    }
    return count;
}

// A name of a line: plain and short enough for its record, or the line is
// skipped.
bool plain(const char* name) {
    // Names from the list files and from resources are put into paths, so each loader and reader
    // here checks them with this before building one.
    return stdPath_IsPlainName(name, kNameLen) != 0;
}

void copyName(char* out, const char* name) {
    snprintf(out, VXPLAYER_CHAR_NAME_SIZE, "%s", name);
}

// Ignores case. A null or empty name matches nothing, not even another empty one, so blank
// character data cannot select an entry.
bool sameName(const char* a, const char* b) {
    return a && b && a[0] && strcasecmp(a, b) == 0;
}

// The next entry from `current` in the direction (wrapping) that fits;
// `current` when none other does.
template <typename T, typename Fits>
int step(const T* entries, int n, int current, int direction, Fits fits) {
    // With no selection the start is chosen so that the first step lands on an end of the list: -1
    // going forward gives entry 0, and 0 going backward gives entry n - 1.
    const int start = current >= 0 ? current : direction > 0 ? -1 : 0;
    for (int i = 1; i <= n; ++i) {
        // The added n keeps the index from going negative, since % keeps the sign in C++. With n =
        // 5, going back from 0 gives (-1 % 5 + 5) % 5 = 4, and going forward from 4 gives 0. The
        // last pass, i = n, comes back to the current entry itself.
        const int at = ((start + i * direction) % n + n) % n;
        if (fits(entries[at])) return at;
    }
    return current;
}

// ---- The screen ----

enum {
    // Indices into g_elements, used to redraw or fill single elements. The order here must match
    // the array entry for entry, so an element added to one must be added to the other at the same
    // place.
    kTitle = 0,
    kPlayerLine,
    kRank,
    kName,
    kPreview,
    kSaberPicture,
    kSaberPrev,
    kSaberNext,
    kModelLabel,
    kModelText,
    kModelPrev,
    kModelNext,
    kHidden1,
    kHidden2,
    kCancel,
    kForce,
    kSave,
    kEnd,
};

void previewDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full);
void saberDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full);
int arrowActivate(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);

// Builds one arrow button. Its id is what arrowActivate uses to tell which list to step and in
// which direction.
constexpr tGUIElement arrow(int id, int bitmap, int x, int y) {
    return {.type = GUI_ELEMENT_PICBUTTON,
            .id = id,
            .value = bitmap,
            .rect = {x, y, -1, -1},
            .activate = arrowActivate};
}

// The elements with a null text are filled by setTexts with pointers into E's buffers before the
// menu runs.
tGUIElement g_elements[] = {
    vxGUI_Text("GUI_EDIT_CHARACTER", VXGUI_FONT_TITLE,
               {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}, GUI_ALIGN_CENTER_X),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {20, 65, 600, 20}, GUI_ALIGN_CENTER),
    vxGUI_Text(nullptr, VXGUI_FONT_SMALL, {20, 90, 280, 20}, GUI_ALIGN_CENTER),
    vxGUI_Text(nullptr, VXGUI_FONT_MEDIUM, {20, 115, 280, 30}, GUI_ALIGN_CENTER),
    {.type = GUI_ELEMENT_CUSTOM,
     .rect = {kPreviewX, kPreviewY, VXGUIBUILDMULTI_PREVIEW_SIZE, VXGUIBUILDMULTI_PREVIEW_SIZE},
     .draw = previewDraw},
    {.type = GUI_ELEMENT_CUSTOM, .rect = {135, 155, 50, 260}, .draw = saberDraw},
    arrow(VXGUIBUILDMULTI_SABER_PREV, VXGUI_BM_ARROW_LEFT, 80, 270),
    arrow(VXGUIBUILDMULTI_SABER_NEXT, VXGUI_BM_ARROW_RIGHT, 205, 270),
    vxGUI_Text("GUI_MODEL", VXGUI_FONT_SMALL, {315, 380, 260, 20}, GUI_ALIGN_CENTER),
    vxGUI_Text(nullptr, VXGUI_FONT_MEDIUM, {365, 400, 160, 24}, GUI_ALIGN_CENTER),
    arrow(VXGUIBUILDMULTI_MODEL_PREV, VXGUI_BM_ARROW_LEFT, 325, 400),
    arrow(VXGUIBUILDMULTI_MODEL_NEXT, VXGUI_BM_ARROW_RIGHT, 535, 400),
    {.type = GUI_ELEMENT_PICBUTTON,
     .id = 104,
     .value = VXGUI_BM_ARROW_LEFT,
     .rect = {0, 0, -1, -1},
     .visible = 0},
    {.type = GUI_ELEMENT_PICBUTTON,
     .id = 105,
     .value = VXGUI_BM_ARROW_RIGHT,
     .rect = {0, 0, -1, -1},
     .visible = 0},
    vxGUI_Button(-1, "GUI_CANCEL", {20, 430, 180, 40}),
    vxGUI_Button(VXGUIBUILDMULTI_FORCE, "GUI_FORCEPOWERS", {230, 430, 180, 40}),
    vxGUI_Button(VXGUIBUILDMULTI_SAVE, "GUI_SAVE", {440, 430, 180, 40}),
    {.type = GUI_ELEMENT_END}};

// The idle callback is what animates the preview: it redraws that element between inputs.
tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = -1,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK,
                   .idle = vxGUIBuildMulti_Idle};

// The renderer's state the preview changes, and what it loaded.
struct tPreview {
    // Set as the last step of a successful openPreview. While it is 0, previewDraw shows only the
    // menu background.
    int open;
    tVBuffer* buffer;
    tVBuffer* depth;
    tCanvas canvas;
    tCamera* camera;
    tLight light;
    tColormap colormap;
    int haveColormap;
    // The saved fields hold the renderer's globals and load hooks as they were before the preview,
    // for closePreview to put back.
    tColormap* savedCurrent;
    tColormap* savedPalette;
    tRenderOptions savedOptions;
    tMaterialLoadHook savedMaterialLoad;
    tModelLoadHook savedModelLoad;
    tKeyframeLoadHook savedKeyframeLoad;
    // Owned here and shared between models by name. They are freed in closePreview, not when a
    // model is replaced.
    tMaterial* materials[kMaxMaterials];
    int numMaterials;
    // The model shown, its run and where it stands.
    tModel* model;
    tKeyframe* run;
    tRenderThing thing;
    // File name of the model on show, or empty when there is none. It can lag behind the selection
    // while a change waits for its delay.
    char shown[VXPLAYER_CHAR_NAME_SIZE];
    tModel* weapon;
    tRenderThing weaponThing;
    // Collects the slow turn frame by frame, and goes back to identity whenever another model is
    // shown.
    tMatrix34 placement;
    float lastFrame;     // seconds of the host clock
    uint32_t lastChange; // host clock ms; 0 none pending
};

struct tEditor {
    tSaberList sabers;
    tModelList models;
    // The saber and model fields index the two lists above; -1 means that nothing is selected.
    int saber;
    int model;
    // Restricts which models the arrows reach and decides whether the rank line is visible.
    int personality;
    char16_t playerLine[kTextSize];
    char16_t rankText[kTextSize];
    char16_t name[VXPLAYER_CHAR_NAME_SIZE];
    char16_t modelText[kTextSize];
};

tPreview P{};
tEditor E{};

// Gives 0 when the host has no clock, so callers must cope with a time that does not advance.
uint32_t now() {
    return stdPlatform_pHS && stdPlatform_pHS->clockMs ? stdPlatform_pHS->clockMs() : 0;
}

// ---- The preview's own loaders: every resource by its path alone ----

tMaterial* loadMaterial(const char* name, int, int) {
    if (!name || !plain(name)) return nullptr;
    // A material already loaded is handed out again, so models that use the same name share one
    // record.
    for (int i = 0; i < P.numMaterials; ++i)
        if (sameName(P.materials[i]->name, name)) return P.materials[i];
    if (P.numMaterials >= kMaxMaterials) return nullptr;
    auto* m = static_cast<tMaterial*>(stdPlatform_pHS->memAlloc(sizeof(tMaterial)));
    if (!m) return nullptr;
    char path[96];
    snprintf(path, sizeof path, "3do%cmat%c%s", '\\', '\\', name);
    // Looks in "3do\mat" first and falls back to "mat", reusing the same record and path buffer
    // for the second try.
    if (!vxGUI_FileExists(path) || !gfxMaterial_Parse(path, m, 0, 0)) {
        snprintf(path, sizeof path, "mat%c%s", '\\', name);
        if (!gfxMaterial_Parse(path, m, 0, 0)) {
            stdPlatform_pHS->memFree(m);
            return nullptr;
        }
    }
    // From here the cache owns the record; a caller must not free it.
    P.materials[P.numMaterials++] = m;
    return m;
}

// The caller owns the returned model and releases it with freeModel. On failure both the partly
// read data and the record are freed here, data first, since it is reached through the record.
tModel* loadModel(const char* name, int) {
    if (!name || !plain(name)) return nullptr;
    auto* m = static_cast<tModel*>(stdPlatform_pHS->memAlloc(sizeof(tModel)));
    if (!m) return nullptr;
    char path[96];
    snprintf(path, sizeof path, "%s%c%s", "3do", '\\', name);
    if (!gfxModel_Parse(path, m)) {
        gfxModel_FreeData(m);
        stdPlatform_pHS->memFree(m);
        return nullptr;
    }
    return m;
}

tKeyframe* loadKeyframe(const char* name) {
    if (!name || !plain(name)) return nullptr;
    auto* k = static_cast<tKeyframe*>(stdPlatform_pHS->memAlloc(sizeof(tKeyframe)));
    if (!k) return nullptr;
    // Must come before parsing, because a failed parse passes the record to gfxKeyframe_FreeEntry.
    gfxKeyframe_Init(k);
    char path[96];
    snprintf(path, sizeof path, "3do%ckey%c%s", '\\', '\\', name);
    if (!gfxKeyframe_Parse(path, k)) {
        gfxKeyframe_FreeEntry(k);
        stdPlatform_pHS->memFree(k);
        return nullptr;
    }
    return k;
}

// The materials stay the preview's until it closes.
void freeModel(tModel*& m) {
    if (!m) return;
    gfxModel_FreeData(m);
    stdPlatform_pHS->memFree(m);
    m = nullptr;
}

void freeKeyframe(tKeyframe*& k) {
    if (!k) return;
    gfxKeyframe_FreeEntry(k);
    stdPlatform_pHS->memFree(k);
    k = nullptr;
}

void freeShown() {
    // The thing goes first because it was set up with the model, and its puppet plays the run. It
    // is initialised again at once, ready for the next model.
    gfxThing_FreeEntry(&P.thing);
    gfxThing_Init(&P.thing, nullptr);
    freeModel(P.model);
    freeKeyframe(P.run);
    P.shown[0] = 0;
}

// Where the camera stands for a model of this size: a small model (0.1
// from its centre) is seen from (0, 0.2, -0.04); a larger one, about its
// centre, from nearly twice as far back as it is large.
constexpr float kSmallRadius = 0.1f;

void placeCamera(const tModel* model) {
    // A radius of 0 stands for the small case, which also covers a null model. A radius of 0.5
    // puts the camera at (0, 0.9, 0); one of 0.1 or less uses the fixed position.
    const float r = model && model->radius > kSmallRadius ? model->radius : 0.0f;
    const tVector3 angles = {0.0f, 180.0f, 0.0f};
    const tVector3 pos = r > 0.0f ? tVector3{0.0f, 1.8f * r, 0.0f} : tVector3{0.0f, 0.2f, -0.04f};
    tMatrix34 eye;
    gfxMatrix_BuildAnglesPos(&eye, &angles, &pos);
    gfxCamera_SetCurrent(P.camera);
    gfxCamera_SetViewMatrix(&eye);
}

// The selected model with its run; nothing shown when it does not load.
void showSelected() {
    // Clears the old model before any check, so an invalid selection or a failed load leaves an
    // empty preview and an empty P.shown.
    freeShown();
    if (E.model < 0 || E.model >= E.models.count || !E.models.entries[E.model].given) return;
    const char* name = E.models.entries[E.model].model;
    P.model = loadModel(name, 0);
    if (!P.model) return;
    if (!gfxThing_SetModel(&P.thing, P.model)) {
        freeShown();
        return;
    }
    copyName(P.shown, name);
    // The run is optional: without the keyframe or a puppet the model is still drawn, just not
    // animated.
    P.run = loadKeyframe(VXGUIBUILDMULTI_RUN_KEY);
    if (P.run)
        if (tPuppet* puppet = gfxPuppet_New(&P.thing))
            gfxPuppet_PlayTrack(puppet, gfxPuppet_AddTrack(puppet, P.run, 0, 2));
    P.placement = gfxMatrix_identity;
}

int openPreview() {
    // Starts from a clean state, so nothing from an earlier run is taken for something this one
    // loaded.
    P = tPreview{};
    // These copies must be taken before gfxRender_Open and the setters below, or closePreview
    // would restore the preview's own settings.
    P.savedOptions = gfxRender_options;
    P.savedCurrent = gfxColormap_pCurColormap;
    P.savedPalette = gfxColormap_pPalColormap;
    gfxRender_Open(0);
    if (gfxColormap_Load(kColormap, &P.colormap)) {
        P.haveColormap = 1;
        // Current, but not the palette's: its rows take the models' texels
        // into the menus' colours, so even a face in full light goes
        // through them.
        gfxColormap_pCurColormap = &P.colormap;
    }
    gfxRender_SetMaxGeometryMode(GEOMETRY_TEXTURE);
    gfxRender_SetMaxLightingMode(LIGHTING_GOURAUD);
    gfxRender_SetMaxTextureMode(TEXTURE_PERSPECT);
    gfxRender_SetZMode(RENDER_ZMODE_TEST);
    gfxRender_SetSortMethod(0);
    gfxRender_SetDrawPath(RENDER_DRAWPATH_POLY);
    gfxRender_SetOptions(RENDER_OPT_BACKFACE | RENDER_OPT_CLEARZ);

    // Two buffers of the same size: 8-bit palettized for the picture, which is later blitted to
    // the menu, and 16-bit for depth.
    tVBufferFormat format{};
    format.width = format.height = VXGUIBUILDMULTI_PREVIEW_SIZE;
    format.colorFormat.colorMode = STDCOLOR_PALETTIZED;
    format.colorFormat.bpp = 8;
    P.buffer = stdDisplay_NewVBuffer(&format, 0, 0, nullptr);
    format.colorFormat.colorMode = STDCOLOR_RGB;
    format.colorFormat.bpp = 16;
    P.depth = stdDisplay_NewVBuffer(&format, 0, 0, nullptr);
    P.camera = gfxCamera_New(60.0f, 0, 0.08f, 15.0f, 1.0f);
    if (!P.buffer || !P.depth || !P.camera) return 0;
    stdDisplay_FillVBuffer(P.buffer, 0, nullptr);
    gfxCanvas_Init(&P.canvas, CANVAS_FLAG_ZBUFFER, P.buffer, P.depth, 0, 0, 0, 0, 6);
    gfxCamera_SetCanvas(P.camera, &P.canvas);
    gfxLight_Init(&P.light);
    P.light.intensity = 4.0f;

    // Installed before the weapon and the selected model are loaded, so whatever those loads
    // request through the hooks comes from the loaders above and lands in the preview's material
    // cache.
    P.savedMaterialLoad = gfxMaterial_SetLoadHook(loadMaterial);
    P.savedModelLoad = gfxModel_SetLoadHook(loadModel);
    P.savedKeyframeLoad = gfxKeyframe_SetLoadHook(loadKeyframe);
    // Both things must be initialised before showSelected, which begins by freeing the entry of
    // P.thing.
    gfxThing_Init(&P.thing, nullptr);
    gfxThing_Init(&P.weaponThing, nullptr);
    P.weapon = loadModel(VXGUIBUILDMULTI_WEAPON_MODEL, 0);
    // A weapon that cannot be set up is dropped, leaving P.weapon null; renderPreview then draws
    // the character without it.
    if (P.weapon && !gfxThing_SetModel(&P.weaponThing, P.weapon)) {
        gfxThing_FreeEntry(&P.weaponThing);
        freeModel(P.weapon);
    }
    showSelected();
    // Taken after the loading, so the time spent on it does not count as part of the first frame.
    P.lastFrame = (float)now() / 1000.0f;
    P.open = 1;
    return 1;
}

void closePreview() {
    // Models go before the materials, which they may still refer to.
    freeShown();
    gfxThing_FreeEntry(&P.weaponThing);
    freeModel(P.weapon);
    gfxMaterial_SetLoadHook(P.savedMaterialLoad);
    gfxModel_SetLoadHook(P.savedModelLoad);
    gfxKeyframe_SetLoadHook(P.savedKeyframeLoad);
    for (int i = 0; i < P.numMaterials; ++i) {
        gfxMaterial_FreeEntry(P.materials[i]);
        stdPlatform_pHS->memFree(P.materials[i]);
    }
    if (P.camera) gfxCamera_Free(P.camera);
    if (P.buffer) stdDisplay_FreeVBuffer(P.buffer);
    if (P.depth) stdDisplay_FreeVBuffer(P.depth);
    // The globals are pointed back at the saved colormaps before the preview's own is freed, so
    // they do not refer to a released one.
    gfxColormap_pCurColormap = P.savedCurrent;
    gfxColormap_pPalColormap = P.savedPalette;
    if (P.haveColormap) gfxColormap_FreeEntry(&P.colormap);
    gfxRender_Close();
    gfxRender_options = P.savedOptions;
    // Clears every pointer, so the getters report no model and no buffer once the screen has
    // closed.
    P = tPreview{};
}

// One frame of the preview into its buffer.
void renderPreview() {
    const float t = (float)now() / 1000.0f;
    float dt = t - P.lastFrame;
    // Limits a frame to 0..1 s. After a pause of 5 s the model turns by 20 degrees rather than
    // 100, and a clock that steps back gives no movement.
    dt = dt < 0.0f ? 0.0f : dt > 1.0f ? 1.0f : dt;
    P.lastFrame = t;
    stdDisplay_FillVBuffer(P.buffer, 0, nullptr);
    // The buffer is already cleared at this point, so a missing model gives an empty picture
    // instead of the last one.
    if (!P.model) return;
    placeCamera(P.model);
    gfxCamera_SetAmbientLight(P.camera, 0.4f);
    // The same light is added again below on every frame; without this the camera would collect
    // copies of it.
    gfxCamera_ClearLights(P.camera);
    // The light stands off as the camera does.
    const float r = P.model->radius > kSmallRadius ? P.model->radius : 0.2f;
    const tVector3 lightAt = {r, r, 0.0f};
    gfxCamera_AddLight(P.camera, &P.light, &lightAt);
    gfxRender_BeginFrame();
    if (P.thing.puppet) gfxPuppet_Tick(P.thing.puppet, dt);
    gfxThing_Draw(&P.thing, &P.placement);
    tMatrix34 hand;
    // The cast makes a negative node index a huge number, so this single comparison rejects both
    // ends of the range. Models with too few nodes are drawn without the weapon.
    if (P.weapon && (uint32_t)VXGUIBUILDMULTI_WEAPON_NODE < P.model->numNodes &&
        gfxModel_GetNodeMatrix(&P.thing, &P.placement, VXGUIBUILDMULTI_WEAPON_NODE, &hand))
        gfxThing_Draw(&P.weaponThing, &hand);
    gfxRender_EndFrame();
    // Applied after drawing, so a new model's first frame shows it unturned, and the weapon turns
    // along because its matrix is derived from the same placement.
    const tVector3 turn = {0.0f, kTurnDegreesPerSecond * dt, 0.0f};
    gfxMatrix_PostRotate(&P.placement, &turn);
}

void previewDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int) {
    if (!P.open) {
        vxGUIRender_RestoreBackground(menu, &e->rect);
        return;
    }
    // A model change is pending. Every further change restarts the delay, and until it runs out
    // the area shows the background instead of the old model.
    if (P.lastChange) {
        // Arrows stepping through models load only where they stop.
        if (now() - P.lastChange < VXGUIBUILDMULTI_MODEL_DELAY_MS) {
            vxGUIRender_RestoreBackground(menu, &e->rect);
            return;
        }
        // Reset before loading, so a model that fails to load is not tried again on each frame.
        P.lastChange = 0;
        showSelected();
    }
    if (!stdWindow_IsAppActive()) return;
    renderPreview();
    if (target) stdDisplay_Blit(target, P.buffer, e->rect.x, e->rect.y, nullptr, 0);
}

void saberDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
    if (E.saber < 0 || E.saber >= E.sabers.count || !target) return;
    // The entry may have no bitmap, since the picture's load result is stored unchecked; then only
    // the background shows.
    const tBitmap* bm = E.sabers.entries[E.saber].bitmap;
    if (!bm || !bm->numFrames || !bm->frames[0]) return;
    // Cuts the picture to the element's size, so a larger bitmap does not spill over the arrows
    // beside it.
    const tRect cut = {0, 0, e->rect.width, e->rect.height};
    stdDisplay_Blit(target, bm->frames[0], e->rect.x, e->rect.y, &cut, 1);
}

// Rewrites E.modelText in place. The element already points at that buffer, so a redraw is enough
// to show the new name.
void setModelText() {
    const bool have = E.model >= 0 && E.model < E.models.count;
    vxGUIBuildMulti_ModelText(E.modelText, kTextSize, have ? E.models.entries[E.model].model : "");
}

int arrowActivate(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    vxGUIRender_PlaySound(menu->clickSound);
    switch (e->id) {
    case VXGUIBUILDMULTI_MODEL_PREV:
    case VXGUIBUILDMULTI_MODEL_NEXT: {
        const int dir = e->id == VXGUIBUILDMULTI_MODEL_NEXT ? 1 : -1;
        const int next = vxGUIBuildMulti_StepModel(&E.models, E.model, dir, E.personality);
        // When no other model fits, the step returns the current index, and the preview is neither
        // blanked nor loaded again.
        if (next != E.model) {
            E.model = next;
            setModelText();
            vxGUIRender_DrawElement(&g_elements[kModelText], menu, 1);
            // 0 means that no change is pending, so a clock reading of 0 is stored as 1.
            P.lastChange = now() ? now() : 1;
        }
        break;
    }
    // Both saber arrows end up here. Their pictures were loaded with the list, so the new one is
    // drawn at once, without a delay.
    default: {
        const int dir = e->id == VXGUIBUILDMULTI_SABER_NEXT ? 1 : -1;
        E.saber = vxGUIBuildMulti_StepSaber(&E.sabers, E.saber, dir);
        vxGUIRender_DrawElement(&g_elements[kSaberPicture], menu, 1);
        break;
    }
    }
    return 0;
}

int firstGiven(const tSaberList& list) {
    for (int i = 0; i < list.count; ++i)
        if (list.entries[i].given) return i;
    return -1;
}

// The selection a run starts with.
void select(int haveCharacter, const char* model, const char* sideMat, const char* tipMat) {
    // The fallback for a new character and for one whose blade materials match no entry; it is -1
    // when the list has no given entry.
    E.saber = firstGiven(E.sabers);
    E.model = -1;
    if (haveCharacter) {
        for (int i = 0; i < E.sabers.count; ++i) {
            const tSaberEntry& s = E.sabers.entries[i];
            // Both materials must match, because sabers may share one of the two.
            if (s.given && sameName(s.sideMat, sideMat) && sameName(s.tipMat, tipMat)) {
                E.saber = i;
                break;
            }
        }
        // The character's model file, of its personality where the list
        // has it so, else of any.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < E.models.count && E.model < 0; ++i) {
                // The first pass also demands the character's personality, the second accepts any.
                // Once a model is found, the E.model < 0 test ends the loops, so the second pass
                // cannot replace a better match.
                const tModelEntry& m = E.models.entries[i];
                if (m.given && sameName(m.model, model) &&
                    (pass == 1 || m.personality == E.personality))
                    E.model = i;
            }
        // The character's model is not in the list, so the first given one is taken, whatever its
        // personality.
        if (E.model < 0)
            for (int i = 0; i < E.models.count && E.model < 0; ++i)
                if (E.models.entries[i].given) E.model = i;
    } else {
        // A new character gets only a model of its own personality. If there is none, the
        // selection stays -1 and canSave refuses to save.
        for (int i = 0; i < E.models.count && E.model < 0; ++i)
            if (E.models.entries[i].given && E.models.entries[i].personality == E.personality)
                E.model = i;
    }
}

void setTexts() {
    // The elements keep pointers to these buffers, not copies, which works because E lives as long
    // as the program.
    vxStrings_Format(E.playerLine, kTextSize, "GUI_S_MULTIPLAYER_CHARACTERS", "s",
                     veskPlayer_GetCurrentName());
    g_elements[kPlayerLine].text = E.playerLine;
    vxGUIBuildMulti_RankText(E.rankText, kTextSize, vxPlayer_GetRank());
    g_elements[kRank].text = E.rankText;
    g_elements[kRank].visible = E.personality == 1;
    g_elements[kName].text = E.name;
    setModelText();
    g_elements[kModelText].text = E.modelText;
}

// Requires both selections to be in range and actually given in the files. Empty or unreadable
// lists therefore make saving impossible, while cancelling still works.
bool canSave() {
    return E.model >= 0 && E.model < E.models.count && E.models.entries[E.model].given &&
           E.saber >= 0 && E.saber < E.sabers.count && E.sabers.entries[E.saber].given;
}

} // namespace

// The count line sizes the array and each line then fills the entry its index names, so lines may
// come in any order. Indices without a valid line stay not given and are passed over later. The
// list is reset without being freed, so a filled one must go through FreeSabers first. On failure
// it is left empty and 0 is returned.
int vxGUIBuildMulti_ReadSabers(const char* path, tSaberList* list, int loadPictures) {
    *list = {};
    if (!path || !stdConffile_Open(path)) return 0;
    const int count = readCount(path, "numsabers: %d");
    if (count < 0 || !allocEntries(&list->entries, count)) {
        stdConffile_Close();
        return 0;
    }
    list->count = count;
    while (stdConffile_ReadLine()) {
        int index = -1;
        char picture[64], side[64], tip[64];
        // The width 63 leaves room for the terminator in the 64-byte buffers. With a count of 3, a
        // line starting "2:" fills the last entry, and one starting "3:" is skipped with a
        // warning.
        if (stdString_Scan(stdConffile_cur.line, "%d: %63s %63s %63s", &index, picture, side,
                           tip) != 4 ||
            index < 0 || index >= count || !plain(picture) || !plain(side) || !plain(tip)) {
            STD_WARNING("%s(%d): saber line skipped.\n", path, stdConffile_cur.lineNum);
            continue;
        }
        tSaberEntry& e = list->entries[index];
        // A repeated index replaces the earlier line, whose bitmap would otherwise be lost.
        if (e.bitmap) stdBitmap_Free(e.bitmap);
        e = {};
        e.given = 1;
        copyName(e.picture, picture);
        copyName(e.sideMat, side);
        copyName(e.tipMat, tip);
        if (loadPictures) {
            char bmPath[96];
            snprintf(bmPath, sizeof bmPath, "ui%cbm%c%s", '\\', '\\', picture);
            e.bitmap = stdBitmap_Load(bmPath, 0, 0);
        }
    }
    stdConffile_Close();
    return 1;
}

// Works as the saber reader does, with the personality checked as well, since it is later compared
// with the character's. A repeated index overwrites the earlier entry; there is no bitmap to
// release.
int vxGUIBuildMulti_ReadModels(const char* path, tModelList* list) {
    *list = {};
    if (!path || !stdConffile_Open(path)) return 0;
    const int count = readCount(path, "nummodels: %d");
    if (count < 0 || !allocEntries(&list->entries, count)) {
        stdConffile_Close();
        return 0;
    }
    list->count = count;
    while (stdConffile_ReadLine()) {
        int index = -1, personality = -1;
        char model[64], soundClass[64];
        if (stdString_Scan(stdConffile_cur.line, "%d: %63s %63s %d", &index, model, soundClass,
                           &personality) != 4 ||
            index < 0 || index >= count || personality < 0 ||
            personality >= VXPLAYER_NUM_PERSONALITIES || !plain(model) || !plain(soundClass)) {
            STD_WARNING("%s(%d): model line skipped.\n", path, stdConffile_cur.lineNum);
            continue;
        }
        tModelEntry& e = list->entries[index];
        e.given = 1;
        copyName(e.model, model);
        copyName(e.soundClass, soundClass);
        e.personality = personality;
    }
    stdConffile_Close();
    return 1;
}

// Frees the bitmaps before the array that holds their pointers. The list ends up empty, so a
// second call does nothing.
void vxGUIBuildMulti_FreeSabers(tSaberList* list) {
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i].bitmap) stdBitmap_Free(list->entries[i].bitmap);
    if (list->entries) stdPlatform_pHS->memFree(list->entries);
    *list = {};
}

void vxGUIBuildMulti_FreeModels(tModelList* list) {
    if (list->entries) stdPlatform_pHS->memFree(list->entries);
    *list = {};
}

int vxGUIBuildMulti_StepSaber(const tSaberList* list, int current, int direction) {
    return step(list->entries, list->count, current, direction,
                [](const tSaberEntry& e) { return e.given != 0; });
}

// Considers only given models of the personality passed in. If the current one is of another
// personality, the arrows leave it and cannot step back to it.
int vxGUIBuildMulti_StepModel(const tModelList* list, int current, int direction, int personality) {
    return step(
        list->entries, list->count, current, direction,
        [personality](const tModelEntry& e) { return e.given && e.personality == personality; });
}

void vxGUIBuildMulti_RankText(char16_t* out, int size, int rank) {
    char key[16];
    // Builds the string key from the number: rank 3 looks up "RANK_3_L".
    snprintf(key, sizeof key, "RANK_%d_L", rank);
    char16_t name[kTextSize];
    stdString_WideCopy(name, kTextSize, vxStrings_Get(key));
    vxStrings_Format(out, size, "GUI_RANK", "ds", rank, name);
}

void vxGUIBuildMulti_ModelText(char16_t* out, int size, const char* model) {
    char key[16];
    stdPath_GetBaseName(key, sizeof key, model ? model : "");
    // String keys are matched in lower case here: only A..Z are changed, by adding 32, so 'A' (65)
    // becomes 'a' (97).
    for (char* p = key; *p; ++p) *p = (char)(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    // An empty name gives an empty text rather than a lookup of an empty key.
    stdString_WideCopy(out, size, key[0] ? vxStrings_Get(key) : u"");
}

void vxGUIBuildMulti_Idle(tGUIMenu* menu) {
    if (stdWindow_IsAppActive()) vxGUIRender_DrawElement(&g_elements[kPreview], menu, 1);
}

int vxGUIBuildMulti_Show(int isNew) {
    (void)isNew;
    char model[VXPLAYER_CHAR_NAME_SIZE] = "", soundClass[VXPLAYER_CHAR_NAME_SIZE] = "";
    char sideMat[VXPLAYER_CHAR_NAME_SIZE] = "", tipMat[VXPLAYER_CHAR_NAME_SIZE] = "";
    // Tells whether there is a character to edit. The buffers start out empty, so names that are
    // not filled in match no list entry.
    const int have = vxPlayer_GetCharacter(E.name, model, soundClass, sideMat, tipMat);
    // Must be set before select and setTexts, which both read it.
    E.personality = vxPlayer_GetCharacterPersonality();
    // The rank's powers, spent as a player spends them.
    const int rank = vxPlayer_GetRank();
    // The value returned is added to the stars the player still has, before the Force screen can
    // be opened to spend them.
    const int refund = vxPlayer_ApplyForceRank(rank, 1);
    veskPlayer_SetBinValue(VXFORCE_BIN_STARS,
                           veskPlayer_GetBinValue(VXFORCE_BIN_STARS) + (float)refund);
    // The results are not checked: a file that cannot be read leaves an empty list, and the screen
    // still opens.
    vxGUIBuildMulti_ReadSabers("misc\\sabers.dat", &E.sabers, 1);
    vxGUIBuildMulti_ReadModels("misc\\models.dat", &E.models);
    select(have, model, sideMat, tipMat);
    setTexts();

    // Remembers whether this call opened the display, so that one already opened by the caller is
    // left open at the end.
    const int opened =
        !vxGUI_IsDisplayOpen() &&
        vxGUI_OpenDisplay(vxGUI_aBitmaps[kBmBuildMulti] ? vxGUI_aBitmaps[kBmBuildMulti]->palette
                                                        : nullptr);
    openPreview();
    int r;
    for (;;) {
        r = vxGUIRender_Run(&g_menu);
        if (r == VXGUIBUILDMULTI_FORCE) {
            // Returning from the Force screen runs the menu again with the same lists, selection
            // and preview.
            vxGUIForce_Show(E.personality == 1, 1, 0, E.name, nullptr, 0);
            continue;
        }
        if (r == VXGUIBUILDMULTI_SAVE) {
            // A character without a model or a saber could not be loaded
            // again.
            if (!canSave()) {
                vxGUI_Beep();
                continue;
            }
            // These refer into the lists, so the character has to be stored before the lists are
            // freed below.
            const tModelEntry& m = E.models.entries[E.model];
            const tSaberEntry& s = E.sabers.entries[E.saber];
            vxPlayer_SetCharacter(E.name, m.model, m.soundClass, s.sideMat, s.tipMat);
        }
        break;
    }
    closePreview();
    vxGUIBuildMulti_FreeSabers(&E.sabers);
    vxGUIBuildMulti_FreeModels(&E.models);
    // Marks that nothing is selected, since the indices would otherwise point into freed lists.
    E.saber = E.model = -1;
    if (opened) vxGUI_CloseDisplay();
    // Any result other than saving is reported as -1.
    return r == VXGUIBUILDMULTI_SAVE ? r : -1;
}

int vxGUIBuildMulti_Startup() {
    // Uses the toolkit's bitmap table, so the bitmaps must be in place before this is called.
    vxGUI_InitMenu(&g_menu, vxGUI_aBitmaps[kBmBuildMulti]);
    vxGUIRender_SetDefault(&g_menu, &g_elements[kSave]);
    vxGUIRender_SetCancel(&g_menu, &g_elements[kCancel]);
    E.saber = E.model = -1;
    return 1;
}

// Nothing to release: the menu is static, and Show frees what it loaded before it returns.
void vxGUIBuildMulti_Shutdown() {}

tGUIMenu* vxGUIBuildMulti_GetMenu() {
    return &g_menu;
}

int vxGUIBuildMulti_GetSelectedModel() {
    return E.model;
}

int vxGUIBuildMulti_GetSelectedSaber() {
    return E.saber;
}

// The entries are valid only while Show is running; before and after that the list is empty.
const tModelList* vxGUIBuildMulti_GetModels() {
    return &E.models;
}

const char* vxGUIBuildMulti_GetPreviewModel() {
    return P.shown;
}

// Null while no preview exists. The buffer belongs to the preview and is freed when the screen
// closes, so the pointer must not be kept.
tVBuffer* vxGUIBuildMulti_GetPreviewBuffer() {
    return P.buffer;
}
