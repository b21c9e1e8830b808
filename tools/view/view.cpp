// orvane-view: a level of the game data drawn by the engine from its
// cameras, in software or on the 3-D device, with the overlay map and the AI
// of its enemies. The usage below says what it does and which keys it takes.
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Ai/veskAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskCamera.h"
#include "Engine/veskCollision.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskMap.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskRender.h"
#include "Engine/veskSector.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdColor.h"
#include "General/stdDisplay.h"
#include "General/stdHost.h"
#include "General/stdPalEffects.h"
#include "General/stdPlatform.h"
#include "LeakCheck.h"
#include "Main/vxGame.h"
#include "Platform/stdApp.h"
#include "Platform/stdBackEnds.h"
#include "Platform/stdCDAudio.h"
#include "Platform/stdSound.h"
#include "Platform/stdWindow.h"
#include "Raster/rastEntries.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"
#include "toolArgs.h"
#include "toolWindow.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-view [-path DIR] [-gl] [-walk] [-ailist] [-press FIRST-LAST:KEY]...\n"
    "                   [-shot FILE] [-frames N] LEVEL\n"
    "\n"
    "Loads static.vxl and LEVEL from DIR's vxl folder (DIR is the working folder\n"
    "when not given), makes the level's player thing the world's player and the\n"
    "cameras' focus, begins play with the level's scripts running, and draws the\n"
    "level through the engine's draw entry at 640 x 480: in software in 8-bit\n"
    "colour, or with -gl on the 3-D device, full screen in 16-bit colour. Every\n"
    "frame is one engine tick.\n"
    "\n"
    "  Left/Right   turn the player\n"
    "  Up/Down      move it forward and back\n"
    "  PgUp/PgDn    rise and sink\n"
    "  Space        activate what the player faces\n"
    "  Tab          the next camera (through the eyes, from behind)\n"
    "  M            the overlay map; + and - zoom it\n"
    "  F12          a screenshot, SHOT0000.PCX (SHOT0000.BMP on the 3-D device)\n"
    "  Escape       close\n"
    "\n"
    "The player flies: it passes through things and doorways and stops short of\n"
    "walls, floors and ceilings. With -walk it walks instead: the keys turn it and\n"
    "thrust it forward and back, and the engine's update of every thing moves it\n"
    "each frame under physics and collision (PgUp and PgDn do nothing).\n"
    "With -shot it draws N frames (3 unless -frames says), writes FILE (.pcx or\n"
    ".bmp by its name), prints \"sectors=S polygons=P covered=C%\" (C: pixels\n"
    "changed from the clear colour), \"cogs=C runs=R\" (the cogs of both worlds\n"
    "and the handlers started in the run) and \"track=T anims=A effects=E\" (the\n"
    "music track playing, 0 for none; animation slots and palette-effect slots in\n"
    "use), and ends; -frames alone ends after N frames. Under -shot the\n"
    "engine's clock advances 20 ms a frame and the sound is rendered into\n"
    "memory in step with it, so a run repeats exactly. -walk -shot holds\n"
    "forward all along and prints \"moved=D inside=I\" too: D the distance from\n"
    "the start, I 1 when the player's sector is the one its place lies in. A\n"
    "run with -shot takes no single-instance lock.\n"
    "\n"
    "-press FIRST-LAST:KEY (or N:KEY for one frame; frames count from 0) holds\n"
    "the key, an SDL key name such as Up, Space, W or \"Left Ctrl\", over those\n"
    "frames by pushing SDL key events, which the window and input layers both\n"
    "see; with any -press, -walk -shot holds nothing of its own.\n"
    "\n"
    "The AI drives the level's enemies; -ailist prints its list of them (the\n"
    "console command \"ailist\") once the level is open, or after the frames with\n"
    "-shot. What the engine prints for its console goes to standard output.\n";

constexpr int kWidth = 640, kHeight = 480;
constexpr uint8_t kClear = 0;       // palette index of the cleared screen
constexpr float kTurnSpeed = 90.0f; // degrees a second
constexpr float kMoveSpeed = 2.0f;  // units a second
constexpr float kFlyMargin = 0.05f; // how close a flying eye comes to a surface
constexpr uint32_t kFrameMs = 33;
constexpr uint32_t kShotFrameMs = 20; // the engine's frame under -shot
constexpr uint32_t kShotRate = 22050; // the sound rendered under -shot

// A key held over frames first..last.
struct tPress {
    long first, last;
    SDL_Scancode key;
};
std::vector<tPress> g_presses;
uint32_t g_shotClock = 0; // the engine's clock under -shot

tHostServices g_hs;
std::filesystem::path g_home; // where the program started: shots go there
std::string g_dir, g_level, g_shot;
long g_maxFrames = 0, g_frame = 0;
bool g_gl = false, g_3d = false, g_walk = false, g_aiList = false;
tThing* g_player = nullptr;
tVector3 g_start; // where the player began
int g_shotNumber = 0;
bool g_held[256];

// ---- Moving the player ----

// What the keys ask of the player this frame, each -1, 0 or 1: turning left,
// moving forward, rising.
struct tWish {
    float turn, ahead, up;
};

// How the player moves by the wish over the frame's seconds.
typedef void (*tMover)(tThing* thing, const tWish* wish, float secs);

// Flying turns and moves the thing straight by the wish, through doorways
// into other sectors, and stops it short of walls, floors and ceilings as
// a camera's eye is stopped: the eye stays in its sector, further from every
// surface than the camera's near plane. Things are flown through.
void fly(tThing* thing, const tWish* wish, float secs) {
    if (wish->turn != 0.0f) {
        const tVector3 angles = {0.0f, wish->turn * kTurnSpeed * secs, 0.0f};
        gfxMatrix_PostRotate(&thing->orient, &angles);
        gfxMatrix_Normalize(&thing->orient);
    }
    if (wish->ahead == 0.0f && wish->up == 0.0f) return;
    tVector3 to;
    gfxVector_Scale3(&to, &thing->orient.forward, wish->ahead * kMoveSpeed * secs);
    to.z += wish->up * kMoveSpeed * secs;
    gfxVector_Add3InPlace(&to, &thing->pos);
    tSector* sector = veskCollision_PlaceEye(thing, thing->sector, &thing->pos, &to, kFlyMargin,
                                             SEARCH_NO_THINGS);
    if (!sector) return;
    thing->pos = to;
    if (sector != thing->sector) veskThing_MoveToSector(thing, sector, 1);
}

// Walking hands the wish to the thing's physics as a turn rate and a thrust
// in its own frame; the engine's tick then updates every thing: physics
// turns the thrust into a velocity and collision moves the thing by it,
// stopping it at walls, sliding it along them and dropping it off edges.
void walk(tThing* thing, const tWish* wish, float secs) {
    tPhysicsInfo& p = thing->moveInfo.physics;
    p.angularVelocity.y = wish->turn * kTurnSpeed;
    // The thrust that holds the walking speed against the floor's drag; the
    // physics step bounds what it adds in a frame.
    const float drag = p.surfaceDrag > 0.0f ? p.surfaceDrag : 1.0f;
    (void)secs;
    p.thrust = {0.0f, wish->ahead * kMoveSpeed * drag, 0.0f};
}

tMover g_mover = fly;

// Moves the player by the keys held, over the frame's seconds; with -walk
// -shot forward is held all along.
void steer(float secs) {
    if (!g_player) return;
    tWish wish = {};
    if (g_held[VK_LEFT]) wish.turn += 1.0f;
    if (g_held[VK_RIGHT]) wish.turn -= 1.0f;
    if (g_held[VK_UP] || (g_walk && !g_shot.empty() && g_presses.empty())) wish.ahead += 1.0f;
    if (g_held[VK_DOWN]) wish.ahead -= 1.0f;
    if (g_held[VK_PRIOR]) wish.up += 1.0f;
    if (g_held[VK_NEXT]) wish.up -= 1.0f;
    g_mover(g_player, &wish, secs);
}

// ---- Screen ----

tColormap* worldColormap() {
    tWorld* w = veskWorld_pCurWorld;
    return w && w->numColormaps ? &w->colormaps[0] : nullptr;
}

// The game's view at 640 x 480 over the whole screen: in 8-bit colour in the
// window, or in 16-bit colour on the primary output with the 3-D device
// open on it.
int openScreen(bool threeD) {
    tColormap* cm = worldColormap();
    if (!cm) return 0;
    vxGame_ResetDisplaySettings();
    const tDisplayDeviceDesc wanted = {threeD ? STDDISPLAY_DEVICE_FULLSCREEN
                                              : STDDISPLAY_DEVICE_WINDOW,
                                       0, threeD ? 1 : 0, 1, threeD ? 1 : 0};
    const int bpp = threeD ? 16 : 8;
    tDisplaySettings& ds = vxGame_displaySettings;
    if (vxGame_SelectDisplay(&wanted, kWidth, kHeight, bpp) != bpp) return 0;
    if (threeD &&
        stdDisplay_GetState()->devices[ds.device].desc.kind != STDDISPLAY_DEVICE_FULLSCREEN)
        return 0;
    ds.viewSize = VXGAME_NUM_VIEW_SIZES - 1;
    ds.b3DAccel = threeD ? 1 : 0;
    ds.device3D = 0; // the device draws coloured light (bRGBVertex), software its one level
    if (!vxGame_OpenDisplay(cm->palette)) return 0;
    g_3d = vxGame_Is3D();
    return 1;
}

uint32_t clearValue(const tVBuffer* back) {
    const tColormap* cm = worldColormap();
    const tColorFormat& f = back->format.colorFormat;
    return f.bpp == 8 || !cm ? kClear : stdColor_EncodeRGB(kClear, cm->palette, &f);
}

// Pixels of the view that differ from the clear value, in percent.
float coverage(tVBuffer* back) {
    const uint32_t clear = clearValue(back);
    const int bytes = back->format.colorFormat.bpp / 8;
    long changed = 0;
    stdDisplay_LockVBuffer(back);
    for (int y = 0; y < back->format.height; ++y) {
        const uint8_t* row = back->pixels + (int64_t)y * back->format.strideBytes;
        for (int x = 0; x < back->format.width; ++x) {
            uint32_t v = 0;
            memcpy(&v, row + x * bytes, bytes);
            changed += v != clear;
        }
    }
    stdDisplay_UnlockVBuffer(back);
    return 100.0f * (float)changed / (float)(back->format.width * back->format.height);
}

void drawFrame() {
    vxGame_DrawScene();
    veskMap_Draw(vxGame_GetCanvas());

    if (!g_shot.empty()) return; // the picture shows only the level
    char line[256];
    const tCameraSlot* slot = veskCamera_pCurCamera;
    snprintf(line, sizeof line, "frame %ld  %s  camera %d  sectors %u  polygons %u", g_frame,
             g_3d ? "3-D device" : "software", veskCamera_GetSlotNumber(slot),
             veskRender_scene.numVisible, gfxDrawList_GetDrawnCount());
    stdDisplay_TextOut(line, 8, 8);
    stdDisplay_TextOut("Arrows PgUp PgDn Tab M + - F12 Esc", 8, kHeight - 24);
}

int writeShot(const std::string& name) {
    const int ok = vxGame_WriteShot(name.c_str());
    if (!ok) tool::fail("cannot write %s", name.c_str());
    return ok;
}

// SHOT%04d with the first number not yet taken, in the starting folder.
void screenshot() {
    for (; g_shotNumber < 10000; ++g_shotNumber) {
        char name[32];
        snprintf(name, sizeof name, g_3d ? "SHOT%04d.BMP" : "SHOT%04d.PCX", g_shotNumber);
        std::filesystem::path path = g_home / name;
        if (std::filesystem::exists(path)) continue;
        if (writeShot(path.string())) printf("orvane-view: wrote %s\n", path.c_str());
        ++g_shotNumber;
        return;
    }
}

int onMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam, tMsgLParam, int32_t*) {
    if (message == WM_KEYUP && wParam < 256) g_held[wParam] = false;
    if (message != WM_KEYDOWN) return 0;
    if (wParam < 256) g_held[wParam] = true;
    switch (wParam) {
    case VK_ESCAPE:
        stdWindow_PostMessage(window, WM_CLOSE, 0, 0);
        break;
    case VK_TAB:
        veskCamera_Cycle();
        break;
    case 'M':
        veskMap_Toggle();
        break;
    case VK_ADD:
    case VK_OEM_PLUS:
        veskMap_ZoomIn();
        break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        veskMap_ZoomOut();
        break;
    case VK_F12:
        screenshot();
        break;
    case VK_SPACE:
        if (g_player) veskPlayerAction_Activate(g_player);
        break;
    default:
        break;
    }
    return 0;
}

// The overlay map's settings as the game's view gives them, in palette
// indices (converted for a 16-bit screen).
int openMap() {
    static const float kLimits[5] = {0.2f, 0.4f, 0.8f, 1.0f, 2.0f};
    static uint32_t bands[5];
    const uint32_t indices[] = {1, 2, 3, 4, 5, 6, 7, 114, 116, 11, 17, 48};
    uint32_t colors[12];
    const tColormap* cm = worldColormap();
    const tVBuffer* back = vxGame_GetDrawBuffer();
    for (int i = 0; i < 12; ++i)
        colors[i] = g_3d && cm && back ? stdColor_EncodeRGB((uint8_t)indices[i], cm->palette,
                                                            &back->format.colorFormat)
                                       : indices[i];
    for (int i = 0; i < 5; ++i) bands[i] = colors[i];
    tMapSettings s{};
    s.numBands = 5;
    s.bandLimits = kLimits;
    s.bandColors = bands;
    s.playerColor = colors[5];
    s.playerHeadingColor = colors[6];
    s.actorColor = colors[7];
    s.actorHeadingColor = colors[8];
    s.itemColor = colors[9];
    s.weaponColor = colors[10];
    s.otherColor = colors[11];
    s.rotateWithView = 1;
    for (uint32_t& c : s.teamColors) c = colors[5];
    return veskMap_Open(&s);
}

// The SDL key events that make frame `frame` hold what the presses ask.
void pushKeys(long frame) {
    for (const tPress& p : g_presses) {
        const bool down = frame == p.first, up = frame == p.last + 1;
        if (!down && !up) continue;
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = p.key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(p.key);
        SDL_PushEvent(&e);
    }
}

// "FIRST-LAST:KEY" or "N:KEY".
bool parsePress(const char* text) {
    const char* colon = strchr(text, ':');
    if (!colon) return false;
    char* end = nullptr;
    tPress p;
    p.first = strtol(text, &end, 10);
    p.last = p.first;
    if (end != colon && *end == '-') p.last = strtol(end + 1, &end, 10);
    p.key = SDL_GetScancodeFromName(colon + 1);
    if (end != colon || p.first < 0 || p.last < p.first || p.key == SDL_SCANCODE_UNKNOWN)
        return false;
    g_presses.push_back(p);
    return true;
}

int startup(const char*) {
    stdPlatform_Startup(&g_hs);
    // Under -shot the sound is rendered in step with the engine's clock, so
    // that the music is where the frame count says, however slow the run.
    if (!g_shot.empty()) stdSound_UseLoopback(kShotRate);
    if (!stdBackEnds_Startup()) return tool::fail("no display");
    gfxDrawList_SetRasterEntries(rastEntries_Get());
    gfxRender_Startup(&g_hs);

    // The scripts and the AI run; under -shot the engine's clock is the
    // frame count's. The console's text goes to the terminal.
    tEngineServices services{};
    veskCog_FillServices(&services.script);
    veskAI_FillServices(&services.ai);
    services.players.consolePrint = [](const char* text) { fputs(text, stdout); };
    veskMain_SetServices(&services);
    static tHostServices engineHs = g_hs;
    if (!g_shot.empty()) engineHs.clockMs = [] { return g_shotClock; };
    if (!veskMain_Startup(&engineHs) || !vxGame_Startup()) return tool::fail("no display");
    if (!veskMain_LoadStatic("static.vxl"))
        return tool::fail("the static world did not load (vxl/static.vxl)");
    if (!veskMain_OpenLevel(g_level.c_str()))
        return tool::fail("the level %s did not load", g_level.c_str());
    tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; w && i <= w->lastThing && !g_player; ++i)
        if (w->things[i].type == THING_PLAYER) g_player = &w->things[i];
    if (!g_player) return tool::fail("the level has no player thing");
    w->playerThing = w->cameraFocus = g_player;
    if (g_aiList && g_shot.empty()) veskAI_ListCommand(nullptr, "");
    g_start = g_player->pos;
    if (g_walk) {
        if (g_player->moveType != MOVE_PHYSICS)
            return tool::fail("the player does not move by physics; it cannot walk");
        g_mover = walk;
    }
    veskCamera_Open();
    veskMain_BeginPlay();
    pushKeys(0);

    stdWindow_AddMsgHandler(onMessage);
    stdWindow_SetActivateHandlers([] { stdDisplay_Deactivate(); }, [] { stdDisplay_Activate(); });
    if (g_gl && !openScreen(true))
        fprintf(stderr, "orvane-view: no 3-D device (it needs OpenGL on a full-screen 16-bit "
                        "mode); drawing in software\n");
    if (!g_3d && !openScreen(false)) return tool::fail("the 640 x 480 8-bit screen did not open");
    return openMap() || tool::fail("the overlay map did not open");
}

void tick() {
    ++g_frame;
    // The last frame's length moves a flying player; a walking one moves in
    // the engine's tick.
    steer(veskTime_frameMs ? veskTime_frameSecs : (float)kFrameMs * 0.001f);
    g_shotClock += kShotFrameMs;
    veskMain_Tick();
    if (!g_shot.empty()) {
        static float frames[kShotRate * kShotFrameMs / 1000 * 2];
        stdCDAudio_Service();
        stdSound_RenderLoopback(frames, kShotRate * kShotFrameMs / 1000);
    }
    drawFrame();
    pushKeys(g_frame);
    if (g_maxFrames && g_frame >= g_maxFrames) {
        if (!g_shot.empty()) {
            tVBuffer* back = vxGame_GetDrawBuffer();
            const float covered = back ? coverage(back) : 0.0f;
            writeShot(g_shot);
            printf("sectors=%u polygons=%u covered=%.1f%%\n", veskRender_scene.numVisible,
                   gfxDrawList_GetDrawnCount(), (double)covered);
            printf("cogs=%d runs=%u\n", veskCog_CountCogs(), veskCog_numStarted);
            printf("track=%d anims=%d effects=%d\n", stdCDAudio_GetTrack(), veskAnimate_CountUsed(),
                   (int)stdPalEffects_numSlots);
            if (g_walk) {
                const tSector* at = veskSector_FindAtPos(veskWorld_pCurWorld, &g_player->pos);
                const int inside = at && at == g_player->sector &&
                                   veskIntersect_SphereInSector(&g_player->pos, 0.0f, at);
                tVector3 d = g_player->pos;
                gfxVector_Sub3InPlace(&d, &g_start);
                printf("moved=%.3f inside=%d\n", (double)gfxVector_Len3(&d), inside);
            }
            if (g_aiList) veskAI_ListCommand(nullptr, "");
        }
        stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
        return;
    }
    vxGame_Present();
    std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs / 2));
}

void shutdown() {
    leakCheck_PinLibraries();
    stdWindow_RemoveMsgHandler(onMessage);
    veskMap_Close();
    veskMain_CloseLevel();
    vxGame_Shutdown();
    veskMain_FreeStatic();
    veskMain_Shutdown();
    gfxRender_Shutdown();
    stdBackEnds_Shutdown();
    stdPlatform_Shutdown();
}

// Whether the data opens: the folder, the static world and the level, as
// the engine will look for them.
int findData() {
    // The engine finds the data by paths under its working folder.
    if (!g_dir.empty() && chdir(g_dir.c_str()) != 0)
        return tool::fail("cannot open %s", g_dir.c_str());
    for (const std::string& name : {std::string("static.vxl"), g_level}) {
        stdFile_t f = stdHost_FileOpen(("vxl\\" + name).c_str(), "r");
        if (!f) {
            const std::string in = g_dir.empty() ? "" : " in " + g_dir;
            return tool::fail("cannot open vxl/%s%s", name.c_str(), in.c_str());
        }
        stdHost_FileClose(f);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-view", kUsage);
    while (args.more())
        if (args.flag("-gl"))
            g_gl = true;
        else if (args.flag("-walk"))
            g_walk = true;
        else if (args.flag("-ailist"))
            g_aiList = true;
        else if (args.flag("-press")) {
            if (!args.more()) args.refuse("-press needs FIRST-LAST:KEY");
            std::string press;
            args.word(&press, "FIRST-LAST:KEY");
            if (!parsePress(press.c_str())) args.refuse("-press " + press + ": not FIRST-LAST:KEY");
        } else if (!args.number("-frames", &g_maxFrames, 1, 1000000) &&
                   !args.value("-shot", &g_shot) && !args.value("-path", &g_dir))
            args.word(&g_level, "LEVEL");
    args.require(g_level, "LEVEL");
    g_home = std::filesystem::current_path();
    if (!g_shot.empty()) {
        g_shot = std::filesystem::absolute(g_shot).string();
        if (!g_maxFrames) g_maxFrames = 3;
        stdWindow_SetSingleInstance(0);
    }
    stdHost_Initialize(&g_hs);
    if (!findData()) return 1;
    return toolWindow_Run("Orvane view", {startup, tick, shutdown});
}
