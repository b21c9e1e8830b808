/*
 * Runs the gfxFacePrep clip and copy functions on one small triangle and checks the vertices,
 * texture coordinates and light they write. SetUp points src at the fixture's input arrays and dst
 * at its output arrays, so a test changes an array element or a src field and then calls the
 * function. Each call gathers the face's vertices through the index lists, and the clip forms also
 * cut them against the frustum. The result is read from dst.count, the out arrays and the global
 * gfxClip_clipFlags, which a later clip call overwrites, so the checks follow straight after each
 * call.
 */
#include "Render/gfxFacePrep.h"
#include "Render/gfxCamera.h"
#include "Render/gfxClip.h"

#include <gtest/gtest.h>

namespace {

// Slopes are offsets per unit of depth, and depth is y. At depth 10 the exact left edge is x = -10
// and the wide one is x = -11.
tFrustum testFrustum() {
    tFrustum f = {};
    f.nearDist = 1.0f;
    f.farDist = 50.0f;
    f.leftSlope = -1.0f, f.rightSlope = 1.0f, f.topSlope = 1.0f, f.bottomSlope = -1.0f;
    f.leftSlopeWide = -1.1f, f.topSlopeWide = 1.1f;
    // Wide orthographic bounds, so that only the perspective slopes cut.
    f.orthoLeft = -100.0f, f.orthoRight = 100.0f, f.orthoTop = 100.0f, f.orthoBottom = -100.0f;
    return f;
}

// Shared vertex arrays of a small mesh and a face over them, and the result
// arrays the way a drawer provides them.
class gfxFacePrepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no current camera the clippers use the perspective slopes, so a camera set
        // elsewhere can't change the results.
        gfxCamera_SetCurrent(nullptr);
        src.count = 3;
        src.vertexIndices = faceVerts;
        src.texVertexIndices = faceTexVerts;
        src.positions = positions;
        src.texVertices = texVertices;
        src.intensities = intensities;
        src.extraIntensities = nullptr;
        src.red = red, src.green = green, src.blue = blue;
        dst = {};
        dst.positions = outPos;
        dst.texVertices = outTex;
        dst.intensities = outLight;
        dst.red = outRed, dst.green = outGreen, dst.blue = outBlue;
    }

    // The first three vertices are well inside the frustum at depth 10. The fourth, at x = -10.5,
    // lies between the exact and the wide left edge, and only tests that put index 3 into
    // faceVerts use it.
    tVector3 positions[4] = {{-2, 10, -2}, {2, 10, -2}, {0, 10, 3}, {-10.5f, 10, 0}};
    tVector2 texVertices[4] = {{0, 0}, {1, 0}, {0.5f, 1}, {9, 9}};
    float intensities[4] = {0.8f, -0.2f, 0.5f, 0.1f};
    float red[4] = {0.0f, 0.1f, 0.2f, 0.3f};
    float green[4] = {0.4f, 0.5f, 0.6f, 0.7f};
    float blue[4] = {0.05f, 0.15f, 0.25f, 0.35f};
    // The two index lists differ from each other and from 0, 1, 2, so mixing them up, or ignoring
    // them, gives wrong values.
    int32_t faceVerts[3] = {2, 0, 1};
    int32_t faceTexVerts[3] = {1, 2, 0};

    tVertexList src;
    tVertexList dst;
    tVector3 outPos[GFXCLIP_MAX_VERTICES];
    tVector2 outTex[GFXCLIP_MAX_VERTICES];
    float outLight[GFXCLIP_MAX_VERTICES], outRed[GFXCLIP_MAX_VERTICES];
    float outGreen[GFXCLIP_MAX_VERTICES], outBlue[GFXCLIP_MAX_VERTICES];
};

TEST_F(gfxFacePrepTest, GathersInFaceOrder) {
    tFrustum f = testFrustum();
    gfxFacePrep_ClipPoly(&f, 3, 0, 0, &src, &dst, 0, 0);
    ASSERT_EQ(dst.count, 3u);
    EXPECT_EQ(gfxClip_clipFlags, 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outPos[i].x, positions[faceVerts[i]].x) << i;
        EXPECT_EQ(outPos[i].z, positions[faceVerts[i]].z) << i;
    }
}

TEST_F(gfxFacePrepTest, SingleLightIsClampedWithExtra) {
    tFrustum f = testFrustum();
    // Extra light is indexed by position in the face. Position 1 holds vertex 0, so reading by
    // vertex index would take extra[0] = 0 and leave the result at 0.8 instead of the clamped 1.0.
    float extra[3] = {0.0f, 0.5f, 0.0f};
    gfxFacePrep_ClipPoly(&f, 3, 3, 0, &src, &dst, 0, 0);
    ASSERT_EQ(dst.count, 3u);
    EXPECT_EQ(outLight[0], 0.5f);
    EXPECT_EQ(outLight[1], 0.8f);
    EXPECT_EQ(outLight[2], 0.0f); // -0.2 without extra light
    src.extraIntensities = extra;
    gfxFacePrep_ClipPoly(&f, 3, 3, 0, &src, &dst, 0, 0);
    EXPECT_EQ(outLight[1], 1.0f); // 0.8 + 0.5
}

TEST_F(gfxFacePrepTest, TextureOffset) {
    tFrustum f = testFrustum();
    gfxFacePrep_ClipPoly(&f, 4, 0, 1, &src, &dst, 0.5f, -1.0f);
    ASSERT_EQ(dst.count, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outTex[i].x, texVertices[faceTexVerts[i]].x + 0.5f) << i;
        EXPECT_EQ(outTex[i].y, texVertices[faceTexVerts[i]].y - 1.0f) << i;
    }
    // The copying form adds it too, without clipping.
    gfxFacePrep_CopyPoly(4, 3, 0, &src, &dst, 0.5f, -1.0f);
    // Position 0 uses texture vertex 1, so x is 1 + 0.5.
    EXPECT_EQ(outTex[0].x, 1.5f);
    EXPECT_EQ(outLight[1], 0.8f);
}

// World surfaces index their colours by position in the face, model meshes
// by vertex index; both add the vertex's single light.
TEST_F(gfxFacePrepTest, ColourChannelsByPositionOrByVertex) {
    tFrustum f = testFrustum();
    // Face vertices 2, 0, 1 with single light 0.5, 0.8, -0.2.
    const float byPosition[3][3] = {{0.5f, 0.9f, 0.55f}, {0.9f, 1.0f, 0.95f}, {0.0f, 0.4f, 0.05f}};
    // Position 1 now reads entry 0 of each channel: red[0] + 0.8 = 0.8. At position 2, vertex 1
    // gives 0.1 - 0.2 for red, which is raised to 0.
    const float byVertex[3][3] = {{0.7f, 1.0f, 0.75f}, {0.8f, 1.0f, 0.85f}, {0.0f, 0.3f, 0.0f}};
    auto expectChannels = [&](const float(*want)[3], const char* what) {
        // A failed ASSERT returns from this lambda only, so the calls after it in the test still
        // run.
        ASSERT_EQ(dst.count, 3u) << what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(outRed[i], want[i][0], 1e-6) << what << " " << i;
            EXPECT_NEAR(outGreen[i], want[i][1], 1e-6) << what << " " << i;
            EXPECT_NEAR(outBlue[i], want[i][2], 1e-6) << what << " " << i;
        }
    };
    gfxFacePrep_ClipPolyRGB(&f, 3, 3, 0, &src, &dst, 0, 0);
    expectChannels(byPosition, "world surface");
    gfxFacePrep_ClipPolyMesh(&f, 3, 3, 0, &src, &dst, 0, 0);
    expectChannels(byVertex, "mesh");
    gfxFacePrep_CopyPolyMesh(4, 3, 0, &src, &dst, 0, 0);
    expectChannels(byVertex, "mesh copy");
    EXPECT_EQ(outTex[0].x, texVertices[1].x);
}

TEST_F(gfxFacePrepTest, UnsupportedModesLeaveNothing) {
    tFrustum f = testFrustum();
    const struct {
        int geometry, lighting;
        uint32_t count;
    } cases[] = {{3, 4, 0}, {4, 4, 0},  {4, -1, 0}, {5, 0, 0}, {-1, 0, 0},
                 {1, 9, 3}, {2, -3, 3}, {0, 0, 3},  {4, 2, 3}};
    for (const auto& c : cases) {
        // 99 is a count no case expects, so a function that returns without writing the count
        // fails the check.
        dst.count = 99;
        gfxFacePrep_ClipPoly(&f, c.geometry, c.lighting, 0, &src, &dst, 0, 0);
        EXPECT_EQ(dst.count, c.count) << c.geometry << " " << c.lighting;
        dst.count = 99;
        gfxFacePrep_CopyPoly(c.geometry, c.lighting, 0, &src, &dst, 0, 0);
        EXPECT_EQ(dst.count, c.count) << c.geometry << " " << c.lighting;
    }
}

// Untextured materials give their faces no texture-vertex list.
TEST_F(gfxFacePrepTest, TexturedFaceWithoutTextureIndices) {
    tFrustum f = testFrustum();
    src.texVertexIndices = nullptr;
    gfxFacePrep_ClipPoly(&f, 4, 3, 0, &src, &dst, 0.5f, 0.25f);
    ASSERT_EQ(dst.count, 3u);
    // Without indices the texture coordinates count as zero, so only the offset is left. Lighting
    // is not affected.
    EXPECT_EQ(outTex[2].x, 0.5f);
    EXPECT_EQ(outTex[2].y, 0.25f);
    EXPECT_EQ(outLight[1], 0.8f);
}

// Points and wireframe clip to the exact edges, filled polygons to the edges
// a pixel wider.
TEST_F(gfxFacePrepTest, ExactOrWideByGeometry) {
    tFrustum f = testFrustum();
    faceVerts[0] = 3; // between the exact and the wide left plane
    gfxFacePrep_ClipPoly(&f, 2, 1, 0, &src, &dst, 0, 0);
    // The cut removes one corner and adds two crossing points on the left edge, so three vertices
    // become four.
    EXPECT_EQ(dst.count, 4u);
    EXPECT_EQ(gfxClip_clipFlags, (uint32_t)CLIP_FLAG_LEFT);
    gfxFacePrep_ClipPoly(&f, 3, 1, 0, &src, &dst, 0, 0);
    EXPECT_EQ(dst.count, 3u);
    EXPECT_EQ(gfxClip_clipFlags, 0u);
    // Copying never clips.
    gfxFacePrep_CopyPoly(2, 1, 0, &src, &dst, 0, 0);
    EXPECT_EQ(dst.count, 3u);
}

// There is no orthographic three-channel clipper: those faces are cut by
// the perspective slopes whatever the camera.
TEST_F(gfxFacePrepTest, OrthographicCameraStillClipsColourFacesByTheSlopes) {
    tFrustum f = testFrustum();
    // Moving the wide left edge in to x = -10 puts vertex 3 outside the slopes even for filled
    // faces, while the orthographic bounds of 100 still hold it.
    f.leftSlopeWide = -1.0f;
    tCamera ortho = {};
    ortho.projectType = PROJECT_ORTHO;
    gfxCamera_SetCurrent(&ortho);
    faceVerts[0] = 3;
    gfxFacePrep_ClipPolyRGB(&f, 3, 3, 0, &src, &dst, 0, 0);
    EXPECT_EQ(dst.count, 4u);
    // The single-light clipper does follow the camera, so the same face stays whole.
    gfxFacePrep_ClipPoly(&f, 3, 3, 0, &src, &dst, 0, 0);
    EXPECT_EQ(dst.count, 3u);
    // ortho is a local variable, so the global pointer to it must be cleared before the test
    // returns.
    gfxCamera_SetCurrent(nullptr);
}

TEST_F(gfxFacePrepTest, ClipVertsInPlace) {
    tFrustum f = testFrustum();
    tVertexList list = {};
    // The list is both input and output. The array needs room beyond its three vertices, since
    // clipping can add some: here the corner at x = -20 is replaced by two points at x = -10.
    tVector3 pos[GFXCLIP_MAX_VERTICES] = {{-20, 10, 0}, {0, 10, -2}, {0, 10, 2}};
    list.count = 3;
    list.positions = pos;
    gfxFacePrep_ClipVerts(&f, 2, 0, 0, &list);
    EXPECT_EQ(list.count, 4u);
    EXPECT_EQ(pos[0].x, -10.0f);
}

// A face longer than the result arrays is dropped, not written past them.
TEST_F(gfxFacePrepTest, OversizedFaceIsDropped) {
    tFrustum f = testFrustum();
    // All indices are 0, so each read stays inside the source arrays and only the count of 33 can
    // cause the drop. 32 is still accepted.
    int32_t many[40] = {};
    src.vertexIndices = many;
    src.texVertexIndices = many;
    src.count = 33;
    gfxFacePrep_ClipPoly(&f, 4, 3, 0, &src, &dst, 0, 0);
    EXPECT_EQ(dst.count, 0u);
    gfxFacePrep_CopyPoly(4, 3, 0, &src, &dst, 0, 0);
    EXPECT_EQ(dst.count, 0u);
    src.count = 32;
    gfxFacePrep_CopyPoly(4, 3, 0, &src, &dst, 0, 0);
    EXPECT_EQ(dst.count, 32u);
}

} // namespace
