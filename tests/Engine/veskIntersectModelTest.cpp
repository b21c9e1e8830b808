// Sweeps against the models of things in the sample level: the lift's
// faces (collide type 3) and the walker's node spheres (collide type 2).
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/veskIntersect.h"
#include "EngineFake.h"
#include "Render/gfxModel.h"

namespace {

using veskIntersectModelTest = fake::SampleLevelTest;

struct Hit {
    uint32_t kind = 0;
    float t = -1;
    const tFace* face = nullptr;
    tModelMesh* mesh = nullptr;
    tVector3 normal{};
};

Hit sweep(const tThing* mover, tVector3 start, tVector3 dir, float length, float radius,
          const tThing* target, uint32_t flags = 0) {
    Hit h;
    h.kind = veskIntersect_SweepThing(mover, &start, &dir, length, radius, target, flags, &h.t,
                                      &h.face, &h.mesh, &h.normal);
    return h;
}

// The lift's block: x 32.95..33.95, y 0.05..1.05, z 2.005..3.005, inside a
// collision sphere of 0.9 about its centre.
TEST_F(veskIntersectModelTest, FacesOfACollideThreeThing) {
    const tThing* lift = veskThing_GetByIndex(13);
    ASSERT_NE(lift, nullptr);
    ASSERT_EQ(lift->collideType, 3);
    const tVector3 down = {0, 0, -1}, up = {0, 0, 1};
    const struct {
        const char* name;
        tVector3 start, dir;
        float radius;
        uint32_t flags;
        uint32_t kind; // 0 no hit
        float t;
        float normalZ;
    } cases[] = {
        {"onto the top", {33.45f, 0.55f, 4.0f}, down, 0.1f, 0, 0x4 | 0x1, 0.895f, 1.0f},
        {"as a sphere", {33.45f, 0.55f, 4.0f}, down, 0.1f, 0x80, 0x1, 0.495f, 1.0f},
        // Into its sphere but beside the block.
        {"beside the block", {33.45f, 1.4f, 4.0f}, down, 0.1f, 0, 0, 0, 0},
        {"onto the bottom", {33.45f, 0.55f, 1.5f}, up, 0.1f, 0, 0x4 | 0x1, 0.405f, -1.0f},
        // From inside the block out through the top: met from behind.
        {"out through the top", {33.45f, 0.55f, 2.5f}, up, 0.0f, 0, 0, 0, 0},
        // Beside the block by half the radius: its rim, where the sphere
        // reaches the top face's plane, the normal from the edge to the
        // sweep's start.
        {"onto its edge", {34.05f, 0.55f, 4.0f}, down, 0.2f, 0, 0x8 | 0x1, 0.795f, 0.99499f},
    };
    for (const auto& k : cases) {
        const Hit h = sweep(nullptr, k.start, k.dir, 2.0f, k.radius, lift, k.flags);
        EXPECT_EQ(h.kind, k.kind) << k.name;
        if (!k.kind) continue;
        EXPECT_NEAR(h.t, k.t, 1e-4f) << k.name;
        EXPECT_NEAR(h.normal.z, k.normalZ, 1e-4f) << k.name;
        EXPECT_EQ(h.face != nullptr, (k.kind & 0x1C) != 0) << k.name;
        EXPECT_EQ(h.mesh != nullptr, (k.kind & 0x1C) != 0) << k.name;
    }

    // The lift moving down onto a thing below meets it with its bottom face,
    // the test run from the thing upwards; the normal points from the thing
    // to the lift.
    tThing* player = veskThing_GetByIndex(0);
    player->pos = {33.45f, 0.55f, 1.0f};
    const Hit h = sweep(lift, lift->pos, down, 2.0f, lift->moveSize, player);
    EXPECT_EQ(h.kind, 0x4u | 0x1u);
    EXPECT_NEAR(h.t, 2.005f - player->size - 1.0f, 1e-4f);
    EXPECT_NEAR(h.normal.z, 1.0f, 1e-4f);
}

// The walker as a collide-2 thing: spheres of 0.75 the mesh radius at its
// visible nodes' origins (the figure's stand at its feet, the head's the
// largest). Down onto it the head's is met; with the head, the arms and
// the shins hidden the sweep goes on to the torso's.
TEST_F(veskIntersectModelTest, NodeSpheresOfACollideTwoThing) {
    tThing* walker = veskThing_GetByIndex(9);
    ASSERT_NE(walker, nullptr);
    walker->collideType = 2;
    walker->treeSize = 2.0f;
    const tModel* model = gfxModel_OfThing(&walker->render);
    ASSERT_NE(model, nullptr);
    tMatrix34 placement = walker->orient;
    placement.pos = walker->pos;
    // The figure's head is node 2 and the torso node 1, each with a mesh.
    auto sphere = [&](int node) {
        tMatrix34 m;
        EXPECT_EQ(gfxModel_GetNodeMatrix(&walker->render, &placement, node, &m), 1);
        const int32_t mesh = model->nodes[node].meshIndex;
        EXPECT_GE(mesh, 0);
        return std::pair<tVector3, float>{m.pos, 0.75f * model->geosets[0].meshes[mesh].radius};
    };
    const auto [head, headRadius] = sphere(2);
    const auto [torso, torsoRadius] = sphere(1);
    const tVector3 start = {head.x, head.y, head.z + 1.5f}, down = {0, 0, -1};
    // Short of the walker's origin, about which the tree size is measured.
    constexpr float kLength = 2.2f;
    Hit h = sweep(nullptr, start, down, kLength, 0.05f, walker);
    EXPECT_EQ(h.kind, 0x1u);
    EXPECT_NEAR(h.t, 1.5f - headRadius - 0.05f, 1e-3f);
    EXPECT_NEAR(h.normal.z, 1.0f, 1e-3f);
    // The arms' and the shins' spheres reach as high as the torso's.
    for (int node : {2, 3, 4, 7, 8}) walker->render.nodeHidden[node] = 1;
    h = sweep(nullptr, start, down, kLength, 0.05f, walker);
    EXPECT_EQ(h.kind, 0x1u);
    const float dx = torso.x - start.x, dy = torso.y - start.y, reach = torsoRadius + 0.05f;
    EXPECT_NEAR(h.t, start.z - torso.z - std::sqrt(reach * reach - dx * dx - dy * dy), 1e-3f);
    // A sweep that misses the walker's origin by more than the tree size
    // does not look at the model at all.
    const tVector3 aside = {start.x + 0.1f, start.y, start.z};
    EXPECT_EQ(sweep(nullptr, aside, down, kLength, 0.05f, walker).kind, 0x1u);
    walker->treeSize = 0.02f;
    EXPECT_EQ(sweep(nullptr, aside, down, kLength, 0.05f, walker).kind, 0u);
}

} // namespace
