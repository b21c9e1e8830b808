/*
 * Stamps out the span fillers for opaque textured polygons that are tested against the z-buffer,
 * and files them for lookup. RAST_MEMBER wraps one instantiation of rastFill_Span per combination
 * of pixel depth, geometry, lighting and level width in a plain function, so that its address can
 * go in a table. The functions are grouped by width into arrays of seven, and
 * rastZBufferSpans_Family picks the array for a geometry, target depth and lighting. The caller
 * then chooses the entry for its texture width. Nothing here changes at run time: the arrays and
 * the lookup table are constant.
 */
#include "Raster/rastZBufferSpans.h"

#include "Raster/Common/rastFillSpan.h"

namespace {
// Ties the depth strategy to the pixel size, so a member cannot be given one that does not match
// its target. Only 8 selects FILLDEPTH_MASK and any other value falls to FILLDEPTH_REVERSE; the
// macro is used with 8 and 16 alone.
template <int kBpp> constexpr int kDepthOf = kBpp == 8 ? FILLDEPTH_MASK : FILLDEPTH_REVERSE;
} // namespace

// A member of a family: 8-bit families settle depth in blocks and runs,
// 16-bit ones walk back.
#define RAST_MEMBER(name, bpp, geom, light, log2w)                                                 \
    void name(const tFillState& st, const tEdgeWalker& left, const tEdgeWalker& right) {           \
        rastFill_Span<tFillKind<bpp, geom, light, FILLVAR_OPAQUE, kDepthOf<bpp>, log2w>>(st, left, \
                                                                                         right);   \
    }
// The last argument is the base-2 logarithm of the level width: 3 is 8 texels, since 1 << 3 = 8,
// and 8 is 256. A 0 marks the member for any width, not a level one texel wide. The name is not
// checked against the arguments, so a suffix such as W64 and its 6 have to be kept in step by
// hand. Each name also needs its declaration in the header and its place in a family array below.
RAST_MEMBER(rastZBufferSpans_Affine8Any, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 0)
RAST_MEMBER(rastZBufferSpans_Affine8W8, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 3)
RAST_MEMBER(rastZBufferSpans_Affine8W16, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 4)
RAST_MEMBER(rastZBufferSpans_Affine8W32, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 5)
RAST_MEMBER(rastZBufferSpans_Affine8W64, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 6)
RAST_MEMBER(rastZBufferSpans_Affine8W128, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 7)
RAST_MEMBER(rastZBufferSpans_Affine8W256, 8, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 8)
RAST_MEMBER(rastZBufferSpans_AffineFlat8Any, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 0)
RAST_MEMBER(rastZBufferSpans_AffineFlat8W8, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 3)
RAST_MEMBER(rastZBufferSpans_AffineFlat8W16, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 4)
RAST_MEMBER(rastZBufferSpans_AffineFlat8W32, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 5)
RAST_MEMBER(rastZBufferSpans_AffineFlat8W64, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 6)
RAST_MEMBER(rastZBufferSpans_AffineFlat8W128, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 7)
RAST_MEMBER(rastZBufferSpans_AffineFlat8W256, 8, FILLGEOM_AFFINE, RASTLIGHT_FLAT, 8)
RAST_MEMBER(rastZBufferSpans_AffineGouraud8Any, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 0)
RAST_MEMBER(rastZBufferSpans_AffineGouraud8W8, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 3)
RAST_MEMBER(rastZBufferSpans_AffineGouraud8W16, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 4)
RAST_MEMBER(rastZBufferSpans_AffineGouraud8W32, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 5)
RAST_MEMBER(rastZBufferSpans_AffineGouraud8W64, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 6)
RAST_MEMBER(rastZBufferSpans_AffineGouraud8W128, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 7)
RAST_MEMBER(rastZBufferSpans_AffineGouraud8W256, 8, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 8)
RAST_MEMBER(rastZBufferSpans_Persp8Any, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 0)
RAST_MEMBER(rastZBufferSpans_Persp8W8, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 3)
RAST_MEMBER(rastZBufferSpans_Persp8W16, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 4)
RAST_MEMBER(rastZBufferSpans_Persp8W32, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 5)
RAST_MEMBER(rastZBufferSpans_Persp8W64, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 6)
RAST_MEMBER(rastZBufferSpans_Persp8W128, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 7)
RAST_MEMBER(rastZBufferSpans_Persp8W256, 8, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 8)
RAST_MEMBER(rastZBufferSpans_PerspFlat8Any, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 0)
RAST_MEMBER(rastZBufferSpans_PerspFlat8W8, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 3)
RAST_MEMBER(rastZBufferSpans_PerspFlat8W16, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 4)
RAST_MEMBER(rastZBufferSpans_PerspFlat8W32, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 5)
RAST_MEMBER(rastZBufferSpans_PerspFlat8W64, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 6)
RAST_MEMBER(rastZBufferSpans_PerspFlat8W128, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 7)
RAST_MEMBER(rastZBufferSpans_PerspFlat8W256, 8, FILLGEOM_PERSP, RASTLIGHT_FLAT, 8)
RAST_MEMBER(rastZBufferSpans_PerspGouraud8Any, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 0)
RAST_MEMBER(rastZBufferSpans_PerspGouraud8W8, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 3)
RAST_MEMBER(rastZBufferSpans_PerspGouraud8W16, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 4)
RAST_MEMBER(rastZBufferSpans_PerspGouraud8W32, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 5)
RAST_MEMBER(rastZBufferSpans_PerspGouraud8W64, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 6)
RAST_MEMBER(rastZBufferSpans_PerspGouraud8W128, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 7)
RAST_MEMBER(rastZBufferSpans_PerspGouraud8W256, 8, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 8)
RAST_MEMBER(rastZBufferSpans_Affine16Any, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 0)
RAST_MEMBER(rastZBufferSpans_Affine16W8, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 3)
RAST_MEMBER(rastZBufferSpans_Affine16W16, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 4)
RAST_MEMBER(rastZBufferSpans_Affine16W32, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 5)
RAST_MEMBER(rastZBufferSpans_Affine16W64, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 6)
RAST_MEMBER(rastZBufferSpans_Affine16W128, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 7)
RAST_MEMBER(rastZBufferSpans_Affine16W256, 16, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, 8)
RAST_MEMBER(rastZBufferSpans_AffineGouraud16Any, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 0)
RAST_MEMBER(rastZBufferSpans_AffineGouraud16W8, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 3)
RAST_MEMBER(rastZBufferSpans_AffineGouraud16W16, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 4)
RAST_MEMBER(rastZBufferSpans_AffineGouraud16W32, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 5)
RAST_MEMBER(rastZBufferSpans_AffineGouraud16W64, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 6)
RAST_MEMBER(rastZBufferSpans_AffineGouraud16W128, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 7)
RAST_MEMBER(rastZBufferSpans_AffineGouraud16W256, 16, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, 8)
RAST_MEMBER(rastZBufferSpans_Persp16Any, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 0)
RAST_MEMBER(rastZBufferSpans_Persp16W8, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 3)
RAST_MEMBER(rastZBufferSpans_Persp16W16, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 4)
RAST_MEMBER(rastZBufferSpans_Persp16W32, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 5)
RAST_MEMBER(rastZBufferSpans_Persp16W64, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 6)
RAST_MEMBER(rastZBufferSpans_Persp16W128, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 7)
RAST_MEMBER(rastZBufferSpans_Persp16W256, 16, FILLGEOM_PERSP, RASTLIGHT_UNLIT, 8)
RAST_MEMBER(rastZBufferSpans_PerspGouraud16Any, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 0)
RAST_MEMBER(rastZBufferSpans_PerspGouraud16W8, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 3)
RAST_MEMBER(rastZBufferSpans_PerspGouraud16W16, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 4)
RAST_MEMBER(rastZBufferSpans_PerspGouraud16W32, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 5)
RAST_MEMBER(rastZBufferSpans_PerspGouraud16W64, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 6)
RAST_MEMBER(rastZBufferSpans_PerspGouraud16W128, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 7)
RAST_MEMBER(rastZBufferSpans_PerspGouraud16W256, 16, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, 8)
#undef RAST_MEMBER

const tFillSpanFamily rastZBufferSpans_aAffine8 = {
    rastZBufferSpans_Affine8Any, rastZBufferSpans_Affine8W8,  rastZBufferSpans_Affine8W16,
    rastZBufferSpans_Affine8W32, rastZBufferSpans_Affine8W64, rastZBufferSpans_Affine8W128,
    rastZBufferSpans_Affine8W256};
// Position carries the meaning in these arrays. Entry 0 takes any width, and entries 1 to 6 hold
// logarithms 3 to 8, so a fixed width sits at its logarithm minus 2: 64 texels is 6 - 2 = 4. All
// members share one signature, so two swapped entries would still compile and draw with the wrong
// row shift.
const tFillSpanFamily rastZBufferSpans_aAffineFlat8 = {
    rastZBufferSpans_AffineFlat8Any, rastZBufferSpans_AffineFlat8W8,
    rastZBufferSpans_AffineFlat8W16, rastZBufferSpans_AffineFlat8W32,
    rastZBufferSpans_AffineFlat8W64, rastZBufferSpans_AffineFlat8W128,
    rastZBufferSpans_AffineFlat8W256};
// Fills the gouraud column of the affine 8-bit row in the lookup table.
const tFillSpanFamily rastZBufferSpans_aAffineGouraud8 = {
    rastZBufferSpans_AffineGouraud8Any, rastZBufferSpans_AffineGouraud8W8,
    rastZBufferSpans_AffineGouraud8W16, rastZBufferSpans_AffineGouraud8W32,
    rastZBufferSpans_AffineGouraud8W64, rastZBufferSpans_AffineGouraud8W128,
    rastZBufferSpans_AffineGouraud8W256};
// The perspective families repeat the affine width order, so an entry number worked out for one
// geometry holds for the other.
const tFillSpanFamily rastZBufferSpans_aPersp8 = {
    rastZBufferSpans_Persp8Any, rastZBufferSpans_Persp8W8,  rastZBufferSpans_Persp8W16,
    rastZBufferSpans_Persp8W32, rastZBufferSpans_Persp8W64, rastZBufferSpans_Persp8W128,
    rastZBufferSpans_Persp8W256};
// Flat light has its own family on 8-bit targets only; the 16-bit rows of the lookup table reuse
// the unlit one.
const tFillSpanFamily rastZBufferSpans_aPerspFlat8 = {
    rastZBufferSpans_PerspFlat8Any, rastZBufferSpans_PerspFlat8W8,  rastZBufferSpans_PerspFlat8W16,
    rastZBufferSpans_PerspFlat8W32, rastZBufferSpans_PerspFlat8W64, rastZBufferSpans_PerspFlat8W128,
    rastZBufferSpans_PerspFlat8W256};
// Last of the six 8-bit families, two geometries by three kinds of light.
const tFillSpanFamily rastZBufferSpans_aPerspGouraud8 = {
    rastZBufferSpans_PerspGouraud8Any, rastZBufferSpans_PerspGouraud8W8,
    rastZBufferSpans_PerspGouraud8W16, rastZBufferSpans_PerspGouraud8W32,
    rastZBufferSpans_PerspGouraud8W64, rastZBufferSpans_PerspGouraud8W128,
    rastZBufferSpans_PerspGouraud8W256};
// Stands in two cells of the lookup table, unlit and flat, so a change to these members affects
// both kinds of polygon.
const tFillSpanFamily rastZBufferSpans_aAffine16 = {
    rastZBufferSpans_Affine16Any, rastZBufferSpans_Affine16W8,  rastZBufferSpans_Affine16W16,
    rastZBufferSpans_Affine16W32, rastZBufferSpans_Affine16W64, rastZBufferSpans_Affine16W128,
    rastZBufferSpans_Affine16W256};
// Gouraud needs its own 16-bit members because its light varies along the span, which a single
// colour row cannot express.
const tFillSpanFamily rastZBufferSpans_aAffineGouraud16 = {
    rastZBufferSpans_AffineGouraud16Any, rastZBufferSpans_AffineGouraud16W8,
    rastZBufferSpans_AffineGouraud16W16, rastZBufferSpans_AffineGouraud16W32,
    rastZBufferSpans_AffineGouraud16W64, rastZBufferSpans_AffineGouraud16W128,
    rastZBufferSpans_AffineGouraud16W256};
// Shared by unlit and flat like its affine counterpart.
const tFillSpanFamily rastZBufferSpans_aPersp16 = {
    rastZBufferSpans_Persp16Any, rastZBufferSpans_Persp16W8,  rastZBufferSpans_Persp16W16,
    rastZBufferSpans_Persp16W32, rastZBufferSpans_Persp16W64, rastZBufferSpans_Persp16W128,
    rastZBufferSpans_Persp16W256};
// With this one there are four 16-bit families, which with the six 8-bit ones makes 10 arrays of
// 7, or 70 members.
const tFillSpanFamily rastZBufferSpans_aPerspGouraud16 = {
    rastZBufferSpans_PerspGouraud16Any, rastZBufferSpans_PerspGouraud16W8,
    rastZBufferSpans_PerspGouraud16W16, rastZBufferSpans_PerspGouraud16W32,
    rastZBufferSpans_PerspGouraud16W64, rastZBufferSpans_PerspGouraud16W128,
    rastZBufferSpans_PerspGouraud16W256};

// Finds a family by direct indexing into a constant table of 2 geometries, 2 depths and 3
// lightings. The result points at the first entry of a static array, so the caller must not free
// it and may keep it for the life of the program. The light columns are in the order unlit, flat,
// gouraud, and the values of tRastLight have to follow that order.
const tFillSpan* rastZBufferSpans_Family(int32_t geom, int32_t bpp, int32_t light) {
    // 16-bit unlit and flat spans are one routine: only their colour rows
    // differ.
    static const tFillSpan* const kTable[2][2][3] = {
        {{rastZBufferSpans_aAffine8, rastZBufferSpans_aAffineFlat8,
          rastZBufferSpans_aAffineGouraud8},
         {rastZBufferSpans_aAffine16, rastZBufferSpans_aAffine16,
          rastZBufferSpans_aAffineGouraud16}},
        {{rastZBufferSpans_aPersp8, rastZBufferSpans_aPerspFlat8, rastZBufferSpans_aPerspGouraud8},
         {rastZBufferSpans_aPersp16, rastZBufferSpans_aPersp16, rastZBufferSpans_aPerspGouraud16}}};
    // The checks have to come before the lookup because the comparisons used as indices would hide
    // a bad value: a depth of 32 is not 16, so it would land in the 8-bit row, and an unknown
    // geometry would pass for affine. A light outside 0 to 2 would read past the row.
    if ((geom != FILLGEOM_AFFINE && geom != FILLGEOM_PERSP) || (bpp != 8 && bpp != 16) ||
        light < 0 || light > 2)
        return nullptr;
    // Each comparison yields 0 or 1 as an index. Perspective, 16 bits and light 1 read
    // kTable[1][1][1], which is rastZBufferSpans_aPersp16, the same family that light 0 gives.
    return kTable[geom == FILLGEOM_PERSP][bpp == 16][light];
}
