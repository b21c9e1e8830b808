// The preparation every rasterizer does before drawing a polygon: mode caps,
// the cel, and light levels as colormap rows.
#include <gtest/gtest.h>

#include <cmath>

#include "Render/gfxDrawList.h"

namespace {

// Copies the whole global option record and puts it back when the scope ends, also when a failed
// assertion leaves the test early. It has to be declared before the first change.
struct OptionsGuard {
    tRenderOptions saved = gfxRender_options;
    ~OptionsGuard() { gfxRender_options = saved; }
};

tDrawPoly makePoly(int32_t geometry, int32_t lighting, int32_t texture) {
    tDrawPoly p = {};
    p.geometryMode = geometry;
    p.lightingMode = lighting;
    p.textureMode = texture;
    return p;
}

TEST(gfxDrawListPrepTest, ModesAreCappedBySignedMaxima) {
    OptionsGuard guard;
    tDrawPoly p = makePoly(4, 3, 1);
    tDrawModes m = gfxDrawList_CapModes(&p);
    EXPECT_EQ(m.geometry, 4); // the start values cap nothing
    EXPECT_EQ(m.lighting, 3);
    EXPECT_EQ(m.texture, 1);
    // The comparison is signed: a maximum of -1 brings texture mode 1 down to -1, where an
    // unsigned one would see a huge limit and leave 1.
    gfxRender_options.maxGeometryMode = 2;
    gfxRender_options.maxLightingMode = 0;
    gfxRender_options.maxTextureMode = -1;
    m = gfxDrawList_CapModes(&p);
    EXPECT_EQ(m.geometry, 2);
    EXPECT_EQ(m.lighting, 0);
    EXPECT_EQ(m.texture, -1);
}

TEST(gfxDrawListPrepTest, CelIsHeldToTheMaterialAndUntexturedCelsDrawSolid) {
    tMaterialTexture tex = {};
    tMaterialCel cels[4] = {};
    cels[2].flags = MATERIAL_CEL_TEXTURED;
    cels[2].texture = &tex;
    tMaterial mat = {};
    mat.numCels = 4;
    mat.curCel = 2;
    for (int i = 0; i < 4; ++i) mat.cels[i] = &cels[i];

    tDrawPoly p = makePoly(GEOMETRY_TEXTURE, 0, 0);
    tDrawModes m = gfxDrawList_CapModes(&p);
    EXPECT_EQ(gfxDrawList_GetCel(&p, &m), nullptr); // no material, no cel
    p.material = &mat;
    struct {
        int32_t cel;
        int expected;
        int32_t geometry;
    } cases[] = {{7, 3, GEOMETRY_SOLID}, {-1, 2, GEOMETRY_TEXTURE}, {-5, 0, GEOMETRY_SOLID}};
    for (auto& c : cases) {
        p.cel = c.cel;
        // Capped afresh for each case, since GetCel writes GEOMETRY_SOLID into m for an untextured
        // cel and that would carry over. Cel 7 of 4 is held to 3, -1 takes curCel, and -5 falls to
        // 0.
        m = gfxDrawList_CapModes(&p);
        EXPECT_EQ(gfxDrawList_GetCel(&p, &m), &cels[c.expected]) << c.cel;
        EXPECT_EQ(m.geometry, c.geometry) << c.cel;
    }
}

TEST(gfxDrawListPrepTest, LightBecomesRows) {
    OptionsGuard guard;
    struct Case {
        int32_t lighting;
        uint32_t options;
        float minLight, extra, face, expected;
    } cases[] = {
        {LIGHTING_NONE, 0, 0.0f, 1.5f, 0.0f, 63.0f},
        {LIGHTING_NONE, 0, 0.25f, -0.5f, 0.0f, 0.0f},
        {LIGHTING_NONE, RENDER_OPT_MINLIGHT, 0.25f, -0.5f, 0.0f, 15.75f},
        {LIGHTING_NONE, RENDER_OPT_MINLIGHT, 0.5f, 0.3f, 0.9f, 31.5f},
        {LIGHTING_DIFFUSE, 0, 0.0f, 0.25f, 0.25f, 31.5f},
        {LIGHTING_DIFFUSE, 0, 0.0f, 0.5f, 0.25f, 47.25f},
        {LIGHTING_DIFFUSE, RENDER_OPT_MINLIGHT, 0.5f, NAN, 0.0f, 31.5f},
        {LIGHTING_FULL, 0, 0.0f, 0.5f, 0.25f, 0.0f},
    };
    // Light is held to 0..1 and scaled by 63. LIGHTING_NONE ignores the face light, so 0.3 is
    // raised to the minimum 0.5 and gives 31.5; diffuse adds 0.5 and 0.25 for 47.25. A NaN sum
    // ends at the minimum.
    for (const Case& c : cases) {
        gfxRender_options.options = c.options;
        tDrawPoly p = makePoly(GEOMETRY_SOLID, c.lighting, 0);
        p.minLight = c.minLight;
        p.extraLight = c.extra;
        p.faceLight = c.face;
        float r = gfxDrawList_PrepareLight(&p, c.lighting);
        EXPECT_FLOAT_EQ(r, c.expected) << c.lighting << " " << c.extra;
        if (c.lighting != LIGHTING_FULL) {
            EXPECT_FLOAT_EQ(p.faceLight, c.expected);
        }
    }
}

TEST(gfxDrawListPrepTest, GouraudRowsReplaceTheIntensities) {
    OptionsGuard guard;
    gfxRender_options.options = 0;
    // The polygon points at this array, so the rows are written here in place: 0.5 + 0.75 is held
    // to 1 and gives 63, 0.5 - 1 is held to 0, and 0.5 + 0.25 gives 47.25. The return value stays
    // 0 because no single row fits.
    float light[3] = {0.75f, -1.0f, 0.25f};
    tDrawPoly p = makePoly(GEOMETRY_SOLID, LIGHTING_GOURAUD, 0);
    p.numVertices = 3;
    p.intensities = light;
    p.extraLight = 0.5f;
    EXPECT_EQ(gfxDrawList_PrepareLight(&p, LIGHTING_GOURAUD), 0.0f);
    EXPECT_FLOAT_EQ(light[0], 63.0f);
    EXPECT_FLOAT_EQ(light[1], 0.0f);
    EXPECT_FLOAT_EQ(light[2], 47.25f);
}

} // namespace
