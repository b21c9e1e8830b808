/*
 * Shows the level's map in a menu of its own, drawn by a private camera and canvas into an 8-bit
 * buffer that is then copied to the screen. Show builds these parts, runs the menu and takes them
 * down again. In between, the idle handler turns held buttons and the spin into changes of the
 * camera offset or the angles, and the canvas element's draw handler renders the result. All of
 * them share the state S, whose view.open tells whether drawing was set up; without it the menu
 * still runs, but the map controls have no effect on the view.
 */
#include "Gui/vxGUIMap.h"

#include "Engine/veskMap.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Gui/vxGUI.h"
#include "Platform/stdWindow.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxRender.h"

namespace {

enum { kBmOk = 20, kBmFirstMove = 21 };

constexpr uint32_t kRepeatMs = 50;
constexpr float kStep = 0.1f;
constexpr float kTurn = 5.0f;
constexpr float kNearest = 0.3f, kFarthest = 10.0f;
// Pitch moves in steps of 5 from 0, which floats hold exactly, so it lands on 90 and a plain
// comparison is enough in step().
constexpr float kMaxPitch = 90.0f;
// The camera starts 2 units back along y and 0.3 up; step() reads the zoom distance as minus y,
// here 2.
constexpr tVector3 kStartOffset = {0.0f, -2.0f, 0.3f};

// Edge colours by measured depth, and the markers' colours.
constexpr float kBandLimits[11] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 2.5f,
                                   3.0f, 3.5f, 4.0f, 4.5f, 5.0f};
constexpr uint32_t kBandColors[11] = {24, 25, 26, 18, 10, 19, 27, 28, 20, 21, 22};
// numBands has to match the length of both band arrays.
constexpr tMapScreenSettings kSettings = {
    .numBands = 11,
    .bandLimits = kBandLimits,
    .bandColors = kBandColors,
    .playerColor = 255,
    .actorColor = 1,
    .itemColor = 251,
    .weaponColor = 208,
    .otherColor = 44,
    .teamColors = {0, 56, 1, 55, 24},
};

constexpr tGUIElement picture(int id, int bitmap, tGUIActivateFunc activate) {
    return {.type = GUI_ELEMENT_PICBUTTON,
            .id = id,
            .value = bitmap,
            .rect = {-1, -1, -1, -1},
            .activate = activate};
}

// The bitmaps of 100..109 in the table: flPlus, flMinus, flRotLef,
// flRotRig, flRotUp, flRotDow, flTransLeft..flTransDown.
constexpr int kMoveBitmaps[10] = {25, 26, 21, 22, 23, 24, 27, 28, 29, 30};

// Positions in g_elements, used for the menu's hint line and for redrawing the canvas alone.
enum { kHint, kCanvas };

tGUIElement g_elements[] = {
    {.type = GUI_ELEMENT_TEXT, .font = 8, .rect = {40, 360, 520, 20}},
    {.type = GUI_ELEMENT_CUSTOM,
     .rect = {VXGUIMAP_X, VXGUIMAP_Y, VXGUIMAP_WIDTH, VXGUIMAP_HEIGHT},
     .draw = vxGUIMap_DrawMap},
    picture(VXGUIMAP_ZOOM_IN, kMoveBitmaps[0], vxGUIMap_ClickMove),
    picture(VXGUIMAP_ZOOM_OUT, kMoveBitmaps[1], vxGUIMap_ClickMove),
    picture(VXGUIMAP_TURN_LEFT, kMoveBitmaps[2], vxGUIMap_ClickMove),
    picture(VXGUIMAP_TURN_RIGHT, kMoveBitmaps[3], vxGUIMap_ClickMove),
    picture(VXGUIMAP_TILT_UP, kMoveBitmaps[4], vxGUIMap_ClickMove),
    picture(VXGUIMAP_TILT_DOWN, kMoveBitmaps[5], vxGUIMap_ClickMove),
    picture(VXGUIMAP_MOVE_LEFT, kMoveBitmaps[6], vxGUIMap_ClickMove),
    picture(VXGUIMAP_MOVE_RIGHT, kMoveBitmaps[7], vxGUIMap_ClickMove),
    picture(VXGUIMAP_MOVE_UP, kMoveBitmaps[8], vxGUIMap_ClickMove),
    picture(VXGUIMAP_MOVE_DOWN, kMoveBitmaps[9], vxGUIMap_ClickMove),
    picture(VXGUIMAP_SPIN, 31, vxGUIMap_ClickAutoRotate),
    picture(VXGUIMAP_RESET, 32, vxGUIMap_ClickReset),
    picture(1, kBmOk, nullptr),
    {.type = GUI_ELEMENT_END},
};

tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = kHint,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK,
                   .idle = vxGUIMap_Idle};

// The buffer, canvas and camera belong to the screen and are released by closeMap; previousCamera
// is only borrowed.
struct tMapState {
    tGUIMapView view;
    tVBuffer* buffer;
    tCanvas* canvas;
    tCamera* camera;
    tCamera* previousCamera; // current again once the screen ends
    int rendererOpen;
};

tMapState S{};

uint32_t now() {
    return stdPlatform_pHS && stdPlatform_pHS->clockMs ? stdPlatform_pHS->clockMs() : 0;
}

// Unsigned clock: "due" survives the wrap.
bool due(uint32_t at) {
    // With at = 0xFFFFFFF0 and the clock wrapped to 0x10, the difference is 32, so the time has
    // come. This holds while the two lie less than 2^31 ms apart, about 24 days.
    return (int32_t)(now() - at) >= 0;
}

// The origin when there is no world or no player in it.
tVector3 playerPos() {
    const tWorld* w = veskWorld_pCurWorld;
    if (w && w->playerThing) return w->playerThing->pos;
    return {0.0f, 0.0f, 0.0f};
}

void setCameraView() {
    gfxCamera_SetCurrent(S.camera);
    gfxCamera_SetViewMatrix(&S.view.cameraOffset);
}

// Minus the player's position, turned by the spin, then by the user.
void buildWorld() {
    const tVector3 p = playerPos();
    const tVector3 minus = {-p.x, -p.y, -p.z};
    // The placement is rebuilt from the stored angles on each change instead of being turned
    // further, so rounding errors do not add up over many steps. The translation comes first so
    // that the turns go around the player.
    gfxMatrix_BuildTranslate(&S.view.world, &minus);
    gfxMatrix_PreRotate(&S.view.world, &S.view.autoAngles);
    gfxMatrix_PreRotate(&S.view.world, &S.view.userAngles);
    gfxMatrix_Normalize(&S.view.world);
}

// Leaves autoRotate alone: a reset during the spin puts the angles back to 0 and the spin goes on
// from there.
void resetView() {
    gfxMatrix_BuildTranslate(&S.view.cameraOffset, &kStartOffset);
    S.view.userAngles = S.view.autoAngles = {0.0f, 0.0f, 0.0f};
    buildWorld();
}

void redrawCanvas(tGUIMenu* menu) {
    vxGUIRender_DrawElement(&g_elements[kCanvas], menu, 1);
}

// A held button's step: 1 when the offset moved, 2 when an angle did.
int step(int id) {
    tVector3& at = S.view.cameraOffset.pos;
    tVector3& a = S.view.userAngles;
    // The distance moves in tenths from 2: half a step inside a limit
    // keeps float drift from letting one more through.
    const float distance = -at.y;
    switch (id) {
    case VXGUIMAP_ZOOM_IN:
        // From 2.0, 17 steps in reach about 0.3, which is below 0.35 and stops; 80 steps out reach
        // about 10, which is above 9.95 and stops.
        if (distance <= kNearest + kStep * 0.5f) return 0;
        at.y += kStep;
        return 1;
    case VXGUIMAP_ZOOM_OUT:
        if (distance >= kFarthest - kStep * 0.5f) return 0;
        at.y -= kStep;
        return 1;
    case VXGUIMAP_TURN_LEFT:
        a.y += kTurn;
        return 2;
    case VXGUIMAP_TURN_RIGHT:
        a.y -= kTurn;
        return 2;
    case VXGUIMAP_TILT_UP:
        if (a.x <= -kMaxPitch) return 0;
        a.x -= kTurn;
        return 2;
    case VXGUIMAP_TILT_DOWN:
        if (a.x >= kMaxPitch) return 0;
        a.x += kTurn;
        return 2;
    case VXGUIMAP_MOVE_LEFT:
        // The four moves shift the camera against the button's direction, so the map itself slides
        // the way the button says.
        at.x += kStep;
        return 1;
    case VXGUIMAP_MOVE_RIGHT:
        at.x -= kStep;
        return 1;
    case VXGUIMAP_MOVE_UP:
        at.z -= kStep;
        return 1;
    case VXGUIMAP_MOVE_DOWN:
        at.z += kStep;
        return 1;
    default:
        return 0;
    }
}

// Copes with a screen that was only partly set up, and takes the parts down in reverse: the camera
// before its canvas, the canvas before its buffer.
void closeMap() {
    if (S.view.open) veskMap_CloseScreen();
    if (S.camera) gfxCamera_Free(S.camera);
    S.camera = nullptr;
    // The earlier camera returns only if none is current by now, so a camera that is still current
    // is not replaced.
    if (gfxCamera_pCurCamera == nullptr) gfxCamera_SetCurrent(S.previousCamera);
    S.previousCamera = nullptr;
    gfxCanvas_Free(S.canvas);
    S.canvas = nullptr;
    if (S.rendererOpen) gfxRender_Close();
    S.rendererOpen = 0;
    if (S.buffer) stdDisplay_FreeVBuffer(S.buffer);
    S.buffer = nullptr;
    S.view.open = 0;
}

// The canvas, camera and map drawing over the buffer; without them the
// canvas stays black and the buttons do nothing.
bool openMap() {
    // A failure at any step leaves the finished parts in S, and the caller has to run closeMap to
    // release them.
    if (!gfxRender_Open(0)) return false;
    S.rendererOpen = 1;
    S.canvas = gfxCanvas_New(CANVAS_FLAG_CLIPRECT, S.buffer, nullptr, 0, 0, VXGUIMAP_WIDTH - 1,
                             VXGUIMAP_HEIGHT - 1, 0);
    if (!S.canvas) return false;
    S.camera = gfxCamera_New(90.0f, 1, 0.2f, 10.0f, 1.0f);
    if (!S.camera) return false;
    gfxCamera_SetProjection(S.camera, PROJECT_PERSPECTIVE);
    gfxCamera_SetCanvas(S.camera, S.canvas);
    if (!veskMap_OpenScreen(&kSettings)) return false;
    S.view.open = 1;
    resetView();
    setCameraView();
    return true;
}

} // namespace

int vxGUIMap_Startup() {
    vxGUI_InitMenu(&g_menu, vxGUI_aBitmaps[6]); // bkFieldLog
    return 1;
}

void vxGUIMap_Shutdown() {}

int vxGUIMap_Show() {
    vxGUI_InitMenu(&g_menu, vxGUI_aBitmaps[6]);
    // Each visit starts afresh, with the spin off and the view at its start.
    S = {};
    tVBufferFormat format{};
    format.width = VXGUIMAP_WIDTH;
    format.height = VXGUIMAP_HEIGHT;
    format.colorFormat.colorMode = STDCOLOR_PALETTIZED;
    format.colorFormat.bpp = 8;
    S.buffer = stdDisplay_NewVBuffer(&format, 0, 0, nullptr);
    if (S.buffer) {
        stdDisplay_FillVBuffer(S.buffer, 0, nullptr);
        // Must be noted before openMap, which makes the map's own camera current.
        S.previousCamera = gfxCamera_pCurCamera;
        if (!openMap()) {
            // Half set up is not set up: back to a black canvas.
            tVBuffer* buffer = S.buffer;
            // closeMap frees whatever buffer S holds, so the buffer is taken out for the call. Put
            // back, it is still copied to the screen as the black canvas and is freed by the
            // closeMap after the menu.
            S.buffer = nullptr;
            closeMap();
            S.buffer = buffer;
        }
    }
    const int result = vxGUIRender_Run(&g_menu);
    closeMap();
    return result;
}

void vxGUIMap_DrawMap(tGUIElement* e, tGUIMenu*, tVBuffer* target, int) {
    // Without a buffer the menu still runs and the canvas element draws nothing.
    if (!stdWindow_IsAppActive() || !S.buffer || !target) return;
    if (S.view.open) {
        // The camera is made current again for each drawing, in case something else has set
        // another one since.
        setCameraView();
        stdDisplay_FillVBuffer(S.buffer, 0, nullptr);
        gfxRender_BeginFrame();
        veskMap_DrawScreen(S.camera, &S.view.world);
        gfxRender_EndFrame();
    }
    stdDisplay_Blit(target, S.buffer, e->rect.x, e->rect.y, nullptr, 0);
}

void vxGUIMap_Idle(tGUIMenu* menu) {
    if (!S.view.open) return;
    // A pressed element holds up the spin, even one such as OK for which step() returns 0.
    if (tGUIElement* held = menu->pressed) {
        if (!due(S.view.nextRepeat)) return;
        const int changed = step(held->id);
        // Moving the offset touches only the camera; turning changes the world placement, which
        // has to be rebuilt.
        if (changed == 1) setCameraView();
        if (changed == 2) buildWorld();
        if (changed) redrawCanvas(menu);
        // Counted from now and not from the last due time, so a slow frame is not followed by a
        // burst of catch-up steps.
        S.view.nextRepeat = now() + kRepeatMs;
        return;
    }
    if (!S.view.autoRotate || !due(S.view.nextSpin)) return;
    // The spin has its own angles, so it does not alter what the player set with the buttons. At 5
    // degrees per 50 ms a full turn takes 72 steps, 3.6 seconds at the fastest.
    S.view.autoAngles.y += kTurn;
    buildWorld();
    redrawCanvas(menu);
    S.view.nextSpin = now() + kRepeatMs;
}

int vxGUIMap_ClickMove(tGUIElement*, tGUIMenu*, int, int, int) {
    return 0;
}

int vxGUIMap_ClickAutoRotate(tGUIElement*, tGUIMenu*, int, int, int) {
    S.view.autoRotate = !S.view.autoRotate;
    return 0;
}

int vxGUIMap_ClickReset(tGUIElement*, tGUIMenu* menu, int, int, int) {
    // With no map set up there is no camera to put the view on.
    if (!S.view.open) return 0;
    resetView();
    setCameraView();
    redrawCanvas(menu);
    return 0;
}

tGUIMenu* vxGUIMap_GetMenu() {
    return &g_menu;
}

const tGUIMapView* vxGUIMap_GetView() {
    return &S.view;
}

tVBuffer* vxGUIMap_GetBuffer() {
    return S.buffer;
}
