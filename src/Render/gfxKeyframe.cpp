/*
 * Reads keyframe animations from text files into tKeyframe records and releases them.
 * gfxKeyframe_Load allocates a record; gfxKeyframe_Parse resets it, opens the file and lets Parser
 * walk through it in a fixed order of header, optional markers and node blocks. The parser stops
 * at the first mistake, leaving a partly filled record whose pointers are still fit to be freed.
 * Two hooks, held as global state, can take over loading and freeing.
 */
#include "Render/gfxKeyframe.h"

#include <cstdio>
#include <cstring>

#include "General/stdConffile.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"

namespace {

// While a hook is null, the built-in loading or freeing runs.
tKeyframeLoadHook g_loadHook = nullptr;
tKeyframeFreeHook g_freeHook = nullptr;

// Entry arrays start this small and double as entries are read, so that a
// count in the file never allocates more than the file fills.
constexpr uint32_t kFirstEntries = 16;

// Reads from whichever file stdConffile has open, so the file must be opened before run and closed
// after it. The name serves error messages only.
struct Parser {
    const char* name;
    tKeyframe* kf;

    // Returns false in each case, so a caller can report and leave in one statement.
    bool fail(const char* what) {
        STD_ERROR("Error: Keyframe '%s' line %d: %s.\n", name, stdConffile_cur.lineNum, what);
        return false;
    }

    // Makes room for entry `count` of the node, doubling its array.
    bool reserve(tKeyframeNode& node, uint32_t& capacity, uint32_t count, uint32_t total) {
        // With 40 entries the capacity goes 16, 32, 40: the last step is cut to the total. Since
        // count is below total, the grown array has room for entry `count`.
        if (count < capacity) return true;
        uint32_t grown = capacity ? capacity * 2 : kFirstEntries;
        if (grown > total) grown = total;
        auto* entries = static_cast<tKeyframeEntry*>(
            stdPlatform_pHS->memRealloc(node.entries, sizeof(tKeyframeEntry) * grown));
        // The new pointer is checked before it is stored, so after a failure the node still holds
        // its old block and that can be freed.
        if (!entries) return fail("out of memory");
        node.entries = entries;
        capacity = grown;
        return true;
    }

    // Reads one node's header and entries. The mesh name is required but not kept; the node is
    // chosen by number alone. A count of 0 leaves the node without an array.
    bool nodeBlock() {
        int k = 0, count = 0;
        char mesh[64];
        if (!stdConffile_ScanLine(1, " node %d", &k)) return fail("expected \"node\"");
        if (k < 0 || (uint32_t)k >= kf->numNodes) return fail("node number outside the joints");
        if (!stdConffile_ScanLine(1, " mesh name %63s", mesh))
            return fail("expected \"mesh name\"");
        if (!stdConffile_ScanLine(1, " entries %d", &count)) return fail("expected \"entries\"");
        if (count < 0) return fail("negative entry count");
        // A second block for the same node replaces the first.
        tKeyframeNode& node = kf->nodes[k];
        if (node.entries) stdPlatform_pHS->memFree(node.entries);
        node.entries = nullptr;
        node.numEntries = 0;
        uint32_t capacity = 0;
        for (uint32_t i = 0; i < (uint32_t)count; ++i) {
            if (!reserve(node, capacity, i, (uint32_t)count)) return false;
            tKeyframeEntry& e = node.entries[i];
            int number = 0;
            // The nine values are the entry number, frame, flags, position and rotation. The
            // number is read but not used: entries are stored in file order.
            if (!stdConffile_ScanLine(9, " %d: %f %x %f %f %f %f %f %f", &number, &e.frame,
                                      &e.flags, &e.pos.x, &e.pos.y, &e.pos.z, &e.rot.x, &e.rot.y,
                                      &e.rot.z))
                return fail("bad entry");
            if (!stdConffile_ScanLine(6, " %f %f %f %f %f %f", &e.dpos.x, &e.dpos.y, &e.dpos.z,
                                      &e.drot.x, &e.drot.y, &e.drot.z))
                return fail("bad entry rates");
            // Counted only after both lines are read, so numEntries never includes a half-filled
            // entry.
            node.numEntries = i + 1;
        }
        return true;
    }

    bool run() {
        char section[64];
        int value = 0;
        // The section name must be present but is not compared; %63s leaves the last byte of the
        // buffer for the terminator.
        if (!stdConffile_ScanLine(1, " section: %63s", section)) return fail("expected a section");
        if (!stdConffile_ScanLine(1, " flags %d", &kf->flags)) return fail("expected \"flags\"");
        if (!stdConffile_ScanLine(1, " type %x", &kf->type)) return fail("expected \"type\"");
        if (!stdConffile_ScanLine(1, " frames %d", &value)) return fail("expected \"frames\"");
        // Playing divides by the frame count.
        if (value <= 0) return fail("frame count below 1");
        kf->numFrames = (uint32_t)value;
        if (!stdConffile_ScanLine(1, " fps %f", &kf->fps)) return fail("expected \"fps\"");
        if (!stdConffile_ScanLine(1, " joints %d", &value)) return fail("expected \"joints\"");
        if (value < 0 || value > KEYFRAME_MAX_JOINTS) return fail("bad joint count");
        kf->numJoints = kf->numNodes = (uint32_t)value;
        if (value > 0) {
            size_t bytes = sizeof(tKeyframeNode) * (size_t)value;
            kf->nodes = static_cast<tKeyframeNode*>(stdPlatform_pHS->memAlloc(bytes));
            if (!kf->nodes) return fail("out of memory");
            // Zeroing gives each node a null entry pointer. nodeBlock relies on this to see
            // whether a block came before, and gfxKeyframe_FreeEntry relies on it after a parse
            // that stopped early.
            memset(kf->nodes, 0, bytes);
            for (int i = 0; i < value; ++i) kf->nodes[i].nodeNum = i;
        }

        if (!stdConffile_ScanLine(1, " section: %63s", section)) return fail("expected a section");
        // Markers are optional. When they are present, the next section heading is read too, so
        // both paths arrive at the \"nodes\" line.
        if (strcmp(section, "markers") == 0) {
            if (!stdConffile_ScanLine(1, " markers %d", &value))
                return fail("expected \"markers\"");
            // The limit is checked before the loop because the markers go into arrays inside the
            // record, which do not grow.
            if (value < 0 || value > KEYFRAME_MAX_MARKERS) return fail("bad marker count");
            kf->numMarkers = (uint32_t)value;
            for (int i = 0; i < value; ++i)
                if (!stdConffile_ScanLine(2, "%f %d", &kf->markerFrames[i], &kf->markerTypes[i]))
                    return fail("bad marker");
            if (!stdConffile_ScanLine(1, " section: %63s", section))
                return fail("expected a section");
        }

        if (!stdConffile_ScanLine(1, " nodes %d", &value)) return fail("expected \"nodes\"");
        if (value < 0) return fail("negative node count");
        // The number of blocks need not match the joints: a joint without a block keeps zero
        // entries.
        for (int i = 0; i < value; ++i)
            if (!nodeBlock()) return false;
        return true;
    }
};

} // namespace

// Handing back the previous hook lets a caller restore it later.
tKeyframeLoadHook gfxKeyframe_SetLoadHook(tKeyframeLoadHook hook) {
    tKeyframeLoadHook old = g_loadHook;
    g_loadHook = hook;
    return old;
}

tKeyframeFreeHook gfxKeyframe_SetFreeHook(tKeyframeFreeHook hook) {
    tKeyframeFreeHook old = g_freeHook;
    g_freeHook = hook;
    return old;
}

// Overwrites the node pointer without freeing it, so the record must not own nodes at this point.
void gfxKeyframe_Init(tKeyframe* kf) {
    memset(kf, 0, sizeof *kf);
    strcpy(kf->name, "UNKNOWN");
}

// After a 0 the record may already own nodes, and the caller has to free them. The file is closed
// whether parsing succeeds or not.
int gfxKeyframe_Parse(const char* name, tKeyframe* kf) {
    gfxKeyframe_Init(kf);
    // Must follow the reset, which would put \"UNKNOWN\" back.
    stdString_Format(kf->name, sizeof kf->name, "%s", stdHost_SourceName(name));
    if (!stdConffile_Open(name)) {
        STD_ERROR("Error: Unable to open keyframe '%s'.\n", name);
        return 0;
    }
    Parser parser{name, kf};
    bool ok = parser.run();
    stdConffile_Close();
    return ok ? 1 : 0;
}

// A load hook replaces the whole process, and its result is returned unchanged.
tKeyframe* gfxKeyframe_Load(const char* name) {
    if (g_loadHook) return g_loadHook(name);
    auto* kf = static_cast<tKeyframe*>(stdPlatform_pHS->memAlloc(sizeof(tKeyframe)));
    if (!kf) {
        STD_ERROR("Error: Unable to allocate memory for keyframe '%s'.\n", name);
        return nullptr;
    }
    if (!gfxKeyframe_Parse(name, kf)) {
        gfxKeyframe_Free(kf);
        return nullptr;
    }
    return kf;
}

void gfxKeyframe_FreeEntry(tKeyframe* kf) {
    tHostServices* hs = stdPlatform_pHS;
    if (kf->nodes) {
        // The entry arrays go first, because their pointers live in the node array freed
        // afterwards.
        for (uint32_t i = 0; i < kf->numNodes; ++i)
            if (kf->nodes[i].entries) hs->memFree(kf->nodes[i].entries);
        hs->memFree(kf->nodes);
    }
    // Clearing the pointer and count makes a repeated call harmless. The joint count and markers
    // stay as they were.
    kf->nodes = nullptr;
    kf->numNodes = 0;
}

void gfxKeyframe_Free(tKeyframe* kf) {
    if (!kf) return;
    // The hook takes over the whole release, including the record itself; nothing is freed here
    // afterwards.
    if (g_freeHook) {
        g_freeHook(kf);
        return;
    }
    gfxKeyframe_FreeEntry(kf);
    stdPlatform_pHS->memFree(kf);
}
