#include "General/stdGif.h"

#include <cstring>
#include <string>

#include "PictureTestSupport.h"
#include "TestHost.h"
#include "dgGif.h"

namespace {

using stdGifTest = HostTest;
using namespace pictures;

// Files written by the data maker from the published layout, with what the
// game's writer never makes: interlaced rows, local tables, version 87a,
// small tables.
TEST_F(stdGifTest, ReadsTheDataMakersPictures) {
    std::string pal = testPalette();
    std::string px = picture(11, 9, 0);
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
}

TEST_F(stdGifTest, WrittenLayout) {
    tBitmap* bm = newPicture(4, 2, "\x01\x01\x01\x01\x02\x03\x04\x05");
    ASSERT_EQ(stdGif_Write(tempPath("a.gif").c_str(), bm), 1);
    std::string gif = testReadFile(tempPath("a.gif"));
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ((uint8_t)gif[10], 0xF7);
    EXPECT_EQ(gif[13 + 768], ',');
    EXPECT_EQ(gif[13 + 768 + 10], 8); // minimum code size: clear 256, end 257
    EXPECT_EQ(gif.back(), ';');
    stdBitmap_Free(bm);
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

TEST_F(stdGifTest, CodeStreams) {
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

TEST_F(stdGifTest, BrokenFilesAreRefused) {
    std::string file = writtenPicture(stdGif_Write, tempPath("b.gif"));
    ASSERT_FALSE(file.empty());
    expectRefused(
        tempPath("x.gif"),
        {
            {"gif magic", "JIF" + file.substr(3)},
            {"gif no image", file.substr(0, 13 + 768) + ";"},
            {"gif width 0", set16(file, 13 + 768 + 5, 0)},
            // Within the side limit, but a frame of 256 MiB from a few bytes.
            {"gif frame too large", set16(set16(file, 13 + 768 + 5, 16384), 13 + 768 + 7, 16384)},
            {"gif cut header", file.substr(0, 10)},
        },
        stdGif_Load);
    EXPECT_EQ(stdGif_Load(tempPath("none.gif").c_str(), 0, 0), nullptr);
}

} // namespace
