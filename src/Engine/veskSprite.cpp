/*
 * Fills a world's sprite list from its level section and hands out sprites by file name. The
 * parser sizes the list once from the section's count, then sends each line's file name through
 * veskSprite_Load to load(). There the shared find-or-load helper gets the name hash, the list of
 * the world being loaded and callbacks to check the name, fill an entry and clear it. Startup has
 * to come before the first load, and a world's sprites have to be freed while the hash still
 * stands if their names are to leave it.
 */
#include "Engine/veskSprite.h"

#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"
#include "Engine/veskWorldList.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"

namespace {

tHashTable* g_hash;

constexpr int kHashSize = 128;
constexpr char kFolder[] = "misc\\spr";
constexpr char kDefault[] = "default.spr";
constexpr int kMaxName = 31;
constexpr int kLineArgs = 11;
// The fewest bytes a "sprites" line takes ("0 a\n"), for the count check.
constexpr int kLineBytes = 4;

tHostServices* hs() {
    return veskMain_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}
int numArgs() {
    return stdConffile_cur.args.numArgs;
}

// Holds the values apart from the reader's current line, so they outlast stdConffile_Close and are
// checked before an entry is touched.
struct tSpriteLine {
    char material[kMaxName + 1];
    int type, geometry, lighting, texture;
    float width, height, extraLight;
    tVector3 offset;
};

bool inRange(int v, int low, int high) {
    return v >= low && v <= high;
}

// The first content line of the open file. A reason for the refusal, or
// null.
const char* readLine(tSpriteLine* s) {
    if (!stdConffile_ReadArgs()) return "no description line";
    if (numArgs() < kLineArgs) return "fewer than 11 arguments";
    // A longer material name is cut to 31 characters, not refused, which leaves material[31] for
    // the terminator.
    size_t n = strnlen(arg(0).key, kMaxName);
    memcpy(s->material, arg(0).key, n);
    s->material[n] = 0;
    if (!veskWorld_ArgInt(1, &s->type) || !veskWorld_ArgFloat(2, &s->width) ||
        !veskWorld_ArgFloat(3, &s->height) || !veskWorld_ArgInt(4, &s->geometry) ||
        !veskWorld_ArgInt(5, &s->lighting) || !veskWorld_ArgInt(6, &s->texture) ||
        !veskWorld_ArgFloat(7, &s->extraLight) || !veskWorld_ArgFloat(8, &s->offset.x) ||
        !veskWorld_ArgFloat(9, &s->offset.y) || !veskWorld_ArgFloat(10, &s->offset.z))
        return "an argument is no number";
    if (!inRange(s->type, 0, 2)) return "type outside 0..2";
    // Written as negated tests so that a NaN, for which every such comparison is false, is refused
    // as well.
    if (!(s->width > 0.0f) || !(s->height > 0.0f)) return "width or height not above 0";
    // The modes index the renderer's tables.
    if (!inRange(s->geometry, 0, 4) || !inRange(s->lighting, 0, 3) || !inRange(s->texture, 0, 1))
        return "a mode outside its range";
    return nullptr;
}

// Null with `full` set when the list has no room, `missing` when the file
// does not open.
tSprite* load(const char* name, bool* full, bool* missing) {
    *missing = false;
    tWorld* w = veskWorld_pLoadWorld;
    return veskWorldList_FindOrLoad(
        g_hash, name, w ? w->sprites : nullptr, w ? &w->numSprites : nullptr,
        w ? w->sizeSprites : 0, full,
        // A name from data becomes a path only when it is a plain name.
        [&](const char* n) {
            // A refused name counts as missing, so veskSprite_Load goes on to the default sprite.
            if (stdPath_IsPlainName(n, kMaxName)) return true;
            *missing = true;
            return false;
        },
        [&](tSprite* entry) {
            char path[64];
            stdPath_Join(path, sizeof path, kFolder, name);
            if (!stdConffile_Open(path)) {
                *missing = true;
                return false;
            }
            tSpriteLine s{};
            const char* fault = readLine(&s);
            // Closed before the fault is looked at, so each way out after a successful open closes
            // the file. veskSprite_ParseSprites goes on reading the level's own lines after this.
            stdConffile_Close();
            if (fault) {
                STD_ERROR("Sprite '%s': %s.\n", path, fault);
                return false;
            }
            // A failure here leaves `missing` false: the file was there, so the default does not
            // stand in.
            if (!gfxSprite_Init(entry, name, s.type, s.material, s.width, s.height, s.geometry,
                                s.lighting, s.texture, s.extraLight, &s.offset)) {
                STD_ERROR("Sprite '%s': its material '%s' does not load.\n", path, s.material);
                return false;
            }
            return true;
        },
        [](tSprite* entry) {
            gfxSprite_FreeEntry(entry);
            memset(entry, 0, sizeof *entry);
        });
}

} // namespace

int veskSprite_Startup() {
    if (!g_hash) g_hash = stdHashTable_New(kHashSize);
    if (!g_hash) {
        STD_ERROR("Failed to allocate memory for sprites.\n");
        return 0;
    }
    return 1;
}

void veskSprite_Shutdown() {
    if (g_hash) stdHashTable_Free(g_hash);
    g_hash = nullptr;
}

// veskSprite_Load fills veskWorld_pLoadWorld, not w, so w has to be the world being loaded. A
// count of 0 succeeds without a list, and running out of lines ends the section as "end" does.
int veskSprite_ParseSprites(tWorld* w, int) {
    // Met twice, the first list would be lost.
    if (w->sprites) return 0;
    // The count sizes the list: a negative one, or one the file cannot hold,
    // is refused.
    int n = 0;
    if (!veskWorld_ReadCount(" world sprites %lld", kLineBytes, &n)) return 0;
    if (n == 0) return 1;
    if (!veskSprite_NewArray(w, (uint32_t)n)) {
        STD_ERROR("Memory error while reading sprites, line %d.\n", stdConffile_cur.lineNum);
        return 0;
    }
    veskWorld_ReportProgress(70.0f);
    float progress = 70.0f;
    while (stdConffile_ReadArgs()) {
        if (strcmp(arg(0).key, "end") == 0) break;
        // The second argument is the file name; the first is only compared with "end". One sprite
        // that yields neither itself nor the default fails the section.
        if (numArgs() < 2 || !veskSprite_Load(arg(1).key)) {
            STD_ERROR("Parse error while reading sprites, line %d.\n", stdConffile_cur.lineNum);
            return 0;
        }
        // The lines share 10 points: with a count of 4 the reports are 72.5, 75, 77.5 and 80.
        progress += 10.0f / (float)n;
        veskWorld_ReportProgress(progress);
    }
    veskWorld_ReportProgress(80.0f);
    return 1;
}

tSprite* veskSprite_Load(const char* name) {
    if (!name) return nullptr;
    bool full = false, missing = false;
    if (tSprite* s = load(name, &full, &missing)) return s;
    // Only a file that is not there is replaced by the default.
    if (!missing || strcmp(name, kDefault) == 0) return nullptr;
    return load(kDefault, &full, &missing);
}

int veskSprite_NewArray(tWorld* w, uint32_t n) {
    if (w->sprites || n == 0) return 0;
    w->sprites = static_cast<tSprite*>(hs()->memAlloc(n * sizeof(tSprite)));
    if (!w->sprites) return 0;
    memset(w->sprites, 0, n * sizeof(tSprite));
    w->sizeSprites = n;
    w->numSprites = 0;
    return 1;
}

void veskSprite_FreeAll(tWorld* w) {
    if (!w->sprites) return;
    for (uint32_t i = 0; i < w->numSprites; ++i) {
        tSprite* s = &w->sprites[i];
        // Another world may hold the hash's entry for this name, so it is removed only when it
        // points at this one. The name is read here, before the entry is freed.
        if (g_hash && stdHashTable_Find(g_hash, s->name) == s) stdHashTable_Remove(g_hash, s->name);
        gfxSprite_FreeEntry(s);
    }
    hs()->memFree(w->sprites);
    w->sprites = nullptr;
    w->numSprites = w->sizeSprites = 0;
}
