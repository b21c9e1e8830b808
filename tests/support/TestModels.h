// Fixtures for model and puppet tests: materials found by name without
// files, a small model in the writer's form, keyframes built in memory, and
// a render thing set up for a loaded model.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxThing.h"
#include "dg3do.h"

namespace testmodels {

// "tex.mat" (textured, one cel) and "solid.mat" (one solid cel of colour 7)
// are found; any other name does not load. Freeing counts and keeps them.
struct FakeMaterials {
    tMaterialCel texCel{}, solidCel{};
    tMaterial tex{}, solid{};
    int frees = 0;
    tMaterialLoadHook oldLoad = nullptr;
    tMaterialFreeHook oldFree = nullptr;

    static FakeMaterials*& current() {
        static FakeMaterials* installed = nullptr;
        return installed;
    }
    static tMaterial* load(const char* name, int, int) {
        FakeMaterials* m = current();
        if (strcmp(name, "tex.mat") == 0) return &m->tex;
        if (strcmp(name, "solid.mat") == 0) return &m->solid;
        return nullptr;
    }
    static void free(tMaterial*) { ++current()->frees; }

    FakeMaterials() {
        texCel.flags = MATERIAL_CEL_TEXTURED;
        tex.type = MATERIAL_TEXTURED;
        strcpy(tex.name, "tex.mat");
        tex.numCels = 1;
        tex.cels[0] = &texCel;
        solidCel.color = 7;
        strcpy(solid.name, "solid.mat");
        solid.numCels = 1;
        solid.cels[0] = &solidCel;
        current() = this;
        oldLoad = gfxMaterial_SetLoadHook(load);
        oldFree = gfxMaterial_SetFreeHook(free);
    }
    ~FakeMaterials() {
        gfxMaterial_SetLoadHook(oldLoad);
        gfxMaterial_SetFreeHook(oldFree);
        current() = nullptr;
    }
};

// One mesh of four vertices and four texture vertices with a textured quad
// (material 0), an untextured triangle (material 1) and a triangle without
// material; three nodes: the root shows the mesh, its first child none, its
// second child the mesh again.
inline dg::ThreeDoFile smallModel() {
    dg::ThreeDoFile f;
    f.materials = {"tex.mat", "solid.mat"};
    f.radius = 2.5f;
    f.insertOffset = {0.0f, 0.0f, 0.25f};
    dg::ThreeDoMesh m;
    m.name = "plate";
    m.radius = 1.5f;
    m.geometryMode = 4;
    m.lightingMode = 3;
    m.textureMode = 1;
    m.vertices = {{0, 0, 0, 0.25f}, {1, 0, 0, 0.5f}, {1, 0, 1, 0.75f}, {0, 0, 1, 1.0f}};
    m.texVertices = {{0, 32}, {32, 32}, {32, 0}, {0, 0}};
    m.normals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
    dg::ThreeDoFace quad;
    quad.material = 0;
    quad.flags = 0x11;
    quad.geometryMode = 4;
    quad.lightingMode = 3;
    quad.textureMode = 1;
    quad.extraLight = 0.125f;
    quad.entries = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    quad.normal = {0, -1, 0};
    dg::ThreeDoFace tri = quad;
    tri.material = 1;
    tri.flags = 0;
    tri.geometryMode = 3;
    tri.entries = {{0, 0}, {1, 1}, {2, 2}};
    dg::ThreeDoFace bare = tri;
    bare.material = -1;
    bare.entries = {{0, 3}, {2, 1}, {3, 0}};
    m.faces = {quad, tri, bare};
    f.geosets = {{m}};
    dg::ThreeDoNode root, empty, second;
    root.mesh = 0;
    root.type = 0x1;
    root.name = "root";
    empty.parent = 0;
    empty.type = 0x2;
    empty.flags = 0x2;
    empty.pos = {0, 1, 0};
    empty.name = "empty";
    second.mesh = 0;
    second.parent = 0;
    second.type = 0x4;
    second.pos = {1, 0, 0};
    second.rot = {0, 90, 0};
    second.pivot = {0, 0, 0.5f};
    second.name = "second";
    f.nodes = {root, empty, second};
    dg::threeDoLinkNodes(f);
    return f;
}

// A render thing showing the model, its node arrays at hand; freed with
// its puppet at the end.
struct Thing {
    tRenderThing thing{};
    tMatrix34* matrices = nullptr;
    tVector3* rotations = nullptr;
    uint32_t* hidden = nullptr;

    explicit Thing(tModel* model, void* owner = nullptr) {
        gfxThing_Init(&thing, owner);
        gfxThing_SetModel(&thing, model);
        matrices = thing.nodeMatrices;
        rotations = thing.nodeRotations;
        hidden = thing.nodeHidden;
    }
    ~Thing() { gfxThing_FreeEntry(&thing); }
    Thing(const Thing&) = delete;
    Thing& operator=(const Thing&) = delete;
};

// A keyframe built in memory: `slots` node slots, entries added per slot.
struct Keyframe {
    tKeyframe kf{};
    std::vector<std::vector<tKeyframeEntry>> entries;
    std::vector<tKeyframeNode> nodes;

    Keyframe(uint32_t slots, uint32_t frames, float fps, uint32_t type = 0xFFFF) {
        strcpy(kf.name, "test.key");
        kf.numJoints = kf.numNodes = slots;
        kf.numFrames = frames;
        kf.fps = fps;
        kf.type = type;
        entries.resize(slots);
        nodes.resize(slots);
        sync();
    }
    // An entry at `frame` with the position and angles, turning and moving
    // by the rates per frame when they are not zero.
    Keyframe& add(uint32_t slot, float frame, tVector3 pos, tVector3 rot, tVector3 dpos = {0, 0, 0},
                  tVector3 drot = {0, 0, 0}) {
        tKeyframeEntry e{};
        e.frame = frame;
        e.pos = pos;
        e.rot = rot;
        e.dpos = dpos;
        e.drot = drot;
        if (dpos.x != 0 || dpos.y != 0 || dpos.z != 0) e.flags |= KEYFRAME_ENTRY_MOVES;
        if (drot.x != 0 || drot.y != 0 || drot.z != 0) e.flags |= KEYFRAME_ENTRY_TURNS;
        entries[slot].push_back(e);
        sync();
        return *this;
    }
    Keyframe& marker(float frame, int32_t type) {
        kf.markerFrames[kf.numMarkers] = frame;
        kf.markerTypes[kf.numMarkers++] = type;
        return *this;
    }
    void sync() {
        for (uint32_t i = 0; i < nodes.size(); ++i)
            nodes[i] = {(int32_t)i, (uint32_t)entries[i].size(),
                        entries[i].empty() ? nullptr : entries[i].data()};
        kf.nodes = nodes.data();
    }
};

} // namespace testmodels
