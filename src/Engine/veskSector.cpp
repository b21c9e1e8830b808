/*
 * Builds a world's sector array from the level text, answers lookups and point searches over it,
 * and collects sector changes to send in a network game. The section reader allocates a zeroed
 * array, numbers its records, then fills them one by one from lines in a fixed order. Colormaps,
 * vertices and surfaces must already be in the world, because sectors keep pointers or checked
 * indices into them. The change queue is shared by the whole module and holds bare sector
 * pointers.
 */
#include "Engine/veskSector.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskSound.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Render/gfxColormap.h"

namespace {

struct tSectorChange {
    tSector* sector;
    uint32_t flags;
};
tSectorChange g_changed[SECTOR_MAX_CHANGED];
int g_numChanged;

// The fewest bytes a sector's required lines take, and a vertex line.
constexpr int kSectorBytes = 80;
constexpr int kVertexLineBytes = 4; // "0: 0"

tHostServices* hs() {
    return veskMain_pHS;
}
const char* line() {
    return stdConffile_cur.line;
}

bool next() {
    return stdConffile_ReadLine() != 0;
}

bool networkGame() {
    return veskServices_Players()->netMode != 0;
}

bool parseBox(const char* pattern, tBox3* box) {
    return veskWorld_Scan(line(), pattern, &box->min.x, &box->min.y, &box->min.z, &box->max.x,
                          &box->max.y, &box->max.z) == 6;
}

// Fills one zeroed record. A 0 on any mismatch leaves it half filled, with its vertex indices
// still attached for veskSector_FreeAll to free.
int parseSector(tWorld* w, tSector& s) {
    int number = 0;
    if (!next() || stdString_Scan(line(), " sector %d", &number) != 1) return 0;
    unsigned flags = 0;
    if (!next() || stdString_Scan(line(), " flags %x", &flags) != 1) return 0;
    s.flags = flags;
    // One value, or four of which the first counts.
    float light[4];
    if (!next()) return 0;
    int got = veskWorld_Scan(line(), " ambient light %f %f %f %f", &light[0], &light[1], &light[2],
                             &light[3]);
    if (got != 1 && got != 4) return 0;
    s.ambientLight = light[0];
    if (!next() || veskWorld_Scan(line(), " extra light %f", &s.extraLight) != 1) return 0;
    int colormap = 0;
    if (!next() || stdString_Scan(line(), " colormap %d", &colormap) != 1) return 0;
    if (colormap < 0 || (uint32_t)colormap >= w->numColormaps) return 0;
    s.colormap = &w->colormaps[colormap];

    // Optional lines: a line that is not one is tried as the next.
    if (!next()) return 0;
    if (veskWorld_Scan(line(), " tint %f %f %f", &s.tint.x, &s.tint.y, &s.tint.z) == 3) {
        if (!next()) return 0;
    } else {
        // The record starts zeroed, so this matters only when a failed scan has already stored a
        // component.
        s.tint = tVector3{};
    }
    if (!parseBox(" boundbox %f %f %f %f %f %f ", &s.boundBox)) return 0;
    if (!next()) return 0;
    if (parseBox(" collidebox %f %f %f %f %f %f ", &s.collideBox)) {
        // Or-ed in after the flags line was assigned, which would otherwise overwrite it.
        s.flags |= SECTOR_HAS_COLLIDE_BOX;
        if (!next()) return 0;
    }
    char sound[64];
    float volume = 0.0f;
    if (veskWorld_Scan(line(), "sound %63s %f", sound, &volume) == 2) {
        s.ambientSound = veskSound_Load(sound, 0);
        s.ambientSoundVolume = volume;
        if (!next()) return 0;
    }
    if (veskWorld_Scan(line(), " center %f %f %f", &s.center.x, &s.center.y, &s.center.z) != 3)
        return 0;
    if (!next() || veskWorld_Scan(line(), " radius %f", &s.radius) != 1) return 0;

    int m = 0;
    if (!veskWorld_ReadCount(" vertices %lld", kVertexLineBytes, &m)) return 0;
    if (m > 0) {
        s.vertexIndices = static_cast<int32_t*>(hs()->memAlloc((size_t)m * sizeof(int32_t)));
        if (!s.vertexIndices) return 0;
        s.numVertices = (uint32_t)m;
    }
    for (int j = 0; j < m; ++j) {
        int index = 0, vertex = 0;
        // The order of the lines decides the slot; the number before the colon has to be there but
        // is not compared.
        if (!next() || stdString_Scan(line(), " %d: %d", &index, &vertex) != 2) return 0;
        if (vertex < 0 || (uint32_t)vertex >= w->numVertices) return 0;
        s.vertexIndices[j] = vertex;
    }
    int first = 0, count = 0;
    if (!next() || stdString_Scan(line(), " surfaces %d %d", &first, &count) != 2) return 0;
    // Summed in 64 bits so that two large values cannot wrap. With 100 surfaces, first 90 and
    // count 10 passes, while count 11 gives 101 and fails.
    if (first < 0 || count < 0 || (int64_t)first + count > (int64_t)w->numSurfaces) return 0;
    s.numSurfaces = (uint32_t)count;
    s.surfaces = count ? &w->surfaces[first] : nullptr;
    for (int j = 0; j < count; ++j) s.surfaces[j].sector = &s;
    return 1;
}

} // namespace

int veskSector_ParseSectors(tWorld* w, int pass) {
    if (pass) return 0;
    // Met twice, the first array would be lost.
    if (w->sectors) return 0;
    int n = 0;
    if (!veskWorld_ReadCount(" world sectors %lld", kSectorBytes, &n)) return 0;
    // A level without sectors is valid, but veskSector_NewArray answers 0 for a count of 0, so it
    // is not called.
    if (n == 0) return 1;
    if (!veskSector_NewArray(w, (uint32_t)n)) return 0;
    for (int i = 0; i < n; ++i)
        if (!parseSector(w, w->sectors[i])) return 0;
    return 1;
}

int veskSector_NewArray(tWorld* w, uint32_t count) {
    if (!w || !count) return 0;
    w->sectors = static_cast<tSector*>(hs()->memAlloc((size_t)count * sizeof(tSector)));
    if (!w->sectors) return 0;
    memset(w->sectors, 0, (size_t)count * sizeof(tSector));
    // Has to be set before veskSector_New, which loops up to this count.
    w->numSectors = count;
    veskSector_New(w);
    return 1;
}

void veskSector_New(tWorld* w) {
    for (uint32_t i = 0; w && w->sectors && i < w->numSectors; ++i) {
        tSector& s = w->sectors[i];
        s.index = i;
        s.numSurfaces = 0;
        s.surfaces = nullptr;
        s.things = nullptr;
    }
}

void veskSector_FreeAll(tWorld* w) {
    for (uint32_t i = 0; w->sectors && i < w->numSectors; ++i)
        if (w->sectors[i].vertexIndices) hs()->memFree(w->sectors[i].vertexIndices);
    if (w->sectors) hs()->memFree(w->sectors);
    w->sectors = nullptr;
    w->numSectors = 0;
    // Queued sectors of this world are gone with it.
    g_numChanged = 0;
}

tSector* veskSector_GetByIndex(int index) {
    tWorld* w = veskWorld_pCurWorld;
    if (!w || index < 0 || (uint32_t)index >= w->numSectors) return nullptr;
    return &w->sectors[index];
}

// Reads the index out of the record itself, so the pointer must be readable. A sector of another
// world may have an index in range, but its address then differs from the record found there.
int veskSector_IsValid(const tSector* sector) {
    tWorld* w = veskWorld_pCurWorld;
    if (!w || !sector || sector->index >= w->numSectors) return 0;
    return &w->sectors[sector->index] == sector;
}

tSector* veskSector_FindAtPos(const tWorld* w, const tVector3* p) {
    if (!w) return nullptr;
    for (uint32_t i = 0; i < w->numSectors; ++i) {
        tSector& s = w->sectors[i];
        const tBox3& b = s.boundBox;
        if (p->x < b.min.x || p->x > b.max.x || p->y < b.min.y || p->y > b.max.y ||
            p->z < b.min.z || p->z > b.max.z)
            continue;
        // The box test above rejects most candidates cheaply; radius 0 makes this exact test one
        // for the bare point.
        if (veskIntersect_SphereInSector(p, 0.0f, &s)) return &s;
    }
    return nullptr;
}

void veskSector_CloseAdjoins(tSector* sector) {
    // The link is read after the call, so veskSurface_CloseAdjoin must leave a->next intact.
    for (tAdjoin* a = sector->adjoins; a; a = a->next) veskSurface_CloseAdjoin(a);
    sector->flags |= SECTOR_ADJOINS_CLOSED;
}

void veskSector_OpenAdjoins(tSector* sector) {
    for (tAdjoin* a = sector->adjoins; a; a = a->next) veskSurface_OpenAdjoin(a);
    sector->flags &= ~(uint32_t)SECTOR_ADJOINS_CLOSED;
}

// A list that loops back on itself ends the count at VESKTHING_MAX_THINGS + 1 instead of running
// forever.
int veskSector_ThingCount(const tSector* sector) {
    int n = 0;
    // A list is never longer than the things a world can hold.
    for (const tThing* t = sector->things; t && n <= VESKTHING_MAX_THINGS; t = t->nextInSector) ++n;
    return n;
}

// Every thing passed counts towards the limit, not just players, so a looping list without players
// ends too.
int veskSector_PlayerCount(const tSector* sector) {
    int n = 0, seen = 0;
    for (const tThing* t = sector->things; t && seen <= VESKTHING_MAX_THINGS;
         t = t->nextInSector, ++seen)
        n += t->type == THING_PLAYER;
    return n;
}

// The sector's own flag is set in single-player games too; only the queue needs a network game.
// There, zero flags still queue the sector. Once the queue is full, a new sector is left out,
// while one already queued still merges its flags.
void veskSector_MarkChanged(tSector* sector, uint32_t changeFlags) {
    if (changeFlags) sector->flags |= SECTOR_CHANGED;
    if (!networkGame()) return;
    for (int i = 0; i < g_numChanged; ++i)
        if (g_changed[i].sector == sector) {
            g_changed[i].flags |= changeFlags;
            return;
        }
    if (g_numChanged < SECTOR_MAX_CHANGED) g_changed[g_numChanged++] = {sector, changeFlags};
}

void veskSector_FlushChanged() {
    const tGameServices& g = veskServices_cur.game;
    for (int i = 0; i < g_numChanged; ++i) {
        // Merged flags of 0x5 have bit 0 and send the whole state; 0x6 sends only the flags.
        if (g_changed[i].flags & 1)
            veskServices_Tell(g.syncSendSector, g_changed[i].sector, -1, 0xFFu);
        else
            veskServices_Tell(g.syncSendSectorFlags, g_changed[i].sector, -1, 0xFFu);
    }
    g_numChanged = 0;
}
