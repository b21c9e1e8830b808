// ".3do" model files: text, one item a line. A header ("3DO 2.1"), the
// material list, the geometry (radius, insert offset, geosets of meshes:
// modes, vertices with intensities, texture vertices, vertex normals under a
// heading line, faces with "v,t" entries, face normals under a heading line)
// and the hierarchy (one line of links, offsets, angles and pivot a node).
// Heading lines are real lines: a '#' line would be skipped by readers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dg {

struct ThreeDoFace {
    int32_t material = -1;
    uint32_t flags = 0; // 1 two-sided, 2 translucent, 0x10 lighting capped
    int32_t geometryMode = 4, lightingMode = 3, textureMode = 0;
    float extraLight = 0;
    // Vertex and texture-vertex index; the second is written for every face
    // and dropped by readers for untextured materials.
    std::vector<std::array<int32_t, 2>> entries;
    std::array<float, 3> normal{};
    std::optional<int64_t> countOverride; // another count than entries.size()
};

struct ThreeDoMesh {
    std::string name = "mesh";
    float radius = 1;
    int32_t geometryMode = 4, lightingMode = 3, textureMode = 0;
    std::vector<std::array<float, 4>> vertices; // x, y, z, intensity
    std::vector<std::array<float, 2>> texVertices;
    std::vector<std::array<float, 3>> normals; // one per vertex
    std::vector<ThreeDoFace> faces;
    std::optional<int64_t> vertexCountOverride, texVertexCountOverride, faceCountOverride;
};

struct ThreeDoNode {
    uint32_t flags = 0; // 2: the mesh takes an ancestor's light
    uint32_t type = 0;  // matched against keyframe type masks
    int32_t mesh = -1, parent = -1, child = -1, sibling = -1, children = 0;
    std::array<float, 3> pos{}, rot{}, pivot{};
    std::string name = "node";
};

struct ThreeDoFile {
    std::vector<std::string> materials;
    float radius = 1;
    std::array<float, 3> insertOffset{};
    std::vector<std::vector<ThreeDoMesh>> geosets;
    std::vector<ThreeDoNode> nodes;
    std::optional<int64_t> materialCountOverride, geosetCountOverride, nodeCountOverride;
    bool crlf = false;
};

std::string threeDoText(const ThreeDoFile& model);
int writeThreeDo(const std::string& path, const ThreeDoFile& model);

// Fills every node's child, sibling and child count from the parents, the
// children in node order.
void threeDoLinkNodes(ThreeDoFile& model);

// Broken forms of a model that a reader must refuse, each with what is wrong
// with it: cut files, counts one past their limits or negative, indices
// outside what they index, and hierarchies that are no tree. The model needs
// a textured first face (a material with texture vertices) in its first mesh
// and at least two nodes.
struct ThreeDoBroken {
    std::string what;
    std::string text;
};
std::vector<ThreeDoBroken> threeDoBrokenForms(const ThreeDoFile& model);

} // namespace dg
