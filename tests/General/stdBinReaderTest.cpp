/*
 * Checks a binary reader that decodes numbers and raw blocks from a memory buffer or an open file
 * handle. One sample record and one list of expected fields serve both sources, so a difference
 * between them shows as a failing field. The other cases drive readers past their end and check
 * what is left in the output variable, the position and the failure flag. Buffers passed in belong
 * to the test and must outlive the reader, while a whole-file read keeps its own block until the
 * release.
 */
#include "General/stdBinReader.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "TestHost.h"
#include "dgBytes.h"

namespace {

using stdBinReaderTest = HostTest;

// The fields take 1 + 2 + 4 + 2 + 4 + 4 = 17 bytes, which is also the buffer size in
// RecordDecodesFromItsOwnCopy. A new field here needs a change in expectFields and in that buffer.
std::string sampleRecord() {
    return dg::Bytes().u8(0xFE).u16(0xBEEF).u32(0xDEADBEEF).i16(-2).i32(-70000).f32(1.5f).take();
}

// Both sources decode the same fields, little-endian and exact-size.
void expectFields(tBinReader* r) {
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    int16_t i16;
    int32_t i32;
    float f;
    // The reads follow the order of sampleRecord, since each one starts where the last ended.
    // ASSERT leaves this helper at the first failed read, before an unset variable could be
    // compared.
    ASSERT_TRUE(stdBinReader_U8(r, &u8));
    ASSERT_TRUE(stdBinReader_U16(r, &u16));
    ASSERT_TRUE(stdBinReader_U32(r, &u32));
    ASSERT_TRUE(stdBinReader_I16(r, &i16));
    ASSERT_TRUE(stdBinReader_I32(r, &i32));
    ASSERT_TRUE(stdBinReader_F32(r, &f));
    EXPECT_EQ(u8, 0xFE);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, -70000);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(stdBinReader_Left(r), 0);
    EXPECT_FALSE(stdBinReader_Failed(r));
}

TEST_F(stdBinReaderTest, FieldsFromMemoryAndFile) {
    std::string bytes = sampleRecord();
    tBinReader mem;
    stdBinReader_InitMemory(&mem, bytes.data(), bytes.size());
    expectFields(&mem);

    // A file reader starts where the file stands and ends at its end.
    writeFile("rec.bin", "XY" + bytes);
    stdFile_t f = hs->fileOpen(tempPath("rec.bin").c_str(), "rb");
    ASSERT_NE(f, 0);
    char skip[2];
    hs->fileRead(f, skip, 2);
    tBinReader file;
    ASSERT_TRUE(stdBinReader_InitFile(&file, f));
    EXPECT_EQ(stdBinReader_Left(&file), (int64_t)bytes.size());
    expectFields(&file);
    // Positions count from where the reader was started, not from the start of the file: 1 is file
    // offset 3, past "XY" and the first field.
    ASSERT_TRUE(stdBinReader_Seek(&file, 1));
    uint16_t u16 = 0;
    ASSERT_TRUE(stdBinReader_U16(&file, &u16));
    EXPECT_EQ(u16, 0xBEEF);
    hs->fileClose(f);
}

TEST_F(stdBinReaderTest, ReadPastTheEndFailsWithoutMoving) {
    std::string bytes = dg::Bytes().u8(1).u16(0x0302).take();
    writeFile("short.bin", bytes);
    stdFile_t f = hs->fileOpen(tempPath("short.bin").c_str(), "rb");
    ASSERT_NE(f, 0);
    tBinReader file, mem;
    ASSERT_TRUE(stdBinReader_InitFile(&file, f));
    stdBinReader_InitMemory(&mem, bytes.data(), bytes.size());
    for (tBinReader* r : {&mem, &file}) {
        uint8_t b;
        ASSERT_TRUE(stdBinReader_U8(r, &b));
        uint32_t v = 77;
        // Four bytes are asked for and two are left, so the read fails whole: v keeps its 77 and
        // the position stays at 1. The failure flag does not block the smaller read that follows.
        EXPECT_FALSE(stdBinReader_U32(r, &v));
        EXPECT_EQ(v, 77u);
        EXPECT_EQ(stdBinReader_Tell(r), 1);
        EXPECT_TRUE(stdBinReader_Failed(r));
        // The two bytes that are there still read.
        uint16_t w;
        ASSERT_TRUE(stdBinReader_U16(r, &w));
        EXPECT_EQ(w, 0x0302);
        char big[8];
        EXPECT_FALSE(stdBinReader_Bytes(r, big, 1));
        EXPECT_FALSE(stdBinReader_Skip(r, 1));
        // Skips go forward only, so -1 is refused although there are bytes behind the position.
        EXPECT_FALSE(stdBinReader_Skip(r, -1));
        EXPECT_FALSE(stdBinReader_Seek(r, 4));
        EXPECT_EQ(stdBinReader_Tell(r), 3);
    }
    hs->fileClose(f);

    tBinReader none;
    // A zero handle still sets up the reader: it reports a failure and nothing left, not whatever
    // the uninitialised struct held.
    EXPECT_FALSE(stdBinReader_InitFile(&none, 0));
    EXPECT_TRUE(stdBinReader_Failed(&none));
    EXPECT_EQ(stdBinReader_Left(&none), 0);
}

TEST_F(stdBinReaderTest, CountsFromTheDataAreCheckedAgainstWhatIsLeft) {
    char block[100] = {};
    tBinReader r;
    stdBinReader_InitMemory(&r, block, sizeof block);
    ASSERT_TRUE(stdBinReader_Skip(&r, 4)); // 96 left
    // A case fits when count times size is at most the 96 bytes left: 12 x 8 = 96 passes, 13 x 8 =
    // 104 does not. Negative factors are refused, while a count of 0 fits even with a huge size.
    struct {
        int64_t count, size;
        int fits;
    } cases[] = {
        {12, 8, 1},
        {13, 8, 0},
        {96, 1, 1},
        {0, 1 << 30, 1},
        {-1, 4, 0},
        {4, -1, 0},
        // A product that overflows 64 bits must not wrap into "fits".
        {std::numeric_limits<int64_t>::max(), 4, 0},
        {(int64_t)1 << 33, (int64_t)1 << 33, 0},
    };
    // Wrapped to 64 bits, the last two products would be -4 and 0, so a plain multiply and compare
    // would accept both.
    for (auto& c : cases)
        EXPECT_EQ(stdBinReader_Fits(&r, c.count, c.size), c.fits) << c.count << " x " << c.size;
}

TEST_F(stdBinReaderTest, RecordDecodesFromItsOwnCopy) {
    std::string bytes = sampleRecord() + "tail";
    tBinReader r, sub;
    stdBinReader_InitMemory(&r, bytes.data(), bytes.size());
    // The sub-reader decodes from this buffer, which therefore has to outlive it.
    uint8_t buffer[17];
    ASSERT_TRUE(stdBinReader_Record(&r, buffer, sizeof buffer, &sub));
    expectFields(&sub);
    EXPECT_EQ(stdBinReader_Left(&r), 4);
    EXPECT_FALSE(stdBinReader_Record(&r, buffer, 5, &sub));
    EXPECT_EQ(stdBinReader_Le32((const uint8_t*)"\x01\x02\x03\x04"), 0x04030201u);
    EXPECT_EQ(stdBinReader_Le16((const uint8_t*)"\xFF\x7F"), 0x7FFF);
}

TEST_F(stdBinReaderTest, BigEndianFieldsReadHighByteFirst) {
    const uint8_t bytes[] = {0x12, 0x34, 0x80, 0x00, 0x00, 0x01, 0xAB};
    tBinReader r;
    stdBinReader_InitMemory(&r, bytes, sizeof bytes);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    ASSERT_TRUE(stdBinReader_U16Be(&r, &u16));
    ASSERT_TRUE(stdBinReader_U32Be(&r, &u32));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0x80000001u);
    EXPECT_FALSE(stdBinReader_U16Be(&r, &u16));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(stdBinReader_Left(&r), 1);
    EXPECT_EQ(stdBinReader_Be32(bytes + 2), 0x80000001u);
    EXPECT_EQ(stdBinReader_Be16(bytes), 0x1234);
}

TEST_F(stdBinReaderTest, BigEndianFieldsAndSlices) {
    // The literal is split because a hex escape takes in every hex digit after it, and the c of
    // "chunk" is one.
    std::string bytes = "\x12\x34\xDE\xAD\xBE\xEF"
                        "chunk"
                        "end";
    tBinReader r, sub;
    stdBinReader_InitMemory(&r, bytes.data(), bytes.size());
    uint16_t w = 0;
    uint32_t d = 0;
    ASSERT_TRUE(stdBinReader_U16Be(&r, &w));
    ASSERT_TRUE(stdBinReader_U32Be(&r, &d));
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0xDEADBEEFu);

    // A slice reads its own bytes only and moves the reader past them.
    ASSERT_TRUE(stdBinReader_Slice(&r, 5, &sub));
    EXPECT_EQ(stdBinReader_Left(&sub), 5);
    char text[8] = {};
    // The parent still holds "end" behind the slice, yet 6 bytes are refused: the slice's limit is
    // its own 5.
    EXPECT_FALSE(stdBinReader_Bytes(&sub, text, 6));
    ASSERT_TRUE(stdBinReader_Bytes(&sub, text, 5));
    EXPECT_STREQ(text, "chunk");
    EXPECT_EQ(stdBinReader_Left(&r), 3);
    EXPECT_FALSE(stdBinReader_Slice(&r, 4, &sub));
    EXPECT_EQ(stdBinReader_Left(&r), 3);
    EXPECT_TRUE(stdBinReader_Failed(&r));

    // A file reader gives no slices.
    writeFile("s.bin", bytes);
    stdFile_t f = hs->fileOpen(tempPath("s.bin").c_str(), "rb");
    ASSERT_NE(f, 0);
    tBinReader file;
    ASSERT_TRUE(stdBinReader_InitFile(&file, f));
    EXPECT_FALSE(stdBinReader_Slice(&file, 1, &sub));
    EXPECT_EQ(stdBinReader_Tell(&file), 0);
    hs->fileClose(f);
}

// A whole file read once: from where the file stands to its end, whatever
// the first read expected; the block goes back with the release.
TEST_F(stdBinReaderTest, WholeFileReadsOnceIntoMemory) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += (char)(i * 7);
    writeFile("whole.bin", "XY" + bytes);
    // The expected size is only a hint: too small, one short, exact, one over and far over must
    // give the same 5000 bytes.
    for (size_t expected : {0, 1, 4999, 5000, 5001, 70000}) {
        stdFile_t f = hs->fileOpen(tempPath("whole.bin").c_str(), "rb");
        ASSERT_NE(f, 0);
        char skip[2];
        hs->fileRead(f, skip, 2);
        tBinReader r;
        ASSERT_TRUE(stdBinReader_ReadWhole(&r, f, expected)) << expected;
        hs->fileClose(f);
        // The file is closed by now, so what follows can only come from the reader's own block.
        ASSERT_EQ(stdBinReader_Left(&r), (int64_t)bytes.size()) << expected;
        std::string got(bytes.size(), 0);
        ASSERT_TRUE(stdBinReader_Bytes(&r, got.data(), got.size()));
        EXPECT_EQ(got, bytes) << expected;
        EXPECT_FALSE(stdBinReader_Skip(&r, 1));
        stdBinReader_Release(&r);
        EXPECT_EQ(stdBinReader_Left(&r), 0);
    }
    writeFile("empty.bin", "");
    stdFile_t f = hs->fileOpen(tempPath("empty.bin").c_str(), "rb");
    tBinReader r;
    ASSERT_TRUE(stdBinReader_ReadWhole(&r, f, 16));
    EXPECT_EQ(stdBinReader_Left(&r), 0);
    stdBinReader_Release(&r);
    hs->fileClose(f);
    EXPECT_FALSE(stdBinReader_ReadWhole(&r, 0, 16));
}

// Unmeasured, a file reads as far as it goes: a read past its end fails
// when it comes and leaves the position, and short skips read past bytes.
TEST_F(stdBinReaderTest, UnmeasuredFileFailsAtItsEnd) {
    writeFile("short.bin", dg::Bytes().u8(1).u16(0x0302).u32(0x07060504).take());
    stdFile_t f = hs->fileOpen(tempPath("short.bin").c_str(), "rb");
    ASSERT_NE(f, 0);
    tBinReader r;
    stdBinReader_InitFileUnmeasured(&r, f);
    EXPECT_FALSE(stdBinReader_Failed(&r));
    ASSERT_TRUE(stdBinReader_Skip(&r, 3));
    uint32_t v = 0;
    ASSERT_TRUE(stdBinReader_U32(&r, &v));
    EXPECT_EQ(v, 0x07060504u);
    uint8_t b = 9;
    EXPECT_FALSE(stdBinReader_U8(&r, &b));
    EXPECT_EQ(b, 9);
    EXPECT_TRUE(stdBinReader_Failed(&r));
    EXPECT_EQ(stdBinReader_Tell(&r), 7);
    // Seeking back works even after a read has hit the end, and gives the bytes that the skip
    // passed over.
    ASSERT_TRUE(stdBinReader_Seek(&r, 1));
    uint16_t w = 0;
    ASSERT_TRUE(stdBinReader_U16(&r, &w));
    EXPECT_EQ(w, 0x0302);
    hs->fileClose(f);
}

} // namespace
