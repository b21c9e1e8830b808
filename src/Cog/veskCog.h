// The script system's records and its core: value cells, symbol tables,
// compiled scripts, script instances (cogs), verb registration, start-up and
// shutdown.
//
// A value cell never holds an address: a verb is named by its index in the
// verb table, a string by the id of the nameless symbol that owns its text
// in the running cog's script. Cells can therefore be saved, sent and kept in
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
    COGVALUE_STRING = 4, // i: id of the string's own symbol in the script's table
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

struct tCogSymbol {
    int32_t id; // the table's base id plus the position
    tCogValue value;
    int32_t serial; // also the symbol's label number in the compiler
    char* name;     // none for string constants
    char* text;     // a string constant's text (quotes removed)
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
// The script group of the engine's services: start-up, shutdown and the cog
// flags. Entries of the parts built later stay as they are.
void veskCog_FillServices(tScriptServices* services);

// Registration into a table (the global one at start-up). A refused symbol
// leaves the name unknown to scripts. Verb names are kept in lower case.
void veskCog_RegisterIntSymbol(tCogSymbolTable* table, int32_t number, const char* name);
void veskCog_RegisterFlexSymbol(tCogSymbolTable* table, const char* name, float value);
void veskCog_RegisterVerb(tCogSymbolTable* table, tCogVerbFunc handler, const char* name);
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

// Where traces go: a console print the console fills later, and the open
// "cog.log" the game layer sets. Both start empty.
typedef void (*tCogPrintFunc)(const char* text);
void veskCog_SetConsolePrint(tCogPrintFunc print);
void veskCog_SetTraceFile(stdFile_t file);
extern stdFile_t veskCog_traceFile;
// Formats and prints a trace line through the console print.
void veskCog_Print(const char* format, ...) STD_PRINTF_LIKE(1, 2);
// The trace name of a message id; "***MISSING***" outside the known ones.
const char* veskCog_MessageTraceName(int32_t message);
