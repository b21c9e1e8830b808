/*
 * Tests the picture front end, which picks a reader or writer from the file name's extension.
 * Pictures are written and read back in each format and compared by pixels, palette and name.
 * Further tests pin down how extensions are recognised and feed shortened files to the loaders.
 * Bitmaps made or loaded here are freed by the test that holds them.
 */
#include "General/stdImage.h"

#include <cstring>
#include <string>

#include <sys/stat.h>

#include "PictureTestSupport.h"
#include "TestHost.h"

namespace {

using stdImageTest = HostTest;
using namespace pictures;

TEST_F(stdImageTest, WriteThenReadEveryFormat) {
    // The odd widths 1 and 7 bring in row padding, and 130 is longer than the 128 bytes that one
    // packed PBM run can cover.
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
                // Adding 1 and clearing the lowest bit rounds up to even: 7 becomes 8, while 130
                // stays 130.
                EXPECT_EQ(width, std::string(ext) == "lbm" ? (sz.w + 1) & ~1 : sz.w);
                // Passing the original width keeps a PBM row's padding column out of the
                // comparison.
                EXPECT_EQ(pixelsOf(back, sz.w), px)
                    << ext << " " << sz.w << "x" << sz.h << " " << kind;
                ASSERT_NE(back->palette, nullptr);
                // 768 bytes are 256 colours of three bytes each.
                EXPECT_EQ(memcmp(back->palette, bm->palette, 768), 0) << ext;
                // The PCX reader leaves the name empty; the others store the file name without its
                // folder.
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
    // An IFF file starts with "FORM" and a four-byte size, so the form type is found at offset 8.
    EXPECT_EQ(testReadFile(base + ".lbm").substr(8, 4), "PBM ");
    tBitmap* back = stdImage_Load(literal.c_str(), 0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixelsOf(back, 3), "abcdef");
    stdBitmap_Free(back);

    ASSERT_EQ(stdImage_Write(tempPath("UP.PCX").c_str(), bm), 1);
    // A PCX file starts with the byte 10, which shows that the capital extension was recognised.
    EXPECT_EQ(testReadFile(tempPath("UP.PCX"))[0], 10);
    back = stdImage_Load(tempPath("UP.PCX").c_str(), 0, 0);
    ASSERT_NE(back, nullptr);
    stdBitmap_Free(back);

    EXPECT_EQ(stdImage_Write(tempPath("x.tga").c_str(), bm), 0);
    // The file has to exist, so that the refusal below comes from its extension and not from a
    // failed open.
    writeFile("x.tga", "whatever");
    EXPECT_EQ(stdImage_Load(tempPath("x.tga").c_str(), 0, 0), nullptr);
    // ".bm" is not ".bmp", and the other way round.
    ASSERT_EQ(stdImage_Write(tempPath("a.bmp").c_str(), bm), 1);
    EXPECT_EQ(testReadFile(tempPath("a.bmp")).substr(0, 2), "BM");
    // Both formats begin with "BM", so the two bytes after it tell them apart: spaces here would
    // mean the other writer had run.
    EXPECT_NE(testReadFile(tempPath("a.bmp")).substr(0, 4), "BM  ");
    ASSERT_EQ(stdImage_Write(tempPath("a.zbm").c_str(), bm), 1);
    EXPECT_EQ(testReadFile(tempPath("a.zbm")).substr(0, 4), "BM  ");
    // A dot in a folder name is no extension when writing.
    std::string dotted = tempPath("d.pcx");
    mkdir(dotted.c_str(), 0700);
    ASSERT_EQ(stdImage_Write((dotted + "/plain").c_str(), bm), 1);
    EXPECT_EQ(testReadFile(dotted + "/plain.lbm").substr(0, 4), "FORM");
    // A name too long for the local copy is refused.
    EXPECT_EQ(stdImage_Load(std::string(400, 'n').c_str(), 0, 0), nullptr);
    stdBitmap_Free(bm);
}

// Every cut of every format's file loads or is refused, never more.
TEST_F(stdImageTest, EveryCutLoadsOrIsRefused) {
    tBitmap* bm = newPicture(9, 7, picture(9, 7, 0));
    const char* names[4] = {"b.bmp", "b.pcx", "b.gif", "b.lbm"};
    std::string files[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(stdImage_Write(tempPath(names[i]).c_str(), bm), 1);
        files[i] = testReadFile(tempPath(names[i]));
    }
    stdBitmap_Free(bm);
    for (int i = 0; i < 4; ++i) {
        // Lengths go 0, 7, 14 and so on, starting with an empty file and staying below the full
        // size.
        for (size_t n = 0; n < files[i].size(); n += 7) {
            writeFile(names[i], files[i].substr(0, n));
            tBitmap* got = stdImage_Load(tempPath(names[i]).c_str(), 0, 0);
            // Either outcome is accepted; the point is that loading returns and that a bitmap it
            // hands out can be freed.
            if (got) stdBitmap_Free(got);
        }
    }
}

} // namespace
