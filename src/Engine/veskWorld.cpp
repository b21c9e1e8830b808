/*
 * Holds the life of a world record: reading it from a sectioned text file, finishing it, checking
 * it, making it current or static, and freeing it. A table maps section names to handlers; the
 * loading loop reads lines, looks up each section name and lets its handler consume the lines that
 * follow from the shared stdConffile reader. A level load then needs the provenance block to have
 * matched, and a finishing step that builds work arrays, links adjoins and validates. Register the
 * sections through startup before any load, and make a level current before loading it, because
 * the finishing step searches for floors only in the current world. The count and scan helpers at
 * the end serve section readers and refuse values that the file cannot back or that are not
 * finite.
 */
#include "Engine/veskWorld.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Engine/veskArchLighting.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskParticle.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSprite.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "General/stdConffile.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "General/stdUtil.h"
#include "Render/gfxColormap.h"
#include "Render/gfxGeometry.h"
#include "Render/gfxKeyframe.h"

// The current and the static world are owned here: replacing one or shutting down frees the
// record, so no caller may keep a pointer to it past that.
tWorld* veskWorld_pCurWorld;
tWorld* veskWorld_pStaticWorld;
// Set when a load by file name begins and left set when it returns; it is cleared when that record
// is released or at shutdown. It owns nothing.
tWorld* veskWorld_pLoadWorld;

// Our own text: every line exactly 32 lower-case characters without comment
// marks or a final backslash, so that the text reader hands it over whole.
const char veskWorld_aProvenance[VESKWORLD_PROVENANCE_LINES][VESKWORLD_PROVENANCE_WIDTH + 1] = {
    "this level file belongs to......", "orvane, a first-person game.....",
    "whose worlds are made of convex.", "sectors joined through open.....",
    "surfaces. the lines of this.....", "block are compared byte for.....",
    "byte when a level loads, so.....", "that the engine knows that the..",
    "file was written for it and for.", "no other program. every level...",
    "file and the static world carry.", "the same thirty-four lines, and.",
    "a file that lacks them or.......", "changes any one of their........",
    "characters is refused with a....", "parse problem. the block holds..",
    "no secret and proves nothing....", "about who wrote the file: it....",
    "only marks the format as this...", "engine's own. the project's.....",
    "tools write it into every.......", "sample level they make, in the..",
    "order given here, each line.....", "thirty-two characters long, in..",
    "lower case and without comment..", "marks, so that the text reader..",
    "hands the lines over as they....", "stand. the sections that follow.",
    "give the header, the materials,.", "the geometry and the sectors of.",
    "one world. orvane sample........", "content, made from scratch by...",
    "its own generator. end of.......", "block...........................",
};

namespace {

// The first g_numSections entries are in use with no gaps. An index found earlier may name another
// section once one is unregistered, since the later ones move down.
tWorldSection g_sections[VESKWORLD_MAX_SECTIONS];
int g_numSections;
int g_started;
// Tells veskWorld_Close whether there is a level to drop; a successful veskWorld_Load sets it, and
// replacing the current world clears it.
int g_levelLoaded;
// Set to 1 only when every provenance line matched. veskWorld_Load clears it first and tests it
// after the last section, so a file without the block fails as well.
int g_provenance;
tWorldProgressFunc g_progress;
tWorldChecksumFunc g_checksum;
// The level file being loaded, and its size once known.
stdFile_t g_levelFile;
stdFile_t g_sizedFile;
// Negative means not measured yet. The size counts only for the handle in g_sizedFile, and both
// are reset when the level file closes, so a later file given the same handle is measured afresh.
int64_t g_sizedEnd = -1;
// The line of the last count that more than the rest of the file would hold.
int32_t g_countLine;

constexpr char kLevelFolder[] = "vxl";
constexpr char kColormapFolder[] = "misc\\cmp";
constexpr int kPathSize = 128;
// The longest name kept, leaving one byte of the name buffer for the terminating zero.
constexpr int kMaxName = VESKWORLD_NAME_SIZE - 1;

// The fewest bytes a line of each list can take, for the count checks.
constexpr int kColormapLineBytes = 4; // "0: a"
// These sizes leave out the line end, so they are slightly too small on purpose: a last line
// without one still passes, and the check can only err towards accepting a count.
constexpr int kVertexLineBytes = 8;   // "0: 0 0 0"
constexpr int kTexVertexLineBytes = 6;

tHostServices* hs() {
    return veskMain_pHS;
}

const char* line() {
    return stdConffile_cur.line;
}

// Returns null when the host has no memory, which callers must test. Cleared memory matters here
// because a load that fails halfway is freed by walking arrays whose later entries were never
// filled.
void* allocZeroed(size_t count, size_t size) {
    void* p = hs()->memAlloc(count * size);
    if (p) memset(p, 0, count * size);
    return p;
}

void freeArray(void* p) {
    if (p) hs()->memFree(p);
}

} // namespace

// ---- Sections of this module ----

int veskWorld_ParseCopyright(tWorld*, int) {
    // Each piece is the first 32 bytes of the line, zero-filled: whatever a
    // short line left of an earlier one in the reader's buffer is not part
    // of it.
    g_provenance = 0;
    // The lines must come in table order, directly after the section line. Only the first 32 bytes
    // of each are compared, so anything further along a line is ignored, while a shorter line
    // fails because its zero fill does not match the table's characters.
    for (int i = 0; i < VESKWORLD_PROVENANCE_LINES; ++i) {
        if (!stdConffile_ReadLine()) return 0;
        char piece[VESKWORLD_PROVENANCE_WIDTH] = {};
        memcpy(piece, line(), strnlen(line(), sizeof piece));
        if (memcmp(piece, veskWorld_aProvenance[i], sizeof piece) != 0) return 0;
    }
    g_provenance = 1;
    return 1;
}

// Reads the fixed run of header lines. Only the version line can refuse the file by its content;
// the other rows fail only when the file ends.
int veskWorld_ParseHeader(tWorld* w, int) {
    int version = 0;
    if (!stdConffile_ReadLine() || stdString_Scan(line(), "version %d", &version) != 1 ||
        version != 1)
        return 0;
    // Every line is read whether or not it scans; the values that scan are
    // stored.
    const struct {
        const char* format;
        // Unused places are null, which is how the copy loop knows that a row has fewer than four
        // values.
        float* fields[4];
    } rows[] = {
        {"world gravity %f", {&w->gravity}},
        {"ceiling sky z %f", {&w->ceilingSkyZ}},
        {"horizon distance %f", {&w->horizonDistance}},
        {"horizon pixels per rev %f", {&w->horizonPixelsPerRev}},
        {"horizon sky offset %f %f", {&w->horizonSkyOffset.x, &w->horizonSkyOffset.y}},
        {"ceiling sky offset %f %f", {&w->ceilingSkyOffset.x, &w->ceilingSkyOffset.y}},
        {"mipmap distances %f %f %f %f",
         {&w->mipmapDistances[0], &w->mipmapDistances[1], &w->mipmapDistances[2],
          &w->mipmapDistances[3]}},
        {"lod distances %f %f %f %f",
         {&w->lodDistances[0], &w->lodDistances[1], &w->lodDistances[2], &w->lodDistances[3]}},
        {"perspective distance %f", {&w->perspectiveDistance}},
        {"gouraud distance %f", {&w->gouraudDistance}},
    };
    // Each row takes exactly one line, so the rows must stay in the order of the file: a missing
    // line would shift the later ones onto the wrong patterns.
    for (const auto& row : rows) {
        if (!stdConffile_ReadLine()) return 0;
        float v[4];
        // Four pointers are passed whatever the row; a pattern with fewer conversions leaves the
        // rest untouched. Scanning into v first keeps a non-finite number out of the world, since
        // got stops before it.
        int got = veskWorld_Scan(line(), row.format, &v[0], &v[1], &v[2], &v[3]);
        // For "mipmap distances 5 10 nan 20" got is 2: the first two fields become 5 and 10 and
        // the other two keep their former values. A negative got copies nothing.
        for (int i = 0; i < got && i < 4 && row.fields[i]; ++i) *row.fields[i] = v[i];
    }
    return 1;
}

namespace {

// Returns 1 with no array when the count is zero. On failure it frees nothing itself: what was
// loaded stays in the world for veskWorld_Free.
int parseColormaps(tWorld* w) {
    int n = 0;
    if (!veskWorld_ReadCount(" world colormaps %lld", kColormapLineBytes, &n)) return 0;
    if (n == 0) return 1;
    w->colormaps = static_cast<tColormap*>(allocZeroed((size_t)n, sizeof(tColormap)));
    if (!w->colormaps) return 0;
    // Set before the entries load, so that a failure partway still lets veskWorld_Free walk the
    // whole array; the entries not reached are zero.
    w->numColormaps = (uint32_t)n;
    for (int i = 0; i < n; ++i) {
        int index = 0;
        char name[kPathSize];
        // The number must be present but does not place the entry: that follows the order of the
        // lines. The width 127 leaves room for the terminating zero in name.
        if (!stdConffile_ReadLine() || stdString_Scan(line(), " %d: %127s", &index, name) != 2)
            return 0;
        // The name becomes a path.
        if (!stdPath_IsPlainName(name, kMaxName)) return 0;
        // The folder's sizeof already counts one zero byte, and that byte pays for the separator:
        // 8 + 1 + 127 + 1 = 137 = 9 + 128, so the longest scanned name fits.
        char path[sizeof kColormapFolder + kPathSize];
        snprintf(path, sizeof path, "%s%c%s", kColormapFolder, '\\', name);
        if (!gfxColormap_Load(path, &w->colormaps[i])) return 0;
    }
    return 1;
}

// Reads two lists in a row, positions and then texture coordinates, each with its own count line.
// The count line must be there even for an empty list, which leaves its array null.
int parseVertices(tWorld* w) {
    int n = 0;
    if (!veskWorld_ReadCount(" world vertices %lld", kVertexLineBytes, &n)) return 0;
    if (n > 0) {
        w->vertices = static_cast<tVector3*>(allocZeroed((size_t)n, sizeof(tVector3)));
        if (!w->vertices) return 0;
        w->numVertices = (uint32_t)n;
    }
    for (int i = 0; i < n; ++i) {
        int index = 0;
        tVector3& v = w->vertices[i];
        // Four conversions are wanted, the index and three coordinates. veskWorld_Scan stops
        // counting at an infinite or NaN coordinate, so such a vertex fails the load here.
        if (!stdConffile_ReadLine() ||
            veskWorld_Scan(line(), " %d: %f %f %f", &index, &v.x, &v.y, &v.z) != 4)
            return 0;
    }
    // Reuses n, which is safe to loop on because a count that cannot be read returns at once.
    if (!veskWorld_ReadCount(" world texture vertices %lld", kTexVertexLineBytes, &n)) return 0;
    if (n > 0) {
        w->texVertices = static_cast<tVector2*>(allocZeroed((size_t)n, sizeof(tVector2)));
        if (!w->texVertices) return 0;
        w->numTexVertices = (uint32_t)n;
    }
    for (int i = 0; i < n; ++i) {
        int index = 0;
        tVector2& t = w->texVertices[i];
        if (!stdConffile_ReadLine() ||
            veskWorld_Scan(line(), " %d: %f %f", &index, &t.x, &t.y) != 3)
            return 0;
    }
    return 1;
}

} // namespace

// Reads colormaps, vertices and surfaces in the order they stand in the file; the first part that
// fails stops the rest, since the reader is then no longer at the start of the next part.
int veskWorld_ParseGeoresource(tWorld* w, int pass) {
    // Met twice, the first arrays would be lost.
    if (w->colormaps || w->vertices || w->texVertices || w->surfaces || w->adjoins) return 0;
    veskWorld_ReportProgress(50.0f);
    return parseColormaps(w) && parseVertices(w) && veskSurface_ParseSurfaces(w, pass);
}

namespace {

// The neighbours' sections; without the neighbour the lines are skipped up
// to the section's "end", so that a section cut short is still found.
int skipToEnd() {
    // Stops at the first line whose first word is exactly "end", in lower case. Running out of
    // lines also returns 1; runSection then sees the reader at the end of the file and refuses the
    // section.
    while (stdConffile_ReadArgs())
        if (strcmp(stdConffile_cur.args.args[0].key, "end") == 0) break;
    return 1;
}
// The handler is taken from the service table when the section is met, not when it is registered,
// so a service filled in after startup is still used.
int neighbourSection(tWorldSectionFunc handler, tWorld* w, int pass) {
    return handler ? handler(w, pass) : skipToEnd();
}
int parseCogs(tWorld* w, int pass) {
    return neighbourSection(veskServices_cur.script.loadCogsSection, w, pass);
}
int parseCogScripts(tWorld* w, int pass) {
    return neighbourSection(veskServices_cur.script.loadScriptsSection, w, pass);
}
int parseAIClasses(tWorld* w, int pass) {
    return neighbourSection(veskServices_cur.ai.classLoadSection, w, pass);
}

// In registration order.
const tWorldSection kBuiltIn[] = {
    {"georesource", veskWorld_ParseGeoresource},
    {"copyright", veskWorld_ParseCopyright},
    {"header", veskWorld_ParseHeader},
    {"sectors", veskSector_ParseSectors},
    {"models", veskModel_ParseModels},
    {"sprites", veskSprite_ParseSprites},
    {"things", veskThing_ParseThings},
    {"templates", veskTemplate_ParseTemplates},
    {"materials", veskMaterial_ParseMaterials},
    {"sounds", veskSound_ParseSounds},
    {"cogs", parseCogs},
    {"cogscripts", parseCogScripts},
    {"keyframes", veskPuppet_ParseKeyframes},
    {"animclass", veskPuppet_ParseAnimclass},
    {"aiclass", parseAIClasses},
    {"soundclass", veskSoundClass_ParseSoundclass},
    {"archlighting", veskArchLighting_ParseArchlighting},
};

// ---- The loading loop ----

int runSection(tWorld* w, int index, int pass) {
    // Unsigned milliseconds: the difference below stays right even if the clock wraps once. A
    // section that takes 1500 ms is logged as 1.5 seconds.
    uint32_t start = hs()->clockMs();
    const int32_t first = stdConffile_cur.lineNum;
    // Cleared for each section so that a count refused in an earlier one cannot be blamed on this
    // one.
    g_countLine = 0;
    const int ok = g_sections[index].handler(w, pass);
    // A section that ran into the end of the file was cut short: its "end"
    // or its count promised lines the file does not hold. So was one that
    // failed on a last line without its line end, or on a count that more
    // lines than the rest of the file can hold would take.
    const stdFile_t file = stdConffile_GetFileHandle();
    // Tested before the plain failure, so that a file cut short gets its own message. The host's
    // fileAtEnd is optional and is asked only when the handler failed, because a good last section
    // may end on the file's last byte.
    if (stdConffile_cur.atEnd || (!ok && file && hs()->fileAtEnd && hs()->fileAtEnd(file))) {
        STD_ERROR("Section '%s' from line %d is cut short by the end of the file at line %d.\n",
                  g_sections[index].name, first, stdConffile_cur.lineNum);
        return 0;
    }
    if (!ok && g_countLine) {
        STD_ERROR("Section '%s' from line %d is cut short: the count on line %d promises more "
                  "than the file holds.\n",
                  g_sections[index].name, first, g_countLine);
        return 0;
    }
    if (!ok) return 0;
    float seconds = (float)(hs()->clockMs() - start) * 0.001f;
    if (veskServices_cur.players.consoleLog) {
        char text[128];
        snprintf(text, sizeof text, "%f seconds to parse section %s.\n", seconds,
                 g_sections[index].name);
        veskServices_cur.players.consoleLog(text);
    }
    return 1;
}

// Reaching the end of the file is the normal way out and returns 1, even if no section was found.
// The first section that fails ends the loop with 0.
int sectionLoop(tWorld* w, int pass) {
    while (stdConffile_ReadLine()) {
        char name[VESKWORLD_NAME_SIZE];
        // Lines that do not open a section are passed over. That is also how an unknown section is
        // skipped: its name is not found, and its lines fall through here until the next section
        // line.
        if (stdString_Scan(line(), " section: %31s", name) != 1) continue;
        int index = veskWorld_FindSection(name);
        if (index < 0) continue;
        if (!runSection(w, index, pass)) return 0;
    }
    return 1;
}

// Frees the contents and the record, and clears every global that points to it. With one record
// both current and static, the first release clears both pointers, so shutdown does not free it
// twice.
void releaseRecord(tWorld* w) {
    veskWorld_Free(w);
    if (veskWorld_pCurWorld == w) veskWorld_pCurWorld = nullptr;
    if (veskWorld_pStaticWorld == w) veskWorld_pStaticWorld = nullptr;
    if (veskWorld_pLoadWorld == w) veskWorld_pLoadWorld = nullptr;
    hs()->memFree(w);
}

// The bytes of a float as they stand in a file: little-endian.
void putFloat(uint8_t* out, float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) out[i] = (uint8_t)(u >> (8 * i));
}

// Chains the code of each script onto value, so the order of the scripts counts. Without a world
// or a script service value comes back unchanged, and scripts without code are passed over.
uint32_t checksumScripts(const tWorld* w, uint32_t value) {
    auto code = veskServices_cur.script.getScriptCode;
    if (!w || !code) return value;
    for (uint32_t i = 0; i < w->numCogScripts; ++i) {
        const void* words = nullptr;
        uint32_t bytes = 0;
        if (code(w, i, &words, &bytes) && words && bytes)
            value = stdUtil_Checksum(words, (int)bytes, value);
    }
    return value;
}

} // namespace

// Fills the section table and may run again without harm, as a name already there only has its
// handler replaced.
int veskWorld_Startup() {
    for (const tWorldSection& s : kBuiltIn) veskWorld_RegisterSection(s.name, s.handler);
    g_started = 1;
    return 1;
}

// Frees both owned worlds and empties the section table, so veskWorld_Startup must run again
// before another load; with an empty table every section would be skipped.
void veskWorld_Shutdown() {
    if (veskWorld_pCurWorld) releaseRecord(veskWorld_pCurWorld);
    if (veskWorld_pStaticWorld) releaseRecord(veskWorld_pStaticWorld);
    veskWorld_pCurWorld = veskWorld_pStaticWorld = veskWorld_pLoadWorld = nullptr;
    g_numSections = 0;
    g_levelLoaded = 0;
    g_started = 0;
}

// Adds a section, or replaces the handler of one with the same name, which keeps its place. Names
// match without regard to case and only in their first 31 characters. Returns 0 for a null
// argument or a full table.
int veskWorld_RegisterSection(const char* name, tWorldSectionFunc handler) {
    if (!name || !handler) return 0;
    int index = veskWorld_FindSection(name);
    if (index < 0) {
        if (g_numSections >= VESKWORLD_MAX_SECTIONS) return 0;
        index = g_numSections++;
        size_t n = strnlen(name, kMaxName);
        memcpy(g_sections[index].name, name, n);
        g_sections[index].name[n] = 0;
    }
    g_sections[index].handler = handler;
    return 1;
}

int veskWorld_FindSection(const char* name) {
    if (!name) return -1;
    // Names are kept cut to 31 characters; so are the ones looked up.
    char key[VESKWORLD_NAME_SIZE];
    size_t n = strnlen(name, kMaxName);
    memcpy(key, name, n);
    key[n] = 0;
    for (int i = 0; i < g_numSections; ++i)
        if (strcasecmp(g_sections[i].name, key) == 0) return i;
    return -1;
}

// Closes the gap by moving the later entries down: with 17 sections and index 3, 13 entries move.
// For the last entry nothing moves and only the count drops.
int veskWorld_UnregisterSection(const char* name) {
    int index = veskWorld_FindSection(name);
    if (index < 0) return 0;
    memmove(&g_sections[index], &g_sections[index + 1],
            sizeof(tWorldSection) * (size_t)(g_numSections - index - 1));
    --g_numSections;
    return 1;
}

void veskWorld_SetProgressCallback(tWorldProgressFunc callback) {
    g_progress = callback;
}

void veskWorld_ReportProgress(float percent) {
    if (g_progress) g_progress(percent);
}

void veskWorld_SetChecksumCallback(tWorldChecksumFunc callback) {
    g_checksum = callback;
}

// The record starts all zero, so null arrays and zero counts mean empty throughout this module.
// The exception is lastThing, where 0 would name the first thing and -1 stands for none.
tWorld* veskWorld_New() {
    tWorld* w = static_cast<tWorld*>(allocZeroed(1, sizeof(tWorld)));
    if (w) w->lastThing = -1;
    return w;
}

// Returns 1 only for a world that is parsed and finished. On failure the contents are freed but
// the record is not: it stays with its owner, and any global pointing to it stays set.
int veskWorld_Load(tWorld* w, const char* fileName) {
    if (!w) return 0;
    // Without a file name nothing is read: the world has been filled by other means and only needs
    // finishing.
    if (!fileName) {
        if (!veskWorld_FinishLoad(w)) {
            veskWorld_Free(w);
            return 0;
        }
        g_levelLoaded = 1;
        return 1;
    }
    size_t n = strnlen(fileName, kMaxName);
    // Only the letters A to Z are lowered, byte by byte, so the result does not depend on the
    // locale. Names longer than 31 characters are cut.
    for (size_t i = 0; i < n; ++i) {
        char c = fileName[i];
        w->fileName[i] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
    }
    w->fileName[n] = 0;
    memcpy(w->title, veskMain_worldTitle, sizeof w->title);
    // The title is copied as a block of fixed size, so it may arrive without a terminating zero.
    w->title[sizeof w->title - 1] = 0;
    veskWorld_pLoadWorld = w;
    char path[kPathSize];
    stdPath_Join(path, sizeof path, kLevelFolder, w->fileName);
    g_provenance = 0;

    // The name becomes a path.
    bool ok = stdPath_IsPlainName(w->fileName, kMaxName) && stdConffile_Open(path);
    if (ok) {
        // Marks this handle as the one whose size veskWorld_CountFits may remember for the length
        // of the load.
        g_levelFile = stdConffile_GetFileHandle();
        ok = sectionLoop(w, 0);
        if (ok) veskWorld_ReportProgress(100.0f);
        stdConffile_Close();
        // Checked after all sections, so the block may stand anywhere in the file; without a full
        // match the load fails even if every section parsed.
        ok = ok && g_provenance;
        g_levelFile = g_sizedFile = 0;
        g_sizedEnd = -1;
    }
    // The order table belongs to this file alone.
    veskMaterial_FreeOrder();
    if (!ok) {
        STD_ERROR("Parse problem in file '%s'.\n", path);
        veskWorld_Free(w);
        return 0;
    }
    if (!veskWorld_FinishLoad(w)) {
        veskWorld_Free(w);
        return 0;
    }
    g_levelLoaded = 1;
    return 1;
}

// Reads sections from a file the caller has already opened and will close. It neither asks for the
// provenance block nor finishes the world; that is left to the caller.
int veskWorld_LoadOpenFile(tWorld* w, int pass) {
    if (!w) return 0;
    return sectionLoop(w, pass);
}

// Expects the reader to stand just after the section's own line. A name without a handler counts
// as success and consumes no lines.
int veskWorld_ParseNamedSection(tWorld* w, const char* name, int pass) {
    int index = veskWorld_FindSection(name);
    if (index < 0) return 1;
    return runSection(w, index, pass);
}

// Turns parsed data into a usable world, once: the loaded flag makes a second call return early,
// so the work arrays are not allocated twice. On failure the flag stays clear and the caller frees
// what was made.
int veskWorld_FinishLoad(tWorld* w) {
    if (w->flags & WORLD_LOADED) return 1;
    // The static world holds no geometry. A level without any is refused by
    // the checks below rather than run without sectors.
    if (w->numVertices == 0 && (w->flags & WORLD_STATIC)) {
        w->flags |= WORLD_LOADED;
        return 1;
    }
    if (w->numVertices) {
        uint32_t n = w->numVertices;
        // Not cleared, unlike the three arrays after it, so an entry must be written before it is
        // read.
        w->vertexTransformed = static_cast<tVector3*>(hs()->memAlloc(n * sizeof(tVector3)));
        w->vertexStamps = static_cast<uint32_t*>(allocZeroed(n, sizeof(uint32_t)));
        w->vertexLights = static_cast<float*>(allocZeroed(n, sizeof(float)));
        w->vertexLightStamps = static_cast<uint32_t*>(allocZeroed(n, sizeof(uint32_t)));
        if (!w->vertexTransformed || !w->vertexStamps || !w->vertexLights || !w->vertexLightStamps)
            return 0;
    }
    // Each adjoin learns the sector behind it from its mirror's surface (the
    // surface reader refuses a mirror that no surface carries).
    for (uint32_t i = 0; i < w->numAdjoins; ++i) {
        tAdjoin& a = w->adjoins[i];
        if (!a.mirror || !a.mirror->surface) return 0;
        a.sector = a.mirror->surface->sector;
    }
    // Each sector's adjoin list, in surface order; a new list starts
    // whenever the sector changes between adjoined surfaces.
    tSector* sector = nullptr;
    // Null only until the first adjoined surface. That surface always differs from the null sector
    // and takes the branch that starts a list, so tail is set before it is followed.
    tAdjoin* tail = nullptr;
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        tSurface& s = w->surfaces[i];
        if (!s.adjoin || !s.sector) continue;
        s.adjoin->next = nullptr;
        // Relies on a sector's surfaces standing together. Surfaces of sector A with adjoins 1 and
        // 2, then one of B with adjoin 3, give A the list 1, 2 and B the list 3; a second run of A
        // would replace its first list.
        if (s.sector != sector) {
            sector = s.sector;
            sector->adjoins = s.adjoin;
        } else {
            tail->next = s.adjoin;
        }
        tail = s.adjoin;
    }
    veskServices_Tell(veskServices_cur.players.buildSlots, w);
    // Physics things that probe for a floor find it, in the world the
    // searches run in.
    if (w == veskWorld_pCurWorld && w->things)
        for (uint32_t i = 0; i < w->sizeThings; ++i) {
            tThing* t = &w->things[i];
            if (t->type != THING_FREE && t->moveType == MOVE_PHYSICS &&
                (t->moveInfo.physics.flags & (PHYSICS_PROBE_FLOOR | PHYSICS_PROBE_DOWN_AXIS)))
                veskPhysics_FindFloor(t, 1);
        }
    if (!veskWorld_CheckArrays(w)) return 0;
    w->flags |= WORLD_LOADED;
    return 1;
}

// Things, sprites and models may be absent if their counts are zero, but sectors, surfaces and
// vertices must exist. They are tested before veskSurface_CheckSectors, which is given the whole
// world.
int veskWorld_CheckArrays(tWorld* w) {
    if (w->sizeThings && !w->things) {
        STD_ERROR("Problem with things array, should not be NULL.\n");
        return 0;
    }
    if (w->numSprites && !w->sprites) {
        STD_ERROR("Problem with spriates array, should not be NULL.\n");
        return 0;
    }
    if (w->numModels && !w->models) {
        STD_ERROR("Problem with models array, should not be NULL.\n");
        return 0;
    }
    if (!w->sectors || !w->surfaces || !w->vertices) {
        STD_ERROR("A required geometry section is missing from the level file.\n");
        return 0;
    }
    if (!veskSurface_CheckSectors(w)) {
        STD_ERROR("Surface resources did not pass validation.\n");
        return 0;
    }
    return 1;
}

// Frees what the world holds but not the record, and copes with a half-loaded world, since an
// array that was never made is null and skipped. The arrays freed directly here are set to null,
// so a second call does not free them again.
void veskWorld_Free(tWorld* w) {
    if (!w) return;
    if (w->colormaps) {
        for (uint32_t i = 0; i < w->numColormaps; ++i) gfxColormap_FreeEntry(&w->colormaps[i]);
        freeArray(w->colormaps);
        w->colormaps = nullptr;
        w->numColormaps = 0;
    }
    if (w->things) veskThing_FreeArray(w);
    if (w->sectors) veskSector_FreeAll(w);
    if (w->models) veskModel_FreeAll(w);
    if (w->sprites) veskSprite_FreeAll(w);
    if (w->particles) veskParticle_FreeAll(w);
    if (w->keyframes) veskPuppet_FreeKeys(w);
    if (w->templates) veskTemplate_FreeAll(w);
    freeArray(w->vertices);
    freeArray(w->vertexTransformed);
    freeArray(w->vertexLights);
    freeArray(w->vertexLightStamps);
    freeArray(w->texVertices);
    w->vertices = w->vertexTransformed = nullptr;
    w->vertexLights = nullptr;
    w->vertexLightStamps = nullptr;
    w->texVertices = nullptr;
    w->numVertices = w->numTexVertices = 0;
    if (w->surfaces || w->adjoins) veskSurface_FreeAll(w);
    freeArray(w->vertexStamps);
    w->vertexStamps = nullptr;
    if (w->materials) veskMaterial_FreeAll(w);
    if (w->sounds) veskSound_FreeAll(w);
    // Told without a test of the world's own fields, as scripts and AI classes are loaded by their
    // services and freed by them too.
    veskServices_Tell(veskServices_cur.script.freeWorldCogs, w);
    if (w->puppetClasses) veskPuppet_FreeClasses(w);
    veskServices_Tell(veskServices_cur.ai.classFreeClasses, w);
    if (w->soundClasses) veskSoundClass_FreeAll(w);
    if (w->archLights) veskArchLighting_FreeAll(w);
    // Lets veskWorld_FinishLoad do its work again if the record is filled anew.
    w->flags &= ~(uint32_t)WORLD_LOADED;
}

void veskWorld_Release(tWorld* w) {
    if (w) releaseRecord(w);
}

// Takes ownership of w and frees the world it replaces; passing the same world again changes
// nothing, and null just drops the old one. Call it before veskWorld_Load: replacing a world
// clears the loaded flag, and veskWorld_Close does nothing without it.
void veskWorld_SetCurrent(tWorld* w) {
    if (veskWorld_pCurWorld && veskWorld_pCurWorld != w) {
        releaseRecord(veskWorld_pCurWorld);
        g_levelLoaded = 0;
    }
    veskWorld_pCurWorld = w;
}

void veskWorld_SetStatic(tWorld* w) {
    if (veskWorld_pStaticWorld && veskWorld_pStaticWorld != w)
        releaseRecord(veskWorld_pStaticWorld);
    veskWorld_pStaticWorld = w;
}

// Drops the current level only; the static world and the section table stay for the next one.
void veskWorld_Close() {
    if (!g_levelLoaded) return;
    if (veskWorld_pCurWorld) releaseRecord(veskWorld_pCurWorld);
    g_levelLoaded = 0;
}

// The stamp arrays are tested for null because a static world without geometry is finished without
// them. Surfaces and sectors need no test, as their loops run zero times when the counts are zero.
void veskWorld_ClearStamps(tWorld* w) {
    if (!w) return;
    if (w->vertexStamps) memset(w->vertexStamps, 0, w->numVertices * sizeof(uint32_t));
    if (w->vertexLightStamps) memset(w->vertexLightStamps, 0, w->numVertices * sizeof(uint32_t));
    for (uint32_t i = 0; i < w->numSurfaces; ++i) w->surfaces[i].frameStamp = 0;
    for (uint32_t i = 0; i < w->numSectors; ++i) {
        tSector& s = w->sectors[i];
        s.frameStamp = 0;
        s.onWalk = 0;
        s.frustum = 0;
    }
}

void veskWorld_ResetDynamicState(tWorld* w) {
    if (!w) return;
    for (uint32_t i = 0; i < w->numMaterials; ++i) w->materials[i].curCel = 0;
    for (uint32_t i = 0; i < w->numSectors; ++i) {
        w->sectors[i].tint = tVector3{};
        w->sectors[i].thrust = tVector3{};
    }
    veskServices_Tell(veskServices_cur.players.newScreenEffects);
}

// Keeps slot 0 as the local player and frees the others: with 4 slots, 1, 2 and 3 are freed.
int veskWorld_SetupSinglePlayer(tWorld*) {
    const tPlayerServices& p = veskServices_cur.players;
    for (int slot = 1; slot < veskServices_Players()->numSlots; ++slot)
        veskServices_Tell(p.freeSlot, slot);
    veskServices_Tell(p.setLocal, 0);
    veskServices_Tell(p.newScreenEffects);
    return 1;
}

// Takes the normal from the first corner whose neighbours do not lie on one line with it. A face
// with no such corner, or with no vertices, keeps the normal it had.
void veskWorld_ComputeSurfaceNormals(tWorld* w) {
    if (!w) return;
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        tFace& f = w->surfaces[i].face;
        uint32_t n = f.numVertices;
        for (uint32_t j = 0; j < n; ++j) {
            const tVector3* here = &w->vertices[f.vertexIndices[j]];
            const tVector3* next = &w->vertices[f.vertexIndices[(j + 1) % n]];
            // Adds n before taking 1 away because the index is unsigned and must not drop below
            // zero. With n = 4 and j = 0 this picks corner 3, and at j = 3 the next corner wraps
            // to 0.
            const tVector3* prev = &w->vertices[f.vertexIndices[(j + n - 1) % n]];
            if (gfxGeometry_IsCollinear(here, next, prev)) continue;
            gfxGeometry_FaceNormal(&f.normal, here, next, prev);
            break;
        }
    }
}

void veskWorld_GetMemoryStats(const tWorld* w, uint32_t bytes[VESKWORLD_STAT_SLOTS],
                              uint32_t counts[VESKWORLD_STAT_SLOTS]) {
    // Slots that nothing below fills, such as 9, stay zero; so does everything when there is no
    // world.
    memset(bytes, 0, sizeof(uint32_t) * VESKWORLD_STAT_SLOTS);
    memset(counts, 0, sizeof(uint32_t) * VESKWORLD_STAT_SLOTS);
    if (!w) return;
    counts[0] = w->numMaterials;
    for (uint32_t i = 0; i < w->numMaterials; ++i)
        bytes[0] += veskMaterial_GetMemSize(&w->materials[i]);
    counts[1] = w->numVertices;
    // Covers the positions and the four work arrays made by veskWorld_FinishLoad: two vectors, two
    // stamps and one light value, or 24 + 8 + 4 = 36 bytes a vertex.
    bytes[1] = w->numVertices * (2 * sizeof(tVector3) + 2 * sizeof(uint32_t) + sizeof(float));
    counts[2] = w->numTexVertices;
    bytes[2] = w->numTexVertices * sizeof(tVector2);
    counts[3] = w->numSurfaces;
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        const tSurface& s = w->surfaces[i];
        uint32_t perVertex = 4 + (s.face.texVertexIndices ? 4 : 0) + 4;
        uint32_t times = s.flags & SURFACE_COLORED_LIGHT ? 2 : 1;
        bytes[3] += sizeof(tSurface) + s.face.numVertices * perVertex * times;
    }
    counts[4] = w->numAdjoins;
    bytes[4] = w->numAdjoins * sizeof(tAdjoin);
    counts[5] = w->numSectors;
    for (uint32_t i = 0; i < w->numSectors; ++i)
        bytes[5] += sizeof(tSector) + w->sectors[i].numVertices * sizeof(int32_t);
    counts[6] = w->numSounds;
    for (uint32_t i = 0; i < w->numSounds; ++i) {
        const tSound& sound = w->sounds[i];
        // Sample data counts while it is loaded.
        bytes[6] += sizeof(tSound) + (sound.buffer ? sound.dataSize : 0);
    }
    counts[7] = w->numCogs;
    counts[8] = w->numCogScripts;
    // Only the script service knows these sizes; without it both byte slots stay zero while the
    // counts are still given.
    if (auto sizes = veskServices_cur.script.getMemorySizes) sizes(w, &bytes[7], &bytes[8]);
    counts[10] = w->numModels;
    for (uint32_t i = 0; i < w->numModels; ++i) bytes[10] += veskModel_GetMemSize(&w->models[i]);
    counts[11] = w->numKeyframes;
    for (uint32_t i = 0; i < w->numKeyframes; ++i) {
        const tKeyframe& k = w->keyframes[i];
        bytes[11] += sizeof(tKeyframe);
        // Nodes may be missing although numNodes is not zero, so the pointer is tested along with
        // the count.
        for (uint32_t n = 0; k.nodes && n < k.numNodes; ++n)
            bytes[11] += sizeof(tKeyframeNode) + k.nodes[n].numEntries * sizeof(tKeyframeEntry);
    }
    counts[12] = w->numPuppetClasses;
    bytes[12] = w->numPuppetClasses * sizeof(tPuppetClass);
    counts[13] = w->numSprites;
    for (uint32_t i = 0; i < w->numSprites; ++i) {
        const tSprite& sprite = w->sprites[i];
        const uint32_t corners = sprite.face.numVertices;
        bytes[13] += sizeof(tSprite) + corners * sizeof(int32_t) +
                     (sprite.face.texVertexIndices ? corners * sizeof(int32_t) : 0) +
                     (sprite.texVertices ? corners * sizeof(tVector2) : 0);
    }
    counts[14] = w->numTemplates;
    bytes[14] = w->numTemplates * sizeof(tTemplate);
    // Counts the whole array, free places included, because that is the memory it takes.
    counts[15] = w->sizeThings;
    bytes[15] = w->sizeThings * sizeof(tThing);
}

// Chains the world's scripts, its vertices, its templates and then the static world's scripts,
// each starting from the value before. Changing the order, or what goes in, changes the result for
// every world. A registered callback has the last word.
uint32_t veskWorld_Checksum(const tWorld* w, uint32_t seed) {
    uint32_t value = checksumScripts(w, seed);
    if (w) {
        for (uint32_t i = 0; i < w->numVertices; ++i) {
            // Three floats of four bytes each, laid out by putFloat so that the vertices give the
            // same bytes on any host.
            uint8_t bytes[12];
            putFloat(bytes, w->vertices[i].x);
            putFloat(bytes + 4, w->vertices[i].y);
            putFloat(bytes + 8, w->vertices[i].z);
            value = stdUtil_Checksum(bytes, sizeof bytes, value);
        }
    }
    if (w)
        for (uint32_t i = 0; i < w->numTemplates; ++i)
            value = veskThing_Checksum(&w->templates[i], value);
    value = checksumScripts(veskWorld_pStaticWorld, value);
    return g_checksum ? g_checksum(value) : value;
}

// Tells whether count lines of at least minBytes each can still follow, so that a false count is
// refused before memory is taken for it. The file position is left as it was, except when seeking
// back fails.
int veskWorld_CountFits(int64_t count, int minBytes) {
    if (count < 0 || minBytes < 1) return 0;
    if (count == 0) return 1;
    stdFile_t f = stdConffile_GetFileHandle();
    if (!f) return 0;
    int64_t pos = hs()->fileTell(f);
    if (pos < 0) return 0;
    // The level file's size is taken once a load: seeking away and back
    // makes the file read its buffer again.
    int64_t end = f == g_sizedFile ? g_sizedEnd : -1;
    if (end < 0) {
        if (hs()->fileSeek(f, 0, SEEK_END) != 0) return 0;
        end = hs()->fileTell(f);
        if (hs()->fileSeek(f, pos, SEEK_SET) != 0) return 0;
        // Only the level file's size is remembered. Another file is measured on each call and
        // leaves the remembered size alone.
        if (f == g_levelFile) {
            g_sizedFile = f;
            g_sizedEnd = end;
        }
    }
    // Divides rather than multiplies, so a huge count cannot overflow. With 800 bytes left and 8
    // bytes a line, 100 passes and 101 is refused.
    if (end < pos || count > (end - pos) / minBytes) {
        // Lets runSection name the line of the false count in its message.
        g_countLine = stdConffile_cur.lineNum;
        return 0;
    }
    return 1;
}

// The pattern must hold exactly one %lld, matching the variable read. Reading into 64 bits allows
// the range check before the value is narrowed; on failure *count is untouched.
int veskWorld_ReadCount(const char* pattern, int minBytes, int* count) {
    long long n = 0;
    if (!stdConffile_ReadLine() || stdString_Scan(stdConffile_cur.line, pattern, &n) != 1) return 0;
    if (n < 0 || n > INT32_MAX || !veskWorld_CountFits(n, minBytes)) return 0;
    *count = (int)n;
    return 1;
}

// For sizes that are not followed by that many lines: the bound is the caller's limit instead of
// the rest of the file. Otherwise it works like veskWorld_ReadCount.
int veskWorld_ReadCapacity(const char* pattern, int64_t limit, int* count) {
    long long n = 0;
    if (!stdConffile_ReadLine() || stdString_Scan(stdConffile_cur.line, pattern, &n) != 1) return 0;
    if (n < 0 || n > limit || n > INT32_MAX) return 0;
    *count = (int)n;
    return 1;
}

// Reads argument i of the line last split by the reader; i must be within its arguments. Text
// after the number is not looked at, and *out is written only on success.
int veskWorld_ArgInt(int i, int* out) {
    const char* text = stdConffile_cur.args.args[i].key;
    char* end = nullptr;
    // Cleared first, because a range error left by an earlier call would otherwise refuse a good
    // number.
    errno = 0;
    long long v = stdString_ToInt(text, &end);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
    *out = (int)v;
    return 1;
}

int veskWorld_ArgHex(int i, uint32_t* out) {
    const char* text = stdConffile_cur.args.args[i].key;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = stdString_ToHex(text, &end);
    if (end == text || errno == ERANGE || v > UINT32_MAX) return 0;
    *out = (uint32_t)v;
    return 1;
}

// Refuses infinity and NaN, so that readers using it need no check of their own.
int veskWorld_ArgFloat(int i, float* out) {
    const char* text = stdConffile_cur.args.args[i].key;
    char* end = nullptr;
    float v = stdString_ToFloat(text, &end);
    if (end == text || !std::isfinite(v)) return 0;
    *out = v;
    return 1;
}

// Scans like stdString_Scan but returns only the conversions made before the first float that is
// not finite. For "1 nan 3" with "%f %f %f" the result is 1. The bad value has already been
// written to the caller's variable, so only as many values as the result counts may be used.
int veskWorld_Scan(const char* text, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    // The scan uses up args, so the walk over the same pointers needs a copy of its own.
    va_copy(again, args);
    const int got = stdString_ScanV(text, format, args);
    va_end(args);
    // Walk the conversions made, checking each float; "%n" and suppressed
    // ones are not counted.
    int made = 0;
    // Must step through the format just as the scan did: taking one pointer too many or too few
    // would make later floats be read through the wrong pointer.
    for (const char* p = format; *p && made < got; ++p) {
        if (*p != '%') continue;
        if (!*++p) break;
        if (*p == '%') continue;
        const bool suppressed = *p == '*';
        if (suppressed) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        int longs = 0;
        // Only l and L are counted, as they alone change the type behind a float conversion:
        // float, double or long double.
        for (; *p && strchr("hlLjzt", *p); ++p) longs += *p == 'l' || *p == 'L' ? 1 : 0;
        const char conversion = *p;
        if (!conversion) break;
        // Moves to the bracket that closes the set, so that a % inside it is not taken for a
        // conversion. A ] that comes first, or right after ^, belongs to the set and does not
        // close it.
        if (conversion == '[') {
            if (p[1] == '^') ++p;
            if (p[1] == ']') ++p;
            while (p[1] && p[1] != ']') ++p;
            if (p[1]) ++p;
        }
        if (suppressed) continue;
        // Takes a pointer but is not part of the scan's count, so made stays as it is.
        if (conversion == 'n') {
            va_arg(again, void*);
            continue;
        }
        if (!strchr("aAeEfFgG", conversion)) {
            va_arg(again, void*);
            ++made;
            continue;
        }
        bool finite;
        if (longs == 0)
            finite = std::isfinite(*va_arg(again, float*));
        else if (*(p - 1) == 'L')
            finite = std::isfinite(*va_arg(again, long double*));
        else
            finite = std::isfinite(*va_arg(again, double*));
        if (!finite) break;
        ++made;
    }
    va_end(again);
    // A negative result, which means input ended before anything was converted, is passed on
    // rather than turned into 0.
    return got < 0 ? got : made;
}
