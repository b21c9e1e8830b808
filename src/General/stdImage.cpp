/*
 * Picks a picture reader or writer by the extension of a name, and supplies the helpers the format
 * code is built from. A reader passes the name to stdImage_ReadFile, parses the returned block
 * through the bounded reader, lets stdImage_NewBitmap make the target and then frees the block. A
 * writer gets its source from stdImage_WritableFrame8, collects bytes in a tImageWriter and ends
 * with stdImage_WriteFile. Memory and file calls go through stdPlatform_pHS, which must be set up
 * beforehand.
 */
#include "General/stdImage.h"

#include <cstring>
#include <strings.h>

#include "General/stdBmp.h"
#include "General/stdGif.h"
#include "General/stdLbm.h"
#include "General/stdPcx.h"
#include "General/stdPlatform.h"

namespace {

// Names are copied into a bounded buffer of our own before ".lbm" is added.
constexpr size_t kNameSize = 260;

bool copyWithLbm(char* out, const char* name) {
    size_t n = strlen(name);
    // The 5 covers four characters and the terminator, so with 260 bytes the longest name accepted
    // has 255 characters.
    if (n + 5 > kNameSize) {
        STD_ERROR("Image name '%s' is too long.\n", name);
        return false;
    }
    memcpy(out, name, n);
    // Five bytes take the literal's terminator along, which ends the string in out.
    memcpy(out + n, ".lbm", 5);
    return true;
}

// The text after the last '.' of the file-name part, or null.
const char* extensionOf(const char* name) {
    // Searching the file part alone keeps a dot in a folder from counting: "maps.old/sky" has no
    // extension and gives null.
    const char* file = stdHost_SourceName(name);
    const char* dot = strrchr(file, '.');
    return dot ? dot + 1 : nullptr;
}

} // namespace

tBitmap* stdImage_Load(const char* name, int surface, int videoMemory) {
    // Declared at function level because name may be pointed at it below and must stay valid
    // through the loader call.
    char local[kNameSize];
    const char* dot = strrchr(name, '.');
    if (!dot) {
        if (!copyWithLbm(local, name)) return nullptr;
        name = local;
        dot = strrchr(name, '.');
    }
    if (strncasecmp(dot, ".lbm", 4) == 0) return stdLbm_Load(name, surface, videoMemory);
    if (strncasecmp(dot, ".pcx", 4) == 0) return stdPcx_Load(name, surface, videoMemory);
    if (strncasecmp(dot, ".gif", 4) == 0) return stdGif_Load(name, surface, videoMemory);
    // Four characters include the terminator of ".bm", so that test matches the exact ending and
    // ".bmp" goes on to its own test below. The four-character extensions are compared as
    // prefixes.
    if (strncasecmp(dot, ".bm", 4) == 0 || strncasecmp(dot, ".zbm", 4) == 0)
        return stdBitmap_Load(name, surface, videoMemory);
    if (strncasecmp(dot, ".bmp", 4) == 0) return stdBmp_LoadNew(name, surface, videoMemory);
    return nullptr;
}

int stdImage_Write(const char* name, tBitmap* bitmap) {
    const char* ext = extensionOf(name);
    if (!ext) {
        char local[kNameSize];
        if (!copyWithLbm(local, name)) return 0;
        return stdLbm_Write(local, bitmap);
    }
    // Whole extensions are compared here, without regard to case; one that matches none gives 0
    // without a message.
    if (strcasecmp(ext, "lbm") == 0) return stdLbm_Write(name, bitmap);
    if (strcasecmp(ext, "pcx") == 0) return stdPcx_Write(name, bitmap);
    if (strcasecmp(ext, "gif") == 0) return stdGif_Write(name, bitmap);
    if (strcasecmp(ext, "bm") == 0 || strcasecmp(ext, "zbm") == 0)
        return stdBitmap_Write(name, bitmap);
    if (strcasecmp(ext, "bmp") == 0) return stdBmp_Write(name, bitmap);
    return 0;
}

uint8_t* stdImage_ReadFile(const char* name, tBinReader* r) {
    tHostServices* hs = stdPlatform_pHS;
    // Emptied first, so that after a failure r holds no bytes instead of whatever the caller's
    // struct contained.
    stdBinReader_InitMemory(r, nullptr, 0);
    stdFile_t file = hs->fileOpen(name, "rb");
    if (!file) {
        STD_ERROR("Unable to open image file '%s'.\n", name);
        return nullptr;
    }
    tBinReader in;
    uint8_t* data = nullptr;
    if (!stdBinReader_InitFile(&in, file)) {
        STD_ERROR("Unable to read image file '%s'.\n", name);
    } else if (stdBinReader_Left(&in) > (int64_t)STDIMAGE_MAX_FILE_BYTES) {
        STD_ERROR("Image file '%s' is too large.\n", name);
    } else {
        size_t size = (size_t)stdBinReader_Left(&in);
        // An empty file still asks for one byte, which keeps null meaning failure; the caller then
        // gets a block and a reader with nothing left.
        data = static_cast<uint8_t*>(hs->memAlloc(size ? size : 1));
        if (!data) {
            STD_ERROR("Out of memory reading image file '%s'.\n", name);
        } else if (!stdBinReader_Bytes(&in, data, size)) {
            STD_ERROR("Unable to read image file '%s'.\n", name);
            hs->memFree(data);
            data = nullptr;
        } else {
            stdBinReader_InitMemory(r, data, size);
        }
    }
    // Success and failure both pass here once the file is open. The reader given back works on
    // memory and no longer needs the file.
    hs->fileClose(file);
    return data;
}

const tColorFormat* stdImage_Format8() {
    // One shared constant: callers copy from it or point to it, and must not free it.
    static const tColorFormat f8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return &f8;
}

tBitmap* stdImage_NewBitmap(int32_t width, int32_t height, const tColorFormat* format, int surface,
                            int videoMemory, const char* path) {
    tHostServices* hs = stdPlatform_pHS;
    // Held to what a ".bm" frame may take, so that a few bytes of header
    // never ask for a frame of hundreds of megabytes.
    if (width <= 0 || height <= 0 || width > STDIMAGE_MAX_SIDE || height > STDIMAGE_MAX_SIDE ||
        (int64_t)width * height * (format->bpp / 8) > STDBITMAP_MAX_FRAME_BYTES) {
        STD_ERROR("Image of %d x %d is refused.\n", width, height);
        return nullptr;
    }
    bool palettized = format->colorMode == STDCOLOR_PALETTIZED;
    tBitmap* bm =
        stdBitmap_New(1, nullptr, STDBITMAP_RAW, palettized ? STDBITMAP_HAS_PALETTE : 0, format);
    if (!bm) {
        STD_ERROR("Unable to allocate memory.\n");
        return nullptr;
    }
    if (path) stdBitmap_SetName(bm->name, path);
    tVBufferFormat vf;
    memset(&vf, 0, sizeof vf);
    vf.width = width;
    vf.height = height;
    vf.colorFormat = *format;
    bm->frames[0] = stdDisplay_NewVBuffer(&vf, surface, videoMemory, nullptr);
    if (palettized) bm->palette = static_cast<uint8_t*>(hs->memAlloc(768));
    // One test covers both allocations, so a missing frame or palette drops the half-built bitmap
    // as a whole.
    if (!bm->frames[0] || (palettized && !bm->palette)) {
        STD_ERROR("Unable to allocate memory.\n");
        stdBitmap_Free(bm);
        return nullptr;
    }
    // A file with a short or absent palette leaves the remaining entries zero instead of stray
    // memory.
    if (bm->palette) memset(bm->palette, 0, 768);
    memset(bm->frames[0]->pixels, 0, (size_t)bm->frames[0]->format.size);
    return bm;
}

void stdImage_InitWriter(tImageWriter* w) {
    memset(w, 0, sizeof *w);
}

// Clearing the struct too means a second call finds no block to free, and the writer can be filled
// again.
void stdImage_FreeWriter(tImageWriter* w) {
    if (w->data) stdPlatform_pHS->memFree(w->data);
    memset(w, 0, sizeof *w);
}

// Appends size bytes, or that many zeros when data is null. Once failed is set later calls do
// nothing, so writers can make a long series of puts and leave the check to the end.
void stdImage_PutBytes(tImageWriter* w, const void* data, size_t size) {
    if (w->failed || size == 0) return;
    // size never exceeds capacity, so this subtraction cannot wrap as a sum could. Capacity
    // doubles until the bytes fit: with 4000 of 4096 used, adding 200 finds 96 free and grows to
    // 8192.
    if (w->capacity - w->size < size) {
        size_t want = w->capacity ? w->capacity : 4096;
        while (want - w->size < size) want *= 2;
        // The block may move, so positions in the output must be kept as offsets, not pointers. On
        // failure w->data still holds the old block for stdImage_FreeWriter.
        auto* grown = static_cast<uint8_t*>(stdPlatform_pHS->memRealloc(w->data, want));
        if (!grown) {
            w->failed = 1;
            return;
        }
        w->data = grown;
        w->capacity = want;
    }
    if (data)
        memcpy(w->data + w->size, data, size);
    else
        memset(w->data + w->size, 0, size);
    w->size += size;
}

void stdImage_PutZeros(tImageWriter* w, size_t size) {
    stdImage_PutBytes(w, nullptr, size);
}

void stdImage_Put8(tImageWriter* w, uint8_t v) {
    stdImage_PutBytes(w, &v, 1);
}

// Shifts fix the byte order whatever the machine uses: 0x1234 is stored as 34 12 here and as 12 34
// by stdImage_Put16BE.
void stdImage_Put16LE(tImageWriter* w, uint16_t v) {
    uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    stdImage_PutBytes(w, b, 2);
}

void stdImage_Put32LE(tImageWriter* w, uint32_t v) {
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    stdImage_PutBytes(w, b, 4);
}

void stdImage_Put16BE(tImageWriter* w, uint16_t v) {
    uint8_t b[2] = {(uint8_t)(v >> 8), (uint8_t)v};
    stdImage_PutBytes(w, b, 2);
}

void stdImage_Put32BE(tImageWriter* w, uint32_t v) {
    uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
    stdImage_PutBytes(w, b, 4);
}

// Takes over the writer's buffer: each return path frees it, so the caller must not use its bytes
// afterwards.
int stdImage_WriteFile(const char* name, tImageWriter* w) {
    tHostServices* hs = stdPlatform_pHS;
    // Tested before the open, since mode "wb" would already have emptied an existing file.
    if (w->failed) {
        STD_ERROR("Out of memory writing '%s'.\n", name);
        stdImage_FreeWriter(w);
        return 0;
    }
    stdFile_t file = hs->fileOpen(name, "wb");
    if (!file) {
        STD_ERROR("Unable to open file '%s' for writing.\n", name);
        stdImage_FreeWriter(w);
        return 0;
    }
    size_t put = w->size ? hs->fileWrite(file, w->data, w->size) : 0;
    hs->fileClose(file);
    // Decided before the writer is freed, because that resets size to 0.
    int ok = put == w->size;
    if (!ok) STD_ERROR("Error attempting to write %d bytes to file '%s'.\n", (int)w->size, name);
    stdImage_FreeWriter(w);
    return ok;
}

// The frame still belongs to the bitmap. A bitmap without a first frame gives null silently; a
// wrong depth or size is reported.
tVBuffer* stdImage_WritableFrame8(tBitmap* bitmap, int32_t maxWidth, const char* formatName) {
    if (!bitmap->numFrames || !bitmap->frames[0]) return nullptr;
    tVBuffer* frame = bitmap->frames[0];
    const tVBufferFormat& f = frame->format;
    if (f.colorFormat.bpp != 8 || f.width <= 0 || f.height <= 0 || f.width > maxWidth ||
        f.height > 65535) {
        STD_ERROR("Only 8-bit pictures are written as %s.\n", formatName);
        return nullptr;
    }
    return frame;
}
