// The sample level drawn by the engine's scene driver as orvane-view draws
// it: the sample files written into a folder, the engine started on them
// with its default neighbours (or with the script system, its scripts
// running), the level open with its player thing as the world's player and
// the cameras' focus, the views a test or benchmark
// stands the player at, and the software and 3-D device screens the viewer
// opens. Also the lattice of box rooms that makes the walk's worst case.
// Header-only, for the engine and OpenGL tests and the scene benchmark.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Cog/veskCog.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskRender.h"
#include "Engine/veskSector.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "Render/gfxColormap.h"
#include "Render/gfxMatrix.h"
#include "Render/gfxRender.h"
#include "dgBm.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgHud.h"
#include "dgSample.h"
#include "dgVxl.h"

// The sample materials, levels, the resources and animation they name and
// sounds, and the sample colormap without
// its costly blending tables (a second's work for every test process).
inline const std::vector<dg::SampleFile>& sampleLevelFiles() {
    static const std::vector<dg::SampleFile> files = [] {
        std::vector<dg::SampleFile> all = dg::sampleMaterials();
        all.push_back(
            {"misc/cmp/sample.cmp", dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false))});
        for (const dg::SampleFile& f : dg::sampleLevels()) all.push_back(f);
        for (const dg::SampleFile& f : dg::sampleWorldResources()) all.push_back(f);
        for (const dg::SampleFile& f : dg::sampleAnimation()) all.push_back(f);
        for (const dg::SampleFile& f : dg::sampleSounds()) all.push_back(f);
        for (const dg::SampleFile& f : dg::hudTestFiles()) all.push_back(f);
        return all;
    }();
    return files;
}

inline bool sampleLevel_Write(const std::string& dir) {
    for (const dg::SampleFile& f : sampleLevelFiles())
        if (!dg::writeFile(dir + "/" + f.path, f.bytes)) return false;
    return true;
}

// Where the player stands; yaw 0 looks along +y, -90 along +x.
struct SampleView {
    const char* name;
    tVector3 pos;
    float pitch, yaw;
};

// The player start (the hall with its lamp and a crate, and the corridor
// with the door, its switch and a medkit, the court, the ramp and the
// landing through the doorways in line), the court's corner looking up past
// the crates and the barrel at the ceiling sky, the store looking past its
// medkit through the grate into the court, and the landing from the head of
// the ramp, down at the lift.
inline constexpr SampleView kSampleViews[] = {
    {"start", {2.0f, 4.0f, 0.2f}, 0.0f, -90.0f},
    {"court", {21.5f, 0.5f, 0.6f}, 20.0f, 45.0f},
    {"store", {21.0f, 13.0f, 0.6f}, 0.0f, 135.0f},
    {"landing", {28.8f, 4.0f, 2.3f}, -15.0f, -150.0f},
};
inline constexpr int kNumSampleViews = (int)(sizeof kSampleViews / sizeof kSampleViews[0]);

// Stands the thing at the view, in the sector holding it. 1, or 0 when no
// sector does.
inline int sampleLevel_Place(tThing* thing, const SampleView& view) {
    tSector* sector = veskSector_FindAtPos(veskWorld_pCurWorld, &view.pos);
    if (!sector) return 0;
    const tVector3 angles = {view.pitch, view.yaw, 0.0f};
    tMatrix34 orient;
    gfxMatrix_BuildAngles(&orient, &angles);
    veskThing_SetPosOrient(thing, &view.pos, &orient);
    if (sector != thing->sector) veskThing_MoveToSector(thing, sector, 1);
    return 1;
}

// The level's first player thing made the world's player and the cameras'
// focus, and the cameras opened on it: the thing, or null.
inline tThing* sampleLevel_TakePlayer() {
    tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; w && i <= w->lastThing; ++i)
        if (w->things[i].type == THING_PLAYER) {
            w->playerThing = w->cameraFocus = &w->things[i];
            veskCamera_Open();
            return &w->things[i];
        }
    return nullptr;
}

// The engine started on the sample files in the working folder with the
// neighbours given (none: its defaults), the static world and the level
// loaded: the player thing, or null.
inline tThing* sampleLevel_Open(tHostServices* hs, const char* level = "level1.vxl",
                                const tEngineServices* services = nullptr) {
    veskMain_SetServices(services);
    if (!veskMain_Startup(hs) || !veskCamera_Startup() || !veskMain_LoadStatic("static.vxl") ||
        !veskMain_OpenLevel(level))
        return nullptr;
    return sampleLevel_TakePlayer();
}

// As orvane-view opens it: the script system's group installed, and play
// begun ("startup" and "created" sent). The player thing, or null.
inline tThing* sampleLevel_OpenWithScripts(tHostServices* hs, const char* level = "level1.vxl") {
    tEngineServices services{};
    veskCog_FillServices(&services.script);
    tThing* player = sampleLevel_Open(hs, level, &services);
    if (player) veskMain_BeginPlay();
    return player;
}

inline void sampleLevel_Close() {
    veskCamera_ReleaseCanvas();
    veskMain_CloseLevel();
    veskCamera_Shutdown();
    veskMain_FreeStatic();
    veskMain_Shutdown();
    veskMain_SetServices(nullptr);
}

// The renderer opened as the viewer opens it, in software (8-bit, vertex
// lighting) or on the 3-D device (16-bit, triangles, the polygon fillers
// and coloured vertex light): each frame on a cleared depth buffer, the world colormap current
// (the device given its palette).
inline void sampleLevel_OpenRenderer(bool device) {
    gfxRender_Close();
    gfxRender_Open(device ? 1 : 0);
    gfxRender_SetOptions(gfxRender_GetOptions() | RENDER_OPT_CLEARZ);
    gfxColormap_pPalColormap = nullptr;
    tWorld* w = veskWorld_pCurWorld;
    veskRender_RefreshColormap(device && w && w->numColormaps ? w->colormaps[0].palette : nullptr);
    veskRender_SetFlags(device ? RENDERF_VERTEX_LIGHT | RENDERF_TRIANGLES | RENDERF_POLY_FILLERS |
                                     RENDERF_DEVICE_VERTEX
                               : RENDERF_VERTEX_LIGHT);
}

// One frame through the engine's draw entry.
inline void sampleLevel_Frame() {
    gfxRender_BeginFrame();
    veskMain_Draw();
    gfxRender_EndFrame();
}

// Pixels (8 or 16 bits, rows `stride` bytes apart) that differ from the
// clear value, in percent.
inline double sampleLevel_Coverage(const uint8_t* pixels, int width, int height, int stride,
                                   int bpp, uint32_t clear) {
    long changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = 0;
            memcpy(&v, pixels + (size_t)y * stride + (size_t)x * (bpp / 8), bpp / 8);
            changed += v != clear;
        }
    return 100.0 * (double)changed / ((double)width * height);
}

// n x n box rooms of side 2 (height 2) over the sample materials, with a
// doorway between every two neighbours `margin` in from each side of the
// wall: every sector is reached by many paths.
inline dg::VxlFile sampleLattice(int n, float margin = 0.1f) {
    enum { kBricks, kPlates, kNoise };
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}, {"grate.mat"}, {"dflt.mat"}};
    f.colormaps = {"sample.cmp"};
    std::vector<dg::VxlBox> rooms;
    std::vector<dg::VxlDoor> doors;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            rooms.push_back(dg::VxlBox{{2.0f * x, 2.0f * y, 0},
                                       {2.0f * x + 2, 2.0f * y + 2, 2},
                                       kBricks,
                                       kPlates,
                                       kNoise});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int i = y * n + x;
            if (x + 1 < n)
                doors.push_back({i, i + 1, 2.0f * y + margin, 2.0f * y + 2 - margin, 0.0f, 2.0f});
            if (y + 1 < n)
                doors.push_back({i, i + n, 2.0f * x + margin, 2.0f * x + 2 - margin, 0.0f, 2.0f});
        }
    return dg::vxlFromBoxes(f, rooms, doors);
}
