// Codecs 47 and 48 on hand-made objects, each given in a block of exactly
// its size so that a read past it is caught.
#include "Movie/FlarnCodec.h"

#include <gtest/gtest.h>

#include <memory>

#include "MovieTestSupport.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

// A codec 47 header: sequence, sub-codec, rotation, flags, block colours,
// key-frame fills (older, previous), runs length.
std::string head47(int16_t seq, uint8_t sub, uint8_t rotation = 0, uint8_t fill12 = 0,
                   uint8_t fill13 = 0, uint32_t runs = 0, uint8_t flags = 0) {
    return dg::Bytes()
        .i16(seq)
        .u8(sub)
        .u8(rotation)
        .u8(flags)
        .zeros(3)
        .u8(0xC8)
        .u8(0xC9)
        .u8(0xCA)
        .u8(0xCB)
        .u8(fill12)
        .u8(fill13)
        .u32(runs)
        .zeros(8)
        .take();
}

// A codec 48 header: sub-codec, motion table, sequence, length, flags.
std::string head48(uint8_t sub, int16_t seq, uint8_t flags, uint32_t length = 0,
                   uint8_t table = 0) {
    return dg::Bytes().u8(sub).u8(table).i16(seq).u32(length).u32(0).u8(flags).zeros(3).take();
}

// T[a][b] = (a + b) / 2 as a stored triangle.
std::string averageTriangle() {
    std::string t;
    for (int i = 0; i < 256; ++i)
        for (int k = i; k < 256; ++k) t.push_back((char)((i + k) / 2));
    return t;
}

class FlarnCodecTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        ASSERT_EQ(ZBTFlarn_NewBitmap(&bitmap, 640, 480), 0);
        ZBTFlarn_GetMovie()->picture = nullptr;
    }
    void TearDown() override {
        if (codec) codec->free();
        ZBTFlarn_FreeBitmap(&bitmap);
        MovieTest::TearDown();
    }
    void use(const tFlarnCodec* c, int w, int h) {
        if (codec) codec->free();
        codec = c;
        ASSERT_EQ(codec->init(w, h), 0);
    }
    int decode(uint8_t number, int w, int h, const std::string& data, int options = 0,
               const tFlarnDrawRect* rect = nullptr, int x = 0, int y = 0) {
        std::string obj = dg::movieObject(number, 0, 0, (uint16_t)w, (uint16_t)h, data);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[obj.size()]);
        memcpy(exact.get(), obj.data(), obj.size());
        return codec->decode(bitmap, rect, x, y, exact.get(), (uint32_t)obj.size(), options);
    }
    // The pixel (x, y) of the picture handed to the player.
    uint8_t shown(int x, int y) {
        const tFlarnMovie* m = ZBTFlarn_GetMovie();
        return m->picture[(m->pictureTop + y) * m->picturePitch + m->pictureLeft + x];
    }
    tFlarnBitmap* bitmap = nullptr;
    const tFlarnCodec* codec = nullptr;
};

TEST_F(FlarnCodecTest, GlyphsMarkTheSideOfTheirLine) {
    uint8_t cells[64];
    ASSERT_EQ(FlarnCodec_GlyphCells(4, 0, cells), 1);
    EXPECT_EQ(cells[0], 0);
    ASSERT_EQ(FlarnCodec_GlyphCells(4, 1, cells), 2);
    EXPECT_EQ(cells[0], 1);
    EXPECT_EQ(cells[1], 0);
    ASSERT_EQ(FlarnCodec_GlyphCells(4, 5, cells), 8);
    const uint8_t five[8] = {11, 7, 6, 5, 3, 2, 1, 0};
    EXPECT_EQ(memcmp(cells, five, 8), 0);
    EXPECT_GT(FlarnCodec_GlyphCells(8, 0x3C, cells), 0);
}

TEST_F(FlarnCodecTest, Codec47KeyFramesFillTheEarlierBuffers) {
    use(FlarnCodec_Codec47(), 64, 32);
    EXPECT_EQ(decode(47, 16, 8, head47(0, 3, 0, 0x12, 0x13)), 0);
    EXPECT_EQ(shown(5, 5), 0x13);
    EXPECT_EQ(decode(47, 16, 8, head47(0, 4, 0, 0x12, 0x13)), 0);
    EXPECT_EQ(shown(15, 7), 0x12);
    // An object larger than the codec was made for is refused.
    EXPECT_EQ(decode(47, 72, 8, head47(0, 3)), -1);
    EXPECT_EQ(decode(47, 64, 33, head47(0, 3)), -1);
    EXPECT_EQ(decode(47, 16, 8, head47(0, 3).substr(0, 25)), -1);
}

TEST_F(FlarnCodecTest, Codec47BlockCodesNestAndReadInOrder) {
    use(FlarnCodec_Codec47(), 64, 32);
    ASSERT_EQ(decode(47, 8, 8, head47(0, 0, 0, 0x12, 0x13) + std::string(64, '\x01')), 0);
    // One 8x8 block split in four: a fill; a split into four 2x2 blocks (a
    // fill, a fill, four pixels, the previous buffer in place: 0xFD); the
    // older buffer; a block colour.
    std::string blocks =
        std::string("\xFF\xFE\x11\xFF\xFE\x21\xFE\x22\xFF\x01\x02\x03\x04\xFD\xFC\xF9", 16);
    ASSERT_EQ(decode(47, 8, 8, head47(1, 2) + blocks), 0);
    const uint8_t want[8][8] = {
        {0x11, 0x11, 0x11, 0x11, 0x21, 0x21, 0x22, 0x22},
        {0x11, 0x11, 0x11, 0x11, 0x21, 0x21, 0x22, 0x22},
        {0x11, 0x11, 0x11, 0x11, 0x01, 0x02, 0x13, 0x13},
        {0x11, 0x11, 0x11, 0x11, 0x03, 0x04, 0x13, 0x13},
        {0x12, 0x12, 0x12, 0x12, 0xC9, 0xC9, 0xC9, 0xC9},
        {0x12, 0x12, 0x12, 0x12, 0xC9, 0xC9, 0xC9, 0xC9},
        {0x12, 0x12, 0x12, 0x12, 0xC9, 0xC9, 0xC9, 0xC9},
        {0x12, 0x12, 0x12, 0x12, 0xC9, 0xC9, 0xC9, 0xC9},
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(shown(x, y), want[y][x]) << x << "," << y;
    // A motion source outside the picture is kept inside it; a block stream
    // that ends early stops there.
    ASSERT_EQ(decode(47, 8, 8, head47(2, 2) + std::string("\x03", 1)), 0); // (-9, -42)
    EXPECT_EQ(shown(3, 3), 0x13);
    ASSERT_EQ(decode(47, 8, 8, head47(3, 2) + std::string("\xFF\xFF\xFF\x01", 4)), 0);
}

TEST_F(FlarnCodecTest, Codec47SequenceDropsAndRotations) {
    use(FlarnCodec_Codec47(), 64, 32);
    std::string raw(16 * 8, '\x07');
    ASSERT_EQ(decode(47, 16, 8, head47(0, 0, 2) + raw), 0);
    tFlarnCodec47Buffers start = FlarnCodec_GetBuffers47();
    EXPECT_EQ(start.previous, start.shown);
    // Rotation 2 three times in a row puts every buffer back in its role.
    for (int16_t s = 1; s <= 3; ++s)
        ASSERT_EQ(decode(47, 16, 8, head47(s, 2, 2) + "\xFE\x31\xFE\x32"), 0);
    tFlarnCodec47Buffers after = FlarnCodec_GetBuffers47();
    EXPECT_EQ(after.older, start.older);
    EXPECT_EQ(after.previous, start.previous);
    EXPECT_EQ(after.current, start.current);
    // Out of sequence: nothing decoded, the picture before handed over, no
    // rotation.
    const uint8_t* before = ZBTFlarn_GetMovie()->picture;
    EXPECT_EQ(decode(47, 16, 8, head47(5, 2, 2) + "\xFE\x44\xFE\x44"), 0);
    EXPECT_EQ(ZBTFlarn_GetMovie()->picture, before);
    EXPECT_EQ(shown(0, 0), 0x31);
    EXPECT_EQ(FlarnCodec_GetBuffers47().current, start.current);
    // Frames may be dropped: without rotation they are; the next one in
    // sequence still decodes; with a rotation they never are.
    for (uint8_t sub : {2, 3, 4})
        EXPECT_EQ(decode(47, 16, 8, head47(6, sub, 0), FLARNFRAME_OPT_MAY_DROP), 1);
    EXPECT_EQ(decode(47, 16, 8, head47(7, 2, 1) + "\xFE\x55\xFE\x55", FLARNFRAME_OPT_MAY_DROP), 0);
    EXPECT_EQ(shown(9, 1), 0x55);
    // A width that is not a multiple of 8 lines no blocks up: nothing.
    EXPECT_EQ(decode(47, 12, 8, head47(8, 2, 0) + "\xFE\x66\xFE\x66"), 0);
    EXPECT_NE(shown(0, 0), 0x66);
}

TEST_F(FlarnCodecTest, Codec47HandsOverTheVisiblePartAndKeepsRunsInside) {
    use(FlarnCodec_Codec47(), 640, 480);
    tFlarnDrawRect rect = {0, 25, 640, 350};
    ASSERT_EQ(decode(47, 640, 480, head47(0, 3, 0, 1, 2), 0, &rect), 0);
    const tFlarnMovie* m = ZBTFlarn_GetMovie();
    EXPECT_EQ(m->pictureTop, 25);
    EXPECT_EQ(m->pictureHeight, 350);
    EXPECT_EQ(m->pictureWidth, 640);
    EXPECT_EQ(m->picturePitch, 640);
    // Runs past the picture stop at its last pixel.
    use(FlarnCodec_Codec47(), 64, 32);
    ASSERT_EQ(decode(47, 8, 6, head47(0, 0, 0) + std::string(48, '\x09')), 0);
    const uint8_t* c = FlarnCodec_GetBuffers47().current;
    uint8_t below = c[8 * 6];
    ASSERT_EQ(decode(47, 8, 6, head47(1, 5, 0, 0, 0, 1000) + "\xFF\x77\xFF\x77"), 0);
    EXPECT_EQ(c[8 * 6 - 1], 0x77);
    EXPECT_EQ(c[8 * 6], below);
}

TEST_F(FlarnCodecTest, Codec48InterpolatesFromItsNeighbours) {
    use(FlarnCodec_Codec48(), 64, 32);
    std::string above(64, '\0'), left(64, '\0');
    above[7 * 8 + 7] = 0x1F; // block (8, 0): its row 7, column 15 of the picture
    left[7] = 0x47;          // block (0, 8): its row 0, column 7
    std::string data = head48(3, 0, 0x08) + averageTriangle() + "\xF7" + std::string(64, '\0') +
                       "\xF7" + above + "\xF7" + left + "\xFF\x80";
    ASSERT_EQ(decode(48, 16, 16, data), 0);
    // s(1,3) = 0x4F, s(0,3) = 0x37, s(2,3) = 0x67, s(0,1) = 0x3F, s(0,0) = 0x43,
    // s(0,2) = 0x3B, each a 2x2 cell of the block at (8, 8).
    struct {
        int r, c;
        uint8_t v;
    } cells[] = {{1, 3, 0x4F}, {0, 3, 0x37}, {2, 3, 0x67}, {0, 1, 0x3F},
                 {0, 0, 0x43}, {0, 2, 0x3B}, {3, 3, 0x80}};
    for (auto cell : cells)
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(shown(8 + 2 * cell.c + d % 2, 8 + 2 * cell.r + d / 2), cell.v)
                << cell.r << "," << cell.c;
    EXPECT_EQ(FlarnCodec_GetBlendTable48()[0x1F * 256 + 0x80], 0x4F);

    // At the top left nothing lies above or to the left: they read 0.
    ASSERT_EQ(decode(48, 8, 8, head48(3, 0, 0) + "\xFF\x80"), 0);
    EXPECT_EQ(shown(6, 2), 0x40); // s(1,3) = T[0][0x80]
    EXPECT_EQ(shown(0, 0), 0x08); // s(0,0) = T[0][s(0,1)], s(0,1) = T[0][s(0,3)] = 0x10
}

TEST_F(FlarnCodecTest, Codec48BuffersSwapByTheSequence) {
    use(FlarnCodec_Codec48(), 64, 32);
    // The first key frame after start-up takes the other buffer (flag 0x01
    // clear).
    EXPECT_EQ(FlarnCodec_GetBuffers48().current, 0);
    std::string samples;
    for (int i = 0; i < 16; ++i) samples.push_back((char)(0x40 + i));
    ASSERT_EQ(decode(48, 8, 8, head48(3, 0, 0) + "\xFA" + samples), 0);
    EXPECT_EQ(FlarnCodec_GetBuffers48().current, 1);
    EXPECT_EQ(shown(3, 5), 0x40 + 2 * 4 + 1); // sample (2, 1)
    EXPECT_EQ(FlarnCodec_GetBuffers48().buffer[0][0], 0);
    // With flag 0x01 a key frame stays in its buffer.
    ASSERT_EQ(decode(48, 8, 8, head48(3, 0, 0x01) + "\xF7" + std::string(64, '\x02')), 0);
    EXPECT_EQ(FlarnCodec_GetBuffers48().current, 1);
    // Frames 1 (odd: the other buffer), 2 (stays, over frame 1), 3 dropped
    // under option 0x10 (the index still moves), 4 with frame 2 as its
    // source: motion code 0 copies it.
    std::string raw;
    for (int i = 0; i < 64; ++i) raw.push_back((char)i);
    ASSERT_EQ(decode(48, 8, 8, head48(3, 1, 0x01) + "\xF7" + std::string(64, '\x03')), 0);
    ASSERT_EQ(decode(48, 8, 8, head48(3, 2, 0x01) + "\xF7" + raw), 0);
    EXPECT_EQ(shown(1, 2), 17); // rows of eight
    EXPECT_EQ(decode(48, 8, 8, head48(3, 3, 0x01) + "\xF7" + std::string(64, '\x09'),
                     FLARNFRAME_OPT_MAY_DROP),
              1);
    ASSERT_EQ(decode(48, 8, 8, head48(3, 4, 0x01) + std::string(1, '\0'), FLARNFRAME_OPT_MAY_DROP),
              0);
    EXPECT_EQ(shown(7, 7), 63);
    // Sub-block code 255 copies without displacement; table 1 otherwise.
    ASSERT_EQ(decode(48, 8, 8, head48(3, 5, 0x00, 0, 1) + "\xF9" + std::string(16, '\xFF')), 0);
    EXPECT_EQ(shown(7, 7), 63);
    ASSERT_EQ(decode(48, 8, 8, head48(3, 6, 0x00, 0, 1) + "\xFC\xFF\xFF\xFF\xFF"), 0);
    EXPECT_EQ(shown(4, 5), 44);
    // Flag 0x02 hands nothing over; an object wider than the codec was made
    // for is refused.
    const uint8_t* before = ZBTFlarn_GetMovie()->picture;
    ASSERT_EQ(decode(48, 8, 8, head48(3, 7, 0x02) + "\xF7" + std::string(64, '\x0A')), 0);
    EXPECT_EQ(ZBTFlarn_GetMovie()->picture, before);
    EXPECT_EQ(decode(48, 72, 8, head48(0, 0, 0)), -1);
}

// Flag 0x10 writes the blend of the two buffers into the render bitmap
// instead of handing a picture over.
TEST_F(FlarnCodecTest, Codec48BlendsIntoTheRenderBitmap) {
    use(FlarnCodec_Codec48(), 64, 32);
    ASSERT_EQ(
        decode(48, 8, 8, head48(0, 0, 0x08, 64) + averageTriangle() + std::string(64, '\x10')), 0);
    const uint8_t* before = ZBTFlarn_GetMovie()->picture;
    tFlarnDrawRect rect = {0, 0, 10, 6};
    ASSERT_EQ(
        decode(48, 8, 8, head48(3, 1, 0x10) + "\xF7" + std::string(64, '\x30'), 0, &rect, 5, 3), 0);
    EXPECT_EQ(ZBTFlarn_GetMovie()->picture, before);
    EXPECT_EQ(bitmap->pixels[3 * 640 + 5], 0x20);
    EXPECT_EQ(bitmap->pixels[5 * 640 + 9], 0x20);
    EXPECT_EQ(bitmap->pixels[5 * 640 + 10], 0);
    EXPECT_EQ(bitmap->pixels[6 * 640 + 5], 0);
}

TEST_F(FlarnCodecTest, Codec48TablesAndLengthsStayInBounds) {
    const int steps[16] = {0, 1, 2, 3, 5, 8, 13, 21, -1, -2, -3, -5, -8, -13, -17, -21};
    for (int i = 0; i < 255; ++i) {
        int x, y;
        FlarnCodec_GetMotion48(1, i, &x, &y);
        EXPECT_EQ(x, steps[i % 16]);
        EXPECT_EQ(y, steps[i / 16]);
        EXPECT_FALSE(x == -21 && y == -21);
        FlarnCodec_GetMotion48(0, i, &x, &y);
        EXPECT_EQ(x, FlarnCodec_aMotion[i][0]);
    }
    // Made for 13 x 11, the buffers hold 16 x 16: whole blocks decode; raw
    // lengths are cut to the blocks and to the data.
    use(FlarnCodec_Codec48(), 13, 11);
    ASSERT_EQ(decode(48, 13, 11, head48(0, 0, 0, 1000000) + std::string(300, '\x05')), 0);
    EXPECT_EQ(shown(12, 10), 0x05);
    ASSERT_EQ(decode(48, 13, 11, head48(0, 0, 0, 1000000) + std::string(10, '\x06')), 0);
    EXPECT_EQ(shown(9, 0), 0x06);
    EXPECT_EQ(shown(10, 0), 0x05);
    ASSERT_EQ(decode(48, 13, 11, head48(2, 0, 0, 1000000) + "\xFF\x07"), 0);
    std::string far("\xFE\xFF\x7F\xFB\x00\x80\x00\x80\x00\x80\x00\x80", 12);
    ASSERT_EQ(decode(48, 13, 11, head48(3, 1, 0) + far + "\xF8" + std::string(32, '\x80')), 0);
    EXPECT_EQ(decode(48, 13, 12, head48(0, 0, 0)), -1);
}

} // namespace
