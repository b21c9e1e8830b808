// The script virtual machine: the value stack, the code's translation when a
// script loads, the two run loops (over the translated code, and over the
// code words with every check) and handlers started and nested. Both loops
// dispatch through one table of labels, one dispatch jump per operation.
#include "Cog/veskCogVM.h"

#include <cmath>
#include <cstddef>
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

// The binary operations of both run loops, in opcode order: name, how the
// operands read (FLEX and COMPARE as floats, INT as integers) and what is
// made of them.
#define COG_COMPARE_OPS(X)                                                                         \
    X(gt, COMPARE, l > r)                                                                          \
    X(lt, COMPARE, l < r)                                                                          \
    X(eq, COMPARE, l == r)                                                                         \
    X(le, COMPARE, l <= r)                                                                         \
    X(ge, COMPARE, l >= r)
#define COG_BINARY_OPS(X)                                                                          \
    X(add, FLEX, l + r)                                                                            \
    X(sub, FLEX, l - r)                                                                            \
    X(mul, FLEX, l* r)                                                                             \
    X(div, FLEX, r == 0.0f ? 0.0f : l / r)                                                         \
    X(mod, FLEX, fmodf(l, r))                                                                      \
    COG_COMPARE_OPS(X)                                                                             \
    X(and, INT, l&& r)                                                                             \
    X(or, INT, l || r)                                                                             \
    X(ne, INT, l != r)                                                                             \
    X(bitand, INT, l& r)                                                                           \
    X(bitor, INT, l | r)                                                                           \
    X(bitxor, INT, l ^ r)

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

// A string stored into a global takes a copy of its text into the global
// table: the value's handle names a symbol of the writer's own script,
// which a cog of another script reading the global could not find. The
// global's value then names the global itself.
[[gnu::noinline, gnu::cold]] void assignGlobalString(const tCog* cog, int32_t id,
                                                     const tCogValue* value) {
    tCogSymbol* global = veskCogParse_GetSymbol(nullptr, id);
    if (!global) return;
    const tCogSymbol* owner = veskCogParse_GetSymbol(cog->symbols, value->i);
    const char* text = owner ? owner->text : nullptr;
    if (text != global->text) {
        char* copy = nullptr;
        if (text) {
            const size_t size = strlen(text) + 1;
            if (!(copy = (char*)stdPlatform_pHS->memAlloc(size))) return;
            memcpy(copy, text, size);
        }
        if (global->text) stdPlatform_pHS->memFree(global->text);
        global->text = copy;
    }
    global->value = tCogValue{};
    global->value.type = COGVALUE_STRING;
    global->value.i = id;
}

// Stores into the symbol a target names. A global verb or int constant (a
// message id) stores nothing, so no cog can break them for every other;
// the flex globals stay writable. A value naming no symbol stores nothing.
inline void assignCell(const tCog* cog, tCogValue* dst, int32_t id, const tCogValue* value) {
    if (!value || !dst) return;
    int32_t type = value->type;
    if (type == COGVALUE_VERB) type = COGVALUE_INT;
    if (id >= COG_GLOBAL_BASE) {
        if (dst->type == COGVALUE_VERB || dst->type == COGVALUE_INT) return;
        if (type == COGVALUE_STRING) return assignGlobalString(cog, id, value);
    }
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

inline float flexOfCell(const tCogValue* v) {
    return veskCogVM_FlexOfCell(v);
}
inline int32_t intOfCell(const tCogValue* v) {
    return veskCogVM_IntOfCell(v);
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
// This loop runs code that has no translation, and takes over a run where
// the translated code cannot go on.
int runChecked(tCog* cog) {
    const tCogScript* script = cog->script;
    const int32_t* code = kReturnOnly;
    uint32_t limit = 0;
    // Code without its final return runs as a lone return.
    if (script && script->code && script->codeLength > 0 &&
        script->code[script->codeLength - 1] == COGOP_RETURN) {
        code = script->code;
        limit = (uint32_t)script->codeLength - 1;
    }
    const int32_t* const last = code + limit;
    const int32_t* ip;
    uint32_t farPc; // a pc at or past the final word
    const RunTables tables(cog);
    tCogValue* const stack = cog->stack;
    tCogValue* const stackEnd = stack + COG_STACK_SIZE;
    tCogValue* sp =
        stack + (cog->stackCount >= 0 && cog->stackCount <= COG_STACK_SIZE ? cog->stackCount : 0);

// An operand; at the final return word it reads that word and stays.
#define FETCH() (ip < last ? *ip++ : *ip)
#define SAVE() (cog->pc = (int32_t)(ip - code), cog->stackCount = (int32_t)(sp - stack))
#define SET_PC(value)                                                                              \
    do {                                                                                           \
        uint32_t pc_ = (uint32_t)(value);                                                          \
        if (pc_ >= limit) [[unlikely]] {                                                           \
            farPc = pc_;                                                                           \
            goto returnFar;                                                                        \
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
        if (op_ >= COGOP_COUNT) [[unlikely]]                                                       \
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
    if (target->type == COGVALUE_SYMBOL) assignCell(cog, tables.value(target->i), target->i, value);
    DISPATCH();
}
op_pushvec : {
    if (sp == stackEnd) sp = dropOldest(stack);
    sp->type = COGVALUE_VECTOR;
    for (int k = 0; k < 3; ++k) sp->words[k] = FETCH();
    ++sp;
    DISPATCH();
}
#define OPERATION(name, kind, expr) kind##_OP(op_##name, expr)
    COG_BINARY_OPS(OPERATION)
#undef OPERATION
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

// ---- The translated code ---------------------------------------------------
//
// A stretch of stack code between two points where a run may arrive (the
// handlers' starts, jump and call targets, the words after verb calls,
// calls, jumps and returns) is translated into operations on cells: every
// value the stack code would push sits at a fixed place from the stack top
// the stretch began with (its base), so an operation names its operands as
// a constant of the translation, a symbol of the cog or a stack cell at such
// a place, and writes its result into the cell the stack code would have
// pushed it to. Constants and symbol ids that are only read never reach the
// stack; whatever must be on the stack when a verb, a jump, a call or a
// return comes is stored there first, exactly as the stack code would have
// left it. A stretch is entered only when the stack holds the cells it pops
// below its base and the room for what it pushes above: a stack too full
// (the stack code would drop its oldest cells) or too short (it would pop
// defaults) hands the run over to the checked loop at the stretch's start.

// Where an operand's cell lies: a constant of the translation, a stack cell
// at a fixed place from the stretch's base, one of the cog's own symbols'
// values (read as it stands; the others are read as the stack code reads a
// popped cell).
enum : uint8_t { SEL_POOL = 0, SEL_STACK = 1, SEL_LOCAL = 2 };

// The operations: the opcodes of the binary and unary operations, index,
// verb call, assignment, the jumps, return and call keep their numbers; the
// rest follow them.
enum : uint8_t {
    OP_STORE = COGOP_COUNT, // a constant into one of the cog's symbols
    OP_MOVE,                // constant cells onto the stack
    OP_FALL,                // on into the next stretch
    OP_FAR,                 // on at a pc no stretch begins at
    OP_CALLVERB_GLOBAL,     // a call of a registered verb, named by its index
    OP_JUMPFALSE_CMP,       // a comparison and a jump if false: 5 of them
    OP_JUMPTRUE_CMP = OP_JUMPFALSE_CMP + 5,
    OP_KINDS = OP_JUMPTRUE_CMP + 5,
};

// One operation: three operands (slot 0 the destination where there is
// one), each a base and a byte offset from it. Jumps keep their target
// operation in off[0] and the stack depth they leave, relative to the
// stretch's base, in sel[0].
struct Op {
    uint8_t kind;
    uint8_t sel[3];
    int32_t off[3];
};
static_assert(sizeof(Op) == 16);

} // namespace

// The translated code of a script, in one block.
struct tCogStarts {
    const int32_t* code; // the code words it was made from
    int32_t length;
    int32_t localCount; // the symbols of the script's table
    const Op* ops;
    const tCogValue* pool;  // the constants
    const int32_t* opAt;    // per code word: the operation a stretch begins with, or -1
    const uint32_t* entry;  // per operation beginning a stretch: cells needed, room (<< 16)
    const int32_t* entryPc; // per operation beginning a stretch: its code word
    const int32_t* nextPc;  // per operation: the code word after its instruction
    int32_t numOps;
};

namespace {

// An entry impossible to meet: the stretch always hands over.
constexpr uint32_t kNeverEnter = 0xFFFF;

class Translator {
public:
    // Worst cases: an instruction makes at most one operation of its own,
    // a push at most one move, a stretch one fall, a jump one far target;
    // an instruction at most three constants.
    bool init(const tCogScript* script) {
        code = script->code;
        length = script->codeLength;
        limit = length - 1;
        localCount = script->symbols && script->symbols->baseId == 0 ? script->symbols->count : 0;
        tHostServices* hs = stdPlatform_pHS;
        ops = (Op*)hs->memAlloc(sizeof(Op) * 4 * (size_t)length);
        pool = (tCogValue*)hs->memAlloc(sizeof(tCogValue) * 4 * (size_t)length);
        ints = (int32_t*)hs->memAlloc(sizeof(int32_t) * (size_t)(length + 3 * numOpsMax()));
        leader = (uint8_t*)hs->memAlloc((size_t)length * 2);
        return ops && pool && ints && leader;
    }
    ~Translator() {
        tHostServices* hs = stdPlatform_pHS;
        if (ops) hs->memFree(ops);
        if (pool) hs->memFree(pool);
        if (ints) hs->memFree(ints);
        if (leader) hs->memFree(leader);
    }

    // The instruction starts and the points a run may arrive at; false when
    // the code is no run of whole instructions ending in the final return.
    bool mark(const tCogScript* script) {
        isStart = leader + length;
        memset(leader, 0, (size_t)length * 2);
        for (int32_t at = 0; at < limit;) {
            int32_t op = code[at];
            int32_t words = veskCogVM_OperandWords(op);
            if (op < 0 || op >= COGOP_COUNT || at + words >= limit) return false;
            isStart[at] = 1;
            at += 1 + words;
        }
        isStart[limit] = 1;
        leader[0] = 1;
        for (int32_t i = 0; i < script->numHandlers; ++i) arrive(script->handlers[i].codePos);
        for (int32_t at = 0; at < limit; at += 1 + veskCogVM_OperandWords(code[at])) {
            int32_t op = code[at];
            if (op == COGOP_JUMPFALSE || op == COGOP_JUMPTRUE || op == COGOP_JUMP ||
                op == COGOP_CALL)
                arrive(code[at + 1]);
            if (op == COGOP_CALLVERB || op == COGOP_JUMP || op == COGOP_RETURN || op == COGOP_CALL)
                arrive(at + 1 + veskCogVM_OperandWords(op));
        }
        return true;
    }

    void translate() {
        int32_t* opAt = ints;
        for (int32_t i = 0; i < length; ++i) opAt[i] = -1;
        for (int32_t at = 0; at <= limit; at += 1 + veskCogVM_OperandWords(code[at])) {
            if (leader[at]) {
                if (open) fall();
                begin(at);
            }
            if (!skipping) instruction(at);
        }
        // Jump targets become operations; a target where no stretch begins
        // gets a far operation of its own.
        int32_t made = numOps;
        for (int32_t i = 0; i < made; ++i) {
            Op& o = ops[i];
            if (!isJump(o.kind)) continue;
            int32_t target = o.off[0];
            int32_t at = target >= 0 && target < limit ? opAt[target] : -1;
            if (at < 0) at = far(target);
            o.off[0] = at;
        }
    }

    // The block the run loop reads, or none when memory runs out.
    tCogStarts* build() const {
        size_t head = (sizeof(tCogStarts) + 15) & ~(size_t)15;
        size_t bytes = head + sizeof(Op) * (size_t)numOps + sizeof(tCogValue) * (size_t)numPool +
                       sizeof(int32_t) * (size_t)length + sizeof(uint32_t) * 3 * (size_t)numOps;
        auto* t = (tCogStarts*)stdPlatform_pHS->memAlloc(bytes);
        if (!t) return nullptr;
        char* at = (char*)t + head;
        auto take = [&at](const void* from, size_t size) {
            void* to = at;
            if (size) memcpy(to, from, size);
            at += size;
            return to;
        };
        t->code = code;
        t->length = length;
        t->localCount = localCount;
        t->numOps = numOps;
        t->ops = (const Op*)take(ops, sizeof(Op) * (size_t)numOps);
        t->pool = (const tCogValue*)take(pool, sizeof(tCogValue) * (size_t)numPool);
        t->opAt = (const int32_t*)take(ints, sizeof(int32_t) * (size_t)length);
        t->entry = (const uint32_t*)take(entry(), sizeof(uint32_t) * (size_t)numOps);
        t->entryPc = (const int32_t*)take(entryPcs(), sizeof(int32_t) * (size_t)numOps);
        t->nextPc = (const int32_t*)take(nextPcs(), sizeof(int32_t) * (size_t)numOps);
        return t;
    }

private:
    // A cell of the stack code's stack during a stretch: one the stretch
    // found below its base or has stored (real), a result of an operation
    // (in its stack cell, of a known type or not), or a constant or symbol
    // id not pushed yet.
    enum Kind : uint8_t { REAL, TEMP, CONSTANT, SYMBOL };
    struct Cell {
        Kind kind;
        int32_t type; // TEMP: the result's type, or -1 when it may name a symbol
        int32_t pool; // CONSTANT, SYMBOL: the cell as the stack code pushes it
        int32_t made; // TEMP: the operation that made it
    };
    enum Flavor { RAW, AS_FLEX, AS_INT };

    static bool isJump(uint8_t kind) {
        return kind == COGOP_JUMPFALSE || kind == COGOP_JUMPTRUE || kind == COGOP_JUMP ||
               (kind >= OP_JUMPFALSE_CMP && kind < OP_KINDS);
    }
    // The side tables live behind the operation numbers in `ints`.
    uint32_t* entry() const { return (uint32_t*)ints + length; }
    int32_t* entryPcs() const { return ints + length + numOpsMax(); }
    int32_t* nextPcs() const { return ints + length + 2 * numOpsMax(); }
    int32_t numOpsMax() const { return 4 * length; }

    void arrive(int32_t pc) {
        if (pc >= 0 && pc <= limit && isStart[pc]) leader[pc] = 1;
    }

    // The cells below `lowest` were never touched in this stretch: they are
    // the stack's own (real). Touching one below makes those between real.
    Cell& at(int32_t place) {
        for (; lowest > place; --lowest) stack[lowest - 1 + COG_STACK_SIZE] = Cell{REAL, -1, 0, -1};
        return stack[place + COG_STACK_SIZE];
    }

    void begin(int32_t pc) {
        segOp = numOps;
        segPc = pc;
        ints[pc] = numOps;
        depth = need = peak = 0;
        lowest = 0;
        open = true;
        skipping = false;
    }
    // The stretch's entry: what it pops below its base and what it pushes
    // above must fit in the stack.
    void finish() {
        int32_t room = COG_STACK_SIZE - peak - need;
        entry()[segOp] = room < 0 ? kNeverEnter : (uint32_t)need | (uint32_t)room << 16;
        entryPcs()[segOp] = segPc;
        open = false;
    }
    // A stretch whose stack would pass 64 cells either way never runs
    // translated: its entry is never met, so the run goes on at its start
    // with every check (which drops the oldest cells or pops defaults).
    void impossible() {
        numOps = segOp;
        Op& o = emit(segPc);
        o.kind = OP_FAR;
        o.off[0] = segPc;
        finish();
        entry()[segOp] = kNeverEnter;
        skipping = true;
    }
    int32_t far(int32_t pc) {
        int32_t i = numOps;
        Op& o = emit(pc);
        o.kind = OP_FAR;
        o.off[0] = pc;
        entry()[i] = (uint32_t)COG_STACK_SIZE << 16;
        entryPcs()[i] = pc;
        return i;
    }

    Op& emit(int32_t pc) {
        Op& o = ops[numOps];
        o = Op{};
        // An operation's next pc is the word after the instruction it came
        // from; the far ones keep their own.
        bool inside = pc >= 0 && pc <= limit;
        nextPcs()[numOps] = pc + 1 + (inside ? veskCogVM_OperandWords(code[pc]) : 0);
        entry()[numOps] = 0;
        entryPcs()[numOps] = pc;
        ++numOps;
        return o;
    }
    int32_t constant(const tCogValue& v) {
        pool[numPool] = v;
        return numPool++;
    }

    bool push(const Cell& c) {
        if (depth >= COG_STACK_SIZE) return false;
        at(depth++) = c;
        if (depth > peak) peak = depth;
        return true;
    }
    bool pop(Cell* c, int32_t* place) {
        if (depth <= -COG_STACK_SIZE) return false;
        *place = --depth;
        if (-depth > need) need = -depth;
        *c = at(depth);
        return true;
    }

    // An operand for a cell of the stack code popped at `place`.
    void operand(Op& o, int k, const Cell& c, int32_t place, Flavor flavor) {
        switch (c.kind) {
        case CONSTANT: {
            int32_t i = c.pool;
            // A constant read as a number is converted once, here.
            if (flavor == AS_FLEX) i = constant(veskCog_FlexValue(flexOfCell(&pool[c.pool])));
            if (flavor == AS_INT) i = constant(veskCog_IntValue(intOfCell(&pool[c.pool])));
            o.sel[k] = SEL_POOL;
            o.off[k] = i * (int32_t)sizeof(tCogValue);
            break;
        }
        case SYMBOL: {
            int32_t id = pool[c.pool].i;
            if (flavor != RAW && (uint32_t)id < (uint32_t)localCount) {
                o.sel[k] = SEL_LOCAL;
                o.off[k] = id * (int32_t)sizeof(tCogSymbol) + (int32_t)offsetof(tCogSymbol, value);
            } else {
                o.sel[k] = SEL_POOL;
                o.off[k] = c.pool * (int32_t)sizeof(tCogValue);
            }
            break;
        }
        default:
            o.sel[k] = SEL_STACK;
            o.off[k] = place * (int32_t)sizeof(tCogValue);
            break;
        }
    }
    void result(Op& o, int32_t place, int32_t type) {
        o.sel[0] = SEL_STACK;
        o.off[0] = place * (int32_t)sizeof(tCogValue);
        push(Cell{TEMP, type, 0, numOps - 1});
    }

    // Stores the constants and symbol ids below `top` into their stack
    // cells, in runs of neighbouring cells.
    void store(int32_t top, int32_t pc) {
        for (int32_t p = lowest; p < top;) {
            if (at(p).kind != CONSTANT && at(p).kind != SYMBOL) {
                ++p;
                continue;
            }
            int32_t first = p, from = numPool;
            for (; p < top && (at(p).kind == CONSTANT || at(p).kind == SYMBOL); ++p) {
                constant(pool[at(p).pool]);
                at(p).kind = REAL;
            }
            Op& o = emit(pc);
            o.kind = OP_MOVE;
            o.off[0] = first * (int32_t)sizeof(tCogValue);
            o.off[1] = from * (int32_t)sizeof(tCogValue);
            o.off[2] = p - first;
        }
    }
    void setDepth(Op& o) { o.sel[0] = (uint8_t)(int8_t)depth; }

    void fall() {
        store(depth, segPc);
        Op& o = emit(segPc);
        o.kind = OP_FALL;
        setDepth(o);
        finish();
    }
    // The stretch ends with a verb call, jump, call or return.
    void close() { finish(); }

    void instruction(int32_t pc) {
        const int32_t op = code[pc];
        Cell a, b;
        int32_t pa, pb;
        switch (op) {
        case COGOP_NOP:
            return;
        case COGOP_PUSHINT:
        case COGOP_PUSHFLEX:
        case COGOP_PUSHSYMBOL:
        case COGOP_PUSHVECTOR: {
            tCogValue v{};
            v.type = op == COGOP_PUSHINT      ? COGVALUE_INT
                     : op == COGOP_PUSHFLEX   ? COGVALUE_FLEX
                     : op == COGOP_PUSHVECTOR ? COGVALUE_VECTOR
                                              : COGVALUE_SYMBOL;
            for (int k = 0; k < veskCogVM_OperandWords(op); ++k) v.words[k] = code[pc + 1 + k];
            if (!push(Cell{op == COGOP_PUSHSYMBOL ? SYMBOL : CONSTANT, -1, constant(v), -1}))
                impossible();
            return;
        }
        case COGOP_DROP2:
            if (!pop(&a, &pa) || !pop(&b, &pb)) impossible();
            return;
        case COGOP_CALLVERB: {
            if (!pop(&a, &pa)) return impossible();
            Op verb{};
            operand(verb, 1, a, pa, RAW);
            verb.kind = COGOP_CALLVERB;
            // The verbs are registered once, at start-up, and a script cannot
            // overwrite a global verb symbol: its handler is known now.
            if (const tCogValue* g = a.kind == SYMBOL ? globalValue(pool[a.pool].i) : nullptr;
                g && g->type == COGVALUE_VERB && veskCog_GetVerb(g->i)) {
                verb.kind = OP_CALLVERB_GLOBAL;
                verb.off[1] = g->i;
            }
            store(depth, pc);
            Op& o = emit(pc);
            o = verb;
            o.off[0] = pc + 1;
            setDepth(o);
            return close();
        }
        case COGOP_JUMP:
        case COGOP_RETURN:
        case COGOP_CALL: {
            store(depth, pc);
            Op& o = emit(pc);
            o.kind = (uint8_t)op;
            setDepth(o);
            if (op == COGOP_JUMP) o.off[0] = code[pc + 1];
            // The final return leaves the pc on itself.
            if (op == COGOP_RETURN) o.off[0] = pc < limit ? pc + 1 : pc;
            if (op == COGOP_CALL) o.off[0] = code[pc + 1], o.off[1] = pc + 1, o.off[2] = pc + 2;
            return close();
        }
        case COGOP_JUMPFALSE:
        case COGOP_JUMPTRUE: {
            if (!pop(&a, &pa)) return impossible();
            // A comparison just made and tested at once is one operation;
            // it may move behind the stores, which write below its cells.
            Op cmp{};
            bool fused = a.kind == TEMP && a.made == numOps - 1 && ops[a.made].kind >= COGOP_GT &&
                         ops[a.made].kind <= COGOP_GE;
            if (fused)
                cmp = ops[--numOps];
            else
                operand(cmp, 1, a, pa, AS_INT);
            store(depth, pc);
            Op& o = emit(pc);
            o.sel[1] = cmp.sel[1], o.off[1] = cmp.off[1];
            o.sel[2] = cmp.sel[2], o.off[2] = cmp.off[2];
            if (fused)
                o.kind = (uint8_t)((op == COGOP_JUMPFALSE ? OP_JUMPFALSE_CMP : OP_JUMPTRUE_CMP) +
                                   cmp.kind - COGOP_GT);
            else
                o.kind = (uint8_t)op;
            o.off[0] = code[pc + 1];
            setDepth(o);
            return;
        }
        case COGOP_ASSIGN: {
            if (!pop(&a, &pa) || !pop(&b, &pb)) return impossible();
            bool local = b.kind == SYMBOL && (uint32_t)pool[b.pool].i < (uint32_t)localCount;
            int32_t into = local ? pool[b.pool].i * (int32_t)sizeof(tCogSymbol) +
                                       (int32_t)offsetof(tCogSymbol, value)
                                 : 0;
            // A number just made goes straight into a symbol of the cog.
            if (local && a.kind == TEMP && a.made == numOps - 1 && a.type >= 0) {
                ops[a.made].sel[0] = SEL_LOCAL;
                ops[a.made].off[0] = into;
                return;
            }
            Op& o = emit(pc);
            if (local && a.kind == CONSTANT) {
                o.kind = OP_STORE;
                o.sel[0] = SEL_LOCAL, o.off[0] = into;
                o.sel[1] = SEL_POOL, o.off[1] = a.pool * (int32_t)sizeof(tCogValue);
                return;
            }
            o.kind = COGOP_ASSIGN;
            operand(o, 1, b, pb, RAW);
            operand(o, 2, a, pa, RAW);
            return;
        }
        case COGOP_INDEX: {
            if (!pop(&a, &pa) || !pop(&b, &pb)) return impossible();
            Op& o = emit(pc);
            o.kind = COGOP_INDEX;
            operand(o, 1, a, pa, AS_INT);
            operand(o, 2, b, pb, RAW);
            return result(o, pb, -1);
        }
        case COGOP_NOT:
        case COGOP_NEG: {
            if (!pop(&a, &pa)) return impossible();
            Op& o = emit(pc);
            o.kind = (uint8_t)op;
            operand(o, 1, a, pa, op == COGOP_NOT ? AS_INT : AS_FLEX);
            return result(o, pa, op == COGOP_NOT ? COGVALUE_INT : COGVALUE_FLEX);
        }
        default: {
            // The binary operations, 8 to 25.
            if (!pop(&b, &pb) || !pop(&a, &pa)) return impossible();
            bool integer = op >= COGOP_AND;
            bool flexResult = op <= COGOP_MOD;
            Op& o = emit(pc);
            o.kind = (uint8_t)op;
            operand(o, 1, a, pa, integer ? AS_INT : AS_FLEX);
            operand(o, 2, b, pb, integer ? AS_INT : AS_FLEX);
            return result(o, pa, flexResult ? COGVALUE_FLEX : COGVALUE_INT);
        }
        }
    }

    const int32_t* code = nullptr;
    int32_t length = 0, limit = 0, localCount = 0;
    uint8_t* leader = nullptr; // and, behind it, isStart
    uint8_t* isStart = nullptr;
    Op* ops = nullptr;
    tCogValue* pool = nullptr;
    int32_t* ints = nullptr; // opAt, then entry, entryPc and nextPc per operation
    int32_t numOps = 0, numPool = 0;

    // The stretch being translated.
    Cell stack[2 * COG_STACK_SIZE + 1];
    int32_t depth = 0, need = 0, peak = 0, segOp = 0, segPc = 0, lowest = 0;
    bool open = false, skipping = false;
};

tCogStarts* translate(const tCogScript* script) {
    const int32_t* code = script->code;
    int32_t length = script->codeLength;
    // Byte offsets of constants stay within 32 bits.
    if (!code || length <= 0 || length > (1 << 20) || code[length - 1] != COGOP_RETURN)
        return nullptr;
    Translator t;
    if (!t.init(script) || !t.mark(script)) return nullptr;
    t.translate();
    return t.build();
}

// An operand read as a number: a stack or constant cell as the stack code
// reads a popped cell (through its symbol id when it holds one), a symbol's
// value as it stands.
inline float flexOperand(const tCogValue* c, uint8_t sel, const RunTables& tables) {
    if (c->type == COGVALUE_FLEX) [[likely]]
        return c->f;
    if (c->type == COGVALUE_SYMBOL && sel != SEL_LOCAL) c = tables.read(c);
    return flexOfCell(c);
}
inline int32_t intOperand(const tCogValue* c, uint8_t sel, const RunTables& tables) {
    if (c->type == COGVALUE_INT) [[likely]]
        return c->i;
    if (c->type == COGVALUE_SYMBOL && sel != SEL_LOCAL) c = tables.read(c);
    return intOfCell(c);
}

// Runs the translated code from the cog's pc. 0 hands the run over to the
// checked loop at the pc and stack it leaves in the cog.
int runTranslated(tCog* cog) {
    const tCogStarts* const t = cog->script->starts;
    const uint32_t limit = (uint32_t)t->length - 1;
    const RunTables tables(cog);
    tCogValue* const stack = cog->stack;
    tCogValue* sp =
        stack + (cog->stackCount >= 0 && cog->stackCount <= COG_STACK_SIZE ? cog->stackCount : 0);
    const Op* const ops = t->ops;
    const Op* op;
    char* base[3];
    base[SEL_POOL] = (char*)t->pool;
    base[SEL_STACK] = (char*)sp;
    base[SEL_LOCAL] = tables.local ? (char*)tables.local : nullptr;
    uint32_t pc = (uint32_t)cog->pc;
    int32_t next;
    tCogVerbFunc verb;

#define CELL(k) ((tCogValue*)(base[op->sel[k]] + op->off[k]))
#define BP() ((tCogValue*)base[SEL_STACK])
#define DEPTH() ((int8_t)op->sel[0])
#define DISPATCH() goto* kLabels[op->kind]
#define NEXT()                                                                                     \
    do {                                                                                           \
        ++op;                                                                                      \
        DISPATCH();                                                                                \
    } while (0)
// Into the stretch beginning with operation `index`, with the stack at sp.
#define ENTER(index)                                                                               \
    do {                                                                                           \
        next = (index);                                                                            \
        uint32_t e_ = t->entry[next];                                                              \
        if ((uint32_t)(sp - stack) - (e_ & 0xFFFF) > (e_ >> 16)) [[unlikely]]                      \
            goto handOver;                                                                         \
        base[SEL_STACK] = (char*)sp;                                                               \
        op = ops + next;                                                                           \
        DISPATCH();                                                                                \
    } while (0)
// A jump spends the test budget whether taken or not; one taken to a far
// operation leaves the spending to it.
#define BRANCH(taken)                                                                              \
    do {                                                                                           \
        bool t_ = (taken);                                                                         \
        if (t_ && ops[op->off[0]].kind == OP_FAR) {                                                \
            sp = BP() + DEPTH();                                                                   \
            ENTER(op->off[0]);                                                                     \
        }                                                                                          \
        if (!budgetAllows()) [[unlikely]] {                                                        \
            cog->runState = COGRUN_IDLE;                                                           \
            cog->pc = t_ ? t->entryPc[op->off[0]] : t->nextPc[op - ops];                           \
            cog->stackCount = (int32_t)(BP() + DEPTH() - stack);                                   \
            return 1;                                                                              \
        }                                                                                          \
        if (t_) {                                                                                  \
            sp = BP() + DEPTH();                                                                   \
            ENTER(op->off[0]);                                                                     \
        }                                                                                          \
        NEXT();                                                                                    \
    } while (0)
#define FLEX(k) flexOperand(CELL(k), op->sel[k], tables)
#define INT(k) intOperand(CELL(k), op->sel[k], tables)
#define RESULT(kind, field, value)                                                                 \
    do {                                                                                           \
        auto v_ = (value);                                                                         \
        tCogValue* d_ = CELL(0);                                                                   \
        d_->type = (kind);                                                                         \
        d_->field = v_;                                                                            \
        NEXT();                                                                                    \
    } while (0)
#define FLEX_OP(name, expr)                                                                        \
    name : {                                                                                       \
        float l = FLEX(1), r = FLEX(2);                                                            \
        RESULT(COGVALUE_FLEX, f, (expr));                                                          \
    }
#define COMPARE_OP(name, expr)                                                                     \
    name : {                                                                                       \
        float l = FLEX(1), r = FLEX(2);                                                            \
        RESULT(COGVALUE_INT, i, (int32_t)(expr));                                                  \
    }
#define INT_OP(name, expr)                                                                         \
    name : {                                                                                       \
        int32_t l = INT(1), r = INT(2);                                                            \
        RESULT(COGVALUE_INT, i, (int32_t)(expr));                                                  \
    }
#define COMPARE_JUMP(name, expr, ifTrue)                                                           \
    name : {                                                                                       \
        float l = FLEX(1), r = FLEX(2);                                                            \
        BRANCH((expr) == (ifTrue));                                                                \
    }

    static void* const kLabels[OP_KINDS] = {
        &&k_bad,   &&k_bad,        &&k_bad,    &&k_bad,   &&k_index,  &&k_callverb,  &&k_assign,
        &&k_bad,   &&k_add,        &&k_sub,    &&k_mul,   &&k_div,    &&k_mod,       &&k_not,
        &&k_neg,   &&k_gt,         &&k_lt,     &&k_eq,    &&k_le,     &&k_ge,        &&k_and,
        &&k_or,    &&k_ne,         &&k_bitand, &&k_bitor, &&k_bitxor, &&k_jumpfalse, &&k_jumptrue,
        &&k_jump,  &&k_return,     &&k_bad,    &&k_call,  &&k_store,  &&k_move,      &&k_fall,
        &&k_far,   &&k_callglobal, &&k_jf_gt,  &&k_jf_lt, &&k_jf_eq,  &&k_jf_le,     &&k_jf_ge,
        &&k_jt_gt, &&k_jt_lt,      &&k_jt_eq,  &&k_jt_le, &&k_jt_ge,
    };

enterPc:
    if (pc >= limit) [[unlikely]] {
        // At or past the final word: a return that leaves the pc there.
        cog->pc = (int32_t)pc;
        cog->stackCount = (int32_t)(sp - stack);
        goto returned;
    }
    if (t->opAt[pc] < 0) [[unlikely]] {
        cog->pc = (int32_t)pc;
        cog->stackCount = (int32_t)(sp - stack);
        return 0;
    }
    ENTER(t->opAt[pc]);

handOver:
    cog->pc = t->entryPc[next];
    cog->stackCount = (int32_t)(sp - stack);
    return 0;

k_bad:
    // No translation makes one.
    cog->pc = t->entryPc[op - ops];
    cog->stackCount = (int32_t)(BP() - stack);
    return 0;

#define OPERATION(name, kind, expr) kind##_OP(k_##name, expr)
    COG_BINARY_OPS(OPERATION)
#undef OPERATION
#define OPERATION(name, kind, expr)                                                                \
    COMPARE_JUMP(k_jf_##name, expr, false)                                                         \
    COMPARE_JUMP(k_jt_##name, expr, true)
    COG_COMPARE_OPS(OPERATION)
#undef OPERATION
k_not:
    RESULT(COGVALUE_INT, i, (int32_t)(INT(1) == 0));
k_neg:
    RESULT(COGVALUE_FLEX, f, -FLEX(1));
k_index : {
    int32_t i = INT(1);
    const tCogValue* a = CELL(2);
    RESULT(COGVALUE_SYMBOL, i, indexId(a->type == COGVALUE_SYMBOL ? a->i : 0, i));
}
k_store:
    copyCell(CELL(0), CELL(1));
    NEXT();
k_move : {
    tCogValue* to = (tCogValue*)(base[SEL_STACK] + op->off[0]);
    const tCogValue* from = (const tCogValue*)(base[SEL_POOL] + op->off[1]);
    // Constants are never just written: whole-cell copies forward nothing.
    for (int32_t k = 0; k < op->off[2]; ++k) memcpy(&to[k], &from[k], sizeof(tCogValue));
    NEXT();
}
k_assign : {
    const tCogValue* target = CELL(1);
    const tCogValue* value = CELL(2);
    if (value->type == COGVALUE_SYMBOL) value = tables.value(value->i);
    if (target->type == COGVALUE_SYMBOL) assignCell(cog, tables.value(target->i), target->i, value);
    NEXT();
}
k_jumpfalse:
    BRANCH(INT(1) == 0);
k_jumptrue:
    BRANCH(INT(1) != 0);
k_jump:
    BRANCH(true);
k_fall:
    sp = BP() + DEPTH();
    ENTER((int32_t)(op - ops) + 1);
k_far:
    // A far operation goes round through enterPc: it spends the test budget
    // as the jump that led to it would, so that no loop of them outlives it.
    if (!budgetAllows()) [[unlikely]] {
        cog->runState = COGRUN_IDLE;
        cog->pc = op->off[0];
        cog->stackCount = (int32_t)(sp - stack);
        return 1;
    }
    pc = (uint32_t)op->off[0];
    goto enterPc;
k_callverb:
    sp = BP() + DEPTH();
    verb = nullptr;
    if (const tCogValue* c = CELL(1); c->type == COGVALUE_SYMBOL) {
        const tCogValue* s = tables.value(c->i);
        if (s && s->type == COGVALUE_VERB) verb = veskCog_GetVerb(s->i);
    }
    if (!verb) ENTER((int32_t)(op - ops) + 1);
    goto callVerb;
k_callglobal:
    sp = BP() + DEPTH();
    verb = veskCog_aVerbs[op->off[1]];
callVerb:
    cog->pc = op->off[0];
    cog->stackCount = (int32_t)(sp - stack);
    verb(cog);
    // A cog that stopped keeps the pc and stack its verb left.
    if (cog->runState != COGRUN_RUNNING) return 1;
    sp = stack + cog->stackCount;
    if (cog->pc != op->off[0]) [[unlikely]] {
        pc = (uint32_t)cog->pc;
        goto enterPc;
    }
    ENTER((int32_t)(op - ops) + 1);
k_return:
    sp = BP() + DEPTH();
    cog->pc = op->off[0];
    cog->stackCount = (int32_t)(sp - stack);
returned:
    veskCogVM_Return(cog);
    if (cog->runState != COGRUN_RUNNING) return 1;
    sp = stack + cog->stackCount;
    pc = (uint32_t)cog->pc;
    goto enterPc;
k_call : {
    sp = BP() + DEPTH();
    if (!budgetAllows()) {
        cog->runState = COGRUN_IDLE;
        cog->pc = op->off[1];
        cog->stackCount = (int32_t)(sp - stack);
        return 1;
    }
    const uint32_t target = (uint32_t)op->off[0];
    if (cog->depth >= COG_MAX_FRAMES || target >= limit + 1) ENTER((int32_t)(op - ops) + 1);
    cog->pc = op->off[2];
    cog->stackCount = (int32_t)(sp - stack);
    veskCogVM_PushFrame(cog);
    pc = target;
    goto enterPc;
}
#undef CELL
#undef BP
#undef DEPTH
#undef DISPATCH
#undef NEXT
#undef ENTER
#undef BRANCH
#undef FLEX
#undef INT
#undef RESULT
#undef FLEX_OP
#undef COMPARE_OP
#undef INT_OP
#undef COMPARE_JUMP
}

void runLoop(tCog* cog) {
    const tCogScript* s = cog->script;
    const tCogStarts* t = s ? s->starts : nullptr;
    // The translation names the cog's symbols by their places in its table.
    if (t && t->code == s->code && t->length == s->codeLength &&
        RunTables(cog).localCount == (uint32_t)t->localCount && runTranslated(cog))
        return;
    runChecked(cog);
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
    copyCell(veskCogVM_PushSlot(cog), value);
}

tCogValue* veskCogVM_FullPushSlot(tCog* cog) {
    if (cog->stackCount < 0 || cog->stackCount > COG_STACK_SIZE) cog->stackCount = 0;
    if (cog->stackCount < COG_STACK_SIZE) return &cog->stack[cog->stackCount++];
    return dropOldest(cog->stack);
}

const tCogValue* veskCogVM_OtherSymbolValue(const tCog*, int32_t id) {
    return globalRead(id);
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

int veskCogVM_PopRawValue(tCog* cog, tCogValue* out) {
    const tCogValue* c = veskCogVM_PopCell(cog);
    if (!c) return 0;
    copyCell(out, c);
    return 1;
}

int veskCogVM_PopValue(tCog* cog, tCogValue* out) {
    const tCogValue* c = veskCogVM_PopCell(cog);
    if (!c) return 0;
    *out = veskCogVM_ResolveValue(cog, c);
    return 1;
}

const char* veskCogVM_PopString(tCog* cog) {
    const tCogValue* c = veskCogVM_PopCell(cog);
    if (!c || c->type != COGVALUE_SYMBOL) return nullptr;
    tCogSymbol* s = symbolOf(cog, c->i);
    if (!s || s->value.type != COGVALUE_STRING) return nullptr;
    // The handle names the string's own symbol in this cog's script, or a
    // global holding its own copy.
    tCogSymbol* owner = veskCogParse_GetSymbol(cog->symbols, s->value.i);
    return owner ? owner->text : nullptr;
}

void* veskCogVM_PopPointer(tCog* cog) {
    const tCogValue* c = veskCogVM_PopCell(cog);
    if (!c) return nullptr;
    if (c->type == COGVALUE_VERB) return (void*)veskCog_GetVerb(c->i);
    if (c->type != COGVALUE_SYMBOL) return nullptr;
    tCogSymbol* s = symbolOf(cog, c->i);
    if (!s) return nullptr;
    if (s->value.type == COGVALUE_VERB) return (void*)veskCog_GetVerb(s->value.i);
    return &s->value.i;
}

int32_t veskCogVM_PopSymbolId(tCog* cog) {
    const tCogValue* c = veskCogVM_PopCell(cog);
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

int veskCogVM_Translate(tCogScript* script) {
    if (!script) return 0;
    if (script->starts) stdPlatform_pHS->memFree(script->starts);
    script->starts = translate(script);
    return script->starts != nullptr;
}

int veskCogVM_Run(tCog* cog) {
    tHostServices* hs = stdPlatform_pHS;
    if (veskCog_traceFile) {
        hs->filePrintf(veskCog_traceFile, "Begin: %s (msg=%s)\n", cog->name,
                       veskCog_MessageTraceName(cog->message));
        hs->fileFlush(veskCog_traceFile);
    }
    cog->runState = COGRUN_RUNNING;
    runLoop(cog);
    if (veskCog_traceFile) {
        hs->filePrintf(veskCog_traceFile, "  End: %s\n", cog->name);
        hs->fileFlush(veskCog_traceFile);
    }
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
