/*
 * Writes level files as text and builds level geometry out of axis-aligned boxes. vxlFromBoxes
 * takes a VxlFile, replaces its vertices, texture vertices, adjoins, surfaces and sectors with
 * ones made from boxes and doors, and keeps the rest as given. vxlText turns a whole VxlFile into
 * sections in a fixed order, and writeVxl hands that text to writeFile. The geometry lists refer
 * to each other by index, so the order in which Builder appends to them gives the written numbers
 * their meaning.
 */
#include "dgVxl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "dgBytes.h"
#include "dgText.h"

namespace dg {

// The dots pad each line to its width, so a reworded line has to be padded again to keep the 32
// characters.
std::vector<std::string> vxlProvenance() {
    // The project's own text, cut into lines of exactly 32 characters.
    return {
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
}

namespace {

std::string num(float v) {
    return textNumber(v);
}

std::string hex(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

std::string vec(const VxlVec3& v) {
    return num(v.x) + " " + num(v.y) + " " + num(v.z);
}

// h.lines cuts the list short from the end, so the order of the entries matters: 3 writes version,
// gravity and ceiling sky z and nothing after them. Values above 11 write all 11 lines.
void header(std::string& out, const VxlHeader& h) {
    std::vector<std::string> lines = {
        "version " + std::to_string(h.version),
        "world gravity " + num(h.gravity),
        "ceiling sky z " + num(h.ceilingSkyZ),
        "horizon distance " + num(h.horizonDistance),
        "horizon pixels per rev " + num(h.horizonPixelsPerRev),
        "horizon sky offset " + num(h.horizonSkyOffset[0]) + " " + num(h.horizonSkyOffset[1]),
        "ceiling sky offset " + num(h.ceilingSkyOffset[0]) + " " + num(h.ceilingSkyOffset[1]),
        "mipmap distances " + num(h.mipmapDistances[0]) + " " + num(h.mipmapDistances[1]) + " " +
            num(h.mipmapDistances[2]) + " " + num(h.mipmapDistances[3]),
        "lod distances " + num(h.lodDistances[0]) + " " + num(h.lodDistances[1]) + " " +
            num(h.lodDistances[2]) + " " + num(h.lodDistances[3]),
        "perspective distance " + num(h.perspectiveDistance),
        "gouraud distance " + num(h.gouraudDistance),
    };
    out += "section: header\n";
    for (int i = 0; i < h.lines && i < (int)lines.size(); ++i) out += lines[i] + "\n";
    out += "\n";
}

// Writes a surface as one line: its fields, the corner count, a "vertex,texture vertex" pair for
// each corner, then the lights. A triangle's pairs look like "3 5,0 6,1 7,2", with tabs between
// them. The lights carry no count of their own, and a corner without a texture vertex is written
// with index 0.
void surfaceLine(std::string& out, size_t index, const VxlSurface& s) {
    out += std::to_string(index) + ":\t" + std::to_string(s.material) + "\t" + hex(s.flags) + "\t" +
           hex(s.faceFlags) + "\t" + std::to_string(s.geometry) + "\t" +
           std::to_string(s.lighting) + "\t" + std::to_string(s.texture) + "\t" +
           std::to_string(s.adjoin) + "\t" + num(s.extraLight) + "\t" +
           std::to_string(s.vertices.size());
    for (size_t j = 0; j < s.vertices.size(); ++j)
        out += "\t" + std::to_string(s.vertices[j]) + "," +
               std::to_string(j < s.texVertices.size() ? s.texVertices[j] : 0);
    for (float l : s.lights) out += "\t" + num(l);
    out += "\n";
}

// Writes the georesource and the sectors section together, since sectors name vertices and
// surfaces by their index in the lists written just before. The counts here come from the lists
// themselves; unlike those of other sections, they cannot be overridden.
void geometry(std::string& out, const VxlFile& f) {
    out += "section: georesource\n";
    out += "world colormaps " + std::to_string(f.colormaps.size()) + "\n";
    for (size_t i = 0; i < f.colormaps.size(); ++i)
        out += std::to_string(i) + ":\t" + f.colormaps[i] + "\n";
    out += "\nworld vertices " + std::to_string(f.vertices.size()) + "\n";
    for (size_t i = 0; i < f.vertices.size(); ++i)
        out += std::to_string(i) + ":\t" + vec(f.vertices[i]) + "\n";
    out += "\nworld texture vertices " + std::to_string(f.texVertices.size()) + "\n";
    for (size_t i = 0; i < f.texVertices.size(); ++i)
        out += std::to_string(i) + ":\t" + num(f.texVertices[i][0]) + " " +
               num(f.texVertices[i][1]) + "\n";
    out += "\nworld adjoins " + std::to_string(f.adjoins.size()) + "\n";
    for (size_t i = 0; i < f.adjoins.size(); ++i)
        out += std::to_string(i) + ":\t" + hex(f.adjoins[i].flags) + "\t" +
               std::to_string(f.adjoins[i].mirror) + "\t" + num(f.adjoins[i].distance) + "\n";
    out += "\nworld surfaces " + std::to_string(f.surfaces.size()) + "\n";
    for (size_t i = 0; i < f.surfaces.size(); ++i) surfaceLine(out, i, f.surfaces[i]);
    out += "\n";
    // The normals form a second list after the surfaces, matched to them by index alone.
    for (size_t i = 0; i < f.surfaces.size(); ++i)
        out += std::to_string(i) + ":\t" + vec(f.surfaces[i].normal) + "\n";
    out += "\n";

    out += "section: sectors\n";
    out += "world sectors " + std::to_string(f.sectors.size()) + "\n\n";
    for (size_t i = 0; i < f.sectors.size(); ++i) {
        const VxlSector& s = f.sectors[i];
        out += "sector " + std::to_string(i) + "\n";
        out += "flags " + hex(s.flags) + "\n";
        out += "ambient light";
        for (float a : s.ambient) out += " " + num(a);
        out += "\nextra light " + num(s.extraLight) + "\n";
        out += "colormap " + std::to_string(s.colormap) + "\n";
        // The tint, collidebox and sound lines are left out altogether when the sector has none.
        if (s.hasTint) out += "tint " + vec(s.tint) + "\n";
        out += "boundbox " + vec(s.boundMin) + " " + vec(s.boundMax) + "\n";
        if (s.hasCollideBox)
            out += "collidebox " + vec(s.collideMin) + " " + vec(s.collideMax) + "\n";
        if (!s.sound.empty()) out += "sound " + s.sound + " " + num(s.soundVolume) + "\n";
        out += "center " + vec(s.center) + "\n";
        out += "radius " + num(s.radius) + "\n";
        out += "vertices " + std::to_string(s.vertices.size()) + "\n";
        for (size_t j = 0; j < s.vertices.size(); ++j)
            out += std::to_string(j) + ": " + std::to_string(s.vertices[j]) + "\n";
        // A sector names its surfaces as a start and a count, so they must lie next to each other
        // in the world list. Its vertices are listed one by one above and may be scattered.
        out += "surfaces " + std::to_string(s.firstSurface) + " " + std::to_string(s.numSurfaces) +
               "\n\n";
    }
}

// A section of numbered names: "world <word> n", "i: name", "end".
void nameList(std::string& out, const char* section, const char* word,
              const std::vector<std::string>& names, int64_t count) {
    // -1 stands for the real count, so an empty list leaves the section out. An empty list with
    // count 0 still writes the section, with a count of 0 and no names; any other count is written
    // as given, whatever the list holds.
    if (names.empty() && count == -1) return;
    out += std::string("section: ") + section + "\n";
    out += std::string("world ") + word + " " +
           std::to_string(count != -1 ? count : (int64_t)names.size()) + "\n";
    for (size_t i = 0; i < names.size(); ++i) out += std::to_string(i) + ":\t" + names[i] + "\n";
    out += "end\n\n";
}

// Unlike the name lists, this section closes with a blank line and no "end". An object or mesh
// with a countLine gets that text in place of its count line, while the meshes or vertices below
// it are still written in full.
void archLighting(std::string& out, const VxlFile& f) {
    if (f.archLights.empty() && f.archLightCount == -1) return;
    out += "section: archlighting\n";
    int64_t count = f.archLightCount != -1 ? f.archLightCount : (int64_t)f.archLights.size();
    out += "num archobjects " + std::to_string(count) + "\n";
    for (size_t i = 0; i < f.archLights.size(); ++i) {
        const VxlArchObject& o = f.archLights[i];
        out += "object " + std::to_string(i) + "\n";
        out +=
            (o.countLine.empty() ? "nummeshes: " + std::to_string(o.meshes.size()) : o.countLine) +
            "\n";
        for (size_t j = 0; j < o.meshes.size(); ++j) {
            const VxlArchMesh& m = o.meshes[j];
            out += "mesh " + std::to_string(j) + "\n";
            out += (m.countLine.empty() ? "numvertices: " + std::to_string(m.vertices.size())
                                        : m.countLine) +
                   "\n";
            for (size_t k = 0; k < m.vertices.size(); ++k) {
                const auto& v = m.vertices[k];
                out += std::to_string(k) + "\t" + num(v[0]) + "\t" + num(v[1]) + "\t" + num(v[2]) +
                       "\t" + num(v[3]) + "\n";
            }
        }
    }
    out += "\n";
}

} // namespace

std::string vxlText(const VxlFile& f) {
    std::string out = "# Orvane level file, written by the project's own generator\n\n";
    if (f.withCopyright) {
        out += "section: copyright\n";
        for (const std::string& line : f.copyright) out += line + "\n";
        out += "\n";
    }
    if (f.withHeader) header(out, f.header);
    if (!f.sounds.empty() || f.soundCount != -1) {
        out += "section: sounds\n";
        int64_t count = f.soundCount != -1 ? f.soundCount : (int64_t)f.sounds.size();
        out += "world sounds " + std::to_string(count) + "\n";
        for (const VxlSound& s : f.sounds) out += s.name + (s.load ? "\tload\n" : "\n");
        out += "end\n\n";
    }
    if (f.withMaterials) {
        out += "section: materials\n";
        // Any negative count means the real one here, while the other sections take only -1 that
        // way.
        int64_t count = f.materialCount >= 0 ? f.materialCount : (int64_t)f.materials.size();
        out += "world materials " + std::to_string(count) + "\n";
        for (size_t i = 0; i < f.materials.size(); ++i)
            out += std::to_string(i) + ":\t" + f.materials[i].name + "\t" +
                   num(f.materials[i].xScale) + "\t" + num(f.materials[i].yScale) + "\n";
        out += "end\n\n";
    }
    nameList(out, "models", "models", f.models, f.modelCount);
    nameList(out, "sprites", "sprites", f.sprites, f.spriteCount);
    if (f.withGeometry) geometry(out, f);
    archLighting(out, f);
    nameList(out, "soundclass", "soundclasses", f.soundClasses, f.soundClassCount);
    nameList(out, "keyframes", "keyframes", f.keyframes, f.keyframeCount);
    nameList(out, "animclass", "puppets", f.puppets, f.puppetCount);
    nameList(out, "aiclass", "aiclasses", f.aiClasses, f.aiClassCount);
    nameList(out, "cogscripts", "scripts", f.cogScripts, f.cogScriptCount);
    if (!f.cogs.empty() || f.cogCount != -1) {
        out += "section: cogs\n";
        out += "world cogs " +
               std::to_string(f.cogCount != -1 ? f.cogCount : (int64_t)f.cogs.size()) + "\n";
        for (size_t i = 0; i < f.cogs.size(); ++i) {
            const VxlCog& c = f.cogs[i];
            // A raw line replaces the numbered one but still uses up its index: after a raw cog at
            // position 0, the next one is written as "1:".
            if (!c.raw.empty()) {
                out += c.raw + "\n";
                continue;
            }
            out += std::to_string(i) + ":\t" + c.script;
            for (const std::string& v : c.values) out += "\t" + v;
            out += "\n";
        }
        out += "end\n\n";
    }
    if (!f.templates.empty() || f.templateCount != -1) {
        out += "section: templates\n";
        int64_t count = f.templateCount != -1 ? f.templateCount : (int64_t)f.templates.size();
        out += "world templates " + std::to_string(count) + "\n\n";
        for (const VxlTemplate& t : f.templates)
            out += (t.raw.empty() ? t.name + "\t" + t.base + "\t" + t.params : t.raw) + "\n";
        out += "end\n\n";
    }
    if (!f.things.empty() || f.thingCapacity != -1) {
        out += "section: things\n";
        // The number written is a capacity and may exceed the things listed. Each thing also
        // brings its own index, so the list may have gaps or another order.
        int64_t capacity = f.thingCapacity != -1 ? f.thingCapacity : (int64_t)f.things.size();
        out += "world things " + std::to_string(capacity) + "\n\n";
        for (const VxlThing& t : f.things) {
            if (!t.raw.empty()) {
                out += t.raw + "\n";
                continue;
            }
            out += std::to_string(t.index) + "\t" + t.templ + "\t" + t.name + "\t" + vec(t.pos) +
                   "\t" + vec(t.angles) + "\t" + std::to_string(t.sector) + "\t" +
                   std::to_string(t.archLight) + "\t" + t.params + "\n";
        }
        out += "end\n\n";
    }
    // Appended as it is, with no section line or "end" added, so the caller supplies both where
    // they are needed.
    out += f.extra;
    return out;
}

// Joins the words as key=value with single spaces and leaves out those that are zero or empty:
// damage 20 and range 5 alone give "damage=20 range=5". A zero can therefore not be written
// explicitly; it looks the same as a value not set.
std::string vxlWeaponWords(const VxlWeaponWords& w) {
    std::string out;
    auto word = [&](const char* key, const std::string& value) {
        if (!out.empty()) out += ' ';
        out += key;
        out += '=';
        out += value;
    };
    auto real = [&](const char* key, float v) {
        if (v != 0.0f) word(key, num(v));
    };
    auto name = [&](const char* key, const std::string& v) {
        if (!v.empty()) word(key, v);
    };
    if (w.typeFlags) word("typeflags", hex(w.typeFlags));
    if (w.damageClass) word("damageclass", hex(w.damageClass));
    real("damage", w.damage);
    name("explode", w.explode);
    name("fleshhit", w.fleshHit);
    real("rate", w.rate);
    real("mindamage", w.minDamage);
    name("trailthing", w.trail);
    real("elementsize", w.elementSize);
    real("trailcylradius", w.trailCylRadius);
    real("trailrandangle", w.trailRandAngle);
    real("range", w.range);
    real("force", w.force);
    return out;
}

int writeVxl(const std::string& path, const VxlFile& file) {
    return writeFile(path, vxlText(file));
}

namespace {

// Texture coordinates are world positions times this, so a corner at 2.5 lands on texel 80.
// Because they depend on position and not on the polygon, a texture runs on unbroken across the
// pieces of a wall around a doorway.
constexpr float kTexelsPerUnit = 32.0f;

float axis(const VxlVec3& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// A rectangle in the plane where axis `fixed` is `at`; u and v run along the
// other two axes in order (x, y, z without the fixed one).
struct Rect {
    int fixed;
    float at;
    float u0, u1, v0, v1;
};

// The inverse of picking u and v out of a point: fixed 1, at 4, u 2 and v 3 give (2, 4, 3).
VxlVec3 point(const Rect& r, float u, float v) {
    if (r.fixed == 0) return {r.at, u, v};
    if (r.fixed == 1) return {u, r.at, v};
    return {u, v, r.at};
}

// Appends surfaces to f and shares equal vertices between them. The maps know only what was added
// through this object, so f's vertex and texture vertex lists must be empty when it starts. It
// holds a reference, so f must outlive it.
struct Builder {
    VxlFile& f;
    std::map<std::tuple<float, float, float>, int> vertexIndex;
    std::map<std::pair<float, float>, int> texIndex;

    // Returns the index of p and adds it on first use. The comparison is exact, so corners that
    // should be one vertex must be computed the same way; a difference in the last bit makes two.
    int vertex(const VxlVec3& p) {
        auto key = std::make_tuple(p.x, p.y, p.z);
        auto it = vertexIndex.find(key);
        if (it != vertexIndex.end()) return it->second;
        f.vertices.push_back(p);
        return vertexIndex[key] = (int)f.vertices.size() - 1;
    }
    int texVertex(float u, float v) {
        auto key = std::make_pair(u, v);
        auto it = texIndex.find(key);
        if (it != texIndex.end()) return it->second;
        f.texVertices.push_back({u, v});
        return texIndex[key] = (int)f.texVertices.size() - 1;
    }

    // One surface of the box's sector: a convex polygon with the unit normal
    // n, wound counter-clockwise seen from the side n points to. Textures
    // run along the two axes other than n's largest component.
    void polygon(const VxlBox& box, std::vector<VxlVec3> corners, const VxlVec3& n, int material,
                 uint32_t flags, int adjoin) {
        VxlSurface s;
        s.material = material;
        s.flags = flags;
        s.adjoin = adjoin;
        // A surface without a material gets mode 0 for all three, in place of the defaults in
        // VxlSurface.
        if (material < 0) s.geometry = s.lighting = s.texture = 0;
        VxlVec3 a = corners[0], b = corners[1], c = corners[2];
        float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
        // The cross product of the first two edges shows which way the corners wind; if it points
        // against n, the order is turned round, so callers may list corners either way. Corners
        // (0,0), (4,0), (4,4) give z = 16: kept for a floor with normal +z, reversed for a ceiling
        // with -z. The first three corners must not lie on one line, or the test has no direction
        // to go by.
        if (cross[0] * n.x + cross[1] * n.y + cross[2] * n.z < 0)
            std::reverse(corners.begin(), corners.end());
        s.normal = n;
        float an[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
        // Ties go to x, then y. A cut corner's normal has equal x and y parts, so x is fixed and
        // the texture runs along y and z; a gentle ramp has z as its largest part and is textured
        // as seen from above.
        int fixed = an[0] >= an[1] && an[0] >= an[2] ? 0 : an[1] >= an[2] ? 1 : 2;
        int uAxis = fixed == 0 ? 1 : 0, vAxis = fixed == 2 ? 1 : 2;
        for (const VxlVec3& p : corners) {
            s.vertices.push_back(vertex(p));
            s.texVertices.push_back(
                texVertex(axis(p, uAxis) * kTexelsPerUnit, axis(p, vAxis) * kTexelsPerUnit));
            // Each corner gets four light values: the plain level first, then the three colour
            // channels.
            float L = box.light;
            if (!box.coloredLight) {
                s.lights.insert(s.lights.end(), {L, L, L, L});
            } else {
                // Warm towards the east wall, cool towards the west: the
                // channels average the light, as bright as the one level a
                // renderer without colour draws.
                float u = 2.0f * (p.x - box.min.x) / (box.max.x - box.min.x) - 1.0f;
                // u runs from -1 at the west wall to 1 at the east, so the box must have some
                // extent in x. With L = 0.8 the east end gets 0.8, 1.0, 0.8, 0.6, whose three
                // channels average 0.8 again.
                float warm = 0.25f * u;
                s.lights.insert(s.lights.end(), {L, L * (1.0f + warm), L, L * (1.0f - warm)});
            }
        }
        f.surfaces.push_back(s);
    }

    // The rectangle with its normal along +fixed axis (sign 1) or -fixed
    // axis (sign -1).
    void surface(const VxlBox& box, const Rect& r, int sign, int material, uint32_t flags,
                 int adjoin) {
        float n[3] = {};
        n[r.fixed] = (float)sign;
        polygon(box,
                {point(r, r.u0, r.v0), point(r, r.u1, r.v0), point(r, r.u1, r.v1),
                 point(r, r.u0, r.v1)},
                {n[0], n[1], n[2]}, material, flags, adjoin);
    }

    // A side of the box with a doorway in it: the side around the doorway
    // in convex pieces of its plane, then the doorway.
    void withOpening(const VxlBox& box, const Rect& whole, int sign, const VxlDoor& d, int adjoin,
                     int material, uint32_t flags, uint32_t openingFlags = 0) {
        // Cuts the side into at most four rectangles around the doorway: two of full height beside
        // it, then one below and one above that are only as wide as the doorway. In a wall 10 wide
        // and 4 high, a doorway at 4..6 and 0..3 leaves 0..4 and 6..10 in full height and 4..6 by
        // 3..4 above; nothing is left below, so that piece is skipped.
        const int fixed = whole.fixed;
        const float at = whole.at;
        // The doorway is held to this side's own rectangle. The two boxes of a door do this
        // separately, so the door must lie within both walls for its two polygons to match.
        float u0 = std::max(d.alongLow, whole.u0), u1 = std::min(d.alongHigh, whole.u1);
        float v0 = std::max(d.zLow, whole.v0), v1 = std::min(d.zHigh, whole.v1);
        if (u0 > whole.u0)
            surface(box, {fixed, at, whole.u0, u0, whole.v0, whole.v1}, sign, material, flags, -1);
        if (u1 < whole.u1)
            surface(box, {fixed, at, u1, whole.u1, whole.v0, whole.v1}, sign, material, flags, -1);
        if (v0 > whole.v0)
            surface(box, {fixed, at, u0, u1, whole.v0, v0}, sign, material, flags, -1);
        if (v1 < whole.v1)
            surface(box, {fixed, at, u0, u1, v1, whole.v1}, sign, material, flags, -1);
        surface(box, {fixed, at, u0, u1, v0, v1}, sign, d.material, openingFlags, adjoin);
    }
};

// Which side of box `a` touches box `b`: 0..3 for the west, east, south and
// north walls, 4 for the floor, 5 for the ceiling, or -1.
int sharedWall(const VxlBox& a, const VxlBox& b) {
    // The planes must be exactly equal, and only they are compared: whether the boxes overlap
    // along the other axes is up to the caller. Box a at x 0..4 and box b at 4..8 give 1, and the
    // swapped call gives 0. Boxes that touch in more than one axis get the first match, x before y
    // before z.
    if (a.min.x == b.max.x) return 0;
    if (a.max.x == b.min.x) return 1;
    if (a.min.y == b.max.y) return 2;
    if (a.max.y == b.min.y) return 3;
    if (a.min.z == b.max.z) return 4;
    if (a.max.z == b.min.z) return 5;
    return -1;
}

// Divides by the length, so v must not be zero; the ramp and cut-corner normals passed in have
// parts that are fixed at 1 or -1.
VxlVec3 unit(VxlVec3 v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}

// The height of the box's floor at x: a ramp rises from west to east.
float floorAt(const VxlBox& box, float x) {
    // From x 0 to 8 with a rise of 2, the floor at x = 4 is 1 above min.z. Floor and plain walls
    // both take their lower corners from here, so equal x gives equal z and vertex() can merge
    // them.
    if (box.floorRise == 0) return box.min.z;
    return box.min.z + box.floorRise * (x - box.min.x) / (box.max.x - box.min.x);
}

// The corners of the box's plan, counter-clockwise from above, with the
// north-east corner cut off when asked.
std::vector<std::pair<float, float>> plan(const VxlBox& box) {
    // The cut takes the same length off both walls: a 4 by 4 box at the origin with a cut of 1 has
    // (4, 3) and (3, 4) in place of (4, 4). It must be shorter than both sides.
    const float c = box.cornerCut;
    if (c <= 0)
        return {{box.min.x, box.min.y},
                {box.max.x, box.min.y},
                {box.max.x, box.max.y},
                {box.min.x, box.max.y}};
    return {{box.min.x, box.min.y},
            {box.max.x, box.min.y},
            {box.max.x, box.max.y - c},
            {box.max.x - c, box.max.y},
            {box.min.x, box.max.y}};
}

} // namespace

// Makes one sector per box, with the box's index as the sector's index, and appends its surfaces
// as floor, ceiling, four walls and cut corner. A door that names an unknown box, joins boxes that
// do not touch, or falls on a side already in use makes the whole call return a default VxlFile,
// not the caller's file.
VxlFile vxlFromBoxes(VxlFile file, const std::vector<VxlBox>& boxes,
                     const std::vector<VxlDoor>& doors) {
    file.vertices.clear();
    file.texVertices.clear();
    file.adjoins.clear();
    file.surfaces.clear();
    file.sectors.clear();
    // The doorway on each side of each box, and its adjoin.
    struct Opening {
        const VxlDoor* door;
        int adjoin;
    };
    // Keyed by box index and side, with the side numbered as in sharedWall, so a side can hold a
    // single doorway. The door pointers refer to the caller's vector, which stays in place during
    // the call.
    std::map<std::pair<int, int>, Opening> openings;
    for (size_t d = 0; d < doors.size(); ++d) {
        const VxlDoor& door = doors[d];
        if (door.boxA < 0 || door.boxB < 0 || door.boxA >= (int)boxes.size() ||
            door.boxB >= (int)boxes.size())
            return {};
        int wallA = sharedWall(boxes[door.boxA], boxes[door.boxB]);
        int wallB = sharedWall(boxes[door.boxB], boxes[door.boxA]);
        if (wallA < 0 || wallB < 0) return {};
        // Each door adds two adjoins that name each other as mirror, one for each side: the first
        // door gets 0 and 1, the second 2 and 3. Both indices are worked out before the first push
        // changes the list's size.
        int adjoinA = (int)file.adjoins.size(), adjoinB = adjoinA + 1;
        file.adjoins.push_back({door.adjoinFlags, adjoinB, door.distance});
        file.adjoins.push_back({door.adjoinFlags, adjoinA, door.distance});
        if (!openings.insert({{door.boxA, wallA}, {&door, adjoinA}}).second ||
            !openings.insert({{door.boxB, wallB}, {&door, adjoinB}}).second)
            return {};
    }
    // One builder serves all the boxes, so neighbours share the vertices where their corners
    // coincide.
    Builder b{file, {}, {}};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const VxlBox& box = boxes[i];
        int first = (int)file.surfaces.size();
        const auto corners = plan(box);
        // The floor and the ceiling, then the walls.
        for (int side : {4, 5}) {
            const bool isFloor = side == 4;
            const int material = isFloor ? box.floorMaterial : box.ceilingMaterial;
            const uint32_t flags =
                VXL_SURFACE_BOUNDARY | (isFloor ? VXL_SURFACE_FLOOR : box.ceilingFlags);
            const float z = isFloor ? box.min.z : box.max.z;
            auto it = openings.find({(int)i, side});
            if (it != openings.end()) {
                // For a floor or ceiling the rectangle's axes are x and y, so the door's along
                // range is read as x and its z range as y. The side is cut from the full level
                // rectangle, which suits a box without a ramp or cut corner.
                b.withOpening(box, {2, z, box.min.x, box.max.x, box.min.y, box.max.y},
                              isFloor ? 1 : -1, *it->second.door, it->second.adjoin, material,
                              flags);
                continue;
            }
            std::vector<VxlVec3> poly;
            for (const auto& c : corners)
                poly.push_back({c.first, c.second, isFloor ? floorAt(box, c.first) : z});
            VxlVec3 n = {0, 0, isFloor ? 1.0f : -1.0f};
            // The normal leans back against the slope: a rise of 2 over a length of 8 gives
            // (-0.25, 0, 1) before scaling, at right angles to the slope's direction (1, 0, 0.25).
            if (isFloor && box.floorRise != 0)
                n = unit({-box.floorRise / (box.max.x - box.min.x), 0, 1});
            b.polygon(box, poly, n, material, flags, -1);
        }
        for (int wall = 0; wall < 4; ++wall) {
            // Walls 0 and 1 stand across x, 2 and 3 across y. Even ones sit at the box's minimum
            // and face the positive way, odd ones at its maximum and face back, so the normals all
            // point into the box: wall 3 is at max.y with normal -y.
            int fixed = wall < 2 ? 0 : 1;
            int sign = wall % 2 == 0 ? 1 : -1;
            float at = axis(sign > 0 ? box.min : box.max, fixed);
            int along = fixed == 0 ? 1 : 0;
            float u0 = axis(box.min, along), u1 = axis(box.max, along);
            // A cut corner shortens the east and north walls.
            if (box.cornerCut > 0 && (wall == 1 || wall == 3)) u1 -= box.cornerCut;
            auto it = openings.find({(int)i, wall});
            // Doorways and panels stand on a level floor: the wall below
            // them is the floor's height there.
            const float bottom = floorAt(box, fixed == 0 ? at : box.min.x);
            // A doorway takes precedence: a panel on the same wall is not drawn.
            if (it != openings.end()) {
                b.withOpening(box, {fixed, at, u0, u1, bottom, box.max.z}, sign, *it->second.door,
                              it->second.adjoin, box.wallMaterial, VXL_SURFACE_BOUNDARY);
                continue;
            }
            // Only the first panel listed for a wall is used.
            auto panel = std::find_if(box.panels.begin(), box.panels.end(),
                                      [&](const VxlPanel& p) { return p.wall == wall; });
            if (panel != box.panels.end()) {
                // A panel is cut in like a doorway, but with adjoin -1 and the boundary flag, so
                // it stays part of the solid wall; a real doorway is written with flags 0.
                VxlDoor d;
                d.alongLow = panel->alongLow;
                d.alongHigh = panel->alongHigh;
                d.zLow = panel->zLow;
                d.zHigh = panel->zHigh;
                d.material = panel->material;
                b.withOpening(box, {fixed, at, u0, u1, bottom, box.max.z}, sign, d, -1,
                              box.wallMaterial, VXL_SURFACE_BOUNDARY, VXL_SURFACE_BOUNDARY);
                continue;
            }
            // A wall standing on the floor, wherever the floor is.
            VxlVec3 p0, p1;
            // The zero heights are placeholders; the polygon below takes its z values from floorAt
            // and the ceiling.
            if (fixed == 0) {
                p0 = {at, u0, 0};
                p1 = {at, u1, 0};
            } else {
                p0 = {u0, at, 0};
                p1 = {u1, at, 0};
            }
            float n[3] = {};
            n[fixed] = (float)sign;
            // Each lower corner follows the floor at its own x, so on a ramp the south and north
            // walls are slanted along the bottom, while the east wall starts level at the raised
            // height.
            b.polygon(box,
                      {{p0.x, p0.y, floorAt(box, p0.x)},
                       {p1.x, p1.y, floorAt(box, p1.x)},
                       {p1.x, p1.y, box.max.z},
                       {p0.x, p0.y, box.max.z}},
                      {n[0], n[1], n[2]}, box.wallMaterial, VXL_SURFACE_BOUNDARY, -1);
        }
        // Closes the gap between the shortened east and north walls. Equal cuts on both make the
        // wall run at 45 degrees, so its inward normal has equal x and y parts.
        if (box.cornerCut > 0) {
            const float c = box.cornerCut;
            VxlVec3 p0 = {box.max.x, box.max.y - c, 0}, p1 = {box.max.x - c, box.max.y, 0};
            b.polygon(box,
                      {{p0.x, p0.y, floorAt(box, p0.x)},
                       {p1.x, p1.y, floorAt(box, p1.x)},
                       {p1.x, p1.y, box.max.z},
                       {p0.x, p0.y, box.max.z}},
                      unit({-1, -1, 0}), box.wallMaterial, VXL_SURFACE_BOUNDARY, -1);
        }
        VxlSector s;
        s.flags = box.sectorFlags;
        s.ambient = {box.ambient};
        s.hasTint = box.hasTint;
        s.tint = box.tint;
        s.boundMin = box.min;
        s.boundMax = box.max;
        s.center = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2,
                    (box.min.z + box.max.z) / 2};
        float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
        // Half the box's diagonal, so the sphere around the centre reaches all eight corners: a
        // box of 3 by 4 by 12 has the diagonal 13 and the radius 6.5.
        s.radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
        s.firstSurface = first;
        // Surfaces were appended only for this box since `first` was taken, so the difference is
        // its whole contiguous run.
        s.numSurfaces = (int)file.surfaces.size() - first;
        // The set drops vertices that several surfaces share and leaves the indices in ascending
        // order. A vertex on a seam between boxes appears in the list of each sector that uses it.
        std::set<int> used;
        for (int j = first; j < (int)file.surfaces.size(); ++j)
            used.insert(file.surfaces[j].vertices.begin(), file.surfaces[j].vertices.end());
        s.vertices.assign(used.begin(), used.end());
        file.sectors.push_back(s);
    }
    return file;
}

} // namespace dg
