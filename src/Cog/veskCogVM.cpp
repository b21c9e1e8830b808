// The script virtual machine: the value stack, the run loop (one table of
// labels, one dispatch jump per opcode) and handlers started and nested.
#include "Cog/veskCogVM.h"

#include <cmath>
#include <cstring>

#include "Cog/veskCogParse.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"

tCog* veskCogVM_pWakeCog = nullptr;

namespace {

int32_t g_nestedRuns = 0;
int g_budgetOn = 0;
int64_t g_budgetLeft = INT64_MAX;

constexpr int32_t kReturnOnly[1] = {COGOP_RETURN};

constexpr const char* kOpcodeNames[COGOP_COUNT] = {
    "nop",   "pushint", "pushflex",  "pushsym",  "index", "callverb", "assign", "pushvec",
    "add",   "sub",     "mul",       "div",      "mod",   "not",      "neg",    "gt",
    "lt",    "eq",      "le",        "ge",       "and",   "or",       "ne",     "bitand",
    "bitor", "bitxor",  "jumpfalse", "jumptrue", "jump",  "return",   "drop2",  "call",
};

inline tCogSymbol* symbolOf(tCog* cog, int32_t id) {
    return veskCogParse_GetSymbol(cog->symbols, id);
}

inline float arith(int32_t op, float l, float r) {
    switch (op) {
    case COGOP_ADD:
        return l + r;
    case COGOP_SUB:
        return l - r;
    case COGOP_MUL:
        return l * r;
    case COGOP_DIV:
        return r == 0.0f ? 0.0f : l / r;
    default:
        return fmodf(l, r);
    }
}

inline int32_t compare(int32_t op, float l, float r) {
    switch (op) {
    case COGOP_GT:
        return l > r;
    case COGOP_LT:
        return l < r;
    case COGOP_EQ:
        return l == r;
    case COGOP_LE:
        return l <= r;
    default:
        return l >= r;
    }
}

inline int32_t logic(int32_t op, int32_t l, int32_t r) {
    switch (op) {
    case COGOP_AND:
        return l && r;
    case COGOP_OR:
        return l || r;
    case COGOP_NE:
        return l != r;
    case COGOP_BITAND:
        return l & r;
    case COGOP_BITOR:
        return l | r;
    default:
        return l ^ r;
    }
}

// Spends one unit of the test budget; false once it is gone. Without a
// budget the count starts so high that it never runs out, so a jump pays
// one decrement and an untaken branch.
[[gnu::noinline]] bool budgetRanOut() {
    if (!g_budgetOn) {
        g_budgetLeft = INT64_MAX;
        return false;
    }
    g_budgetLeft = 0;
    return true;
}
inline bool budgetAllows() {
    if (--g_budgetLeft >= 0) [[likely]]
        return true;
    return !budgetRanOut();
}

// An index leaves no table: a script symbol plus i stays among the script's
// ids, a global one among the globals; otherwise the result names nothing.
inline int32_t indexId(int32_t base, int32_t i) {
    int64_t id = (int64_t)base + i;
    if (base < COG_GLOBAL_BASE) return id >= 0 && id < COG_GLOBAL_BASE ? (int32_t)id : -1;
    return id >= COG_GLOBAL_BASE && id < COG_GLOBAL_BASE + COG_GLOBAL_SYMBOLS ? (int32_t)id : -1;
}

// Cells are written and read field by field. A cell stored as narrow
// fields and then read as one wide copy defeats the processor's store
// forwarding, and the stack is written and read back within a few
// instructions all the time.
inline void copyCell(tCogValue* dst, const tCogValue* src) {
    int32_t w0 = src->words[0], w1 = src->words[1], w2 = src->words[2];
    dst->type = src->type;
    dst->words[0] = w0, dst->words[1] = w1, dst->words[2] = w2;
}

// Stores into the symbol a target names. A global verb or int constant (a
// message id) stores nothing, so no cog can break them for every other;
// the flex globals stay writable. A value naming no symbol stores nothing.
inline void assignCell(tCogValue* dst, int32_t id, const tCogValue* value) {
    if (!value || !dst) return;
    int32_t type = value->type;
    if (type == COGVALUE_VERB) type = COGVALUE_INT;
    if (id >= COG_GLOBAL_BASE && (dst->type == COGVALUE_VERB || dst->type == COGVALUE_INT)) return;
    int32_t w0 = value->words[0], w1 = value->words[1], w2 = value->words[2];
    dst->type = type;
    dst->words[0] = w0, dst->words[1] = w1, dst->words[2] = w2;
}

// Drops the oldest cell of a full stack; the slot now free on top.
[[gnu::noinline, gnu::cold]] tCogValue* dropOldest(tCogValue* stack) {
    for (int i = 0; i + 1 < COG_STACK_SIZE; ++i) copyCell(&stack[i], &stack[i + 1]);
    return &stack[COG_STACK_SIZE - 1];
}

// What a symbol id naming no symbol reads as.
const tCogValue kNoValue = {.type = COGVALUE_NONE, .words = {0, 0, 0}};

// The value of a global symbol id, or none.
inline tCogValue* globalValue(int32_t id) {
    const tCogSymbolTable* g = veskCog_pGlobals;
    uint32_t at = (uint32_t)id - COG_GLOBAL_BASE;
    return g && at < (uint32_t)g->count ? &g->symbols[at].value : nullptr;
}
// A global read as an operand. Scripts read their own symbols far more
// often, so this stays out of the run loop's way.
[[gnu::noinline]] const tCogValue* globalRead(int32_t id) {
    const tCogValue* v = globalValue(id);
    return v ? v : &kNoValue;
}

// What a cell that names no symbol converts to.
inline float flexOfCell(const tCogValue* v) {
    int32_t type = v->type;
    if (type == COGVALUE_FLEX) [[likely]]
        return v->f;
    return type == COGVALUE_INT || type == COGVALUE_VERB ? (float)v->i : 0.0f;
}
inline int32_t intOfCell(const tCogValue* v) {
    int32_t type = v->type;
    if (type == COGVALUE_INT || type == COGVALUE_VERB) return v->i;
    return type == COGVALUE_FLEX ? stdMath_FloorToInt(v->f) : -1;
}

// The cog's own symbol table during a run, looked up without a call.
struct RunTables {
    tCogSymbol* local;
    uint32_t localCount;

    explicit RunTables(const tCog* cog) {
        const tCogSymbolTable* t = cog->symbols;
        local = t && t->baseId == 0 ? t->symbols : nullptr;
        localCount = local ? (uint32_t)t->count : 0;
    }
    // The cell a symbol id names, or none.
    tCogValue* value(int32_t id) const {
        if ((uint32_t)id < localCount) [[likely]]
            return &local[id].value;
        return globalValue(id);
    }
    // A cell read through its symbol id when it holds one.
    const tCogValue* read(const tCogValue* v) const {
        if (v->type != COGVALUE_SYMBOL) return v;
        if ((uint32_t)v->i < localCount) [[likely]]
            return &local[v->i].value;
        return globalRead(v->i);
    }
    float flex(const tCogValue* v) const { return flexOfCell(read(v)); }
    int32_t integer(const tCogValue* v) const { return intOfCell(read(v)); }
};

// The run loop keeps the pc (as a pointer into the code), the stack top and
// the tables in locals; they go back into the cog around every verb call and
// return, since a verb may send a message that runs a nested handler of the
// same cog.
//
// Past the code, or on a word that is no opcode, the machine returns. The
// compiler ends all code with a return word, so the loop reads words only up
// to that word ("last"): a pc from the cog, a jump or a frame is checked
// against it, an operand fetch never moves beyond it, and an opcode fetch
// needs no check. A pc at or past the final word returns without moving.
//
// With the script's instruction starts (kMarked) the loop also leaves out
// the opcode and operand checks while it stays on starts; a pc that is no
// start hands the run over to the loop with every check (the result 0).
template <bool kMarked> int runCode(tCog* cog) {
    const tCogScript* script = cog->script;
    const int32_t* code = kReturnOnly;
    uint32_t limit = 0;
    // Code without its final return runs as a lone return.
    if (script && script->code && script->codeLength > 0 &&
        script->code[script->codeLength - 1] == COGOP_RETURN) {
        code = script->code;
        limit = (uint32_t)script->codeLength - 1;
    }
    const uint8_t* const isStart = kMarked ? script->starts->isStart : nullptr;
    const int32_t* const last = code + limit;
    const int32_t* ip;
    uint32_t farPc; // a pc at or past the final word
    const RunTables tables(cog);
    tCogValue* const stack = cog->stack;
    tCogValue* const stackEnd = stack + COG_STACK_SIZE;
    tCogValue* sp =
        stack + (cog->stackCount >= 0 && cog->stackCount <= COG_STACK_SIZE ? cog->stackCount : 0);

// An operand; at the final return word it reads that word and stays.
#define FETCH() (kMarked || ip < last ? *ip++ : *ip)
#define SAVE() (cog->pc = (int32_t)(ip - code), cog->stackCount = (int32_t)(sp - stack))
#define SET_PC(value)                                                                              \
    do {                                                                                           \
        uint32_t pc_ = (uint32_t)(value);                                                          \
        if (pc_ >= limit) [[unlikely]] {                                                           \
            farPc = pc_;                                                                           \
            goto returnFar;                                                                        \
        }                                                                                          \
        if (kMarked && !isStart[pc_]) [[unlikely]] {                                               \
            farPc = pc_;                                                                           \
            goto handOver;                                                                         \
        }                                                                                          \
        ip = code + pc_;                                                                           \
    } while (0)
// After a verb or a return: a nested handler or a frame may leave any pc.
#define RELOAD()                                                                                   \
    do {                                                                                           \
        sp = stack + cog->stackCount;                                                              \
        SET_PC(cog->pc);                                                                           \
    } while (0)
#define PUSH_WORD(kind, field, value)                                                              \
    do {                                                                                           \
        if (sp == stackEnd) [[unlikely]]                                                           \
            sp = dropOldest(stack);                                                                \
        sp->type = (kind);                                                                         \
        sp->field = (value);                                                                       \
        ++sp;                                                                                      \
    } while (0)
#define POP_FLEX() (sp > stack ? tables.flex(--sp) : 0.0f)
#define POP_INT() (sp > stack ? tables.integer(--sp) : -1)
#define DISPATCH()                                                                                 \
    do {                                                                                           \
        uint32_t op_ = (uint32_t)*ip++;                                                            \
        if (!kMarked && op_ >= COGOP_COUNT) [[unlikely]]                                           \
            goto op_return;                                                                        \
        goto* kLabels[op_];                                                                        \
    } while (0)
// A jump spends the test budget whether taken or not.
#define JUMP_IF(taken, target)                                                                     \
    do {                                                                                           \
        if (taken) {                                                                               \
            uint32_t to_ = (uint32_t)(target);                                                     \
            if (!budgetAllows()) [[unlikely]] {                                                    \
                farPc = to_;                                                                       \
                goto spentAt;                                                                      \
            }                                                                                      \
            SET_PC(to_);                                                                           \
        } else if (!budgetAllows()) [[unlikely]] {                                                 \
            goto spent;                                                                            \
        }                                                                                          \
    } while (0)
// A binary operation on the two top cells: the result takes the lower
// cell's place. A stack of fewer cells pops defaults for the missing ones.
#define BINARY_OP(name, convert, kind, field, expr)                                                \
    name : {                                                                                       \
        if (sp >= stack + 2) [[likely]] {                                                          \
            auto r = tables.convert(sp - 1);                                                       \
            auto l = tables.convert(sp - 2);                                                       \
            --sp;                                                                                  \
            sp[-1].type = (kind);                                                                  \
            sp[-1].field = (expr);                                                                 \
        } else {                                                                                   \
            auto r = sp > stack ? tables.convert(--sp) : DEFAULT_##convert;                        \
            auto l = sp > stack ? tables.convert(--sp) : DEFAULT_##convert;                        \
            PUSH_WORD((kind), field, (expr));                                                      \
        }                                                                                          \
        DISPATCH();                                                                                \
    }
#define DEFAULT_flex 0.0f
#define DEFAULT_integer -1
#define FLEX_OP(name, expr) BINARY_OP(name, flex, COGVALUE_FLEX, f, expr)
#define COMPARE_OP(name, expr) BINARY_OP(name, flex, COGVALUE_INT, i, (int32_t)(expr))
#define INT_OP(name, expr) BINARY_OP(name, integer, COGVALUE_INT, i, (int32_t)(expr))

    static void* const kLabels[COGOP_COUNT] = {
        &&op_nop,    &&op_pushint, &&op_pushflex,  &&op_pushsym,  &&op_index, &&op_callverb,
        &&op_assign, &&op_pushvec, &&op_add,       &&op_sub,      &&op_mul,   &&op_div,
        &&op_mod,    &&op_not,     &&op_neg,       &&op_gt,       &&op_lt,    &&op_eq,
        &&op_le,     &&op_ge,      &&op_and,       &&op_or,       &&op_ne,    &&op_bitand,
        &&op_bitor,  &&op_bitxor,  &&op_jumpfalse, &&op_jumptrue, &&op_jump,  &&op_return,
        &&op_drop2,  &&op_call,
    };
    SET_PC(cog->pc);
    DISPATCH();

op_nop:
    DISPATCH();
    // A flex operand is its bit pattern, so the three pushes store a word.
op_pushint : {
    int32_t w = FETCH();
    PUSH_WORD(COGVALUE_INT, i, w);
    DISPATCH();
}
op_pushflex : {
    int32_t w = FETCH();
    PUSH_WORD(COGVALUE_FLEX, i, w);
    DISPATCH();
}
op_pushsym : {
    int32_t w = FETCH();
    PUSH_WORD(COGVALUE_SYMBOL, i, w);
    DISPATCH();
}
op_index : {
    int32_t i = POP_INT();
    if (sp == stack) {
        PUSH_WORD(COGVALUE_INT, i, i);
    } else {
        --sp;
        int32_t base = sp->type == COGVALUE_SYMBOL ? sp->i : 0;
        PUSH_WORD(COGVALUE_SYMBOL, i, indexId(base, i));
    }
    DISPATCH();
}
op_callverb : {
    if (sp == stack) DISPATCH();
    --sp;
    if (sp->type != COGVALUE_SYMBOL) DISPATCH();
    const tCogValue* s = tables.value(sp->i);
    if (!s || s->type != COGVALUE_VERB) DISPATCH();
    tCogVerbFunc verb = veskCog_GetVerb(s->i);
    if (!verb) DISPATCH();
    SAVE();
    verb(cog);
    // A cog that stopped keeps the pc and stack its verb left.
    if (cog->runState != COGRUN_RUNNING) return 1;
    RELOAD();
    DISPATCH();
}
op_assign : {
    if (sp < stack + 2) {
        sp = stack;
        DISPATCH();
    }
    sp -= 2;
    const tCogValue* target = &sp[0];
    const tCogValue* value = &sp[1];
    if (value->type == COGVALUE_SYMBOL) value = tables.value(value->i);
    if (target->type == COGVALUE_SYMBOL) assignCell(tables.value(target->i), target->i, value);
    DISPATCH();
}
op_pushvec : {
    if (sp == stackEnd) sp = dropOldest(stack);
    sp->type = COGVALUE_VECTOR;
    for (int k = 0; k < 3; ++k) sp->words[k] = FETCH();
    ++sp;
    DISPATCH();
}
    FLEX_OP(op_add, l + r)
    FLEX_OP(op_sub, l - r)
    FLEX_OP(op_mul, l * r)
    FLEX_OP(op_div, r == 0.0f ? 0.0f : l / r)
    FLEX_OP(op_mod, fmodf(l, r))
    COMPARE_OP(op_gt, l > r)
    COMPARE_OP(op_lt, l < r)
    COMPARE_OP(op_eq, l == r)
    COMPARE_OP(op_le, l <= r)
    COMPARE_OP(op_ge, l >= r)
    INT_OP(op_and, l && r)
    INT_OP(op_or, l || r)
    INT_OP(op_ne, l != r)
    INT_OP(op_bitand, l & r)
    INT_OP(op_bitor, l | r)
    INT_OP(op_bitxor, l ^ r)
op_not : {
    int32_t v = POP_INT() == 0;
    PUSH_WORD(COGVALUE_INT, i, v);
    DISPATCH();
}
op_neg : {
    float f = -POP_FLEX();
    PUSH_WORD(COGVALUE_FLEX, f, f);
    DISPATCH();
}
op_jumpfalse : {
    int32_t target = FETCH();
    JUMP_IF(POP_INT() == 0, target);
    DISPATCH();
}
op_jumptrue : {
    int32_t target = FETCH();
    JUMP_IF(POP_INT() != 0, target);
    DISPATCH();
}
op_jump : {
    int32_t target = FETCH();
    JUMP_IF(true, target);
    DISPATCH();
}
op_return:
    // The final return word, read at its place, leaves pc there.
    if (ip > last) ip = last;
    SAVE();
returned:
    veskCogVM_Return(cog);
    if (cog->runState != COGRUN_RUNNING) return 1;
    RELOAD();
    DISPATCH();
returnFar:
    cog->pc = (int32_t)farPc;
    cog->stackCount = (int32_t)(sp - stack);
    goto returned;
op_drop2:
    if (sp > stack) --sp;
    if (sp > stack) --sp;
    DISPATCH();
op_call : {
    if (!budgetAllows()) goto spent;
    if (cog->depth >= COG_MAX_FRAMES) {
        (void)FETCH();
        DISPATCH();
    }
    int32_t target = FETCH();
    if ((uint32_t)target >= limit + 1) DISPATCH();
    SAVE();
    veskCogVM_PushFrame(cog);
    SET_PC(target);
    DISPATCH();
}
spent:
    cog->runState = COGRUN_IDLE;
    SAVE();
    return 1;
spentAt:
    cog->runState = COGRUN_IDLE;
    cog->pc = (int32_t)farPc;
    cog->stackCount = (int32_t)(sp - stack);
    return 1;
handOver:
    cog->pc = (int32_t)farPc;
    cog->stackCount = (int32_t)(sp - stack);
    return 0;
#undef FETCH
#undef SAVE
#undef SET_PC
#undef RELOAD
#undef PUSH_WORD
#undef POP_FLEX
#undef POP_INT
#undef DISPATCH
#undef JUMP_IF
#undef BINARY_OP
#undef DEFAULT_flex
#undef DEFAULT_integer
#undef FLEX_OP
#undef COMPARE_OP
#undef INT_OP
}

void runLoop(tCog* cog) {
    const tCogScript* s = cog->script;
    const tCogStarts* m = s ? s->starts : nullptr;
    if (m && m->code == s->code && m->length == s->codeLength && runCode<true>(cog)) return;
    runCode<false>(cog);
}

// The slot for a push; a full stack drops its oldest cell first.
inline tCogValue* pushSlot(tCogValue* stack, int32_t& sp) {
    if (sp < COG_STACK_SIZE) return &stack[sp++];
    for (int i = 0; i + 1 < COG_STACK_SIZE; ++i) copyCell(&stack[i], &stack[i + 1]);
    return &stack[COG_STACK_SIZE - 1];
}

} // namespace

const char* veskCogVM_OpcodeName(int32_t opcode) {
    return opcode >= 0 && opcode < COGOP_COUNT ? kOpcodeNames[opcode] : "?";
}

int32_t veskCogVM_OperandWords(int32_t opcode) {
    switch (opcode) {
    case COGOP_PUSHINT:
    case COGOP_PUSHFLEX:
    case COGOP_PUSHSYMBOL:
    case COGOP_JUMPFALSE:
    case COGOP_JUMPTRUE:
    case COGOP_JUMP:
    case COGOP_CALL:
        return 1;
    case COGOP_PUSHVECTOR:
        return 3;
    default:
        return 0;
    }
}

void veskCogVM_PushValue(tCog* cog, const tCogValue* value) {
    if (cog->stackCount < 0 || cog->stackCount > COG_STACK_SIZE) cog->stackCount = 0;
    copyCell(pushSlot(cog->stack, cog->stackCount), value);
}

void veskCogVM_PushInt(tCog* cog, int32_t value) {
    if (cog->stackCount < 0 || cog->stackCount > COG_STACK_SIZE) cog->stackCount = 0;
    tCogValue* slot = pushSlot(cog->stack, cog->stackCount);
    slot->type = COGVALUE_INT;
    slot->i = value;
}

void veskCogVM_PushFlex(tCog* cog, float value) {
    if (cog->stackCount < 0 || cog->stackCount > COG_STACK_SIZE) cog->stackCount = 0;
    tCogValue* slot = pushSlot(cog->stack, cog->stackCount);
    slot->type = COGVALUE_FLEX;
    slot->f = value;
}

void veskCogVM_PushVector(tCog* cog, float x, float y, float z) {
    if (cog->stackCount < 0 || cog->stackCount > COG_STACK_SIZE) cog->stackCount = 0;
    tCogValue* slot = pushSlot(cog->stack, cog->stackCount);
    slot->type = COGVALUE_VECTOR;
    slot->v[0] = x, slot->v[1] = y, slot->v[2] = z;
}

void veskCogVM_ClearStack(tCog* cog) {
    cog->stackCount = 0;
}

tCogValue veskCogVM_ResolveValue(const tCog* cog, const tCogValue* value) {
    tCogValue v;
    const tCogValue* from = value;
    if (value->type == COGVALUE_SYMBOL && !(from = RunTables(cog).value(value->i))) {
        v = tCogValue{};
        v.type = COGVALUE_NONE;
        return v;
    }
    copyCell(&v, from);
    if (v.type == COGVALUE_VERB) v.type = COGVALUE_INT;
    return v;
}

namespace {

// The top cell, popped, or none on an empty stack.
inline const tCogValue* popCell(tCog* cog) {
    uint32_t top = (uint32_t)cog->stackCount - 1; // a count of 1..64
    if (top >= COG_STACK_SIZE) return nullptr;
    cog->stackCount = (int32_t)top;
    return &cog->stack[top];
}

// A popped cell, read through its symbol id when it holds one: the tables
// are looked at only then.
inline const tCogValue* readCell(const tCog* cog, const tCogValue* c) {
    return c->type == COGVALUE_SYMBOL ? RunTables(cog).read(c) : c;
}

} // namespace

int veskCogVM_PopRawValue(tCog* cog, tCogValue* out) {
    const tCogValue* c = popCell(cog);
    if (!c) return 0;
    copyCell(out, c);
    return 1;
}

int veskCogVM_PopValue(tCog* cog, tCogValue* out) {
    const tCogValue* c = popCell(cog);
    if (!c) return 0;
    *out = veskCogVM_ResolveValue(cog, c);
    return 1;
}

float veskCogVM_PopFlex(tCog* cog) {
    const tCogValue* c = popCell(cog);
    return c ? flexOfCell(readCell(cog, c)) : 0.0f;
}

int32_t veskCogVM_PopInt(tCog* cog) {
    const tCogValue* c = popCell(cog);
    return c ? intOfCell(readCell(cog, c)) : -1;
}

int veskCogVM_PopVector(tCog* cog, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    tCogValue v;
    if (!veskCogVM_PopValue(cog, &v) || v.type != COGVALUE_VECTOR) return 0;
    out[0] = v.v[0], out[1] = v.v[1], out[2] = v.v[2];
    return 1;
}

const char* veskCogVM_PopString(tCog* cog) {
    const tCogValue* c = popCell(cog);
    if (!c || c->type != COGVALUE_SYMBOL) return nullptr;
    tCogSymbol* s = symbolOf(cog, c->i);
    if (!s || s->value.type != COGVALUE_STRING) return nullptr;
    // The handle names the string's own symbol in this cog's script.
    tCogSymbol* owner = veskCogParse_GetSymbol(cog->symbols, s->value.i);
    return owner && s->value.i < COG_GLOBAL_BASE ? owner->text : nullptr;
}

int32_t veskCogVM_PopSymbolId(tCog* cog) {
    const tCogValue* c = popCell(cog);
    return c && c->type == COGVALUE_SYMBOL ? c->i : 0;
}

int32_t veskCogVM_FetchWord(tCog* cog) {
    const tCogScript* s = cog->script;
    if (!s || !s->code || s->codeLength <= 0 || (uint32_t)cog->pc >= (uint32_t)(s->codeLength - 1))
        return COGOP_RETURN;
    return s->code[cog->pc++];
}

void veskCogVM_PushFrame(tCog* cog) {
    if (cog->depth < 0 || cog->depth >= COG_MAX_FRAMES) return;
    veskCogVM_pWakeCog = nullptr;
    cog->frames[cog->depth++] = {cog->pc, cog->runState, cog->waitWord, cog->message};
}

void veskCogVM_Return(tCog* cog) {
    if (cog->flags & COGFLAG_TRACE)
        veskCog_Print("Cog %s: Returned from depth %d.\n", cog->name, cog->depth);
    if (cog->depth <= 0 || cog->depth > COG_MAX_FRAMES) {
        cog->depth = 0;
        cog->runState = COGRUN_IDLE;
        return;
    }
    const tCogFrame& f = cog->frames[--cog->depth];
    cog->runState = f.runState;
    cog->pc = f.pc;
    cog->waitWord = f.waitWord;
    cog->message = f.message;
    if (veskCogVM_pWakeCog == cog && cog->runState == COGRUN_SLEEPING) {
        cog->runState = COGRUN_RUNNING;
        veskCogVM_pWakeCog = nullptr;
    }
}

void veskCogVM_BinaryOp(tCog* cog, int32_t opcode) {
    if (opcode == COGOP_DROP2) {
        tCogValue v;
        veskCogVM_PopRawValue(cog, &v);
        veskCogVM_PopRawValue(cog, &v);
        return;
    }
    float r = veskCogVM_PopFlex(cog);
    float l = veskCogVM_PopFlex(cog);
    if (opcode >= COGOP_ADD && opcode <= COGOP_MOD)
        veskCogVM_PushFlex(cog, arith(opcode, l, r));
    else if (opcode >= COGOP_GT && opcode <= COGOP_GE)
        veskCogVM_PushInt(cog, compare(opcode, l, r));
}

int veskCogVM_MarkStarts(tCogScript* script) {
    if (!script) return 0;
    tHostServices* hs = stdPlatform_pHS;
    if (script->starts) hs->memFree(script->starts);
    script->starts = nullptr;
    const int32_t* code = script->code;
    int32_t length = script->codeLength;
    if (!code || length <= 0 || code[length - 1] != COGOP_RETURN) return 0;
    // The record and its bytes in one block.
    auto* m = (tCogStarts*)hs->memAlloc(sizeof(tCogStarts) + (size_t)length);
    if (!m) return 0;
    m->code = code;
    m->length = length;
    m->isStart = (uint8_t*)(m + 1);
    memset(m->isStart, 0, (size_t)length);
    // Every instruction before the final return keeps its operands before it.
    int32_t last = length - 1, at = 0;
    while (at < last) {
        int32_t op = code[at];
        if (op < 0 || op >= COGOP_COUNT || at + veskCogVM_OperandWords(op) >= last) {
            hs->memFree(m);
            return 0;
        }
        m->isStart[at] = 1;
        at += 1 + veskCogVM_OperandWords(op);
    }
    m->isStart[last] = 1;
    script->starts = m;
    return 1;
}

int veskCogVM_Run(tCog* cog) {
    tHostServices* hs = stdPlatform_pHS;
    if (veskCog_traceFile) {
        hs->filePrintf(veskCog_traceFile, "Begin: %s (msg=%s)\n", cog->name,
                       veskCog_MessageTraceName(cog->message));
    }
    cog->runState = COGRUN_RUNNING;
    runLoop(cog);
    if (veskCog_traceFile) hs->filePrintf(veskCog_traceFile, "  End: %s\n", cog->name);
    return 1;
}

void veskCogVM_StartMessage(tCog* cog, int32_t handler) {
    if (!cog || !cog->script || handler < 0 || handler >= cog->script->numHandlers) return;
    const tCogHandler& h = cog->script->handlers[handler];
    if (h.codePos < 0) return;
    if (g_nestedRuns >= COGVM_MAX_NESTED_RUNS) {
        STD_WARNING("Cog %s: message %d nested too deeply, not run.\n", cog->name, h.message);
        return;
    }
    if (cog->runState == COGRUN_IDLE) {
        veskCogVM_ClearStack(cog);
    } else {
        if (cog->runState == COGRUN_RUNNING) cog->runState = COGRUN_INTERRUPTED;
        if (cog->depth < COG_MAX_FRAMES) veskCogVM_PushFrame(cog);
    }
    cog->pc = h.codePos;
    cog->message = h.message;
    if (cog->flags & COGFLAG_TRACE) veskCog_Print("Cog %s: execution started.\n", cog->name);
    ++g_nestedRuns;
    veskCogVM_Run(cog);
    --g_nestedRuns;
    if (cog->runState == COGRUN_INTERRUPTED) cog->runState = COGRUN_RUNNING;
}

void veskCogVM_SetJumpBudget(int64_t jumps) {
    g_budgetOn = jumps > 0;
    g_budgetLeft = jumps > 0 ? jumps : INT64_MAX;
}
