// The span buffer's polygon kinds: for each, the setup that fills the span
// polygon, the edge setup and steppers that build and walk its edges, and the
// emitter that draws its span list. Kinds of one shape are one template; the
// named functions are its instances.
#include <cstring>

#include "Raster/Common/rastFixed.h"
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
inline bool frameEdge(tSpanEdge* e, const tSpanPoly* p, int32_t a, int32_t b, tSpanEdgeStep left,
                      tSpanEdgeStep right, EdgeFrame* f) {
    const tVector3* v = p->drawPoly->vertices;
    int32_t ya = stdMath_CeilToInt(v[a].y), yb = stdMath_CeilToInt(v[b].y);
    if (ya == yb) return false;
    if (yb > ya) {
        e->opening = 1;
        f->upper = a;
        f->lower = b;
        e->firstLine = ya;
        e->lineCount = yb - ya;
        e->step = left;
    } else {
        e->opening = 0;
        f->upper = b;
        f->lower = a;
        e->firstLine = yb;
        e->lineCount = ya - yb;
        e->step = right;
    }
    f->pre = (float)e->firstLine - v[f->upper].y;
    f->r = e->lineCount > 1 ? 1.0f / (v[f->lower].y - v[f->upper].y) : 0.0f;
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

// The untextured edges: x and 1/z, and with kGouraud the light.
template <bool kGouraud> void stepPlain(tSpanEdge* e) {
    e->x = rastFixed_Add(e->x, e->xStep);
    e->invZ += e->invZStep;
    if constexpr (kGouraud) e->light = rastFixed_Add(e->light, e->lightStep);
}

template <bool kGouraud> int edgeSetupPlain(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    EdgeFrame f;
    if (!frameEdge(e, p, a, b, stepPlain<kGouraud>, stepPlain<kGouraud>, &f)) return 0;
    const tDrawPoly* dp = p->drawPoly;
    const tVector3* v = dp->vertices;
    edgeAttr(e, f, v[f.upper].x, v[f.lower].x, &e->x, &e->xStep);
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

// The colormap row of a light value: rounded down and held to 0..63.
int32_t lightRowOf(float light) {
    int32_t row = stdMath_FloorToInt(light);
    return row < 0 ? 0 : row > 63 ? 63 : row;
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
            for (const tSpan* s = p->spanHead; s; s = s->next) {
                uint16_t* d = pixelRow16(st, s->y) + s->x;
                for (int32_t i = 0; i < s->count; ++i) d[i] = st.solidColor16;
            }
        }
    } else {
        const uint32_t c = p->color & 0xFF;
        if (st.bpp == 8) {
            st.lightRow = p->lightRow;
            for (const tSpan* s = p->spanHead; s; s = s->next) {
                uint8_t* d = pixelRow8(st, s->y) + s->x;
                uint32_t l = (uint32_t)s->light;
                for (int32_t i = 0; i < s->count; ++i, l += (uint32_t)s->lightStep)
                    d[i] = st.lightRow[rastFixed_LightRow((int32_t)l) * 256 + c];
            }
        } else if (st.bpp == 16) {
            st.colorRow16 = p->colorRow16;
            for (const tSpan* s = p->spanHead; s; s = s->next) {
                uint16_t* d = pixelRow16(st, s->y) + s->x;
                uint32_t l = (uint32_t)s->light;
                for (int32_t i = 0; i < s->count; ++i, l += (uint32_t)s->lightStep)
                    d[i] = st.colorRow16[rastFixed_LightRow((int32_t)l) * 256 + c];
            }
        }
    }
    writeDepths(p, st);
}

} // namespace

// ---------------------------------------------------------------------------
// The untextured kinds by name.

int rastSpanBuffer_EdgeSetupWire(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupPlain<false>(e, p, a, b);
}

int rastSpanBuffer_EdgeSetupSolid(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupPlain<false>(e, p, a, b);
}

int rastSpanBuffer_EdgeSetupSolidFlat(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupPlain<false>(e, p, a, b);
}

int rastSpanBuffer_EdgeSetupSolidGouraud(tSpanEdge* e, tSpanPoly* p, int32_t a, int32_t b) {
    return edgeSetupPlain<true>(e, p, a, b);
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
    setupPlain(p, table[lightRowOf(light) * 256 + gfxMaterial_GetCelColor(cel)], 0,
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
