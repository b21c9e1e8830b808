#include "Render/gfxLight.h"
#include "Render/gfxFace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TestHost.h"

namespace {

// A light with intensity 1 whose first reach is 5 and second 10 (the
// camera's defaults: attenuations 0.2 and 0.1).
tLight pointLight() {
    tLight l = {};
    gfxLight_Init(&l);
    l.reach1 = 5.0f;
    l.reach2 = 10.0f;
    return l;
}

// One vertex at the origin with its normal up, lit by lights at the given
// positions; returns its light.
float lightVertex(tLight** lights, const tVector3* positions, const tVector3* negDirs, uint32_t n,
                  float own, tVector3 normal = {0, 0, 1}) {
    const tVector3 vertex = {0, 0, 0};
    float out = -1.0f;
    float mean = gfxLight_LightVertices(lights, positions, negDirs, n, &normal, &vertex, &own, &out,
                                        1, 0.2f);
    EXPECT_EQ(mean, out);
    return out;
}

TEST(gfxLightTest, InitAndSpotCone) {
    tLight l;
    memset(&l, 0x55, sizeof l);
    EXPECT_EQ(gfxLight_Init(&l), 1);
    EXPECT_EQ(l.type, (uint32_t)LIGHT_TYPE_POINT);
    EXPECT_EQ(l.active, 1u);
    EXPECT_EQ(l.intensity, 1.0f);
    EXPECT_EQ(l.color, 0xFFFFFFu);
    EXPECT_EQ(l.direction.x, 0.0f);
    EXPECT_EQ(l.cosOuter, 0.0f);

    gfxLight_SetSpotCone(&l, 30, 60);
    EXPECT_EQ(l.angleInner, 30.0f);
    EXPECT_EQ(l.angleOuter, 60.0f);
    EXPECT_NEAR(l.cosInner, 0.8660254, 5e-4); // table cosines
    EXPECT_NEAR(l.cosOuter, 0.5, 5e-4);
    EXPECT_EQ(l.falloff, 1.0f / (l.cosInner - l.cosOuter));
}

TEST(gfxLightTest, PointLightByDistance) {
    tLight l = pointLight();
    tLight* list[] = {&l};
    const struct {
        const char* name;
        tVector3 pos;
        float own;
        float expected;
    } cases[] = {
        // The normal points straight at it: 1.0 - 0.2 * 2.
        {"distance 2", {0, 0, 2}, 0.0f, 0.6f},
        // Exactly at the first reach adds nothing: the test is strict.
        {"at the reach", {0, 0, 5}, 0.25f, 0.25f},
        {"behind the surface", {0, 0, -2}, 0.25f, 0.25f},
        {"already full", {0, 0, 2}, 1.0f, 1.0f},
        {"capped", {0, 0, 2}, 0.5f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(lightVertex(list, &c.pos, nullptr, 1, c.own), c.expected) << c.name;
}

// The axis points down at a vertex 2 below the light: the spot's term is
// (I - 0.2 * 2) times the normal against the negated axis.
TEST(gfxLightTest, SpotCone) {
    tLight l = pointLight();
    l.type = LIGHT_TYPE_SPOT;
    gfxLight_SetSpotCone(&l, 30, 60);
    tLight* list[] = {&l};
    const tVector3 pos = {0, 0, 2};
    const double k = 3.14159265358979 / 180.0;
    auto negAxis = [&](double degreesFromDown) {
        return tVector3{(float)-std::sin(degreesFromDown * k), 0,
                        (float)std::cos(degreesFromDown * k)};
    };

    tVector3 a = negAxis(0);
    EXPECT_FLOAT_EQ(lightVertex(list, &pos, &a, 1, 0.0f), 0.6f);

    // Between the cones: the intensity falls off linearly in the cosine.
    a = negAxis(45);
    double c = std::cos(45 * k);
    double i = 1.0 - (l.cosInner - c) * l.falloff;
    EXPECT_NEAR(lightVertex(list, &pos, &a, 1, 0.0f), (i - 0.4) * c, 1e-6);

    // Outside the outer cone, and pointing away.
    a = negAxis(70);
    EXPECT_EQ(lightVertex(list, &pos, &a, 1, 0.25f), 0.25f);
    a = negAxis(180);
    EXPECT_EQ(lightVertex(list, &pos, &a, 1, 0.25f), 0.25f);

    // The term follows the normal against the axis and can darken.
    a = negAxis(0);
    EXPECT_FLOAT_EQ(lightVertex(list, &pos, &a, 1, 0.75f, {0, 0, -1}), 0.15f);
}

TEST(gfxLightTest, VertexSumsAndMean) {
    tLight a = pointLight(), b = pointLight();
    b.active = 0; // vertex lighting does not look at it
    tLight* list[] = {&a, &b};
    const tVector3 pos[2] = {{0, 0, 2}, {0, 0, 4}};
    const tVector3 normals[2] = {{0, 0, 1}, {0, 0, 1}};
    const tVector3 vertices[2] = {{0, 0, 0}, {0, 0, 10}};
    const float own[2] = {0.0f, 0.3f};
    float out[2];
    float mean =
        gfxLight_LightVertices(list, pos, nullptr, 2, normals, vertices, own, out, 2, 0.2f);
    EXPECT_FLOAT_EQ(out[0], 0.6f + 0.2f);
    EXPECT_EQ(out[1], 0.3f); // both lights below it, out of reach
    EXPECT_FLOAT_EQ(mean, (out[0] + out[1]) / 2);

    // No lights: the own intensities and their mean.
    mean = gfxLight_LightVertices(list, pos, nullptr, 0, normals, vertices, own, out, 2, 0.2f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.3f);
    EXPECT_FLOAT_EQ(mean, 0.15f);
    EXPECT_EQ(gfxLight_LightVertices(list, pos, nullptr, 2, normals, vertices, own, out, 0, 0.2f),
              0.0f);

    // By distance only, against the second reach, uncapped.
    gfxLight_LightVerticesNoNormal(list, pos, 2, vertices, own, out, 1, 0.2f);
    EXPECT_FLOAT_EQ(out[0], 0.6f + 0.2f);
}

TEST(gfxLightTest, FaceLight) {
    tLight a = pointLight(), b = pointLight(), off = pointLight();
    off.active = 0;
    tLight* list[] = {&off, &a, &b};
    const tVector3 pos[3] = {{0, 0, 1}, {0, 0, 2}, {0, 2, 0}};
    const tVector3 vertices[2] = {{9, 9, 9}, {0, 0, 0}};
    int32_t indices[3] = {1, 0, 0};
    tFace face = {};
    face.numVertices = 3;
    face.vertexIndices = indices;
    face.normal = {0, 0, 1};
    const tVector3 up = {0, 0, 1}, slanted = {0, 0.6f, 0.8f};

    // The inactive light is skipped; the second light is side-on.
    EXPECT_FLOAT_EQ(gfxLight_LightFace(list, pos, nullptr, 3, &face, &up, vertices, 0.2f), 0.6f);
    // Both active lights count, and the sum is not capped at 1.
    EXPECT_FLOAT_EQ(gfxLight_LightFace(list, pos, nullptr, 3, &face, &slanted, vertices, 0.2f),
                    0.8f * 0.6f + 0.6f * 0.6f);
    const tVector3 both[3] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 2}};
    EXPECT_FLOAT_EQ(gfxLight_LightFace(list, both, nullptr, 3, &face, &up, vertices, 0.2f), 1.2f);

    // By plane distance, against the second reach.
    EXPECT_FLOAT_EQ(gfxLight_LightFacePlane(list, pos, 3, &face, vertices, 0.2f), 0.6f + 1.0f);
}

TEST(gfxLightTest, NewAndFree) {
    testHostInstall();
    tLight* l = gfxLight_New();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->type, (uint32_t)LIGHT_TYPE_POINT);
    EXPECT_EQ(l->reach1, 0.0f);
    gfxLight_FreeEntry(l);
    gfxLight_Free(l);
    gfxLight_Free(nullptr);
}

} // namespace
