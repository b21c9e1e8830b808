/*
 * Reads text model files into a tModel, frees them, and derives radii, normals and node depths
 * from the loaded data. gfxModel_Load allocates the record and gfxModel_Parse runs the Parser over
 * it: materials first, then geosets of meshes, then the node hierarchy, since faces refer to
 * materials already read. Counts and pointers are kept in step during reading, so a model that
 * fails halfway can go through the ordinary free path. gfxModel_PostLoad is a separate step on a
 * filled model, and gfxModel_NextNode walks the tree that the parser has checked. The shared state
 * is the current conffile line and two hooks that replace loading and freeing.
 */
#include "Render/gfxModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "General/stdConffile.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Render/gfxGeometry.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

namespace {

// While set, these take over gfxModel_Load and gfxModel_Free entirely; gfxModel_Parse and
// gfxModel_FreeEntry do not consult them.
tModelLoadHook g_loadHook = nullptr;
tModelFreeHook g_freeHook = nullptr;

// Arrays whose count has no limit start this small and double as items are
// read, so that a count in the file never allocates more than the file
// fills.
constexpr uint32_t kFirstItems = 8;

bool finite3(const tVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A request for zero bytes still asks for one, so a null result can be read as out of memory even
// for a mesh with no vertices or faces.
void* zeroAlloc(size_t bytes) {
    void* p = stdPlatform_pHS->memAlloc(bytes ? bytes : 1);
    if (p) memset(p, 0, bytes);
    return p;
}

// Grows an array to hold item `count`, doubling up to `total`; new items are
// zeroed.
template <typename T> bool reserve(T*& items, uint32_t& capacity, uint32_t count, uint32_t total) {
    // Callers pass the index they are about to fill, with count below total, and go up one at a
    // time. For a total of 20 the capacity goes 8, 16, 20.
    if (count < capacity) return true;
    uint32_t grown = capacity ? capacity * 2 : kFirstItems;
    if (grown > total) grown = total;
    auto* more = static_cast<T*>(stdPlatform_pHS->memRealloc(items, sizeof(T) * grown));
    // The old block and capacity are still in place here, so the caller's normal cleanup covers a
    // failed growth. After a success the items may have moved, and pointers or references into the
    // old array are dead.
    if (!more) return false;
    memset(more + capacity, 0, sizeof(T) * (grown - capacity));
    items = more;
    capacity = grown;
    return true;
}

// Each node's number of ancestors. Each chain is climbed only up to a node
// whose depth is known, so the whole pass is linear in the node count. False
// when a chain does not reach a root within the node count.
bool countDepths(tModel* model) {
    const uint32_t n = model->numNodes;
    constexpr uint32_t kUnknown = UINT32_MAX;
    // The marker cannot clash with a real depth, which is below the node count.
    for (uint32_t i = 0; i < n; ++i) model->nodes[i].depth = kUnknown;
    for (uint32_t i = 0; i < n; ++i) {
        // For a chain c, b, a with a as root and nothing known yet, steps ends at 3 and base at 0,
        // so c gets 2, b gets 1 and a gets 0. If b is already known with depth 1, one step and
        // base 2 give c its 2. A node that is already known takes no steps, and the loop that
        // writes depths does not run.
        uint32_t steps = 0, base = 0;
        tModelNode* p = &model->nodes[i];
        // Depths are written after the climb, so a cycle meets unknown nodes the whole way round
        // and is caught when the steps pass the node count.
        for (; p && p->depth == kUnknown; p = p->parent)
            if (++steps > n) return false;
        if (p) base = p->depth + 1;
        // Back up the same chain, nearest the known end last.
        uint32_t depth = base + steps - 1;
        for (tModelNode* q = &model->nodes[i]; q != p; q = q->parent) q->depth = depth--;
    }
    return true;
}

// Fills the model straight from the current conffile. The step that finds a problem reports it
// through fail, and its callers just pass the false on, so one message appears for a failed model.
struct Parser {
    const char* name;
    tModel* model;

    // Returns false in every case so that a check can report and leave in one statement.
    bool fail(const char* what) {
        STD_ERROR("Error: Model '%s' line %d: %s.\n", name, stdConffile_cur.lineNum, what);
        return false;
    }

    // A count line "KEY %d" within 0..limit.
    bool count(const char* format, const char* what, uint32_t limit, uint32_t* out) {
        int value = 0;
        char message[96];
        if (!stdConffile_ScanLine(1, format, &value)) {
            stdString_Format(message, sizeof message, "expected \"%s\"", what);
            return fail(message);
        }
        if (value < 0 || (uint32_t)value > limit) {
            stdString_Format(message, sizeof message, "%s count %d outside 0..%u", what, value,
                             limit);
            return fail(message);
        }
        *out = (uint32_t)value;
        return true;
    }

    // The section name is read but not compared with anything; sections are told apart by their
    // order in run.
    bool section() {
        char s[64];
        return stdConffile_ScanLine(1, " section: %63s", s) || fail("expected a section");
    }

    bool materials() {
        uint32_t total = 0;
        if (!count(" materials %d", "materials", INT32_MAX, &total)) return false;
        uint32_t capacity = 0;
        // The %s below has no width limit, so the buffer takes the size constant of a conffile
        // line.
        char file[STDCONFFILE_LINE_SIZE];
        for (uint32_t i = 0; i < total; ++i) {
            // The printed number has to be there but is not used: materials are numbered by their
            // order in the file, and faces refer to that order.
            int number = 0;
            if (!stdConffile_ScanLine(2, " %d: %s", &number, file))
                return fail("bad material line");
            // Names from the file become file names.
            if (!stdPath_IsPlainName(file, (int)sizeof(tMaterial::name) - 1))
                return fail("material name is not a plain file name");
            if (!reserve(model->materials, capacity, i, total)) return fail("out of memory");
            tMaterial* mat = gfxMaterial_Load(file, 0, 0);
            if (!mat) return fail("a material does not load");
            model->materials[i] = mat;
            // Raised after the slot is filled, so the count covers loaded materials alone when
            // freeData releases them.
            model->numMaterials = i + 1;
        }
        return true;
    }

    // Reads one face from a single line whose length depends on its vertex count. The mesh's
    // vertex and texture vertex counts must be set already, as the indices are checked against
    // them.
    bool face(tModelMesh& mesh, tFace& f) {
        if (!stdConffile_ReadLine()) return fail("expected a face");
        char* save = nullptr;
        auto next = [&](const char* pattern, void* out) {
            // strtok_r cuts up the conffile's line buffer itself, so the line cannot be scanned
            // again afterwards. Commas separate like blanks, so "3,7" yields vertex 3 and texture
            // vertex 7, and a leading "0:" still reads as 0 because %d stops at the colon.
            char* token = strtok_r(save ? nullptr : stdConffile_cur.line, " \t,", &save);
            return token && sscanf(token, pattern, out) == 1;
        };
        int number = 0, material = 0, vertices = 0;
        if (!next("%d", &number) || !next("%d", &material) || !next("%x", &f.flags) ||
            !next("%d", &f.geometryMode) || !next("%d", &f.lightingMode) ||
            !next("%d", &f.textureMode) || !next("%f", &f.extraLight) || !next("%d", &vertices))
            return fail("bad face line");
        if (material < -1 || material >= (int)model->numMaterials)
            return fail("face material outside the materials");
        if (!std::isfinite(f.extraLight)) return fail("bad face light");
        if (vertices < 1 || vertices > (int)MODEL_MAX_FACE_VERTICES)
            return fail("face vertex count outside 1..24");
        // Material -1 means none and leaves a null pointer. The type flag then decides whether the
        // face gets texture indices at all.
        f.material = material >= 0 ? model->materials[material] : nullptr;
        bool textured = f.material && (f.material->type & MATERIAL_TEXTURED);
        f.numVertices = (uint32_t)vertices;
        f.vertexIndices = static_cast<int32_t*>(zeroAlloc(sizeof(int32_t) * (size_t)vertices));
        if (textured)
            f.texVertexIndices =
                static_cast<int32_t*>(zeroAlloc(sizeof(int32_t) * (size_t)vertices));
        if (!f.vertexIndices || (textured && !f.texVertexIndices)) return fail("out of memory");
        for (int k = 0; k < vertices; ++k) {
            int v = 0, t = 0;
            if (!next("%d", &v) || !next("%d", &t)) return fail("bad face vertex");
            if (v < 0 || (uint32_t)v >= mesh.numVertices)
                return fail("face vertex outside the mesh's vertices");
            f.vertexIndices[k] = v;
            // The texture index must be present on the line in either case, but for an untextured
            // face it is dropped unchecked and texVertexIndices stays null.
            if (textured) {
                if (t < 0 || (uint32_t)t >= mesh.numTexVertices)
                    return fail("face texture vertex outside the mesh's texture vertices");
                f.texVertexIndices[k] = t;
            }
        }
        return true;
    }

    // Reads one mesh into a zeroed slot. Numbers and names in the lines must parse but are not
    // kept; position in the file decides each index.
    bool mesh(tModelMesh& m, uint32_t index) {
        char text[64];
        int number = 0;
        m.index = index;
        if (!stdConffile_ScanLine(1, " mesh %d", &number)) return fail("expected \"mesh\"");
        if (!stdConffile_ScanLine(1, " name %63s", text)) return fail("expected \"name\"");
        if (!stdConffile_ScanLine(1, " radius %f", &m.radius) || !std::isfinite(m.radius))
            return fail("expected \"radius\"");
        if (!stdConffile_ScanLine(1, " geometrymode %d", &m.geometryMode))
            return fail("expected \"geometrymode\"");
        if (!stdConffile_ScanLine(1, " lightingmode %d", &m.lightingMode))
            return fail("expected \"lightingmode\"");
        if (!stdConffile_ScanLine(1, " texturemode %d", &m.textureMode))
            return fail("expected \"texturemode\"");

        uint32_t nv = 0;
        // This limit also sizes the per-vertex arrays that gfxModel_PostLoad keeps on its stack,
        // so the two must stay tied.
        if (!count(" vertices %d", "vertices", MODEL_MAX_VERTICES, &nv)) return false;
        m.vertices = static_cast<tVector3*>(zeroAlloc(sizeof(tVector3) * nv));
        m.vertexIntensities = static_cast<float*>(zeroAlloc(sizeof(float) * nv));
        m.vertexLight = static_cast<float*>(zeroAlloc(sizeof(float) * nv));
        m.vertexNormals = static_cast<tVector3*>(zeroAlloc(sizeof(tVector3) * nv));
        if (!m.vertices || !m.vertexIntensities || !m.vertexLight || !m.vertexNormals)
            return fail("out of memory");
        // All three colour pointers refer to the one vertexLight array. freeMeshes therefore frees
        // vertexLight and leaves these alone.
        m.redLight = m.greenLight = m.blueLight = m.vertexLight;
        m.numVertices = nv;
        for (uint32_t i = 0; i < nv; ++i) {
            tVector3& v = m.vertices[i];
            if (!stdConffile_ScanLine(5, " %d: %f %f %f %f", &number, &v.x, &v.y, &v.z,
                                      &m.vertexIntensities[i]) ||
                !finite3(v) || !std::isfinite(m.vertexIntensities[i]))
                return fail("bad vertex");
        }

        uint32_t nt = 0;
        if (!count(" texture vertices %d", "texture vertices", MODEL_MAX_TEXVERTICES, &nt))
            return false;
        m.texVertices = static_cast<tVector2*>(zeroAlloc(sizeof(tVector2) * nt));
        if (!m.texVertices) return fail("out of memory");
        m.numTexVertices = nt;
        for (uint32_t i = 0; i < nt; ++i) {
            tVector2& t = m.texVertices[i];
            if (!stdConffile_ScanLine(3, " %d: %f %f", &number, &t.x, &t.y) ||
                !std::isfinite(t.x) || !std::isfinite(t.y))
                return fail("bad texture vertex");
        }

        // A heading line stands here and its text is not checked. The normals have no count of
        // their own: there is one for each vertex.
        if (!stdConffile_ReadLine()) return fail("expected the vertex normals");
        for (uint32_t i = 0; i < nv; ++i) {
            tVector3& n = m.vertexNormals[i];
            if (!stdConffile_ScanLine(4, " %d: %f %f %f", &number, &n.x, &n.y, &n.z) || !finite3(n))
                return fail("bad vertex normal");
        }

        uint32_t nf = 0;
        if (!count(" faces %d", "faces", MODEL_MAX_FACES, &nf)) return false;
        m.faces = static_cast<tFace*>(zeroAlloc(sizeof(tFace) * nf));
        if (!m.faces) return fail("out of memory");
        // Set before the faces are read: the array is zeroed, so after a failure the cleanup can
        // pass over faces that were never filled.
        m.numFaces = nf;
        for (uint32_t i = 0; i < nf; ++i) {
            m.faces[i].index = i;
            // Zeroed memory would leave 0 here, so the -1 has to be written.
            m.faces[i].cel = -1;
            if (!face(m, m.faces[i])) return false;
        }
        if (!stdConffile_ReadLine()) return fail("expected the face normals");
        for (uint32_t i = 0; i < nf; ++i) {
            tVector3& n = m.faces[i].normal;
            if (!stdConffile_ScanLine(4, " %d: %f %f %f", &number, &n.x, &n.y, &n.z) || !finite3(n))
                return fail("bad face normal");
        }
        return true;
    }

    bool geosets() {
        if (!stdConffile_ScanLine(1, " radius %f", &model->radius) || !std::isfinite(model->radius))
            return fail("expected \"radius\"");
        tVector3& io = model->insertOffset;
        if (!stdConffile_ScanLine(3, " insert offset %f %f %f", &io.x, &io.y, &io.z) ||
            !finite3(io))
            return fail("expected \"insert offset\"");
        int g = 0;
        if (!stdConffile_ScanLine(1, " geosets %d", &g)) return fail("expected \"geosets\"");
        // Drawing falls back to geoset 0, and the record holds four.
        if (g < 1 || g > (int)MODEL_MAX_GEOSETS) return fail("geoset count outside 1..4");
        for (int i = 0; i < g; ++i) {
            int number = 0;
            if (!stdConffile_ScanLine(1, " geoset %d", &number)) return fail("expected \"geoset\"");
            // Raised before the geoset's contents are read, so after a failure the count includes
            // the one in progress.
            model->numGeosets = (uint32_t)i + 1;
            tModelGeoset& geoset = model->geosets[i];
            uint32_t total = 0, capacity = 0;
            if (!count(" meshes %d", "meshes", INT32_MAX, &total)) return false;
            for (uint32_t k = 0; k < total; ++k) {
                if (!reserve(geoset.meshes, capacity, k, total)) return fail("out of memory");
                // Counted before it is read, so that a mesh that fails partway is still freed.
                // reserve has zeroed the slot, and freeMeshes skips null arrays.
                geoset.numMeshes = k + 1;
                if (!mesh(geoset.meshes[k], k)) return false;
            }
        }
        return true;
    }

    bool nodes() {
        uint32_t total = 0, capacity = 0;
        // Drawing and animation start at node 0.
        if (!count(" hierarchy nodes %d", "hierarchy nodes", INT32_MAX, &total)) return false;
        if (total == 0) return fail("a model needs a root node");
        // Links as read, checked once the count is known to be filled.
        struct Links {
            int32_t parent, child, sibling;
        };
        // Links stay as numbers until the last node is read, because growing model->nodes may move
        // it and would leave pointers to earlier nodes dangling.
        Links* links = nullptr;
        uint32_t linkCapacity = 0;
        bool ok = true;
        for (uint32_t i = 0; i < total && ok; ++i) {
            if (!reserve(model->nodes, capacity, i, total) ||
                !reserve(links, linkCapacity, i, total)) {
                ok = fail("out of memory");
                break;
            }
            // These references are taken after both reserves, since either call may move its
            // array.
            tModelNode& n = model->nodes[i];
            Links& l = links[i];
            int number = 0, children = 0;
            char nodeName[64];
            if (!stdConffile_ScanLine(
                    18, " %d: %x %x %d %d %d %d %d %f %f %f %f %f %f %f %f %f %63s", &number,
                    &n.flags, &n.type, &n.meshIndex, &l.parent, &l.child, &l.sibling, &children,
                    &n.pos.x, &n.pos.y, &n.pos.z, &n.rot.x, &n.rot.y, &n.rot.z, &n.pivot.x,
                    &n.pivot.y, &n.pivot.z, nodeName))
                ok = fail("bad hierarchy node");
            else if (!finite3(n.pos) || !finite3(n.rot) || !finite3(n.pivot))
                ok = fail("bad hierarchy node");
            else if (n.meshIndex < -1)
                ok = fail("node mesh below -1");
            else if (children < 0)
                ok = fail("negative child count");
            // The index comes from the file order, not from the printed number, and link uses the
            // same order to resolve parent, child and sibling.
            n.index = i;
            n.numChildren = (uint32_t)children;
            model->numNodes = i + 1;
        }
        if (ok) ok = link(links);
        // Freed on both outcomes; the nodes themselves stay with the model.
        if (links) stdPlatform_pHS->memFree(links);
        return ok;
    }

    // Turns the numbers into links and checks that they make a tree.
    template <typename Links> bool link(const Links* links) {
        const uint32_t n = model->numNodes;
        tModelNode* nodes = model->nodes;
        // Maps -1 to null. The range check in the loop below must come before it is used.
        auto at = [&](int32_t k) { return k >= 0 ? &nodes[k] : nullptr; };
        for (uint32_t i = 0; i < n; ++i) {
            const Links& l = links[i];
            for (int32_t k : {l.parent, l.child, l.sibling})
                if (k < -1 || k >= (int32_t)n) return fail("node link outside the nodes");
            nodes[i].parent = at(l.parent);
            nodes[i].firstChild = at(l.child);
            nodes[i].nextSibling = at(l.sibling);
        }
        // Every parent chain ends at a root: depths count on it.
        if (!countDepths(model)) return fail("the node parents make a cycle");
        // Walks go down through first children and across through siblings:
        // a first child's parent is its node, a sibling shares its parent.
        for (uint32_t i = 0; i < n; ++i) {
            // Together the two checks make each child list belong to one node, so cutting a list
            // further down cannot shorten another node's.
            tModelNode& node = nodes[i];
            if (node.firstChild && node.firstChild->parent != &node)
                return fail("a first child has another parent");
            if (node.nextSibling && node.nextSibling->parent != node.parent)
                return fail("a sibling has another parent");
        }
        // Each child list is cut after its child count or its last sibling,
        // whichever comes first, so that it ends at a null sibling; a list
        // that comes back to a child within the count would be walked
        // without end.
        uint32_t* seen = static_cast<uint32_t*>(zeroAlloc(sizeof(uint32_t) * n));
        if (!seen) return fail("out of memory");
        bool ok = true;
        for (uint32_t i = 0; i < n && ok; ++i) {
            tModelNode& node = nodes[i];
            uint32_t walked = 0;
            tModelNode* last = nullptr;
            // With a child count of 2 and siblings a, b, a, the walk stops after b and the cut
            // below breaks the ring. With a count of 3 it meets a again and fails.
            for (tModelNode* c = node.firstChild; c && walked < node.numChildren;
                 c = c->nextSibling) {
                if (seen[c->index] == i + 1) {
                    ok = fail("the siblings make a cycle");
                    break;
                }
                seen[c->index] = i + 1;
                last = c;
                ++walked;
            }
            if (!ok) break;
            if (last) last->nextSibling = nullptr;
            if (walked == 0) node.firstChild = nullptr;
            // The count now matches the list as cut, so a file that claims 5 children but links 2
            // ends up with 2.
            node.numChildren = walked;
        }
        stdPlatform_pHS->memFree(seen);
        return ok;
    }

    // Sections are the header, materials, geosets and hierarchy, in that fixed order. The header's
    // one line must exist, but its text is not compared.
    bool run() {
        if (!section()) return false;
        if (!stdConffile_ReadLine()) return fail("expected \"3do\"");
        if (!section() || !materials()) return false;
        if (!section() || !geosets()) return false;
        if (!section() || !nodes()) return false;
        return true;
    }
};

// Goes over every geoset record and not just numGeosets of them, relying on null pointers in the
// unused ones. Pointers and counts are cleared, so a second call finds nothing to free.
void freeMeshes(tModel* model) {
    tHostServices* hs = stdPlatform_pHS;
    for (tModelGeoset& g : model->geosets) {
        for (uint32_t i = 0; g.meshes && i < g.numMeshes; ++i) {
            tModelMesh& m = g.meshes[i];
            for (void* p : {(void*)m.vertices, (void*)m.texVertices, (void*)m.vertexIntensities,
                            (void*)m.vertexLight, (void*)m.vertexNormals})
                if (p) hs->memFree(p);
            // Each face is passed to gfxFace_FreeEntry before the array that holds the faces goes.
            for (uint32_t k = 0; m.faces && k < m.numFaces; ++k) gfxFace_FreeEntry(&m.faces[k]);
            if (m.faces) hs->memFree(m.faces);
        }
        if (g.meshes) hs->memFree(g.meshes);
        g.meshes = nullptr;
        g.numMeshes = 0;
    }
    model->numGeosets = 0;
    if (model->nodes) hs->memFree(model->nodes);
    model->nodes = nullptr;
    model->numNodes = 0;
}

// With materials false, just the pointer array is freed and the materials themselves stay loaded,
// for a caller that still uses them elsewhere.
void freeData(tModel* model, bool materials) {
    freeMeshes(model);
    if (model->materials) {
        if (materials)
            for (uint32_t i = 0; i < model->numMaterials; ++i)
                if (model->materials[i]) gfxMaterial_Free(model->materials[i]);
        stdPlatform_pHS->memFree(model->materials);
    }
    model->materials = nullptr;
    model->numMaterials = 0;
}

// Parsing accepts any mesh index from -1 up, since geosets may differ in mesh count. The upper
// bound is therefore checked here for the geoset asked for, and a node without a mesh in it gives
// null.
tModelMesh* nodeMesh(tModel* model, uint32_t geoset, const tModelNode* node) {
    const tModelGeoset& g = model->geosets[geoset];
    if (node->meshIndex < 0 || (uint32_t)node->meshIndex >= g.numMeshes) return nullptr;
    return &g.meshes[node->meshIndex];
}

} // namespace

// Hands back the previous hook, so a caller can restore it later or call on to it.
tModelLoadHook gfxModel_SetLoadHook(tModelLoadHook hook) {
    tModelLoadHook old = g_loadHook;
    g_loadHook = hook;
    return old;
}

tModelFreeHook gfxModel_SetFreeHook(tModelFreeHook hook) {
    tModelFreeHook old = g_freeHook;
    g_freeHook = hook;
    return old;
}

// Clears without freeing, so it is meant for raw or already emptied memory; arrays still held by
// the model would be lost.
int gfxModel_Init(tModel* model) {
    memset(model, 0, sizeof *model);
    strcpy(model->name, "UNKNOWN");
    return 1;
}

// Starts with gfxModel_Init, so the record may be uninitialized memory. On failure it returns 0
// with whatever was read still attached, and the caller has to free that, as gfxModel_Load does.
int gfxModel_Parse(const char* name, tModel* model) {
    gfxModel_Init(model);
    stdString_Format(model->name, sizeof model->name, "%s", stdHost_SourceName(name));
    if (!stdConffile_Open(name)) {
        STD_ERROR("Error: Unable to open model '%s'.\n", name);
        return 0;
    }
    Parser parser{name, model};
    bool ok = parser.run();
    // Closed on success and failure alike; an early return between open and here would leave the
    // conffile open.
    stdConffile_Close();
    if (ok && model->numNodes > PUPPET_MAX_NODES)
        STD_WARNING("Warning: Model '%s' has %u nodes; nodes from %u on are not animated.\n", name,
                    model->numNodes, PUPPET_MAX_NODES);
    return ok ? 1 : 0;
}

// Returns an owned model or null. Derived data is not computed here: that takes a call to
// gfxModel_PostLoad.
tModel* gfxModel_Load(const char* name) {
    if (g_loadHook) return g_loadHook(name, 0);
    auto* model = static_cast<tModel*>(stdPlatform_pHS->memAlloc(sizeof(tModel)));
    if (!model) {
        STD_ERROR("Error: Unable to allocate memory for model '%s'.\n", name);
        return nullptr;
    }
    if (!gfxModel_Parse(name, model)) {
        gfxModel_Free(model);
        return nullptr;
    }
    return model;
}

void gfxModel_FreeEntry(tModel* model) {
    freeData(model, true);
}

void gfxModel_FreeData(tModel* model) {
    freeData(model, false);
}

void gfxModel_Free(tModel* model) {
    if (!model) return;
    if (g_freeHook) {
        g_freeHook(model);
        return;
    }
    gfxModel_FreeEntry(model);
    stdPlatform_pHS->memFree(model);
}

// The copy is shallow: the slot receives the pointers in *mesh, not new arrays, so both then refer
// to the same vertices and faces. Indices out of range return 0 and change nothing.
int gfxModel_CopyMesh(tModel* model, int geoset, int meshIndex, const tModelMesh* mesh) {
    if (geoset < 0 || (uint32_t)geoset >= model->numGeosets) return 0;
    tModelGeoset& g = model->geosets[geoset];
    if (meshIndex < 0 || (uint32_t)meshIndex >= g.numMeshes) return 0;
    g.meshes[meshIndex] = *mesh;
    return 1;
}

// Checks that each face has what its geometry mode needs: no material allows at most
// GEOMETRY_NONE, an untextured one at most GEOMETRY_SOLID. This leans on the numeric order of the
// modes, and on the parser giving texture indices to textured faces alone.
int gfxModel_Validate(const tModel* model) {
    for (uint32_t g = 0; g < model->numGeosets; ++g)
        for (uint32_t m = 0; m < model->geosets[g].numMeshes; ++m) {
            const tModelMesh& mesh = model->geosets[g].meshes[m];
            for (uint32_t f = 0; f < mesh.numFaces; ++f) {
                const tFace& face = mesh.faces[f];
                if (!face.material && face.geometryMode > GEOMETRY_NONE) return 0;
                if (face.material && !(face.material->type & MATERIAL_TEXTURED) &&
                    face.geometryMode > GEOMETRY_SOLID)
                    return 0;
            }
        }
    return 1;
}

// Steps through the tree parent first without a stack or recursion. With children 1 and 2 under
// root 0, and 3 under 1, the order is 0, 1, 3, 2. A hidden node is passed over with its whole
// subtree, so hiding 1 leaves 0, 2. The root itself is not tested.
tModelNode* gfxModel_NextNode(tModelNode* root, tModelNode* node, const uint32_t* hidden) {
    auto visible = [&](tModelNode* n) {
        while (n && hidden && hidden[n->index]) n = n->nextSibling;
        return n;
    };
    if (tModelNode* child = visible(node->firstChild)) return child;
    // With no child left, climbs until an ancestor has a visible sibling. Stopping at root keeps
    // the walk out of root's own siblings, so any subtree can be walked.
    for (tModelNode* n = node; n && n != root; n = n->parent)
        if (tModelNode* sibling = visible(n->nextSibling)) return sibling;
    return nullptr;
}

// Recomputes radii, normals and depths, overwriting the values read from the file. Both radii look
// at geoset 0 alone, while normals are done for all geosets. It needs a filled model and returns 0
// without nodes or geosets.
int gfxModel_PostLoad(tModel* model) {
    if (!model->nodes || model->numGeosets == 0) return 0;
    // Mesh radii about their node origins, with a tenth to spare.
    tModelGeoset& g0 = model->geosets[0];
    for (uint32_t m = 0; m < g0.numMeshes; ++m) {
        tModelMesh& mesh = g0.meshes[m];
        float r = 0.0f;
        for (uint32_t v = 0; v < mesh.numVertices; ++v) {
            float d = gfxVector_Len3(&mesh.vertices[v]);
            if (d > r) r = d;
        }
        // A farthest vertex at distance 5 gives a radius of 5.5.
        mesh.radius = r + 0.1f * r;
    }

    // The model radius over the hierarchy at rest.
    auto* world =
        static_cast<tMatrix34*>(stdPlatform_pHS->memAlloc(sizeof(tMatrix34) * model->numNodes));
    if (!world) return 0;
    float r = 0.0f;
    tModelNode* root = &model->nodes[0];
    for (tModelNode* n = root; n; n = gfxModel_NextNode(root, n, nullptr)) {
        tMatrix34 local;
        gfxMatrix_BuildAnglesPos(&local, &n->rot, &n->pos);
        // The walk reaches a parent before its children, so the parent's entry in world is already
        // filled. Entries of nodes outside the walk stay uninitialized and are not read.
        const tMatrix34* parent = n != root ? &world[n->parent->index] : nullptr;
        gfxPuppet_PlaceNode(&world[n->index], n, &local, parent);
        if (tModelMesh* mesh = nodeMesh(model, 0, n))
            for (uint32_t v = 0; v < mesh->numVertices; ++v) {
                tVector3 p;
                gfxMatrix_TransformPoint(&p, &mesh->vertices[v], &world[n->index]);
                float d = gfxVector_Len3(&p);
                if (d > r) r = d;
            }
    }
    stdPlatform_pHS->memFree(world);
    model->radius = r + 0.1f * r;

    // Face normals from the first corner that is not flat, then vertex
    // normals as the mean of the faces that use each vertex.
    for (uint32_t g = 0; g < model->numGeosets; ++g)
        for (uint32_t m = 0; m < model->geosets[g].numMeshes; ++m) {
            tModelMesh& mesh = model->geosets[g].meshes[m];
            for (uint32_t f = 0; f < mesh.numFaces; ++f) {
                tFace& face = mesh.faces[f];
                uint32_t n = face.numVertices;
                // A face with fewer than three vertices has no plane and keeps the normal it came
                // with, as does one whose corners are all collinear.
                if (n < 3) continue;
                for (uint32_t k = 0; k < n; ++k) {
                    const tVector3* a = &mesh.vertices[face.vertexIndices[k]];
                    const tVector3* b = &mesh.vertices[face.vertexIndices[(k + 1) % n]];
                    // The previous corner, with n added first so that k = 0 does not wrap below
                    // zero: for n = 4 and k = 0, b is corner 1 and c is corner 3.
                    const tVector3* c = &mesh.vertices[face.vertexIndices[(k + n - 1) % n]];
                    if (gfxGeometry_IsCollinear(a, b, c)) continue;
                    gfxGeometry_FaceNormal(&face.normal, a, b, c);
                    break;
                }
            }
            // A face that names a vertex twice counts once.
            uint32_t used[MODEL_MAX_VERTICES] = {}, lastFace[MODEL_MAX_VERTICES];
            tVector3 sum[MODEL_MAX_VERTICES] = {};
            for (uint32_t f = 0; f < mesh.numFaces; ++f) {
                const tFace& face = mesh.faces[f];
                for (uint32_t k = 0; k < face.numVertices; ++k) {
                    uint32_t v = (uint32_t)face.vertexIndices[k];
                    // lastFace starts uninitialized and holds a value once used[v] is above zero,
                    // so the order of this test matters.
                    if (used[v] && lastFace[v] == f) continue;
                    gfxVector_Add3InPlace(&sum[v], &face.normal);
                    ++used[v];
                    lastFace[v] = f;
                }
            }
            for (uint32_t v = 0; v < mesh.numVertices; ++v) {
                if (used[v] == 0) {
                    // No face gives this vertex a direction, so it gets a fixed unit vector in
                    // place of a division by zero.
                    gfxVector_Set3(&mesh.vertexNormals[v], 1.0f, 0.0f, 0.0f);
                    continue;
                }
                gfxVector_Div3InPlace(&sum[v], (float)used[v]);
                gfxVector_Normalize3(&mesh.vertexNormals[v], &sum[v]);
            }
        }

    // The parser has already run this on a parsed model; parent links have not changed since, so
    // the depths come out the same.
    return countDepths(model) ? 1 : 0;
}

// Gives the model just when the thing has all its per-node arrays and the model has nodes, so
// callers can index them without further null checks. A null thing gives null.
tModel* gfxModel_OfThing(const tRenderThing* thing) {
    if (!thing || thing->type != RENDERTHING_MODEL || !thing->shown.model) return nullptr;
    if (!thing->nodeMatrices || !thing->nodeRotations || !thing->nodeHidden) return nullptr;
    tModel* model = thing->shown.model;
    return model->nodes && model->numNodes ? model : nullptr;
}

// Returns 0 for a thing without a usable model or for a node out of range, and then leaves out
// untouched.
int gfxModel_GetNodeMatrix(tRenderThing* thing, const tMatrix34* placement, int node,
                           tMatrix34* out) {
    tModel* model = gfxModel_OfThing(thing);
    if (!model || node < 0 || (uint32_t)node >= model->numNodes) return 0;
    // The matrices are rebuilt when the thing's stamp is not the current frame. While the stamp
    // matches, placement is ignored and the stored matrices are used.
    if (thing->frameStamp != gfxRender_GetFrameNumber())
        gfxPuppet_BuildNodeMatrices(thing, placement);
    *out = thing->nodeMatrices[node];
    return 1;
}
