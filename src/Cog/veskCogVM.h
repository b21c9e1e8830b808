// The script virtual machine: the value stack with its typed pops and
// pushes, the run loop over the 32 opcodes, handlers started and nested, and
// the call frames.
//
// A cog runs until its handler returns at depth 0 or a verb puts it to sleep
// or makes it wait. A message to a busy cog interrupts it: a frame keeps
// where it was, and the interrupted code goes on when the nested handler
// returns. Running allocates nothing.
#pragma once

#include <cstdint>

#include "Cog/veskCog.h"

struct tKeyframe;
struct tMaterial;
struct tModel;
struct tSound;

enum COG_OPCODE {
    COGOP_NOP = 0,
    COGOP_PUSHINT = 1,
    COGOP_PUSHFLEX = 2,
    COGOP_PUSHSYMBOL = 3,
    COGOP_INDEX = 4,
    COGOP_CALLVERB = 5,
    COGOP_ASSIGN = 6,
    COGOP_PUSHVECTOR = 7,
    COGOP_ADD = 8,
    COGOP_SUB = 9,
    COGOP_MUL = 10,
    COGOP_DIV = 11,
    COGOP_MOD = 12,
    COGOP_NOT = 13,
    COGOP_NEG = 14,
    COGOP_GT = 15,
    COGOP_LT = 16,
    COGOP_EQ = 17,
    COGOP_LE = 18,
    COGOP_GE = 19,
    COGOP_AND = 20,
    COGOP_OR = 21,
    COGOP_NE = 22,
    COGOP_BITAND = 23,
    COGOP_BITOR = 24,
    COGOP_BITXOR = 25,
    COGOP_JUMPFALSE = 26,
    COGOP_JUMPTRUE = 27,
    COGOP_JUMP = 28,
    COGOP_RETURN = 29,
    COGOP_DROP2 = 30,
    COGOP_CALL = 31,
    COGOP_COUNT = 32,
};

// The name of an opcode for listings, and the words that follow it.
const char* veskCogVM_OpcodeName(int32_t opcode);
int32_t veskCogVM_OperandWords(int32_t opcode);

// Pushes; a full stack drops its oldest cell first.
void veskCogVM_PushValue(tCog* cog, const tCogValue* value);
void veskCogVM_PushInt(tCog* cog, int32_t value);
void veskCogVM_PushFlex(tCog* cog, float value);
void veskCogVM_PushVector(tCog* cog, float x, float y, float z);
void veskCogVM_ClearStack(tCog* cog);

// A symbol id is replaced by its symbol's value (once; COGVALUE_NONE when it
// names nothing); a verb reads as the int of its index.
tCogValue veskCogVM_ResolveValue(const tCog* cog, const tCogValue* value);

// Pops. An empty stack, or a type a pop cannot convert, gives its default.
int veskCogVM_PopRawValue(tCog* cog, tCogValue* out);
int veskCogVM_PopValue(tCog* cog, tCogValue* out);
float veskCogVM_PopFlex(tCog* cog);               // 0.0
int32_t veskCogVM_PopInt(tCog* cog);              // -1; a flex rounds down
int veskCogVM_PopVector(tCog* cog, float out[3]); // (0, 0, 0) and 0
const char* veskCogVM_PopString(tCog* cog);       // none
int32_t veskCogVM_PopSymbolId(tCog* cog);         // 0

// Resource pops (veskCogVMResource.cpp): an index read as veskCogVM_PopInt
// reads it, none for -1, one out of range or no world. Cogs, templates,
// sounds, materials, models and keyframes with bit 15 are the static
// world's; things (not free), sectors, surfaces and AI classes are always
// the current world's.
tCog* veskCogVM_PopCog(tCog* cog);
tThing* veskCogVM_PopThing(tCog* cog);
tTemplate* veskCogVM_PopTemplate(tCog* cog);
tSound* veskCogVM_PopSound(tCog* cog);
tSector* veskCogVM_PopSector(tCog* cog);
tSurface* veskCogVM_PopSurface(tCog* cog);
tMaterial* veskCogVM_PopMaterial(tCog* cog);
tModel* veskCogVM_PopModel(tCog* cog);
tKeyframe* veskCogVM_PopKeyframe(tCog* cog);
tAIClass* veskCogVM_PopAIClass(tCog* cog);

// Marks where the script's instructions begin, walking its code from the
// first word. Code that is no sequence of whole instructions ending in the
// final return gets no marks, and neither does a failed allocation: such a
// script runs with every check. 1 when marked.
int veskCogVM_MarkStarts(tCogScript* script);

// Runs the cog's code from its pc. 1.
int veskCogVM_Run(tCog* cog);
// Starts handler `handler` of the cog's script, nesting when it is busy.
void veskCogVM_StartMessage(tCog* cog, int32_t handler);
int32_t veskCogVM_FetchWord(tCog* cog);
void veskCogVM_PushFrame(tCog* cog);
void veskCogVM_Return(tCog* cog);
void veskCogVM_BinaryOp(tCog* cog, int32_t opcode);

// The wake-up request of the verb "wakeup": the cog it names, or none. A
// frame push clears it; a return into that cog's sleeping frame takes it.
extern tCog* veskCogVM_pWakeCog;

// Handler runs nest through verbs that send messages; beyond this many a
// message is not run (with a warning), so native recursion stays bounded.
enum { COGVM_MAX_NESTED_RUNS = 32 };

// Test hook: a budget of jumps and calls for all runs (0: none). When it is
// spent the running cog stops as if it had returned at depth 0.
void veskCogVM_SetJumpBudget(int64_t jumps);
