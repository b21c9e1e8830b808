// Things in small levels: the recording neighbours grow the script, AI and
// player entries that things call, each noting what it was told; scripts
// are named stand-in records.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "General/stdConffile.h"
#include "WorldFixture.h"

namespace fake {

// Script messages as "<target> <message> <who>", e.g. "sector 1 entered 3",
// "thing 2 removed", "cog door created 4", "cog player splash 5 1".
inline std::vector<std::string> g_messages;
// The answer of the scripts to a message with parameters; NaN: none, the
// first parameter comes back as the scripts' system does.
inline float g_answer;
// Run while a sector hears a message, after it is noted.
inline std::function<void(tSector*, tThing*, int)> g_onSector;

// Stand-in script instances, named; their flags words.
inline std::map<const tCog*, std::string> g_cogNames;
inline std::map<const tCog*, uint32_t> g_cogFlags;
inline tCog* cog(const std::string& name) {
    static std::map<std::string, std::vector<char>> storage;
    std::vector<char>& cell = storage[name];
    cell.resize(1);
    tCog* c = reinterpret_cast<tCog*>(cell.data());
    g_cogNames[c] = name;
    return c;
}

inline std::string messageName(int message) {
    switch (message) {
    case COGMSG_REMOVED:
        return "removed";
    case COGMSG_ENTERED:
        return "entered";
    case COGMSG_EXITED:
        return "exited";
    case COGMSG_DAMAGED:
        return "damaged";
    case COGMSG_CREATED:
        return "created";
    case COGMSG_SPLASH:
        return "splash";
    case COGMSG_BLOCKED:
        return "blocked";
    case COGMSG_ARRIVED:
        return "arrived";
    case COGMSG_TOUCHED:
        return "touched";
    case COGMSG_CROSSED:
        return "crossed";
    case COGMSG_ACTIVATE:
        return "activate";
    case COGMSG_KILLED:
        return "killed";
    case COGMSG_ATTACHKILLED:
        return "attachkilled";
    case COGMSG_TAKEN:
        return "taken";
    case COGMSG_RESPAWN:
        return "respawn";
    case COGMSG_PREBLOCK:
        return "preblock";
    default:
        return std::to_string(message);
    }
}

inline std::string num(float f) {
    char buf[32];
    snprintf(buf, sizeof buf, "%g", (double)f);
    return buf;
}

inline std::string who(const tThing* t) {
    return t ? std::to_string(t->index) : "none";
}

inline void message(const std::string& text) {
    g_messages.push_back(text);
}

inline tEngineServices thingServices() {
    tEngineServices s = services(true);
    s.script.sendMessage = [](tCog* c, int m, int, int sender, int, int, int) {
        message("cog " + g_cogNames[c] + " " + messageName(m) + " " + std::to_string(sender));
    };
    s.script.sendMessageEx = [](tCog* c, int m, int, int sender, int, int, int, float p0, float,
                                float, float) {
        message("cog " + g_cogNames[c] + " " + messageName(m) + " " + std::to_string(sender) + " " +
                num(p0));
        return VESK_NO_ANSWER;
    };
    s.script.sendMessageToThing = [](tThing* t, tThing* source, int m) {
        message("thing " + who(t) + " " + messageName(m) + " " + who(source));
    };
    s.script.sendMessageToThingEx = [](tThing* t, tThing* source, int m, float p0, float p1, float,
                                       float) {
        message("thing " + who(t) + " " + messageName(m) + " " + who(source) + " " + num(p0) + " " +
                num(p1));
        return g_answer == g_answer ? g_answer : p0;
    };
    s.script.sendMessageToSector = [](tSector* sector, tThing* t, int m) {
        message("sector " + std::to_string(sector->index) + " " + messageName(m) + " " + who(t));
        if (g_onSector) g_onSector(sector, t, m);
    };
    s.script.sendMessageToSurface = [](tSurface* surface, tThing* t, int m) {
        message("surface " + std::to_string(surface->index) + " " + messageName(m) + " " + who(t));
    };
    s.script.thingTick = [](tThing* t) { message("pulse " + who(t)); };
    s.script.newCogFromScript = [](const char* name) { return cog(name); };
    s.script.getCogFlags = [](const tCog* c) { return g_cogFlags[c]; };
    s.script.setCogFlags = [](tCog* c, uint32_t flags) { g_cogFlags[c] = flags; };
    s.ai.newBlock = [](tThing* t) { note("ai.newblock " + who(t)); };
    s.ai.freeBlock = [](tThing* t) { note("ai.freeblock " + who(t)); };
    s.ai.moveThingTick = [](tThing* t, float) { note("ai.move " + who(t)); };
    s.players.buildSlots = [](tWorld*) { note("player.buildslots"); };
    s.game.syncSendThingFull = [](tThing* t, int, uint32_t) { note("sync.full " + who(t)); };
    s.game.syncSendThingState = [](tThing* t, int, uint32_t) { note("sync.state " + who(t)); };
    s.game.syncSendThingPos = [](tThing* t, int, int) { note("sync.pos " + who(t)); };
    s.game.multiAddRemovedThing = [](int id) { note("multi.removed " + std::to_string(id)); };
    return s;
}

// A template line "name base words..." or a thing's words as the text
// reader splits them, kept alive for the call.
struct Args {
    explicit Args(const std::string& text) : buffer(text.begin(), text.end()) {
        buffer.push_back(0);
        stdConffile_SplitArgs(buffer.data());
    }
    std::vector<char> buffer;
};

class ThingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_messages.clear();
        g_answer = __builtin_nanf("");
        g_onSector = nullptr;
        g_cogFlags.clear();
        tEngineServices s = thingServices();
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        g_calls.clear();
    }
    void TearDown() override {
        g_onSector = nullptr;
        EngineTest::TearDown();
    }
    // Loads the file as the current world; the world, or null.
    tWorld* load(const dg::VxlFile& file, const char* name = "test.vxl") {
        writeLevel(name, file);
        tWorld* w = veskWorld_New();
        veskWorld_SetCurrent(w);
        return veskWorld_Load(w, name) ? w : nullptr;
    }
    // Two rooms, the things section of the given capacity and the templates.
    static dg::VxlFile rooms(std::vector<dg::VxlTemplate> templates,
                             std::vector<dg::VxlThing> things = {}, int64_t capacity = -1) {
        dg::VxlFile f = twoRooms();
        f.templates = std::move(templates);
        f.things = std::move(things);
        f.thingCapacity = capacity;
        return f;
    }
};

inline dg::VxlTemplate templ(const std::string& name, const std::string& base,
                             const std::string& params) {
    dg::VxlTemplate t;
    t.name = name;
    t.base = base;
    t.params = params;
    return t;
}

inline dg::VxlThing thingLine(int index, const std::string& templ, int sector,
                              const std::string& params = "", dg::VxlVec3 pos = {1, 1, 1}) {
    dg::VxlThing t;
    t.index = index;
    t.templ = templ;
    t.name = "thing" + std::to_string(index);
    t.pos = pos;
    t.sector = sector;
    t.params = params;
    return t;
}

// How often the thing stands in each sector's list, over every sector.
inline int listed(const tWorld* w, const tThing* t) {
    int n = 0;
    for (uint32_t i = 0; i < w->numSectors; ++i)
        for (const tThing* s = w->sectors[i].things; s; s = s->nextInSector) n += s == t;
    return n;
}

} // namespace fake
