/*
 * Paints the room's textures texel by texel as palette indices, packs them into material files,
 * and builds the hall's polygons with their light already worked out. The ramps tie the parts
 * together: roomPalette() fills them with colours, and shadeOn() turns a brightness into an index
 * on one of them. Builder collects the polygons and lights each one as it is added. Variation
 * comes from a position hash for textures and a seeded generator for placing things, so each run
 * gives the same result. In roomScene() the order of the draws decides where things stand, so a
 * new draw moves whatever is placed after it.
 */
#include "dgScene.h"

#include <cmath>

#include "dgBytes.h"
#include "dgCmp.h"
#include "dgMat.h"

namespace dg {

namespace {

// Palette ramps: first index, length, darkest and lightest colour.
struct Ramp {
    int first, count;
    int dark[3], light[3];
};
// The four ramps lie end to end without overlap: 32 to 95, 96 to 159, 160 to 223 and 224 to 255.
// Entries 0 to 31 stay free for black and the bright colours.
constexpr Ramp kBrick = {32, 64, {40, 10, 8}, {232, 128, 96}};
constexpr Ramp kSteel = {96, 64, {10, 16, 30}, {160, 196, 240}};
constexpr Ramp kOlive = {160, 64, {20, 24, 8}, {184, 192, 112}};
constexpr Ramp kSand = {224, 32, {36, 26, 12}, {244, 214, 156}};

constexpr int kSolidColor = 5; // the crate's solid cel: bright cyan

// A small generator of our own, so that the room is the same everywhere.
struct Rng {
    uint32_t s;
    // The state must start non-zero: zero would give zero for ever. From any other seed these
    // shifts never reach it.
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // 0 .. 1
    float unit() { return (float)(next() & 0xFFFFFF) / (float)0xFFFFFF; }
    // Both ends can come up, as unit() yields exactly 1 when the low 24 bits are all set. A unit
    // of 0.5 turns 0.5 .. 0.9 into 0.7.
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

// Keeps no state, so a value depends only on its position and seed. Callers pass x / tile instead
// of x to give a whole tile one value, and use different seeds to keep patterns apart. The
// products wrap, as unsigned arithmetic allows.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// A shade 0..1 on a ramp as a palette index.
char shadeOn(const Ramp& r, double shade) {
    // The clamp lets callers add grain or a highlight without care for the limits; without it a
    // shade could spill into the neighbouring ramp.
    shade = shade < 0 ? 0 : shade > 1 ? 1 : shade;
    // Rounds to the nearest step: 0.5 on kBrick gives 32 + (int)(31.5 + 0.5) = 64. Indices above
    // 127 may turn negative as char, so cast to uint8_t before calculating with them.
    return (char)(r.first + (int)(shade * (r.count - 1) + 0.5));
}

// Grain: -1 .. 1 per texel.
double grain(uint32_t x, uint32_t y, uint32_t seed) {
    // The ten bits kept run from 0 to 1023, and 1023 / 511.5 - 1 is exactly 1.
    return (double)(hash(x, y, seed) & 1023) / 511.5 - 1.0;
}

std::string floorTexture(uint32_t n) { // 4 x 4 tiles with grout
    std::string px;
    // For n = 128 a tile is 32 texels wide, its first two being grout. Each tile draws one tone
    // between 0.45 and 0.70. n must be at least 4, or the remainders below divide by zero.
    uint32_t tile = n / 4;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            bool grout = x % tile < 2 || y % tile < 2;
            double tone = 0.45 + 0.25 * ((hash(x / tile, y / tile, 21) & 255) / 255.0);
            double s = grout ? 0.15 : tone + 0.04 * grain(x, y, 22);
            if (!grout && (x % tile == 2 || y % tile == 2)) s += 0.15; // lit edge
            px.push_back(shadeOn(kOlive, s));
        }
    return px;
}

std::string wallTexture(uint32_t n) { // brick courses
    std::string px;
    uint32_t bw = n / 2, bh = n / 4;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            uint32_t course = y / bh;
            // Odd courses shift by half a brick, 16 texels for n = 64. The wrap at n keeps a brick
            // cut by the right border the same brick at the left, so the texture repeats without a
            // seam: in course 1, x = 50 becomes 66 % 64 = 2.
            uint32_t sx = (x + (course & 1) * bw / 2) % n;
            bool mortar = y % bh < 2 || sx % bw < 2;
            double tone = 0.35 + 0.3 * ((hash(sx / bw, course, 7) & 255) / 255.0);
            px.push_back(shadeOn(kBrick, mortar ? 0.8 : tone + 0.05 * grain(x, y, 3)));
        }
    return px;
}

std::string ceilingTexture(uint32_t n) { // riveted plates
    std::string px;
    uint32_t plate = n / 2;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            uint32_t px0 = x % plate, py0 = y % plate;
            // Later tests override earlier ones: the dark edge wins over the light one where they
            // meet, and a rivet wins over both.
            double s = 0.5;
            if (px0 == 0 || py0 == 0) s = 0.85;
            if (px0 == plate - 1 || py0 == plate - 1) s = 0.2;
            // The distance to the nearer plate edge folds the four corners into one, so a single
            // test places four rivets. On a 64-texel plate, column 60 gives 63 - 60 = 3, the same
            // as column 3.
            uint32_t rx = px0 < plate / 2 ? px0 : plate - 1 - px0;
            uint32_t ry = py0 < plate / 2 ? py0 : plate - 1 - py0;
            if (rx >= 3 && rx <= 5 && ry >= 3 && ry <= 5) s = 0.95;
            px.push_back(shadeOn(kSteel, s + 0.03 * grain(x, y, 11)));
        }
    return px;
}

std::string pillarTexture(uint32_t n) { // fluted stone
    std::string px;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            uint32_t f = x % 16;
            // Each 16-texel flute has two dark texels, two light ones, then a slope from 0.63 at f
            // = 4 to 0.85 at f = 15.
            double s = f < 2 ? 0.25 : f < 4 ? 0.85 : 0.55 + 0.02 * f;
            if (y % 32 < 2) s = 0.3; // joints
            px.push_back(shadeOn(kSand, s + 0.05 * grain(x, y, 31)));
        }
    return px;
}

std::string crateTexture(uint32_t n) { // planks in a frame, a diagonal brace
    std::string px;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            bool frame = x < 6 || y < 6 || x >= n - 6 || y >= n - 6;
            // The larger coordinate comes first because these are unsigned: a plain x - y would
            // wrap to a huge number below the diagonal.
            bool brace = (x > y ? x - y : y - x) < 5;
            double s = 0.45 + 0.1 * ((hash(y / 8, 0, 41) & 255) / 255.0);
            if (y % 8 == 0) s = 0.2; // plank seams
            if (frame || brace) s = 0.8;
            if (frame && (x % 29 == 9) && (y % 29 == 9)) s = 1.0; // nails
            px.push_back(shadeOn(kSand, s + 0.04 * grain(x, y, 43)));
        }
    return px;
}

std::string grateTexture(uint32_t n) { // bars with holes of index 0
    std::string px;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            // Bars are 5 texels wide every 16. The rim closes the far border, where a hole would
            // otherwise run to the edge: for n = 64 the last bar ends at 52 and the rim starts at
            // 61.
            bool bar = x % 16 < 5 || y % 16 < 5;
            bool rim = x < 3 || y < 3 || x >= n - 3 || y >= n - 3;
            if (!bar && !rim) {
                // Only holes can be 0, since kSteel starts at 96. keyedTexture() relies on this to
                // tell them from bars.
                px.push_back(0);
                continue;
            }
            double s = (x % 16 == 1 || y % 16 == 1) ? 0.9 : 0.5;
            px.push_back(shadeOn(kSteel, s + 0.05 * grain(x, y, 51)));
        }
    return px;
}

// Mip levels of a colour-keyed texture: a texel stays a hole when two or
// more of its four are holes, else it is the mean of the others, so the
// key survives averaging.
MatTexture keyedTexture(uint32_t n, const std::string& level0, uint32_t levels) {
    // level0 must hold n * n texels, and n >> (levels - 1) must not reach 0. For n = 64 and four
    // levels the sides are 64, 32, 16 and 8.
    MatTexture t;
    t.width = t.height = n;
    t.flags = 1;
    t.levels.push_back(level0);
    for (uint32_t i = 1; i < levels; ++i) {
        // A reference into the list being grown: the push at the end of the round may move the
        // levels, so it must come after the last read through this one.
        const std::string& up = t.levels.back();
        uint32_t uw = n >> (i - 1), w = n >> i;
        std::string level;
        for (uint32_t y = 0; y < w; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t sum = 0, count = 0;
                for (int k = 0; k < 4; ++k) {
                    // k walks the 2 x 2 block, k / 2 choosing the row and k % 2 the column.
                    // Averaging indices gives a sensible shade only because the opaque texels all
                    // lie on one ramp.
                    uint8_t p = (uint8_t)up[(size_t)(2 * y + k / 2) * uw + 2 * x + k % 2];
                    if (p) sum += p, ++count;
                }
                // Adding half the count rounds to nearest: 100, 101 and 101 give (302 + 1) / 3 =
                // 101. As count is 3 or 4 here, the division is never by zero.
                level.push_back(count >= 3 ? (char)((sum + count / 2) / count) : (char)0);
            }
        t.levels.push_back(level);
    }
    return t;
}

// --------------------------------------------------------------------------
// Geometry.

struct P3 {
    float x, y, z;
};

struct Light {
    P3 at;
    float intensity, range;
};

const Light kLights[] = {
    {{-3.5f, 5.0f, 2.6f}, 1.1f, 10.0f},
    {{3.5f, 11.0f, 2.6f}, 1.2f, 10.0f},
    {{-2.0f, 18.0f, 2.6f}, 1.1f, 9.0f},
    {{2.5f, 23.0f, 0.5f}, 1.0f, 8.0f},
};
constexpr float kAmbient = 0.25f;

// Each light fades in a straight line to nothing at its range: one of intensity 1.1 and range 10
// adds 0.55 at 5 units, which with the ambient 0.25 makes 0.8. Nothing casts a shadow; pillars and
// crates are not looked at.
float lightAt(const P3& p) {
    float sum = kAmbient;
    for (const Light& l : kLights) {
        float dx = p.x - l.at.x, dy = p.y - l.at.y, dz = p.z - l.at.z;
        float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < l.range) sum += l.intensity * (1.0f - d / l.range);
    }
    return sum < 0 ? 0 : sum > 1 ? 1 : sum;
}

// Hall bounds: floor, ceiling, side walls, far wall; the eye stands 1.6
// above the floor, two units in from the near end.
constexpr float kLeft = -6, kRight = 6, kFloor = -1.6f, kCeiling = 3.4f, kNear = -2, kFar = 24;

struct Builder {
    Scene scene;

    // A polygon from corners and their texture vertices; light per vertex.
    ScenePoly& add(std::initializer_list<std::pair<P3, std::pair<float, float>>> corners,
                   int material, bool thing) {
        ScenePoly p;
        P3 mid = {0, 0, 0};
        for (const auto& [pos, uv] : corners) {
            p.verts.push_back({pos.x, pos.y, pos.z, uv.first, uv.second, lightAt(pos)});
            mid.x += pos.x, mid.y += pos.y, mid.z += pos.z;
        }
        float n = (float)corners.size();
        // Light is worked out afresh at the mean of the corners, not averaged from theirs, so a
        // lamp close to the middle of a large polygon still counts.
        p.faceLight = lightAt({mid.x / n, mid.y / n, mid.z / n});
        p.material = material;
        p.thing = thing;
        // Things start in texture mode 0, while the hall keeps the default 1. Callers that want
        // another mode change it through the returned reference.
        if (thing) p.texture = 0;
        scene.polys.push_back(p);
        // The reference is good only until the next add(), which may move the whole list. Finish
        // with a polygon before adding another.
        return scene.polys.back();
    }

    // An axis-aligned box's faces that look towards the eye (all but those
    // seen edge-on or from behind): x0..x1, y0..y1, z0..z1.
    void box(P3 lo, P3 hi, int material, float texels, bool thing, int32_t geometry) {
        float t = texels;
        // The eye is at the origin, so the sign of one coordinate decides each face. A box from x
        // = 3.5 to 4.1 shows its left side and not its right; one that spans x = 0 shows neither.
        // Each face stretches the same t by t texels over its area, whatever its size.
        auto face = [&](bool visible,
                        std::initializer_list<std::pair<P3, std::pair<float, float>>> c) {
            if (!visible) return;
            ScenePoly& p = add(c, material, thing);
            p.geometry = geometry;
            // Geometry mode 3 goes with the solid cel, so the material must have a second cel; of
            // the room's materials only the crate has one.
            if (geometry == 3) p.cel = 1;
        };
        // front (y = lo.y), seen when the eye is before it
        face(lo.y > 0, {{{lo.x, lo.y, hi.z}, {0, 0}},
                        {{lo.x, lo.y, lo.z}, {0, t}},
                        {{hi.x, lo.y, lo.z}, {t, t}},
                        {{hi.x, lo.y, hi.z}, {t, 0}}});
        // top (z = hi.z), seen from above
        face(hi.z < 0, {{{lo.x, hi.y, hi.z}, {0, 0}},
                        {{lo.x, lo.y, hi.z}, {0, t}},
                        {{hi.x, lo.y, hi.z}, {t, t}},
                        {{hi.x, hi.y, hi.z}, {t, 0}}});
        // bottom (z = lo.z), seen from below
        face(lo.z > 0, {{{lo.x, lo.y, lo.z}, {0, 0}},
                        {{lo.x, hi.y, lo.z}, {0, t}},
                        {{hi.x, hi.y, lo.z}, {t, t}},
                        {{hi.x, lo.y, lo.z}, {t, 0}}});
        // left side (x = lo.x), seen from the left
        face(lo.x > 0, {{{lo.x, hi.y, hi.z}, {0, 0}},
                        {{lo.x, hi.y, lo.z}, {0, t}},
                        {{lo.x, lo.y, lo.z}, {t, t}},
                        {{lo.x, lo.y, hi.z}, {t, 0}}});
        // right side (x = hi.x), seen from the right
        face(hi.x < 0, {{{hi.x, lo.y, hi.z}, {0, 0}},
                        {{hi.x, lo.y, lo.z}, {0, t}},
                        {{hi.x, hi.y, lo.z}, {t, t}},
                        {{hi.x, hi.y, hi.z}, {t, 0}}});
    }
};

} // namespace

std::string roomPalette() {
    // 256 entries of three bytes. The zeros leave entry 0 black, as nothing below writes to it.
    std::string p(768, '\0');
    const uint8_t bright[31][3] = {
        {255, 0, 0},     {0, 255, 0},     {0, 0, 255},   {255, 255, 0},   {0, 255, 255},
        {255, 0, 255},   {255, 255, 255}, {255, 128, 0}, {128, 255, 0},   {0, 128, 255},
        {255, 0, 128},   {128, 0, 255},   {0, 255, 128}, {255, 192, 128}, {128, 192, 255},
        {192, 255, 128}, {64, 64, 64},    {96, 96, 96},  {128, 128, 128}, {160, 160, 160},
        {192, 192, 192}, {224, 224, 224}, {128, 0, 0},   {0, 128, 0},     {0, 0, 128},
        {128, 128, 0},   {0, 128, 128},   {128, 0, 128}, {255, 224, 192}, {192, 224, 255},
        {32, 32, 32}};
    // Row i goes to entry i + 1, past the black one. kSolidColor, 5, is therefore row 4: 0, 255,
    // 255.
    for (int i = 0; i < 31; ++i)
        for (int c = 0; c < 3; ++c) p[3 * (i + 1) + c] = (char)bright[i][c];
    // The first step is exactly the dark colour and the last exactly the light one. Multiplying
    // before dividing keeps the steps in whole numbers: brick red at i = 32 is 40 + 192 * 32 / 63
    // = 137.
    for (const Ramp& r : {kBrick, kSteel, kOlive, kSand})
        for (int i = 0; i < r.count; ++i)
            for (int c = 0; c < 3; ++c)
                p[3 * (r.first + i) + c] =
                    (char)(r.dark[c] + (r.light[c] - r.dark[c]) * i / (r.count - 1));
    return p;
}

std::vector<SampleFile> roomMaterials() {
    std::string palette = roomPalette();
    // The textured cel's colour (drawn when polygons are drawn solid) is a
    // middle shade of the texture's ramp.
    auto one = [&](const char* name, MatTexture tex, const Ramp& ramp, bool solidCel) {
        MatFile m;
        m.type = 1 | 2;
        m.cels = {matTextureCel(0)};
        // Must stay the second cel, because Builder::box() picks it by the number 1.
        if (solidCel) m.cels.push_back(matSolidCel(kSolidColor));
        // Five eighths up the ramp: 32 + 40 = 72 for brick, 224 + 20 = 244 for sand.
        m.cels[0].color = (uint32_t)(ramp.first + ramp.count * 5 / 8);
        m.textures = {tex};
        m.palette = palette;
        return SampleFile{std::string("mat/") + name, matBytes(m)};
    };
    return {
        one("roomfloor.mat", matMipTexture(128, 128, 1, floorTexture(128), 4), kOlive, false),
        one("roomwall.mat", matMipTexture(64, 64, 1, wallTexture(64), 4), kBrick, false),
        one("roomceiling.mat", matMipTexture(128, 128, 1, ceilingTexture(128), 4), kSteel, false),
        one("roompillar.mat", matMipTexture(64, 64, 1, pillarTexture(64), 4), kSand, false),
        one("roomcrate.mat", matMipTexture(64, 64, 1, crateTexture(64), 4), kSand, true),
        one("roomgrate.mat", keyedTexture(64, grateTexture(64), 4), kSteel, false),
    };
}

// Built from the same palette that each material carries, so indices mean the same colours in
// both.
SampleFile roomColormap() {
    return {"misc/cmp/room.cmp", cmpBytes(cmpFromPalette(roomPalette(), true))};
}

int writeRoomData(const std::string& outDir) {
    std::vector<SampleFile> files = roomMaterials();
    files.push_back(roomColormap());
    // Stops at the first file that cannot be written and returns 0; files written before it stay
    // on disk.
    for (const SampleFile& f : files)
        if (!writeFile(outDir + "/" + f.path, f.bytes)) return 0;
    return 1;
}

Scene roomScene() {
    Builder b;
    b.scene.ambient = kAmbient;
    // Texture vertices come from the position itself, so neighbouring squares join without a seam
    // and the 128-texel floor repeats every two units. They run outside the texture, to -384 at x
    // = -6, and so need a renderer that wraps them.
    const float t = 64; // texels a unit
    // Floor and ceiling, one tile a square unit.
    for (float y = kNear; y < kFar; y += 1)
        for (float x = kLeft; x < kRight; x += 1) {
            // The hall is 12 units wide and 26 deep, which makes 312 squares each for floor and
            // ceiling.
            b.add({{{x, y + 1, kFloor}, {x * t, (y + 1) * t}},
                   {{x, y, kFloor}, {x * t, y * t}},
                   {{x + 1, y, kFloor}, {(x + 1) * t, y * t}},
                   {{x + 1, y + 1, kFloor}, {(x + 1) * t, (y + 1) * t}}},
                  ROOM_FLOOR, false);
            b.add({{{x, y, kCeiling}, {x * t, y * t}},
                   {{x, y + 1, kCeiling}, {x * t, (y + 1) * t}},
                   {{x + 1, y + 1, kCeiling}, {(x + 1) * t, (y + 1) * t}},
                   {{x + 1, y, kCeiling}, {(x + 1) * t, y * t}}},
                  ROOM_CEILING, false);
        }
    // Side walls and the far wall.
    for (float z = kFloor; z < kCeiling - 0.5f; z += 1)
        for (float y = kNear; y < kFar; y += 1) {
            // The second texture coordinate is -z because texture rows run downwards while z runs
            // up; with plain z the bricks would stand on their heads.
            b.add({{{kLeft, y + 1, z + 1}, {(y + 1) * t, -(z + 1) * t}},
                   {{kLeft, y + 1, z}, {(y + 1) * t, -z * t}},
                   {{kLeft, y, z}, {y * t, -z * t}},
                   {{kLeft, y, z + 1}, {y * t, -(z + 1) * t}}},
                  ROOM_WALL, false);
            b.add({{{kRight, y, z + 1}, {y * t, -(z + 1) * t}},
                   {{kRight, y, z}, {y * t, -z * t}},
                   {{kRight, y + 1, z}, {(y + 1) * t, -z * t}},
                   {{kRight, y + 1, z + 1}, {(y + 1) * t, -(z + 1) * t}}},
                  ROOM_WALL, false);
        }
    // Five rows, starting at -1.6, -0.6, 0.4, 1.4 and 2.4. The half unit taken from the ceiling
    // keeps rounding from adding a sixth row at about 3.4.
    for (float z = kFloor; z < kCeiling - 0.5f; z += 1)
        for (float x = kLeft; x < kRight; x += 1)
            b.add({{{x, kFar, z + 1}, {x * t, -(z + 1) * t}},
                   {{x, kFar, z}, {x * t, -z * t}},
                   {{x + 1, kFar, z}, {(x + 1) * t, -z * t}},
                   {{x + 1, kFar, z + 1}, {(x + 1) * t, -(z + 1) * t}}},
                  ROOM_WALL, false);
    // A sign on the far wall, full bright.
    ScenePoly& sign = b.add({{{-1.5f, kFar - 0.05f, 2.2f}, {0, 0}},
                             {{-1.5f, kFar - 0.05f, 1.2f}, {0, 63}},
                             {{1.5f, kFar - 0.05f, 1.2f}, {127, 63}},
                             {{1.5f, kFar - 0.05f, 2.2f}, {127, 0}}},
                            ROOM_CEILING, false);
    // The sign hangs 0.05 before the wall so that the two do not share a plane.
    sign.lighting = 0;
    // Two rows of pillars, in five drums each.
    for (int i = 0; i < 4; ++i)
        for (float x : {-4.0f, 3.5f}) {
            // The rows stand at depths 4, 9, 14 and 19.
            float y = 4.0f + 5.0f * i;
            for (float z = kFloor; z < kCeiling - 0.5f; z += 1)
                b.box({x, y, z}, {x + 0.6f, y + 0.6f, z + 1}, ROOM_PILLAR, t, false, 4);
        }

    // Things: crates, solid cubes, pyramids and grates at fixed random
    // places on the floor.
    Rng rng{0x2545F491u};
    for (int i = 0; i < 30; ++i) {
        float s = rng.range(0.5f, 0.9f);
        // x is drawn before y because declarators are evaluated in order. Drawn as arguments of
        // one call, their order would be up to the compiler and the room could differ between
        // builds. The limits keep a crate inside the walls: at most 4.5 + 0.9 = 5.4 of 6.
        float x = rng.range(kLeft + 0.5f, kRight - 1.5f), y = rng.range(2.5f, 21.0f);
        b.box({x, y, kFloor}, {x + s, y + s, kFloor + s}, ROOM_CRATE, t, true, 4);
    }
    for (int i = 0; i < 6; ++i) {
        // The height is drawn too, so these cubes hang in the air instead of standing on the
        // floor.
        float x = rng.range(-3, 3), y = rng.range(4, 16), z = rng.range(-0.5f, 1.5f);
        b.box({x, y, z}, {x + 0.35f, y + 0.35f, z + 0.35f}, ROOM_CRATE, t, true, 3);
    }
    for (int i = 0; i < 11; ++i) {
        float x = rng.range(kLeft + 1, kRight - 1), y = rng.range(3, 20), h = rng.range(0.6f, 1.4f);
        P3 apex = {x, y, kFloor + h};
        // The corners go round the base counter-clockwise seen from above. The outward direction
        // computed below depends on that order.
        P3 c[4] = {{x - 0.4f, y - 0.4f, kFloor},
                   {x + 0.4f, y - 0.4f, kFloor},
                   {x + 0.4f, y + 0.4f, kFloor},
                   {x - 0.4f, y + 0.4f, kFloor}};
        for (int k = 0; k < 4; ++k) {
            const P3& a = c[k];
            const P3& d = c[(k + 1) % 4];
            // The side faces the eye when the eye lies on its outer side.
            float ex = -(a.x + d.x) * 0.5f, ey = -(a.y + d.y) * 0.5f;
            float nx = (d.y - a.y), ny = -(d.x - a.x); // outward in the floor plane
            // Keeps a side when the way from its base edge to the eye points outward. For a
            // pyramid at (0, 10) the near edge gives -9.6 * -0.8 = 7.68 and is kept; the far one
            // gives -10.4 * 0.8 and is dropped, as is a side seen exactly edge-on.
            if (ex * nx + ey * ny <= 0) continue;
            ScenePoly& p = b.add({{apex, {32, 0}}, {d, {63, 63}}, {a, {0, 63}}}, ROOM_CRATE, true);
            p.lighting = (k & 1) ? 3 : 2;
        }
    }
    for (int i = 0; i < 5; ++i) {
        float x = rng.range(kLeft + 1, kRight - 2.5f), y = rng.range(5, 19);
        // Four panels of 0.8 make a grate 1.6 wide and high. With x at most 3.5 it ends by 5.1,
        // short of the right wall.
        for (int gx = 0; gx < 2; ++gx)
            for (int gz = 0; gz < 2; ++gz) {
                float x0 = x + gx * 0.8f, z0 = kFloor + gz * 0.8f;
                ScenePoly& p = b.add({{{x0, y, z0 + 0.8f}, {0, 0}},
                                      {{x0, y, z0}, {0, 64}},
                                      {{x0 + 0.8f, y, z0}, {64, 64}},
                                      {{x0 + 0.8f, y, z0 + 0.8f}, {64, 0}}},
                                     ROOM_GRATE, true);
                // Undoes the 0 that add() gives to things, so grates use the same texture mode as
                // the hall.
                p.texture = 1;
                p.lighting = 2;
                p.faceFlags = 0x1; // two-sided
            }
    }
    return b.scene;
}

} // namespace dg
