/*
 * Keeps the lists of loaded particle clouds and runs the clouds that particle things show. Load
 * finds or parses a cloud by name into the list of the world being loaded, through a hash that
 * exists between Startup and Shutdown. A particle thing's block is filled by ParseParams, then
 * Create swaps a shared cloud for an owned copy or builds a new one, Tick ages it and Expire ends
 * or prolongs its life. Ownership is told by address: a cloud inside the current, static or
 * loading world's list is shared, and another shown cloud is freed with its thing.
 */
#include "Engine/veskParticle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Engine/veskWorldList.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdMath.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxParticle.h"

namespace {

// Maps a name to an entry inside a world's list, so an entry has to leave the hash before its list
// is freed.
tHashTable* g_hash;

constexpr int kHashSize = 128;
constexpr char kFolder[] = "misc\\par";
// With the folder's 8 characters, a separator and the terminator, a 31-character name takes 41 of
// the 64 bytes of the path buffer in Load.
constexpr int kMaxName = 31;

tHostServices* hs() {
    return veskMain_pHS;
}

// Uniform in 0..1.
float uniform() {
    return (float)stdRand_Next() / (float)STDRAND_MAX;
}

// Tests against the list's capacity and not its fill count, so an entry still being loaded already
// counts as the world's.
bool inList(const tWorld* w, const tParticleCloud* c) {
    return w && w->particles && c >= w->particles && c < w->particles + w->sizeParticles;
}

// The render type is checked first because `shown` holds a cloud only under that type.
tParticleCloud* shownCloud(tThing* t) {
    return t->render.type == RENDERTHING_PARTICLES ? t->render.shown.cloud : nullptr;
}

// Whatever the render thing showed goes; it shows nothing.
void showNothing(tThing* t) {
    // This comes first, while the render type still says particles; an own cloud is found only
    // through that type.
    veskParticle_Free(t);
    gfxThing_FreeEntry(&t->render);
    t->render.type = RENDERTHING_NONE;
    t->render.shown.any = nullptr;
}

// Puts the cloud in place of what the thing showed, freeing an own cloud.
void show(tThing* t, tParticleCloud* cloud) {
    showNothing(t);
    gfxThing_SetParticles(&t->render, cloud);
}

// Directions over the pitch and yaw spreads, distances between the radii.
void scatter(tParticleCloud* c, const tParticleInfo& p) {
    // A range of 30 gives a spread of 60, so angles from -30 to 30; a range of 0 gives -360 to
    // 360.
    const float pitchSpread = p.pitchRange == 0.0f ? 720.0f : 2.0f * p.pitchRange;
    const float yawSpread = p.yawRange == 0.0f ? 720.0f : 2.0f * p.yawRange;
    float span = p.maxRadius - p.minRadius;
    // A maximum below the minimum puts the particles at the minimum radius; the negated test also
    // turns a NaN into 0.
    if (!(span > 0.0f)) span = 0.0f;
    const tMaterial* m = c->material;
    const bool randomCel = m && m->numCels > 1 && (p.typeFlags & PARTICLE_RANDOM_CEL);
    for (uint32_t i = 0; i < c->numParticles; ++i) {
        tVector3 angles = {(uniform() - 0.5f) * pitchSpread, (uniform() - 0.5f) * yawSpread, 0.0f};
        const tVector3 ahead = {0.0f, 1.0f, 0.0f};
        tVector3 dir;
        gfxVector_Rotate3(&dir, &ahead, &angles);
        const float r = uniform() * span + p.minRadius;
        c->positions[i] = {dir.x * r, dir.y * r, dir.z * r};
        // Drawn even when no cel is picked, so a particle uses four random numbers whatever the
        // flags.
        const float u4 = uniform();
        int32_t cel = -1;
        if (randomCel) {
            cel = stdMath_TruncToInt(u4 * (float)m->numCels);
            // `uniform` can return exactly 1: with 4 cels that gives 4, which is brought back to
            // the last cel, 3.
            if (cel > (int32_t)m->numCels - 1) cel = (int32_t)m->numCels - 1;
        }
        c->cels[i] = cel;
    }
}

// strtol's integer, refused when it does not fit.
bool readInt(const char* text, int32_t* out) {
    // Digits are read up to the first other character, so "12x" gives 12, while text without a
    // leading number is refused.
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = (int32_t)v;
    return true;
}

bool readFloat(const char* text, float* out) {
    return veskWorld_Scan(text, "%f", out) == 1;
}

} // namespace

int veskParticle_Startup() {
    if (!g_hash) g_hash = stdHashTable_New(kHashSize);
    if (!g_hash) {
        STD_ERROR("Failed to allocate memory for particless.\n");
        return 0;
    }
    return 1;
}

void veskParticle_Shutdown() {
    // With the pointer nulled, Load returns null and FreeAll can still free a world's list without
    // touching the hash.
    if (g_hash) stdHashTable_Free(g_hash);
    g_hash = nullptr;
}

tParticleCloud* veskParticle_Load(const char* name) {
    tWorld* w = veskWorld_pLoadWorld;
    if (!name || !w || !g_hash) return nullptr;
    if (!w->particles && !veskParticle_NewArray(w, VESKPARTICLE_LIST_SIZE)) return nullptr;
    return veskWorldList_FindOrLoad(
        g_hash, name, w->particles, &w->numParticles, w->sizeParticles, nullptr,
        // A name from data becomes a path only when it is a plain name.
        [](const char* n) { return stdPath_IsPlainName(n, kMaxName) != 0; },
        [&](tParticleCloud* entry) {
            char path[64];
            stdPath_Join(path, sizeof path, kFolder, name);
            return gfxParticle_Parse(path, entry) != 0;
        },
        [](tParticleCloud* entry) {
            // Puts the entry back to the zeroed state NewArray gave it, so nothing of a failed
            // load stays behind.
            gfxParticle_FreeEntry(entry);
            memset(entry, 0, sizeof *entry);
        });
}

int veskParticle_NewArray(tWorld* w, uint32_t n) {
    // A second list would orphan the first, whose entries the hash and things may still point to.
    if (w->particles || n == 0) return 0;
    w->particles = static_cast<tParticleCloud*>(hs()->memAlloc(n * sizeof(tParticleCloud)));
    if (!w->particles) return 0;
    memset(w->particles, 0, n * sizeof(tParticleCloud));
    w->sizeParticles = n;
    w->numParticles = 0;
    return 1;
}

void veskParticle_FreeAll(tWorld* w) {
    if (!w->particles) return;
    for (uint32_t i = 0; i < w->numParticles; ++i) {
        tParticleCloud* c = &w->particles[i];
        // The name is removed only if it leads to this very entry; another world's cloud of the
        // same name keeps its place. This has to precede the freeing of the entry, whose name it
        // reads.
        if (g_hash && stdHashTable_Find(g_hash, c->name) == c) stdHashTable_Remove(g_hash, c->name);
        gfxParticle_FreeEntry(c);
    }
    hs()->memFree(w->particles);
    w->particles = nullptr;
    w->numParticles = w->sizeParticles = 0;
}

// Only the address is compared; the cloud itself is not read.
int veskParticle_IsLoaded(const tParticleCloud* cloud) {
    return inList(veskWorld_pCurWorld, cloud) || inList(veskWorld_pStaticWorld, cloud) ||
           inList(veskWorld_pLoadWorld, cloud);
}

int veskParticle_ParseParams(tConffileArg* arg, tThing* thing, int wordId) {
    tParticleInfo& p = thing->typeInfo.particle;
    const char* value = arg->value;
    switch (wordId) {
    case THINGWORD_TYPEFLAGS: {
        unsigned flags = 0;
        if (sscanf(value, "%x", &flags) != 1) return 0;
        p.typeFlags = flags;
        return 1;
    }
    case THINGWORD_COUNT:
        return readInt(value, &p.count);
    case THINGWORD_MATERIAL:
        // A missing material leaves none.
        p.material = veskMaterial_Load(value, 0, 0);
        return 1;
    case THINGWORD_ELEMENTSIZE:
        return readFloat(value, &p.elementSize);
    // Some general thing words take on a particle meaning here: the maximum thrust sets the growth
    // rate, the minimum size the inner radius and the range the outer one.
    case THINGWORD_MAXTHRUST:
        return readFloat(value, &p.growthRate);
    case THINGWORD_MINSIZE:
        return readFloat(value, &p.minRadius);
    case THINGWORD_RANGE:
        return readFloat(value, &p.maxRadius);
    case THINGWORD_PITCHRANGE:
        return readFloat(value, &p.pitchRange);
    case THINGWORD_YAWRANGE:
        return readFloat(value, &p.yawRange);
    case THINGWORD_RATE:
        return readFloat(value, &p.rate);
    default:
        return 0;
    }
}

void veskParticle_Create(tThing* t) {
    tParticleInfo& p = t->typeInfo.particle;
    p.scale = 1.0f;
    p.elapsed = 0.0f;
    if (tParticleCloud* shown = shownCloud(t)) {
        // The cloud of a ".par" file is shared: the thing steps and thins a
        // copy that owns its arrays and keeps the loaded cloud's radius.
        tParticleCloud* copy = gfxParticle_Copy(shown);
        if (!copy) {
            showNothing(t);
            return;
        }
        // The shared cloud is let go only after the copy succeeded. The block then takes over the
        // copy's material and count, so that it describes the cloud shown.
        show(t, copy);
        p.material = copy->material;
        p.count = (int32_t)copy->numParticles;
        return;
    }
    tParticleCloud* c = gfxParticle_New(p.count, p.elementSize, p.material,
                                        p.typeFlags & PARTICLE_UNLIT ? 0 : 2, 1);
    if (!c) {
        showNothing(t);
        return;
    }
    show(t, c);
    scatter(c, p);
    c->radius = p.maxRadius;
}

void veskParticle_Tick(tThing* t, float secs) {
    tParticleInfo& p = t->typeInfo.particle;
    p.elapsed += secs;
    tParticleCloud* c = shownCloud(t);
    if (!c) return;
    // The cels run through the material faster as the end of life nears; a
    // thing without an end of life has none to near.
    const tMaterial* m = c->material;
    if ((p.typeFlags & PARTICLE_CELS_OVER_LIFE) && m && c->cels && t->lifetime) {
        // Lifetime is in milliseconds. With 0.05 s a frame, 1 s elapsed and a lifetime of 2000 the
        // chance is 0.025; a particle at cel 0 of 4 has 3 to go and steps with probability 0.075.
        const float chance = secs * p.elapsed * 1000.0f / (float)t->lifetime;
        const int32_t last = (int32_t)m->numCels - 1;
        for (uint32_t i = 0; i < c->numParticles; ++i) {
            int32_t& cel = c->cels[i];
            if (cel == last) continue;
            if ((float)(last - cel) * chance > uniform()) ++cel;
        }
    }
    if (p.typeFlags & PARTICLE_GROW) {
        float ratio;
        // The orientation matrix already carries the earlier scale, so only the ratio to it is
        // applied: from 1.0, a growth of 0.5 over 0.1 s gives 1.05. A scale of 0.005 is first
        // lifted to 0.01, a ratio of 2.
        if (p.scale < 0.01f) {
            ratio = 0.01f / p.scale;
            p.scale = 0.01f;
        } else {
            float next = p.scale + p.growthRate * secs;
            ratio = next / p.scale;
            p.scale = next;
        }
        const tVector3 by = {ratio, ratio, ratio};
        tMatrix34 scale;
        gfxMatrix_BuildScale(&scale, &by);
        gfxMatrix_PreMultiply(&t->orient, &scale);
        c->radius *= ratio;
    }
}

void veskParticle_Expire(tThing* t) {
    tParticleInfo& p = t->typeInfo.particle;
    tParticleCloud* c = shownCloud(t);
    if ((p.typeFlags & PARTICLE_THIN_OUT) && c && !(p.rate < 0.0f)) {
        // A rate of 55 drops 5 particles at a time, and a rate below 20 drops one.
        int32_t n = stdMath_TruncToInt(p.rate * 0.1f);
        if (n < 1) n = 1;
        // At least one particle must remain, otherwise the thing is destroyed. Lowering the count
        // drops particles from the end of the arrays, which stay allocated.
        if ((uint32_t)n < c->numParticles) {
            c->numParticles -= (uint32_t)n;
            p.count = (int32_t)c->numParticles;
            // Gives 1 to 101 ms more; the added 1 avoids 0, which Tick takes as no end of life.
            t->lifetime = 1 + (uint32_t)stdMath_TruncToInt(100.0f * uniform());
            return;
        }
    }
    veskThing_Destroy(t);
}

void veskParticle_Free(tThing* t) {
    tParticleCloud* c = shownCloud(t);
    if (!c) return;
    // A template's loaded cloud is the world's.
    if (!veskParticle_IsLoaded(c)) gfxParticle_Free(c);
    // Also done for a shared cloud, which is merely let go; a second call then finds nothing to
    // free.
    t->render.shown.cloud = nullptr;
    t->render.type = RENDERTHING_NONE;
}
