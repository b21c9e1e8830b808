/*
 * Makes a test movie from nothing and encodes it. movieScene draws the pictures, palette and
 * sound; encodeMovie cuts the sound into pieces, codes each picture and wraps everything in tagged
 * chunks, while it records the sound, palettes and texts that go with the frames. The two encoder
 * classes keep the same picture buffers that a reader would hold, so each block is compared with
 * what the reader has at that moment. A movie must therefore start with key and go on with next,
 * in frame order.
 */
#include "dgMovie.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "dgBytes.h"

namespace dg {

namespace {

// Codec 47's motion table, which is codec 48's table 0: (x, y) per entry.
constexpr int8_t kMotion[255][2] = {
    {0, 0},     {-1, -43},  {6, -43},   {-9, -42},  {13, -41}, {-16, -40}, {19, -39},  {-23, -36},
    {26, -34},  {-2, -33},  {4, -33},   {-29, -32}, {-9, -32}, {11, -31},  {-16, -29}, {32, -29},
    {18, -28},  {-34, -26}, {-22, -25}, {-1, -25},  {3, -25},  {-7, -24},  {8, -24},   {24, -23},
    {36, -23},  {-12, -22}, {13, -21},  {-38, -20}, {0, -20},  {-27, -19}, {-4, -19},  {4, -19},
    {-17, -18}, {-8, -17},  {8, -17},   {18, -17},  {28, -17}, {39, -17},  {-12, -15}, {12, -15},
    {-21, -14}, {-1, -14},  {1, -14},   {-41, -13}, {-5, -13}, {5, -13},   {21, -13},  {-31, -12},
    {-15, -11}, {-8, -11},  {8, -11},   {15, -11},  {-2, -10}, {1, -10},   {31, -10},  {-23, -9},
    {-11, -9},  {-5, -9},   {4, -9},    {11, -9},   {42, -9},  {6, -8},    {24, -8},   {-18, -7},
    {-7, -7},   {-3, -7},   {-1, -7},   {2, -7},    {18, -7},  {-43, -6},  {-13, -6},  {-4, -6},
    {4, -6},    {8, -6},    {-33, -5},  {-9, -5},   {-2, -5},  {0, -5},    {2, -5},    {5, -5},
    {13, -5},   {-25, -4},  {-6, -4},   {-3, -4},   {3, -4},   {9, -4},    {-19, -3},  {-7, -3},
    {-4, -3},   {-2, -3},   {-1, -3},   {0, -3},    {1, -3},   {2, -3},    {4, -3},    {6, -3},
    {33, -3},   {-14, -2},  {-10, -2},  {-5, -2},   {-3, -2},  {-2, -2},   {-1, -2},   {0, -2},
    {1, -2},    {2, -2},    {3, -2},    {5, -2},    {7, -2},   {14, -2},   {19, -2},   {25, -2},
    {43, -2},   {-7, -1},   {-3, -1},   {-2, -1},   {-1, -1},  {0, -1},    {1, -1},    {2, -1},
    {3, -1},    {10, -1},   {-5, 0},    {-3, 0},    {-2, 0},   {-1, 0},    {1, 0},     {2, 0},
    {3, 0},     {5, 0},     {7, 0},     {-10, 1},   {-7, 1},   {-3, 1},    {-2, 1},    {-1, 1},
    {0, 1},     {1, 1},     {2, 1},     {3, 1},     {-43, 2},  {-25, 2},   {-19, 2},   {-14, 2},
    {-5, 2},    {-3, 2},    {-2, 2},    {-1, 2},    {0, 2},    {1, 2},     {2, 2},     {3, 2},
    {5, 2},     {7, 2},     {10, 2},    {14, 2},    {-33, 3},  {-6, 3},    {-4, 3},    {-2, 3},
    {-1, 3},    {0, 3},     {1, 3},     {2, 3},     {4, 3},    {19, 3},    {-9, 4},    {-3, 4},
    {3, 4},     {7, 4},     {25, 4},    {-13, 5},   {-5, 5},   {-2, 5},    {0, 5},     {2, 5},
    {5, 5},     {9, 5},     {33, 5},    {-8, 6},    {-4, 6},   {4, 6},     {13, 6},    {43, 6},
    {-18, 7},   {-2, 7},    {0, 7},     {2, 7},     {7, 7},    {18, 7},    {-24, 8},   {-6, 8},
    {-42, 9},   {-11, 9},   {-4, 9},    {5, 9},     {11, 9},   {23, 9},    {-31, 10},  {-1, 10},
    {2, 10},    {-15, 11},  {-8, 11},   {8, 11},    {15, 11},  {31, 12},   {-21, 13},  {-5, 13},
    {5, 13},    {41, 13},   {-1, 14},   {1, 14},    {21, 14},  {-12, 15},  {12, 15},   {-39, 17},
    {-28, 17},  {-18, 17},  {-8, 17},   {8, 17},    {17, 18},  {-4, 19},   {0, 19},    {4, 19},
    {27, 19},   {38, 20},   {-13, 21},  {12, 22},   {-36, 23}, {-24, 23},  {-8, 24},   {7, 24},
    {-3, 25},   {1, 25},    {22, 25},   {34, 26},   {-18, 28}, {-32, 29},  {16, 29},   {-11, 31},
    {9, 32},    {29, 32},   {-4, 33},   {2, 33},    {-26, 34}, {23, 36},   {-19, 39},  {16, 40},
    {-13, 41},  {9, 42},    {-6, 43},   {1, 43},    {0, 0},    {0, 0},     {0, 0},
};

// Codec 48's table 1 is built from these steps: entry i is
// (steps[i mod 16], steps[i / 16]).
constexpr int8_t kSteps1[16] = {0, 1, 2, 3, 5, 8, 13, 21, -1, -2, -3, -5, -8, -13, -17, -21};

// The first entry of a table holding a displacement, below `limit`; -1 if
// none.
int motionCode(int table, int dx, int dy, int limit) {
    // A linear search in which the first match wins, so the (0, 0) entries at the end of table 0
    // are not reached. In table 1, (3, -1) is entry 8 * 16 + 3 = 131.
    for (int i = 0; i < limit && i < 255; ++i) {
        int x = table == 0 ? kMotion[i][0] : kSteps1[i % 16];
        int y = table == 0 ? kMotion[i][1] : kSteps1[i / 16];
        if (x == dx && y == dy) return i;
    }
    return -1;
}

void be32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back((char)(v >> (8 * i)));
}

void be16(std::string& s, uint16_t v) {
    s.push_back((char)(v >> 8));
    s.push_back((char)v);
}

// Reads the byte as 0..255; a plain char may be negative, which would spoil the palette arithmetic
// and the pixel comparisons.
uint8_t at(const std::string& s, size_t i) {
    return (uint8_t)s[i];
}

// The motion codes a frame at `distance` frames from its source tries: no
// motion first, then the given displacements scaled, each by the first
// entry of the table below `limit` that holds it.
std::vector<MovieMove> moves(int table, const std::vector<std::pair<int, int>>& motion,
                             int distance, int limit) {
    // The scene's disc displacement (-3, 0) is in table 0 at distance 1, but at distance 2 it
    // becomes (-6, 0), which is not there and is dropped. Distance 0 leaves only the entry for no
    // motion.
    std::vector<MovieMove> out;
    std::vector<std::pair<int, int>> wanted = {{0, 0}};
    if (distance > 0)
        for (auto [x, y] : motion) wanted.push_back({x * distance, y * distance});
    for (auto [x, y] : wanted) {
        int code = motionCode(table, x, y, limit);
        if (code >= 0) out.push_back({x, y, code});
    }
    return out;
}

// Mixes three numbers into one with unsigned arithmetic, which wraps in a defined way. Equal
// inputs give equal results, so a scene can be made again exactly from its seed.
uint32_t hash3(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// C++ gives -7 % 5 as -2; this gives 3, so positions that run below zero wrap round properly.
int posMod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}

} // namespace

// ---------------------------------------------------------------------------
// Chunks.

std::string movieChunkSized(std::string_view tag, std::string_view payload, uint32_t sizeField) {
    // A tag is cut to four characters or filled up with blanks. The size is written as passed, so
    // a caller can make it differ from the payload.
    std::string out(tag.substr(0, 4));
    out.resize(4, ' ');
    be32(out, sizeField);
    out.append(payload);
    return out;
}

std::string movieChunk(std::string_view tag, std::string_view payload) {
    return movieChunkSized(tag, payload, (uint32_t)payload.size());
}

// The fields take 776 bytes: 6, the 768 of the palette, and 2 for the rate. The last resize fills
// up with zeros to payloadSize, or cuts the fields when that is smaller.
std::string movieHeaderPayload(const MovieHeader& h) {
    Bytes b;
    b.u8(h.version).u8(0).u16(h.frameCount).u16(0);
    std::string pal = h.palette;
    pal.resize(768, '\0');
    b.raw(pal).i16(h.rate);
    std::string out = b.take();
    out.resize(h.payloadSize, '\0');
    return out;
}

std::string movieFramePayload(const std::vector<MovieSub>& subs) {
    std::string out;
    for (const MovieSub& s : subs) {
        // Each inner chunk starts at an even offset in the payload. The pad byte counts towards
        // the frame's size but not towards the size of the chunk before it.
        if (out.size() & 1) out.push_back('\0');
        out += movieChunk(s.tag, s.payload);
    }
    return out;
}

// The size after "ANIM" covers the header chunk and the frames, without the 8 bytes of tag and
// size.
std::string movieFile(const MovieHeader& header, const std::vector<std::string>& framePayloads) {
    std::string body = movieChunk("AHDR", movieHeaderPayload(header));
    for (const std::string& f : framePayloads) body += movieChunk("FRME", f);
    std::string out = "ANIM";
    be32(out, (uint32_t)body.size());
    return out + body;
}

// Puts a 14-byte head with the codec number, position and size before the codec's own data.
std::string movieObject(uint8_t codec, int16_t x, int16_t y, uint16_t width, uint16_t height,
                        std::string_view codecData) {
    return Bytes()
        .u8(codec)
        .u8(0)
        .i16(x)
        .i16(y)
        .u16(width)
        .u16(height)
        .u32(0)
        .raw(codecData)
        .take();
}

// The head is 18 bytes long. encodeMovie uses it for sound with subtype 0 and for a scheduled
// fade, whose data is a palette.
std::string movieIact(int16_t subtype, std::string_view data, uint16_t code) {
    return Bytes().u16(code).u32(0).i16(subtype).zeros(10).raw(data).take();
}

std::string movieTres(int16_t number) {
    return Bytes().zeros(16).i16(number).take();
}

// Always writes 768 steps, with zeros for those not given. The word 0x200 tells that a palette
// follows, so both depend on the same pointer.
std::string movieXpalSetup(const std::vector<int16_t>& steps, const std::string* palette) {
    Bytes b;
    b.u16(0).i16(palette ? 0x200 : 0);
    for (int i = 0; i < 768; ++i) b.i16(i < (int)steps.size() ? steps[i] : 0);
    if (palette) {
        std::string p = *palette;
        p.resize(768, '\0');
        b.raw(p);
    }
    return b.take();
}

std::string movieXpalStep() {
    return Bytes().u16(0).i16(1).take();
}

// The low bit of the control byte marks a repeat, and the upper seven bits hold the count less
// one. Five equal bytes give 9 and the byte; three different ones give 4 and the three bytes.
std::string movieRuns(std::string_view bytes) {
    std::string out;
    size_t i = 0, n = bytes.size();
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && bytes[i + run] == bytes[i]) ++run;
        // A pair is left to the literals, because as a repeat it would take two bytes as well and
        // could split a literal packet in two.
        if (run >= 3) {
            out.push_back((char)(((run - 1) << 1) | 1));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
        // Literal bytes up to the next run of three.
        size_t lit = 0;
        // Looks two bytes ahead for the next run of three. It cannot stop at once, since a run
        // starting at i was handled above, so lit is at least 1 and lit - 1 does not go negative.
        while (i + lit < n && lit < 128) {
            if (i + lit + 2 < n && bytes[i + lit] == bytes[i + lit + 1] &&
                bytes[i + lit] == bytes[i + lit + 2])
                break;
            ++lit;
        }
        out.push_back((char)((lit - 1) << 1));
        out.append(bytes.substr(i, lit));
        i += lit;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Sound.

namespace {

// The byte that codes v at a shift, or -1 when it must be escaped.
int soundByte(int16_t v, int shift) {
    // A sample is codable only if shifting back restores it exactly. 6400 at shift 6 is 100; at
    // shift 5 it is 200 and too large; 6401 at shift 6 would lose its last bit. -128 is refused
    // because its byte, 0x80, marks an escape.
    int c = v >> shift;
    if (c < -127 || c > 127) return -1;
    if ((int16_t)(uint16_t)((uint32_t)c << shift) != v) return -1;
    return (uint8_t)(int8_t)c;
}

// Tries all 16 shifts on exactly 1024 samples and keeps the one with the fewest escapes, the
// lowest on a tie. The result fits in four bits, as the block head needs.
int bestShift(const int16_t* samples, int* escapes) {
    int best = 0, fewest = 1 << 30;
    for (int s = 0; s < 16; ++s) {
        int e = 0;
        for (int i = 0; i < 1024; ++i) e += soundByte(samples[i], s) < 0;
        if (e < fewest) {
            fewest = e;
            best = s;
        }
    }
    *escapes = fewest;
    return best;
}

} // namespace

// Takes left and right samples in turn and cuts them into blocks of 1024 pairs, the last one
// filled up with silence. On false, the blocks made before the failing one are still in out, so
// the result must not be used.
bool movieSoundBlocks(const std::vector<int16_t>& stereo, std::string* out,
                      std::vector<uint32_t>* blockEnds) {
    out->clear();
    blockEnds->clear();
    size_t pairs = stereo.size() / 2;
    for (size_t first = 0; first < pairs; first += 1024) {
        int16_t ch[2][1024] = {};
        for (size_t i = 0; i < 1024 && first + i < pairs; ++i) {
            ch[0][i] = stereo[2 * (first + i)];
            ch[1][i] = stereo[2 * (first + i) + 1];
        }
        int e0, e1;
        int s0 = bestShift(ch[0], &e0), s1 = bestShift(ch[1], &e1);
        // One byte for the shifts, one for each of the 2048 samples, and two more for each escape;
        // the length word itself is not counted. The limit of 4094 therefore allows 1022 escapes
        // in a block.
        uint32_t length = 1 + 2048 + 2 * (uint32_t)(e0 + e1);
        if (length > 4094) return false;
        be16(*out, (uint16_t)length);
        // The left channel's shift goes in the upper four bits.
        out->push_back((char)(s0 << 4 | s1));
        for (int i = 0; i < 1024; ++i)
            for (int c = 0; c < 2; ++c) {
                int16_t v = ch[c][i];
                int b = soundByte(v, c == 0 ? s0 : s1);
                if (b >= 0) {
                    out->push_back((char)b);
                } else {
                    out->push_back((char)0x80);
                    be16(*out, (uint16_t)v);
                }
            }
        // The end is an offset from the start of all the sound, with the length words included;
        // encodeMovie uses it to choose its cuts.
        blockEnds->push_back((uint32_t)out->size());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Codec 47.

Codec47Encoder::Codec47Encoder(int width, int height)
    : w_(width), h_(height), h8_((height + 7) & ~7) {
    // The height is rounded up to 8 so that the lowest blocks can be written whole. The width is
    // not, because next codes in blocks only when the width is a multiple of 8.
    for (Buffer* b : {&p2_, &p1_, &c_}) b->pixels.assign((size_t)w_ * h8_, '\0');
}

// The head is 26 bytes. Here sub 0 goes with raw pixels, 5 with runs and 2 with blocks; runsLength
// is the unpacked length and is 0 for the other two.
std::string Codec47Encoder::header(uint8_t sub, uint8_t rotation, uint32_t runsLength) const {
    Bytes b;
    b.i16(seq_).u8(sub).u8(rotation).u8(0).zeros(3);
    b.u8(0).u8(0).u8(0).u8(0); // block fill colours
    b.u8(0).u8(0);             // key frame fills of the older and previous buffers
    b.u32(runsLength).zeros(8);
    return b.take();
}

// Moves the finished picture on as the frame's rotation value tells the reader to. With 1 the
// current and previous buffers change places; with 2 the current becomes the previous and the
// previous the older; any other value leaves them. The frame number travels with the pixels.
void Codec47Encoder::finish(uint8_t rotation) {
    c_.frame = frame_;
    if (rotation == 1) {
        std::swap(c_, p1_);
    } else if (rotation == 2) {
        // The finished picture is held aside first, because its place is taken by the oldest
        // buffer, which the next frame will overwrite.
        Buffer old = std::move(c_);
        c_ = std::move(p2_);
        p2_ = std::move(p1_);
        p1_ = std::move(old);
    }
}

std::string Codec47Encoder::key(const std::string& picture, bool runs, uint8_t rotation) {
    seq_ = 0;
    ++frame_;
    // A key frame starts from empty references. The frame number -1 marks them as holding no
    // picture, so next will not scale motion from them.
    std::fill(p2_.pixels.begin(), p2_.pixels.end(), '\0');
    std::fill(p1_.pixels.begin(), p1_.pixels.end(), '\0');
    p2_.frame = p1_.frame = -1;
    size_t area = (size_t)w_ * h_;
    std::string data = picture.substr(0, area);
    c_.pixels.replace(0, area, data);
    std::string out = header(runs ? 5 : 0, rotation, runs ? (uint32_t)area : 0);
    out += runs ? movieRuns(data) : data;
    finish(rotation);
    return out;
}

// Tries the short codes in turn: a copy from the older buffer, a moved copy from the previous one,
// then a fill with one colour. On success both the code and the buffer c_ are written; on false
// neither has changed, so block can go on to split.
bool Codec47Encoder::tryBlock(const std::string& target, int x, int y, int size, std::string& out) {
    // Rows below the picture are not compared. With a height of 100 the block at y = 96 has 4
    // visible rows, and its lower quarters have none and are sent as a copy without any test.
    int visible = std::min(size, h_ - y);
    auto same = [&](const std::string& src, int sx, int sy) {
        for (int r = 0; r < visible; ++r)
            if (memcmp(src.data() + (size_t)(sy + r) * w_ + sx,
                       target.data() + (size_t)(y + r) * w_ + x, size) != 0)
                return false;
        return true;
    };
    // Copies the invisible rows too, since a reader fills the whole block and the two buffers must
    // stay alike.
    auto copy = [&](const std::string& src, int sx, int sy) {
        for (int r = 0; r < size; ++r)
            memcpy(&c_.pixels[(size_t)(y + r) * w_ + x], src.data() + (size_t)(sy + r) * w_ + sx,
                   size);
    };
    if (visible <= 0 || same(p2_.pixels, x, y)) {
        out.push_back((char)0xFC);
        copy(p2_.pixels, x, y);
        stats_.older++;
        return true;
    }
    for (const MovieMove& mv : moves_) {
        int sx = x + mv.dx, sy = y + mv.dy, code = mv.code;
        // The source block must lie wholly inside the picture; otherwise the copy would take
        // pixels from a neighbouring row or from outside the buffer.
        if (sx < 0 || sy < 0 || sx > w_ - size || sy > h_ - size) continue;
        if (!same(p1_.pixels, sx, sy)) continue;
        out.push_back((char)code);
        copy(p1_.pixels, sx, sy);
        stats_.motion++;
        return true;
    }
    uint8_t v = at(target, (size_t)y * w_ + x);
    for (int r = 0; r < visible; ++r)
        for (int c = 0; c < size; ++c)
            if (at(target, (size_t)(y + r) * w_ + x + c) != v) return false;
    out.push_back((char)0xFE);
    out.push_back((char)v);
    for (int r = 0; r < size; ++r) memset(&c_.pixels[(size_t)(y + r) * w_ + x], v, size);
    stats_.fills++;
    return true;
}

// Splits a block that has no short code into quarters, from 8 to 4 to 2, in the order top left,
// top right, bottom left, bottom right. At size 2 the byte 0xFF is followed by four pixels
// instead. The worst 8 x 8 block takes 1 + 4 * (1 + 4 * 5) = 85 bytes.
void Codec47Encoder::block(const std::string& target, int x, int y, int size, std::string& out) {
    if (tryBlock(target, x, y, size, out)) return;
    out.push_back((char)0xFF);
    if (size == 2) {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                // With an odd height the last row of a 2 x 2 block lies below the picture and is
                // sent as 0.
                uint8_t v = y + r < h_ ? at(target, (size_t)(y + r) * w_ + x + c) : 0;
                out.push_back((char)v);
                c_.pixels[(size_t)(y + r) * w_ + x + c] = (char)v;
            }
        stats_.raw2++;
        return;
    }
    (size == 8 ? stats_.split4 : stats_.split2)++;
    int half = size / 2;
    block(target, x, y, half, out);
    block(target, x + half, y, half, out);
    block(target, x, y + half, half, out);
    block(target, x + half, y + half, half, out);
}

std::string Codec47Encoder::next(const std::string& picture,
                                 const std::vector<std::pair<int, int>>& motion, uint8_t rotation) {
    seq_ = (int16_t)(seq_ + 1);
    ++frame_;
    stats_ = Stats{};
    size_t area = (size_t)w_ * h_;
    // Such a width does not divide into blocks, so the whole picture is sent as runs, with no use
    // of the earlier buffers.
    if (w_ % 8 != 0) {
        std::string data = picture.substr(0, area);
        c_.pixels.replace(0, area, data);
        std::string out = header(5, rotation, (uint32_t)area) + movieRuns(data);
        finish(rotation);
        return out;
    }
    std::string out = header(2, rotation, 0);
    // Must be set before the loop, because tryBlock reads it. The limit 0xF8 keeps motion codes
    // apart from 0xFC, 0xFE and 0xFF. The distance exceeds 1 when a rotation left the previous
    // buffer as it was.
    moves_ = moves(0, motion, p1_.frame >= 0 ? frame_ - p1_.frame : 0, 0xF8);
    for (int y = 0; y < h_; y += 8)
        for (int x = 0; x < w_; x += 8) block(picture, x, y, 8, out);
    finish(rotation);
    return out;
}

// ---------------------------------------------------------------------------
// Codec 48.

Codec48Encoder::Codec48Encoder(int width, int height, bool oddDroppable, int motionTable)
    : w_(width), h_(height), pitch_((width + 7) / 8 * 8), rows_((height + 7) / 8 * 8),
      odd_(oddDroppable), table_(motionTable) {
    // Both sides are rounded up to whole blocks: 100 x 50 gives buffers of 104 x 56.
    buf_[0].assign((size_t)pitch_ * rows_, '\0');
    buf_[1] = buf_[0];
}

std::string Codec48Encoder::header(uint8_t sub, uint32_t length, uint8_t flags) const {
    return Bytes()
        .u8(sub)
        .u8((uint8_t)table_)
        .i16(seq_)
        .u32(length)
        .u32(0)
        .u8(flags)
        .zeros(3)
        .take();
}

// Copies row by row, since the buffer's rows are longer than the picture's when the width is no
// multiple of 8. The picture stays at the top left and the rest is zero.
std::string Codec48Encoder::pad(const std::string& picture) const {
    std::string out((size_t)pitch_ * rows_, '\0');
    for (int y = 0; y < h_; ++y) out.replace((size_t)y * pitch_, w_, picture, (size_t)y * w_, w_);
    return out;
}

// Writes into the current buffer without changing over; the next frame changes over itself and so
// finds this picture as its source. The padded picture is coded, so the length given is that of
// the whole buffer.
std::string Codec48Encoder::key(const std::string& picture, bool runs) {
    seq_ = 0;
    ++frame_;
    std::string padded = pad(picture);
    buf_[cur_] = padded;
    bufFrame_[cur_] = frame_;
    // The other buffer is cleared or holds an earlier movie's picture.
    bufFrame_[cur_ ^ 1] = -1;
    uint8_t flags = odd_ ? 0x01 : 0;
    std::string out = header(runs ? 2 : 0, (uint32_t)padded.size(), flags);
    return out + (runs ? movieRuns(padded) : padded);
}

std::string Codec48Encoder::next(const std::string& picture,
                                 const std::vector<std::pair<int, int>>& motion) {
    seq_ = (int16_t)(seq_ + 1);
    ++frame_;
    raw_ = 0;
    // Without the droppable mode the buffers change at each frame, and the source is the frame
    // before. With it they change only at odd numbers: after key 0, frames 1 and 2 both read frame
    // 0, and frames 3 and 4 both read frame 2. No frame then depends on an odd one.
    if ((seq_ & 1) || !odd_) cur_ ^= 1;
    const std::string& src = buf_[cur_ ^ 1];
    int srcFrame = bufFrame_[cur_ ^ 1];
    std::string& dst = buf_[cur_];
    // Without a valid source the list is empty and every block is sent raw. The limit 0xF7 keeps
    // motion codes below the byte that marks a raw block.
    std::vector<MovieMove> cands =
        srcFrame >= 0 ? moves(table_, motion, frame_ - srcFrame, 0xF7) : std::vector<MovieMove>{};
    std::string out = header(3, 0, odd_ ? 0x01 : 0);
    for (int y = 0; y < rows_; y += 8)
        for (int x = 0; x < pitch_; x += 8) {
            // Only the part of the block inside the picture is compared, because picture has no
            // pixels for the padding.
            int vw = std::max(0, std::min(8, w_ - x)), vh = std::max(0, std::min(8, h_ - y));
            int code = -1, sx = 0, sy = 0;
            for (const MovieMove& mv : cands) {
                int c = mv.code;
                sx = x + mv.dx;
                sy = y + mv.dy;
                // The limits are those of the picture, not of the padded buffer. At width 100 the
                // last column of blocks starts at 96, beyond 92, so it cannot use the code for no
                // motion.
                if (sx < 0 || sy < 0 || sx > w_ - 8 || sy > h_ - 8) continue;
                bool same = true;
                for (int r = 0; r < vh && same; ++r)
                    same = memcmp(src.data() + (size_t)(sy + r) * pitch_ + sx,
                                  picture.data() + (size_t)(y + r) * w_ + x, vw) == 0;
                if (same) {
                    code = c;
                    break;
                }
            }
            if (code >= 0) {
                out.push_back((char)code);
                // All 64 pixels are copied, padding included, so that the buffer equals what a
                // reader gets from the same code.
                for (int r = 0; r < 8; ++r)
                    memcpy(&dst[(size_t)(y + r) * pitch_ + x],
                           src.data() + (size_t)(sy + r) * pitch_ + sx, 8);
                continue;
            }
            // A raw block is this byte and 64 pixels, 65 bytes in all, with zeros outside the
            // picture.
            out.push_back((char)0xF7);
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    char v = r < vh && c < vw ? picture[(size_t)(y + r) * w_ + x + c] : '\0';
                    out.push_back(v);
                    dst[(size_t)(y + r) * pitch_ + x + c] = v;
                }
            raw_++;
        }
    // The number is kept so that later frames can tell how far back this buffer lies and scale the
    // motion to match.
    bufFrame_[cur_] = frame_;
    return out;
}

// ---------------------------------------------------------------------------
// The scene.

MovieScene movieScene(const MovieSceneSpec& spec) {
    MovieScene s;
    s.width = spec.width;
    s.height = spec.height;
    s.rate = spec.rate > 0 ? spec.rate : 15;
    // At least one picture is made, even for a length of zero.
    s.frames = std::max(1, (int)std::lround(spec.seconds * s.rate));
    // These displacements lead from a pixel to its source in the frame before, so they point
    // against the movement: the disc moves 3 to the right and its source is at -3.
    s.scroll = {1, -1};
    s.disc = {-3, 0};
    const int w = s.width, h = s.height;

    // 0 black, 1..15 greys (the frame), 16..127 the background's blues and
    // greens, 128..191 the disc's oranges, 192..254 the noise's colours, 255
    // white (the flash).
    s.palette.assign(768, '\0');
    auto set = [&](int i, int r, int g, int b) {
        s.palette[3 * i] = (char)r;
        s.palette[3 * i + 1] = (char)g;
        s.palette[3 * i + 2] = (char)b;
    };
    for (int i = 1; i < 16; ++i) set(i, i * 16, i * 16, i * 16);
    for (int i = 0; i < 112; ++i) set(16 + i, 20 + i, 60 + i, 120 + i);
    for (int i = 0; i < 64; ++i) set(128 + i, 120 + 2 * i, 60 + i, 10 + i / 2);
    for (int i = 192; i < 255; ++i)
        set(i, (int)(hash3(i, 1, 0) & 255), (int)(hash3(i, 2, 0) & 255),
            (int)(hash3(i, 3, 0) & 255));
    set(255, 255, 255, 255);

    // Sizes follow the shorter side, with minimums for small pictures. At 320 x 200 the border is
    // 3, the disc's radius 16, and the noise a square of 20 at (200, 25).
    const int border = std::max(2, std::min(w, h) / 60);
    const int radius = std::max(4, std::min(w, h) / 12);
    const int noiseSize = std::max(8, std::min(w, h) / 10);
    const int noiseX = w * 5 / 8, noiseY = h / 8;
    for (int t = 0; t < s.frames; ++t) {
        std::string pic((size_t)w * h, '\0');
        // The path is longer than the picture by the disc's diameter, so the disc leaves fully on
        // the right before it enters again on the left.
        int discX = posMod(w / 4 - s.disc.first * t, w + 2 * radius) - radius;
        int discY = h / 2;
        // One flash for each full second, not at the start: frames 15, 30 and so on at a rate of
        // 15.
        bool flash = t > 0 && t % s.rate == 0;
        if (flash) s.flashes.push_back(t);
        // Layers from the back: the background, the disc, the flash, the
        // noise, the frame.
        char* px = pic.data();
        for (int y = 0; y < h; ++y) {
            int by = y + t * s.scroll.second, bx = t * s.scroll.first;
            // The colour depends on bx and by alone, so each frame is an exact shift of the one
            // before and motion codes can match it. The sum is kept below 784 by subtraction,
            // which saves a division for each pixel.
            int acc = posMod(bx * 3 + by * 5, 7 * 112); // steps by 3 along the row
            for (int x = 0; x < w; ++x, ++bx) {
                px[(size_t)y * w + x] = (char)(16 + (acc / 7 + ((bx ^ by) & 15)) % 112);
                acc += 3;
                if (acc >= 7 * 112) acc -= 7 * 112;
            }
        }
        for (int y = std::max(0, discY - radius); y < std::min(h, discY + radius); ++y)
            for (int x = std::max(0, discX - radius); x < std::min(w, discX + radius); ++x) {
                int dx = x - discX, dy = y - discY;
                if (dx * dx + dy * dy < radius * radius)
                    px[(size_t)y * w + x] = (char)(128 + ((dx + radius) * 2 + (dy + radius)) % 64);
            }
        if (flash)
            for (int y = 0; y < h / 8; ++y) memset(px + (size_t)y * w, 255, (size_t)w);
        // The frame number goes into the hash, so this square changes completely from frame to
        // frame and tests the blocks without a match. % 63 ends at 254, leaving 255 to the flash.
        for (int y = noiseY; y < std::min(h, noiseY + noiseSize); ++y)
            for (int x = noiseX; x < std::min(w, noiseX + noiseSize); ++x)
                px[(size_t)y * w + x] = (char)(192 + hash3(x, y, spec.seed * 7919u + t) % 63);
        // Drawn last and without t, so the border covers the other layers and stays the same in
        // each frame.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < border || y < border || x >= w - border || y >= h - border)
                    px[(size_t)y * w + x] = (char)(1 + (x + y) % 15);
        s.pictures.push_back(std::move(pic));
    }

    // Sound: a tone (or a chord) per channel, kept to what a shift codes
    // exactly, and a click at each flash.
    const uint32_t rate = 22050;
    const size_t pairs = (size_t)s.frames * rate / s.rate;
    s.sound.assign(2 * pairs, 0);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < pairs; ++i) {
        double t = (double)i / rate;
        double left, right;
        if (spec.chord) {
            left = 2000 * (std::sin(2 * pi * 261.63 * t) + std::sin(2 * pi * 329.63 * t) +
                           std::sin(2 * pi * 392.0 * t));
            right = 1000 * (std::sin(2 * pi * 196.0 * t) + std::sin(2 * pi * 246.94 * t) +
                            std::sin(2 * pi * 293.66 * t));
        } else {
            left = 6000 * std::sin(2 * pi * 440.0 * t);
            right = 3000 * std::sin(2 * pi * 330.0 * t);
        }
        // Multiples of 64 up to 6000 reach at most 94 after a shift of 6, so the left channel
        // needs no escapes; the right does the same with 32 and a shift of 5.
        s.sound[2 * i] = (int16_t)(std::lround(left / 64) * 64);
        s.sound[2 * i + 1] = (int16_t)(std::lround(right / 32) * 32);
    }
    for (int f : s.flashes) {
        size_t first = (size_t)f * rate / s.rate;
        for (size_t i = first; i < first + 60 && i < pairs; ++i) {
            // 24000 / 64 is 375, too large for one byte at the tone's shift, so the clicks bring
            // escapes into the sound.
            int16_t v = (i - first) & 1 ? -24000 : 24000;
            s.sound[2 * i] = v;
            s.sound[2 * i + 1] = v;
        }
    }
    return s;
}

// ---------------------------------------------------------------------------
// A whole movie.

bool encodeMovie(const MovieScene& scene, const MovieEncodeSpec& spec, MovieEncoded* out) {
    *out = MovieEncoded{};
    std::string sound;
    std::vector<uint32_t> blockEnds;
    if (!movieSoundBlocks(scene.sound, &sound, &blockEnds)) return false;
    out->sound = scene.sound;
    // Filled with silence to whole blocks of 1024 pairs, because that is what the coded sound
    // decodes to.
    out->sound.resize(blockEnds.size() * 2048, 0);

    const int n = scene.frames;
    MovieHeader header;
    header.frameCount = (uint16_t)n;
    header.palette = scene.palette;
    header.rate = (int16_t)scene.rate;

    Codec47Encoder enc47(scene.width, scene.height);
    Codec48Encoder enc48(scene.width, scene.height, spec.oddDroppable);
    const std::vector<std::pair<int, int>> motion = {scene.scroll, scene.disc};

    // The palette the reader holds, XPAL fades applied as the reader does.
    std::string palette = scene.palette;
    // The colours are kept with 7 fraction bits; the highest, 255 * 128 = 32640, fits in 16 bits.
    uint16_t acc[768] = {};
    int16_t steps[768] = {};
    // Leaves one frame for the setup and fadeOutFrames for the steps. With 60 frames and a fade of
    // 10, the setup is in frame 49 and the steps are in 50 to 59. Without a fade the value n is
    // not reached.
    const int fadeOutStart = spec.fadeOutFrames > 0 ? n - spec.fadeOutFrames - 1 : n;

    // Sound: more than a second before the first frame is due, then a lead
    // of a second and a half, cut at bytes that move around inside blocks.
    const double bytesPerSecond = 22050.0 * 4;
    size_t soundPos = 0;
    std::vector<std::string> frames;
    for (int f = 0; f < n; ++f) {
        std::vector<MovieSub> subs;
        // A decoded block is 4096 bytes, so a second needs about 21.5 blocks. Frame 0 asks for 1.5
        // seconds, which is 32.3 and rounds up to 33 blocks.
        size_t wantBlocks =
            (size_t)std::ceil((f / (double)scene.rate + 1.5) * bytesPerSecond / 4096);
        size_t cut = sound.size();
        if (wantBlocks < blockEnds.size())
            cut = std::min(sound.size(), (size_t)blockEnds[wantBlocks - 1] + f % 7);
        // At high frame rates two frames can want the same block, and f % 7 may then put the cut
        // at or before the last one; such a frame carries no sound.
        if (cut > soundPos) {
            size_t third = soundPos + (cut - soundPos) / 3;
            subs.push_back(
                {"IACT", movieIact(0, std::string_view(sound).substr(soundPos, third - soundPos))});
            subs.push_back(
                {"IACT", movieIact(0, std::string_view(sound).substr(third, cut - third))});
            soundPos = cut;
        }
        // A fade in: the first frame black, the next one schedules the fade
        // (a fade counts its steps from the frame shown before it).
        if (f == 0 && spec.fadeInFrames > 0) {
            palette.assign(768, '\0');
            subs.push_back({"NPAL", palette});
        }
        if (f == 1 && spec.fadeInFrames > 0)
            subs.push_back({"IACT", movieIact((int16_t)(spec.fadeInFrames / 5), scene.palette)});
        if (f == fadeOutStart) {
            palette = scene.palette;
            // Steps are rounded towards zero, so the sum cannot pass below black. For 255 over 7
            // frames the step is -4662 and 6 is left over, which the shift by 7 turns into 0.
            for (int i = 0; i < 768; ++i)
                steps[i] = (int16_t)(-(at(palette, i) * 128) / spec.fadeOutFrames);
            subs.push_back(
                {"XPAL", movieXpalSetup(std::vector<int16_t>(steps, steps + 768), &palette)});
            for (int i = 0; i < 768; ++i) acc[i] = (uint16_t)(at(palette, i) * 128);
        } else if (f > fadeOutStart) {
            subs.push_back({"XPAL", movieXpalStep()});
            for (int i = 0; i < 768; ++i) {
                acc[i] = (uint16_t)(acc[i] + steps[i]);
                palette[i] = (char)(uint8_t)(acc[i] >> 7);
            }
        }
        int codec = spec.switchFrame >= 0 && f >= spec.switchFrame ? 48 : spec.codec;
        // The frame where the codec changes must be a key, since the second encoder has coded no
        // picture before it.
        bool key = f == 0 || f == spec.switchFrame;
        std::string data;
        if (codec == 47)
            data = key ? enc47.key(scene.pictures[f], spec.runsKeys)
                       : enc47.next(scene.pictures[f], motion);
        else
            data = key ? enc48.key(scene.pictures[f], spec.runsKeys)
                       : enc48.next(scene.pictures[f], motion);
        subs.push_back({"FOBJ", movieObject((uint8_t)codec, spec.x, spec.y, (uint16_t)scene.width,
                                            (uint16_t)scene.height, data)});
        int16_t text = 0;
        // Both ends of a range are included, and where ranges overlap the last one in the list
        // wins. Number 0 means no text, and no chunk is written for it.
        for (auto [first, last, number] : spec.subtitles)
            if (f >= first && f <= last) text = number;
        if (text) subs.push_back({"TRES", movieTres(text)});
        out->texts.push_back(text);
        out->palettes.push_back(palette);
        std::string payload = movieFramePayload(subs);
        // Recorded before the limit is tested, so a caller can see the size that made the encoding
        // fail. On that return the file is still empty, while texts and palettes hold the frames
        // done so far.
        out->largestPayload = std::max(out->largestPayload, (uint32_t)payload.size());
        if (payload.size() > kMovieLargestPayload) return false;
        frames.push_back(std::move(payload));
    }
    out->file = movieFile(header, frames);
    return true;
}

} // namespace dg
