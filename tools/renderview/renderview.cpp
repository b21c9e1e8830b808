// orvane-renderview: the sample sprites, spark clouds, beams and models
// drawn through the renderer, in software or on the 3-D device. The usage
// below says what it shows and which keys it takes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "General/std3D.h"
#include "General/stdColor.h"
#include "General/stdDisplay.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "LeakCheck.h"
#include "Platform/stdApp.h"
#include "Platform/stdBackEnds.h"
#include "Platform/stdWindow.h"
#include "Raster/rastEntries.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxLight.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxParticle.h"
#include "Render/gfxPolyline.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"
#include "Render/gfxSprite.h"
#include "Render/gfxThing.h"
#include "toolArgs.h"
#include "toolShot.h"
#include "toolWindow.h"

namespace {

// A sample scene is loaded once and redrawn on each tick, in software or on the 3-D device. The
// key handler mostly changes shared settings, which the next tick and drawScene pick up; a change
// of device is a wish in g_want3d that tick compares with g_3d before it reopens the screen.
// Motion follows g_time, which grows by a fixed step per frame. Content is loaded before the
// screen opens because the display mode needs the colormap's palette, and shutdown releases users
// before what they use.
constexpr char kUsage[] =
    "usage: orvane-renderview [-frames N] [-shot FILE.bmp] [-path N] [-geometry N] [-3d]\n"
    "                         SAMPLE_FOLDER\n"
    "\n"
    "Opens the program's window at 640 x 480 in 8-bit colour, started as the game\n"
    "is, and draws the sample sprites, spark clouds and beams, the brick crate, the\n"
    "door and the jointed figure walking round, moving, lit by a lamp: in software\n"
    "through the renderer's draw list and the rasterizers, or on the 3-D device,\n"
    "full screen in 16-bit colour through OpenGL.\n"
    "\n"
    "  Space       pause and resume the motion\n"
    "  1 2 3 4     the most the geometry may be: points, lines, solid, textured\n"
    "  L           the most the lighting may be: full, one level, diffuse, per vertex\n"
    "  P           the software path: z-buffered fillers, direct fillers, span buffer\n"
    "              (it starts on the first whose rasterizers are built)\n"
    "  G           the 3-D device (full screen, 16-bit) and back to software\n"
    "  D           the door's geoset: riveted plates near, a plain slab far\n"
    "  Left/Right  turn the camera\n"
    "  Escape      close, as the window's close button does\n"
    "\n"
    "-frames N ends after N frames; -shot FILE.bmp writes the last frame drawn as\n"
    "a BMP picture (3 frames unless -frames says) and takes no single-instance\n"
    "lock; -path N (0 to 2, in the order P steps) and -geometry N (0 to 4) start\n"
    "with that path and most geometry; -3d starts on the 3-D device: for trying it\n"
    "without a keyboard, and under SDL's dummy driver (software) or Xvfb (either).\n";

constexpr int kWidth = 640, kHeight = 480;
constexpr uint8_t kBackground = 24; // a dark grey of the sample palette

tHostServices g_hs;
std::string g_folder, g_shot;
long g_maxFrames = 0, g_frame = 0;
bool g_paused = false;
float g_time = 0.0f; // seconds of motion
float g_turn = 0.0f; // the camera's yaw
int32_t g_maxGeometry = GEOMETRY_TEXTURE, g_maxLighting = LIGHTING_GOURAUD;

// The software paths: draw path and z mode.
struct Path {
    const char* name;
    int32_t drawPath, zMode;
};
// The order is shared by the P key, the -path number and the search in startup, so moving an entry
// changes what all three select.
const Path kPaths[] = {{"z-buffered fillers", RENDER_DRAWPATH_POLY, RENDER_ZMODE_TEST},
                       {"direct fillers", RENDER_DRAWPATH_POLY, RENDER_ZMODE_NONE},
                       {"span buffer", RENDER_DRAWPATH_SPANBUFFER, RENDER_ZMODE_WRITE}};
// It stays -1 until startup picks a path, unless -path gave one.
int g_path = -1;       // the first path whose entries are registered
bool g_3d = false;     // drawing on the 3-D device
// When this differs from g_3d, the next tick reopens the screen.
bool g_want3d = false; // asked for by -3d or G

// Whether the rasterizer library registered what the path draws with.
bool pathRegistered(int path) {
    const tRasterEntries* e = gfxDrawList_GetRasterEntries();
    if (!e) return false;
    if (kPaths[path].drawPath == RENDER_DRAWPATH_SPANBUFFER) return e->spanBufferFlush != nullptr;
    // The solid filler stands for its whole set: if it is registered, the path counts as built.
    const tFillerFunc* set = kPaths[path].zMode == RENDER_ZMODE_TEST ? e->zbuffer : e->direct;
    return set[FILLER_SOLID] != nullptr;
}

// Materials found by name in the sample folder and kept until the end, as
// the engine's lists keep them.
std::vector<tMaterial*> g_materials;

// Serves as the renderer's load hook and as a lookup by name. Names match without regard to case,
// and a repeated request returns the same pointer, so a change to a material shows wherever it is
// used. The list owns what is returned and callers must not free it. Null means no memory or a
// file that did not parse.
tMaterial* loadMaterial(const char* name, int, int) {
    for (tMaterial* m : g_materials)
        if (!strcasecmp(m->name, name)) return m;
    auto* m = static_cast<tMaterial*>(stdPlatform_pHS->memAlloc(sizeof(tMaterial)));
    if (!m) return nullptr;
    std::string path = g_folder + "/mat/" + name;
    if (!gfxMaterial_Parse(path.c_str(), m, 0, 0)) {
        // A material that failed to parse never enters the list, so its block is released here.
        stdPlatform_pHS->memFree(m);
        return nullptr;
    }
    g_materials.push_back(m);
    return m;
}

tColormap g_colormap;
tVBuffer* g_depth = nullptr;
tCanvas g_canvas;
tCamera* g_camera = nullptr;
// The cloud as loaded; drawScene reads its cels and writes to the copy in g_cloud.
tParticleCloud* g_cloudTemplate = nullptr;
tParticleCloud* g_cloud = nullptr;
tSprite g_sprite;
tPolyline g_beam;
tRenderThing g_sprites[3], g_cloudThing, g_beamThing;
// The sample models; their materials are in g_materials.
tModel* g_crate = nullptr;
tModel* g_door = nullptr;
tModel* g_figure = nullptr;
tKeyframe* g_walk = nullptr;
tRenderThing g_crateThing, g_doorThing, g_figureThing;
// 0 or 1, switched by the D key and copied to the door's thing before it is drawn.
int32_t g_doorGeoset = 0;
tLight g_lamp;

tModel* loadModel(const char* name) {
    std::string path = g_folder + "/3do/" + name;
    return gfxModel_Load(path.c_str());
}

// The data goes first because it is reached through the model's own block, which is freed after
// it. Null is accepted, so a model that never loaded can be passed.
void freeModel(tModel* model) {
    if (!model) return;
    gfxModel_FreeData(model);
    stdPlatform_pHS->memFree(model);
}

// The 640 x 480 mode in 8-bit colour on the window, or in 16-bit colour on
// the primary output with the 3-D device open on it; the renderer opened
// for the one or the other.
int openScreen(bool threeD) {
    // Whatever an earlier call opened is closed first, including a half-finished attempt, so this
    // can be called again after a failure.
    std3D_Shutdown();
    stdDisplay_CloseDevice();
    gfxRender_Close();
    // Cleared now and set on the last lines, so a failure anywhere between leaves it false.
    g_3d = false;
    const tDisplayDeviceDesc wanted = {1, 0, threeD ? 1 : 0, 1, threeD ? 1 : 0};
    const int device = stdDisplay_FindDevice(&wanted);
    // The search may return a device other than the one wanted, so a 3-D request checks that it
    // really got a full-screen one.
    if (threeD && stdDisplay_GetState()->devices[device].desc.kind != STDDISPLAY_DEVICE_FULLSCREEN)
        return 0;
    if (!stdDisplay_OpenDevice(device)) return 0;
    tDisplayMode mode{};
    mode.format.width = kWidth;
    mode.format.height = kHeight;
    if (threeD)
        mode.format.colorFormat = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
    else
        mode.format.colorFormat.bpp = 8;
    const tDisplayState* st = stdDisplay_GetState();
    int index = stdDisplay_FindMode(&mode, st->modes, st->numModes);
    if (!stdDisplay_SetMode(index, g_colormap.palette, 1)) return 0;
    if (threeD) {
        // The mode found may also differ from the one asked for, and the 3-D device is not started
        // on anything but 16 bits.
        if (st->mode->format.colorFormat.bpp != 16 || !std3D_Startup()) return 0;
        if (!std3D_OpenDevice(0, 1)) {
            std3D_Shutdown();
            return 0;
        }
    }
    gfxRender_Open(threeD ? 1 : 0);
    // The palette colormap sends its palette to the 3-D device's texel
    // tables once that is open.
    gfxColormap_pPalColormap = nullptr;
    gfxColormap_SetCurrent(&g_colormap);
    g_3d = threeD;
    return 1;
}

// The 3-D device when asked for and there is one; else software.
int switchScreen() {
    // On failure the software screen is opened below; openScreen begins by closing what the failed
    // attempt left open.
    if (g_want3d && openScreen(true)) return 1;
    if (g_want3d) {
        fprintf(stderr, "orvane-renderview: no 3-D device (it needs OpenGL on a full-screen "
                        "16-bit mode); drawing in software\n");
        // Dropping the wish makes it agree with g_3d again; otherwise tick would try the missing
        // device on every frame.
        g_want3d = false;
    }
    return openScreen(false);
}

// Builds a placement from a position and angles in degrees.
tMatrix34 placed(float x, float y, float z, float pitch, float yaw, float roll) {
    tMatrix34 m;
    const tVector3 angles = {pitch, yaw, roll}, pos = {x, y, z};
    gfxMatrix_BuildAnglesPos(&m, &angles, &pos);
    return m;
}

void drawScene() {
    tVBuffer* back = stdDisplay_GetBackBuffer();
    // Without a back buffer the frame is skipped, though tick has already counted it.
    if (!back) return;
    const tColorFormat& format = back->format.colorFormat;
    stdDisplay_FillVBuffer(back,
                           format.bpp == 8
                               ? kBackground
                               : stdColor_EncodeRGB(kBackground, g_colormap.palette, &format),
                           nullptr);
    // Set up again for each frame, because reopening the screen can replace the back buffer.
    gfxCanvas_Init(&g_canvas, CANVAS_FLAG_ZBUFFER, back, g_depth, 0, 0, 0, 0, 6);
    gfxCamera_SetCanvas(g_camera, &g_canvas);
    gfxCamera_SetCurrent(g_camera);
    const tMatrix34 eye = placed(0.0f, 0.0f, 0.0f, 0.0f, g_turn, 0.0f);
    gfxCamera_SetViewMatrix(&eye);
    gfxCamera_SetAmbientLight(g_camera, 0.45f);
    // The camera keeps its lights between frames, so without this the lamp would be added once
    // more per frame.
    gfxCamera_ClearLights(g_camera);
    const tVector3 lampAt = {-1.5f, 3.5f, 1.5f};
    gfxCamera_AddLight(g_camera, &g_lamp, &lampAt);

    gfxRender_SetOptions(RENDER_OPT_BACKFACE | RENDER_OPT_MINLIGHT | RENDER_OPT_CLEARZ);
    gfxRender_BeginFrame();
    const Path& path = kPaths[g_path];
    gfxRender_SetDrawPath(path.drawPath);
    // The device tests and writes depth whatever the software path.
    const int32_t zMode = g_3d ? RENDER_ZMODE_TEST : path.zMode;
    gfxRender_SetZMode(zMode);
    // With no depth test, nearer things must be drawn later to cover farther ones, so sorting is
    // needed. This happens just for the direct fillers in software.
    gfxRender_SetSortMethod(zMode == RENDER_ZMODE_NONE ? RENDER_SORT_DEPTH : 0);
    gfxRender_SetMaxGeometryMode(g_maxGeometry);
    gfxRender_SetMaxLightingMode(g_maxLighting);

    // Three flares: one passing in front of the cloud, two pulsing.
    const float t = g_time;
    // Eight cels a second, wrapping after four: at 0.6 s, 4.8 is cut to 4, which gives cel 0.
    const int cel = (int)(t * 8.0f) % 4;
    // The first flare moves from x = -1.1 to 1.5 and jumps back, once every 2.6 / 0.4 = 6.5
    // seconds.
    const tMatrix34 spritesAt[3] = {placed(-1.1f + std::fmod(t * 0.4f, 2.6f), 2.6f, 0.35f, 0, 0, 0),
                                    placed(1.3f, 4.5f, 0.8f, 0, 0, 0),
                                    placed(-1.6f, 5.0f, -0.6f, 0, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        // The offset by i keeps the three flares, which share one sprite, on different cels.
        g_sprites[i].cel = (cel + i) % 4;
        gfxThing_Draw(&g_sprites[i], &spritesAt[i]);
    }
    // The spark cloud turning, its sparks stepping through the cels.
    for (uint32_t i = 0; i < g_cloud->numParticles; ++i)
        g_cloud->cels[i] = g_cloudTemplate->cels[i] < 0 ? -1 : (int32_t)((i + cel) % 4);
    const tMatrix34 cloudAt = placed(0.0f, 3.2f, 0.0f, t * 20.0f, t * 45.0f, 0.0f);
    gfxThing_Draw(&g_cloudThing, &cloudAt);
    // A beam sweeping round its base.
    const tMatrix34 beamAt =
        placed(0.9f, 2.8f, -0.9f, 35.0f + 25.0f * std::sin(t), t * 60.0f, 0.0f);
    gfxThing_Draw(&g_beamThing, &beamAt);

    // The crate turning on the floor, the door swinging on its hinge with
    // its rivets blinking, and the figure walking round a circle, facing
    // where it goes, at the pace of its stride.
    const tMatrix34 crateAt = placed(-2.2f, 4.6f, -1.0f, 0.0f, t * 20.0f, 0.0f);
    gfxThing_Draw(&g_crateThing, &crateAt);
    // The angle runs from 0 to -90 degrees, so the door opens to one side and never swings
    // through.
    g_doorThing.nodeRotations[0] = {0.0f, 45.0f * std::sin(t * 0.8f) - 45.0f, 0.0f};
    g_doorThing.geoset = g_doorGeoset;
    // The door's material was loaded with its model, so this finds it in the list. The cel changes
    // once a second: 0 at 0.5 s, 1 at 1.5 s.
    if (tMaterial* door = loadMaterial("door.mat", 0, 0)) door->curCel = (int32_t)t % 2;
    const tMatrix34 doorAt = placed(1.6f, 6.5f, -1.5f, 0.0f, 90.0f, 0.0f);
    gfxThing_Draw(&g_doorThing, &doorAt);
    // The puppet keeps its own time, so it must stop with the pause and take the same 1/30 s step
    // as g_time to stay in line with the path.
    if (!g_paused) gfxPuppet_Tick(g_figureThing.puppet, 1.0f / 30.0f);
    const float around = t * 0.6f;
    // The angle is in radians for the circle and is turned into degrees for the yaw. At angle 0
    // the figure stands at x = 1.2 and moves along +y, which is where yaw 0 faces. The speed is
    // 1.2 * 0.6 = 0.72 units a second.
    const tMatrix34 figureAt = placed(1.2f * std::cos(around), 6.0f + 1.2f * std::sin(around),
                                      -1.5f, 0.0f, around * 57.29578f, 0.0f);
    gfxThing_Draw(&g_figureThing, &figureAt);
    gfxRender_EndFrame();

    char line[256];
    if (g_3d)
        snprintf(line, sizeof line, "frame %ld  3-D device (%s)  geometry %d  lighting %d", g_frame,
                 std3D_GetOpenDevice()->name, g_maxGeometry, g_maxLighting);
    else
        snprintf(line, sizeof line, "frame %ld  %s%s  geometry %d  lighting %d", g_frame, path.name,
                 pathRegistered(g_path) ? "" : " (not built)", g_maxGeometry, g_maxLighting);
    // Written after the renderer's frame has ended, so the text lies over the picture.
    stdDisplay_TextOut(line, 8, 8);
    stdDisplay_TextOut("Space 1-4 L P G D Left Right Esc", 8, kHeight - 24);
}

void writeShot() {
    if (!g_shot.empty() &&
        !toolShot_Write(g_shot.c_str(), stdDisplay_GetBackBuffer(), g_colormap.palette))
        tool::fail("cannot write %s", g_shot.c_str());
}

int onMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam, tMsgLParam, int32_t*) {
    if (message != WM_KEYDOWN) return 0;
    if (wParam == VK_ESCAPE) stdWindow_PostMessage(window, WM_CLOSE, 0, 0);
    if (wParam == VK_SPACE) g_paused = !g_paused;
    // The digit is used as the mode number itself, so key 1 gives 1 and key 4 gives 4; 0 can be
    // set with -geometry alone.
    if (wParam >= '1' && wParam <= '4') g_maxGeometry = (int32_t)(wParam - '0');
    if (wParam == 'L') g_maxLighting = (g_maxLighting + 1) % 4;
    if (wParam == 'P') g_path = (g_path + 1) % 3;
    // Just the wish changes here; the screen is reopened in tick, outside message handling.
    if (wParam == 'G') g_want3d = !g_want3d;
    if (wParam == 'D') g_doorGeoset ^= 1;
    if (wParam == VK_LEFT) g_turn += 5.0f;
    if (wParam == VK_RIGHT) g_turn -= 5.0f;
    return 0;
}

int startScene() {
    std::string cmp = g_folder + "/misc/cmp/sample.cmp";
    if (!gfxColormap_Load(cmp.c_str(), &g_colormap)) return 0;
    // Set before the sprite, beam and models are loaded, so that materials they ask for by name
    // come from the sample folder and end up in g_materials.
    gfxMaterial_SetLoadHook(loadMaterial);
    std::string par = g_folder + "/misc/par/sample.par";
    g_cloudTemplate = gfxParticle_Load(par.c_str());
    const tVector3 none = {0.0f, 0.0f, 0.0f};
    if (!g_cloudTemplate ||
        !gfxSprite_Init(&g_sprite, "flare", 0, "flare.mat", 0.7f, 0.7f, GEOMETRY_TEXTURE,
                        LIGHTING_NONE, TEXTURE_PERSPECT, 1.0f, &none) ||
        !gfxPolyline_Init(&g_beam, "beam", "beam.mat", "flare.mat", 1.6f, 0.05f, 0.03f,
                          GEOMETRY_TEXTURE, LIGHTING_NONE, TEXTURE_AFFINE, 1.0f))
        return 0;
    // A copy is animated so that the loaded cels remain as the reference for which sparks are
    // drawn at -1.
    g_cloud = gfxParticle_Copy(g_cloudTemplate);
    if (!g_cloud) return 0;
    for (tRenderThing& t : g_sprites) {
        gfxThing_Init(&t, nullptr);
        gfxThing_SetSprite(&t, &g_sprite);
    }
    gfxThing_Init(&g_cloudThing, nullptr);
    gfxThing_SetParticles(&g_cloudThing, g_cloud);
    gfxThing_Init(&g_beamThing, nullptr);
    gfxThing_SetPolyline(&g_beamThing, &g_beam);

    g_crate = loadModel("crate.3do");
    g_door = loadModel("door.3do");
    g_figure = loadModel("figure.3do");
    std::string walk = g_folder + "/3do/key/figure.key";
    g_walk = gfxKeyframe_Load(walk.c_str());
    // Checked together after the four loads; a missing one ends start-up, and freeModel accepts
    // the nulls that leaves.
    if (!g_crate || !g_door || !g_figure || !g_walk) return 0;
    for (auto [thing, model] : {std::pair{&g_crateThing, g_crate}, std::pair{&g_doorThing, g_door},
                                std::pair{&g_figureThing, g_figure}}) {
        gfxThing_Init(thing, nullptr);
        if (!gfxThing_SetModel(thing, model)) return 0;
    }
    // Made after the figure's thing has its model, since the puppet is built for that thing.
    tPuppet* puppet = gfxPuppet_New(&g_figureThing);
    if (!puppet) return 0;
    gfxPuppet_PlayTrack(puppet, gfxPuppet_AddTrack(puppet, g_walk, 0, 2));
    gfxLight_Init(&g_lamp);
    g_lamp.intensity = 0.8f;

    tVBufferFormat depth{};
    depth.width = kWidth;
    depth.height = kHeight;
    depth.colorFormat.colorMode = STDCOLOR_RGB;
    depth.colorFormat.bpp = 16;
    // Matches the screen's size and serves both colour depths, so a change of screen keeps it.
    g_depth = stdDisplay_NewVBuffer(&depth, 0, 0, nullptr);
    g_camera = gfxCamera_New(90.0f, 0, 1.0f / 64.0f, 64.0f, 1.0f);
    return g_depth && g_camera;
}

int startup(const char*) {
    stdPlatform_Startup(stdHost_Initialize(&g_hs));
    if (!stdBackEnds_Startup() || !stdDisplay_Startup()) return tool::fail("no display");
    // The rasterizers' entries go to the draw list before the renderer
    // starts, as in the game's own start-up.
    gfxDrawList_SetRasterEntries(rastEntries_Get());
    gfxRender_Startup(&g_hs);
    // A path given with -path is not negative and skips the search, even if its rasterizers are
    // missing.
    for (int i = 0; g_path < 0 && i < 3; ++i)
        if (pathRegistered(i)) g_path = i;
    // With nothing registered the first path is used, and the line on the screen marks it as not
    // built.
    if (g_path < 0) g_path = 0;
    if (!startScene()) return tool::fail("the sample content is missing in %s", g_folder.c_str());
    stdWindow_AddMsgHandler(onMessage);
    stdWindow_SetActivateHandlers([] { stdDisplay_Deactivate(); }, [] { stdDisplay_Activate(); });
    // The last step, because openScreen takes its palette from the colormap that startScene loads.
    return switchScreen() || tool::fail("the screen did not open");
}

void tick() {
    // A missing 3-D device falls back to software and still counts as success; this branch is for
    // when software fails as well.
    if (g_want3d != g_3d && !switchScreen()) {
        tool::fail("the screen did not open");
        stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
        return;
    }
    ++g_frame;
    // A fixed step, whatever the real time passed, so frame N shows the same scene on each run: by
    // frame 3, g_time is about 0.1 s.
    if (!g_paused) g_time += 1.0f / 30.0f;
    drawScene();
    // A limit of 0 means no limit. The last frame is written from the back buffer and not
    // presented.
    if (g_maxFrames && g_frame >= g_maxFrames) {
        writeShot();
        stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
    } else {
        stdDisplay_Present();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
}

void shutdown() {
    leakCheck_PinLibraries();
    stdWindow_RemoveMsgHandler(onMessage);
    gfxRender_Close();
    gfxRender_Shutdown();
    std3D_Shutdown();
    stdDisplay_CloseDevice();
    stdDisplay_Shutdown();
    gfxCamera_Free(g_camera);
    if (g_depth) stdDisplay_FreeVBuffer(g_depth);
    gfxParticle_Free(g_cloud);
    gfxParticle_Free(g_cloudTemplate);
    // The things go before the models they point to, and the models before the materials drawn on
    // them.
    for (tRenderThing* t : {&g_crateThing, &g_doorThing, &g_figureThing}) gfxThing_FreeEntry(t);
    freeModel(g_crate);
    freeModel(g_door);
    freeModel(g_figure);
    gfxKeyframe_Free(g_walk);
    gfxSprite_FreeEntry(&g_sprite);
    gfxPolyline_FreeEntry(&g_beam);
    for (tMaterial* m : g_materials) gfxMaterial_Free(m);
    gfxMaterial_SetLoadHook(nullptr);
    // Both pointers may still refer to g_colormap, so they are cleared before its data is freed.
    gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
    gfxColormap_FreeEntry(&g_colormap);
    stdBackEnds_Shutdown();
    // Comes last, because freeModel above releases memory through the platform's host table.
    stdPlatform_Shutdown();
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-renderview", kUsage);
    // The parser fills long values, so these hold the numbers until they are copied; -1 leaves the
    // choice of path to startup.
    long path = -1, geometry = g_maxGeometry;
    while (args.more())
        if (args.flag("-3d"))
            g_want3d = true;
        else if (!args.number("-frames", &g_maxFrames, 1, 1000000) &&
                 !args.value("-shot", &g_shot) && !args.number("-path", &path, 0, 2) &&
                 !args.number("-geometry", &geometry, GEOMETRY_NONE, GEOMETRY_TEXTURE))
            args.word(&g_folder, "SAMPLE_FOLDER");
    args.require(g_folder, "SAMPLE_FOLDER");
    g_path = (int)path;
    g_maxGeometry = (int32_t)geometry;
    if (!g_shot.empty()) {
        // A picture needs a last frame, so a run with -shot and no -frames ends after three.
        if (!g_maxFrames) g_maxFrames = 3;
        stdWindow_SetSingleInstance(0);
    }
    // Tested before the window opens, so a mistyped folder does not flash a window first.
    if (!tool::folderThere(g_folder)) return 1;
    return toolWindow_Run("Orvane render view", {startup, tick, shutdown});
}
