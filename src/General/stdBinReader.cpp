/*
 * Serves binary data from a memory block or a host file through one position and one size. Field,
 * byte and record reads go through a single bounds-checked fetch, which copies from the block when
 * there is one and otherwise reads the file at its current offset. Positions count from `base`, so
 * the host's file offset has to stay at `base + pos` between calls. The failed mark is set by a
 * refusal and cleared only by setting the reader up again; reads do not look at it, so a shorter
 * read can still succeed afterwards.
 */
#include "General/stdBinReader.h"

#include <cstdio>
#include <cstring>

#include "General/stdPlatform.h"

namespace {

// Fetches `size` bytes at the position, all or nothing. A file that turns out
// shorter than it measured (it changed under us) is put back where it was.
bool fetch(tBinReader* r, void* out, size_t size) {
    // An unmeasured file has a size near INT64_MAX, so this test lets its reads through and the
    // short read below finds the real end.
    if ((int64_t)size > stdBinReader_Left(r)) {
        r->failed = 1;
        return false;
    }
    if (size == 0) return true;
    if (r->data) {
        memcpy(out, r->data + r->pos, size);
    } else if (r->hs->fileRead(r->file, out, size) != size) {
        // `pos` has not moved yet, so `base + pos` is the offset where this read began.
        r->hs->fileSeek(r->file, r->base + r->pos, SEEK_SET);
        r->failed = 1;
        return false;
    }
    r->pos += (int64_t)size;
    return true;
}

// Building the value with shifts makes the result independent of the host's byte order: bytes 34
// 12 give 0x34 | 0x12 << 8 = 0x1234.
template <typename T> int readLe(tBinReader* r, T* out) {
    uint8_t b[sizeof(T)];
    if (!fetch(r, b, sizeof b)) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= (uint64_t)b[i] << (8 * i);
    T value;
    if constexpr (sizeof(T) == 1) {
        value = (T)(uint8_t)v;
    } else if constexpr (sizeof(T) == 2) {
        uint16_t u = (uint16_t)v;
        memcpy(&value, &u, 2);
    } else {
        // Copying the bits lets one path serve unsigned, signed and float fields: bytes 00 00 80
        // 3F become 0x3F800000, which as a float is 1.0.
        uint32_t u = (uint32_t)v;
        memcpy(&value, &u, 4);
    }
    *out = value;
    return 1;
}

template <typename T> int readBe(tBinReader* r, T* out) {
    uint8_t b[sizeof(T)];
    if (!fetch(r, b, sizeof b)) return 0;
    T v = 0;
    // Each byte pushes the earlier ones up: 12 34 gives 0x12, then 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i) v = (T)(v << 8 | b[i]);
    *out = v;
    return 1;
}

} // namespace

void stdBinReader_InitMemory(tBinReader* r, const void* data, size_t size) {
    memset(r, 0, sizeof *r);
    r->data = static_cast<const uint8_t*>(data);
    r->size = data ? (int64_t)size : 0;
}

int stdBinReader_InitFile(tBinReader* r, stdFile_t file, tHostServices* hs) {
    memset(r, 0, sizeof *r);
    r->hs = hs ? hs : stdPlatform_pHS;
    r->file = file;
    // Set before the checks, so each early return leaves an empty, failed reader.
    r->failed = 1;
    if (!file || !r->hs) return 0;
    int64_t start = r->hs->fileTell(file);
    if (start < 0 || r->hs->fileSeek(file, 0, SEEK_END) != 0) return 0;
    int64_t end = r->hs->fileTell(file);
    // The start is restored before the measured end is judged. A file standing at 100 with its end
    // at 500 gets base 100 and size 400.
    if (r->hs->fileSeek(file, start, SEEK_SET) != 0 || end < start) return 0;
    r->base = start;
    r->size = end - start;
    r->failed = 0;
    return 1;
}

void stdBinReader_InitFileUnmeasured(tBinReader* r, stdFile_t file, tHostServices* hs) {
    memset(r, 0, sizeof *r);
    r->hs = hs ? hs : stdPlatform_pHS;
    r->file = file;
    r->size = INT64_MAX;
    r->failed = !file || !r->hs;
    if (r->failed) r->size = 0;
}

int stdBinReader_ReadWhole(tBinReader* r, stdFile_t file, size_t expected, tHostServices* hs) {
    memset(r, 0, sizeof *r);
    r->failed = 1;
    hs = hs ? hs : stdPlatform_pHS;
    if (!file || !hs) return 0;
    // One byte more than expected, so that a file of the expected size ends
    // with a short read and needs no second buffer.
    size_t capacity = expected + 1, size = 0;
    auto* block = static_cast<uint8_t*>(hs->memAlloc(capacity));
    while (block) {
        size_t want = capacity - size;
        size_t got = hs->fileRead(file, block + size, want);
        size += got;
        if (got < want) break;
        // Tested before doubling, since a larger capacity would wrap around. With 10 expected, a
        // 30-byte file goes through capacities 11, 22 and 44.
        if (capacity > SIZE_MAX / 2) {
            hs->memFree(block);
            return 0;
        }
        capacity *= 2;
        auto* grown = static_cast<uint8_t*>(hs->memRealloc(block, capacity));
        // The old block is released here because the null assigned next ends the loop and loses
        // its address.
        if (!grown) hs->memFree(block);
        block = grown;
    }
    if (!block) return 0;
    stdBinReader_InitMemory(r, block, size);
    // Has to follow stdBinReader_InitMemory, which clears `owned` along with the failed mark set
    // at the top.
    r->owned = block;
    return 1;
}

// The reader does not keep the record that allocated the block, so the caller must pass the same
// one again. A second call finds `owned` null and frees nothing.
void stdBinReader_Release(tBinReader* r, tHostServices* hs) {
    hs = hs ? hs : stdPlatform_pHS;
    if (r->owned && hs) hs->memFree(r->owned);
    stdBinReader_InitMemory(r, nullptr, 0);
}

int64_t stdBinReader_Left(const tBinReader* r) {
    return r->size > r->pos ? r->size - r->pos : 0;
}

int64_t stdBinReader_Tell(const tBinReader* r) {
    return r->pos;
}

int stdBinReader_Failed(const tBinReader* r) {
    return r->failed;
}

int stdBinReader_Fits(const tBinReader* r, int64_t count, int64_t size) {
    if (count < 0 || size < 0) return 0;
    if (count == 0 || size == 0) return 1;
    // Dividing avoids an overflowing product: with 10 bytes left and size 4, 10 / 4 = 2, so a
    // count of 3 is refused.
    return count <= stdBinReader_Left(r) / size;
}

int stdBinReader_U8(tBinReader* r, uint8_t* out) {
    return readLe(r, out);
}
int stdBinReader_U16(tBinReader* r, uint16_t* out) {
    return readLe(r, out);
}
int stdBinReader_U32(tBinReader* r, uint32_t* out) {
    return readLe(r, out);
}
int stdBinReader_I8(tBinReader* r, int8_t* out) {
    return readLe(r, out);
}
int stdBinReader_I16(tBinReader* r, int16_t* out) {
    return readLe(r, out);
}
int stdBinReader_I32(tBinReader* r, int32_t* out) {
    return readLe(r, out);
}
int stdBinReader_F32(tBinReader* r, float* out) {
    return readLe(r, out);
}

int stdBinReader_U16Be(tBinReader* r, uint16_t* out) {
    return readBe(r, out);
}
int stdBinReader_U32Be(tBinReader* r, uint32_t* out) {
    return readBe(r, out);
}

int stdBinReader_Bytes(tBinReader* r, void* out, size_t size) {
    return fetch(r, out, size) ? 1 : 0;
}

int stdBinReader_Record(tBinReader* r, void* buffer, size_t size, tBinReader* sub) {
    if (!fetch(r, buffer, size)) return 0;
    // `sub` points into `buffer`, which must outlive it.
    stdBinReader_InitMemory(sub, buffer, size);
    return 1;
}

int stdBinReader_Slice(tBinReader* r, size_t size, tBinReader* sub) {
    if (!r->data || (int64_t)size > stdBinReader_Left(r)) {
        r->failed = 1;
        return 0;
    }
    stdBinReader_InitMemory(sub, r->data + r->pos, size);
    r->pos += (int64_t)size;
    return 1;
}

int stdBinReader_Skip(tBinReader* r, int64_t size) {
    // Bounding by what is left also keeps `pos + size` below from overflowing.
    if (size < 0 || size > stdBinReader_Left(r)) {
        r->failed = 1;
        return 0;
    }
    // A few bytes of a file are read past: a seek would drop what the file
    // has buffered.
    if (!r->data && size <= 256) {
        uint8_t past[256];
        return stdBinReader_Bytes(r, past, (size_t)size);
    }
    return stdBinReader_Seek(r, r->pos + size);
}

int stdBinReader_Seek(tBinReader* r, int64_t pos) {
    // `pos == size` is allowed and means the end of the data.
    if (pos < 0 || pos > r->size) {
        r->failed = 1;
        return 0;
    }
    if (!r->data && r->hs->fileSeek(r->file, r->base + pos, SEEK_SET) != 0) {
        r->failed = 1;
        return 0;
    }
    // Updated only after the host seek succeeded, so the position and the file offset stay in
    // step.
    r->pos = pos;
    return 1;
}
