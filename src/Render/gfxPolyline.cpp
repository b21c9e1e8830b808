/*
 * Builds and draws a beam: a tapering side quad with a square cap at each end. gfxPolyline_Init
 * gives the side and tip faces each a material, a quad and, when textured, four texture vertices;
 * a failure there ends in gfxPolyline_FreeEntry. gfxPolyline_Draw works in view space, making the
 * quads anew on each call from the beam's two end points and sending them through
 * gfxPolyline_DrawFace. The corner order of those quads must match the order of the texture
 * vertices set in initFace.
 */
#include "Render/gfxPolyline.h"

#include <cmath>
#include <cstring>

#include "General/stdDisplay.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Render/gfxCamera.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxThing.h"

namespace {

// One beam face: its modes, material and quad, and the texture vertices
// spanning its first cel's texture (kept a hundredth of a texel inside the
// right and bottom edges so that they do not wrap).
bool initFace(tFace* face, tVector2** texVertices, const char* materialName, int32_t geometryMode,
              int32_t lightingMode, int32_t textureMode, float extraLight) {
    gfxFace_Init(face);
    face->geometryMode = geometryMode;
    face->lightingMode = lightingMode;
    face->textureMode = textureMode;
    face->extraLight = extraLight;
    face->material = gfxMaterial_Load(materialName, 0, 0);
    // A false return leaves the face as far as it got; gfxPolyline_Init does the freeing.
    if (!face->material) return false;
    const tMaterialTexture* texture;
    if (!gfxFace_BuildQuad(face, &texture)) return false;
    // A face without a texture succeeds too, and its texture vertices stay null.
    if (!texture) return true;
    auto* tv = static_cast<tVector2*>(stdPlatform_pHS->memAlloc(sizeof(tVector2) * 4));
    if (!tv) return false;
    float w = (float)texture->levels[0]->format.width;
    float h = (float)texture->levels[0]->format.height;
    // A 64 by 32 texture gives u from 0 to 63.99 and v from 0 to 31.99. Corners 0 and 1 take v 0
    // and corners 2 and 3 the far edge, so on the side quad v runs from the tip to the base.
    tv[0] = {w - 0.01f, 0.0f};
    tv[1] = {0.0f, 0.0f};
    tv[2] = {0.0f, h - 0.01f};
    tv[3] = {w - 0.01f, h - 0.01f};
    *texVertices = tv;
    return true;
}

// A camera-facing square about p, pushed a thousandth further away so that
// the side quad's ends do not fight with it.
void capSquare(tVector3 out[4], const tVector3& p, float r) {
    const float y = p.y + 0.001f;
    out[0] = {p.x - r, y, p.z - r};
    out[1] = {p.x + r, y, p.z - r};
    out[2] = {p.x + r, y, p.z + r};
    out[3] = {p.x - r, y, p.z + r};
}

} // namespace

tPolyline* gfxPolyline_New(const char* name, const char* sideMaterial, const char* tipMaterial,
                           float length, float baseRadius, float tipRadius, int32_t geometryMode,
                           int32_t lightingMode, int32_t textureMode, float extraLight) {
    auto* polyline = static_cast<tPolyline*>(stdPlatform_pHS->memAlloc(sizeof(tPolyline)));
    if (!polyline) return nullptr;
    // Also leaves an empty name when none is given.
    memset(polyline, 0, sizeof *polyline);
    if (!gfxPolyline_Init(polyline, name, sideMaterial, tipMaterial, length, baseRadius, tipRadius,
                          geometryMode, lightingMode, textureMode, extraLight)) {
        // gfxPolyline_Init has already freed what it made, so just the record is left.
        stdPlatform_pHS->memFree(polyline);
        return nullptr;
    }
    return polyline;
}

int gfxPolyline_Init(tPolyline* polyline, const char* name, const char* sideMaterial,
                     const char* tipMaterial, float length, float baseRadius, float tipRadius,
                     int32_t geometryMode, int32_t lightingMode, int32_t textureMode,
                     float extraLight) {
    if (name) stdString_Format(polyline->name, sizeof polyline->name, "%s", name);
    polyline->length = length;
    polyline->baseRadius = baseRadius;
    polyline->tipRadius = tipRadius;
    polyline->geometryMode = geometryMode;
    polyline->lightingMode = lightingMode;
    polyline->textureMode = textureMode;
    polyline->sideTexVertices = nullptr;
    polyline->tipTexVertices = nullptr;
    // Both faces start empty, so that a failure part way frees only what
    // was made.
    gfxFace_Init(&polyline->sideFace);
    gfxFace_Init(&polyline->tipFace);
    if (!initFace(&polyline->sideFace, &polyline->sideTexVertices, sideMaterial, geometryMode,
                  lightingMode, textureMode, extraLight) ||
        !initFace(&polyline->tipFace, &polyline->tipTexVertices, tipMaterial, geometryMode,
                  lightingMode, textureMode, extraLight)) {
        gfxPolyline_FreeEntry(polyline);
        return 0;
    }
    return 1;
}

void gfxPolyline_FreeEntry(tPolyline* polyline) {
    tHostServices* hs = stdPlatform_pHS;
    if (polyline->sideTexVertices) hs->memFree(polyline->sideTexVertices);
    if (polyline->tipTexVertices) hs->memFree(polyline->tipTexVertices);
    polyline->sideTexVertices = nullptr;
    polyline->tipTexVertices = nullptr;
    gfxFace_FreeEntry(&polyline->sideFace);
    gfxFace_FreeEntry(&polyline->tipFace);
}

void gfxPolyline_Free(tPolyline* polyline) {
    if (!polyline) return;
    gfxPolyline_FreeEntry(polyline);
    stdPlatform_pHS->memFree(polyline);
}

void gfxPolyline_DrawFace(tRenderThing* thing, const tFace* face, const tVector3* vertices,
                          const tVector2* texVertices) {
    gfxFace_DrawQuad(thing, face, vertices, texVertices, 0);
}

int gfxPolyline_Draw(tRenderThing* thing, const tMatrix34* placement) {
    const tCamera* camera = gfxCamera_pCurCamera;
    tPolyline* beam = thing->shown.polyline;
    if (!camera || !beam) return 0;
    tMatrix34 m;
    gfxMatrix_Multiply(&m, &camera->viewMatrix, placement);
    // The placement's origin in view space is the base of the beam; the tip lies the beam's length
    // along the owner's y axis from it.
    const tVector3 b = m.pos;
    const tVector3 along = {0.0f, beam->length, 0.0f};
    tVector3 t;
    gfxMatrix_TransformPoint(&t, &along, &m);

    tVector3 quad[4];
    capSquare(quad, t, beam->tipRadius);
    gfxPolyline_DrawFace(thing, &beam->tipFace, quad, beam->tipTexVertices);
    capSquare(quad, b, beam->baseRadius);
    gfxPolyline_DrawFace(thing, &beam->tipFace, quad, beam->tipTexVertices);

    // The side turns its broad face to the viewer: across the beam's
    // direction on screen. A beam pointing straight along the view has no
    // direction on screen, and no side to show.
    const float dx = t.x - b.x, dz = t.z - b.z;
    const float w = std::sqrt(dx * dx + dz * dz);
    // Written so that a NaN length stops here too, ahead of the division by w.
    if (!(w > 0.0f)) return 1;
    // Finds the angle, in degrees, whose cosine and sine are dz / w and -dx / w, the direction at
    // right angles to the beam. The arcsine alone covers dz of 0 or more; for the rest the next
    // line keeps the sine and flips the sign of the cosine. With dx 3 and dz -4, w is 5, the
    // arcsine about -36.9 and a becomes 216.9, so c and s are -0.8 and -0.6.
    float a = stdMath_ArcSin3(-dx / w);
    if (dz < 0.0f) a = dx > 0.0f ? 180.0f - a : -(a + 180.0f);
    float s, c;
    stdMath_SinCos(a, &s, &c);
    const float rt = beam->tipRadius, rb = beam->baseRadius;
    // The corners run round the outline without crossing, in the same direction as those of
    // capSquare. For a beam straight up the screen c is 1 and s is 0, which gives tip +x, tip -x,
    // base -x, base +x.
    quad[0] = {t.x + rt * c, t.y, t.z + rt * s};
    quad[1] = {t.x - rt * c, t.y, t.z - rt * s};
    quad[2] = {b.x - rb * c, b.y, b.z - rb * s};
    quad[3] = {b.x + rb * c, b.y, b.z + rb * s};
    gfxPolyline_DrawFace(thing, &beam->sideFace, quad, beam->sideTexVertices);
    return 1;
}
