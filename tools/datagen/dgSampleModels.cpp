// The sample models and the figure's walk.
#include <array>
#include <cmath>
#include <initializer_list>

#include "dgSample.h"

namespace dg {

namespace {

using Vec = std::array<float, 3>;

Vec sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec unit(const Vec& v) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return len > 0 ? Vec{v[0] / len, v[1] / len, v[2] / len} : v;
}

// A polygon of the mesh, its corners counter-clockwise seen from the side
// it faces, with a texture vertex each (none for untextured faces).
void addFace(ThreeDoMesh& mesh, const std::vector<Vec>& corners,
             const std::vector<std::array<float, 2>>& uvs, int32_t material, int32_t geometryMode,
             int32_t lightingMode = 3) {
    ThreeDoFace face;
    face.material = material;
    face.geometryMode = geometryMode;
    face.lightingMode = lightingMode;
    face.textureMode = 1;
    const Vec n = unit(cross(sub(corners[1], corners[0]), sub(corners.back(), corners[0])));
    face.normal = n;
    for (size_t k = 0; k < corners.size(); ++k) {
        auto v = (int32_t)mesh.vertices.size();
        mesh.vertices.push_back({corners[k][0], corners[k][1], corners[k][2], 0.0f});
        mesh.normals.push_back(n);
        int32_t t = 0;
        if (!uvs.empty()) {
            t = (int32_t)mesh.texVertices.size();
            mesh.texVertices.push_back(uvs[k]);
        }
        face.entries.push_back({v, t});
    }
    mesh.faces.push_back(face);
}

float distance(const Vec& a, const Vec& b) {
    const Vec d = sub(a, b);
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A box of six quads with their own corners, each wound counter-clockwise
// seen from outside. Textured boxes get `texelsPerUnit` texels per unit of
// each side; untextured ones no texture vertices. Lighting mode 0 draws it
// full bright.
void addBox(ThreeDoMesh& mesh, Vec lo, Vec hi, int32_t material, float texelsPerUnit,
            int32_t geometryMode, int32_t lightingMode = 3) {
    const Vec c[8] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]},
                      {lo[0], hi[1], lo[2]}, {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]},
                      {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
    // Corner numbers of each side, counter-clockwise from outside, starting
    // at the bottom left as seen.
    const int sides[6][4] = {{0, 1, 5, 4},  // front (-y)
                             {1, 2, 6, 5},  // right (+x)
                             {2, 3, 7, 6},  // back (+y)
                             {3, 0, 4, 7},  // left (-x)
                             {4, 5, 6, 7},  // top (+z)
                             {3, 2, 1, 0}}; // bottom (-z)
    for (const auto& side : sides) {
        std::vector<Vec> p;
        for (int k : side) p.push_back(c[k]);
        std::vector<std::array<float, 2>> uvs;
        if (texelsPerUnit > 0) {
            // Texture v runs down the picture, so the top edge of a side is
            // v 0.
            const float w = distance(p[1], p[0]) * texelsPerUnit;
            const float h = distance(p[3], p[0]) * texelsPerUnit;
            uvs = {{0, h}, {w, h}, {w, 0}, {0, 0}};
        }
        addFace(mesh, p, uvs, material, geometryMode, lightingMode);
    }
}

// An upright prism of `sides` sides about the z axis from z0 to z1, its
// texture wrapped once round it (`texWidth` texels) and `texHeight` high;
// the ends untextured in the cel's colour.
void addPrism(ThreeDoMesh& mesh, float radius, float z0, float z1, int sides, int32_t material,
              float texWidth, float texHeight) {
    std::vector<Vec> ring;
    for (int k = 0; k < sides; ++k) {
        const double a = 6.283185307179586 * (k + 0.5) / sides;
        ring.push_back({(float)(radius * std::cos(a)), (float)(radius * std::sin(a)), 0.0f});
    }
    for (int k = 0; k < sides; ++k) {
        const Vec& a = ring[k];
        const Vec& b = ring[(k + 1) % sides];
        const float u0 = texWidth * k / sides, u1 = texWidth * (k + 1) / sides;
        addFace(mesh, {{a[0], a[1], z0}, {b[0], b[1], z0}, {b[0], b[1], z1}, {a[0], a[1], z1}},
                {{u0, texHeight}, {u1, texHeight}, {u1, 0}, {u0, 0}}, material, 4);
    }
    std::vector<Vec> top, bottom;
    for (int k = 0; k < sides; ++k) {
        top.push_back({ring[k][0], ring[k][1], z1});
        bottom.push_back({ring[sides - 1 - k][0], ring[sides - 1 - k][1], z0});
    }
    addFace(mesh, top, {}, material, 3);
    addFace(mesh, bottom, {}, material, 3);
}

float length(const std::array<float, 4>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Mesh radii about their origins and the model radius at rest, a tenth to
// spare; the meshes of these models sit in model space at rest.
void setRadii(ThreeDoFile& model) {
    float all = 0;
    for (auto& geoset : model.geosets)
        for (ThreeDoMesh& mesh : geoset) {
            float r = 0;
            for (const auto& v : mesh.vertices) r = std::fmax(r, length(v));
            mesh.radius = r * 1.1f;
            all = std::fmax(all, r);
        }
    model.radius = all * 1.1f;
}

ThreeDoMesh meshNamed(const char* name, int32_t geometryMode) {
    ThreeDoMesh m;
    m.name = name;
    m.geometryMode = geometryMode;
    m.lightingMode = 3;
    m.textureMode = 1;
    return m;
}

// A model of one mesh on one node, named after the mesh.
ThreeDoFile oneNode(std::vector<std::string> materials, const ThreeDoMesh& mesh) {
    ThreeDoFile model;
    model.materials = std::move(materials);
    model.geosets = {{mesh}};
    ThreeDoNode node;
    node.mesh = 0;
    node.name = mesh.name;
    model.nodes = {node};
    setRadii(model);
    return model;
}

} // namespace

ThreeDoFile sampleCrate() {
    // Half a unit a side about the crate's centre, so that it rests on the
    // floor where the crate's sphere does.
    ThreeDoMesh box = meshNamed("crate", 4);
    addBox(box, {-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}, 0, 128.0f, 4);
    ThreeDoFile model = oneNode({"crate.mat"}, box);
    model.insertOffset = {0, 0, 0.25f};
    return model;
}

ThreeDoFile sampleDefaultModel() {
    ThreeDoMesh box = meshNamed("dflt", 3);
    box.textureMode = 0;
    addBox(box, {-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}, 0, 0.0f, 3);
    return oneNode({"dflt.mat"}, box);
}

ThreeDoFile sampleDoor() {
    ThreeDoFile model;
    model.materials = {"door.mat", "doorknob.mat"};
    // A door's leaf 1.3 wide from -1.0 to 0.3 along y, across its origin,
    // a tenth thick, standing from half a unit below the origin to two above,
    // its handle near the edge at +y. Near: the riveted leaf and the handle;
    // far: a plain leaf, and the handle's mesh is beyond what the far geoset
    // holds.
    const Vec lo = {-0.05f, -1.0f, -0.5f}, hi = {0.05f, 0.3f, 2.0f};
    ThreeDoMesh slab = meshNamed("slab", 4);
    addBox(slab, lo, hi, 0, 64.0f, 4);
    ThreeDoMesh handle = meshNamed("handle", 3);
    addBox(handle, {-0.12f, 0.16f, 0.6f}, {0.12f, 0.24f, 0.68f}, 1, 0.0f, 3);
    // The far leaf keeps its texture vertices: its material is textured,
    // though it is drawn solid in the cel's colour.
    ThreeDoMesh farSlab = meshNamed("slab", 3);
    farSlab.lightingMode = 2;
    addBox(farSlab, lo, hi, 0, 64.0f, 3);
    model.geosets = {{slab, handle}, {farSlab}};
    ThreeDoNode door, knob;
    door.mesh = 0;
    door.name = "door";
    knob.mesh = 1;
    knob.parent = 0;
    knob.name = "handle";
    model.nodes = {door, knob};
    threeDoLinkNodes(model);
    setRadii(model);
    return model;
}

ThreeDoFile sampleMedkit() {
    // A flat case a quarter of a unit across, resting on the floor under an
    // item's sphere of a tenth; the cross on top, its bar down the sides.
    ThreeDoMesh box = meshNamed("case", 4);
    addBox(box, {-0.12f, -0.12f, -0.1f}, {0.12f, 0.12f, 0.02f}, 0, 32.0f / 0.24f, 4);
    return oneNode({"medkit.mat"}, box);
}

ThreeDoFile sampleLift() {
    // A block a unit a side round the lift's sphere, chequer plate with
    // warning stripes.
    ThreeDoMesh block = meshNamed("platform", 4);
    addBox(block, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0, 64.0f, 4);
    return oneNode({"lift.mat"}, block);
}

ThreeDoFile sampleBarrel() {
    // An eight-sided drum 0.4 high inside the barrel's sphere of 0.2.
    ThreeDoMesh drum = meshNamed("drum", 4);
    addPrism(drum, 0.18f, -0.2f, 0.2f, 8, 0, 32.0f, 64.0f);
    return oneNode({"barrel.mat"}, drum);
}

ThreeDoFile sampleLamp() {
    // A standing lamp from the floor (0.3 below its centre): a foot, a pole
    // and a shade that shines, drawn full bright.
    ThreeDoMesh lamp = meshNamed("lamp", 3);
    addBox(lamp, {-0.1f, -0.1f, -0.3f}, {0.1f, 0.1f, -0.26f}, 0, 0.0f, 3);
    addBox(lamp, {-0.02f, -0.02f, -0.26f}, {0.02f, 0.02f, 0.25f}, 0, 0.0f, 3);
    addBox(lamp, {-0.12f, -0.12f, 0.25f}, {0.12f, 0.12f, 0.45f}, 1, 0.0f, 3, 0);
    return oneNode({"lamp.mat", "lampglow.mat"}, lamp);
}

namespace {

// The figure's parts as drawn for a person 1.75 tall: the joint each turns
// about (feet at z 0, facing +y), its parent, node type, and its box.
struct Part {
    const char* name;
    int32_t parent;
    uint32_t type;
    Vec joint, lo, hi;
    bool textured;
};

constexpr uint32_t kHips = 0x1, kTorso = 0x2, kHead = 0x4, kArms = 0x8, kLegs = 0x10;

const Part kTallParts[] = {
    {"hips", -1, kHips, {0, 0, 0.95f}, {-0.15f, -0.1f, 0.85f}, {0.15f, 0.1f, 1.0f}, true},
    {"torso", 0, kTorso, {0, 0, 1.0f}, {-0.18f, -0.1f, 1.0f}, {0.18f, 0.1f, 1.45f}, true},
    {"head", 1, kHead, {0, 0, 1.47f}, {-0.1f, -0.1f, 1.5f}, {0.1f, 0.12f, 1.75f}, true},
    {"leftarm",
     1,
     kArms,
     {-0.24f, 0, 1.42f},
     {-0.29f, -0.05f, 0.85f},
     {-0.19f, 0.05f, 1.42f},
     false},
    {"rightarm", 1, kArms, {0.24f, 0, 1.42f}, {0.19f, -0.05f, 0.85f}, {0.29f, 0.05f, 1.42f}, false},
    {"leftleg",
     0,
     kLegs,
     {-0.09f, 0, 0.88f},
     {-0.15f, -0.06f, 0.5f},
     {-0.03f, 0.06f, 0.88f},
     false},
    {"rightleg", 0, kLegs, {0.09f, 0, 0.88f}, {0.03f, -0.06f, 0.5f}, {0.15f, 0.06f, 0.88f}, false},
    {"leftshin", 5, kLegs, {-0.09f, 0, 0.5f}, {-0.14f, -0.05f, 0.0f}, {-0.04f, 0.16f, 0.5f}, false},
    {"rightshin", 6, kLegs, {0.09f, 0, 0.5f}, {0.04f, -0.05f, 0.0f}, {0.14f, 0.16f, 0.5f}, false},
};
constexpr int kNumParts = (int)(sizeof kTallParts / sizeof kTallParts[0]);

// The figure stands 1.9 tall, its feet on the floor: the model's origin is
// the centre of the thing that shows it, which its template keeps at its
// hips (height 0.9), and the eye its eye offset sets is in its head.
constexpr float kFigureScale = kSampleFigureHeight / 1.75f;
constexpr float kFeetBelowCentre = kSampleBodyHeight;

Vec figurePoint(Vec v) {
    return {v[0] * kFigureScale, v[1] * kFigureScale, v[2] * kFigureScale - kFeetBelowCentre};
}

std::array<Part, kNumParts> figureParts() {
    std::array<Part, kNumParts> parts{};
    for (int i = 0; i < kNumParts; ++i) {
        Part p = kTallParts[i];
        p.joint = figurePoint(p.joint);
        p.lo = figurePoint(p.lo);
        p.hi = figurePoint(p.hi);
        parts[i] = p;
    }
    return parts;
}

const std::array<Part, kNumParts> kParts = figureParts();

Vec restPos(int i) {
    const Part& p = kParts[i];
    return p.parent < 0 ? p.joint : sub(p.joint, kParts[p.parent].joint);
}

// A node turning about its pitch axis through the (frame, pitch) stops, the
// last turning back to the first at the end of `frames`; a stop may carry
// a yaw as well.
KeyNode turningAt(int node, const char* name, Vec pos, int frames,
                  std::vector<std::pair<float, float>> pitches, std::vector<float> yaws) {
    KeyNode n;
    n.number = node;
    n.mesh = name;
    for (size_t i = 0; i < pitches.size(); ++i) {
        KeyEntry e;
        e.frame = pitches[i].first;
        e.flags = 2;
        e.pos = pos;
        const float yaw = i < yaws.size() ? yaws[i] : 0.0f;
        const float nextYaw = yaws.empty() ? 0.0f : i + 1 < yaws.size() ? yaws[i + 1] : yaws[0];
        e.rot = {pitches[i].second, yaw, 0};
        const auto& next = i + 1 < pitches.size() ? pitches[i + 1] : pitches[0];
        float span = (i + 1 < pitches.size() ? next.first : (float)frames) - e.frame;
        e.drot = {(next.second - e.rot[0]) / span, (nextYaw - yaw) / span, 0};
        n.entries.push_back(e);
    }
    return n;
}

KeyNode turning(int node, int frames, std::vector<std::pair<float, float>> pitches,
                std::vector<float> yaws = {}) {
    return turningAt(node, kParts[node].name, restPos(node), frames, std::move(pitches),
                     std::move(yaws));
}

} // namespace

ThreeDoFile sampleFigure() {
    ThreeDoFile model;
    model.materials = {"noise.mat", "dflt.mat"};
    std::vector<ThreeDoMesh> meshes;
    for (int i = 0; i < kNumParts; ++i) {
        const Part& p = kParts[i];
        ThreeDoMesh mesh = meshNamed(p.name, p.textured ? 4 : 3);
        addBox(mesh, p.lo, p.hi, p.textured ? 0 : 1, p.textured ? 128.0f : 0.0f,
               p.textured ? 4 : 3);
        meshes.push_back(mesh);

        // Each mesh sits in model space; the pivot takes its joint to the
        // node's origin, and the node stands at its joint from the parent's.
        ThreeDoNode node;
        node.name = p.name;
        node.mesh = i;
        node.type = p.type;
        node.parent = p.parent;
        node.pos = restPos(i);
        node.pivot = {0.0f - p.joint[0], 0.0f - p.joint[1], 0.0f - p.joint[2]};
        // The head takes the torso's light.
        if (p.type == kHead) node.flags = 0x2;
        model.nodes.push_back(node);
    }
    model.geosets = {meshes};
    threeDoLinkNodes(model);
    setRadii(model);
    return model;
}

KeyFile sampleFigureWalk() {
    // A two-second stride: thighs swing 25 degrees either way, the arms
    // against them, each knee bends while its leg swings forward, and the
    // hips dip at each footfall. Markers at the footfalls.
    KeyFile key;
    key.type = kArms | kLegs;
    key.frames = 32;
    key.fps = 16.0f;
    key.joints = kNumParts;
    key.markerSection = true;
    key.markers = {{0.0f, 1}, {16.0f, 2}};

    KeyNode hips;
    hips.number = 0;
    hips.mesh = "hips";
    for (float f : {0.0f, 8.0f, 16.0f, 24.0f}) {
        KeyEntry e;
        e.frame = f;
        e.flags = 1;
        e.pos = restPos(0);
        bool down = f == 0.0f || f == 16.0f;
        const float dip = 0.03f * kFigureScale;
        e.pos[2] += down ? -dip : 0.0f;
        e.dpos = {0, 0, (down ? dip : -dip) / 8.0f};
        hips.entries.push_back(e);
    }
    key.nodes = {
        hips,
        turning(3, 32, {{0, -20}, {16, 20}}),         // left arm
        turning(4, 32, {{0, 20}, {16, -20}}),         // right arm
        turning(5, 32, {{0, 25}, {16, -25}}),         // left thigh
        turning(6, 32, {{0, -25}, {16, 25}}),         // right thigh
        turning(7, 32, {{0, 0}, {16, 0}, {24, -45}}), // left knee
        turning(8, 32, {{0, 0}, {8, -45}, {16, 0}}),  // right knee
    };
    return key;
}

std::vector<SampleFile> sampleModels() {
    return {{"3do/dflt.3do", threeDoText(sampleDefaultModel())},
            {"3do/crate.3do", threeDoText(sampleCrate())},
            {"3do/door.3do", threeDoText(sampleDoor())},
            {"3do/medkit.3do", threeDoText(sampleMedkit())},
            {"3do/lift.3do", threeDoText(sampleLift())},
            {"3do/barrel.3do", threeDoText(sampleBarrel())},
            {"3do/lamp.3do", threeDoText(sampleLamp())},
            {"3do/figure.3do", threeDoText(sampleFigure())},
            {"3do/key/figure.key", keyText(sampleFigureWalk())}};
}

} // namespace dg

namespace dg {

KeyFile sampleFigureStand() {
    // Breathing: the torso leans a little and back, the arms hang.
    KeyFile key;
    key.type = kTorso | kArms | kLegs;
    key.frames = 16;
    key.fps = 8.0f;
    key.joints = kNumParts;
    key.nodes = {turning(1, 16, {{0, 0}, {8, 3}}),  turning(3, 16, {{0, 0}, {8, -3}}),
                 turning(4, 16, {{0, 0}, {8, -3}}), turning(5, 16, {{0, 0}}),
                 turning(6, 16, {{0, 0}}),          turning(7, 16, {{0, 0}}),
                 turning(8, 16, {{0, 0}})};
    return key;
}

KeyFile sampleFigureRun() {
    // A one-second stride, wider than the walk, the torso leaning in; run
    // footfall markers 8 and 9.
    KeyFile key;
    key.type = kTorso | kArms | kLegs;
    key.frames = 16;
    key.fps = 16.0f;
    key.joints = kNumParts;
    key.markerSection = true;
    key.markers = {{0.0f, 8}, {8.0f, 9}};
    key.nodes = {
        turning(1, 16, {{0, 12}}),
        turning(3, 16, {{0, -40}, {8, 40}}),
        turning(4, 16, {{0, 40}, {8, -40}}),
        turning(5, 16, {{0, 40}, {8, -40}}),
        turning(6, 16, {{0, -40}, {8, 40}}),
        turning(7, 16, {{0, 0}, {8, 0}, {12, -70}}),
        turning(8, 16, {{0, 0}, {4, -70}, {8, 0}}),
    };
    return key;
}

KeyFile sampleFigureFire() {
    // The right arm comes up level, the shot at frame 6 (the AI's fire
    // marker), and down again.
    KeyFile key;
    key.type = kArms;
    key.frames = 12;
    key.fps = 12.0f;
    key.joints = kNumParts;
    key.markerSection = true;
    key.markers = {{6.0f, 3}};
    key.nodes = {turning(4, 12, {{0, 0}, {4, 90}, {8, 90}})};
    return key;
}

KeyFile sampleFigureDeath() {
    // Knees give, then the body falls back; it lies still on the last
    // frame, where the corpse hits the ground (marker 10).
    KeyFile key;
    key.type = kHips | kTorso | kHead | kArms | kLegs;
    key.frames = 24;
    key.fps = 16.0f;
    key.joints = kNumParts;
    key.markerSection = true;
    key.markers = {{23.0f, 10}};
    KeyNode hips;
    hips.number = 0;
    hips.mesh = "hips";
    for (auto [frame, drop, pitch] :
         {std::array<float, 3>{0, 0, 0}, {8, 0.3f, 0}, {23, 0.8f, -85}}) {
        KeyEntry e;
        e.frame = frame;
        e.pos = restPos(0);
        e.pos[2] -= drop * kFigureScale;
        e.rot = {pitch, 0, 0};
        hips.entries.push_back(e);
    }
    key.nodes = {hips, turning(5, 24, {{0, 0}, {8, 60}, {23, 10}}),
                 turning(6, 24, {{0, 0}, {8, 60}, {23, 10}}),
                 turning(7, 24, {{0, 0}, {8, -90}, {23, -5}}),
                 turning(8, 24, {{0, 0}, {8, -90}, {23, -5}})};
    return key;
}

KeyFile sampleFigureFidget() {
    // A look to either side and back, played once.
    KeyFile key;
    key.type = kHead;
    key.frames = 24;
    key.fps = 12.0f;
    key.joints = kNumParts;
    key.nodes = {turning(2, 24, {{0, 0}, {6, 0}, {12, 0}, {18, 0}}, {0, 40, 0, -40})};
    return key;
}

PupFile sampleWalkerPuppet() {
    auto line = [](const char* submode, const char* key, uint32_t flags, int low, int high) {
        return PupEntry{submode, key, flags, low, high, ""};
    };
    PupMode land;
    land.row = 0;
    land.entries = {
        line("stand", "figstand.key", 0, 0, 1),      line("walk", "figure.key", 0, 1, 2),
        line("run", "figrun.key", 0, 1, 2),          line("walkback", "figure.key", 0, 1, 2),
        line("strafeleft", "figure.key", 0, 1, 2),   line("straferight", "figure.key", 0, 1, 2),
        line("turnleft", "figstand.key", 0, 0, 1),   line("turnright", "figstand.key", 0, 0, 1),
        line("drop", "figstand.key", 0, 0, 1),       line("fall", "figstand.key", 0, 0, 1),
        line("fire", "figfire.key", 0x20, 2, 3),     line("death", "figdeath.key", 0x14, 5, 5),
        line("death2", "figdeath.key", 0x14, 5, 5),  line("fidget", "figfidget.key", 0x2, 1, 2),
        line("fidget2", "figfidget.key", 0x2, 1, 2),
    };
    // Armed and swimming rows move alike.
    PupMode armed;
    armed.row = 1;
    armed.basedOn = 0;
    PupMode swimming;
    swimming.row = 3;
    swimming.basedOn = 0;
    swimming.entries = {line("stand", "figfidget.key", 0, 0, 1)};
    PupFile f;
    f.modes = {land, armed, swimming};
    // The head and the torso turn with the head angles; what it holds is
    // drawn at the right arm.
    f.joints = {{1, 2}, {2, 1}, {3, 4}, {4, 3}};
    return f;
}

std::vector<SampleFile> sampleAnimation() {
    return {{"3do/key/figstand.key", keyText(sampleFigureStand())},
            {"3do/key/figrun.key", keyText(sampleFigureRun())},
            {"3do/key/figfire.key", keyText(sampleFigureFire())},
            {"3do/key/figdeath.key", keyText(sampleFigureDeath())},
            {"3do/key/figfidget.key", keyText(sampleFigureFidget())},
            {"misc/pup/walker.pup", pupText(sampleWalkerPuppet())}};
}

} // namespace dg

namespace dg {

namespace {

// A view model's arm in the eye's frame (x right, y ahead, z up): a sleeve
// and a hand low on the right, and what the hand holds as the third mesh;
// every node hangs from the root, nodes 1-3 carry the three meshes and the
// rest only mark places. A view model is drawn in the frame of the body's
// centre, so the root stands at the eye over it.
void armHolding(ThreeDoFile& model, const ThreeDoMesh& held,
                std::initializer_list<const char*> names) {
    ThreeDoMesh sleeve = meshNamed("sleeve", 3);
    addBox(sleeve, {0.05f, 0.02f, -0.1f}, {0.085f, 0.14f, -0.07f}, 0, 0.0f, 3);
    ThreeDoMesh hand = meshNamed("hand", 3);
    addBox(hand, {0.055f, 0.14f, -0.095f}, {0.085f, 0.17f, -0.06f}, 0, 0.0f, 3);
    model.geosets = {{sleeve, hand, held}};
    int i = 0;
    for (const char* name : names) {
        ThreeDoNode node;
        node.name = name;
        node.parent = i ? 0 : -1;
        node.mesh = i >= 1 && i <= 3 ? i - 1 : -1;
        if (!i) node.pos = {0.0f, 0.0f, kSampleEyeOffset};
        model.nodes.push_back(node);
        ++i;
    }
}

// A view model's radii: its meshes reach from the root at the eye, so the
// whole model's sphere about the body's centre takes the eye's height in.
void viewRadii(ThreeDoFile& model) {
    setRadii(model);
    model.radius += kSampleEyeOffset * 1.1f;
}

} // namespace

ThreeDoFile sampleSaberView() {
    // In the eye's frame (x right, y ahead, z up): a sleeve and a hand low
    // on the right holding a hilt upright; node 5, the emitter at the top of
    // the hilt, points up and ahead, and the blade grows along it.
    ThreeDoFile model;
    model.materials = {"lamp.mat", "doorknob.mat"};
    ThreeDoMesh hilt = meshNamed("hilt", 3);
    addBox(hilt, {0.062f, 0.148f, -0.075f}, {0.078f, 0.162f, -0.02f}, 1, 0.0f, 3);
    armHolding(model, hilt, {"root", "sleeve", "hand", "hilt", "grip", "emitter"});
    model.nodes[5].pos = {0.07f, 0.155f, -0.02f};
    model.nodes[5].rot = {70.0f, 0.0f, 0.0f};
    threeDoLinkNodes(model);
    viewRadii(model);
    return model;
}

namespace {

// A weapon held low on the right in the eye's frame (x right, y ahead, z
// up): the sleeve and the hand of the saber's view, and what the hand holds
// as the third mesh; the last node marks where its shots leave it.
ThreeDoFile heldInView(const char* name, Vec lo, Vec hi, int32_t material, Vec tip) {
    ThreeDoFile model;
    model.materials = {"lamp.mat", "doorknob.mat", "lampglow.mat"};
    ThreeDoMesh held = meshNamed(name, 3);
    addBox(held, lo, hi, material, 0.0f, 3);
    armHolding(model, held, {"root", "sleeve", "hand", name, "tip"});
    model.nodes[4].pos = tip;
    threeDoLinkNodes(model);
    viewRadii(model);
    return model;
}

// The whole view model turning about the eye (its root, which a key's
// entries place where the model has it) through the stops (frame, pitch,
// yaw, roll), back at rest at the end.
KeyFile viewSwing(int frames, float fps, std::vector<std::array<float, 4>> stops) {
    KeyFile key;
    key.frames = frames;
    key.fps = fps;
    key.joints = 1;
    KeyNode root;
    root.number = 0;
    root.mesh = "root";
    for (size_t i = 0; i < stops.size(); ++i) {
        const std::array<float, 4>& at = stops[i];
        const std::array<float, 4> next =
            i + 1 < stops.size() ? stops[i + 1] : std::array<float, 4>{(float)frames, 0, 0, 0};
        const float span = next[0] - at[0];
        KeyEntry e;
        e.frame = at[0];
        e.flags = 2;
        e.pos = {0.0f, 0.0f, kSampleEyeOffset};
        e.rot = {at[1], at[2], at[3]};
        e.drot = {(next[1] - at[1]) / span, (next[2] - at[2]) / span, (next[3] - at[3]) / span};
        root.entries.push_back(e);
    }
    key.nodes = {root};
    return key;
}

} // namespace

ThreeDoFile sampleBolterView() {
    // A dark barrel reaching ahead from the hand.
    return heldInView("barrel", {0.062f, 0.13f, -0.075f}, {0.078f, 0.27f, -0.058f}, 1,
                      {0.07f, 0.27f, -0.066f});
}

ThreeDoFile sampleThermalView() {
    // A bright ball in the palm.
    return heldInView("thermal", {0.061f, 0.152f, -0.066f}, {0.079f, 0.17f, -0.048f}, 2,
                      {0.07f, 0.161f, -0.057f});
}

std::vector<KeyFile> sampleViewKeys() {
    return {
        // The bolter kicks up as it fires and settles.
        viewSwing(4, 20.0f, {{0, 0, 0, 0}, {1, 8, 0, 0}}),
        // The thermal's throw: the hand draws back and low, then goes up and
        // ahead.
        viewSwing(8, 16.0f, {{0, 0, 0, 0}, {3, -25, -10, 0}, {5, 20, 5, 0}}),
        // The saber's swing: raised and laid over to the right, then cut
        // down across to the left.
        viewSwing(10, 16.0f, {{0, 0, 0, 0}, {2, 15, -25, 45}, {6, -30, 35, -50}}),
    };
}

ThreeDoFile sampleSaberHilt() {
    // The hilt a thing holds at its weapon joint, behind the blade's base:
    // a hand's breadth of the figure.
    ThreeDoMesh hilt = meshNamed("hilt", 3);
    addBox(hilt, {-0.008f, -0.05f, -0.008f}, {0.008f, 0.0f, 0.008f}, 0, 0.0f, 3);
    return oneNode({"doorknob.mat"}, hilt);
}

ThreeDoFile sampleFencer() {
    // The figure with a hand at the end of each arm: nodes without a mesh
    // whose origins sit at the hands and turn with the arms, facing ahead.
    ThreeDoFile model = sampleFigure();
    const int arms[2] = {4, 3}; // right, left
    const char* names[2] = {"righthand", "lefthand"};
    for (int i = 0; i < 2; ++i) {
        const Part& arm = kParts[arms[i]];
        ThreeDoNode hand;
        hand.name = names[i];
        hand.parent = arms[i];
        hand.pos = {0.0f, 0.0f, arm.lo[2] - arm.joint[2]};
        model.nodes.push_back(hand);
    }
    threeDoLinkNodes(model);
    return model;
}

namespace {

// One cut of the right hand through the (frame, pitch) stops with their
// yaws, the arm a little forward; the blade cuts (marker 4) from the
// second frame to the ninth (marker 5), and is back at rest at the end.
KeyFile saberCut(std::vector<std::pair<float, float>> pitches, std::vector<float> yaws) {
    KeyFile key;
    key.type = kArms;
    key.frames = 12;
    key.fps = 16.0f;
    key.joints = kNumParts + 2;
    key.markerSection = true;
    key.markers = {{1.0f, 4}, {9.0f, 5}};
    const Part& arm = kParts[4];
    const Vec hand = {0.0f, 0.0f, arm.lo[2] - arm.joint[2]};
    key.nodes = {
        turning(4, 12, {{0, 0}, {2, 80}, {9, 80}}),
        turningAt(kFencerRightHand, "righthand", hand, 12, std::move(pitches), std::move(yaws))};
    return key;
}

} // namespace

std::vector<KeyFile> sampleSaberCuts() {
    // The arm comes up ahead to the shoulder's height, so the blade cuts
    // near level across a body ahead; the yaws sweep it from side to side.
    return {
        // Low, from the right across to the left.
        saberCut({{0, 0}, {2, -75}, {7, -80}, {10, 0}}, {0, -20, 80, 0}),
        // Back again.
        saberCut({{0, 0}, {2, -80}, {7, -75}, {10, 0}}, {0, 80, -20, 0}),
        // A chop from above.
        saberCut({{0, 0}, {2, 0}, {7, -95}, {10, 0}}, {0, 34, 34, 0}),
        // A thrust.
        saberCut({{0, 0}, {2, -40}, {6, -90}, {10, 0}}, {0, 30, 30, 0}),
    };
}

KeyFile sampleSaberLunge() {
    // The blade held out ahead for the charge, cutting all the way.
    KeyFile key = saberCut({{0, 0}, {3, -79}, {14, -79}, {18, 0}}, {0, 34, 34, 0});
    key.frames = 20;
    key.markers = {{1.0f, 4}, {17.0f, 5}};
    return key;
}

PupFile sampleFencerPuppet() {
    // The walker's moves, holding its weapons in its hands; with its saber
    // out (armed row 2) it swings it.
    PupFile f = sampleWalkerPuppet();
    f.joints = {{1, 2}, {2, 1}, {3, kFencerRightHand}, {4, kFencerRightHand + 1}};
    PupMode saber;
    saber.row = 2;
    saber.basedOn = 0;
    const char* cuts[4] = {"fire", "fire2", "fire3", "fire4"};
    for (int i = 0; i < 4; ++i)
        saber.entries.push_back(
            {cuts[i], "figcut" + std::to_string(i + 1) + ".key", 0x20, 2, 3, ""});
    saber.entries.push_back({"charge", "figlunge.key", 0x20, 2, 3, ""});
    saber.entries.push_back({"victory", "figfidget.key", 0x2, 1, 2, ""});
    f.modes.insert(f.modes.begin() + 2, saber);
    return f;
}

std::vector<SampleFile> sampleSaberModels() {
    std::vector<SampleFile> files = {{"3do/saberview.3do", threeDoText(sampleSaberView())},
                                     {"3do/bolterview.3do", threeDoText(sampleBolterView())},
                                     {"3do/thermalview.3do", threeDoText(sampleThermalView())},
                                     {"3do/saberhilt.3do", threeDoText(sampleSaberHilt())},
                                     {"3do/fencer.3do", threeDoText(sampleFencer())},
                                     {"misc/pup/fencer.pup", pupText(sampleFencerPuppet())},
                                     {"3do/key/figlunge.key", keyText(sampleSaberLunge())},
                                     {"misc/ai/saberguard.ai", aiText(sampleSaberGuardClass())},
                                     {"cog/saberguard.cog", cogText(sampleSaberGuardScript())}};
    const std::vector<KeyFile> views = sampleViewKeys();
    const char* viewNames[] = {"bolterkick", "thermalthrow", "saberswing"};
    for (size_t i = 0; i < views.size(); ++i)
        files.push_back({std::string("3do/key/") + viewNames[i] + ".key", keyText(views[i])});
    const std::vector<KeyFile> cuts = sampleSaberCuts();
    for (size_t i = 0; i < cuts.size(); ++i)
        files.push_back({"3do/key/figcut" + std::to_string(i + 1) + ".key", keyText(cuts[i])});
    return files;
}

} // namespace dg
