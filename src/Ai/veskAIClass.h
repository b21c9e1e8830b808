// AI classes: what kind of AI-driven actor a thing is. A class holds a few
// values (alignment, sight and hearing ranges, field of view, aim accuracy,
// step height) and the instincts the actor runs, each with sixteen
// parameters, read from a ".ai" file in "misc\ai". Each world keeps its
// classes in one array, made by the level section "aiclass" and freed with
// the world; one process-wide name hash finds a class again by its file
// name, so a name is read from disk once.
#pragma once

#include <cstdint>

struct tAIBlock;
struct tAIClassEntry;
struct tAIInstinctState;
struct tThing;
struct tWorld;

constexpr int AICLASS_MAX_INSTINCTS = 16;
constexpr int AICLASS_NUM_PARAMS = 16;
constexpr int AICLASS_NAME_SIZE = 32;
// A class index leaves bit 15 to the static world.
constexpr int AICLASS_MAX_CLASSES = 0x7FFF;

// What an instinct is told besides its block: the thing of a damaged,
// touched or fired-upon event, the old mode word of a mode change; both 0
// for a scheduled run.
struct tAIEventArg {
    tThing* thing;
    uint32_t oldMode;
};

// An instinct: (block, its entry of the block's class, its state in the
// block, the event bit or 0 for a scheduled run, the event's argument).
// Non-zero stops an event's delivery to later instincts, and ends a
// scheduled pass when the mode word changed.
typedef int (*tAIInstinctFunc)(tAIBlock* block, tAIClassEntry* entry, tAIInstinctState* state,
                               uint32_t event, tAIEventArg arg);

// One instinct line of a class: the registered instinct's masks and handler
// and the line's parameters, each also floored to an integer.
struct tAIClassEntry {
    uint32_t enableMask;
    uint32_t disableMask;
    uint32_t eventMask;
    float params[AICLASS_NUM_PARAMS];
    int32_t intParams[AICLASS_NUM_PARAMS];
    tAIInstinctFunc handler;
};

struct tAIClass {
    int32_t index; // in its world's array
    float alignment;
    float rank;
    float maxStep; // added to the ground probe of walking
    float sightDistance;
    float hearDistance;
    float viewCone; // cos(fov / 2), 0 without "fov"
    float wakeupDistance;
    float accuracy; // chance that a shot goes without aim error
    int32_t numInstincts;
    tAIClassEntry instincts[AICLASS_MAX_INSTINCTS];
    char name[AICLASS_NAME_SIZE]; // the file name, also its key in the hash
};

// 1 when the name hash was made.
int veskAIClass_Startup();
void veskAIClass_Shutdown();

// The level section "aiclass": "world aiclasses N" (0..32767), then lines
// "i: file.ai" up to "end". 1, or 0 with the load failed.
int veskAIClass_LoadSection(tWorld* world, int pass);
// Takes the world's class names out of the hash and frees its array.
void veskAIClass_FreeClasses(tWorld* world);
// The class of that file name in the world being loaded: found in the hash,
// else read into the next record of its array; a file that does not read
// (or a name that is no plain file name) gives "default.ai" in its place.
// None without an array, with a full one, or when "default.ai" fails too.
tAIClass* veskAIClass_Load(const char* name);
// Reads "misc\ai\<name>" (first with the difficulty's digit appended) into
// a zeroed record whose name is set. 1, or 0 when no file opens or it has
// no header line.
int veskAIClass_ReadFile(const char* path, tAIClass* aiClass);
