/*
 * Exercises loading, writing, scaling and converting bitmaps whose frames are display buffers.
 * Most input files come from a separate data writer, so the loader meets bytes that the bitmap
 * code did not produce itself; bitmaps it writes are loaded back and compared. Pixels are mostly
 * compared through frameBytes, which leaves out row padding. Failure cases look at the return
 * value and often at the text collected in testSinks.
 */
#include "General/stdBitmap.h"

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "General/stdColor.h"
#include "TestHost.h"
#include "dgBm.h"

namespace {

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// After mode and depth come the bits, shifts and losses of red, green and blue: 565 puts red at
// bit 11 and drops 3, 2 and 3 bits from 8-bit components. The tests compare these structs with
// memcmp, so the trailing zeros count too.
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
const tColorFormat k555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};

using stdBitmapTest = HostTest;

std::string pattern(uint32_t w, uint32_t h, int bytes, int seed) {
    std::string s;
    // 251 is prime, so the values repeat only every 251 bytes and a shifted row or byte shows up
    // in a comparison.
    for (uint32_t i = 0; i < w * h * bytes; ++i) s.push_back((char)((i * 7 + seed) % 251));
    return s;
}

// A file with what the readers must handle: two frames of other sizes than
// the header's, a palette, a key and a position.
dg::BmFile sampleFile(int encoding) {
    dg::BmFile f;
    f.encoding = encoding;
    // Flags 3 turns on both the key and the palette. With the bits clear, a key in the header does
    // not reach the frames.
    f.flags = 3;
    f.width = 9;
    f.height = 4;
    f.colorKey = 5;
    f.x = -12;
    f.y = 300;
    // 0xC7 lies in the range of run markers and has to be escaped, while 0xBF is the highest byte
    // that stands for itself. Index 10 is the middle of row 3, so that row becomes C1 C7, BF, C1
    // C7.
    f.frames = {{9, 4, pattern(9, 4, 1, 0)}, {3, 7, std::string(21, (char)0xC7)}};
    // Runs that cross what one read would take, and bytes that need escaping.
    f.frames[1].pixels[10] = (char)0xBF;
    f.palette = dg::samplePalette();
    return f;
}

// Rows lie strideBytes apart, which can be more than their visible bytes. Copying only the visible
// part lets two buffers compare equal whatever their padding holds.
std::string frameBytes(const tVBuffer* b) {
    std::string s;
    int rowBytes = b->format.width * b->format.colorFormat.bpp / 8;
    for (int y = 0; y < b->format.height; ++y)
        s.append(reinterpret_cast<const char*>(b->pixels) + y * b->format.strideBytes, rowBytes);
    return s;
}

TEST_F(stdBitmapTest, ReadsTheWritersFiles) {
    for (int enc : {0, 1}) {
        dg::BmFile f = sampleFile(enc);
        writeFile("pic.bm", dg::bmBytes(f));
        tBitmap* bm = stdBitmap_Load(tempPath("pic.bm").c_str(), 0, 0);
        ASSERT_NE(bm, nullptr) << testSinks().error;
        EXPECT_STREQ(bm->name, "pic.bm");
        EXPECT_EQ(bm->encoding, enc);
        EXPECT_EQ(bm->flags, 3);
        EXPECT_EQ(bm->numFrames, 2u);
        EXPECT_EQ(bm->width, 9u);
        EXPECT_EQ(bm->height, 4u);
        EXPECT_EQ(bm->xPos, -12);
        EXPECT_EQ(bm->yPos, 300);
        EXPECT_EQ(bm->colorKey, 5u);
        EXPECT_EQ(memcmp(&bm->colorFormat, &k8, sizeof k8), 0);
        ASSERT_NE(bm->palette, nullptr);
        EXPECT_EQ(memcmp(bm->palette, f.palette.data(), 768), 0);
        for (int i = 0; i < 2; ++i) {
            // The second frame is 3 x 7 under a header that says 9 x 4, so the loader has to go by
            // each frame's own size.
            EXPECT_EQ(bm->frames[i]->format.width, (int)f.frames[i].width);
            EXPECT_EQ(frameBytes(bm->frames[i]), f.frames[i].pixels) << enc << " frame " << i;
            EXPECT_EQ(bm->frames[i]->colorKey, 5u);
        }
        stdBitmap_Free(bm);
    }
    EXPECT_NE(testSinks().debug.find("Bitmap successfully freed."), std::string::npos);

    // Flags 0: no palette and no key on the frames.
    dg::BmFile plain;
    plain.colorKey = 9;
    plain.format = dg::bmFormat565();
    plain.frames = {{2, 2, pattern(2, 2, 2, 3)}};
    writeFile("plain.bm", dg::bmBytes(plain));
    tBitmap* bm = stdBitmap_Load(tempPath("plain.bm").c_str(), 0, 0);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->palette, nullptr);
    // The file's header does carry key 9; only the cleared flag keeps it off the frame.
    EXPECT_EQ(bm->frames[0]->colorKey, 0u);
    EXPECT_EQ(bm->xPos, 0);
    EXPECT_EQ(frameBytes(bm->frames[0]), plain.frames[0].pixels);
    stdBitmap_Free(bm);
}

TEST_F(stdBitmapTest, RunLengthBytes) {
    // A byte of 0xC0 or more is a marker: its low six bits are a count and the next byte is the
    // value. Lower bytes stand for themselves. So a single 0xC5 needs C1 C5, and 100 z's need two
    // runs, FF for 63 and E5 (0xC0 + 37) for the rest.
    struct {
        std::string row, bytes;
    } cases[] = {
        {"\xBF", "\xBF"},
        {"\xC5", "\xC1\xC5"},
        {"ab", "ab"},
        {"aaa", "\xC3"
                "a"},
        {std::string(100, 'z'), "\xFFz\xE5z"}, // 63 + 37
    };
    for (auto& c : cases) {
        tBitmap* bm = stdBitmap_New(1, nullptr, STDBITMAP_RLE, 0, &k8);
        tVBufferFormat vf{};
        vf.width = (int)c.row.size();
        vf.height = 1;
        vf.colorFormat = k8;
        bm->frames[0] = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
        memcpy(bm->frames[0]->pixels, c.row.data(), c.row.size());
        std::string path = tempPath("rle.bm");
        ASSERT_EQ(stdBitmap_Write(path.c_str(), bm), 1);
        stdBitmap_Free(bm);
        FILE* f = fopen(path.c_str(), "rb");
        std::string all(4096, '\0');
        all.resize(fread(all.data(), 1, all.size(), f));
        fclose(f);
        // The pixel data starts at 136: a 128-byte header, then 4 bytes each for the frame's width
        // and height.
        EXPECT_EQ(all.substr(136), c.bytes) << c.row.size();
        EXPECT_EQ(dg::bmRleRow(c.row), c.bytes); // the data writer agrees
    }

    // A count of 0 yields nothing and still eats its value byte.
    std::string file = dg::bmBytes(dg::BmFile{});
    dg::BmFile one;
    one.encoding = 1;
    one.frames = {{3, 1, ""}};
    // The codes are C0 33 for nothing, a for itself and C2 b for bb, which fills the 3-pixel row.
    // The pieces are split to keep a and b out of the hex escapes.
    file = dg::bmBytes(one) + std::string("\xC0\x33"
                                          "a\xC2"
                                          "b",
                                          5);
    writeFile("zero.bm", file);
    tBitmap* bm = stdBitmap_Load(tempPath("zero.bm").c_str(), 0, 0);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(frameBytes(bm->frames[0]), "abb");
    stdBitmap_Free(bm);
    // A run past the frame's end is cut there.
    file = dg::bmBytes(one) + std::string("\xFFq", 2);
    writeFile("long.bm", file);
    bm = stdBitmap_Load(tempPath("long.bm").c_str(), 0, 0);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(frameBytes(bm->frames[0]), "qqq");
    stdBitmap_Free(bm);
}

TEST_F(stdBitmapTest, WriteThenReadGivesTheSameBitmap) {
    for (int enc : {0, 1}) {
        for (const tColorFormat* f : {&k8, &k565}) {
            int bytes = f->bpp / 8;
            tBitmap* bm = stdBitmap_New(2, nullptr, enc, 3, f);
            // Nothing in this test frees the palette itself: it goes with the bitmap, so it has to
            // come from the host's allocator.
            bm->palette = static_cast<uint8_t*>(hs->memAlloc(768));
            for (int i = 0; i < 768; ++i) bm->palette[i] = (uint8_t)(i * 3);
            bm->width = 40;
            bm->height = 30;
            bm->xPos = 17;
            bm->yPos = -3;
            bm->colorKey = 0xC0;
            for (int i = 0; i < 2; ++i) {
                tVBufferFormat vf{};
                vf.width = 70 + i;
                vf.height = 3;
                vf.colorFormat = *f;
                tVBuffer* b = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
                // The first 100 bytes are 0xC0, which needs escaping and, even in a 70-byte row,
                // runs past the limit of 63. After them the division gives short runs of 1 to 3
                // equal bytes.
                for (int p = 0; p < b->format.size; ++p)
                    b->pixels[p] = (uint8_t)(p < 100 ? 0xC0 : p * (i + 2) / 5);
                stdBitmap_SetFrame(bm, (uint32_t)i, b);
            }
            // The dot is in the directory's name, so the bitmap's name has to be taken from what
            // follows the last slash.
            std::string path = tempPath("dir.x") + "/round.bm";
            std::string dir = tempPath("dir.x");
            // From the second round on the directory exists and mkdir fails, which does no harm.
            mkdir(dir.c_str(), 0700);
            ASSERT_EQ(stdBitmap_Write(path.c_str(), bm), 1);
            tBitmap* back = stdBitmap_Load(path.c_str(), 0, 0);
            ASSERT_NE(back, nullptr) << testSinks().error;
            EXPECT_STREQ(back->name, "round.bm");
            EXPECT_EQ(back->encoding, enc);
            EXPECT_EQ(back->xPos, 17);
            EXPECT_EQ(back->yPos, -3);
            EXPECT_EQ(back->width, 40u);
            EXPECT_EQ(back->colorKey, 0xC0u);
            EXPECT_EQ(memcmp(&back->colorFormat, f, sizeof *f), 0);
            EXPECT_EQ(memcmp(back->palette, bm->palette, 768), 0);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(frameBytes(back->frames[i]), frameBytes(bm->frames[i]))
                    << enc << " " << bytes;
            stdBitmap_Free(back);
            stdBitmap_Free(bm);
        }
    }
    // What cannot be written right is refused before anything is written.
    tBitmap* bad = stdBitmap_New(1, nullptr, 0, STDBITMAP_HAS_PALETTE, &k8);
    EXPECT_EQ(stdBitmap_Write(tempPath("bad.bm").c_str(), bad), 0);
    stdBitmap_Free(bad);
    // Here the bitmap is not the obstacle: the directory does not exist, so the file cannot be
    // opened.
    tBitmap* empty = stdBitmap_New(0, nullptr, 0, 0, &k8);
    EXPECT_EQ(stdBitmap_Write(tempPath("nodir/x.bm").c_str(), empty), 0);
    EXPECT_NE(testSinks().error.find("Invalid write filename"), std::string::npos);
    stdBitmap_Free(empty);
}

TEST_F(stdBitmapTest, ScaledLoads) {
    dg::BmFile f;
    f.width = 8;
    f.height = 8;
    std::string px;
    // Each pixel holds its own place as y * 16 + x, so a scaled pixel tells which source pixel it
    // was taken from.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px.push_back((char)(y * 16 + x));
    f.frames = {{8, 8, px}};
    writeFile("s8.bm", dg::bmBytes(f));
    // Scales are in thousandths: 500 turns 8 into 4. Pixels are picked, not blended, so target (3,
    // 3) holds source (6, 6), which is 6 * 16 + 6 = 102.
    tBitmap* half = stdBitmap_LoadScaled(tempPath("s8.bm").c_str(), 0, 0, 500, 500);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->width, 4u);
    ASSERT_EQ(half->frames[0]->format.width, 4);
    ASSERT_EQ(half->frames[0]->format.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(half->frames[0]->pixels[y * 4 + x], (y * 2) * 16 + x * 2) << x << "," << y;
    stdBitmap_Free(half);

    // Width and height scale separately, width first. Row 1 now comes from source row 2 while the
    // columns stay, so column 3 holds 35.
    tBitmap* tall = stdBitmap_LoadScaled(tempPath("s8.bm").c_str(), 0, 0, 1000, 500);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->frames[0]->format.width, 8);
    EXPECT_EQ(tall->frames[0]->pixels[8 * 1 + 3], 2 * 16 + 3);
    stdBitmap_Free(tall);

    f.encoding = 1;
    f.frames = {{2, 2, std::string("\x01\x02\x03\x04", 4)}};
    writeFile("s2.bm", dg::bmBytes(f));
    tBitmap* twice = stdBitmap_LoadScaled(tempPath("s2.bm").c_str(), 0, 0, 2000, 2000);
    ASSERT_NE(twice, nullptr);
    // Each source pixel becomes a 2 x 2 block. This file is run-length coded, so the scaling has
    // to work on decoded pixels.
    EXPECT_EQ(frameBytes(twice->frames[0]),
              std::string("\x01\x01\x02\x02\x01\x01\x02\x02\x03\x03\x04\x04\x03\x03\x04\x04", 16));
    stdBitmap_Free(twice);

    // A scale of 0 is not an error: the load succeeds with a frame that holds no bytes.
    tBitmap* none = stdBitmap_LoadScaled(tempPath("s2.bm").c_str(), 0, 0, 0, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->frames[0]->format.size, 0);
    stdBitmap_Free(none);
}

// A bitmap inside a larger stream: the reader stops right after its last
// byte, whatever the encoding.
TEST_F(stdBitmapTest, LoadFromFileLeavesTheRest) {
    for (int enc : {0, 1}) {
        dg::BmFile f = sampleFile(enc);
        // A run of 130 needs three codes, 63 + 63 + 4, and the second row's 0xC3 values would
        // themselves read as markers if the decoder lost its place.
        f.frames.push_back({130, 2, std::string(130, 'x') + std::string(130, (char)0xC3)});
        writeFile("s.bin", "HEAD" + dg::bmBytes(f) + "TAIL");
        stdFile_t file = hs->fileOpen(tempPath("s.bin").c_str(), "rb");
        char head[4];
        hs->fileRead(file, head, 4);
        tBitmap* bm = stdBitmap_LoadFromFile(file, 0, 0);
        ASSERT_NE(bm, nullptr);
        EXPECT_STREQ(bm->name, "");
        char tail[5] = {};
        // Had the loader read ahead without moving the file back, these 4 bytes would be missing
        // or wrong.
        EXPECT_EQ(hs->fileRead(file, tail, 4), 4u);
        EXPECT_STREQ(tail, "TAIL") << enc;
        hs->fileClose(file);
        stdBitmap_Free(bm);
    }
}

TEST_F(stdBitmapTest, BrokenFilesAreRefused) {
    std::string good = dg::bmBytes(sampleFile(1));
    dg::BmFile noPalette = sampleFile(0);
    // The palette is stored after the frames, so with its flag set its bytes would be read as the
    // header of the third frame. Without it the file just ends there, which gives the "truncated"
    // message.
    noPalette.flags = 1;
    noPalette.frameCountOverride = 3;
    // Overwrites one 32-bit little-endian field in a copy, so good itself stays intact for the
    // next case.
    auto withWord = [&](size_t at, uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + i] = (char)(v >> (8 * i));
        return s;
    };
    // The offsets are 4 for the version, 8 encoding, 16 frame count, 36 depth, 52 the first shift,
    // 64 and 68 losses, 128 and 132 the first frame's width and height. In the area case each side
    // is only 60000, but the product of 3,600,000,000 is more than a signed 32-bit size can hold.
    struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "truncated"},
        {"bad magic", "BN  " + good.substr(4), "Bad signature"},
        {"a Windows BMP", "BM\x36\x00" + good.substr(4), "Bad signature"},
        {"version 69", withWord(4, 69), "Bad version 69"},
        {"version 71", withWord(4, 71), "Bad version 71"},
        {"encoding 2", withWord(8, 2), "Bad encoding"},
        {"frame count", withWord(16, 0x7FFFFFFF), "Bad frame count"},
        {"depth 12", withWord(36, 12), "Bad colour format"},
        {"depth 0", withWord(36, 0), "Bad colour format"},
        {"shift 32", withWord(52, 32), "Bad colour format"},
        {"loss 40", withWord(64, 40), "Bad colour format"},
        {"negative loss", withWord(68, 0xFFFFFFFF), "Bad colour format"},
        {"frame width", withWord(128, 0xFFFFFFFF), "too large"},
        {"frame area", withWord(128, 60000).replace(132, 4, std::string("\x60\xEA\x00\x00", 4)),
         "too large"},
        {"more frames than stored", dg::bmBytes(noPalette), "truncated"},
    };
    for (auto& c : cases) {
        // Without this, a message from an earlier case could satisfy the search below.
        testSinks().clear();
        writeFile("bad.bm", c.bytes);
        EXPECT_EQ(stdBitmap_Load(tempPath("bad.bm").c_str(), 0, 0), nullptr) << c.what;
        EXPECT_NE(testSinks().error.find(c.message), std::string::npos)
            << c.what << ": " << testSinks().error;
    }
    // Every cut of a good file fails, in both encodings: no frame is left
    // with pixels that were never read.
    for (int enc : {0, 1}) {
        std::string whole = dg::bmBytes(sampleFile(enc));
        for (size_t n = 0; n < whole.size(); ++n) {
            writeFile("cut.bm", whole.substr(0, n));
            tBitmap* bm = stdBitmap_Load(tempPath("cut.bm").c_str(), 0, 0);
            ASSERT_EQ(bm, nullptr) << enc << " cut at " << n;
        }
    }
    // Loading into a record that fails leaves it empty.
    tBitmap rec;
    // The record starts as garbage, so the null and zero checked below must have been written by
    // the failed load.
    memset(&rec, 0x5A, sizeof rec);
    writeFile("cut.bm", good.substr(0, good.size() - 1));
    EXPECT_EQ(stdBitmap_LoadInto(tempPath("cut.bm").c_str(), &rec, 0, 0), 0);
    EXPECT_EQ(rec.frames, nullptr);
    EXPECT_EQ(rec.numFrames, 0u);
    EXPECT_EQ(stdBitmap_Load(tempPath("missing.bm").c_str(), 0, 0), nullptr);
    EXPECT_NE(testSinks().error.find("Invalid load filename"), std::string::npos);
    EXPECT_EQ(stdBitmap_LoadScaled(tempPath("cut.bm").c_str(), 0, 0, -1, 1000), nullptr);
}

TEST_F(stdBitmapTest, Conversions) {
    tBitmap* bm = stdBitmap_New(1, nullptr, 0, STDBITMAP_HAS_KEY, &k555);
    tVBufferFormat vf{};
    vf.width = 2;
    vf.height = 1;
    vf.colorFormat = k555;
    bm->frames[0] = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
    uint16_t px[2] = {0x7C00, 0x03E0};
    memcpy(bm->frames[0]->pixels, px, 4);
    bm->colorKey = 0x03E0;
    stdDisplay_SetColorKey(bm->frames[0], 0x03E0);
    EXPECT_EQ(stdBitmap_ConvertColorFormat(&k565, bm), 1);
    // Full red moves from 31 << 10 to 31 << 11. Green gains a bit, so 31 becomes 62 and not 63,
    // which gives 0x07C0.
    memcpy(px, bm->frames[0]->pixels, 4);
    EXPECT_EQ(px[0], 0xF800);
    EXPECT_EQ(px[1], 0x07C0);
    // The key is converted like the pixels; otherwise the second pixel would no longer match it
    // and would stop being transparent.
    EXPECT_EQ(bm->colorKey, 0x07C0u);
    EXPECT_EQ(bm->frames[0]->colorKey, 0x07C0u);
    EXPECT_EQ(memcmp(&bm->colorFormat, &k565, sizeof k565), 0);
    EXPECT_EQ(stdBitmap_Convert24To16(bm), 0); // not 24-bit: left alone
    stdBitmap_Free(bm);

    // Palettized to another palettized format: nothing changes.
    tBitmap* p = stdBitmap_New(0, nullptr, 0, 0, &k8);
    tColorFormat other = k8;
    other.bpp = 16;
    // The call reports success although the format stays as it was, so a result of 1 does not
    // prove that the bitmap now has the requested format.
    EXPECT_EQ(stdBitmap_ConvertColorFormat(&other, p), 1);
    EXPECT_EQ(p->colorFormat.bpp, 8);
    stdBitmap_Free(p);

    const tColorFormat k24 = {STDCOLOR_RGB, 24, 8, 8, 8, 0, 8, 16, 0, 0, 0, 0, 0, 0};
    tBitmap* t = stdBitmap_New(1, nullptr, 0, 0, &k24);
    vf.colorFormat = k24;
    t->frames[0] = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
    memcpy(t->frames[0]->pixels, "\x08\x10\xF8\x00\x00\x00", 6); // blue, green, red
    EXPECT_EQ(stdBitmap_Convert24To16(t), 1);
    memcpy(px, t->frames[0]->pixels, 4);
    // Each byte loses its low 3 bits: 0xF8 gives 31, 0x10 gives 2 and 0x08 gives 1.
    EXPECT_EQ(px[0], 31 << 10 | 2 << 5 | 1);
    EXPECT_EQ(memcmp(&t->colorFormat, &k555, sizeof k555), 0);
    stdBitmap_Free(t);

    // A bitmap made from a buffer holds a copy of it and of its palette.
    uint8_t pal[768];
    memset(pal, 77, sizeof pal);
    vf.colorFormat = k8;
    vf.width = 3;
    tVBuffer* src = stdDisplay_NewVBuffer(&vf, 0, 0, pal);
    memcpy(src->pixels, "xyz", 3);
    // Both objects are freed on their own below, so sharing pixels or palette would leave one of
    // them with memory that is gone.
    tBitmap* copy = stdBitmap_NewFromVBuffer(src, 0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flags, STDBITMAP_HAS_PALETTE);
    EXPECT_EQ(frameBytes(copy->frames[0]), "xyz");
    EXPECT_EQ(copy->palette[5], 77);
    EXPECT_NE(copy->palette, pal);
    stdBitmap_Free(copy);
    stdDisplay_FreeVBuffer(src);
}

} // namespace
