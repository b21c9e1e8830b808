/*
 * Builds the 42 span functions for 8-bit opaque textured polygons drawn without depth, and sorts
 * them into families by mapping and lighting. The functions are thin wrappers round one span
 * template; only the geometry, lighting and log2 width arguments differ, so the pixel work is
 * changed in the template and not here. A caller asks for a family by geometry and lighting, then
 * picks the member for the width of the level and calls it with the fill state and the two edges.
 * The tables are constant and nothing here keeps state between calls.
 */
#include "Raster/rastDirectSpans.h"

#include "Raster/Common/rastFillSpan.h"

// A member of a family: the span of its geometry and lighting for levels of
// any width (log2 width 0) or one width.
#define RAST_MEMBER(name, geom, light, log2w)                                                      \
    void name(const tFillState& st, const tEdgeWalker& left, const tEdgeWalker& right) {           \
        rastFill_Span<tFillKind<8, geom, light, FILLVAR_OPAQUE, FILLDEPTH_NONE, log2w>>(st, left,  \
                                                                                        right);    \
    }
// The suffix, the log2 argument and the place in the family table must agree: W32 goes with 5, as
// 32 = 2^5, and with position 3. All members share one signature, so the compiler accepts a
// mismatch, and the span would step rows by the wrong width. Row 3 of a level 32 texels wide
// starts at 3 << 5 = 96; a shift of 6 would read from 192.
RAST_MEMBER(rastDirectSpans_Affine8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 0)
RAST_MEMBER(rastDirectSpans_Affine8W8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 3)
RAST_MEMBER(rastDirectSpans_Affine8W16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 4)
RAST_MEMBER(rastDirectSpans_Affine8W32, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 5)
RAST_MEMBER(rastDirectSpans_Affine8W64, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 6)
RAST_MEMBER(rastDirectSpans_Affine8W128, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 7)
RAST_MEMBER(rastDirectSpans_Affine8W256, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 8)
RAST_MEMBER(rastDirectSpans_AffineFlat8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 0)
RAST_MEMBER(rastDirectSpans_AffineFlat8W8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 3)
RAST_MEMBER(rastDirectSpans_AffineFlat8W16, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 4)
RAST_MEMBER(rastDirectSpans_AffineFlat8W32, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 5)
RAST_MEMBER(rastDirectSpans_AffineFlat8W64, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 6)
RAST_MEMBER(rastDirectSpans_AffineFlat8W128, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 7)
RAST_MEMBER(rastDirectSpans_AffineFlat8W256, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 8)
RAST_MEMBER(rastDirectSpans_AffineGouraud8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 0)
RAST_MEMBER(rastDirectSpans_AffineGouraud8W8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 3)
RAST_MEMBER(rastDirectSpans_AffineGouraud8W16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 4)
RAST_MEMBER(rastDirectSpans_AffineGouraud8W32, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 5)
RAST_MEMBER(rastDirectSpans_AffineGouraud8W64, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 6)
RAST_MEMBER(rastDirectSpans_AffineGouraud8W128, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 7)
RAST_MEMBER(rastDirectSpans_AffineGouraud8W256, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 8)
RAST_MEMBER(rastDirectSpans_Persp8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 0)
RAST_MEMBER(rastDirectSpans_Persp8W8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 3)
RAST_MEMBER(rastDirectSpans_Persp8W16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 4)
RAST_MEMBER(rastDirectSpans_Persp8W32, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 5)
RAST_MEMBER(rastDirectSpans_Persp8W64, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 6)
RAST_MEMBER(rastDirectSpans_Persp8W128, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 7)
RAST_MEMBER(rastDirectSpans_Persp8W256, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 8)
RAST_MEMBER(rastDirectSpans_PerspFlat8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 0)
RAST_MEMBER(rastDirectSpans_PerspFlat8W8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 3)
RAST_MEMBER(rastDirectSpans_PerspFlat8W16, FILLGEOM_PERSP, RASTLIGHT_FLAT, 4)
RAST_MEMBER(rastDirectSpans_PerspFlat8W32, FILLGEOM_PERSP, RASTLIGHT_FLAT, 5)
RAST_MEMBER(rastDirectSpans_PerspFlat8W64, FILLGEOM_PERSP, RASTLIGHT_FLAT, 6)
RAST_MEMBER(rastDirectSpans_PerspFlat8W128, FILLGEOM_PERSP, RASTLIGHT_FLAT, 7)
RAST_MEMBER(rastDirectSpans_PerspFlat8W256, FILLGEOM_PERSP, RASTLIGHT_FLAT, 8)
RAST_MEMBER(rastDirectSpans_PerspGouraud8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 0)
RAST_MEMBER(rastDirectSpans_PerspGouraud8W8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 3)
RAST_MEMBER(rastDirectSpans_PerspGouraud8W16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 4)
RAST_MEMBER(rastDirectSpans_PerspGouraud8W32, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 5)
RAST_MEMBER(rastDirectSpans_PerspGouraud8W64, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 6)
RAST_MEMBER(rastDirectSpans_PerspGouraud8W128, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 7)
RAST_MEMBER(rastDirectSpans_PerspGouraud8W256, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 8)
#undef RAST_MEMBER

const tFillSpanFamily rastDirectSpans_aAffine8 = {
    rastDirectSpans_Affine8,    rastDirectSpans_Affine8W8,  rastDirectSpans_Affine8W16,
    rastDirectSpans_Affine8W32, rastDirectSpans_Affine8W64, rastDirectSpans_Affine8W128,
    rastDirectSpans_Affine8W256};
// Position 0 is the generic member and a width of 2^n stands at position n - 2: 64 = 2^6 is at
// position 4.
const tFillSpanFamily rastDirectSpans_aAffineFlat8 = {
    rastDirectSpans_AffineFlat8,    rastDirectSpans_AffineFlat8W8,  rastDirectSpans_AffineFlat8W16,
    rastDirectSpans_AffineFlat8W32, rastDirectSpans_AffineFlat8W64, rastDirectSpans_AffineFlat8W128,
    rastDirectSpans_AffineFlat8W256};
// Leaving a width out would move each later one down a place, so a level would be drawn by the
// member of another width.
const tFillSpanFamily rastDirectSpans_aAffineGouraud8 = {
    rastDirectSpans_AffineGouraud8,    rastDirectSpans_AffineGouraud8W8,
    rastDirectSpans_AffineGouraud8W16, rastDirectSpans_AffineGouraud8W32,
    rastDirectSpans_AffineGouraud8W64, rastDirectSpans_AffineGouraud8W128,
    rastDirectSpans_AffineGouraud8W256};
// Same order of widths as the affine tables, so a position worked out from the width holds for
// either mapping.
const tFillSpanFamily rastDirectSpans_aPersp8 = {
    rastDirectSpans_Persp8,    rastDirectSpans_Persp8W8,  rastDirectSpans_Persp8W16,
    rastDirectSpans_Persp8W32, rastDirectSpans_Persp8W64, rastDirectSpans_Persp8W128,
    rastDirectSpans_Persp8W256};
const tFillSpanFamily rastDirectSpans_aPerspFlat8 = {
    rastDirectSpans_PerspFlat8,    rastDirectSpans_PerspFlat8W8,  rastDirectSpans_PerspFlat8W16,
    rastDirectSpans_PerspFlat8W32, rastDirectSpans_PerspFlat8W64, rastDirectSpans_PerspFlat8W128,
    rastDirectSpans_PerspFlat8W256};
// The last position, 6, is the width 256 = 2^8.
const tFillSpanFamily rastDirectSpans_aPerspGouraud8 = {
    rastDirectSpans_PerspGouraud8,    rastDirectSpans_PerspGouraud8W8,
    rastDirectSpans_PerspGouraud8W16, rastDirectSpans_PerspGouraud8W32,
    rastDirectSpans_PerspGouraud8W64, rastDirectSpans_PerspGouraud8W128,
    rastDirectSpans_PerspGouraud8W256};

// Looks the family up by mapping and lighting alone; the width is still the caller's choice. The
// result points at the generic member, the first of seven, and the array's length is lost in the
// pointer, so the caller must keep its index within 0 to 6.
const tFillSpan* rastDirectSpans_Family(int32_t geom, int32_t light) {
    // Rows are the mapping, affine then perspective. Columns are indexed by the lighting value
    // itself, so they must stay in the order unlit, flat, gouraud.
    static const tFillSpan* const kTable[2][3] = {
        {rastDirectSpans_aAffine8, rastDirectSpans_aAffineFlat8, rastDirectSpans_aAffineGouraud8},
        {rastDirectSpans_aPersp8, rastDirectSpans_aPerspFlat8, rastDirectSpans_aPerspGouraud8}};
    // Both tests must come before the lookup. An unknown geometry would otherwise compare unequal
    // to perspective and quietly get the affine row, and a light outside 0 to 2 would read past
    // the row.
    if ((geom != FILLGEOM_AFFINE && geom != FILLGEOM_PERSP) || light < 0 || light > 2)
        return nullptr;
    // The comparison gives 0 or 1, so the row does not depend on the numeric values of the
    // geometry constants. Perspective with light 1 reads kTable[1][1], the perspective flat
    // family.
    return kTable[geom == FILLGEOM_PERSP][light];
}
