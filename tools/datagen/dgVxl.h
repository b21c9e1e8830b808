// ".vxl" level files, written from the format's tables: text sections, each
// starting with a line "section: <name>".
//
//   copyright    the 34 lines of the provenance block
//   header       "version 1", then ten value lines in a fixed order
//   sounds       "world sounds n" (n is the list's capacity), lines "name"
//                or "name load" (load the sample data now), "end"
//   materials    "world materials n", lines "i: name xscale yscale", "end"
//   models       "world models n", lines "i: name", "end"
//   sprites      "world sprites n", lines "i: name", "end"
//   georesource  "world colormaps n" and "i: name"; "world vertices n" and
//                "i: x y z"; "world texture vertices n" and "i: u v";
//                "world adjoins n" and "i flags mirror distance";
//                "world surfaces n" and one line a surface (material,
//                surface flags, face flags, geometry, lighting and texture
//                modes, adjoin, extra light, vertex count k, k pairs
//                "vertex,texvertex", 4k light values); then "i: nx ny nz"
//                a surface
//   sectors      "world sectors n", then per sector the lines "sector",
//                "flags", "ambient light", "extra light", "colormap",
//                optional "tint", "boundbox", optional "collidebox",
//                optional "sound", "center", "radius", "vertices m" with
//                "j: vertex", "surfaces first count"
//   archlighting "num archobjects n", then per object a line "object i",
//                "nummeshes: m", and per mesh a line "mesh j",
//                "numvertices: v" and v lines "k light red green blue"
//   soundclass   "world soundclasses n", lines "i: name", "end"
//   keyframes    "world keyframes n", lines "i: name", "end"
//   animclass    "world puppets n", lines "i: name", "end"
//   aiclass      "world aiclasses n", lines "i: name", "end"
//   cogscripts   "world scripts n", lines "i: name.cog", "end"
//   cogs         "world cogs n", lines "i: name.cog value ...", "end" (one
//                value a reference of the script that is not local)
//   templates    "world templates n", lines "name base param=value ...",
//                "end"
//   things       "world things capacity", lines "index template name x y z
//                pitch yaw roll sector archlight param=value ...", "end"
//
// Flags are written in hexadecimal. The writer writes what the record holds,
// broken or not, so that tests can build damaged files from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dg {

struct VxlVec3 {
    float x = 0, y = 0, z = 0;
};

// The 34 lines every "copyright" section repeats: the project's own block,
// each line 32 lower-case characters.
std::vector<std::string> vxlProvenance();

struct VxlHeader {
    int version = 1;
    float gravity = 4.0f;
    float ceilingSkyZ = 15.0f;
    float horizonDistance = 200.0f;
    float horizonPixelsPerRev = 768.0f;
    std::array<float, 2> horizonSkyOffset{};
    std::array<float, 2> ceilingSkyOffset{};
    std::array<float, 4> mipmapDistances{1.0f, 2.0f, 3.0f, 4.0f};
    std::array<float, 4> lodDistances{0.3f, 0.6f, 0.9f, 1.2f};
    float perspectiveDistance = 2.0f;
    float gouraudDistance = 2.0f;
    int lines = 11; // fewer writes a header cut short
};

struct VxlMaterial {
    std::string name;
    float xScale = 1.0f, yScale = 1.0f;
};

enum : uint32_t {
    VXL_ADJOIN_OPEN = 0x1,
    VXL_ADJOIN_BOUNDARY = 0x2,
    VXL_SURFACE_FLOOR = 0x1,
    VXL_SURFACE_BOUNDARY = 0x4,
    VXL_SURFACE_CEILING_SKY = 0x400,
};

struct VxlAdjoin {
    uint32_t flags = VXL_ADJOIN_OPEN | VXL_ADJOIN_BOUNDARY;
    int mirror = 0;
    float distance = 0.0f;
};

struct VxlSurface {
    int material = -1; // position in the materials section
    uint32_t flags = VXL_SURFACE_BOUNDARY;
    uint32_t faceFlags = 0;
    int geometry = 4, lighting = 3, texture = 1;
    int adjoin = -1;
    float extraLight = 0.0f;
    std::vector<int> vertices, texVertices; // written as pairs
    std::vector<float> lights;              // four a vertex: light, red, green, blue
    VxlVec3 normal;
};

struct VxlSector {
    uint32_t flags = 0;
    std::vector<float> ambient = {0.5f}; // one value or four
    float extraLight = 0.0f;
    int colormap = 0;
    bool hasTint = false;
    VxlVec3 tint{};
    VxlVec3 boundMin, boundMax;
    bool hasCollideBox = false;
    VxlVec3 collideMin, collideMax;
    std::string sound; // written when not empty
    float soundVolume = 1.0f;
    VxlVec3 center;
    float radius = 0.0f;
    std::vector<int> vertices;
    int firstSurface = 0, numSurfaces = 0;
};

// Baked light of a placed model: per mesh of its geoset 0, per vertex the
// light and its red, green and blue.
struct VxlArchMesh {
    std::vector<std::array<float, 4>> vertices;
    std::string countLine; // written in place of "numvertices: v" when not empty
};

struct VxlArchObject {
    std::vector<VxlArchMesh> meshes;
    std::string countLine; // written in place of "nummeshes: m" when not empty
};

struct VxlSound {
    std::string name;
    bool load = false;
};

struct VxlTemplate {
    std::string name;
    std::string base = "none";
    std::string params; // "word=value" tokens, separated by blanks
    std::string raw;    // written in place of the line when not empty
};

// The weapon words of a template or thing line: the projectile block, each
// word written when it differs from its zero default (a template name of
// "" leaves the word out).
struct VxlWeaponWords {
    uint32_t typeFlags = 0;
    uint32_t damageClass = 0;
    float damage = 0.0f;
    std::string explode, fleshHit, trail;
    float rate = 0.0f, minDamage = 0.0f;
    float elementSize = 0.0f, trailCylRadius = 0.0f, trailRandAngle = 0.0f;
    float range = 0.0f, force = 0.0f;
};
// "typeflags=0x... damage=..." in the order of the weapon block.
std::string vxlWeaponWords(const VxlWeaponWords& w);

// A cog of the "cogs" section: its script and the words that follow it.
struct VxlCog {
    std::string script;
    std::vector<std::string> values;
    std::string raw; // written in place of the line when not empty
};

struct VxlThing {
    int index = 0;
    std::string templ, name;
    VxlVec3 pos, angles; // angles: pitch, yaw, roll in degrees
    int sector = 0;
    int archLight = -1;
    std::string params;
    std::string raw; // written in place of the line when not empty
};

struct VxlFile {
    bool withCopyright = true;
    std::vector<std::string> copyright = vxlProvenance();
    bool withHeader = true;
    VxlHeader header;
    // "sounds" is written when it has lines or a count; so is "soundclass".
    std::vector<VxlSound> sounds;
    int64_t soundCount = -1; // written in place of sounds.size() when not -1
    std::vector<std::string> soundClasses;
    int64_t soundClassCount = -1; // in place of soundClasses.size() when not -1
    // "keyframes" and "animclass" likewise, before the templates that name
    // puppet classes.
    std::vector<std::string> keyframes;
    int64_t keyframeCount = -1;
    std::vector<std::string> puppets;
    int64_t puppetCount = -1;
    // "aiclass" likewise, before the templates and things that name classes.
    std::vector<std::string> aiClasses;
    int64_t aiClassCount = -1;
    bool withMaterials = true;
    std::vector<VxlMaterial> materials;
    int64_t materialCount = -1; // written in place of materials.size() when not -1
    // "models", "sprites" and "archlighting" are written when they have
    // lines or a count.
    std::vector<std::string> models;
    int64_t modelCount = -1;
    std::vector<std::string> sprites;
    int64_t spriteCount = -1;
    std::vector<VxlArchObject> archLights;
    int64_t archLightCount = -1;
    bool withGeometry = true; // "georesource" and "sectors"
    std::vector<std::string> colormaps;
    std::vector<VxlVec3> vertices;
    std::vector<std::array<float, 2>> texVertices;
    std::vector<VxlAdjoin> adjoins;
    std::vector<VxlSurface> surfaces;
    std::vector<VxlSector> sectors;
    // "cogscripts" and "cogs" are written before the templates when they
    // have lines or a count, so that a template's class cog finds room and
    // the cogs of the list keep the first indices; the counts are the
    // lists' capacities, which leave room for the class cogs of templates
    // and things.
    std::vector<std::string> cogScripts;
    int64_t cogScriptCount = -1;
    std::vector<VxlCog> cogs;
    int64_t cogCount = -1;
    // "templates" is written when it has lines or a count; "things" when it
    // has lines or a capacity.
    std::vector<VxlTemplate> templates;
    int64_t templateCount = -1; // written in place of templates.size() when not -1
    std::vector<VxlThing> things;
    int64_t thingCapacity = -1; // things.size() when -1
    std::string extra;          // text written at the end (further sections)
};

std::string vxlText(const VxlFile& file);
int writeVxl(const std::string& path, const VxlFile& file);

// Levels made of boxes: each box a sector (z up) with a floor, a ceiling and
// four walls, every surface's vertices counter-clockwise seen from inside
// and its normal pointing in. A doorway joins two boxes that share a wall
// plane, or a floor and a ceiling: the side of each is split around it into
// convex pieces in the plane, and the doorway becomes a surface in each
// sector, the two carrying mirrored adjoins.
// A rectangle of a box's wall made a surface of its own (a switch, a
// sign): the wall is split around it as around a doorway.
struct VxlPanel {
    int wall = 3; // 0..3: the west, east, south and north wall
    float alongLow = 0, alongHigh = 0, zLow = 0, zHigh = 0;
    int material = -1;
};

struct VxlBox {
    VxlVec3 min{}, max{};
    int wallMaterial = 0, floorMaterial = 0, ceilingMaterial = 0;
    uint32_t ceilingFlags = 0; // VXL_SURFACE_CEILING_SKY for a sky
    float light = 0.8f;
    // Vertex light tinted across the room, warm in the east and cool in the
    // west, its channels averaging the light.
    bool coloredLight = false;
    float ambient = 0.5f;
    uint32_t sectorFlags = 0;
    bool hasTint = false;
    VxlVec3 tint{};
    // A ramp: the floor rises by this much from the west wall to the east
    // wall, and the walls stand on it. Doorways then only in the west and
    // east walls.
    float floorRise = 0;
    // The north-east corner cut off by a wall from (max.x - cut, max.y) to
    // (max.x, max.y - cut), facing south-west; doorways in the north and
    // east walls stay clear of it, and none in the floor or ceiling.
    float cornerCut = 0;
    // On walls without a doorway; the surfaces of a wall's panel follow the
    // pieces of the wall around it.
    std::vector<VxlPanel> panels = {};
};

struct VxlDoor {
    int boxA = 0, boxB = 1;
    // The opening on the shared wall: along the wall's horizontal axis (x or
    // y), and from z low to z high. Between a floor and a ceiling: along x,
    // and from y low to y high in the z fields.
    float alongLow = 0, alongHigh = 0, zLow = 0, zHigh = 0;
    int material = -1; // none: an open doorway
    uint32_t adjoinFlags = VXL_ADJOIN_OPEN | VXL_ADJOIN_BOUNDARY;
    float distance = 0.0f; // of each of its two adjoins
};

// Fills vertices, texture vertices, adjoins, surfaces and sectors of the
// file from the boxes; its materials, colormaps and header stay as given.
// Texture coordinates are 32 texels a unit. Empty on a doorway whose boxes
// share no wall (or a wall given two doorways).
VxlFile vxlFromBoxes(VxlFile file, const std::vector<VxlBox>& boxes,
                     const std::vector<VxlDoor>& doors);

} // namespace dg
