/*
 * Tests the PBM picture reader and the row packer behind its writer. Some input comes from a
 * separate data maker, some is built by hand byte by byte, and some is a good file with one part
 * damaged. Together they pin down row padding, short colour maps, packet limits and the refusal of
 * broken files.
 */
#include "General/stdLbm.h"

#include <cstring>
#include <string>

#include "PictureTestSupport.h"
#include "TestHost.h"
#include "dgLbm.h"

namespace {

using stdLbmTest = HostTest;
using namespace pictures;

// Files written by the data maker from the published layout, with a chunk
// the reader does not know and a short colour map.
TEST_F(stdLbmTest, ReadsTheDataMakersPictures) {
    std::string pal = testPalette();
    for (int compression : {0, 1}) {
        // Rows are stored at an even width, so 11 needs a padding byte and 12 does not.
        for (int width : {11, 12}) {
            dg::LbmImage l;
            l.width = width;
            l.height = 9;
            l.compression = compression;
            l.extraChunk = true;
            l.pixels = picture(width, 9, 1);
            // 48 bytes are 16 colours; the palette bytes after them must read as zero, as checked
            // at index 48.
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

TEST_F(stdLbmTest, PackedRows) {
    // The largest output is 202 bytes: 200 literals in two packets, each with one control byte.
    uint8_t row[200], out[202];
    memset(row, 9, sizeof row);
    // A repeat packet covers at most 128 bytes, so 200 splits into 128 and 72, two bytes each. Its
    // control byte is 1 minus the count.
    ASSERT_EQ(stdLbm_PackRow(row, 200, out), 4);
    EXPECT_EQ((int8_t)out[0], -127); // 128
    EXPECT_EQ((int8_t)out[2], -71);  // 72
    uint8_t mixed[7] = {1, 2, 2, 3, 3, 3, 4};
    // A literal's control byte is its count minus 1. Here 02 carries 1, 2, 2, then FE repeats 3
    // three times, then 00 carries the 4. The pair of 2s stays inside the literal.
    ASSERT_EQ(stdLbm_PackRow(mixed, 7, out), 8);
    EXPECT_EQ(std::string((char*)out, 8), std::string("\x02\x01\x02\x02\xFE\x03\x00\x04", 8));
}

// ByteRun1 packets that run past a row's end are cut there: the rest of a
// literal packet is skipped, the rest of a repeat dropped.
TEST_F(stdLbmTest, PacketsStopAtTheRowEnd) {
    auto be32 = [](uint32_t v) {
        return std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
    };
    // Big-endian header for a 4 by 3 picture with 8 planes and compression 1. The explicit length
    // keeps the zero bytes.
    std::string hd("\0\x04\0\x03\0\0\0\0\x08\0\x01\0\0\0\x01\x01\0\x04\0\x03", 20);
    // The control byte stands in its own string piece because the hex escape would otherwise
    // swallow the letters "abcdef" as digits.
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
    // The FORM size counts the four-byte type and the chunks, but not the eight bytes before them.
    writeFile("p.lbm", "FORM" + be32((uint32_t)(4 + chunks.size())) + "PBM " + chunks);
    tBitmap* bm = stdLbm_Load(tempPath("p.lbm").c_str(), 0, 0);
    ASSERT_NE(bm, nullptr) << testSinks().error;
    EXPECT_EQ(pixelsOf(bm), "abcdzzzzwxyz");
    stdBitmap_Free(bm);
}

TEST_F(stdLbmTest, BrokenFilesAreRefused) {
    std::string file = writtenPicture(stdLbm_Write, tempPath("b.lbm"));
    ASSERT_FALSE(file.empty());
    // Offsets follow the written layout: 12 bytes of FORM header, 28 for BMHD and 776 for the
    // colour map, so cutting after them removes the body. BMHD's data starts at 20, with the width
    // at 0, the planes at 8 and the compression at 10.
    expectRefused(tempPath("x.lbm"),
                  {
                      {"lbm magic", "FROM" + file.substr(4)},
                      {"lbm no body", file.substr(0, 12 + 28 + 776)},
                      {"lbm planes", set16(file, 20 + 8, 0x0400, true)},
                      {"lbm compression", set16(file, 20 + 10, 0x0700, true)},
                      {"lbm short body", file.substr(0, file.size() - 10)},
                      {"lbm huge", set16(file, 20, 0xFFFF, true)},
                  },
                  stdLbm_Load);
}

} // namespace
