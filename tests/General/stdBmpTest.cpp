/*
 * Checks that BMP pictures survive reading and writing, and that damaged ones are turned away.
 * Reading is tested on files built by dg::bmpBytes rather than by stdBmp_Write, so a mistake
 * shared by the module's writer and reader would still show. The writer is then held to exact file
 * bytes before its output is read back.
 */
#include "General/stdBmp.h"

#include <cstring>
#include <string>

#include "PictureTestSupport.h"
#include "TestHost.h"
#include "dgBmp.h"

namespace {

using stdBmpTest = HostTest;
using namespace pictures;

// Files written by the data maker from the published layout, bottom-up and
// top-down.
TEST_F(stdBmpTest, ReadsTheDataMakersPictures) {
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
        // Both row orders must give the same pixels in memory, whichever way the file stores its
        // rows.
        EXPECT_EQ(pixelsOf(bm), px) << topDown;
        EXPECT_EQ(memcmp(bm->palette, pal.data(), 768), 0);
        stdBitmap_Free(bm);
    }
}

TEST_F(stdBmpTest, TwentyFourBitRowsArePadded) {
    // A 24-bit BMP of width 3: rows of 9 bytes and 3 of padding.
    const tColorFormat k24 = {STDCOLOR_RGB, 24, 8, 8, 8, 0, 8, 16, 0, 0, 0, 0, 0, 0};
    tBitmap* rgb = stdImage_NewBitmap(3, 2, &k24, 0, 0, nullptr);
    for (int i = 0; i < 18; ++i) rgb->frames[0]->pixels[i] = (uint8_t)(i + 1);
    ASSERT_EQ(stdBmp_Write(tempPath("c.bmp").c_str(), rgb), 1);
    std::string bmp = testReadFile(tempPath("c.bmp"));
    ASSERT_EQ(bmp.size(), 54u + 24);
    // Rows are stored bottom-up, so the file starts with the second row, bytes 10 to 18 (0x0A to
    // 0x12). Three zero bytes then bring 3 * 3 = 9 up to 12.
    EXPECT_EQ(bmp.substr(54, 12), std::string("\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\0\0\0", 12));
    tBitmap* back = stdBmp_LoadNew(tempPath("c.bmp").c_str(), 0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(memcmp(back->frames[0]->pixels, rgb->frames[0]->pixels, 18), 0);
    EXPECT_EQ(memcmp(&back->colorFormat, &k24, sizeof k24), 0);
    tBitmap rec;
    EXPECT_EQ(stdBmp_Load(tempPath("c.bmp").c_str(), &rec, 0, 0), 1);
    EXPECT_EQ(rec.frames[0]->format.width, 3);
    // rec is a local variable, so only its frames are freed, while back is released whole.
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

TEST_F(stdBmpTest, BrokenFilesAreRefused) {
    std::string file = writtenPicture(stdBmp_Write, tempPath("b.bmp"));
    ASSERT_FALSE(file.empty());
    // Offset 14 holds the info header size, 18 the width and 28 the bit depth. The huge case sets
    // both halves of the width, 0xFFFF and 0x7FFF, giving 0x7FFFFFFF.
    expectRefused(tempPath("x.bmp"),
                  {
                      {"bmp magic", "MB" + file.substr(2)},
                      {"bmp info size", set16(file, 14, 12)},
                      {"bmp 16 bits", set16(file, 28, 16)},
                      {"bmp 32 bits", set16(file, 28, 32)},
                      {"bmp 4 bits", set16(file, 28, 4)},
                      {"bmp width 0", set16(file, 18, 0)},
                      {"bmp huge", set16(set16(file, 18, 0xFFFF), 20, 0x7FFF)},
                      {"bmp short palette", file.substr(0, 600)},
                      {"bmp short rows", file.substr(0, file.size() - 20)},
                  },
                  stdBmp_LoadNew);
    tBitmap rec;
    EXPECT_EQ(stdBmp_Load(tempPath("none.bmp").c_str(), &rec, 0, 0), 0);
}

} // namespace
