// The script virtual machine: the value stack with its typed pops and
// pushes, the run loop over the 32 opcodes (on the code as translated when
// the script loaded), handlers started and nested, and the call frames.
//
// A cog runs until its handler returns at depth 0 or a verb puts it to sleep
// or makes it wait. A message to a busy cog interrupts it: a frame keeps
// where it was, and the interrupted code goes on when the nested handler
// returns. Running allocates nothing.
#pragma once

#include <cstdint>

#include "Cog/veskCog.h"
#include "General/stdMath.h"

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
// A string's text; a global holds its own copy of the text stored into it.
const char* veskCogVM_PopString(tCog* cog); // none
int32_t veskCogVM_PopSymbolId(tCog* cog);   // 0
// For a symbol id, the address of its symbol's value word, or the handler
// when the symbol holds a verb; for a verb cell its handler; else none.
void* veskCogVM_PopPointer(tCog* cog);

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

// Translates the script's code for the run loop (script->starts): the
// stack code becomes operations on cells (constants, the cog's symbols and
// stack cells at fixed places), between the points where the stack must be
// as the stack code leaves it (verb calls, jumps, calls, returns). The code
// words stay as they are; a run that meets a stack too full or too short
// for a stretch, or a pc where no stretch begins, goes on with every check
// on the code words. Code that is no sequence of whole instructions ending
// in the final return is not translated, nor when memory runs out. Call it
// again after changing the code or the handlers' positions. 1 when made.
int veskCogVM_Translate(tCogScript* script);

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

// ---- The inline pops and pushes ------------------------------------------
//
// Every verb call goes through them, so the pushes and the number pops
// declared above are defined here.

// The slot a push writes when the count is out of 0..63: a count outside
// the stack is reset, a full stack drops its oldest cell.
tCogValue* veskCogVM_FullPushSlot(tCog* cog);
// The value of a symbol id outside the cog's own table: a global's, or one
// of COGVALUE_NONE.
const tCogValue* veskCogVM_OtherSymbolValue(const tCog* cog, int32_t id);

inline tCogValue* veskCogVM_PushSlot(tCog* cog) {
    uint32_t n = (uint32_t)cog->stackCount;
    if (n < COG_STACK_SIZE) [[likely]] {
        cog->stackCount = (int32_t)n + 1;
        return &cog->stack[n];
    }
    return veskCogVM_FullPushSlot(cog);
}

// The top cell, popped, or none on an empty stack.
inline const tCogValue* veskCogVM_PopCell(tCog* cog) {
    uint32_t top = (uint32_t)cog->stackCount - 1; // a count of 1..64
    if (top >= COG_STACK_SIZE) return nullptr;
    cog->stackCount = (int32_t)top;
    return &cog->stack[top];
}

// A cell read through its symbol id when it holds one.
inline const tCogValue* veskCogVM_ReadCell(const tCog* cog, const tCogValue* c) {
    if (c->type != COGVALUE_SYMBOL) return c;
    const tCogSymbolTable* t = cog->symbols;
    if (t && t->baseId == 0 && (uint32_t)c->i < (uint32_t)t->count) [[likely]]
        return &t->symbols[c->i].value;
    return veskCogVM_OtherSymbolValue(cog, c->i);
}

// What a cell that names no symbol converts to.
inline float veskCogVM_FlexOfCell(const tCogValue* v) {
    int32_t type = v->type;
    if (type == COGVALUE_FLEX) [[likely]]
        return v->f;
    return type == COGVALUE_INT || type == COGVALUE_VERB ? (float)v->i : 0.0f;
}
inline int32_t veskCogVM_IntOfCell(const tCogValue* v) {
    int32_t type = v->type;
    if (type == COGVALUE_INT || type == COGVALUE_VERB) return v->i;
    return type == COGVALUE_FLEX ? stdMath_FloorToInt(v->f) : -1;
}

inline void veskCogVM_PushInt(tCog* cog, int32_t value) {
    tCogValue* slot = veskCogVM_PushSlot(cog);
    slot->type = COGVALUE_INT;
    slot->i = value;
}

inline void veskCogVM_PushFlex(tCog* cog, float value) {
    tCogValue* slot = veskCogVM_PushSlot(cog);
    slot->type = COGVALUE_FLEX;
    slot->f = value;
}

inline void veskCogVM_PushVector(tCog* cog, float x, float y, float z) {
    tCogValue* slot = veskCogVM_PushSlot(cog);
    slot->type = COGVALUE_VECTOR;
    slot->v[0] = x, slot->v[1] = y, slot->v[2] = z;
}

inline float veskCogVM_PopFlex(tCog* cog) {
    const tCogValue* c = veskCogVM_PopCell(cog);
    return c ? veskCogVM_FlexOfCell(veskCogVM_ReadCell(cog, c)) : 0.0f;
}

inline int32_t veskCogVM_PopInt(tCog* cog) {
    const tCogValue* c = veskCogVM_PopCell(cog);
    return c ? veskCogVM_IntOfCell(veskCogVM_ReadCell(cog, c)) : -1;
}

inline int veskCogVM_PopVector(tCog* cog, float out[3]) {
    const tCogValue* c = veskCogVM_PopCell(cog);
    if (c && (c = veskCogVM_ReadCell(cog, c))->type == COGVALUE_VECTOR) {
        out[0] = c->v[0], out[1] = c->v[1], out[2] = c->v[2];
        return 1;
    }
    out[0] = out[1] = out[2] = 0.0f;
    return 0;
}
