// The script core: the global table with its verbs and message names,
// start-up and shutdown, cogs made and freed, and the trace outputs.
#include "Cog/veskCog.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Cog/veskCogParse.h"
#include "Cog/veskCogVerbsGeneral.h"
#include "Cog/veskCogVerbsSector.h"
#include "Cog/veskCogVerbsSound.h"
#include "Cog/veskCogVerbsSurface.h"
#include "Cog/veskCogVerbsThing.h"
#include "Engine/veskEvent.h"
#include "Engine/veskWorld.h"
#include "General/stdHashTable.h"
#include "General/stdPlatform.h"

// Builds the script system's shared state and takes it down again. Start-up makes the global
// symbol table and the script name index, then runs the chosen verb tables, which put handlers
// into one array and leave their array index in the symbol's value. Message ids and sixteen global
// variables follow in the same table. The engine reaches the system through a struct of function
// pointers filled here. Verb tables have to be chosen before start-up, since a later choice waits
// for the next one, and cogs have to be freed before the script they were made from.
tCogSymbolTable* veskCog_pGlobals = nullptr;
tHashTable* veskCog_pScriptIndex = nullptr;
int veskCog_started = 0;
stdFile_t veskCog_traceFile = 0;
tCogVerbFunc veskCog_aVerbs[COG_GLOBAL_SYMBOLS];
// Both the next free slot of veskCog_aVerbs and the bound veskCog_GetVerb checks against, so
// setting it to 0 retires the handlers without clearing the array.
int32_t veskCog_numVerbs = 0;

const tCogVerbTables veskCog_ownVerbTables = {
    .general = veskCogVerbsGeneral_Register,
    .thing = veskCogVerbsThing_Register,
    .ai = nullptr,
    .surface = veskCogVerbsSurface_Register,
    .sound = veskCogVerbsSound_Register,
    .sector = veskCogVerbsSector_Register,
    .player = nullptr,
};

namespace {

tCogVerbTables g_verbTables = veskCog_ownVerbTables;
tCogPrintFunc g_print = nullptr;

struct MessageName {
    const char* name;
    int32_t id;
};
// Id 1 has two spellings, "activate" and "activated", and id 0 has no name here, so scripts get no
// symbol for it.
constexpr MessageName kMessages[] = {
    {"activate", 1},      {"activated", 1},    {"removed", 2},     {"startup", 3},
    {"timer", 4},         {"blocked", 5},      {"entered", 6},     {"exited", 7},
    {"crossed", 8},       {"sighted", 9},      {"damaged", 10},    {"arrived", 11},
    {"killed", 12},       {"pulse", 13},       {"touched", 14},    {"created", 15},
    {"loading", 16},      {"selected", 17},    {"deselected", 18}, {"autoselect", 19},
    {"changed", 20},      {"deactivated", 21}, {"shutdown", 22},   {"respawn", 23},
    {"aievent", 24},      {"skill", 25},       {"taken", 26},      {"user0", 27},
    {"user1", 28},        {"user2", 29},       {"user3", 30},      {"user4", 31},
    {"user5", 32},        {"user6", 33},       {"user7", 34},      {"newplayer", 35},
    {"fire", 36},         {"join", 37},        {"leave", 38},      {"splash", 39},
    {"trigger", 40},      {"preblock", 41},    {"escaped", 42},    {"attachkilled", 43},
    {"playeraction", 44},
};

// Indexed by message id, so the order must follow the ids in kMessages. The spellings differ in
// places: id 16 is "loading" to scripts but "load" in a trace, and id 21 is "deactivated" against
// "deactivate".
constexpr const char* kTraceNames[45] = {
    "invalid",    "activate",     "removed",      "startup",    "timer",    "blocked",
    "entered",    "exited",       "crossed",      "sighted",    "damaged",  "arrived",
    "killed",     "pulse",        "touched",      "created",    "load",     "selected",
    "deselected", "autoselect",   "changed",      "deactivate", "shutdown", "respawn",
    "aievent",    "skill",        "taken",        "user0",      "user1",    "user2",
    "user3",      "user4",        "user5",        "user6",      "user7",    "newplayer",
    "fire",       "join",         "leave",        "splash",     "trigger",  "preblock",
    "escaped",    "attachkilled", "playeraction",
};

// Names are cut to 63 characters to fit the buffer, so two long names that differ only after that
// become the same name. The result may be null when the table refuses the symbol.
tCogSymbol* addNamed(tCogSymbolTable* table, const char* name) {
    char lower[64];
    size_t n = 0;
    // The cast keeps characters above 127 from reaching tolower as negative numbers, for which its
    // behaviour is undefined.
    for (; name[n] && n + 1 < sizeof lower; ++n) lower[n] = (char)tolower((unsigned char)name[n]);
    lower[n] = 0;
    return veskCogParse_AddSymbol(table, lower);
}

uint32_t getFlags(const tCog* cog) {
    return cog ? cog->flags : 0;
}
void setFlags(tCog* cog, uint32_t flags) {
    if (cog) cog->flags = flags;
}

// Hands out the script's own code block, not a copy, so the pointer lasts only as long as the
// script. The size is in bytes: 3 code words give 12. On a 0 answer the outputs are left
// untouched.
int getScriptCode(const tWorld* world, uint32_t index, const void** code, uint32_t* bytes) {
    if (!world || index >= world->numCogScripts || !world->cogScripts) return 0;
    const tCogScript& s = world->cogScripts[index];
    if (!s.code || s.codeLength <= 0) return 0;
    *code = s.code;
    *bytes = (uint32_t)s.codeLength * (uint32_t)sizeof(int32_t);
    return 1;
}

int32_t symbolCount(const tCogScript* script) {
    return script && script->symbols ? std::max(script->symbols->count, 0) : 0;
}

// Adds up records, code words and symbols only; names, texts, cog heaps, instance values and
// reference records are not counted. A script with 10 code words and 2 symbols adds its record, 40
// bytes and two symbol records.
void getMemorySizes(const tWorld* world, uint32_t* instanceBytes, uint32_t* scriptBytes) {
    *instanceBytes = *scriptBytes = 0;
    if (!world) return;
    for (uint32_t i = 0; world->cogs && i < world->numCogs; ++i)
        *instanceBytes +=
            (uint32_t)(sizeof(tCog) + symbolCount(world->cogs[i].script) * sizeof(tCogSymbol));
    for (uint32_t i = 0; world->cogScripts && i < world->numCogScripts; ++i) {
        const tCogScript& s = world->cogScripts[i];
        *scriptBytes +=
            (uint32_t)(sizeof(tCogScript) + std::max(s.codeLength, 0) * sizeof(int32_t) +
                       symbolCount(&s) * sizeof(tCogSymbol));
    }
}

} // namespace

// The struct is copied, so the caller's need not outlive the call.
void veskCog_SetVerbTables(const tCogVerbTables* tables) {
    g_verbTables = tables ? *tables : veskCog_ownVerbTables;
}

void veskCog_RegisterIntSymbol(tCogSymbolTable* table, int32_t number, const char* name) {
    const tCogValue value = veskCog_IntValue(number);
    veskCogParse_SetSymbolValue(addNamed(table, name), &value);
}

void veskCog_RegisterFlexSymbol(tCogSymbolTable* table, const char* name, float value) {
    const tCogValue flex = veskCog_FlexValue(value);
    veskCogParse_SetSymbolValue(addNamed(table, name), &flex);
}

void veskCog_RegisterVerb(tCogSymbolTable* table, tCogVerbFunc handler, const char* name) {
    // Refusing here, before the symbol is added, keeps a name from entering the table without a
    // handler behind it.
    if (!handler || veskCog_numVerbs >= COG_GLOBAL_SYMBOLS) return;
    tCogSymbol* s = addNamed(table, name);
    if (!s) return;
    tCogValue verb{};
    verb.type = COGVALUE_VERB;
    verb.i = veskCog_numVerbs;
    veskCogParse_SetSymbolValue(s, &verb);
    // The count rises only once the symbol exists, so a refused name leaves no gap in the indices.
    // Two names with one handler take two slots: as the first two verbs they would hold 0 and 1,
    // both leading to the same function.
    veskCog_aVerbs[veskCog_numVerbs++] = handler;
}

void veskCog_RegisterVerbs(tCogSymbolTable* table, const tCogVerb* verbs, int count) {
    for (int i = 0; i < count; ++i) veskCog_RegisterVerb(table, verbs[i].func, verbs[i].name);
}

// A repeated call answers 1 and registers nothing again. The started flag is set last, and a
// failed allocation leaves no table behind, so a call after a failure begins afresh.
int veskCog_Startup() {
    if (veskCog_started) return 1;
    veskCog_numVerbs = 0;
    veskCog_pGlobals = veskCogParse_NewSymbolTable(COG_GLOBAL_SYMBOLS);
    if (!veskCog_pGlobals) {
        STD_ERROR("Could not allocate COG symboltable\n");
        return 0;
    }
    veskCog_pScriptIndex = stdHashTable_New(256);
    if (!veskCog_pScriptIndex) {
        STD_ERROR("Could not allocate COG hashtable.\n");
        veskCogParse_FreeSymbolTable(veskCog_pGlobals);
        veskCog_pGlobals = nullptr;
        return 0;
    }
    // Symbol ids are this base plus the position in the table, so it is set before the first
    // symbol goes in. The first global gets id 256, just past the 256 ids a script's own table can
    // use.
    veskCog_pGlobals->baseId = COG_GLOBAL_BASE;
    const tCogRegisterFunc tables[] = {
        g_verbTables.general, g_verbTables.thing,  g_verbTables.ai,    g_verbTables.surface,
        g_verbTables.sound,   g_verbTables.sector, g_verbTables.player};
    // Empty entries are skipped, which also moves the ids of everything registered after them. Ids
    // therefore match between two runs only if the same tables are set.
    for (tCogRegisterFunc reg : tables)
        if (reg) reg(veskCog_pGlobals);
    for (const MessageName& m : kMessages)
        veskCog_RegisterIntSymbol(veskCog_pGlobals, m.id, m.name);
    for (int i = 0; i < 16; ++i) {
        char name[16];
        snprintf(name, sizeof name, "global%d", i);
        veskCog_RegisterFlexSymbol(veskCog_pGlobals, name, 0.0f);
    }
    veskEvent_SetTask(4, veskCog_TimerEvent, 0, EVENT_MODE_TIMERS);
    veskCog_started = 1;
    return 1;
}

// Leaves the world's cogs and scripts alone; they are released through veskCog_FreeWorldCogs. The
// chosen verb tables, console print and trace file also stay set for a later start-up.
void veskCog_Shutdown() {
    if (veskCog_pGlobals) veskCogParse_FreeSymbolTable(veskCog_pGlobals);
    if (veskCog_pScriptIndex) stdHashTable_Free(veskCog_pScriptIndex);
    veskCog_pGlobals = nullptr;
    veskCog_pScriptIndex = nullptr;
    veskCogParse_FreeNodes();
    veskCog_numVerbs = 0;
    veskCog_started = 0;
}

void veskCog_FillServices(tScriptServices* services) {
    if (!services) return;
    services->startup = veskCog_Startup;
    services->shutdown = veskCog_Shutdown;
    // The wrapper drops the int that veskCog_OpenLevel returns, because the service entry takes a
    // function without a result.
    services->openLevel = [] { veskCog_OpenLevel(); };
    services->closeLevel = veskCog_CloseLevel;
    services->freeWorldCogs = veskCog_FreeWorldCogs;
    services->loadCogsSection = veskCog_LoadCogsSection;
    services->loadScriptsSection = veskCog_LoadScriptsSection;
    services->newCogFromScript = veskCog_NewCogFromScript;
    services->broadcastMessage = veskCog_BroadcastMessage;
    services->sendMessage = veskCog_SendMessage;
    services->sendMessageEx = veskCog_SendMessageEx;
    services->sendMessageToThing = veskCog_SendMessageToThing;
    services->sendMessageToThingEx = veskCog_SendMessageToThingEx;
    services->sendMessageToSector = veskCog_SendMessageToSector;
    services->sendMessageToSurface = veskCog_SendMessageToSurface;
    services->sendMessageToSurfaceEx = veskCog_SendMessageToSurfaceEx;
    services->thingTick = veskCog_ThingTick;
    services->tick = veskCog_Tick;
    services->checkPlayerAction = veskCog_CheckPlayerAction;
    services->getCogFlags = getFlags;
    services->setCogFlags = setFlags;
    services->getScriptCode = getScriptCode;
    services->getMemorySizes = getMemorySizes;
}

int veskCog_InitCog(tCog* cog, tCogScript* script) {
    if (!cog || !script) return 0;
    // Whatever the record held is overwritten, not released, so a used cog must go through
    // veskCog_FreeCog first. The zeros also make it idle with empty stacks, and reset its index,
    // which the caller has to set afterwards.
    memset(cog, 0, sizeof *cog);
    // The copy shares its names and texts with the script's table, so the script must outlive the
    // cog.
    cog->symbols = veskCogParse_CopySymbolTable(script->symbols);
    if (!cog->symbols) return 0;
    cog->script = script;
    cog->flags = script->flags;
    // The zero left by memset would read as an answer of 0.0, so the no-answer mark is written
    // explicitly.
    cog->returnValue = VESK_NO_ANSWER;
    snprintf(cog->name, sizeof cog->name, "%s", script->name);
    return 1;
}

// Run this before veskCog_FreeScript on the cog's script. The number of instance strings is read
// from the script, and a cleared script reports 0, which would leak the strings while their array
// is freed. Pointers are emptied as they go, so a second call finds nothing to release.
void veskCog_FreeCog(tCog* cog) {
    if (!cog) return;
    tHostServices* hs = stdPlatform_pHS;
    if (cog->symbols) veskCogParse_FreeSymbolTable(cog->symbols);
    cog->symbols = nullptr;
    if (cog->heap) hs->memFree(cog->heap);
    cog->heap = nullptr;
    cog->heapCount = 0;
    if (cog->instanceValues) {
        int32_t n = cog->script ? cog->script->numRefs : 0;
        for (int32_t i = 0; i < n; ++i)
            if (cog->instanceValues[i]) hs->memFree(cog->instanceValues[i]);
        hs->memFree(cog->instanceValues);
        cog->instanceValues = nullptr;
    }
}

void veskCog_FreeScript(tCogScript* script) {
    if (!script) return;
    tHostServices* hs = stdPlatform_pHS;
    if (script->symbols) veskCogParse_FreeSymbolTable(script->symbols);
    if (script->refs) {
        // Descriptions hang off the reference records, so they are freed before the array that
        // holds their pointers.
        for (int32_t i = 0; i < script->numRefs; ++i)
            if (script->refs[i].desc) hs->memFree(script->refs[i].desc);
        hs->memFree(script->refs);
    }
    if (script->code) hs->memFree(script->code);
    if (script->starts) hs->memFree(script->starts);
    *script = tCogScript{};
}

void veskCog_SetConsolePrint(tCogPrintFunc print) {
    g_print = print;
}

void veskCog_SetTraceFile(stdFile_t file) {
    veskCog_traceFile = file;
}

namespace {
// Looked up at each print, so a change of the services' console print takes effect at once. The
// result can be null, which both callers check.
tCogPrintFunc consolePrint() {
    return g_print ? g_print : veskServices_cur.players.consolePrint;
}
} // namespace

// The text is not used as a format, so percent signs print as they are, and the 256-byte limit of
// veskCog_Print does not apply.
void veskCog_PrintText(const char* text) {
    if (tCogPrintFunc print = consolePrint(); print && text) print(text);
}

void veskCog_Print(const char* format, ...) {
    tCogPrintFunc print = consolePrint();
    if (!print) return;
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 255 characters plus the terminator.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    print(text);
}

// The numbers 3 and 22 are the ids kMessages gives "startup" and "shutdown", so they must change
// together. A null cog answers 0.
int veskCog_Syncs(const tCog* cog) {
    return veskServices_Players()->netMode != 0 && cog && !(cog->flags & COGFLAG_NO_SYNC) &&
           cog->message != 3 && cog->message != 22;
}

// Id 44 gives "playeraction"; ids 45 and 46, which the game layer adds, fall outside the array and
// give the missing mark.
const char* veskCog_MessageTraceName(int32_t message) {
    return message >= 0 && message < 45 ? kTraceNames[message] : "***MISSING***";
}
