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
#include "Ai/veskCogVerbsAI.h"
#include "Cog/veskCog.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskNet.h"
#include "Gameplay/veskNetDriver.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"
#include "Platform/stdComm.h"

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
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "General/stdColor.h"
#include "General/stdDisplay.h"
#include "General/stdHost.h"
#include "General/stdPalEffects.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "General/stdString.h"
#include "LeakCheck.h"
#include "Main/vxGame.h"
#include "Main/vxHud.h"
#include "Main/vxMain.h"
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
    "                   [-seed N] [-shot FILE] [-frames N] [-save NAME] LEVEL\n"
    "       orvane-view [options] -load NAME\n"
    "       orvane-view [options] [-port N] -host LEVEL\n"
    "       orvane-view [options] -join ADDRESS\n"
    "\n"
    "Loads static.vxl and LEVEL from DIR's vxl folder (DIR is the working folder\n"
    "when not given), makes the level's first player thing the local player,\n"
    "begins play with the level's scripts running, and draws the level through the\n"
    "engine's draw entry at 640 x 480: in software in 8-bit colour, or with -gl on\n"
    "the 3-D device, full screen in 16-bit colour. Every frame is one engine tick.\n"
    "The engine runs in developer mode: a dead player respawns at its start.\n"
    "\n"
    "The player carries bin 1, a weapon bin running cog\\bolter.cog, and the\n"
    "controls take the default bindings: the control layer reads the devices\n"
    "every tick and hands them to the player's movement, the weapon keys and the\n"
    "inventory. With -walk the player walks under physics and collision:\n"
    "\n"
    "  W/S, Up/Down      forward and back (Shift runs, Caps Lock walks slowly)\n"
    "  Left/Right        turn; A/D strafe; the mouse turns and pitches\n"
    "  PgUp/PgDn, Home   pitch the head, centre it\n"
    "  X, C              jump, crouch\n"
    "  Space             activate what the player faces\n"
    "  Left Ctrl         fire the bolter (mouse button 1 too)\n"
    "  Enter, [ ]        use and choose inventory items\n"
    "  Tab               the overlay map; = and - zoom it\n"
    "\n"
    "Without -walk the player flies through things and doorways and stops short of\n"
    "walls, floors and ceilings; it keeps the viewer's own keys (arrows to turn\n"
    "and move, PgUp and PgDn to rise and sink, Space to activate, M and + - for\n"
    "the map), and the control layer gives it only the weapon keys and the\n"
    "inventory. Always:\n"
    "\n"
    "  F1                the next camera (through the eyes, from behind)\n"
    "  F12               a screenshot, SHOT0000.PCX (SHOT0000.BMP on the 3-D device)\n"
    "  Escape            close\n"
    "\n"
    "Lines on standard input are console commands (\"help\" lists them); what\n"
    "the console prints goes to standard output.\n"
    "\n"
    "With -shot it draws N frames (3 unless -frames says), writes FILE (.pcx or\n"
    ".bmp by its name), prints \"sectors=S polygons=P covered=C%\" (C: pixels\n"
    "changed from the clear colour), \"cogs=C runs=R\" (the cogs of both worlds\n"
    "and the handlers started in the run), \"track=T anims=A effects=E\" (the\n"
    "music track playing, 0 for none; animation slots and palette-effect slots in\n"
    "use) and \"player=X,Y,Z sector=S health=H lasting=N\" (the player's place,\n"
    "sector and health, and the things that last: neither debris nor particles\n"
    "with a lifetime), and ends; -frames alone ends after N frames. Under -shot\n"
    "the engine's clock advances 20 ms a frame and the sound is rendered into\n"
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
    "-shot. After the frames -shot also prints \"ai: blocks=B woke=W alerted=A\n"
    "engaged=E fled=F shots=S\": the AI blocks of the run and how many of them\n"
    "were ever awake, alerted, fighting and fleeing, and the shots the enemies\n"
    "fired. -seed N seeds the random numbers the AI draws, so that a run repeats\n"
    "with another roll. What the engine prints for its console goes to standard\n"
    "output.\n"
    "\n"
    "The viewer plays as player \"viewer\": its saved games are DIR's\n"
    "player/viewer/NAME. -save NAME saves the game after the last frame and\n"
    "prints the player line above; -load NAME, in place of LEVEL, loads a saved\n"
    "game (its level with it) and prints the player line as loaded, before the\n"
    "first tick.\n"
    "\n"
    "-host plays LEVEL as the host of a network game on port N (29070); -join plays\n"
    "the game hosted at ADDRESS (HOST or HOST:PORT), on the host's level, once\n"
    "the host has brought it up to date. Frames then take 20 ms. A host prints\n"
    "\"hosting on port N\" once the game is open to joiners; under -shot it counts\n"
    "its frames from the moment a second player is in the game, walks (-walk)\n"
    "all along, and plays on past its frames until that player has left. After\n"
    "the frames -shot also prints \"players=P remote_moved=D\": the most players\n"
    "in the game at once, and how far the other player's thing moved from where\n"
    "it first appeared.\n";

constexpr int kWidth = 640, kHeight = 480;
constexpr uint8_t kClear = 0;       // palette index of the cleared screen
constexpr float kTurnSpeed = 90.0f; // degrees a second, flying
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
std::string g_dir, g_level, g_shot, g_save, g_load, g_join;
bool g_host = false;
long g_port = STDCOMM_DEFAULT_PORT;
// The network game as seen here: the most players at once, the other
// player's thing and where it first appeared.
int g_mostPlayers = 0, g_players = 0;
tThing* g_remote = nullptr;
// A host under -shot waits this many frames at most for a joiner to come,
// and as many for it to leave after its own frames.
constexpr long kHostWaitFrames = 15000;
long g_hostWaited = 0;
tVector3 g_remoteFirst{};
long g_maxFrames = 0, g_frame = 0;
bool g_gl = false, g_3d = false, g_walk = false, g_aiList = false;
int g_status = 0; // the exit status once the window closes
tThing* g_player = nullptr;
tVector3 g_start; // where the player began
int g_shotNumber = 0;
bool g_held[256];
long g_seed = -1; // none given

// What the AI blocks of the run ever were, by block.
struct tAiSeen {
    bool used, woke, alerted, engaged, fled;
};
tAiSeen g_aiSeen[AI_MAX_BLOCKS];
uint32_t g_aiShotsBefore = 0;

void noteAi() {
    for (int32_t i = 0; i <= veskAI_highestBlock; ++i) {
        const tAIBlock& b = veskAI_aBlocks[i];
        if (!b.thing) continue;
        tAiSeen& s = g_aiSeen[i];
        s.used = true;
        s.woke |= !(b.mode & AI_MODE_ASLEEP);
        s.alerted |= (b.mode & AI_MODE_ALERTED) != 0;
        s.engaged |= (b.mode & AI_MODE_ENGAGED) != 0;
        s.fled |= (b.mode & AI_MODE_FLEEING) != 0;
    }
}

void printAi() {
    int n[5] = {};
    for (const tAiSeen& s : g_aiSeen) {
        n[0] += s.used;
        n[1] += s.woke;
        n[2] += s.alerted;
        n[3] += s.engaged;
        n[4] += s.fled;
    }
    printf("ai: blocks=%d woke=%d alerted=%d engaged=%d fled=%d shots=%u\n", n[0], n[1], n[2], n[3],
           n[4], veskAI_numShots - g_aiShotsBefore);
}

// ---- Moving the player ----

// What the keys ask of the player this frame, each -1, 0 or 1: turning left,
// moving forward, rising.
struct tWish {
    float turn, ahead, up;
};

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

// Flies the player by the keys held, over the frame's seconds. A walking
// player moves by the control layer in the engine's tick.
void steer(float secs) {
    if (!g_player || g_walk) return;
    tWish wish = {};
    if (g_held[VK_LEFT]) wish.turn += 1.0f;
    if (g_held[VK_RIGHT]) wish.turn -= 1.0f;
    if (g_held[VK_UP]) wish.ahead += 1.0f;
    if (g_held[VK_DOWN]) wish.ahead -= 1.0f;
    if (g_held[VK_PRIOR]) wish.up += 1.0f;
    if (g_held[VK_NEXT]) wish.up -= 1.0f;
    fly(g_player, &wish, secs);
}

// ---- The players layer ----

constexpr int kBolterBin = 1;

// What the console prints, on standard output, a line each.
void printLine(const char* text) {
    fputs(text, stdout);
    const size_t n = strlen(text);
    if (!n || text[n - 1] != '\n') fputc('\n', stdout);
    fflush(stdout);
}
void printWide(const char16_t* text) {
    char line[512];
    stdString_WideToChar(line, text, (int)sizeof line);
    printLine(line);
}

int weaponKeys(tThing* player, float) {
    veskWeapon_LocalKeys(player);
    return 0;
}

// The console, the controls with their default bindings and handlers, and
// the bolter's bin, whose script lives in the static world.
int startPlayers() {
    if (!veskConsole_Startup(64)) return tool::fail("the console did not start");
    veskConsole_OpenLines(16);
    veskConsole_SetHooks(printLine, printWide);
    if (!veskControl_Startup()) return tool::fail("the controls did not start");
    veskControl_SetDefaults();
    if (g_walk) veskControl_AddHandler(veskControl_PlayerActions);
    veskControl_AddHandler(weaponKeys);
    veskControl_AddHandler(veskInventory_Tick);
    tCog* bolter = veskCog_NewCogFromScript("bolter.cog");
    if (!bolter) return tool::fail("the bolter's script did not load (cog/bolter.cog)");
    veskInventory_DefineBin(kBolterBin, bolter, "bolter", 0.0f, 1.0f,
                            BINDEF_WEAPON | BINDEF_RESET_AVAILABLE);
    return 1;
}

// After the begin of play has reset the bins: the bolter in hand.
void armPlayer() {
    veskInventory_SetBinAmount(g_player, kBolterBin, 1.0f);
    veskInventory_SetCurWeapon(g_player, kBolterBin);
}

void stopPlayers() {
    veskInventory_ClearDefinitions();
    veskControl_ClearHandlers();
    veskControl_Shutdown();
    veskConsole_Shutdown();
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
    vxMain_options.bNoHUD = 1; // the level alone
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
        return 0;
    case VK_F1:
        veskCamera_Cycle();
        return 0;
    case VK_F12:
        screenshot();
        return 0;
    default:
        break;
    }
    // A walking player has the control layer's keys.
    if (g_walk) return 0;
    switch (wParam) {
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
    case VK_SPACE:
        if (g_player) veskPlayerAction_Activate(g_player);
        break;
    default:
        break;
    }
    return 0;
}

// The overlay map with the settings the game's HUD gives it. The view
// draws the level without the HUD, so the map is opened here.
int openMap() {
    const tColormap* cm = worldColormap();
    const tVBuffer* back = vxGame_GetDrawBuffer();
    if (!cm || !back) return 0;
    tMapSettings s{};
    vxHud_MapSettings(cm->palette, &back->format.colorFormat, &s);
    s.rotateWithView = 1;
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

// "player=X,Y,Z sector=S health=H lasting=N".
void printPlayerLine() {
    const tWorld* w = veskWorld_pCurWorld;
    int lasting = 0;
    for (int32_t i = 0; w && i <= w->lastThing; ++i) lasting += veskThing_IsLasting(&w->things[i]);
    const tVector3& at = g_player->pos;
    printf("player=%.3f,%.3f,%.3f sector=%d health=%.1f lasting=%d\n", (double)at.x, (double)at.y,
           (double)at.z, g_player->sector ? (int)g_player->sector->index : -1,
           (double)g_player->typeInfo.actor.health, lasting);
    fflush(stdout);
}

// The players of a network game this frame.
void notePlayers() {
    int players = 0;
    for (int i = 0; i < veskPlayer_values.numSlots; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if (!(p.flags & PLAYERSLOT_ACTIVE)) continue;
        ++players;
        if (!g_remote && i != veskPlayer_values.localSlot && p.thing) {
            g_remote = p.thing;
            g_remoteFirst = p.thing->pos;
        }
    }
    if (players > g_mostPlayers) g_mostPlayers = players;
    g_players = players;
}

// A host under -shot counts its frames from a joiner's arrival.
bool hostShot() {
    return g_host && !g_shot.empty();
}

int startup(const char*) {
    stdPlatform_Startup(&g_hs);
    // Under -shot the sound is rendered in step with the engine's clock, so
    // that the music is where the frame count says, however slow the run.
    if (!g_shot.empty()) stdSound_UseLoopback(kShotRate);
    if (!stdBackEnds_Startup()) return tool::fail("no display");
    gfxDrawList_SetRasterEntries(rastEntries_Get());
    gfxRender_Startup(&g_hs);

    tEngineServices services{};
    veskCog_FillServices(&services.script);
    veskAI_FillServices(&services.ai);
    veskPlayer_FillServices(&services.players);
    veskNetMsg_FillServices(&services.game);
    veskNet_FillServices(&services.game);
    veskMain_SetServices(&services);
    veskPlayer_SetCurrentName(u"viewer");
    veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
    veskCog_SetConsolePrint(veskConsole_Print);
    static tHostServices engineHs = g_hs;
    if (!g_shot.empty()) engineHs.clockMs = [] { return g_shotClock; };
    if (!veskMain_Startup(&engineHs) || !vxGame_Startup()) return tool::fail("no display");
    if (!veskMain_LoadStatic("static.vxl"))
        return tool::fail("the static world did not load (vxl/static.vxl)");
    veskMain_state.debugModeFlags |= ENGINE_DEBUG_DEVELOPER;
    if (!startPlayers()) return 0;
    if (!g_load.empty()) {
        // A saved game opens its own level, as it was.
        if (!veskSave_Load(g_load.c_str(), 0, 0))
            return tool::fail("the saved game %s did not load", g_load.c_str());
    } else if (g_host || !g_join.empty()) {
        // The network game opens the level and begins play itself.
        veskNetDriver_SetBeforePlay(veskCamera_Open);
        veskNetDriver_state.port = (int)g_port;
        if (g_host ? !veskNetDriver_Host(u"orvane-view", g_level.c_str())
                   : !veskNetDriver_Join(g_join.c_str()) || !veskNetDriver_Wait(20000))
            return tool::fail("the network game did not start");
        if (g_host) {
            printf("hosting on port %d\n", stdComm_GetLocalPort());
            fflush(stdout);
        }
    } else if (!veskMain_OpenLevel(g_level.c_str())) {
        return tool::fail("the level %s did not load", g_level.c_str());
    }
    g_player = veskPlayer_GetLocalThing();
    if (!g_player) return tool::fail("the level has no player thing");
    if (g_aiList && g_shot.empty()) veskAI_ListCommand(nullptr, "");
    g_start = g_player->pos;
    if (g_walk && g_player->moveType != MOVE_PHYSICS)
        return tool::fail("the player does not move by physics; it cannot walk");
    if (g_seed >= 0) stdRand_Seed((uint32_t)g_seed);
    g_aiShotsBefore = veskAI_numShots;
    if (g_load.empty()) {
        if (!g_host && g_join.empty()) {
            veskCamera_Open();
            veskMain_BeginPlay();
        }
        armPlayer();
    } else {
        printPlayerLine();
    }
    veskConsole_PollTerminal(veskConsole_Execute);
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
    // A host under -shot counts no frame until a joiner has come; after its
    // frames it plays on until the joiner has gone.
    const bool waiting = hostShot() && g_mostPlayers < 2;
    if (!waiting) ++g_frame;
    if (hostShot() && (waiting || g_frame >= g_maxFrames) && ++g_hostWaited > kHostWaitFrames) {
        tool::fail("%s", waiting ? "no joiner came" : "the joiner never left");
        g_status = 1;
        stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
        return;
    }
    // The last frame's length moves a flying player; a walking one moves in
    // the engine's tick.
    steer(veskTime_frameMs ? veskTime_frameSecs : (float)kFrameMs * 0.001f);
    g_shotClock += kShotFrameMs;
    veskConsole_PollTerminal(veskConsole_Execute);
    veskMain_Tick();
    noteAi();
    if (g_host || !g_join.empty()) notePlayers();
    if (!g_shot.empty()) {
        static float frames[kShotRate * kShotFrameMs / 1000 * 2];
        stdCDAudio_Service();
        stdSound_RenderLoopback(frames, kShotRate * kShotFrameMs / 1000);
    }
    drawFrame();
    if (!waiting) pushKeys(g_frame);
    if (g_maxFrames && g_frame >= g_maxFrames && !(hostShot() && g_players > 1)) {
        veskConsole_PollTerminal(veskConsole_Execute);
        if (!g_save.empty()) {
            if (!veskSave_Save(g_save.c_str(), 1, 0, nullptr)) {
                tool::fail("the game cannot be saved as %s", g_save.c_str());
                g_status = 1;
            } else {
                veskSave_Tick();
                if (strcmp(veskSave_GetLastName(), g_save.c_str()) != 0) {
                    tool::fail("the game was not saved as %s", g_save.c_str());
                    g_status = 1;
                }
            }
            printPlayerLine();
        }
        if (!g_shot.empty()) {
            tVBuffer* back = vxGame_GetDrawBuffer();
            const float covered = back ? coverage(back) : 0.0f;
            writeShot(g_shot);
            printf("sectors=%u polygons=%u covered=%.1f%%\n", veskRender_scene.numVisible,
                   gfxDrawList_GetDrawnCount(), (double)covered);
            printf("cogs=%d runs=%u\n", veskCog_CountCogs(), veskCog_numStarted);
            printf("track=%d anims=%d effects=%d\n", stdCDAudio_GetTrack(), veskAnimate_CountUsed(),
                   (int)stdPalEffects_numSlots);
            if (g_save.empty()) printPlayerLine();
            if (g_walk) {
                const tSector* at = veskSector_FindAtPos(veskWorld_pCurWorld, &g_player->pos);
                const int inside = at && at == g_player->sector &&
                                   veskIntersect_SphereInSector(&g_player->pos, 0.0f, at);
                tVector3 d = g_player->pos;
                gfxVector_Sub3InPlace(&d, &g_start);
                printf("moved=%.3f inside=%d\n", (double)gfxVector_Len3(&d), inside);
            }
            printAi();
            if (g_host || !g_join.empty()) {
                tVector3 d{};
                if (g_remote) {
                    d = g_remote->pos;
                    gfxVector_Sub3InPlace(&d, &g_remoteFirst);
                }
                printf("players=%d remote_moved=%.3f\n", g_mostPlayers, (double)gfxVector_Len3(&d));
            }
            if (g_aiList) veskAI_ListCommand(nullptr, "");
        }
        stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
        return;
    }
    vxGame_Present();
    if (g_host || !g_join.empty()) {
        // A network game keeps real time with the other machine.
        static auto next = std::chrono::steady_clock::now();
        next += std::chrono::milliseconds(kShotFrameMs);
        std::this_thread::sleep_until(next);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs / 2));
}

void shutdown() {
    leakCheck_PinLibraries();
    stdWindow_RemoveMsgHandler(onMessage);
    veskMap_Close();
    if (veskNet_state.sessionOpen) {
        veskMulti_UpdateLobby();
        veskNet_StopGame();
    }
    veskMain_CloseLevel();
    vxGame_Shutdown();
    stopPlayers();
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
    for (const std::string& name : {std::string("static.vxl"), g_join.empty() ? g_level : ""}) {
        if (name.empty()) continue; // a saved game names its own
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
                   !args.number("-seed", &g_seed, 0, 0xFFFFFFFFL) &&
                   !args.value("-shot", &g_shot) && !args.value("-path", &g_dir) &&
                   !args.value("-save", &g_save) && !args.value("-load", &g_load) &&
                   !args.value("-join", &g_join) && !args.number("-port", &g_port, 1, 65535)) {
            if (args.flag("-host"))
                g_host = true;
            else
                args.word(&g_level, "LEVEL");
        }
    if (!g_load.empty() && !g_level.empty()) args.refuse("-load takes no LEVEL");
    if (!g_join.empty() && !g_level.empty()) args.refuse("-join takes no LEVEL");
    if (!g_join.empty() && (g_host || !g_load.empty()))
        args.refuse("-join goes with neither -host nor -load");
    if (g_host && !g_load.empty()) args.refuse("-host goes with no -load");
    if (g_load.empty() && g_join.empty()) args.require(g_level, "LEVEL");
    g_home = std::filesystem::current_path();
    if (!g_shot.empty()) {
        g_shot = std::filesystem::absolute(g_shot).string();
        if (!g_maxFrames) g_maxFrames = 3;
        stdWindow_SetSingleInstance(0);
        // A walk without keys of its own holds forward all along (a host's
        // past its frames too, while the joiner is still there).
        if (g_walk && g_presses.empty())
            g_presses.push_back({0, g_host ? 1000000000L : g_maxFrames, SDL_SCANCODE_UP});
    }
    stdHost_Initialize(&g_hs);
    if (!findData()) return 1;
    const int run = toolWindow_Run("Orvane view", {startup, tick, shutdown});
    return run ? run : g_status;
}
