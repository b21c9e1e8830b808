/*
 * Gives the console its text commands: a set for every game, and a developer's set added only when
 * the debug flags hold the developer bit. veskCommands_Register hands each handler to the console
 * with a name and a number, and veskCommands_ToggleFlag serves several names, using the number to
 * pick the flag word and bit. A handler gets the rest of the typed line, which may be null,
 * answers by printing, and returns 1 when it did its work or 0 when it refused. Ping, kick and
 * tick reach the network code through the pointers in g_multi and refuse until
 * veskCommands_SetMulti has filled them.
 */
#include "Gameplay/veskCommands.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

#include "Ai/veskAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskRender.h"
#include "Engine/veskSector.h"
#include "Engine/veskStrings.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdMemory.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Platform/stdComm.h"

namespace {

// These three are bits of veskMain_state.debugModeFlags; toggleWord pairs them with the arguments
// 3, 4 and 6.
constexpr uint32_t kDebugTrackShots = 0x40;
constexpr uint32_t kDebugNoAiShots = 0x80;
constexpr uint32_t kDebugNoTarget = 0x200;
// A bit of the renderer's flags, not of the debug word, so changing it goes through
// veskRender_GetFlags and veskRender_SetFlags.
constexpr uint32_t kRenderOutline = 0x1;
constexpr uint32_t kPhysicsFlying = PHYSICS_TURN_VELOCITY; // what flying is made of
// The entry of veskEvent_aTasks that the tick command sets again with the new rate.
constexpr int kMultiTask = 2;
// Both ends are allowed: 100 and 300 msec are accepted, 99 and 301 refused.
constexpr uint32_t kMinTickRate = 100;
constexpr uint32_t kMaxTickRate = 300;
constexpr int kToggleTextSize = 128;
constexpr int kNameSize = VESKPLAYER_NAME_SIZE;

// Starts zeroed, so every pointer is null until veskCommands_SetMulti is called. Handlers test the
// pointers they use before calling through them.
tCommandsMulti g_multi;

// The flag toggle's arguments.
enum { TOGGLE_PLAYER_INVUL = 5 };

void print(const char* format, ...) STD_PRINTF_LIKE(1, 2);
// A text longer than the buffer is cut by vsnprintf and still ends in a null.
void print(const char* format, ...) {
    char text[CONSOLE_LINE_SIZE * 2];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    veskConsole_Print(text);
}

// A whole decimal number that fits an int at the start of the text (blanks
// before it allowed).
bool readInt(const char* text, int* out) {
    if (!text) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse
    // a good number. The int limits catch what fits a long long only, such as 3000000000. "12abc"
    // reads as 12, while "abc" leaves `end` at the start and is refused with `*out` untouched.
    errno = 0;
    const long long n = strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    *out = (int)n;
    return true;
}

// Only `a`, the typed text, may be null, and then it matches nothing; `b` must be a real string.
bool sameWord(const char* a, const char* b) {
    return a && strcasecmp(a, b) == 0;
}

// The current world's player thing, or none.
tThing* worldPlayer() {
    const tWorld* w = veskWorld_pCurWorld;
    return w ? w->playerThing : nullptr;
}

void name8(char* out, int size, const char16_t* name) {
    stdString_WideToChar(out, name, size);
}

// A translated text used as a format must hold exactly two strings; any
// other is shown as it stands with the names after it.
void printTwoNames(const char* key, const char16_t* first, const char16_t* second) {
    char16_t format[kToggleTextSize];
    stdString_WideCopy(format, kToggleTextSize, veskStrings_Get(key));
    char16_t text[kToggleTextSize];
    // The text comes from the string table, and a conversion other than the two strings would read
    // an argument of the wrong type. With the text "Flag set" and the names "outline" and "ON",
    // the other branch prints "Flag set outline ON".
    if (stdString_WideFormatMatches(format, "ss")) {
        stdString_WideFormat(text, kToggleTextSize, format, first, second);
    } else {
        stdString_WideFormat(text, kToggleTextSize, u"%s %s %s", format, first, second);
    }
    veskConsole_PrintUni(text);
}

// Which word and bit a toggle's argument names; none for an unknown
// argument or a player toggle without a player.
uint32_t* toggleWord(int argument, uint32_t* bit, uint32_t* renderFlags) {
    uint32_t* debug = &veskMain_state.debugModeFlags;
    switch (argument) {
    case 0:
        *bit = ENGINE_DEBUG_AI_OFF;
        return debug;
    case 1:
        *bit = kRenderOutline;
        // This points at the caller's local copy, so the change takes effect only when the caller
        // passes the copy to veskRender_SetFlags.
        return renderFlags;
    case 2:
        *bit = ENGINE_DEBUG_NO_PUPPETS;
        return debug;
    case 3:
        *bit = kDebugTrackShots;
        return debug;
    case 4:
        *bit = kDebugNoAiShots;
        return debug;
    case TOGGLE_PLAYER_INVUL: {
        tThing* player = worldPlayer();
        // The actor flags apply only to a player thing here, so the type is checked before a
        // pointer into typeInfo is handed out.
        if (!player || player->type != THING_PLAYER) return nullptr;
        *bit = ACTOR_ONLY_LANDING_DAMAGE;
        return &player->typeInfo.actor.typeFlags;
    }
    case 6:
        *bit = kDebugNoTarget;
        return debug;
    case 7:
        *bit = ENGINE_DEBUG_SLOW_MOTION;
        return debug;
    default:
        return nullptr;
    }
}

// ---- The commands of every game ----

int players(tConsoleCmd*, const char*) {
    // The loop limit is clamped to the slot array, while the printed maximum is the value as it
    // stands. Slots not in use are listed too; their flags tell them apart.
    const int numSlots = std::clamp(veskPlayer_values.numSlots, 0, VESKPLAYER_MAX_SLOTS);
    print("Maxplayers = %d", veskPlayer_values.numSlots);
    for (int i = 0; i < numSlots; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        char name[kNameSize];
        name8(name, sizeof name, p.name);
        print("Player %d:  Name: %s  Flags: %x  ID: %x", i, name, p.flags, p.netId);
    }
    return 1;
}

int coords(tConsoleCmd*, const char*) {
    tThing* player = worldPlayer();
    if (!player) {
        print("No world.");
        return 0;
    }
    // The sector must exist, as its index is part of the line printed below.
    if (!player->sector) {
        print("Thing is not in world");
        return 0;
    }
    tVector3 pyr;
    // The thing keeps its orientation as a matrix, so the angles are worked out from it for
    // display.
    gfxMatrix_ExtractAngles(&player->orient, &pyr);
    print("Pos: (%.2f, %.2f, %.2f) PYR: (%.2f, %.2f, %.2f) Sector: %d.", (double)player->pos.x,
          (double)player->pos.y, (double)player->pos.z, (double)pyr.x, (double)pyr.y, (double)pyr.z,
          (int)player->sector->index);
    return 1;
}

int ping(tConsoleCmd*, const char* rest) {
    if (!veskPlayer_values.multiplayer || !g_multi.sendPing) return 0;
    // Without a name the ping goes to slot 0. With one, the text is widened first because slot
    // names are 16-bit.
    int slot = 0;
    if (rest) {
        char16_t name[kNameSize];
        stdString_CharToWide(name, rest, kNameSize);
        slot = veskPlayer_GetSlotByName(name);
        if (slot < 0) {
            print("Player %s not found", rest);
            return 0;
        }
    }
    g_multi.sendPing(veskPlayer_aSlots[slot].netId);
    return 1;
}

// Whether an 8-bit name and a slot's name are the same but for the case of
// A to Z.
bool sameName(const char* typed, const char16_t* name) {
    for (;; ++typed, ++name) {
        // The cast through unsigned char keeps bytes above 127 positive: 0xE9 becomes U+00E9,
        // where a signed char would give 0xFFE9 and match nothing.
        char16_t a = (unsigned char)*typed, b = *name;
        if (a >= u'A' && a <= u'Z') a = (char16_t)(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = (char16_t)(b - u'A' + u'a');
        if (a != b) return false;
        // Both characters are equal at this point, so one null means both names ended together.
        // "Bob" against "bobby" fails just above, on null against "b".
        if (!a) return true;
    }
}

int kick(tConsoleCmd*, const char* rest) {
    if (!rest || !veskPlayer_values.multiplayer || !veskPlayer_values.isHost) return 0;
    if (!g_multi.sendChat || !g_multi.sendLeave) return 0;
    const int numSlots = std::clamp(veskPlayer_values.numSlots, 0, VESKPLAYER_MAX_SLOTS);
    // There is no early exit, so every active slot with this name is kicked. The result is 1 even
    // when no slot matched.
    for (int i = 0; i < numSlots; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if (!(p.flags & PLAYERSLOT_ACTIVE) || !sameName(rest, p.name)) continue;
        char name[kNameSize];
        name8(name, sizeof name, p.name);
        print("Kicked %s", name);
        char chat[CONSOLE_LINE_SIZE];
        snprintf(chat, sizeof chat, "%s has been Kicked.", name);
        // The announcement is sent before the leave message for the same player.
        g_multi.sendChat(chat, -1, veskPlayer_values.localSlot);
        g_multi.sendLeave(p.netId);
    }
    return 1;
}

int tick(tConsoleCmd*, const char* rest) {
    if (!veskPlayer_values.multiplayer || !g_multi.tickRate) return 0;
    int rate = 0;
    // No text, text that is no number, and 0 itself all end up as 0, which asks for the current
    // rate instead of setting one.
    if (!readInt(rest, &rate)) rate = 0;
    if (rate == 0) {
        print("Current tick rate is %d msec", (int)*g_multi.tickRate);
        return 1;
    }
    if (rate < (int)kMinTickRate || rate > (int)kMaxTickRate) {
        print("New tick is out of range");
        return 0;
    }
    *g_multi.tickRate = (uint32_t)rate;
    // The stored rate alone does not change a task already scheduled, so the task is set again
    // with its own callback and mode. Without a callback only the stored rate changes.
    const tPeriodicTask& task = veskEvent_aTasks[kMultiTask];
    if (task.callback) veskEvent_SetTask(kMultiTask, task.callback, (uint32_t)rate, task.mode);
    return 1;
}

int session(tConsoleCmd*, const char*) {
    if (!veskPlayer_values.multiplayer) return 0;
    // The enumeration comes first, and the list is read from the communication state after it.
    stdComm_EnumPlayers(0);
    const tCommState* st = stdComm_pState;
    print("%d players in session", st->numPlayers);
    for (int i = 0; i < st->numPlayers && i < STDCOMM_MAX_PLAYERS; ++i) {
        // A player in the session need not have a slot yet; such a one is listed by id with an
        // empty name.
        const int slot = veskPlayer_GetSlotById(st->aPlayers[i].id);
        char name[kNameSize] = "";
        if (slot >= 0) name8(name, sizeof name, veskPlayer_aSlots[slot].name);
        print("Player %x (%s) is in the session", st->aPlayers[i].id, name);
    }
    return 1;
}

// ---- The developer's commands ----

// The level's script named by the rest of the line, reporting why there is
// none.
tCog* levelCog(const char* rest) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w) {
        print("no world open.");
        return nullptr;
    }
    int n = 0;
    if (!readInt(rest, &n)) {
        print("syntax error.");
        return nullptr;
    }
    // Valid ids run from 0 to numCogs - 1, and the array itself may be absent. The pointer
    // returned leads into the world's array, so callers change the script instance itself.
    if (n < 0 || (uint32_t)n >= w->numCogs || !w->cogs) {
        print("cog id out of range.");
        return nullptr;
    }
    return &w->cogs[n];
}

int cogTrace(tConsoleCmd*, const char* rest) {
    tCog* cog = levelCog(rest);
    if (!cog) return 0;
    // Flips the bit, so the same command turns the trace on and off again; the message reads the
    // flag after the flip.
    cog->flags ^= COGFLAG_TRACE;
    print(cog->flags & COGFLAG_TRACE ? "Cog trace enabled." : "Cog trace disabled.");
    return 1;
}

int cogPause(tConsoleCmd*, const char* rest) {
    tCog* cog = levelCog(rest);
    if (!cog) return 0;
    // Works like cogTrace on the disabled bit, which cogList shows as "(paused)".
    cog->flags ^= COGFLAG_DISABLED;
    print(cog->flags & COGFLAG_DISABLED ? "Cog disabled." : "Cog enabled.");
    return 1;
}

int cogList(tConsoleCmd*, const char*) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w) {
        print("No world.");
        return 0;
    }
    print("World cogs = %d.", (int)w->numCogs);
    for (uint32_t i = 0; w->cogs && i < w->numCogs; ++i) {
        const tCog& cog = w->cogs[i];
        char head[CONSOLE_LINE_SIZE];
        snprintf(head, sizeof head, "%d: %-16s %-16s ", (int)i, cog.name,
                 cog.script ? cog.script->name : "");
        // The marks are added to a string rather than to `head`, so a long name cannot push them
        // out of the fixed buffer. An instance without a script shows an empty script name.
        std::string line = head;
        if (cog.flags & COGFLAG_DISABLED) line += "(paused) ";
        if (cog.flags & COGFLAG_TRACE) line += "(trace)  ";
        veskConsole_Print(line.c_str());
    }
    return 1;
}

int cogStatus(tConsoleCmd*, const char* rest) {
    veskCog_StatusCommand(rest);
    return 1;
}

// The slots of the world's memory figures.
enum {
    // These numbers index the arrays that veskWorld_GetMemoryStats fills, so they must stay equal
    // to its slot layout, gap at 9 included.
    MEM_MATERIALS = 0,
    MEM_VERTICES = 1,
    MEM_TEXVERTS = 2,
    MEM_SURFACES = 3,
    MEM_ADJOINS = 4,
    MEM_SECTORS = 5,
    MEM_SOUNDS = 6,
    MEM_COGS = 7,
    MEM_COGSCRIPTS = 8,
    MEM_MODELS = 10,
    MEM_KEYFRAMES = 11,
};

int mem(tConsoleCmd*, const char* rest) {
    // Any text after the command picks the static world, whatever it says; the bare command shows
    // the current one.
    const tWorld* w = rest ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    if (!w) {
        print("No world.");
        return 0;
    }
    uint32_t bytes[VESKWORLD_STAT_SLOTS], counts[VESKWORLD_STAT_SLOTS];
    veskWorld_GetMemoryStats(w, bytes, counts);
    // Prints the count first and the bytes second, so every format given to it needs two integer
    // conversions in that order.
    auto line = [&](int slot, const char* format) {
        print(format, (int)counts[slot], (int)bytes[slot]);
    };
    line(MEM_MATERIALS, "%5d Materials        %8d bytes.");
    line(MEM_MODELS, "%5d Models           %8d bytes.");
    print("%5d Sounds", (int)counts[MEM_SOUNDS]);
    line(MEM_KEYFRAMES, "%5d Keyframes        %8d bytes.");
    line(MEM_VERTICES, "%5d World Vertices   %8d bytes.");
    line(MEM_TEXVERTS, "%5d World TexVerts   %8d bytes.");
    line(MEM_SURFACES, "%5d Surfaces         %8d bytes.");
    line(MEM_SECTORS, "%5d Sectors          %8d bytes.");
    line(MEM_COGSCRIPTS, "%5d Cog Scripts\t\t%8d bytes.");
    line(MEM_COGS, "%5d Cogs             %8d bytes.");
    line(MEM_ADJOINS, "%5d Adjoins          %8d bytes.");
    uint32_t total = 0;
    // Sounds, scripts and script instances are left out of the sum, as the last line printed says.
    for (int slot : {MEM_MATERIALS, MEM_MODELS, MEM_KEYFRAMES, MEM_VERTICES, MEM_TEXVERTS,
                     MEM_SURFACES, MEM_SECTORS, MEM_ADJOINS})
        total += bytes[slot];
    print("Total Memory Used:   %8d bytes.", (int)total);
    print("(Total does not include sounds & cogs)");
    return 1;
}

int dynamicMem(tConsoleCmd*, const char*) {
    tMemoryTrackerStats s{};
    stdMemory_GetTrackerStats(&s);
    print("NumAllocs: %d TotalMemAlloc: %d bytes MaxMemAlloc: %d bytes", (int)s.liveBlocks,
          (int)s.liveBytes, (int)s.peakBytes);
    return 1;
}

int memDump(tConsoleCmd*, const char*) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = hs->fileOpen(VESKCOMMANDS_MEMDUMP_FILE, "w+");
    if (!f) return 0;
    tMemoryTrackerStats s{};
    stdMemory_GetTrackerStats(&s);
    hs->filePrintf(
        f, "Total Memory allocated: %d bytes   # Allocations: %d  Max Memory used: %d bytes\n\n",
        (int)s.liveBytes, (int)s.liveBlocks, (int)s.peakBytes);
    // The lambda captures nothing and so can be passed as a plain function; the file handle
    // reaches it by address through `user`. The handle must stay open until the walk is over.
    stdMemory_ForEachTracked(
        [](const char* file, int line, uint32_t size, uint32_t number, void* user) {
            stdPlatform_pHS->filePrintf(*static_cast<stdFile_t*>(user),
                                        "%25s:  line %3d   %8d bytes   #%d\n", file, line,
                                        (int)size, (int)number);
        },
        &f);
    hs->fileClose(f);
    print("Memory dump file '%s' written.", VESKCOMMANDS_MEMDUMP_FILE);
    return 1;
}

int matList(tConsoleCmd*, const char*) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w) {
        print("No world.");
        return 0;
    }
    struct Use {
        uint32_t material, faces, bytes, perFace;
    };
    // One entry for each material, at the material's own index, so a face finds its counter by
    // index alone.
    std::vector<Use> uses(w->numMaterials);
    for (uint32_t i = 0; i < w->numMaterials; ++i) uses[i] = {i, 0, 0, 0};
    for (uint32_t i = 0; w->surfaces && i < w->numSurfaces; ++i) {
        const tMaterial* m = w->surfaces[i].face.material;
        // A face may point at a material outside this world's array. Only a pointer inside it may
        // be turned into an index by the subtraction below.
        if (!m || !w->materials || m < w->materials || m >= w->materials + w->numMaterials)
            continue;
        ++uses[(size_t)(m - w->materials)].faces;
    }
    std::vector<Use> shown;
    for (Use& u : uses) {
        // Materials no face uses are dropped, which also keeps the division below from dividing by
        // 0.
        if (!u.faces) continue;
        u.bytes = veskMaterial_GetMemSize(&w->materials[u.material]);
        u.perFace = u.bytes / u.faces;
        // The division rounds down: 4096 bytes over 3 faces give 1365, while 100 bytes over 200
        // faces give 0 and are not shown.
        if (u.perFace) shown.push_back(u);
    }
    // The cheapest per face come first, so the costliest end up at the bottom of the console.
    // Equal ones keep their order in the world.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Use& a, const Use& b) { return a.perFace < b.perFace; });
    for (const Use& u : shown)
        print("%-16s: %d faces, %d bytes, %d bytes/face.", w->materials[u.material].name,
              (int)u.faces, (int)u.bytes, (int)u.perFace);
    return 1;
}

} // namespace

void veskCommands_SetMulti(const tCommandsMulti* multi) {
    // The table is copied, so the caller's struct need not live on. Null puts back the empty
    // table, and the commands that need it refuse again.
    g_multi = multi ? *multi : tCommandsMulti{};
}

int veskCommands_ToggleFlag(tConsoleCmd* entry, const char* rest) {
    if (!entry) return 0;
    uint32_t bit = 0;
    // The renderer gives its flags by value, so the toggle works on this copy and writes it back
    // below.
    uint32_t renderFlags = veskRender_GetFlags();
    uint32_t* word = toggleWord(entry->argument, &bit, &renderFlags);
    if (!word) return 0;
    // Any other text, or none, changes nothing, and the command just reports the present state.
    if (sameWord(rest, "on") || sameWord(rest, "1"))
        *word |= bit;
    else if (sameWord(rest, "off") || sameWord(rest, "0"))
        *word &= ~bit;
    // Comparing the address tells whether the chosen word was the copy; the other words were
    // changed in place.
    if (word == &renderFlags) veskRender_SetFlags(renderFlags);

    char16_t name[CONSOLE_NAME_SIZE];
    stdString_CharToWide(name, entry->name, CONSOLE_NAME_SIZE);
    char16_t state[kToggleTextSize];
    // The state text is copied because printTwoNames asks veskStrings_Get for another text before
    // this one is printed.
    stdString_WideCopy(state, kToggleTextSize, veskStrings_Get(*word & bit ? "ON" : "OFF"));
    printTwoNames("%s_IS_%s", name, state);
    return 1;
}

int veskCommands_Fly(tConsoleCmd*, const char*) {
    tThing* player = worldPlayer();
    if (!player) {
        print("No world.");
        return 0;
    }
    if (player->moveType != MOVE_PHYSICS) {
        print("Not physics thing.");
        return 0;
    }
    // Flying and gravity are kept opposite: switching one on takes the other off, and the
    // remaining physics bits stay as they were.
    uint32_t& flags = player->moveInfo.physics.flags;
    if (flags & kPhysicsFlying) {
        flags = (flags & ~kPhysicsFlying) | PHYSICS_GRAVITY;
        veskConsole_PrintUni(veskStrings_Get("FLYING_OFF"));
    } else {
        flags = (flags | kPhysicsFlying) & ~PHYSICS_GRAVITY;
        veskConsole_PrintUni(veskStrings_Get("FLYING_ON"));
    }
    return 1;
}

int veskCommands_Warp(tConsoleCmd*, const char* rest) {
    if (!rest) {
        print("Format: WARP x y z");
        return 0;
    }
    float v[6];
    const int n = sscanf(rest, "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    // Three numbers are a position, six a position and angles. With four or five the extra ones
    // are ignored, and the player gets the identity orientation as with three.
    if (n < 3) return 0;
    tThing* player = worldPlayer();
    if (!player) {
        print("No world.");
        return 0;
    }
    const tVector3 pos = {v[0], v[1], v[2]};
    // The sector is looked up before the player is touched, so a warp to a point outside the world
    // leaves everything as it was.
    tSector* sector = veskSector_FindAtPos(veskWorld_pCurWorld, &pos);
    if (!sector) {
        print("Position not in world");
        return 0;
    }
    tMatrix34 orient = gfxMatrix_identity;
    if (n == 6) {
        const tVector3 angles = {v[3], v[4], v[5]};
        gfxMatrix_BuildAngles(&orient, &angles);
    }
    // The order counts: the player is detached and leaves the old sector first, then moves, and
    // enters the new sector with the new position already set.
    veskThing_Detach(player);
    if (player->sector) veskThing_LeaveSector(player);
    veskThing_SetPosOrient(player, &pos, &orient);
    veskThing_EnterSector(player, sector, 0, 0);
    return 1;
}

int veskCommands_Activate(tConsoleCmd*, const char* rest) {
    tThing* player = worldPlayer();
    if (!player) {
        print("No world");
        return 0;
    }
    int bin = 0;
    if (!readInt(rest, &bin)) return 0;
    const tBinDef* def = veskInventory_GetBinDef(bin);
    // The bin must be defined, have a script and be available to the player; otherwise nothing is
    // sent and nothing printed.
    if (!def || !def->script || !veskInventory_IsAvailable(player, bin)) return 0;
    veskServices_Tell(veskServices_cur.script.sendMessage, def->script, (int)COGMSG_ACTIVATE,
                      (int)COGREF_NONE, bin, (int)COGREF_THING, (int)player->index, 0);
    return 1;
}

int veskCommands_Jump(tConsoleCmd*, const char* rest) {
    tThing* player = veskPlayer_GetLocalThing();
    if (!player) return 0;
    int n = 0;
    // Typed numbers count from 1 and the starts from 0: "jump 3" passes 2, and no number passes
    // -1. INT_MIN is replaced because taking 1 from it would overflow.
    if (!readInt(rest, &n) || n == INT_MIN) n = 0;
    veskPlayerAction_MoveToStart(player, n - 1);
    return 1;
}

// The last argument of each call is the number veskCommands_ToggleFlag finds in its entry, so it
// must agree with the cases in toggleWord. The developer bit is read only here: setting it later
// adds no commands until this runs again.
void veskCommands_Register() {
    veskConsole_AddCommand(players, "players", 0);
    veskConsole_AddCommand(coords, "coords", 0);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "trackshots", 3);
    veskConsole_AddCommand(ping, "ping", 0);
    veskConsole_AddCommand(kick, "kick", 0);
    // A second name for the same handler; the two behave alike.
    veskConsole_AddCommand(kick, "boot", 0);
    veskConsole_AddCommand(tick, "tick", 0);
    veskConsole_AddCommand(session, "session", 0);
    // The developer's commands.
    if (!(veskMain_state.debugModeFlags & ENGINE_DEBUG_DEVELOPER)) return;
    veskConsole_AddCommand(veskConsole_Help, "help", 0);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "disableai", 0);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "notarget", 6);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "outline", 1);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "disablepuppet", 2);
    veskConsole_AddCommand(cogTrace, "cogtrace", 0);
    veskConsole_AddCommand(cogList, "coglist", 0);
    veskConsole_AddCommand(cogStatus, "cogstatus", 0);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "noaishots", 4);
    veskConsole_AddCommand(veskAI_StatusCommand, "aistatus", 0);
    veskConsole_AddCommand(veskAI_ListCommand, "ailist", 0);
    veskConsole_AddCommand(veskCommands_Fly, "fly", 0);
    veskConsole_AddCommand(mem, "mem", 0);
    veskConsole_AddCommand(dynamicMem, "dynamicmem", 0);
    veskConsole_AddCommand(memDump, "memdump", 0);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "invul", TOGGLE_PLAYER_INVUL);
    veskConsole_AddCommand(cogPause, "cogpause", 0);
    veskConsole_AddCommand(matList, "matlist", 0);
    veskConsole_AddCommand(veskCommands_Warp, "warp", 0);
    veskConsole_AddCommand(veskCommands_Activate, "activate", 0);
    veskConsole_AddCommand(veskCommands_ToggleFlag, "slowmo", 7);
    veskConsole_AddCommand(veskCommands_Jump, "jump", 0);
}
