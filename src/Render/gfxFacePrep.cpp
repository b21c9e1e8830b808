/*
 * Turns one indexed face into a compact polygon. The gathering entry points differ in frustum and
 * light source and meet in prepare, which maps the modes to a Kind, copies that Kind's attributes
 * into the caller's arrays and, when given a frustum, clips them there. gfxFacePrep_ClipVerts goes
 * straight to clipping for a list that is already compact. A rejected face comes back with a count
 * of 0 and no other error signal, so callers have to test the count.
 */
#include "Render/gfxFacePrep.h"

#include "Render/gfxCamera.h"
#include "Render/gfxClip.h"

namespace {

// The attribute sets a face can carry, each with its own clipper.
enum class Kind { kNone, kPoints, kFill, kLight, kRGB, kTex, kTexLight, kTexRGB };

// How light is formed: one value, or three channels whose source arrays are
// indexed by position in the face or by vertex index.
enum class Light { kOne, kRGBByPosition, kRGBByVertex };

Kind kindOf(int geometryMode, int lightingMode, Light light) {
    bool rgb = light != Light::kOne;
    switch (geometryMode) {
    case 0:
        return Kind::kFill; // gathered and clipped, then drawn as nothing
    case 1:
    case 2:
        return Kind::kPoints;
    case 3:
        if (lightingMode >= 0 && lightingMode <= 2) return Kind::kFill;
        if (lightingMode == 3) return rgb ? Kind::kRGB : Kind::kLight;
        return Kind::kNone;
    case 4:
        if (lightingMode >= 0 && lightingMode <= 2) return Kind::kTex;
        if (lightingMode == 3) return rgb ? Kind::kTexRGB : Kind::kTexLight;
        return Kind::kNone;
    default:
        return Kind::kNone;
    }
}

inline float clamp01(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// The template arguments settle at compile time which attributes are copied, so the loop carries
// no tests for unused ones. Output is written by position in the face, so dst needs no index
// lists. Its arrays must be separate from the source's, because a later vertex may still read a
// source element that an earlier write would have replaced.
template <bool kTex, int kChannels>
void gather(const tVertexList* src, tVertexList* dst, Light light, float offsetU, float offsetV) {
    uint32_t n = src->count;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t v = src->vertexIndices[i];
        dst->positions[i] = src->positions[v];
        if constexpr (kTex) {
            // A face whose material is not textured has no texture-vertex
            // list even when its geometry mode asks for texturing; the draw
            // list then fills it as a solid, so the coordinates are unused.
            if (src->texVertexIndices) {
                const tVector2& t = src->texVertices[src->texVertexIndices[i]];
                dst->texVertices[i] = {t.x + offsetU, t.y + offsetV};
            } else {
                dst->texVertices[i] = {offsetU, offsetV};
            }
        }
        if constexpr (kChannels == 1) {
            // Shared light is found by vertex index, extra light by position in the face. A base
            // of 0.75 with 0.5 extra makes 1.25, which is stored as 1.
            float level = src->intensities[v];
            if (src->extraIntensities) level += src->extraIntensities[i];
            dst->intensities[i] = clamp01(level);
        }
        if constexpr (kChannels == 3) {
            // For a face with vertex indices 7, 2, 5, the second vertex reads colour 2 by vertex
            // index but colour 1 by position. The base intensity is taken by vertex index either
            // way.
            int32_t k = light == Light::kRGBByVertex ? v : (int32_t)i;
            float base = src->intensities[v];
            dst->red[i] = clamp01(src->red[k] + base);
            dst->green[i] = clamp01(src->green[k] + base);
            dst->blue[i] = clamp01(src->blue[k] + base);
        }
    }
    dst->count = n;
}

// Picks the gather instance for a Kind known only at run time. kPoints and kFill copy the same
// data and part ways later, in clipKind's choice of clipper.
void gatherKind(Kind kind, const tVertexList* src, tVertexList* dst, Light light, float u,
                float v) {
    switch (kind) {
    case Kind::kPoints:
    case Kind::kFill:
        gather<false, 0>(src, dst, light, u, v);
        break;
    case Kind::kLight:
        gather<false, 1>(src, dst, light, u, v);
        break;
    case Kind::kRGB:
        gather<false, 3>(src, dst, light, u, v);
        break;
    case Kind::kTex:
        gather<true, 0>(src, dst, light, u, v);
        break;
    case Kind::kTexLight:
        gather<true, 1>(src, dst, light, u, v);
        break;
    case Kind::kTexRGB:
        gather<true, 3>(src, dst, light, u, v);
        break;
    case Kind::kNone:
        // The arrays of dst keep their old contents here; only the count tells that there is no
        // polygon.
        dst->count = 0;
        break;
    }
}

// Clips a list in place with the clipper of its attribute set and the
// current camera's projection. There is no orthographic three-channel
// clipper; no camera of the game is orthographic.
void clipKind(const tFrustum* f, Kind kind, tVertexList* list) {
    // Having no current camera counts as perspective.
    bool ortho = gfxCamera_pCurCamera && gfxCamera_pCurCamera->projectType == PROJECT_ORTHO;
    tVector3* pos = list->positions;
    tVector2* tex = list->texVertices;
    uint32_t n = list->count;
    switch (kind) {
    case Kind::kPoints:
        n = ortho ? gfxClip_PolyOrtho(f, pos, n) : gfxClip_PolyPersp(f, pos, n);
        break;
    case Kind::kFill:
        n = ortho ? gfxClip_PolyOrthoFill(f, pos, n) : gfxClip_PolyPerspFill(f, pos, n);
        break;
    case Kind::kLight:
        n = ortho ? gfxClip_PolyOrthoLight(f, pos, list->intensities, n)
                  : gfxClip_PolyPerspLight(f, pos, list->intensities, n);
        break;
    case Kind::kRGB:
        n = gfxClip_PolyPerspRGB(f, pos, list->red, list->green, list->blue, n);
        break;
    case Kind::kTex:
        n = ortho ? gfxClip_PolyOrthoTex(f, pos, tex, n) : gfxClip_PolyPerspTex(f, pos, tex, n);
        break;
    case Kind::kTexLight:
        n = ortho ? gfxClip_PolyOrthoTexLight(f, pos, tex, list->intensities, n)
                  : gfxClip_PolyPerspTexLight(f, pos, tex, list->intensities, n);
        break;
    case Kind::kTexRGB:
        n = gfxClip_PolyPerspTexRGB(f, pos, tex, list->red, list->green, list->blue, n);
        break;
    case Kind::kNone:
        n = 0;
        break;
    }
    // Clipping drops vertices outside the view and adds new ones where edges cross its border, so
    // the count can move either way.
    list->count = n;
}

void prepare(const tFrustum* f, int geometryMode, int lightingMode, const tVertexList* src,
             tVertexList* dst, float u, float v, Light light) {
    Kind kind = kindOf(geometryMode, lightingMode, light);
    // The result arrays hold one clipped polygon; a longer face is dropped
    // rather than written past them.
    if (src->count > GFXCLIP_MAX_VERTICES) kind = Kind::kNone;
    // Rejection must be settled before this call, because gathering writes one element per source
    // vertex without checking the room in dst.
    gatherKind(kind, src, dst, light, u, v);
    if (f && kind != Kind::kNone) clipKind(f, kind, dst);
}

} // namespace

// The unnamed int is the texture mode; it has no influence on which attributes are gathered or
// clipped.
void gfxFacePrep_ClipPoly(const tFrustum* f, int geometryMode, int lightingMode, int,
                          const tVertexList* src, tVertexList* dst, float offsetU, float offsetV) {
    prepare(f, geometryMode, lightingMode, src, dst, offsetU, offsetV, Light::kOne);
}

void gfxFacePrep_ClipPolyRGB(const tFrustum* f, int geometryMode, int lightingMode, int,
                             const tVertexList* src, tVertexList* dst, float offsetU,
                             float offsetV) {
    prepare(f, geometryMode, lightingMode, src, dst, offsetU, offsetV, Light::kRGBByPosition);
}

void gfxFacePrep_ClipPolyMesh(const tFrustum* f, int geometryMode, int lightingMode, int,
                              const tVertexList* src, tVertexList* dst, float offsetU,
                              float offsetV) {
    prepare(f, geometryMode, lightingMode, src, dst, offsetU, offsetV, Light::kRGBByVertex);
}

void gfxFacePrep_CopyPoly(int geometryMode, int lightingMode, int, const tVertexList* src,
                          tVertexList* dst, float offsetU, float offsetV) {
    // A null frustum makes prepare stop after gathering, so the vertices keep their number and
    // order.
    prepare(nullptr, geometryMode, lightingMode, src, dst, offsetU, offsetV, Light::kOne);
}

void gfxFacePrep_CopyPolyMesh(int geometryMode, int lightingMode, int, const tVertexList* src,
                              tVertexList* dst, float offsetU, float offsetV) {
    prepare(nullptr, geometryMode, lightingMode, src, dst, offsetU, offsetV, Light::kRGBByVertex);
}

// The list's index arrays are not used: element i already belongs to vertex i. Light is taken as
// one value, so lighting 3 clips the intensities and leaves the colour channels alone. A null f
// does not select plain copying here as it does in prepare.
void gfxFacePrep_ClipVerts(const tFrustum* f, int geometryMode, int lightingMode, int,
                           tVertexList* list) {
    Kind kind = kindOf(geometryMode, lightingMode, Light::kOne);
    if (list->count > GFXCLIP_MAX_VERTICES) kind = Kind::kNone;
    clipKind(f, kind, list);
}
