/*
 * Prints a model as 3DO text and derives broken variants of that text. The printer checks nothing
 * and writes links, indices and counts as the fields hold them, which is what lets
 * threeDoBrokenForms damage a copy of the model and print it the same way. Node links are not
 * worked out while printing: call threeDoLinkNodes after setting the parents and before writing,
 * unless the links are filled in by hand.
 */
#include "dg3do.h"

#include <cstdio>
#include <functional>

#include "dgBytes.h"

namespace dg {

namespace {

// An override changes only the number printed, not the lines after it: three materials with an
// override of -1 give "MATERIALS -1" and still three material lines.
long long countOf(const std::optional<int64_t>& override, size_t size) {
    return (long long) override.value_or((int64_t)size);
}

} // namespace

std::string threeDoText(const ThreeDoFile& model) {
    std::string out;
    const char* eol = model.crlf ? "\r\n" : "\n";
    // Shared by putf and the face loop. snprintf cuts anything past 1023 characters, so a very
    // long name loses its end and whatever follows it on the line.
    char line[1024];
    auto put = [&](const char* text) { (out += text) += eol; };
    // The arguments go straight to snprintf, so each must fit its format and a std::string has to
    // be passed as c_str().
    auto putf = [&](const char* format, auto... args) {
        snprintf(line, sizeof line, format, args...);
        put(line);
    };
    put("# MODEL made by the project's data writer");
    put("");
    put("SECTION: HEADER");
    put("3DO 2.1");
    put("");
    put("SECTION: MODELRESOURCE");
    put("# Materials");
    putf("MATERIALS %lld", countOf(model.materialCountOverride, model.materials.size()));
    for (size_t i = 0; i < model.materials.size(); ++i)
        putf("%6zu: %s", i, model.materials[i].c_str());
    put("");
    put("SECTION: GEOMETRYDEF");
    putf("RADIUS %.6f", model.radius);
    putf("INSERT OFFSET %.6f %.6f %.6f", model.insertOffset[0], model.insertOffset[1],
         model.insertOffset[2]);
    putf("GEOSETS %lld", countOf(model.geosetCountOverride, model.geosets.size()));
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        put("");
        putf("GEOSET %zu", g);
        putf("MESHES %zu", model.geosets[g].size());
        for (size_t m = 0; m < model.geosets[g].size(); ++m) {
            const ThreeDoMesh& mesh = model.geosets[g][m];
            put("");
            putf("MESH %zu", m);
            putf("NAME %s", mesh.name.c_str());
            putf("RADIUS %.6f", mesh.radius);
            putf("GEOMETRYMODE %d", mesh.geometryMode);
            putf("LIGHTINGMODE %d", mesh.lightingMode);
            putf("TEXTUREMODE %d", mesh.textureMode);
            put("");
            putf("VERTICES %lld", countOf(mesh.vertexCountOverride, mesh.vertices.size()));
            put("# num:     x         y         z         i");
            for (size_t i = 0; i < mesh.vertices.size(); ++i) {
                const auto& v = mesh.vertices[i];
                putf("%5zu: %10.6f %10.6f %10.6f %10.6f", i, v[0], v[1], v[2], v[3]);
            }
            put("");
            putf("TEXTURE VERTICES %lld",
                 countOf(mesh.texVertexCountOverride, mesh.texVertices.size()));
            for (size_t i = 0; i < mesh.texVertices.size(); ++i)
                putf("%5zu: %10.6f %10.6f", i, mesh.texVertices[i][0], mesh.texVertices[i][1]);
            put("");
            // This heading has no count, so a list of normals that is longer or shorter than the
            // vertex list does not show in the text.
            put("VERTEX NORMALS");
            for (size_t i = 0; i < mesh.normals.size(); ++i) {
                const auto& n = mesh.normals[i];
                putf("%5zu: %10.6f %10.6f %10.6f", i, n[0], n[1], n[2]);
            }
            put("");
            putf("FACES %lld", countOf(mesh.faceCountOverride, mesh.faces.size()));
            put("#  num:  material   type  geo  light   tex  extralight  verts");
            for (size_t i = 0; i < mesh.faces.size(); ++i) {
                const ThreeDoFace& f = mesh.faces[i];
                std::string text;
                // A face can have any number of entries, so its line grows in a string instead of
                // the fixed buffer. The buffer is copied out before each entry overwrites it; the
                // entry {4, 7} adds "   4,  7".
                snprintf(line, sizeof line, "%5zu: %4d  0x%04x %4d %4d %4d %10.6f %4lld", i,
                         f.material, f.flags, f.geometryMode, f.lightingMode, f.textureMode,
                         f.extraLight, countOf(f.countOverride, f.entries.size()));
                text = line;
                for (const auto& e : f.entries) {
                    snprintf(line, sizeof line, " %3d,%3d", e[0], e[1]);
                    text += line;
                }
                put(text.c_str());
            }
            put("");
            put("FACE NORMALS");
            // Runs over the faces themselves, so there is one normal for each face written,
            // whatever the count override says.
            for (size_t i = 0; i < mesh.faces.size(); ++i) {
                const auto& n = mesh.faces[i].normal;
                putf("%5zu: %10.6f %10.6f %10.6f", i, n[0], n[1], n[2]);
            }
        }
    }
    put("");
    put("SECTION: HIERARCHYDEF");
    putf("HIERARCHY NODES %lld", countOf(model.nodeCountOverride, model.nodes.size()));
    put("# num: flags type mesh parent child sibling children x y z pitch yaw roll "
        "pivotx pivoty pivotz name");
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const ThreeDoNode& n = model.nodes[i];
        putf("%4zu: 0x%04x 0x%05x %4d %4d %4d %4d %4d %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f "
             "%10.6f %10.6f %10.6f %s",
             i, n.flags, n.type, n.mesh, n.parent, n.child, n.sibling, n.children, n.pos[0],
             n.pos[1], n.pos[2], n.rot[0], n.rot[1], n.rot[2], n.pivot[0], n.pivot[1], n.pivot[2],
             n.name.c_str());
    }
    return out;
}

int writeThreeDo(const std::string& path, const ThreeDoFile& model) {
    return writeFile(path, threeDoText(model));
}

void threeDoLinkNodes(ThreeDoFile& model) {
    // Old links are cleared first, so the function can be run again after parents change.
    for (ThreeDoNode& n : model.nodes) {
        n.child = n.sibling = -1;
        n.children = 0;
    }
    // Remembering the last child saves walking the sibling chain. With parents -1, 0, 0, node 1
    // becomes the child of node 0, node 2 becomes the sibling of node 1, and node 0 ends with 2
    // children.
    std::vector<int32_t> last(model.nodes.size(), -1); // last child linked per node
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        int32_t p = model.nodes[i].parent;
        // A root, or a node whose parent is out of range, is passed over silently and linked to
        // nothing; several roots are not made siblings.
        if (p < 0 || (size_t)p >= model.nodes.size()) continue;
        if (last[p] < 0)
            model.nodes[p].child = (int32_t)i;
        else
            model.nodes[last[p]].sibling = (int32_t)i;
        last[p] = (int32_t)i;
        ++model.nodes[p].children;
    }
}

std::vector<ThreeDoBroken> threeDoBrokenForms(const ThreeDoFile& model) {
    std::vector<ThreeDoBroken> out;
    // Each change is made on a fresh copy, so a form carries its own damage and none from the
    // forms before it.
    auto edit = [&](const char* what, const std::function<void(ThreeDoFile&)>& change) {
        ThreeDoFile f = model;
        change(f);
        out.push_back({what, threeDoText(f)});
    };
    // The return type is spelled out because a plain lambda would return a copy and the edits
    // would be lost. The model must have a mesh in its first geoset, and that mesh's first face
    // needs three entries, as entries[2] is written below.
    auto mesh0 = [](ThreeDoFile& f) -> ThreeDoMesh& { return f.geosets[0][0]; };

    // Cut: in the header, in the materials, inside a mesh, inside the nodes.
    std::string whole = threeDoText(model);
    // The cut is a byte position rounded down: a text of 1000 bytes cut at 0.5 keeps the first
    // 500, even if that ends in the middle of a line.
    for (double at : {0.02, 0.1, 0.5, 0.97}) {
        char what[48];
        snprintf(what, sizeof what, "cut at %.0f%%", at * 100);
        out.push_back({what, whole.substr(0, (size_t)(whole.size() * at))});
    }

    // One past each limit, and counts below them.
    edit("513 vertices", [&](ThreeDoFile& f) {
        // The normals are resized with the vertices, so the two lists still agree and the vertex
        // limit alone is broken.
        ThreeDoMesh& m = mesh0(f);
        m.vertices.resize(513, {0, 0, 0, 0});
        m.normals.resize(513, {1, 0, 0});
    });
    edit("769 texture vertices", [&](ThreeDoFile& f) { mesh0(f).texVertices.resize(769); });
    edit("513 faces", [&](ThreeDoFile& f) {
        ThreeDoMesh& m = mesh0(f);
        // Repeating the first face keeps the added ones as valid as it is, leaving the number of
        // faces as the fault.
        m.faces.resize(513, m.faces[0]);
    });
    edit("25 face vertices", [&](ThreeDoFile& f) {
        ThreeDoFace& face = mesh0(f).faces[0];
        face.entries.resize(25, face.entries[0]);
    });
    edit("face without vertices", [&](ThreeDoFile& f) { mesh0(f).faces[0].entries.clear(); });
    edit("five geosets", [&](ThreeDoFile& f) { f.geosets.resize(5, f.geosets[0]); });
    edit("no geosets", [&](ThreeDoFile& f) { f.geosets.clear(); });
    edit("negative geosets", [&](ThreeDoFile& f) { f.geosetCountOverride = -1; });
    edit("no nodes", [&](ThreeDoFile& f) { f.nodes.clear(); });
    edit("negative nodes", [&](ThreeDoFile& f) { f.nodeCountOverride = -1; });
    edit("negative materials", [&](ThreeDoFile& f) { f.materialCountOverride = -1; });
    edit("more materials than lines", [&](ThreeDoFile& f) { f.materialCountOverride = 1 << 30; });
    edit("more nodes than lines", [&](ThreeDoFile& f) { f.nodeCountOverride = 1 << 30; });
    edit("negative vertices", [&](ThreeDoFile& f) { mesh0(f).vertexCountOverride = -1; });
    edit("negative faces", [&](ThreeDoFile& f) { mesh0(f).faceCountOverride = -1; });
    // The child count is a plain field printed as it is, so it needs no override.
    edit("negative child count", [&](ThreeDoFile& f) { f.nodes[0].children = -1; });

    // Indices outside what they index.
    edit("face material at the count",
         [&](ThreeDoFile& f) { mesh0(f).faces[0].material = (int32_t)f.materials.size(); });
    // -1 is the default for a face with no material, so -2 is the nearest negative value that is
    // wrong. The node links below use -2 for the same reason.
    edit("face material -2", [&](ThreeDoFile& f) { mesh0(f).faces[0].material = -2; });
    // Valid indices end at size - 1: with 8 vertices this writes 8, the first one outside.
    edit("face vertex at the count", [&](ThreeDoFile& f) {
        mesh0(f).faces[0].entries[1][0] = (int32_t)mesh0(f).vertices.size();
    });
    edit("face vertex -1", [&](ThreeDoFile& f) { mesh0(f).faces[0].entries[0][0] = -1; });
    edit("face texture vertex at the count", [&](ThreeDoFile& f) {
        mesh0(f).faces[0].entries[2][1] = (int32_t)mesh0(f).texVertices.size();
    });
    edit("node parent at the count",
         [&](ThreeDoFile& f) { f.nodes[1].parent = (int32_t)f.nodes.size(); });
    edit("node child -2", [&](ThreeDoFile& f) { f.nodes[0].child = -2; });
    edit("node sibling at the count",
         [&](ThreeDoFile& f) { f.nodes[1].sibling = (int32_t)f.nodes.size(); });
    edit("node mesh -2", [&](ThreeDoFile& f) { f.nodes[0].mesh = -2; });
    edit("material with a folder", [&](ThreeDoFile& f) { f.materials[0] = "../mat/x.mat"; });

    // Hierarchies that are no tree.
    edit("a parent cycle", [&](ThreeDoFile& f) {
        // Closes a cycle when node 1 already has node 0 as its parent. Relinking makes children,
        // siblings and counts agree with the new parents, so the cycle itself is what a reader has
        // to notice.
        f.nodes[0].parent = 1;
        threeDoLinkNodes(f);
    });
    // The links are left alone here, so the former parent still lists node 1 among its children.
    edit("a node its own parent", [&](ThreeDoFile& f) { f.nodes[1].parent = 1; });
    edit("a first child of another parent", [&](ThreeDoFile& f) {
        // Node 0 keeps its own parent field, so the two directions disagree, while the count of 1
        // matches the one child named.
        f.nodes[1].child = 0;
        f.nodes[1].children = 1;
    });
    edit("a sibling of another parent", [&](ThreeDoFile& f) { f.nodes[1].sibling = 0; });
    edit("a sibling cycle", [&](ThreeDoFile& f) {
        // Node 1 becomes its own sibling, so following siblings from it never reaches -1. Its
        // parent is used as an index on the next line and must therefore be a real node.
        f.nodes[1].sibling = 1;
        f.nodes[f.nodes[1].parent].children = 3;
    });
    return out;
}

} // namespace dg
