// The script system's records and its core: value cells, symbol tables,
// compiled scripts, script instances (cogs), verb registration, start-up and
// shutdown; the level's scripts and cogs with their sections, binding and
// links; message delivery; and the per-frame pass of pulses, timers and
// sleeps.
//
// The module's sources follow its seams: veskCog.cpp the core,
// veskCogLoad.cpp scripts, cogs and the level sections, veskCogLink.cpp
// binding, links and level open and close, veskCogMessage.cpp delivery, and
// veskCogTick.cpp pulses, timers, timer events and "cogstatus".
//
// A value cell never holds an address: a verb is named by its index in the
// verb table, a string by the id of the symbol that owns its text: a
// nameless symbol of the running cog's script, or a global holding the copy
// a cog stored into it. Cells can therefore be saved, sent and kept in
// a cog's heap, and every use checks the number against its table.
#pragma once

#include <cstdint>

#include "Engine/veskServices.h"
#include "General/stdHost.h"

enum COG_VALUE_TYPE {
    COGVALUE_VERB = 0,   // i: index into the verb table
    COGVALUE_SYMBOL = 1, // i: symbol id
    COGVALUE_FLEX = 2,   // f
    COGVALUE_INT = 3,    // i
    COGVALUE_STRING = 4, // i: id of the symbol owning the text (script's or global)
    COGVALUE_VECTOR = 5, // v
    COGVALUE_NONE = -1,  // what a symbol id naming no symbol resolves to
};

struct tCogValue {
    int32_t type;
    union {
        int32_t i;
        float f;
        float v[3];
        int32_t words[3];
    };
};
static_assert(sizeof(tCogValue) == 16);

inline tCogValue veskCog_IntValue(int32_t i) {
    tCogValue v{};
    v.type = COGVALUE_INT;
    v.i = i;
    return v;
}
inline tCogValue veskCog_FlexValue(float f) {
    tCogValue v{};
    v.type = COGVALUE_FLEX;
    v.f = f;
    return v;
}
inline tCogValue veskCog_VectorValue(float x, float y, float z) {
    tCogValue v{};
    v.type = COGVALUE_VECTOR;
    v.v[0] = x, v.v[1] = y, v.v[2] = z;
    return v;
}
inline tCogValue veskCog_SymbolValue(int32_t id) {
    tCogValue v{};
    v.type = COGVALUE_SYMBOL;
    v.i = id;
    return v;
}

struct tHashTable;
struct tWorld;
struct tThing;
struct tSector;
struct tSurface;

struct tCogSymbol {
    int32_t id; // the table's base id plus the position
    tCogValue value;
    int32_t serial; // also the symbol's label number in the compiler
    char* name;     // none for string constants
    char* text;     // a string constant's text (quotes removed); a global's copy
};

struct tCogSymbolTable {
    tCogSymbol* symbols;
    tHashTable* index; // name to symbol, or none
    int32_t count;
    int32_t capacity;
    int32_t baseId;      // 0 for a script's table, 256 for the global one
    int32_t sharedNames; // a cog's copy: names and texts belong to the script
};

enum {
    COG_SCRIPT_SYMBOLS = 256,
    COG_GLOBAL_SYMBOLS = 1024,
    COG_GLOBAL_BASE = 256,
    COG_MAX_REFERENCES = 128,
    COG_MAX_HANDLERS = 32,
    COG_NAME_SIZE = 32,
    COG_STACK_SIZE = 64,
    COG_MAX_FRAMES = 4,
    COG_NUM_MESSAGES = 45, // ids 0..44 the engine knows; the game layer adds 45 and 46
};

// Declaration types of references and variables; also sender and source
// kinds of messages.
enum COG_REF_TYPE {
    COGTYPE_NONE = 0,
    COGTYPE_INT = 1,
    COGTYPE_FLEX = 2,
    COGTYPE_THING = 3,
    COGTYPE_TEMPLATE = 4,
    COGTYPE_SECTOR = 5,
    COGTYPE_SURFACE = 6,
    COGTYPE_KEYFRAME = 7,
    COGTYPE_SOUND = 8,
    COGTYPE_COG = 9,
    COGTYPE_MATERIAL = 10,
    COGTYPE_VECTOR = 11,
    COGTYPE_MODEL = 12,
    COGTYPE_AI = 13,
};

enum { COGREF_LOCAL = 0x1 };

struct tCogReference {
    int32_t type;
    int32_t flags;  // COGREF_LOCAL: no instance value, no link
    int32_t linkId; // -1 never links
    int32_t mask;
    int32_t symbolId;
    char* desc; // kept only when the load asks for descriptions
    char defaultText[COG_NAME_SIZE];
};

struct tCogHandler {
    int32_t message;
    int32_t codePos; // -1 while the handler's label is not placed
    int32_t label;
};

// The script's code translated for the run loop, made with the code
// (veskCogVM_Translate); one block of the host allocator. It describes only
// the code words it was made for.
struct tCogStarts;

struct tCogScript {
    uint32_t flags;
    char name[COG_NAME_SIZE];
    int32_t* code;
    int32_t codeLength; // the final return word included
    tCogSymbolTable* symbols;
    int32_t numHandlers;
    tCogHandler handlers[COG_MAX_HANDLERS];
    tCogReference* refs;
    int32_t numRefs;
    tCogStarts* starts; // none: the code words run with every check
};

enum COG_RUN_STATE {
    COGRUN_IDLE = 0,
    COGRUN_RUNNING = 1,
    COGRUN_SLEEPING = 2,    // waitWord: the wake time, game ms
    COGRUN_WAITING = 3,     // waitWord: the index of a thing moving on its path
    COGRUN_INTERRUPTED = 4, // a nested handler of the same cog runs
};

enum COG_FLAGS {
    COGFLAG_TRACE = 0x1,
    COGFLAG_DISABLED = 0x2,
    COGFLAG_PULSE = 0x4,
    COGFLAG_TIMER = 0x8,
    COGFLAG_PAUSED = 0x10,
    COGFLAG_ALL_MACHINES = 0x40,
    COGFLAG_NO_SYNC = 0x200,
};

struct tCogFrame {
    int32_t pc;
    int32_t runState;
    uint32_t waitWord;
    int32_t message;
};

struct tCog {
    tCogScript* script;
    uint32_t flags;
    int32_t index; // bit 15 for a cog of the static world
    int32_t runState;
    int32_t pc;
    uint32_t waitWord;
    uint32_t pulsePeriod;
    uint32_t nextPulse;
    uint32_t timerDue;
    int32_t linkId;
    int32_t senderIndex;
    int32_t senderType;
    int32_t sourceIndex;
    int32_t sourceType;
    int32_t message;
    float params[4];
    float returnValue; // VESK_NO_ANSWER while none is given
    tCogFrame frames[COG_MAX_FRAMES];
    int32_t depth;
    tCogSymbolTable* symbols; // the cog's copy of the script's table
    tCogValue stack[COG_STACK_SIZE];
    int32_t stackCount;
    char name[COG_NAME_SIZE];
    char** instanceValues; // one per declaration record, or none
    tCogValue* heap;
    int32_t heapCount;
};

typedef void (*tCogVerbFunc)(tCog* cog);
typedef void (*tCogRegisterFunc)(tCogSymbolTable* globals);

// The seven verb tables, registered in this order at start-up (which fixes
// their symbol ids). The AI and player tables live above the script system:
// the game layer fills those entries before the engine starts.
struct tCogVerbTables {
    tCogRegisterFunc general;
    tCogRegisterFunc thing;
    tCogRegisterFunc ai;
    tCogRegisterFunc surface;
    tCogRegisterFunc sound;
    tCogRegisterFunc sector;
    tCogRegisterFunc player;
};
// The tables the script system owns, the others empty.
extern const tCogVerbTables veskCog_ownVerbTables;
// Replaces the tables start-up registers; null restores the own ones.
void veskCog_SetVerbTables(const tCogVerbTables* tables);

extern tCogSymbolTable* veskCog_pGlobals; // from start-up to shutdown
extern tHashTable* veskCog_pScriptIndex;  // script name to compiled script
extern int veskCog_started;

// 1, or 0 after reporting a failed allocation.
int veskCog_Startup();
void veskCog_Shutdown();
// Every entry of the script group of the engine's services.
void veskCog_FillServices(tScriptServices* services);

// Registration into a table (the global one at start-up). A refused symbol
// leaves the name unknown to scripts. Verb names are kept in lower case.
void veskCog_RegisterIntSymbol(tCogSymbolTable* table, int32_t number, const char* name);
void veskCog_RegisterFlexSymbol(tCogSymbolTable* table, const char* name, float value);
void veskCog_RegisterVerb(tCogSymbolTable* table, tCogVerbFunc handler, const char* name);
// A verb table's entry; a table registers its entries in their order, and
// names sharing a handler (aliases) share its index's behaviour.
struct tCogVerb {
    const char* name;
    tCogVerbFunc func;
};
void veskCog_RegisterVerbs(tCogSymbolTable* table, const tCogVerb* verbs, int count);
template <int N>
inline void veskCog_RegisterVerbs(tCogSymbolTable* table, const tCogVerb (&verbs)[N]) {
    veskCog_RegisterVerbs(table, verbs, N);
}
// Verb handlers by index; a verb symbol's value holds the index.
extern tCogVerbFunc veskCog_aVerbs[COG_GLOBAL_SYMBOLS];
extern int32_t veskCog_numVerbs;
// The handler of a verb index, or none.
inline tCogVerbFunc veskCog_GetVerb(int32_t index) {
    return index >= 0 && index < veskCog_numVerbs ? veskCog_aVerbs[index] : nullptr;
}

// A cog of the script, without a world: the script's name, flags and a copy
// of its table; idle, empty stacks, no answer. 0 when the copy fails.
int veskCog_InitCog(tCog* cog, tCogScript* script);
// Releases what the cog owns (table copy, heap, instance values).
void veskCog_FreeCog(tCog* cog);
// Releases what a compiled script owns and clears the record.
void veskCog_FreeScript(tCogScript* script);

// Where traces go: a console print (empty: the players' console print of
// the engine's services), and the open "cog.log" the game layer sets. Both
// start empty.
typedef void (*tCogPrintFunc)(const char* text);
void veskCog_SetConsolePrint(tCogPrintFunc print);
void veskCog_SetTraceFile(stdFile_t file);
extern stdFile_t veskCog_traceFile;
// Formats and prints a trace line through the console print.
void veskCog_Print(const char* format, ...) STD_PRINTF_LIKE(1, 2);
// Prints the text as it stands.
void veskCog_PrintText(const char* text);

// Whether a verb of the running cog tells the other machines of a change it
// makes: a network game runs, the cog lacks COGFLAG_NO_SYNC and its message
// is neither "startup" nor "shutdown".
int veskCog_Syncs(const tCog* cog);
// The trace name of a message id; "***MISSING***" outside the known ones.
const char* veskCog_MessageTraceName(int32_t message);

// ---- Scripts and cogs of a world ----

enum {
    // A cog's index carries bit 15 for the static world, so a world numbers
    // at most this many; a script that no cog can use is pointless beyond it.
    COG_MAX_COGS = 0x7FFF,
    COG_STATIC_INDEX = 0x8000,
};

// The level sections "cogscripts" and "cogs", filling the world handed to
// them. 1 read, 0 failed (a bad count, a section met twice, a failed
// allocation); the pass flag set returns 0 at once.
int veskCog_LoadScriptsSection(tWorld* world, int pass);
int veskCog_LoadCogsSection(tWorld* world, int pass);
// Zeroed arrays of n records, count 0. 0 after reporting a failed
// allocation.
int veskCog_AllocScripts(tWorld* world, int n);
int veskCog_AllocCogs(tWorld* world, int n);
// The compiled script of that name (a plain name of the folder "cog"): from
// the name index, else compiled into a free record of the world being loaded.
tCogScript* veskCog_LoadScript(const char* name, int keepDescriptions);
// A cog of the script in the world being loaded, or none (no free record, no
// such script, a name that is not plain).
tCog* veskCog_NewCogFromScript(const char* scriptName);
// Bit 15 names the static world's cogs; 0..count - 1 of the world, else none.
tCog* veskCog_GetCog(int32_t index);
// Frees the world's cogs and compiled scripts and forgets their names.
void veskCog_FreeWorldCogs(tWorld* world);

// ---- Binding and links ----

enum { COG_MAX_LINKS = 512 };

// A link's mask holds the bits of the message sources the cog hears: 1 <<
// the source thing's type, or bit 0 for a message without one.
struct tCogThingLink {
    tThing* thing;
    uint32_t signature; // the thing's when linked: a reused record is not heard
    tCog* cog;
    int32_t linkId;
    uint32_t mask;
};
struct tCogSectorLink {
    tSector* sector;
    tCog* cog;
    int32_t linkId;
    uint32_t mask;
};
struct tCogSurfaceLink {
    tSurface* surface;
    tCog* cog;
    int32_t linkId;
    uint32_t mask;
};
// The current level's links, from level open (or a run-time link) to its
// close.
struct tCogLinks {
    tCogThingLink things[COG_MAX_LINKS];
    // The things of the links again, packed: the scan for a thing's links
    // reads only these.
    const tThing* thingKeys[COG_MAX_LINKS];
    int32_t numThings;
    tCogSectorLink sectors[COG_MAX_LINKS];
    int32_t numSectors;
    tCogSurfaceLink surfaces[COG_MAX_LINKS];
    int32_t numSurfaces;
};
extern tCogLinks veskCog_links;
extern int veskCog_opened; // the level's cogs are bound and linked

// The symbol's value from the text by the record's type; resources are found
// or loaded by name (-1 when none). 0 when a lookup or a vector fails.
int veskCog_BindSymbol(tCogSymbol* symbol, const tCogReference* ref, const char* text);
// Links the object the symbol's int names (thing, sector or surface record)
// unless the record's link id is negative. 0 for an index out of range.
int veskCog_LinkReference(tCog* cog, const tCogReference* ref, tCogSymbol* symbol);
// Run-time links: 0 for no valid object of the current world, 1 without a
// link for a negative link id.
int veskCog_LinkThing(tCog* cog, tThing* thing, int32_t linkId, uint32_t mask);
int veskCog_LinkSector(tCog* cog, tSector* sector, int32_t linkId, uint32_t mask);
int veskCog_LinkSurface(tCog* cog, tSurface* surface, int32_t linkId, uint32_t mask);
// 1 when a thing link names it (whatever the signature).
int veskCog_IsThingLinked(const tThing* thing);
// Binds every cog (static world first) and links the level's, then sends
// "loading". 0 when open already.
int veskCog_OpenLevel();
// Sends "shutdown" (static world first), empties the links and forgets the
// master and player-action cogs.
void veskCog_CloseLevel();

// ---- Delivery ----

// Messages run their handlers before these return. The Ex forms return the
// answer: VESK_NO_ANSWER when none, 0.0 for a message a client forwarded to
// the host. Sender and source kinds are COG_REF_TYPE numbers.
void veskCog_SendMessage(tCog* cog, int message, int senderType, int sender, int sourceType,
                         int source, int linkId);
float veskCog_SendMessageEx(tCog* cog, int message, int senderType, int sender, int sourceType,
                            int source, int linkId, float p0, float p1, float p2, float p3);
// To every cog of the static world, then of the level, link id 0.
void veskCog_BroadcastMessage(int message, int senderType, int sender, int sourceType, int source);
void veskCog_BroadcastMessageEx(int message, int senderType, int sender, int sourceType, int source,
                                float p0, float p1, float p2, float p3);
// To the thing's class and capture cogs and its links whose mask hears the
// source: answers summed, except "damaged", whose answers replace the amount.
void veskCog_SendMessageToThing(tThing* thing, tThing* source, int message);
float veskCog_SendMessageToThingEx(tThing* thing, tThing* source, int message, float p0, float p1,
                                   float p2, float p3);
void veskCog_SendMessageToSector(tSector* sector, tThing* source, int message);
float veskCog_SendMessageToSectorEx(tSector* sector, tThing* source, int message, float p0,
                                    float p1, float p2, float p3);
void veskCog_SendMessageToSurface(tSurface* surface, tThing* source, int message);
float veskCog_SendMessageToSurfaceEx(tSurface* surface, tThing* source, int message, float p0,
                                     float p1, float p2, float p3);
// 0 when the player-action cog answers exactly 0.0 to "playeraction".
int veskCog_CheckPlayerAction(int action, int a, float b);
// A message another machine sent (its handler has made its thing ids local
// indices): only to an existing cog, ids 0..46 save those no machine
// forwards ("startup", "timer", "pulse", "shutdown") and "loading"; cog -1
// only for "trigger", to every cog. A thing sender must exist here and have
// links. 1 delivered.
int veskCog_ReceiveMessage(int32_t cog, int message, int senderType, int sender, int sourceType,
                           int source, int linkId, const float params[4]);

// The master cog and the player-action cog with its mask of actions.
extern tCog* veskCog_pMasterCog;
extern tCog* veskCog_pActionCog;
extern uint32_t veskCog_actionMask;
// Handlers started since start-up, and cogs of both worlds.
extern uint32_t veskCog_numStarted;
int32_t veskCog_CountCogs();

// ---- The per-frame pass, timer events and the cog state ----

// Pulses, timers and wake-ups of the level's cogs, then the static world's;
// nothing while the engine mode is 2.
void veskCog_Tick();
void veskCog_TickCog(tCog* cog);
// A thing's pulse and timer.
void veskCog_ThingTick(tThing* thing);
// The handler of the engine's timer task 4: "timer" to the payload's cog
// with its id and two parameters. 1.
int veskCog_TimerEvent(uint32_t elapsedMs, const uint32_t* payload);
// The console command "cogstatus": a cog of the level and its symbols.
void veskCog_StatusCommand(const char* text);

// A cog's state as saves and peers carry it. Symbols keep their types 2 to
// 5; a string keeps its own words (none travel).
struct tCogState {
    int32_t runState;
    uint32_t flags;
    uint32_t waitWord;
    int32_t pc, linkId, senderIndex, senderType, sourceIndex, sourceType;
    uint32_t pulsePeriod, nextPulse, timerDue;
    int32_t numSymbols; // the cog's own count
    const tCogValue* symbols;
};
// 0, changing nothing, for a run state outside 0..4, a symbol count other
// than the cog's or a symbol type outside 2..5.
int veskCog_SetState(tCog* cog, const tCogState* state);
