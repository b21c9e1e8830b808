// The surface verbs on the sample level: the hall's surfaces (0-8) have
// coloured lights, 6 is the open side into the corridor (11) without
// material, 10 a solid face without texture vertices, 1 is on the two-cel
// "noise.mat" (material 1) and 54 has five vertices.
#include "Engine/veskAnimate.h"
#include "Render/gfxMaterial.h"
#include "WorldVerbFixture.h"

namespace {

using veskCogVerbsSurfaceLevelTest = WorldVerbTest;

TEST_F(veskCogVerbsSurfaceLevelTest, GeometryAndLights) {
    ASSERT_EQ(w->surfaces[0].numLightBlocks, 4u);
    ASSERT_EQ(w->surfaces[9].numLightBlocks, 1u);
    const tVector3 corner = w->vertices[w->surfaces[54].face.vertexIndices[4]];
    tVector3 centre;
    veskSurface_GetCenter(&w->surfaces[0], &centre);
    const tVector3 normal = w->surfaces[0].face.normal;
    const float* hall = w->surfaces[0].lights;
    const int32_t count = (int32_t)w->numSurfaces;
    expectCalls({
        {"getsurfaceadjoin", {i(6)}, {i(11)}},
        {"getsurfaceadjoin", {i(0)}, {i(-1)}},
        {"getsurfaceadjoin", {i(-1)}, {i(-1)}},
        {"getsurfacesector", {i(9)}, {i(1)}},
        {"getsurfacesector", {i((int32_t)w->numSurfaces)}, {i(-1)}},
        {"getsurfacecount", {}, {i((int32_t)w->numSurfaces)}},
        {"getnumsurfacevertices", {i(54)}, {i(5)}},
        {"getsurfacevertexpos", {i(54), i(4)}, {vec(corner.x, corner.y, corner.z)}},
        {"getsurfacevertexpos", {i(54), i(5)}, {vec(0, 0, 0)}},
        {"getsurfacevertexpos", {i(54), i(-1)}, {vec(0, 0, 0)}},
        {"getsurfacecenter", {i(0)}, {vec(centre.x, centre.y, centre.z)}},
        {"surfacecenter", {i(-1)}, {vec(0, 0, 0)}},
        {"getsurfacenormal", {i(0)}, {vec(normal.x, normal.y, normal.z)}},
        // Light values, and red, green and blue only where they are kept.
        {"getsurfacevertexlight", {i(0), i(3)}, {f(hall[3])}},
        {"getsurfacevertexlight", {i(0), i(4)}, {f(-1)}},
        {"setsurfacevertexlight", {i(9), i(1), f(0.25f)}, {}},
        {"getsurfacevertexlight", {i(9), i(1)}, {f(0.25f)}},
        {"getsurfacevertexlightrgb", {i(0), i(1)}, {vec(hall[5], hall[9], hall[13])}},
        {"setsurfacevertexlightrgb", {i(0), i(1), vec(0.1f, 0.2f, 0.3f)}, {}},
        {"getsurfacevertexlightrgb", {i(0), i(1)}, {vec(0.1f, 0.2f, 0.3f)}},
        {"getsurfacevertexlightrgb", {i(9), i(0)}, {vec(-1, -1, -1)}},
        {"setsurfacevertexlightrgb", {i(9), i(0), vec(5, 5, 5)}, {}},
        {"getsurfacevertexlightrgb", {i(0), i(4)}, {vec(-1, -1, -1)}},
        // Extra light: at once, refused below 0, or a ramp left to the tick.
        {"getsurfacelight", {i(-1)}, {}},
        {"setsurfacelight", {i(0), f(0.5f), f(0)}, {}},
        {"surfacelight", {i(0), f(-1), f(0)}, {}},
        {"setsurfacelight", {i(0), f(1.0f), f(2)}, {}},
        {"getsurfacelight", {i(0)}, {f(0.5f)}},
    });
    EXPECT_NE(veskAnimate_FindSurfaceAnim(&w->surfaces[0]), nullptr);
    // The swing starts at the low light; the high must not be below it.
    const std::vector<tCogValue> swing = call("surfacelightanim", {i(2), f(0.2f), f(0.8f), f(1)});
    ASSERT_EQ(swing.size(), 1u);
    const tAnimation* slot = veskAnimate_GetById(swing[0].i);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->target, 0.8f);
    EXPECT_EQ(w->surfaces[2].face.extraLight, 0.2f);
    expectCalls({
        {"surfacelightanim", {i(3), f(0.8f), f(0.2f), f(1)}, {i(-1)}},
        {"surfacelightanim", {i(3), f(0.2f), f(0.8f), f(0)}, {i(-1)}},
    });
}

TEST_F(veskCogVerbsSurfaceLevelTest, MaterialsCelsAndSlides) {
    expectCalls({
        {"getsurfacemat", {i(1)}, {i(1)}},
        {"getsurfacemat", {i(6)}, {i(-1)}},
        {"setsurfacecel", {i(1), i(1)}, {i(-1)}},
        {"getsurfacecel", {i(1)}, {i(1)}},
        // The new material has one cel: cel 1 becomes the material's own.
        {"setsurfacemat", {i(1), i(0)}, {i(1)}},
        {"getsurfacecel", {i(1)}, {i(-1)}},
        {"getsurfacemat", {i(1)}, {i(0)}},
        // No material: nothing is drawn.
        {"setsurfacemat", {i(2), i(-1)}, {i(0)}},
        {"getfacegeomode", {i(2)}, {i(0)}},
        {"getsurfacecel", {i(2)}, {i(-1)}},
        {"setsurfacemat", {i(-1), i(0)}, {i(-1)}},
        {"slidewall", {i(6), vec(1, 0, 0), f(1)}, {i(-1)}},
        {"slidewall", {i(3), i(5), f(1)}, {i(-1)}},
        {"sethorizonskyoffset", {vec(1, 2, 3)}, {}},
        {"gethorizonskyoffset", {}, {vec(1, 2, 0)}},
        {"setceilingskyoffset", {vec(-4, 5, 6)}, {}},
        {"getceilingskyoffset", {}, {vec(-4, 5, 0)}},
    });
    EXPECT_EQ(w->horizonSkyOffset.x, 1.0f);
    // A slide's velocity is the direction times speed times 0.1, unnormalised.
    const std::vector<tCogValue> slide = call("slidesurface", {i(3), vec(0, 0, 2), f(5)});
    ASSERT_EQ(slide.size(), 1u);
    const tAnimation* slot = veskAnimate_GetById(slide[0].i);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->surface, &w->surfaces[3]);
    EXPECT_FLOAT_EQ(slot->direction.z, 1.0f);
    const std::vector<tCogValue> sky = call("slideceilingsky", {f(1), f(2)});
    ASSERT_EQ(sky.size(), 1u);
    slot = veskAnimate_GetById(sky[0].i);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->flags & ANIM_CEILING_SKY);
}

// Modes the fillers cannot draw are brought into their range: geometry
// 0..4, textured only with texture vertices, none without material; no
// negative lighting or texture mode.
TEST_F(veskCogVerbsSurfaceLevelTest, FlagsAndRenderModes) {
    const struct {
        const char* verb;
        int surface, mode, stored;
    } modes[] = {
        {"setfacegeomode", 0, 7, 4},    {"setfacegeomode", 0, -2, 0},  {"setfacegeomode", 0, 2, 2},
        {"setfacegeomode", 10, 4, 3},   {"setfacegeomode", 10, 9, 3},  {"setfacegeomode", 6, 4, 0},
        {"setfacelightmode", 0, -3, 0}, {"setfacelightmode", 0, 2, 2}, {"setfacetexmode", 0, -1, 0},
        {"setfacetexmode", 0, 1, 1},
    };
    for (const auto& m : modes) {
        call(m.verb, {i(m.surface), i(m.mode)});
        const char* get = m.verb[7] == 'g'   ? "getfacegeomode"
                          : m.verb[7] == 'l' ? "getfacelightmode"
                                             : "getfacetexmode";
        EXPECT_EQ(text(call(get, {i(m.surface)})), text({i(m.stored)})) << m.verb << " " << m.mode;
    }
    const uint32_t coloured = SURFACE_COLORED_LIGHT;
    expectCalls({
        // The coloured-light flag only where four light blocks are kept.
        {"setsurfaceflags", {i(9), i((int32_t)coloured | 0x80)}, {}},
        {"getsurfaceflags", {i(9)}, {i(0x85)}},
        {"clearsurfaceflags", {i(0), i((int32_t)coloured)}, {}},
        {"getsurfaceflags", {i(0)}, {i(0x5)}},
        {"setsurfaceflags", {i(0), i((int32_t)coloured)}, {}},
        {"getsurfaceflags", {i(0)}, {i((int32_t)coloured | 0x5)}},
        {"getsurfaceflags", {i(-1)}, {i(-1)}},
        // Adjoin flags: nothing pushed for a surface without adjoin.
        {"getadjoinflags", {i(0)}, {}},
        {"getadjoinflags", {i(-1)}, {i(-1)}},
        {"setadjoinflags", {i(6), i(0x10)}, {}},
        {"clearadjoinflags", {i(6), i(0x1)}, {}},
        {"getadjoinflags", {i(6)}, {i((int32_t)((w->surfaces[6].adjoin->flags | 0x10) & ~1u))}},
        {"setfacetype", {i(0), i(0x2)}, {}},
        {"clearfacetype", {i(0), i(0x1)}, {}},
        {"getfacetype", {i(0)}, {i((int32_t)((w->surfaces[0].face.flags | 2) & ~1u))}},
    });
}

} // namespace
