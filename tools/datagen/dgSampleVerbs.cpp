// The sample content of the game's own script verbs: the player's saber
// bin, and in level2 a hall whose bubble shows a text as the player walks
// in, and an in-level cut-scene at its start that Escape skips.
#include "dgSampleVerbs.h"

#include "dgItems.h"

namespace dg {

namespace {

// Each number also appears as five digits in a key of sampleVerbTexts(): 300 is "COG_00300".
// Change a number and its key together, or the script asks for a text that the list does not hold.
constexpr int kBubbleText = 300;
constexpr int kSceneText = 301;

// The symbols player, mark and guard carry no value here; the hall.cog entry made in
// addSampleVerbScripts() gives them by name, so a renamed symbol must be renamed there too. That
// entry does not mention radius, which keeps its 1.0.
CogFile hallScript() {
    CogFile c;
    c.symbols = {
        // The player's link hears the bubble's messages: entering from the
        // mark (a ghost, type 8), leaving without a source.
        {"thing", "player", std::nullopt, {"mask=0x101"}},
        {"thing", "mark", std::nullopt, {"nolink"}},
        {"thing", "guard", std::nullopt, {"nolink"}},
        {"flex", "radius", std::string("1.0"), {}},
        {"material", "side", std::string("saberred1.mat"), {"local"}},
        {"material", "tip", std::string("saberred0.mat"), {"local"}},
        {"template", "wall", std::string("+ssparks_wall"), {"local"}},
        {"template", "blood", std::string("+ssparks_blood"), {"local"}},
        {"template", "clash", std::string("+ssparks_saber"), {"local"}},
        {"message", "startup", std::nullopt, {}},
        {"message", "enterbubble", std::nullopt, {}},
    };
    // The numbers are spliced in as decimal text, so the script reads setinv(player, 41, 1). In
    // enterbubble, a message whose first parameter is not 1 returns before the text is printed.
    c.code = "// The hall: the player's saber, the guard's blade at a figure's\n"
             "// scale (most of an arm's length), and a bubble about the mark whose\n"
             "// entry shows a text.\n"
             "startup:\n"
             "    vxsetsaberinfo(guard, side, tip, 0.025, 0.014, 0.9, wall, blood, clash);\n"
             "    setinv(player, " +
             std::to_string(kSampleSaberBin) +
             ", 1);\n"
             "    setinvavailable(player, " +
             std::to_string(kSampleSaberBin) +
             ", 1);\n"
             "    vxcreatebubble(mark, radius, 1);\n"
             "    return;\n"
             "enterbubble:\n"
             "    if (getparam(0) != 1) return;\n"
             "    vxprintunistring(-1, " +
             std::to_string(kBubbleText) +
             ");\n"
             "    return;\n";
    return c;
}

// The timer and escaped labels share one body, and inscene lets it run once. If Escape comes after
// two seconds, inscene drops to 0 and the scene ends; the timer at four seconds then finds 0 and
// returns, so nothing is ended twice.
CogFile sceneScript() {
    CogFile c;
    c.symbols = {
        {"int", "inscene", std::string("0"), {"local"}},
        {"message", "startup", std::nullopt, {}},
        {"message", "timer", std::nullopt, {}},
        {"message", "escaped", std::nullopt, {}},
    };
    // startup sets 0x40000 on the player and the shared ending clears it. The two values must stay
    // equal, or the flag outlives the scene.
    c.code = "// The level opens on a short scene: the player held and the HUD\n"
             "// hidden for four seconds, or until Escape.\n"
             "startup:\n"
             "    inscene = 1;\n"
             "    vxbegincutscene();\n"
             "    setactorflags(getlocalplayerthing(), 0x40000);\n"
             "    vxprintunistring(-1, " +
             std::to_string(kSceneText) +
             ");\n"
             "    settimer(4);\n"
             "    return;\n"
             "timer:\n"
             "escaped:\n"
             "    if (inscene == 0) return;\n"
             "    inscene = 0;\n"
             "    vxendcutscene();\n"
             "    clearactorflags(getlocalplayerthing(), 0x40000);\n"
             "    return;\n";
    return c;
}

} // namespace

// The blade's look is set once in selected; fire then only enables it and deactivated disables it.
// The local player symbol links the handlers: fire and deactivated read what selected or activated
// stored last, so one of those must have run before them.
CogFile sampleSaberScript() {
    CogFile c;
    c.symbols = {
        {"material", "side", std::string("sabergreen0.mat"), {"local"}},
        {"material", "tip", std::string("sabergreen1.mat"), {"local"}},
        {"template", "wall", std::string("+ssparks_wall"), {"local"}},
        {"template", "blood", std::string("+ssparks_blood"), {"local"}},
        {"template", "clash", std::string("+ssparks_saber"), {"local"}},
        {"model", "view", std::string("saberview.3do"), {"local"}},
        {"model", "hilt", std::string("saberhilt.3do"), {"local"}},
        {"keyframe", "swing", std::string("saberswing.key"), {"local"}},
        {"keyframe", "cut", std::string("figcut1.key"), {"local"}},
        {"int", "player", std::nullopt, {"local"}},
        {"message", "autoselect", std::nullopt, {}},
        {"message", "selected", std::nullopt, {}},
        {"message", "deselected", std::nullopt, {}},
        {"message", "activated", std::nullopt, {}},
        {"message", "deactivated", std::nullopt, {}},
        {"message", "fire", std::nullopt, {}},
    };
    // autoselect answers -1 when the bin holds less than 1, else 500. selected clears flag 0x8 and
    // sets 0x4, and deselected reverses those two, so a change to one handler needs its mirror in
    // the other. The weapon number is derived from the bin, so both follow kSampleSaberBin.
    c.code = "// A weapon bin's script: the hand and hilt in view, and the blade\n"
             "// grows when the saber is chosen; it swings and cuts for half a second\n"
             "// at each activation while the trigger is held.\n"
             "autoselect:\n"
             "    // Chosen only while the player holds it.\n"
             "    if (getinv(getsourceref(), " +
             std::to_string(kSampleSaberBin) +
             ") < 1) returnex(-1);\n"
             "    else returnex(500);\n"
             "    return;\n"
             "selected:\n"
             "    player = getsourceref();\n"
             "    setcurweapon(player, " +
             std::to_string(sampleWeaponNumber(kSampleSaberBin)) +
             ");\n"
             "    vxsetpovmodel(player, view);\n"
             "    vxsetweaponmesh(player, hilt);\n"
             "    vxsetsaberinfo(player, side, tip, 0.0032, 0.0018, 0.12, wall, blood, clash);\n"
             "    vxclearflags(player, 0x8);\n"
             "    vxsetflags(player, 0x1 | 0x4);\n"
             "    return;\n"
             "deselected:\n"
             "    player = getsourceref();\n"
             "    vxdisablesaber(player);\n"
             "    vxclearflags(player, 0x4);\n"
             "    vxsetflags(player, 0x8);\n"
             "    return;\n"
             "activated:\n"
             "    player = getsourceref();\n"
             "    activateweapon(player, 0.5, getsenderref());\n"
             "    return;\n"
             "fire:\n"
             "    // It cuts a body standing before the player, whose centre is well\n"
             "    // below the eye.\n"
             "    vxenablesaber(player, 20, 0.8, 0);\n"
             "    vxplaypovkey(player, swing, 1, 0x20);\n"
             "    // The body's arm swings the blade too: the cut's marks are when\n"
             "    // it cuts.\n"
             "    playkey(player, cut, 1, 0x20);\n"
             "    return;\n"
             "deactivated:\n"
             "    deactivateweapon(player, getsenderref());\n"
             "    vxdisablesaber(player);\n"
             "    return;\n";
    return c;
}

// Works on the level in place and only appends, so the indices of things already there stay valid.
// Call it after the guard has been placed, since the guard is looked up in the list, and once per
// level: a second call would add another mark and both cogs again.
void addSampleVerbScripts(VxlFile& level2) {
    // The ghost template is added only when no template of that name exists, so the level never
    // gets a second one from here.
    bool haveMark = false;
    for (const VxlTemplate& t : level2.templates) haveMark = haveMark || t.name == "mark";
    if (!haveMark) level2.templates.push_back({"mark", "none", "type=ghost move=none", ""});
    VxlThing mark;
    // Taken before the push, the size is the index the new thing will have: with 12 things in the
    // list the mark becomes number 12. hall.cog refers to the mark by this number.
    mark.index = (int)level2.things.size();
    mark.templ = "mark";
    mark.name = "hallmark";
    mark.pos = {3.6f, 3.0f, 0.9f}; // on the way from the start to the exit, at a body's centre
    mark.sector = 0;
    level2.things.push_back(mark);
    // A negative capacity is left as it is. Otherwise it is raised just enough to hold the mark:
    // 12 with 13 things becomes 13, while 20 stays 20.
    if (level2.thingCapacity >= 0 && level2.thingCapacity < (int64_t)level2.things.size())
        level2.thingCapacity = (int64_t)level2.things.size();
    level2.cogScripts.push_back("hall.cog");
    level2.cogScripts.push_back("scene.cog");
    // The loop does not stop at a match, so the last "fencer" wins. With none in the level the
    // script is given guard=-1.
    int guard = -1;
    for (const VxlThing& t : level2.things)
        if (t.templ == "fencer") guard = t.index;
    level2.cogs.push_back(
        {"hall.cog",
         {"player=0", "mark=" + std::to_string(mark.index), "guard=" + std::to_string(guard)},
         ""});
    level2.cogs.push_back({"scene.cog", {}, ""});
    // The room the lists left for class cogs stays.
    if (level2.cogScriptCount >= 0) level2.cogScriptCount += 2;
    // Two is added, rather than the list's size assigned, to keep spare room: a count of 5 with 3
    // cogs listed becomes 7 with 5 listed. A negative count is left alone.
    if (level2.cogCount >= 0) level2.cogCount += 2;
}

// These are the two texts that hallScript() and sceneScript() print, in that order.
std::vector<UniEntry> sampleVerbTexts() {
    return {{"COG_00300", 0, "The guard's hall. Its keeper does not let anyone pass."},
            {"COG_00301", 0, "A guard with a blade waits by the far wall. Escape skips."}};
}

// The file names must match those that addSampleVerbScripts() lists in the level. The saber's
// script is not among them; sampleSaberScript() hands it out separately.
std::vector<SampleFile> sampleVerbScriptFiles() {
    return {{"episode/sample/cog/hall.cog", cogText(hallScript())},
            {"episode/sample/cog/scene.cog", cogText(sceneScript())}};
}

} // namespace dg
