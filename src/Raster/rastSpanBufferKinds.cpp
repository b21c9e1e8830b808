// The span buffer's polygon kinds: for each, the setup that fills the span
// polygon, the edge setup that builds its edges, and the
// emitter that draws its span list. Kinds of one shape are one template; the
// named functions are its instances.
#include <cstring>

#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastGradient.h"
#include "Raster/Common/rastRound.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastSpanBufferSpans.h"
#include "Render/gfxColormap.h"
#include "Render/gfxMaterial.h"

namespace {

// ---------------------------------------------------------------------------
// Edges.

// The part every edge setup shares: which way the edge runs, its lines and
// the pre-step from the upper vertex down to the first line's centre.
struct EdgeFrame {
    int32_t upper, lower;
    float pre; // 0 <= pre < 1
    float r;   // 1 / (lower y - upper y); set when the edge has more than one line
};

// False when the edge covers no line. Lines are y with ceil(upper y) <= y <
// ceil(lower y): a vertex on a line starts its edge there, an edge ending on
// it does not cover it.
inline bool frameEdge(tSpanEdge* e, const tSpanPoly* p, int32_t a, int32_t b, EdgeFrame* f) {
    const tVector3* v = p->drawPoly->vertices;
    int32_t ya = stdMath_CeilToInt(v[a].y), yb = stdMath_CeilToInt(v[b].y);
    if (ya == yb) return false;
    if (yb > ya) {
        e->opening = 1;
        f->upper = a;
        f->lower = b;
        e->firstLine = ya;
        e->lineCount = yb - ya;
    } else {
        e->opening = 0;
        f->upper = b;
        f->lower = a;
        e->firstLine = yb;
        e->lineCount = ya - yb;
    }
    f->pre = (float)e->firstLine - v[f->upper].y;
    f->r = e->lineCount > 1 ? 1.0f / (v[f->lower].y - v[f->upper].y) : 0.0f;
    // What the kind does not carry stays where it is.
    e->xStep = e->u = e->uStep = e->v = e->vStep = e->light = e->lightStep = 0;
    e->invZ = e->invZStep = e->uOverZ = e->uOverZStep = e->vOverZ = e->vOverZStep = 0.0f;
    e->zero = e->zeroStep = 0.0f;
    return true;
}

// A 16.16 attribute along an edge: start on the first line and step per line,
// or the upper vertex's value unstepped for an edge of one line.
inline void edgeAttr(const tSpanEdge* e, const EdgeFrame& f, float upper, float lower,
                     int32_t* start, int32_t* step) {
    if (e->lineCount == 1) {
        *start = rastFixed_FromFloat(upper);
        return;
    }
    float s = (lower - upper) * f.r;
    *step = rastFixed_FromFloat(s);
    *start = rastFixed_FromFloat(s * f.pre + upper);
}

// Untextured and affine edges: x, 1/z, with kTex u and v (16.16 texels of
// level 0), with kGouraud the light.
template <bool kGouraud, bool kTex>
int edgeSetupLinear(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    EdgeFrame f;
    if (!frameEdge(e, p, a, b, &f)) return 0;
    const tDrawPoly* dp = p->drawPoly;
    const tVector3* v = dp->vertices;
    edgeAttr(e, f, v[f.upper].x, v[f.lower].x, &e->x, &e->xStep);
    if constexpr (kTex) {
        const tVector2* t = dp->texVertices;
        edgeAttr(e, f, t[f.upper].x, t[f.lower].x, &e->u, &e->uStep);
        edgeAttr(e, f, t[f.upper].y, t[f.lower].y, &e->v, &e->vStep);
    }
    if constexpr (kGouraud)
        edgeAttr(e, f, dp->intensities[f.upper], dp->intensities[f.lower], &e->light,
                 &e->lightStep);
    float zu = p->invZ[f.upper];
    if (e->lineCount == 1) {
        e->invZ = zu;
    } else {
        e->invZStep = (p->invZ[f.lower] - zu) * f.r;
        e->invZ = f.pre * e->invZStep + zu;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Setups.

void setInvZ(tSpanPoly* p) {
    const tDrawPoly* dp = p->drawPoly;
    for (uint32_t k = 0; k < dp->numVertices; ++k) p->invZ[k] = 1.0f / dp->vertices[k].z;
}

void setupPlain(tSpanPoly* p, uint32_t color, int gouraud, tSpanEdgeSetup edgeSetup,
                tSpanEmit emit) {
    setInvZ(p);
    p->kind = SPANKIND_UNTEXTURED;
    p->gouraud = gouraud;
    p->color = color;
    p->edgeSetup = edgeSetup;
    p->emit = emit;
}

// ---------------------------------------------------------------------------
// Emitters of the untextured kinds.

inline uint8_t* pixelRow8(const tSpanDrawState& st, int32_t y) {
    return st.pixels + (int64_t)y * st.stride;
}

inline uint16_t* pixelRow16(const tSpanDrawState& st, int32_t y) {
    return (uint16_t*)st.pixels + (int64_t)y * (st.stride >> 1);
}

// The depth behind every span, each stepped by its own line's gradient.
void writeDepths(const tSpanPoly* p, tSpanDrawState& st) {
    if (!st.depth) return;
    void (*fill)(const tSpan&, const tSpanDrawState&) =
        st.depthShift == 6 ? rastSpanBuffer_WriteDepth6 : rastSpanBuffer_WriteDepth;
    for (const tSpan* s = p->spanHead; s; s = s->next) {
        st.zStepFixed = s->zStepFixed;
        fill(*s, st);
    }
}

// The colour of a wireframe or solid polygon on the target: its index, or on
// 16-bit targets that index at full light.
void setSolidColor(const tSpanPoly* p, tSpanDrawState& st) {
    st.solidColor = (uint8_t)(p->color & 0xFF);
    if (st.bpp == 16)
        st.solidColor16 = p->drawPoly->colormap->colorTable16[63 * 256 + st.solidColor];
}

template <bool kGouraud> void emitSolid(tSpanPoly* p) {
    tSpanDrawState& st = rastSpanBuffer_drawState;
    st.zStepFixed = p->invZDxFixed;
    if constexpr (!kGouraud) {
        setSolidColor(p, st);
        if (st.bpp == 8) {
            for (const tSpan* s = p->spanHead; s; s = s->next)
                memset(pixelRow8(st, s->y) + s->x, st.solidColor, (size_t)s->count);
        } else if (st.bpp == 16) {
            const uint16_t c = st.solidColor16;
            for (const tSpan* s = p->spanHead; s; s = s->next) {
                uint16_t* d = pixelRow16(st, s->y) + s->x;
                const int32_t n = s->count;
                for (int32_t i = 0; i < n; ++i) d[i] = c;
            }
        }
    } else {
        const uint32_t c = p->color & 0xFF;
        // Loop values in locals: the stores may alias whatever a pointer
        // reaches.
        if (st.bpp == 8) {
            const uint8_t* rows = st.lightRow = p->lightRow;
            for (const tSpan* s = p->spanHead; s; s = s->next) {
                uint8_t* d = pixelRow8(st, s->y) + s->x;
                uint32_t l = (uint32_t)s->light;
                const uint32_t dl = (uint32_t)s->lightStep;
                const int32_t n = s->count;
                for (int32_t i = 0; i < n; ++i, l += dl)
                    d[i] = rows[rastFixed_LightRow((int32_t)l) * 256 + c];
            }
        } else if (st.bpp == 16) {
            const uint16_t* rows = st.colorRow16 = p->colorRow16;
            for (const tSpan* s = p->spanHead; s; s = s->next) {
                uint16_t* d = pixelRow16(st, s->y) + s->x;
                uint32_t l = (uint32_t)s->light;
                const uint32_t dl = (uint32_t)s->lightStep;
                const int32_t n = s->count;
                for (int32_t i = 0; i < n; ++i, l += dl)
                    d[i] = rows[rastFixed_LightRow((int32_t)l) * 256 + c];
            }
        }
    }
    writeDepths(p, st);
}

// ---------------------------------------------------------------------------
// Textured edges.

// Perspective opening edges carry 1/z, u/z and v/z down the polygon's left
// side; closing edges only x (and the light).
//
// The slope of x divides by the edge's height for unlit and flat edges and
// multiplies by its reciprocal for gouraud ones. 1/z, u/z and v/z start at
// the edge's exact crossing of the first line, from the plane gradients.
template <bool kGouraud> int edgeSetupPersp(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    EdgeFrame f;
    if (!frameEdge(e, p, a, b, &f)) return 0;
    const tDrawPoly* dp = p->drawPoly;
    const tVector3& up = dp->vertices[f.upper];
    const tVector3& lo = dp->vertices[f.lower];
    float xStart = up.x;
    if (e->lineCount == 1) {
        e->x = rastFixed_FromFloat(up.x);
        if constexpr (kGouraud) e->light = rastFixed_FromFloat(dp->intensities[f.upper]);
    } else {
        float slope = kGouraud ? (lo.x - up.x) * f.r : (lo.x - up.x) / (lo.y - up.y);
        xStart = slope * f.pre + up.x;
        e->xStep = rastFixed_FromFloat(slope);
        e->x = rastFixed_FromFloat(xStart);
        if (e->opening) {
            e->invZStep = slope * p->invZDx + p->invZDy;
            e->uOverZStep = slope * p->uOverZDx + p->uOverZDy;
            e->vOverZStep = slope * p->vOverZDx + p->vOverZDy;
        }
        if constexpr (kGouraud) {
            float l0 = dp->intensities[f.upper], l1 = dp->intensities[f.lower];
            float step = f.r * (l1 - l0);
            e->lightStep = rastFixed_FromFloat(step);
            e->light = rastFixed_FromFloat(f.pre * step + l0);
        }
    }
    if (e->opening) {
        // A one-line edge moves down to the line along y only.
        float dx = xStart - up.x;
        e->invZ = p->invZ[f.upper] + dx * p->invZDx + f.pre * p->invZDy;
        e->uOverZ = p->uOverZ[f.upper] + dx * p->uOverZDx + f.pre * p->uOverZDy;
        e->vOverZ = p->vOverZ[f.upper] + dx * p->vOverZDx + f.pre * p->vOverZDy;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Textured setups and emitters.

// The gradient setup's view of the polygon.
tGradientIn gradientIn(const tSpanPoly* p, const tMaterialTexture* tex) {
    const tDrawPoly* dp = p->drawPoly;
    return {dp->vertices,
            dp->texVertices,
            (int32_t)dp->numVertices,
            (int32_t)dp->topVertex,
            (int32_t)dp->bottomVertex,
            dp->minDepth,
            (int32_t)tex->numLevels - 1};
}

void setupGradients(tSpanPoly* p, const tGradientOut& g) {
    p->mipLevel = g.mipLevel;
    p->uBias = g.uBias;
    p->vBias = g.vBias;
}

template <bool kPersp, int kLight>
void setupTextured(tSpanPoly* p, tMaterialCel* cel, float light, tSpanEdgeSetup edgeSetup,
                   tSpanEmit emit) {
    const tMaterialTexture* tex = cel->texture;
    tGradientOut g;
    tGradientIn in = gradientIn(p, tex);
    if constexpr (kPersp) {
        rastGradient_Persp<true>(in, p->invZ, p->uOverZ, p->vOverZ, &g);
        p->invZDx = g.invZDx, p->invZDy = g.invZDy;
        p->uOverZDx = g.uOverZDx, p->uOverZDy = g.uOverZDy;
        p->vOverZDx = g.vOverZDx, p->vOverZDy = g.vOverZDy;
        p->invZDxFixed = g.invZDxFixed;
        p->invZDx16 = 16.0f * p->invZDx;
        p->uOverZDx16 = 16.0f * p->uOverZDx;
        p->vOverZDx16 = 16.0f * p->vOverZDx;
    } else {
        setInvZ(p);
        rastGradient_Affine<true>(in, &g);
    }
    setupGradients(p, g);
    const int32_t m = p->mipLevel;
    const tVBuffer* level = tex->levels[m];
    p->texels = level->pixels;
    p->levelStride = level->format.strideBytes;
    p->widthShift = (int32_t)tex->widthShift - m;
    p->uMask = (int32_t)((tex->uMask >> m) << 16);
    p->vMask = (int32_t)((tex->vMask >> m) << p->widthShift);

    const tColormap* cm = p->drawPoly->colormap;
    const int32_t bpp = rastSpanBuffer_drawState.bpp;
    if (bpp == 8 && kLight == RASTLIGHT_FLAT)
        p->lightRow = cm->lightTable + rastFixed_FlatRow(light) * 256;
    if (bpp == 8 && kLight == RASTLIGHT_GOURAUD) p->lightRow = cm->lightTable;
    if (bpp == 16) {
        int32_t row = kLight == RASTLIGHT_UNLIT  ? 63
                      : kLight == RASTLIGHT_FLAT ? rastFixed_FlatRow(light)
                                                 : 0;
        p->colorRow16 = cm->colorTable16 + row * 256;
    }
    p->kind = kPersp ? SPANKIND_PERSP : SPANKIND_AFFINE;
    p->gouraud = kLight == RASTLIGHT_GOURAUD;
    p->edgeSetup = edgeSetup;
    p->emit = emit;
}

// The polygon's values for its span routines.
void copyTexturedState(const tSpanPoly* p, tSpanDrawState& st) {
    st.texels = p->texels;
    st.mipLevel = p->mipLevel;
    st.widthShift = p->widthShift;
    st.uMask = p->uMask;
    st.vMask = p->vMask;
    st.uBias = p->uBias;
    st.vBias = p->vBias;
    st.levelStride = p->levelStride;
    st.zStepFixed = p->invZDxFixed;
    st.zStep = p->invZDx;
    st.uzStep = p->uOverZDx;
    st.vzStep = p->vOverZDx;
    st.zStep16 = p->invZDx16;
    st.uzStep16 = p->uOverZDx16;
    st.vzStep16 = p->vOverZDx16;
    st.lightRow = p->lightRow;
    st.colorRow16 = p->colorRow16;
}

// Opaque: the drawer for the level's width, every span, then the depth (the
// perspective drawers write each span's depth after its pixels). Targets of
// other depths get neither.
template <int kKind, int kLight> void emitTextured(tSpanPoly* p) {
    tSpanDrawState& st = rastSpanBuffer_drawState;
    const tSpanDrawer* family = rastSpanBufferSpans_Family(kKind, st.bpp, kLight);
    if (!family) return;
    copyTexturedState(p, st);
    st.spanDrawer = family[rastTexel_Member(st.levelStride)];
    if (kKind == SPANKIND_PERSP) {
        // The drawer of the same width for the whole list at once.
        const tSpanListDrawer draw =
            rastSpanBufferSpans_PerspLists(st.bpp, kLight)[rastTexel_Member(st.levelStride)];
        if (st.bpp == 8) {
            // Their divides, products and sums round toward zero.
            tRastTowardZero rounding;
            draw(p->spanHead, st);
        } else {
            draw(p->spanHead, st);
        }
        return;
    }
    for (const tSpan* s = p->spanHead; s; s = s->next) st.spanDrawer(*s, st);
    if (kKind != SPANKIND_PERSP) writeDepths(p, st);
}

// Colour-keyed: the key span of the mode draws and writes depth itself.
template <int kKind, int kLight> void emitKeyed(tSpanPoly* p) {
    tSpanDrawState& st = rastSpanBuffer_drawState;
    tSpanDrawer span = rastSpanBufferSpans_KeySpan(kKind, st.bpp, kLight);
    if (!span) return;
    copyTexturedState(p, st);
    for (const tSpan* s = p->spanHead; s; s = s->next) {
        st.zStepFixed = s->zStepFixed;
        span(*s, st);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The untextured kinds by name.

int rastSpanBuffer_EdgeSetupWire(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupLinear<false, false>(e, p, a, b);
}

int rastSpanBuffer_EdgeSetupSolid(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupLinear<false, false>(e, p, a, b);
}

int rastSpanBuffer_EdgeSetupSolidFlat(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupLinear<false, false>(e, p, a, b);
}

int rastSpanBuffer_EdgeSetupSolidGouraud(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupLinear<true, false>(e, p, a, b);
}

void rastSpanBuffer_SetupWire(tSpanPoly* p, tMaterialCel* cel) {
    setupPlain(p, gfxMaterial_GetCelColor(cel), 0, rastSpanBuffer_EdgeSetupWire,
               rastSpanBuffer_EmitWire);
}

void rastSpanBuffer_SetupSolid(tSpanPoly* p, tMaterialCel* cel) {
    setupPlain(p, gfxMaterial_GetCelColor(cel), 0, rastSpanBuffer_EdgeSetupSolid,
               rastSpanBuffer_EmitSolid);
}

void rastSpanBuffer_SetupFlatSolid(tSpanPoly* p, tMaterialCel* cel, float light) {
    const uint8_t* table = p->drawPoly->colormap->lightTable;
    setupPlain(p, table[rastFixed_FlatRow(light) * 256 + gfxMaterial_GetCelColor(cel)], 0,
               rastSpanBuffer_EdgeSetupSolidFlat, rastSpanBuffer_EmitSolidFlat);
}

void rastSpanBuffer_SetupSolidGouraud(tSpanPoly* p, tMaterialCel* cel) {
    setupPlain(p, gfxMaterial_GetCelColor(cel), 1, rastSpanBuffer_EdgeSetupSolidGouraud,
               rastSpanBuffer_EmitSolidGouraud);
    const tColormap* cm = p->drawPoly->colormap;
    int32_t bpp = rastSpanBuffer_drawState.bpp;
    if (bpp == 8) p->lightRow = cm->lightTable;
    if (bpp == 16) p->colorRow16 = cm->colorTable16;
}

// Only the two end pixels of each span: the outline of what is visible. No
// depth.
void rastSpanBuffer_EmitWire(tSpanPoly* p) {
    tSpanDrawState& st = rastSpanBuffer_drawState;
    if (st.bpp != 8 && st.bpp != 16) return;
    setSolidColor(p, st);
    for (const tSpan* s = p->spanHead; s; s = s->next) {
        int32_t last = s->x + s->count - 1;
        if (st.bpp == 8) {
            uint8_t* row = pixelRow8(st, s->y);
            row[s->x] = row[last] = st.solidColor;
        } else {
            uint16_t* row = pixelRow16(st, s->y);
            row[s->x] = row[last] = st.solidColor16;
        }
    }
}

void rastSpanBuffer_EmitSolid(tSpanPoly* p) {
    emitSolid<false>(p);
}

void rastSpanBuffer_EmitSolidFlat(tSpanPoly* p) {
    emitSolid<false>(p);
}

void rastSpanBuffer_EmitSolidGouraud(tSpanPoly* p) {
    emitSolid<true>(p);
}

// ---------------------------------------------------------------------------
// The textured kinds by name.

void rastSpanBuffer_SetupAffine(tSpanPoly* p, int32_t highest) {
    tMaterialTexture tex = {};
    tex.numLevels = (uint32_t)(highest + 1);
    tGradientOut g;
    setInvZ(p);
    rastGradient_Affine<true>(gradientIn(p, &tex), &g);
    setupGradients(p, g);
}

void rastSpanBuffer_SetupPersp(tSpanPoly* p, int32_t highest) {
    tMaterialTexture tex = {};
    tex.numLevels = (uint32_t)(highest + 1);
    tGradientOut g;
    rastGradient_Persp<true>(gradientIn(p, &tex), p->invZ, p->uOverZ, p->vOverZ, &g);
    setupGradients(p, g);
    p->invZDx = g.invZDx, p->invZDy = g.invZDy;
    p->uOverZDx = g.uOverZDx, p->uOverZDy = g.uOverZDy;
    p->vOverZDx = g.vOverZDx, p->vOverZDy = g.vOverZDy;
    p->invZDxFixed = g.invZDxFixed;
}

int rastSpanBuffer_EdgeSetupAffineUnlit(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupLinear<false, true>(e, p, a, b);
}
int rastSpanBuffer_EdgeSetupAffineFlat(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupLinear<false, true>(e, p, a, b);
}
int rastSpanBuffer_EdgeSetupAffineGouraud(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupLinear<true, true>(e, p, a, b);
}
int rastSpanBuffer_EdgeSetupPerspUnlit(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupPersp<false>(e, p, a, b);
}
int rastSpanBuffer_EdgeSetupPerspFlat(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupPersp<false>(e, p, a, b);
}
int rastSpanBuffer_EdgeSetupPerspGouraud(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupPersp<true>(e, p, a, b);
}

void rastSpanBuffer_EmitAffineUnlit(tSpanPoly* p) {
    emitTextured<SPANKIND_AFFINE, RASTLIGHT_UNLIT>(p);
}
void rastSpanBuffer_EmitAffineFlat(tSpanPoly* p) {
    emitTextured<SPANKIND_AFFINE, RASTLIGHT_FLAT>(p);
}
void rastSpanBuffer_EmitAffineGouraud(tSpanPoly* p) {
    emitTextured<SPANKIND_AFFINE, RASTLIGHT_GOURAUD>(p);
}
void rastSpanBuffer_EmitAffineUnlitKey(tSpanPoly* p) {
    emitKeyed<SPANKIND_AFFINE, RASTLIGHT_UNLIT>(p);
}
void rastSpanBuffer_EmitAffineFlatKey(tSpanPoly* p) {
    emitKeyed<SPANKIND_AFFINE, RASTLIGHT_FLAT>(p);
}
void rastSpanBuffer_EmitAffineGouraudKey(tSpanPoly* p) {
    emitKeyed<SPANKIND_AFFINE, RASTLIGHT_GOURAUD>(p);
}
void rastSpanBuffer_EmitPerspUnlit(tSpanPoly* p) {
    emitTextured<SPANKIND_PERSP, RASTLIGHT_UNLIT>(p);
}
void rastSpanBuffer_EmitPerspFlat(tSpanPoly* p) {
    emitTextured<SPANKIND_PERSP, RASTLIGHT_FLAT>(p);
}
void rastSpanBuffer_EmitPerspGouraud(tSpanPoly* p) {
    emitTextured<SPANKIND_PERSP, RASTLIGHT_GOURAUD>(p);
}
void rastSpanBuffer_EmitPerspUnlitKey(tSpanPoly* p) {
    emitKeyed<SPANKIND_PERSP, RASTLIGHT_UNLIT>(p);
}
void rastSpanBuffer_EmitPerspFlatKey(tSpanPoly* p) {
    emitKeyed<SPANKIND_PERSP, RASTLIGHT_FLAT>(p);
}
void rastSpanBuffer_EmitPerspGouraudKey(tSpanPoly* p) {
    emitKeyed<SPANKIND_PERSP, RASTLIGHT_GOURAUD>(p);
}

void rastSpanBuffer_SetupAffineUnlit(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<false, RASTLIGHT_UNLIT>(p, cel, 0, rastSpanBuffer_EdgeSetupAffineUnlit,
                                          rastSpanBuffer_EmitAffineUnlit);
}
void rastSpanBuffer_SetupAffineUnlitKey(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<false, RASTLIGHT_UNLIT>(p, cel, 0, rastSpanBuffer_EdgeSetupAffineUnlit,
                                          rastSpanBuffer_EmitAffineUnlitKey);
}
void rastSpanBuffer_SetupAffineFlat(tSpanPoly* p, tMaterialCel* cel, float light) {
    setupTextured<false, RASTLIGHT_FLAT>(p, cel, light, rastSpanBuffer_EdgeSetupAffineFlat,
                                         rastSpanBuffer_EmitAffineFlat);
}
void rastSpanBuffer_SetupAffineFlatKey(tSpanPoly* p, tMaterialCel* cel, float light) {
    setupTextured<false, RASTLIGHT_FLAT>(p, cel, light, rastSpanBuffer_EdgeSetupAffineFlat,
                                         rastSpanBuffer_EmitAffineFlatKey);
}
void rastSpanBuffer_SetupAffineGouraud(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<false, RASTLIGHT_GOURAUD>(p, cel, 0, rastSpanBuffer_EdgeSetupAffineGouraud,
                                            rastSpanBuffer_EmitAffineGouraud);
}
void rastSpanBuffer_SetupAffineGouraudKey(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<false, RASTLIGHT_GOURAUD>(p, cel, 0, rastSpanBuffer_EdgeSetupAffineGouraud,
                                            rastSpanBuffer_EmitAffineGouraudKey);
}
void rastSpanBuffer_SetupPerspUnlit(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<true, RASTLIGHT_UNLIT>(p, cel, 0, rastSpanBuffer_EdgeSetupPerspUnlit,
                                         rastSpanBuffer_EmitPerspUnlit);
}
void rastSpanBuffer_SetupPerspUnlitKey(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<true, RASTLIGHT_UNLIT>(p, cel, 0, rastSpanBuffer_EdgeSetupPerspUnlit,
                                         rastSpanBuffer_EmitPerspUnlitKey);
}
void rastSpanBuffer_SetupPerspFlat(tSpanPoly* p, tMaterialCel* cel, float light) {
    setupTextured<true, RASTLIGHT_FLAT>(p, cel, light, rastSpanBuffer_EdgeSetupPerspFlat,
                                        rastSpanBuffer_EmitPerspFlat);
}
void rastSpanBuffer_SetupPerspFlatKey(tSpanPoly* p, tMaterialCel* cel, float light) {
    setupTextured<true, RASTLIGHT_FLAT>(p, cel, light, rastSpanBuffer_EdgeSetupPerspFlat,
                                        rastSpanBuffer_EmitPerspFlatKey);
}
void rastSpanBuffer_SetupPerspGouraud(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<true, RASTLIGHT_GOURAUD>(p, cel, 0, rastSpanBuffer_EdgeSetupPerspGouraud,
                                           rastSpanBuffer_EmitPerspGouraud);
}
void rastSpanBuffer_SetupPerspGouraudKey(tSpanPoly* p, tMaterialCel* cel) {
    setupTextured<true, RASTLIGHT_GOURAUD>(p, cel, 0, rastSpanBuffer_EdgeSetupPerspGouraud,
                                           rastSpanBuffer_EmitPerspGouraudKey);
}
