// The sample content of the light-saber: the blade's beam and cap
// materials in green (the players') and red (the saber actors'), the spark
// and twinkle templates every level shares, and a saber actor's template.
#include "dgCharacterLists.h"
#include "dgSample.h"

namespace dg {

namespace {

// Sample palette entries: the colour key, pure red and green, and white at
// the top of the grey ramp.
constexpr char kKey = 0, kRed = 1, kGreen = 2, kWhite = (char)255, kPale = (char)220;

MatTexture oneLevel(uint32_t w, uint32_t h, std::string pixels) {
    MatTexture t;
    t.width = w;
    t.height = h;
    t.flags = 1; // colour key: the beam's sides and the cap's corners are open
    t.colorKey = 0;
    t.levels = {std::move(pixels)};
    return t;
}

// The beam: a white core in a coloured glow across (u), with pale bands
// along its length (v) that the flicker slides along.
std::string beamTexels(char glow) {
    constexpr uint32_t w = 16, h = 32;
    static const int across[w] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 0, 0, 0};
    std::string px(w * h, kKey);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const int a = across[x];
            px[y * w + x] = a == 0 ? kKey : a == 1 ? glow : (y % 8 < 2 ? kPale : kWhite);
        }
    return px;
}

// The cap: a disc, white at its middle.
std::string capTexels(char glow) {
    constexpr int n = 8;
    std::string px(n * n, kKey);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (float)x - 3.5f, dy = (float)y - 3.5f, r2 = dx * dx + dy * dy;
            px[y * n + x] = r2 <= 4.0f ? kWhite : r2 <= 13.0f ? glow : kKey;
        }
    return px;
}

std::string bladeMat(bool beam, char glow) {
    MatFile m;
    m.type = 2;
    m.cels = {matTextureCel(0)};
    m.cels[0].color = (uint32_t)(uint8_t)glow;
    m.textures = {beam ? oneLevel(16, 32, beamTexels(glow)) : oneLevel(8, 8, capTexels(glow))};
    return matBytes(m);
}

VxlTemplate templ(const char* name, const char* params) {
    VxlTemplate t;
    t.name = name;
    t.params = params;
    return t;
}

} // namespace

std::string sampleBladeMaterial(bool beam, char glow) {
    return bladeMat(beam, glow);
}

std::vector<SampleFile> sampleSaberMaterials() {
    return {{"mat/sabergreen0.mat", bladeMat(false, kGreen)},
            {"mat/sabergreen1.mat", bladeMat(true, kGreen)},
            {"mat/saberred0.mat", bladeMat(false, kRed)},
            {"mat/saberred1.mat", bladeMat(true, kRed)}};
}

std::vector<VxlTemplate> sampleSaberTemplates() {
    // Short-lived clouds of the flare's glows where a blade meets something,
    // and the persuasion twinkle: particles, which blades pass through.
    return {
        templ("+ssparks_wall", "type=particle move=none timer=0.3 typeflags=0x14 count=10 "
                               "material=flare.mat elementsize=0.02 minsize=0.04 range=0.08"),
        templ("+ssparks_blood", "type=particle move=none timer=0.4 typeflags=0x14 count=16 "
                                "material=flare.mat elementsize=0.025 minsize=0.05 range=0.1"),
        templ("+ssparks_saber", "type=particle move=none timer=0.3 typeflags=0x14 count=20 "
                                "material=flare.mat elementsize=0.02 minsize=0.06 range=0.14"),
        templ("+twinkle", "type=particle move=none timer=0.2 typeflags=0x14 count=4 "
                          "material=flare.mat elementsize=0.015 minsize=0.01 range=0.03"),
    };
}

AiFile sampleSaberGuardClass() {
    auto line = [](const char* name, std::vector<float> params, const char* comment) {
        AiInstinctLine l;
        l.name = name;
        l.params = std::move(params);
        l.comment = comment;
        return l;
    };
    AiFile f;
    f.comments = {"a saber guard: closes in, swings its blade or guards, lunges now and then"};
    f.header = {{"alignment", "-1"}, {"rank", "3"},      {"fov", "140"},     {"sightdist", "12"},
                {"heardist", "10"},  {"maxstep", "0.4"}, {"accuracy", "0.7"}};
    f.instincts = {
        line("listen", {1, 1.5f}, ""),
        line("lookfortarget", {500, 12000}, "ms between looks, ms before it gives up"),
        line("follow", {0.7f, 0.9f, 1.2f, 0}, "too near, where it stops, too far"),
        // The cuts, longest reach first: reach, damage, ms to recover.
        line("saberfighting", {0.3f, 1.2f, 10, 900, 1.1f, 8, 800, 1.0f, 12, 1000, 0.9f, 6, 700},
             "chance to hold back, then four cuts"),
        line("specialattack", {3000, 0.3f, 1, 2.5f, 1500, 43, 0, 20, 1000},
             "ms, chance, near, far, recovery, submode, -, damage, pause"),
        line("forcepowers", {4000, 1.5f, 4, 1, 3, 2, 6, 0.3f, 0.2f, 0.1f, 6000, 8000, 10000},
             "ms, three ranges, three chances, ms after each"),
        line("sabermove", {}, ""),
        line("opendoors", {}, ""),
    };
    return f;
}

CogFile sampleSaberGuardScript() {
    CogFile f;
    f.symbols = {
        {"thing", "guard", std::nullopt, {"local"}},   {"thing", "target", std::nullopt, {"local"}},
        {"int", "power", std::string("0"), {"local"}}, {"vector", "away", std::nullopt, {"local"}},
        {"message", "created", std::nullopt, {}},      {"message", "user0", std::nullopt, {}},
    };
    f.code = "// The saber guard's class script: its blade shown from the start (it\n"
             "// grows when the guard fights), and the force powers its AI calls on.\n"
             "created:\n"
             "    vxsetflags(getsenderref(), 0x1);\n"
             "    return;\n"
             "user0:\n"
             "    guard = getsenderref();\n"
             "    target = getparam(0);\n"
             "    power = getparam(1);\n"
             "    if (power == 1) {\n"
             "        // A push: the target thrown back.\n"
             "        away = vectornorm(vectorsub(getthingpos(target), getthingpos(guard)));\n"
             "        addthingvel(target, vectorscale(away, 2.0));\n"
             "    } else if (power == 2) {\n"
             "        // Its wounds closed a little.\n"
             "        healthing(guard, 10);\n"
             "    } else if (power == 3) {\n"
             "        // A jolt from afar.\n"
             "        damagething(target, 4, 0x8, guard);\n"
             "    }\n"
             "    return;\n";
    return f;
}

void addSampleFencer(VxlFile& level, VxlVec3 pos, float yaw, int sector) {
    auto need = [](std::vector<std::string>& list, const char* name) {
        for (const std::string& s : list)
            if (s == name) return;
        list.push_back(name);
    };
    need(level.models, "fencer.3do");
    for (const char* key : {"figure.key", "figstand.key", "figrun.key", "figfire.key",
                            "figdeath.key", "figfidget.key", "figcut1.key", "figcut2.key",
                            "figcut3.key", "figcut4.key", "figlunge.key"})
        need(level.keyframes, key);
    // Room beside them for the keys the weapons' scripts play (the view's
    // saber swing): a full list left the swing unloaded and the view still.
    const int64_t room = (int64_t)level.keyframes.size() + 4;
    if (level.keyframeCount < room) level.keyframeCount = room;
    need(level.puppets, "fencer.pup");
    need(level.aiClasses, "saberguard.ai");
    // A walker with a saber (actor flag 0x200) that blocks blows it faces
    // (0x2000), one in four, and fights as a saber guard. It walks and
    // turns by its thrusts: without them it stood where it was placed,
    // turned to the start, while its instincts asked it to close in.
    VxlTemplate fencer =
        templ("fencer", "type=actor collide=1 move=physics size=0.75 movesize=0.3 "
                        "thingflags=0x20000001 mass=60 physflags=0x4a4f height=0.9 "
                        "eyeoffset=(0/0/0.85) health=40 maxhealth=40 airdrag=0.5 surfdrag=2.5 "
                        "maxthrust=2 maxrotthrust=200 "
                        "soundclass=walker.snd model3d=fencer.3do puppet=fencer.pup "
                        "typeflags=0x2200 fov=0.5 chance=0.25 aiclass=saberguard.ai "
                        "cog=saberguard.cog");
    bool have = false;
    for (const VxlTemplate& t : level.templates) have = have || t.name == "fencer";
    if (!have) {
        level.templates.push_back(fencer);
        // Room for its class script.
        if (level.cogScriptCount >= 0) ++level.cogScriptCount;
        if (level.cogCount >= 0) ++level.cogCount;
    }
    VxlThing t;
    t.index = (int)level.things.size();
    t.templ = "fencer";
    t.name = "fencer" + std::to_string(t.index);
    t.pos = pos;
    t.angles = {0, yaw, 0};
    t.sector = sector;
    level.things.push_back(t);
    if (level.thingCapacity >= 0 && level.thingCapacity < (int64_t)level.things.size())
        level.thingCapacity = (int64_t)level.things.size();
}

} // namespace dg
