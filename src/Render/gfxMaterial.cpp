/*
 * Loads, writes and frees materials, and moves their texture levels on and off the 3-D device.
 * Loading pulls the whole file into memory, then builds cels, textures and palette in file order;
 * each allocation is hung on the record at once, so one cleanup routine can free a record that
 * failed halfway. Writing first checks the record against its own counts, then emits the same
 * layout. Cels point into the texture array without owning it, and the device cache links entries
 * inside that array, so those entries must be unloaded before the array is freed.
 */
#include "Render/gfxMaterial.h"

#include <cstdio>
#include <cstring>

#include "General/stdBinReader.h"
#include "General/stdColor.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"

namespace {

// Null means the built-in path. The hooks are set separately, so whoever sets one must make sure
// that materials from one loader reach a free routine that suits them.
tMaterialLoadHook g_loadHook = nullptr;
tMaterialFreeHook g_freeHook = nullptr;

constexpr int kCelBytes = 24;
constexpr int kLinkBytes = 16;
constexpr int kTextureHeaderBytes = 24;
// Most material files hold at most this many bytes (a 128 x 128 texture of
// 16-bit texels and its mipmaps); larger ones take a second read.
constexpr size_t kExpectedFileBytes = 48 * 1024;

// Stores the low byte first whatever the host's byte order, so 50 becomes the bytes 50, 0, 0, 0.
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

bool powerOfTwo(uint32_t v) {
    // Subtracting 1 flips the lowest set bit and those below it: 64 & 63 is 0, but 96 & 95 leaves
    // 64. Zero would pass that test, hence the first condition.
    return v >= 1 && (v & (v - 1)) == 0;
}

// Reads a file front to back through the bounded reader, so that no count
// or size from the file makes us allocate more than the file can fill.
struct Reader {
    tBinReader in;
    const char* name;

    bool read(void* buffer, size_t bytes) {
        if (stdBinReader_Bytes(&in, buffer, bytes)) return true;
        STD_ERROR("Error: Material file '%s' is truncated.\n", name);
        return false;
    }
    // Asked before allocating by a size or count from the file; it reports nothing itself, so the
    // caller gives the message.
    bool fits(int64_t count, int64_t size) const { return stdBinReader_Fits(&in, count, size); }
};

// Expects a zeroed texture entry and a colour format already read and checked, since the pixel
// size comes from it. On failure the levels made so far stay in the entry for the caller's
// cleanup.
bool readTexture(Reader& in, tMaterial* mat, tMaterialTexture* tex, uint32_t number, int surface,
                 int videoMemory) {
    uint8_t h[kTextureHeaderBytes];
    if (!in.read(h, sizeof h)) return false;
    uint32_t width = stdBinReader_Le32(h), height = stdBinReader_Le32(h + 4);
    tex->flags = stdBinReader_Le32(h + 8);
    tex->secondWord = stdBinReader_Le32(h + 12);
    tex->colorKey = stdBinReader_Le32(h + 16);
    uint32_t numLevels = stdBinReader_Le32(h + 20);
    // The masks and the shift only address texels right for powers of two,
    // and every level must keep at least one pixel a side.
    if (!powerOfTwo(width) || !powerOfTwo(height) || width > MATERIAL_MAX_SIDE ||
        height > MATERIAL_MAX_SIDE) {
        STD_ERROR("Error: Texture %u of '%s' is %u x %u; sides must be powers of two.\n", number,
                  in.name, width, height);
        return false;
    }
    // Each level halves both sides, so the smaller one sets the limit: an 8 x 2 texture may have
    // two levels, 8 x 2 and 4 x 1, as a third would have a height of 0.
    uint32_t smaller = width < height ? width : height;
    if (numLevels < 1 || numLevels > MATERIAL_MAX_LEVELS ||
        (int)numLevels - 1 > stdPlatform_Log2((int32_t)smaller)) {
        STD_ERROR("Error: Texture %u of '%s' has %u levels.\n", number, in.name, numLevels);
        return false;
    }
    // A width of 64 gives shift 6 and mask 63, so column 70 wraps to 6 and row 3 starts at texel
    // 192.
    tex->widthShift = (uint32_t)stdPlatform_Log2((int32_t)width);
    tex->uMask = width - 1;
    tex->vMask = height - 1;
    tex->numLevels = numLevels;
    int bytesPerPixel = mat->colorFormat.bpp / 8;
    for (uint32_t i = 0; i < numLevels; ++i) {
        tVBufferFormat vf;
        memset(&vf, 0, sizeof vf);
        vf.width = (int32_t)(width >> i);
        vf.height = (int32_t)(height >> i);
        vf.colorFormat = mat->colorFormat;
        // Worked out in 64 bits because the largest sides, 65536 x 65536 at 2 bytes a pixel, come
        // to 2^33 bytes.
        int64_t bytes = (int64_t)vf.width * vf.height * bytesPerPixel;
        if (!in.fits(bytes, 1)) {
            STD_ERROR("Error: Material file '%s' is truncated.\n", in.name);
            return false;
        }
        tVBuffer* buf = stdDisplay_NewVBuffer(&vf, surface, videoMemory, nullptr);
        if (!buf) {
            STD_ERROR("Error: Out of memory loading material '%s'.\n", in.name);
            return false;
        }
        // Stored before the pixels are read, so that a failed read still leaves the buffer where
        // cleanup finds it.
        tex->levels[i] = buf;
        if (tex->flags & MATERIAL_TEXTURE_COLORKEY) stdDisplay_SetColorKey(buf, tex->colorKey);
        // A memory buffer's rows are packed, so a level is one read.
        stdDisplay_LockVBuffer(buf);
        bool ok = in.read(buf->pixels, (size_t)bytes);
        // Unlocked before the result is tested, so a truncated file does not leave the buffer
        // locked.
        stdDisplay_UnlockVBuffer(buf);
        if (!ok) return false;
    }
    return true;
}

// Fills a zeroed record. The header is checked in full before anything is allocated; after that a
// failure just returns, leaving the pieces on the record for the caller to free.
bool readMaterial(Reader& in, tMaterial* mat, int surface, int videoMemory) {
    tHostServices* hs = stdPlatform_pHS;
    uint8_t h[MATERIAL_HEADER_SIZE];
    if (!in.read(h, sizeof h)) return false;
    if (memcmp(h, "MAT ", 4) != 0) {
        STD_ERROR("Error: '%s' is not a material file.\n", in.name);
        return false;
    }
    int32_t version = (int32_t)stdBinReader_Le32(h + 4);
    if (version != MATERIAL_VERSION) {
        STD_ERROR("Error: Bad version %d for material file '%s'.\n", version, in.name);
        return false;
    }
    uint32_t numCels = stdBinReader_Le32(h + 12), numTextures = stdBinReader_Le32(h + 16);
    // Treats the colour format as 14 consecutive 32-bit words, so the order of its fields is the
    // file's order. The last word sits at offset 20 + 13 * 4 = 72 and ends at the header size, 76.
    int32_t* words = &mat->colorFormat.colorMode;
    for (int i = 0; i < 14; ++i) words[i] = (int32_t)stdBinReader_Le32(h + 20 + i * 4);
    if (!stdColor_IsValidFormat(&mat->colorFormat)) {
        STD_ERROR("Error: Bad colour format in material file '%s'.\n", in.name);
        return false;
    }
    // The upper limit also guards the fixed arrays of cel pointers and links, which are indexed by
    // this count.
    if (numCels < 1 || numCels > MATERIAL_MAX_CELS) {
        STD_ERROR("Error: Material '%s' has %u cels.\n", in.name, numCels);
        return false;
    }
    // Every texture takes at least its header and one pixel.
    if (!in.fits(numTextures, kTextureHeaderBytes + 1)) {
        STD_ERROR("Error: Material '%s' cannot hold %u textures.\n", in.name, numTextures);
        return false;
    }
    mat->type = stdBinReader_Le32(h + 8);
    mat->curCel = 0;

    // Texture indices wait here, because the cels come before the textures in the file and there
    // is no array to point into yet.
    uint32_t links[MATERIAL_MAX_CELS] = {};
    for (uint32_t i = 0; i < numCels; ++i) {
        auto* cel = static_cast<tMaterialCel*>(hs->memAlloc(sizeof(tMaterialCel)));
        if (!cel) {
            STD_ERROR("Error: Out of memory loading material '%s'.\n", in.name);
            return false;
        }
        // Clearing leaves the texture pointer null, which is how an untextured cel keeps it.
        memset(cel, 0, sizeof *cel);
        mat->cels[i] = cel;
        mat->numCels = i + 1;
        uint8_t c[kCelBytes];
        if (!in.read(c, sizeof c)) return false;
        cel->flags = stdBinReader_Le32(c);
        cel->color = stdBinReader_Le32(c + 4);
        for (int k = 0; k < 4; ++k) cel->extra[k] = stdBinReader_Le32(c + 8 + k * 4);
        if (!(cel->flags & MATERIAL_CEL_TEXTURED)) continue;
        uint8_t link[kLinkBytes];
        if (!in.read(link, sizeof link)) return false;
        cel->linkWord = stdBinReader_Le32(link);
        links[i] = stdBinReader_Le32(link + 12);
        // With a texture count of 0 this refuses every textured cel.
        if (links[i] >= numTextures) {
            STD_ERROR("Error: Cel %u of '%s' links texture %u of %u.\n", i, in.name, links[i],
                      numTextures);
            return false;
        }
    }

    if (numTextures) {
        size_t bytes = sizeof(tMaterialTexture) * numTextures;
        mat->textures = static_cast<tMaterialTexture*>(hs->memAlloc(bytes));
        if (!mat->textures) {
            STD_ERROR("Error: Out of memory loading material '%s'.\n", in.name);
            return false;
        }
        // Zeroed entries have null levels and device entries marked as not loaded, so cleanup can
        // walk the whole array even when reading stops at the first texture.
        memset(mat->textures, 0, bytes);
        mat->numTextures = numTextures;
    }
    for (uint32_t t = 0; t < numTextures; ++t)
        if (!readTexture(in, mat, &mat->textures[t], t, surface, videoMemory)) return false;
    // The array is not moved or resized after this, so the pointers hold until the textures are
    // freed.
    for (uint32_t i = 0; i < numCels; ++i)
        if (mat->cels[i]->flags & MATERIAL_CEL_TEXTURED)
            mat->cels[i]->texture = &mat->textures[links[i]];

    if (mat->type & MATERIAL_HAS_PALETTE) {
        mat->palette = static_cast<uint8_t*>(hs->memAlloc(768));
        if (!mat->palette) {
            STD_ERROR("Error: Out of memory loading material '%s'.\n", in.name);
            return false;
        }
        if (!in.read(mat->palette, 768)) return false;
    }
    return true;
}

bool writeExact(stdFile_t file, const void* buffer, size_t size) {
    // A short write counts as failure.
    return size == 0 || stdPlatform_pHS->fileWrite(file, buffer, size) == size;
}

// What the writer refuses before the first byte: anything that would make a
// file the reader takes differently from the record.
bool writable(const tMaterial* mat) {
    if (mat->numCels < 1 || mat->numCels > MATERIAL_MAX_CELS) return false;
    // The palette flag and pointer must agree, as the writer goes by the flag alone.
    if ((mat->type & MATERIAL_HAS_PALETTE) && !mat->palette) return false;
    if (mat->numTextures && !mat->textures) return false;
    for (uint32_t i = 0; i < mat->numCels; ++i) {
        const tMaterialCel* cel = mat->cels[i];
        if (!cel) return false;
        if (!(cel->flags & MATERIAL_CEL_TEXTURED)) continue;
        // Keeps the link inside this material's own array, so that the writer's pointer
        // subtraction gives an index below the texture count.
        if (!cel->texture || cel->texture < mat->textures ||
            cel->texture >= mat->textures + mat->numTextures)
            return false;
    }
    for (uint32_t t = 0; t < mat->numTextures; ++t) {
        const tMaterialTexture& tex = mat->textures[t];
        if (tex.numLevels < 1 || tex.numLevels > MATERIAL_MAX_LEVELS || !tex.levels[0])
            return false;
        // Level 0 sets the size the others must follow: after 64 x 16, level 2 has to be 16 x 4.
        // The writer stores just the level 0 size, and the reader derives the rest.
        int32_t w = tex.levels[0]->format.width, h = tex.levels[0]->format.height;
        for (uint32_t i = 0; i < tex.numLevels; ++i) {
            const tVBuffer* buf = tex.levels[i];
            if (!buf || buf->format.colorFormat.bpp != mat->colorFormat.bpp ||
                buf->format.width != (w >> i) || buf->format.height != (h >> i))
                return false;
        }
    }
    return true;
}

} // namespace

tMaterialLoadHook gfxMaterial_SetLoadHook(tMaterialLoadHook hook) {
    tMaterialLoadHook old = g_loadHook;
    g_loadHook = hook;
    return old;
}

tMaterialFreeHook gfxMaterial_SetFreeHook(tMaterialFreeHook hook) {
    tMaterialFreeHook old = g_freeHook;
    g_freeHook = hook;
    return old;
}

tMaterial* gfxMaterial_Load(const char* name, int surface, int videoMemory) {
    if (g_loadHook) return g_loadHook(name, surface, videoMemory);
    tHostServices* hs = stdPlatform_pHS;
    // Not cleared here; parsing clears the record before anything can fail, which makes the free
    // below valid.
    auto* mat = static_cast<tMaterial*>(hs->memAlloc(sizeof(tMaterial)));
    if (!mat) {
        STD_ERROR("Error: Unable to allocate memory for material '%s'.\n", name);
        return nullptr;
    }
    if (!gfxMaterial_Parse(name, mat, surface, videoMemory)) {
        // Goes through the free hook when one is set, so the hook may be handed an empty record.
        gfxMaterial_Free(mat);
        return nullptr;
    }
    return mat;
}

int gfxMaterial_Parse(const char* name, tMaterial* mat, int surface, int videoMemory) {
    tHostServices* hs = stdPlatform_pHS;
    // Overwrites the pointers without freeing them, so a record that still holds a material must
    // go through FreeEntry first.
    memset(mat, 0, sizeof *mat);
    stdFile_t file = hs->fileOpen(name, "rb");
    if (!file) {
        STD_ERROR("Error: Unable to open material '%s'.\n", name);
        return 0;
    }
    Reader in;
    in.name = name;
    bool ok = false;
    // The file is read once, whole, and parsed from memory: a material is a
    // few small reads, each of which would cost a call into the system.
    if (!stdBinReader_ReadWhole(&in.in, file, kExpectedFileBytes))
        STD_ERROR("Error: Unable to read material '%s'.\n", name);
    else
        ok = readMaterial(in, mat, surface, videoMemory);
    hs->fileClose(file);
    stdBinReader_Release(&in.in);
    if (!ok) {
        // FreeEntry releases the memory but keeps plain values such as type and colour format; the
        // clear after it removes those too.
        gfxMaterial_FreeEntry(mat);
        memset(mat, 0, sizeof *mat);
        return 0;
    }
    stdString_Format(mat->name, sizeof mat->name, "%s", stdHost_SourceName(name));
    return 1;
}

// Works on half-built records, but needs one that was zeroed before filling. Pointers and counts
// are reset as it goes, so a second call finds nothing to free.
void gfxMaterial_FreeEntry(tMaterial* mat) {
    tHostServices* hs = stdPlatform_pHS;
    // Visits all the slots rather than trusting the cel count; unused ones are null.
    for (tMaterialCel*& cel : mat->cels) {
        if (cel) hs->memFree(cel);
        cel = nullptr;
    }
    mat->numCels = 0;
    if (mat->textures) {
        // The device's cache links the entries: they leave it before their
        // memory goes.
        gfxMaterial_ReleaseTextures(mat);
        for (uint32_t t = 0; t < mat->numTextures; ++t)
            for (tVBuffer*& level : mat->textures[t].levels) {
                if (level) stdDisplay_FreeVBuffer(level);
                level = nullptr;
            }
        hs->memFree(mat->textures);
    }
    mat->textures = nullptr;
    mat->numTextures = 0;
    if (mat->palette) hs->memFree(mat->palette);
    mat->palette = nullptr;
}

void gfxMaterial_Free(tMaterial* mat) {
    if (!mat) return;
    if (g_freeHook) {
        g_freeHook(mat);
        return;
    }
    gfxMaterial_FreeEntry(mat);
    stdPlatform_pHS->memFree(mat);
}

int gfxMaterial_Write(const char* name, const tMaterial* mat) {
    tHostServices* hs = stdPlatform_pHS;
    // Checked before opening, since opening for writing empties an existing file. A refused
    // material leaves that file as it was, whereas a write that fails later leaves a partial one.
    if (!writable(mat)) {
        STD_ERROR("Error: Material '%s' does not hold what its counts promise.\n", mat->name);
        return 0;
    }
    stdFile_t file = hs->fileOpen(name, "wb+");
    if (!file) {
        STD_ERROR("Error: Unable to open material '%s' for writing.\n", name);
        return 0;
    }
    uint8_t h[MATERIAL_HEADER_SIZE];
    memcpy(h, "MAT ", 4);
    wr32(h + 4, MATERIAL_VERSION);
    wr32(h + 8, mat->type);
    wr32(h + 12, mat->numCels);
    wr32(h + 16, mat->numTextures);
    const int32_t* words = &mat->colorFormat.colorMode;
    for (int i = 0; i < 14; ++i) wr32(h + 20 + i * 4, (uint32_t)words[i]);
    bool ok = writeExact(file, h, sizeof h);
    for (uint32_t i = 0; i < mat->numCels && ok; ++i) {
        const tMaterialCel* cel = mat->cels[i];
        uint8_t c[kCelBytes + kLinkBytes];
        // Gives the link its two zero words, which nothing below sets.
        memset(c, 0, sizeof c);
        wr32(c, cel->flags);
        wr32(c + 4, cel->color);
        for (int k = 0; k < 4; ++k) wr32(c + 8 + k * 4, cel->extra[k]);
        size_t n = kCelBytes;
        if (cel->flags & MATERIAL_CEL_TEXTURED) {
            wr32(c + kCelBytes, cel->linkWord);
            // Subtracting the array's start turns the pointer back into the file's index: a cel
            // linked to the third texture writes 2.
            wr32(c + kCelBytes + 12, (uint32_t)(cel->texture - mat->textures));
            n += kLinkBytes;
        }
        ok = writeExact(file, c, n);
    }
    int bytesPerPixel = mat->colorFormat.bpp / 8;
    for (uint32_t t = 0; t < mat->numTextures && ok; ++t) {
        const tMaterialTexture& tex = mat->textures[t];
        uint8_t th[kTextureHeaderBytes];
        wr32(th, (uint32_t)tex.levels[0]->format.width);
        wr32(th + 4, (uint32_t)tex.levels[0]->format.height);
        wr32(th + 8, tex.flags);
        wr32(th + 12, tex.secondWord);
        wr32(th + 16, tex.colorKey);
        wr32(th + 20, tex.numLevels);
        ok = writeExact(file, th, sizeof th);
        for (uint32_t i = 0; i < tex.numLevels && ok; ++i) {
            tVBuffer* buf = tex.levels[i];
            // Counts pixels alone, while the loop steps by the buffer's stride, so padding at a
            // row's end stays out of the file. A row of 64 pixels at 16 bits writes 128 bytes
            // whatever the stride.
            size_t rowBytes = (size_t)buf->format.width * bytesPerPixel;
            stdDisplay_LockVBuffer(buf);
            for (int32_t row = 0; row < buf->format.height && ok; ++row)
                ok = writeExact(file, buf->pixels + (int64_t)row * buf->format.strideBytes,
                                rowBytes);
            // Reached after a failed row as well, because the loop ends through its flag and does
            // not return.
            stdDisplay_UnlockVBuffer(buf);
        }
    }
    if (ok && (mat->type & MATERIAL_HAS_PALETTE)) ok = writeExact(file, mat->palette, 768);
    hs->fileClose(file);
    if (!ok) STD_ERROR("Error writing to material file '%s'.\n", name);
    return ok ? 1 : 0;
}

int gfxMaterial_LoadTextureLevel(tMaterial* mat, tMaterialTexture* texture, int level, int second) {
    (void)mat;
    if (!texture || level < 0 || level >= (int)texture->numLevels || !texture->levels[level])
        return 0;
    // The two copies of a level are cached apart, so loading one does not make the other count as
    // loaded.
    t3DTexture* entry = second ? &texture->secondEntries[level] : &texture->deviceEntries[level];
    if (entry->loaded) {
        std3D_TouchTexture(entry);
        return 1;
    }
    return std3D_LoadTexture(texture->levels[level], entry,
                             (texture->flags & MATERIAL_TEXTURE_COLORKEY) ? 1 : 0, second ? 1 : 0);
}

// Covers the full set of entries for each texture, loaded or not, whatever its level count. The
// level buffers stay, which is what lets a later use upload them again. FreeEntry relies on this
// running while the texture array still exists.
void gfxMaterial_ReleaseTextures(tMaterial* mat) {
    if (!mat || !mat->textures) return;
    for (uint32_t t = 0; t < mat->numTextures; ++t)
        for (int i = 0; i < MATERIAL_MAX_LEVELS; ++i) {
            std3D_UnloadTexture(&mat->textures[t].deviceEntries[i]);
            std3D_UnloadTexture(&mat->textures[t].secondEntries[i]);
        }
}

tMaterialCel* gfxMaterial_GetCel(const tMaterial* mat, int32_t cel) {
    if (!mat || mat->numCels == 0) return nullptr;
    // With 5 cels and a current cel of 2, asking for -1 gives 2, 9 gives 4 and -3 gives 0. The
    // current cel goes through the same limits, so a stale value cannot index past the list. The
    // 64-bit type keeps the comparison with the unsigned count signed.
    int64_t c = cel == -1 ? mat->curCel : cel;
    if (c < 0) c = 0;
    if (c >= (int64_t)mat->numCels) c = mat->numCels - 1;
    return mat->cels[c];
}
