// The reference room: a tiled hall seen from its near end, with pillars,
// crates, pyramids and colour-keyed grates standing in it, as the polygons a
// renderer is handed before clipping. Everything comes from fixed numbers
// (no trigonometry, no library randomness), so pictures of it can be pinned.
//
// Positions are in view space: x right, y depth away from the eye, z up; the
// eye is at the origin looking along y. Texture vertices are in texels of
// the full-size texture; light is a level 0..1 per vertex from a few point
// lights over an ambient floor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dgSample.h"

namespace dg {

struct SceneVertex {
    float x, y, z;
    float u, v;
    float light;
};

struct ScenePoly {
    std::vector<SceneVertex> verts; // 3 to 8, a convex planar polygon
    int32_t geometry = 4;           // the renderer's mode numbers
    int32_t lighting = 3;
    int32_t texture = 1;
    int32_t material = 0; // ROOM_*
    int32_t cel = 0;
    float extraLight = 0.0f;
    float faceLight = 0.0f; // the light at the polygon's centre
    uint32_t faceFlags = 0;
    bool thing = false; // stands in the hall rather than bounding it
};

struct Scene {
    std::vector<ScenePoly> polys;
    float ambient = 0.0f;
};

// Material indices of the room's polygons, in the order of roomMaterials().
enum {
    ROOM_FLOOR = 0, // 128 x 128, four levels
    ROOM_WALL,      // 64 x 64 bricks
    ROOM_CEILING,   // 128 x 128 plates
    ROOM_PILLAR,    // 64 x 64
    ROOM_CRATE,     // 64 x 64 planks; cel 1 is a solid colour
    ROOM_GRATE,     // 64 x 64, texel 0 transparent (colour key)
    ROOM_MATERIAL_COUNT
};

// About 1,000 polygons of the hall and 150 of the things in it; the world
// is perspective-mapped with a light per vertex, the things mostly affine.
Scene roomScene();

// The room's palette: black, 31 bright colours that no light changes, and
// four ramps of 64, 64, 64 and 32 shades (brick red, steel blue, olive,
// sand) that the textures draw in.
std::string roomPalette();
// "mat/roomfloor.mat" and the others, in ROOM_* order.
std::vector<SampleFile> roomMaterials();
// "misc/cmp/room.cmp": every table, light fading to black.
SampleFile roomColormap();
// Writes the materials and the colormap under OUTDIR. 1 on success.
int writeRoomData(const std::string& outDir);

} // namespace dg
