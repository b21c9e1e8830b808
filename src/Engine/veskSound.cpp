#include "Engine/veskSound.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskWorld.h"
#include "General/stdBinReader.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "Platform/stdSound.h"

uint32_t veskSound_loadedBytes;

namespace {

constexpr int kHashSize = 256;
constexpr char kFolders[][8] = {"sound", "voice"};
constexpr int kMaxName = VESKSOUND_NAME_SIZE - 1;
// Eviction asks for this much more than the sound needs, so that the next
// few loads find room.
constexpr uint32_t kEvictExtra = 102400;

int g_started;
tHashTable* g_hash;

// Where the next eviction pass starts.
int g_cursorStatic;
uint32_t g_cursorEntry;

tHostServices* hs() {
    return veskMain_pHS;
}

// The first of the sound folders that holds the name; 0 when none does.
stdFile_t openSound(const char* name) {
    for (const char* folder : kFolders) {
        char path[64];
        snprintf(path, sizeof path, "%s\\%s", folder, name);
        if (stdFile_t f = hs()->fileOpen(path, "rb")) return f;
    }
    return 0;
}

// The format of an open wave file into the entry. 0 for a file the sound
// buffers cannot take: no data, a rate below 1000 Hz (the length in
// milliseconds divides by the rate in kHz), a sample size other than 8 or
// 16 bits.
int readFormat(stdFile_t f, const char* name, tSound* s) {
    uint32_t rate = 0, bits = 0, offset = 0;
    int32_t stereo = 0;
    uint32_t size = stdSound_ReadWaveHeader(f, &rate, &bits, &stereo, &offset, hs());
    if (!size) return 0;
    if (rate < 1000 || (bits != 8 && bits != 16)) {
        STD_ERROR("Sound '%s': %u Hz with %u-bit samples cannot be played.\n", name, rate, bits);
        return 0;
    }
    s->dataSize = size;
    s->rate = rate;
    s->bits = bits;
    s->stereo = stereo;
    s->dataOffset = offset;
    uint32_t length = size / (rate / 1000);
    if (bits == 16) length /= 2;
    if (stereo) length /= 2;
    s->length = length;
    return 1;
}

// Reads the sample data at `offset` into the buffer: all of it, or 0.
int readData(stdFile_t f, uint32_t offset, uint32_t size, tSoundBuffer* buffer) {
    tBinReader r;
    if (hs()->fileSeek(f, offset, SEEK_SET) != 0 || !stdBinReader_InitFile(&r, f, hs())) return 0;
    uint32_t locked = 0;
    void* block = stdSound_LockBuffer(buffer, size, &locked);
    if (!block) return 0;
    int ok = stdBinReader_Bytes(&r, block, size);
    return stdSound_UnlockBuffer(buffer, block, ok ? size : 0) && ok;
}

void releaseData(tSound* s) {
    stdSound_FreeBuffer(s->buffer);
    s->buffer = nullptr;
    s->flags &= ~SOUND_LOADED;
    veskSound_loadedBytes -= s->dataSize;
}

tWorld* worldOf(int isStatic) {
    return isStatic && veskWorld_pStaticWorld ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
}

// Every loaded buffer of the world's list goes, the spare's too.
void unloadList(tWorld* w) {
    for (uint32_t i = 0; w && w->sounds && i < w->sizeSounds; ++i)
        if (w->sounds[i].flags & SOUND_LOADED) releaseData(&w->sounds[i]);
}

} // namespace

int veskSound_Startup() {
    if (g_started || !stdSound_Startup()) return 0;
    g_hash = stdHashTable_New(kHashSize);
    if (!g_hash) {
        stdSound_Shutdown();
        return 0;
    }
    veskSound_loadedBytes = 0;
    g_cursorStatic = 0;
    g_cursorEntry = 0;
    g_started = 1;
    return 1;
}

int veskSound_Shutdown() {
    if (!g_started) return 0;
    // Worlds outlive sound at engine shutdown: none may keep a buffer the
    // platform is about to release.
    unloadList(veskWorld_pCurWorld);
    unloadList(veskWorld_pStaticWorld);
    stdSound_Shutdown();
    stdHashTable_Free(g_hash);
    g_hash = nullptr;
    g_started = 0;
    veskSound_loadedBytes = 0;
    return 1;
}

int veskSound_IsStarted() {
    return g_started;
}

int veskSound_ParseSounds(tWorld* w, int) {
    veskWorld_ReportProgress(0.0f);
    // Met twice, the first list would be lost under the sectors and classes
    // that point into it.
    int n = 0;
    if (w->sounds || !veskWorld_ReadCapacity(" world sounds %lld", VESKSOUND_MAX_SOUNDS, &n)) {
        veskSound_FreeAll(w);
        return 0;
    }
    if (n == 0) return 1;
    // Without room every load below gives none; the lines are still read.
    const uint32_t size = (uint32_t)n + 1;
    if (void* p = hs()->memAlloc(size * sizeof(tSound))) {
        memset(p, 0, size * sizeof(tSound));
        w->sounds = static_cast<tSound*>(p);
        w->sizeSounds = size;
        w->numSounds = 0;
    }
    while (stdConffile_ReadArgs()) {
        const tConffileArgList& args = stdConffile_cur.args;
        if (strcmp(args.args[0].key, "end") == 0) break;
        if (g_started) veskSound_LoadEx(args.args[0].key, args.numArgs > 1, 0);
    }
    return 1;
}

tSound* veskSound_LoadEx(const char* name, int loadData, int spare) {
    if (!g_started || !name || strcmp(name, "none") == 0) return nullptr;
    // A name from a file, a script or a peer becomes a path.
    if (!stdPath_IsPlainName(name, kMaxName)) {
        STD_ERROR("Sound name '%.40s' is not a plain file name.\n", name);
        return nullptr;
    }
    tSound* s = nullptr;
    if (!spare) s = static_cast<tSound*>(stdHashTable_Find(g_hash, name));
    if (!s) {
        tWorld* w = veskWorld_pLoadWorld;
        // A world without a list has no spare entry either.
        if (!w || !w->sounds || !w->sizeSounds) return nullptr;
        const uint32_t last = w->sizeSounds - 1;
        if (!spare && w->numSounds >= last) return nullptr;
        stdFile_t f = openSound(name);
        if (!f) return nullptr;
        if (spare) {
            s = &w->sounds[last];
            if (s->userCount > 0) {
                hs()->fileClose(f);
                return nullptr;
            }
            if (s->flags & SOUND_LOADED) {
                if (stdSound_IsPlaying(s->buffer, nullptr)) {
                    hs()->fileClose(f);
                    return nullptr;
                }
                releaseData(s);
            }
            memset(s, 0, sizeof *s);
            s->index = last;
        } else {
            s = &w->sounds[w->numSounds];
            memset(s, 0, sizeof *s);
            s->index = w->numSounds | (w->flags & WORLD_STATIC ? VESK_STATIC_INDEX : 0);
        }
        snprintf(s->name, sizeof s->name, "%s", name);
        if (!readFormat(f, name, s)) {
            hs()->fileClose(f);
            return nullptr;
        }
        s->recentlyUsed = 1;
        hs()->fileClose(f);
        if (!spare) {
            if (!stdHashTable_Add(g_hash, s->name, s)) return nullptr;
            ++w->numSounds;
            // A new entry's data waits for its first play.
            return s;
        }
    }
    if (loadData && !(s->flags & SOUND_LOADED)) veskSound_LoadData(s);
    return s;
}

tSound* veskSound_Load(const char* name, int loadData) {
    return veskSound_LoadEx(name, loadData, 0);
}

tSound* veskSound_Find(const char* name) {
    return veskSound_LoadEx(name, 1, 1);
}

tSound* veskSound_GetByIndex(int index) {
    if (index < 0) return nullptr;
    const tWorld* w = index & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    index &= ~VESK_STATIC_INDEX;
    if (!w || !w->sounds || (uint32_t)index >= w->numSounds) return nullptr;
    return &w->sounds[index];
}

int veskSound_LoadData(tSound* s) {
    if (!s || (s->flags & SOUND_LOADED)) return 0;
    // The budget is a target: what eviction cannot free is loaded anyway.
    if ((uint64_t)veskSound_loadedBytes + s->dataSize > VESKSOUND_BUDGET)
        veskSound_FreeOldest(s->dataSize + kEvictExtra);
    s->buffer = stdSound_NewBuffer(s->stereo, s->rate, (int)s->bits, s->dataSize);
    if (!s->buffer) return 0;
    veskSound_loadedBytes += s->dataSize;
    stdFile_t f = openSound(s->name);
    if (f && readData(f, s->dataOffset, s->dataSize, s->buffer)) {
        s->flags |= SOUND_LOADED;
        hs()->fileClose(f);
        return 1;
    }
    if (f) hs()->fileClose(f);
    releaseData(s);
    return 0;
}

tSoundBuffer* veskSound_GetBuffer(tSound* s) {
    if (!s) return nullptr;
    if (!(s->flags & SOUND_LOADED) && !veskSound_LoadData(s)) return nullptr;
    s->recentlyUsed = 1;
    return stdSound_DuplicateBuffer(s->buffer);
}

int veskSound_Unload(tSound* s) {
    if (!s || !(s->flags & SOUND_LOADED)) return 0;
    releaseData(s);
    return 1;
}

int veskSound_FreeOldest(uint32_t wanted) {
    int isStatic = g_cursorStatic && veskWorld_pStaticWorld;
    uint32_t entry = g_cursorEntry;
    uint32_t freed = 0;
    for (int lists = 0; lists < 3; ++lists) {
        tWorld* w = worldOf(isStatic);
        for (uint32_t i = entry; w && w->sounds && i < w->numSounds; ++i) {
            tSound* s = &w->sounds[i];
            // Not loaded, held by a channel, or sounding (or of unknown
            // state): passed over.
            if (!(s->flags & SOUND_LOADED) || s->userCount > 0 ||
                stdSound_IsPlaying(s->buffer, nullptr) != 0)
                continue;
            if (s->recentlyUsed) {
                s->recentlyUsed = 0;
                continue;
            }
            freed += s->dataSize;
            releaseData(s);
            if (freed >= wanted) {
                g_cursorStatic = isStatic;
                g_cursorEntry = i + 1;
                return 1;
            }
        }
        entry = 0;
        isStatic = !isStatic && veskWorld_pStaticWorld;
    }
    g_cursorStatic = isStatic;
    g_cursorEntry = 0;
    return 0;
}

tSoundBuffer* veskSound_LoadBuffer(const char* name) {
    if (!g_started || !stdPath_IsPlainName(name, kMaxName)) return nullptr;
    char path[64];
    snprintf(path, sizeof path, "sound%c%s", '\\', name);
    stdFile_t f = hs()->fileOpen(path, "rb");
    if (!f) return nullptr;
    tSound format{};
    tSoundBuffer* b = nullptr;
    if (readFormat(f, name, &format)) {
        b = stdSound_NewBuffer(format.stereo, format.rate, (int)format.bits, format.dataSize);
        if (b && !readData(f, format.dataOffset, format.dataSize, b)) {
            stdSound_FreeBuffer(b);
            b = nullptr;
        }
    }
    hs()->fileClose(f);
    return b;
}

void veskSound_FreeAll(tWorld* w) {
    if (!w || !w->sounds) return;
    unloadList(w);
    for (uint32_t i = 0; g_hash && i < w->numSounds; ++i) {
        tSound* s = &w->sounds[i];
        if (stdHashTable_Find(g_hash, s->name) == s) stdHashTable_Remove(g_hash, s->name);
    }
    hs()->memFree(w->sounds);
    w->sounds = nullptr;
    w->numSounds = w->sizeSounds = 0;
}
