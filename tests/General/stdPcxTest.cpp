/*
 * Checks the PCX reader and writer against each other's surroundings: the reader gets files built
 * by separate test code, the writer has its bytes inspected directly. A last test damages a
 * well-formed written file in one way at a time and expects the loader to refuse each result.
 * Bitmaps made or loaded here are released with stdBitmap_Free.
 */
#include "General/stdPcx.h"

#include <cstring>
#include <string>

#include "PictureTestSupport.h"
#include "TestHost.h"
#include "dgPcx.h"

namespace {

using stdPcxTest = HostTest;
using namespace pictures;

TEST_F(stdPcxTest, ReadsTheDataMakersPictures) {
    std::string pal = testPalette();
    std::string px = picture(11, 9, 0);
    // The picture is 11 pixels wide, so lines of 14 and 40 bytes carry 3 and 29 bytes of padding
    // that must not show up among the pixels.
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
}

TEST_F(stdPcxTest, WrittenLayout) {
    tBitmap* bm = newPicture(4, 2, "\x01\x01\x01\x01\x02\x03\x04\x05");
    ASSERT_EQ(stdPcx_Write(tempPath("a.pcx").c_str(), bm), 1);
    std::string pcx = testReadFile(tempPath("a.pcx"));
    // The header holds the last column and row, not the size, so a 4 by 2 picture stores 3 and 1,
    // low byte first.
    EXPECT_EQ((uint8_t)pcx[8] | (uint8_t)pcx[9] << 8, 3);   // xmax
    EXPECT_EQ((uint8_t)pcx[10] | (uint8_t)pcx[11] << 8, 1); // ymax
    EXPECT_EQ((uint8_t)pcx[66] | (uint8_t)pcx[67] << 8, 4); // bytes per line
    // Four equal pixels become the count byte C4 (C0 plus 4) and the value 01; the second row has
    // no repeats and stays as four plain bytes. That is 6 bytes of data, then the 0C that marks
    // the 768-byte palette.
    EXPECT_EQ(pcx.substr(128, 7), "\xC4\x01\x02\x03\x04\x05\x0C");
    EXPECT_EQ(pcx.size(), 128u + 6 + 1 + 768);
    stdBitmap_Free(bm);
}

TEST_F(stdPcxTest, BrokenFilesAreRefused) {
    std::string file = writtenPicture(stdPcx_Write, tempPath("b.pcx"));
    ASSERT_FALSE(file.empty());
    expectRefused(tempPath("x.pcx"),
                  {
                      {"pcx magic", "\x0B" + file.substr(1)},
                      {"pcx 4 bits", set16(file, 3, 4)},
                      {"pcx reversed", set16(file, 4, 100)},
                      {"pcx huge", set16(set16(file, 8, 0xFFFF), 10, 0xFFFF)},
                      // 16384 x 16384 is within the side limit but asks for a frame of 256
                      // MiB from a few bytes.
                      {"pcx frame too large", set16(set16(file, 8, 16383), 10, 16383)},
                      {"pcx no palette", file.substr(0, file.size() - 300)},
                      {"pcx no line bytes", set16(file, 66, 0)},
                  },
                  stdPcx_Load);
}

} // namespace
