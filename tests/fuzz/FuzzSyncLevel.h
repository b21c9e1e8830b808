// The sample level played as the game plays it, for the targets of the
// message layer and the saves: the scripts with the player verbs, the AI,
// the players layer and the message layer in the engine's services, the
// level open and its play begun, in the fuzz scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "Ai/veskAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "FuzzSampleLevel.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSave.h"

namespace fuzzsync {

inline void openLevel() {
    if (!veskMain_OpenLevel("level1.vxl")) abort();
    veskCamera_Open();
    veskMain_BeginPlay();
}

// Once per process.
inline void start() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string dir = fuzzfiles::scratchDir();
    fuzzsample::writeFiles(dir);
    for (const dg::SampleFile& f : dg::sampleAiClasses())
        dg::writeFile(dir + "/" + f.path, f.bytes);
    std::filesystem::current_path(dir);
    stdSound_UseLoopback(22050);
    tEngineServices s{};
    veskCog_FillServices(&s.script);
    veskAI_FillServices(&s.ai);
    veskPlayer_FillServices(&s.players);
    veskNetMsg_FillServices(&s.game);
    veskMain_SetServices(&s);
    veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
    if (!veskMain_Startup(stdPlatform_pHS) || !veskCamera_Startup() ||
        !veskMain_LoadStatic("static.vxl"))
        abort();
    openLevel();
}

// A fresh level now and then, so that what inputs did does not pile up.
inline void refresh(int every) {
    static int runs = 0;
    if (++runs % every) return;
    veskMain_CloseLevel();
    openLevel();
}

// The message as the host's over the network, or as a record of a save.
inline int handle(uint16_t id, bool fromHost, const uint8_t* body, size_t size) {
    tNetMsg& m = veskNetMsg_msg;
    if (size > NETMSG_DATA_SIZE) size = NETMSG_DATA_SIZE;
    constexpr uint32_t kHost = 0x1234;
    tPlayerValues& v = veskPlayer_values;
    v.multiplayer = fromHost;
    veskNetMsg_hostId = fromHost ? kHost : 0;
    veskMain_state.submodeFlags = fromHost ? 0x8 : 0; // a joining client takes full things
    m.id = id;
    m.sequence = 0;
    m.sender = fromHost ? (int32_t)kHost : 0;
    m.length = (uint32_t)size;
    if (size) memcpy(m.data, body, size);
    const int r = veskNetMsg_Dispatch(&m);
    v.multiplayer = 0;
    veskNetMsg_hostId = 0;
    veskMain_state.submodeFlags = 0;
    return r;
}

// Each sector's list holds used things of that sector, each once, and ends.
inline void checkSectors() {
    const tWorld* w = veskWorld_pCurWorld;
    for (uint32_t i = 0; i < w->numSectors; ++i) {
        uint32_t n = 0;
        for (const tThing* t = w->sectors[i].things; t; t = t->nextInSector)
            if (++n > w->sizeThings || t->sector != &w->sectors[i] || t->type == THING_FREE)
                abort();
    }
}

// Every record a save would hold, built from what the handlers left: in
// file mode without a file, the builders fill the shared record only.
inline void buildAll() {
    const uint32_t mode = veskNetMsg_GetMode();
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    veskSave_WriteRecords(NETMSG_MODE_FILE);
    veskNetMsg_SetMode(mode);
}

// A target over a table of message ids. An input is the id's place in the
// table, a byte whose low bit makes it the host's message, and the body.
struct IdTable {
    const uint16_t* ids;
    int count;

    std::string input(uint16_t id, bool fromHost, const std::string& body) const {
        int place = 0;
        for (int i = 0; i < count; ++i)
            if (ids[i] == id) place = i;
        return std::string(1, (char)place) + std::string(1, (char)(fromHost ? 1 : 0)) + body;
    }
    // What a builder just put in the shared record, as an input.
    std::string built(bool fromHost) const {
        const tNetMsg& m = veskNetMsg_msg;
        return input(m.id, fromHost, std::string((const char*)m.data, m.length));
    }
    int run(const uint8_t* data, size_t size) const {
        start();
        refresh(256);
        if (size < 2) return 0;
        handle(ids[data[0] % count], data[1] & 1, data + 2, size - 2);
        checkSectors();
        buildAll();
        return 0;
    }
};

} // namespace fuzzsync
