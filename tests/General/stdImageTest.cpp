#include "General/stdImage.h"

#include <cstring>
#include <random>
#include <string>

#include <sys/stat.h>

#include "General/stdBmp.h"
#include "General/stdGif.h"
#include "General/stdLbm.h"
#include "General/stdPcx.h"
#include "TestHost.h"
#include "dgBm.h"
#include "dgBmp.h"
#include "dgGif.h"
#include "dgLbm.h"
#include "dgPcx.h"

namespace {

using stdImageTest = HostTest;

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

std::string pixelsOf(const tBitmap* bm, int width = -1) {
    const tVBuffer* b = bm->frames[0];
    int w = width < 0 ? b->format.width : width;
    int bytes = b->format.colorFormat.bpp / 8;
    std::string s;
    for (int y = 0; y < b->format.height; ++y)
        s.append(reinterpret_cast<const char*>(b->pixels) + y * b->format.strideBytes,
                 (size_t)w * bytes);
    return s;
}

// Pictures that exercise the encoders: noise, flat areas, long runs.
std::string picture(int w, int h, int kind) {
    std::mt19937 rng((unsigned)(w * 31 + h + kind));
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            switch (kind) {
            case 0:
                s.push_back((char)(rng() % 256));
                break;
            case 1:
                s.push_back((char)((x / 7 + y / 5) % 6 + 0xBE));
                break;
            default:
                s.push_back((char)(x < w / 2 ? 0xC3 : y));
                break;
            }
        }
    return s;
}

std::string testPalette() {
    std::string p(768, '\0');
    for (int i = 0; i < 768; ++i) p[i] = (char)(i * 5 + 1);
    return p;
}

tBitmap* newPicture(int w, int h, const std::string& px) {
    tBitmap* bm = stdImage_NewBitmap(w, h, &k8, 0, 0, nullptr);
    memcpy(bm->frames[0]->pixels, px.data(), px.size());
    std::string pal = testPalette();
    memcpy(bm->palette, pal.data(), 768);
    return bm;
}

std::string readAll(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    fclose(f);
    return s;
}

TEST_F(stdImageTest, WriteThenReadEveryFormat) {
    struct {
        int w, h;
    } sizes[] = {{1, 1}, {4, 2}, {7, 5}, {130, 3}, {200, 150}};
    for (const char* ext : {"pcx", "gif", "lbm", "bmp", "bm"}) {
        for (auto sz : sizes) {
            for (int kind = 0; kind < 3; ++kind) {
                std::string px = picture(sz.w, sz.h, kind);
                tBitmap* bm = newPicture(sz.w, sz.h, px);
                std::string path = tempPath(std::string("pic.") + ext);
                ASSERT_EQ(stdImage_Write(path.c_str(), bm), 1) << ext;
                tBitmap* back = stdImage_Load(path.c_str(), 0, 0);
                ASSERT_NE(back, nullptr) << ext << " " << testSinks().error;
                ASSERT_EQ(back->frames[0]->format.height, sz.h);
                // PBM rows are kept to an even width.
                int width = back->frames[0]->format.width;
                EXPECT_EQ(width, std::string(ext) == "lbm" ? (sz.w + 1) & ~1 : sz.w);
                EXPECT_EQ(pixelsOf(back, sz.w), px)
                    << ext << " " << sz.w << "x" << sz.h << " " << kind;
                ASSERT_NE(back->palette, nullptr);
                EXPECT_EQ(memcmp(back->palette, bm->palette, 768), 0) << ext;
                EXPECT_STREQ(back->name,
                             std::string(ext) == "pcx" ? "" : (std::string("pic.") + ext).c_str());
                stdBitmap_Free(back);
                stdBitmap_Free(bm);
            }
        }
    }
    EXPECT_EQ(testSinks().error, "");
}

TEST_F(stdImageTest, ChoosingByExtension) {
    tBitmap* bm = newPicture(3, 2, "abcdef");
    // No extension: PBM with ".lbm" added; the caller's text is not touched
    // (a literal would fault if it were).
    std::string base = tempPath("noext");
    const std::string literal = base;
    ASSERT_EQ(stdImage_Write(literal.c_str(), bm), 1);
    EXPECT_EQ(literal, base);
    EXPECT_EQ(readAll(base + ".lbm").substr(8, 4), "PBM ");
    tBitmap* back = stdImage_Load(literal.c_str(), 0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixelsOf(back, 3), "abcdef");
    stdBitmap_Free(back);

    ASSERT_EQ(stdImage_Write(tempPath("UP.PCX").c_str(), bm), 1);
    EXPECT_EQ(readAll(tempPath("UP.PCX"))[0], 10);
    back = stdImage_Load(tempPath("UP.PCX").c_str(), 0, 0);
    ASSERT_NE(back, nullptr);
    stdBitmap_Free(back);

    EXPECT_EQ(stdImage_Write(tempPath("x.tga").c_str(), bm), 0);
    writeFile("x.tga", "whatever");
    EXPECT_EQ(stdImage_Load(tempPath("x.tga").c_str(), 0, 0), nullptr);
    // ".bm" is not ".bmp", and the other way round.
    ASSERT_EQ(stdImage_Write(tempPath("a.bmp").c_str(), bm), 1);
    EXPECT_EQ(readAll(tempPath("a.bmp")).substr(0, 2), "BM");
    EXPECT_NE(readAll(tempPath("a.bmp")).substr(0, 4), "BM  ");
    ASSERT_EQ(stdImage_Write(tempPath("a.zbm").c_str(), bm), 1);
    EXPECT_EQ(readAll(tempPath("a.zbm")).substr(0, 4), "BM  ");
    // A dot in a folder name is no extension when writing.
    std::string dotted = tempPath("d.pcx");
    mkdir(dotted.c_str(), 0700);
    ASSERT_EQ(stdImage_Write((dotted + "/plain").c_str(), bm), 1);
    EXPECT_EQ(readAll(dotted + "/plain.lbm").substr(0, 4), "FORM");
    // A name too long for the local copy is refused.
    EXPECT_EQ(stdImage_Load(std::string(400, 'n').c_str(), 0, 0), nullptr);
    stdBitmap_Free(bm);
}

TEST_F(stdImageTest, WrittenLayouts) {
    tBitmap* bm = newPicture(4, 2, "\x01\x01\x01\x01\x02\x03\x04\x05");
    ASSERT_EQ(stdPcx_Write(tempPath("a.pcx").c_str(), bm), 1);
    std::string pcx = readAll(tempPath("a.pcx"));
    EXPECT_EQ((uint8_t)pcx[8] | (uint8_t)pcx[9] << 8, 3);   // xmax
    EXPECT_EQ((uint8_t)pcx[10] | (uint8_t)pcx[11] << 8, 1); // ymax
    EXPECT_EQ((uint8_t)pcx[66] | (uint8_t)pcx[67] << 8, 4); // bytes per line
    EXPECT_EQ(pcx.substr(128, 7), "\xC4\x01\x02\x03\x04\x05\x0C");
    EXPECT_EQ(pcx.size(), 128u + 6 + 1 + 768);

    ASSERT_EQ(stdGif_Write(tempPath("a.gif").c_str(), bm), 1);
    std::string gif = readAll(tempPath("a.gif"));
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ((uint8_t)gif[10], 0xF7);
    EXPECT_EQ(gif[13 + 768], ',');
    EXPECT_EQ(gif[13 + 768 + 10], 8); // minimum code size: clear 256, end 257
    EXPECT_EQ(gif.back(), ';');
    stdBitmap_Free(bm);

    uint8_t row[200], out[202];
    memset(row, 9, sizeof row);
    ASSERT_EQ(stdLbm_PackRow(row, 200, out), 4);
    EXPECT_EQ((int8_t)out[0], -127); // 128
    EXPECT_EQ((int8_t)out[2], -71);  // 72
    uint8_t mixed[7] = {1, 2, 2, 3, 3, 3, 4};
    ASSERT_EQ(stdLbm_PackRow(mixed, 7, out), 8);
    EXPECT_EQ(std::string((char*)out, 8), std::string("\x02\x01\x02\x02\xFE\x03\x00\x04", 8));

    // A 24-bit BMP of width 3: rows of 9 bytes and 3 of padding.
    const tColorFormat k24 = {STDCOLOR_RGB, 24, 8, 8, 8, 0, 8, 16, 0, 0, 0, 0, 0, 0};
    tBitmap* rgb = stdImage_NewBitmap(3, 2, &k24, 0, 0, nullptr);
    for (int i = 0; i < 18; ++i) rgb->frames[0]->pixels[i] = (uint8_t)(i + 1);
    ASSERT_EQ(stdBmp_Write(tempPath("c.bmp").c_str(), rgb), 1);
    std::string bmp = readAll(tempPath("c.bmp"));
    ASSERT_EQ(bmp.size(), 54u + 24);
    EXPECT_EQ(bmp.substr(54, 12), std::string("\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\0\0\0", 12));
    tBitmap* back = stdBmp_LoadNew(tempPath("c.bmp").c_str(), 0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(memcmp(back->frames[0]->pixels, rgb->frames[0]->pixels, 18), 0);
    EXPECT_EQ(memcmp(&back->colorFormat, &k24, sizeof k24), 0);
    tBitmap rec;
    EXPECT_EQ(stdBmp_Load(tempPath("c.bmp").c_str(), &rec, 0, 0), 1);
    EXPECT_EQ(rec.frames[0]->format.width, 3);
    stdBitmap_FreeFrames(&rec);
    stdBitmap_Free(back);
    // A 16-bit frame is not written.
    const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
    tBitmap* hi = stdImage_NewBitmap(2, 2, &k565, 0, 0, nullptr);
    EXPECT_EQ(stdBmp_Write(tempPath("d.bmp").c_str(), hi), 0);
    EXPECT_NE(testSinks().error.find("Only 24bpp supported"), std::string::npos);
    stdBitmap_Free(hi);
    stdBitmap_Free(rgb);
}

// Files written by the data makers from the published layouts, with what
// the game's writers never make.
TEST_F(stdImageTest, ReadsTheDataMakersPictures) {
    std::string pal = testPalette();
    std::string px = picture(11, 9, 0);

    for (bool topDown : {false, true}) {
        dg::BmpImage b;
        b.width = 11;
        b.height = 9;
        b.topDown = topDown;
        b.pixels = px;
        b.palette = pal;
        writeFile("d.bmp", dg::bmpBytes(b));
        tBitmap* bm = stdBmp_LoadNew(tempPath("d.bmp").c_str(), 0, 0);
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ(pixelsOf(bm), px) << topDown;
        EXPECT_EQ(memcmp(bm->palette, pal.data(), 768), 0);
        stdBitmap_Free(bm);
    }

    for (int bpl : {0, 14, 40}) {
        dg::PcxImage p;
        p.width = 11;
        p.height = 9;
        p.bytesPerLine = bpl; // longer lines than the picture: never written past a row
        p.pixels = px;
        p.palette = pal;
        writeFile("d.pcx", dg::pcxBytes(p));
        tBitmap* bm = stdPcx_Load(tempPath("d.pcx").c_str(), 0, 0);
        ASSERT_NE(bm, nullptr) << bpl;
        EXPECT_EQ(bm->frames[0]->format.width, 11);
        EXPECT_EQ(pixelsOf(bm), px) << bpl;
        EXPECT_EQ(memcmp(bm->palette, pal.data(), 768), 0);
        stdBitmap_Free(bm);
    }

    struct {
        bool interlaced, local, v87;
        int bits;
    } gifs[] = {{false, false, false, 8},
                {true, false, false, 8},
                {false, true, true, 8},
                {true, true, false, 2},
                {false, false, true, 1}};
    for (auto& g : gifs) {
        dg::GifImage gi;
        gi.width = 11;
        gi.height = 9;
        gi.interlaced = g.interlaced;
        gi.localTable = g.local;
        gi.version87 = g.v87;
        gi.tableBits = g.bits;
        gi.palette = pal.substr(0, (size_t)3 << g.bits);
        for (char c : px) gi.pixels.push_back((char)((uint8_t)c % (1 << g.bits)));
        writeFile("d.gif", dg::gifBytes(gi));
        tBitmap* bm = stdGif_Load(tempPath("d.gif").c_str(), 0, 0);
        ASSERT_NE(bm, nullptr) << g.bits;
        EXPECT_EQ(pixelsOf(bm), gi.pixels) << g.interlaced << g.local << g.bits;
        EXPECT_EQ(memcmp(bm->palette, gi.palette.data(), gi.palette.size()), 0);
        if (g.bits < 8) {
            EXPECT_EQ(bm->palette[767], 0);
        }
        stdBitmap_Free(bm);
    }

    for (int compression : {0, 1}) {
        for (int width : {11, 12}) {
            dg::LbmImage l;
            l.width = width;
            l.height = 9;
            l.compression = compression;
            l.extraChunk = true;
            l.pixels = picture(width, 9, 1);
            l.palette = pal.substr(0, 48);
            writeFile("d.lbm", dg::lbmBytes(l));
            tBitmap* bm = stdLbm_Load(tempPath("d.lbm").c_str(), 0, 0);
            ASSERT_NE(bm, nullptr) << compression << " " << width;
            EXPECT_EQ(pixelsOf(bm, width), l.pixels) << compression << " " << width;
            EXPECT_EQ(memcmp(bm->palette, pal.data(), 48), 0);
            EXPECT_EQ(bm->palette[48], 0);
            stdBitmap_Free(bm);
        }
    }
}

std::string gifWithData(const std::string& codes, int minSize = 2) {
    std::string s = "GIF89a";
    s += std::string("\x04\x00\x01\x00\x81\x00\x00", 7); // 4 x 1, 4-colour table
    s += std::string(12, '\x10');
    s += std::string(",\0\0\0\0\x04\0\x01\0\0", 10);
    s.push_back((char)minSize);
    s.push_back((char)codes.size());
    s += codes;
    s += std::string("\0;", 2);
    return s;
}

TEST_F(stdImageTest, GifCodeStreams) {
    // Codes of 3 bits, least significant first: clear(4), 1, 6, end(5).
    // 6 is the next free code (string "1" + "1") and is valid.
    auto pack = [](std::initializer_list<int> codes, int size = 3) {
        std::string out;
        uint32_t bits = 0;
        int n = 0;
        for (int c : codes) {
            bits |= (uint32_t)c << n;
            n += size;
            while (n >= 8) {
                out.push_back((char)(bits & 0xFF));
                bits >>= 8;
                n -= 8;
            }
        }
        if (n) out.push_back((char)bits);
        return out;
    };
    writeFile("g.gif", gifWithData(pack({4, 1, 6, 2, 5})));
    tBitmap* bm = stdGif_Load(tempPath("g.gif").c_str(), 0, 0);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(pixelsOf(bm), std::string("\x01\x01\x01\x02", 4));
    stdBitmap_Free(bm);

    // A code above the next free one is a broken stream: the rest is 255.
    writeFile("g.gif", gifWithData(pack({4, 1, 7, 2, 5})));
    bm = stdGif_Load(tempPath("g.gif").c_str(), 0, 0);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(pixelsOf(bm), std::string("\x01\xFF\xFF\xFF", 4));
    EXPECT_NE(testSinks().warning.find("broken"), std::string::npos);
    stdBitmap_Free(bm);

    // A first code that is no pixel, a stream that ends early, and a bad
    // minimum code size.
    for (std::string data : {gifWithData(pack({4, 6, 1})), gifWithData(pack({4, 3})),
                             gifWithData(pack({4, 1, 2, 3}), 12)}) {
        writeFile("g.gif", data);
        bm = stdGif_Load(tempPath("g.gif").c_str(), 0, 0);
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ((uint8_t)pixelsOf(bm)[3], 255);
        stdBitmap_Free(bm);
    }
}

// ByteRun1 packets that run past a row's end are cut there: the rest of a
// literal packet is skipped, the rest of a repeat dropped.
TEST_F(stdImageTest, PbmPacketsStopAtTheRowEnd) {
    auto be32 = [](uint32_t v) {
        return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
    };
    std::string hd("\0\x04\0\x03\0\0\0\0\x08\0\x01\0\0\0\x01\x01\0\x04\0\x03", 20);
    std::string body = std::string("\x05"
                                   "abcdef",
                                   7) // 6 literals for a row of 4
                       + std::string("\xF9"
                                     "z",
                                     2) // 8 repeats for the next row
                       + std::string("\x03"
                                     "wxyz",
                                     5);
    std::string chunks = "BMHD" + be32(20) + hd + "BODY" + be32((uint32_t)body.size()) + body;
    writeFile("p.lbm", "FORM" + be32((uint32_t)(4 + chunks.size())) + "PBM " + chunks);
    tBitmap* bm = stdLbm_Load(tempPath("p.lbm").c_str(), 0, 0);
    ASSERT_NE(bm, nullptr) << testSinks().error;
    EXPECT_EQ(pixelsOf(bm), "abcdzzzzwxyz");
    stdBitmap_Free(bm);
}

TEST_F(stdImageTest, BrokenFilesAreRefused) {
    tBitmap* bm = newPicture(9, 7, picture(9, 7, 0));
    std::string files[4];
    const char* names[4] = {"b.bmp", "b.pcx", "b.gif", "b.lbm"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(stdImage_Write(tempPath(names[i]).c_str(), bm), 1);
        files[i] = readAll(tempPath(names[i]));
    }
    stdBitmap_Free(bm);
    auto set16 = [](std::string s, size_t at, uint16_t v, bool big = false) {
        s[at + (big ? 1 : 0)] = (char)(v & 0xFF);
        s[at + (big ? 0 : 1)] = (char)(v >> 8);
        return s;
    };
    struct {
        const char* what;
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bmp magic", "x.bmp", "MB" + files[0].substr(2)},
        {"bmp info size", "x.bmp", set16(files[0], 14, 12)},
        {"bmp 16 bits", "x.bmp", set16(files[0], 28, 16)},
        {"bmp 32 bits", "x.bmp", set16(files[0], 28, 32)},
        {"bmp 4 bits", "x.bmp", set16(files[0], 28, 4)},
        {"bmp width 0", "x.bmp", set16(files[0], 18, 0)},
        {"bmp huge", "x.bmp", set16(set16(files[0], 18, 0xFFFF), 20, 0x7FFF)},
        {"bmp short palette", "x.bmp", files[0].substr(0, 600)},
        {"bmp short rows", "x.bmp", files[0].substr(0, files[0].size() - 20)},
        {"pcx magic", "x.pcx", "\x0B" + files[1].substr(1)},
        {"pcx 4 bits", "x.pcx", set16(files[1], 3, 4)},
        {"pcx reversed", "x.pcx", set16(files[1], 4, 100)},
        {"pcx huge", "x.pcx", set16(set16(files[1], 8, 0xFFFF), 10, 0xFFFF)},
        {"pcx no palette", "x.pcx", files[1].substr(0, files[1].size() - 300)},
        {"pcx no line bytes", "x.pcx", set16(files[1], 66, 0)},
        {"gif magic", "x.gif", "JIF" + files[2].substr(3)},
        {"gif no image", "x.gif", files[2].substr(0, 13 + 768) + ";"},
        {"gif width 0", "x.gif", set16(files[2], 13 + 768 + 5, 0)},
        {"gif cut header", "x.gif", files[2].substr(0, 10)},
        {"lbm magic", "x.lbm", "FROM" + files[3].substr(4)},
        {"lbm no body", "x.lbm", files[3].substr(0, 12 + 28 + 776)},
        {"lbm planes", "x.lbm", set16(files[3], 20 + 8, 0x0400, true)},
        {"lbm compression", "x.lbm", set16(files[3], 20 + 10, 0x0700, true)},
        {"lbm short body", "x.lbm", files[3].substr(0, files[3].size() - 10)},
        {"lbm huge", "x.lbm", set16(files[3], 20, 0xFFFF, true)},
    };
    for (auto& c : cases) {
        testSinks().clear();
        writeFile(c.name, c.bytes);
        tBitmap* got = stdImage_Load(tempPath(c.name).c_str(), 0, 0);
        EXPECT_EQ(got, nullptr) << c.what;
        if (got) stdBitmap_Free(got);
        EXPECT_NE(testSinks().error, "") << c.what;
    }
    // Every cut of every file loads or is refused, never more.
    for (int i = 0; i < 4; ++i) {
        for (size_t n = 0; n < files[i].size(); n += 7) {
            writeFile(names[i], files[i].substr(0, n));
            tBitmap* got = stdImage_Load(tempPath(names[i]).c_str(), 0, 0);
            if (got) stdBitmap_Free(got);
        }
    }
    EXPECT_EQ(stdImage_Load(tempPath("none.gif").c_str(), 0, 0), nullptr);
}

} // namespace
