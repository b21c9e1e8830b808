// The script virtual machine. The run loop keeps pc and the stack count in
// locals and dispatches through one table of labels; they go back into the
// cog around every verb call and return, since a verb may send a message
// that runs a nested handler of the same cog.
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
int64_t g_budgetLeft = 0;

constexpr int32_t kReturnOnly[1] = {COGOP_RETURN};

constexpr const char* kOpcodeNames[COGOP_COUNT] = {
    "nop",   "pushint", "pushflex",  "pushsym",  "index", "callverb", "assign", "pushvec",
    "add",   "sub",     "mul",       "div",      "mod",   "not",      "neg",    "gt",
    "lt",    "eq",      "le",        "ge",       "and",   "or",       "ne",     "bitand",
    "bitor", "bitxor",  "jumpfalse", "jumptrue", "jump",  "return",   "drop2",  "call",
};

// The value a symbol id names in the cog's table or the global one.
inline const tCogValue* symbolValue(const tCog* cog, int32_t id) {
    const tCogSymbolTable* t = cog->symbols;
    if (t && (uint32_t)id < (uint32_t)t->count && t->baseId == 0) return &t->symbols[id].value;
    if (id >= COG_GLOBAL_BASE) {
        const tCogSymbolTable* g = veskCog_pGlobals;
        int32_t at = id - COG_GLOBAL_BASE;
        if (g && at < g->count) return &g->symbols[at].value;
    }
    return nullptr;
}

inline tCogSymbol* symbolOf(tCog* cog, int32_t id) {
    return veskCogParse_GetSymbol(cog->symbols, id);
}

inline float flexOf(const tCog* cog, const tCogValue* v) {
    if (v->type == COGVALUE_SYMBOL && !(v = symbolValue(cog, v->i))) return 0.0f;
    switch (v->type) {
    case COGVALUE_FLEX:
        return v->f;
    case COGVALUE_INT:
    case COGVALUE_VERB:
        return (float)v->i;
    default:
        return 0.0f;
    }
}

inline int32_t intOf(const tCog* cog, const tCogValue* v) {
    if (v->type == COGVALUE_SYMBOL && !(v = symbolValue(cog, v->i))) return -1;
    switch (v->type) {
    case COGVALUE_INT:
    case COGVALUE_VERB:
        return v->i;
    case COGVALUE_FLEX:
        return stdMath_FloorToInt(v->f);
    default:
        return -1;
    }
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

// Spends one unit of the test budget; false once it is gone.
inline bool budgetAllows() {
    if (!g_budgetOn) return true;
    if (g_budgetLeft <= 0) return false;
    --g_budgetLeft;
    return true;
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

// The slot for a push; a full stack drops its oldest cell first.
inline tCogValue* pushSlot(tCogValue* stack, int32_t& sp) {
    if (sp < COG_STACK_SIZE) return &stack[sp++];
    for (int i = 0; i + 1 < COG_STACK_SIZE; ++i) copyCell(&stack[i], &stack[i + 1]);
    return &stack[COG_STACK_SIZE - 1];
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

// The symbol tables of a run, looked up without a call.
struct RunTables {
    tCogSymbol* local;
    uint32_t localCount;
    tCogSymbol* global;
    uint32_t globalCount;

    explicit RunTables(const tCog* cog) {
        const tCogSymbolTable* t = cog->symbols;
        const tCogSymbolTable* g = veskCog_pGlobals;
        local = t && t->baseId == 0 ? t->symbols : nullptr;
        localCount = local ? (uint32_t)t->count : 0;
        global = g ? g->symbols : nullptr;
        globalCount = global ? (uint32_t)g->count : 0;
    }
    tCogValue* value(int32_t id) const {
        if ((uint32_t)id < localCount) return &local[id].value;
        uint32_t at = (uint32_t)id - COG_GLOBAL_BASE;
        return at < globalCount ? &global[at].value : nullptr;
    }
    float flex(const tCogValue* v) const {
        int32_t type = v->type;
        if (type == COGVALUE_SYMBOL) {
            if (!(v = value(v->i))) return 0.0f;
            type = v->type;
        }
        if (type == COGVALUE_FLEX) return v->f;
        return type == COGVALUE_INT || type == COGVALUE_VERB ? (float)v->i : 0.0f;
    }
    int32_t integer(const tCogValue* v) const {
        int32_t type = v->type;
        if (type == COGVALUE_SYMBOL) {
            if (!(v = value(v->i))) return -1;
            type = v->type;
        }
        if (type == COGVALUE_INT || type == COGVALUE_VERB) return v->i;
        return type == COGVALUE_FLEX ? stdMath_FloorToInt(v->f) : -1;
    }
};

void runLoop(tCog* cog) {
    const tCogScript* script = cog->script;
    const int32_t* code = script && script->code ? script->code : kReturnOnly;
    uint32_t limit =
        script && script->code && script->codeLength > 0 ? (uint32_t)script->codeLength - 1 : 0;
    const RunTables tables(cog);
    int32_t pc = cog->pc;
    tCogValue* const stack = cog->stack;
    int32_t sp = cog->stackCount;
    if (sp < 0 || sp > COG_STACK_SIZE) sp = 0;

#define FETCH() ((uint32_t)pc < limit ? code[pc++] : (int32_t)COGOP_RETURN)
#define SAVE() (cog->pc = pc, cog->stackCount = sp)
#define LOAD() (pc = cog->pc, sp = cog->stackCount)
#define PUSH_SCALAR(kind, field, value)                                                            \
    do {                                                                                           \
        tCogValue* slot_ = pushSlot(stack, sp);                                                    \
        slot_->type = (kind);                                                                      \
        slot_->field = (value);                                                                    \
    } while (0)
#define POP_FLEX() (sp > 0 ? tables.flex(&stack[--sp]) : 0.0f)
#define POP_INT() (sp > 0 ? tables.integer(&stack[--sp]) : -1)
#define DISPATCH()                                                                                 \
    do {                                                                                           \
        op = FETCH();                                                                              \
        if ((uint32_t)op >= COGOP_COUNT) op = COGOP_RETURN;                                        \
        goto* kLabels[op];                                                                         \
    } while (0)
// One label per opcode, so each has its own dispatch branch.
#define FLEX_OP(name, expr)                                                                        \
    name : {                                                                                       \
        float r = POP_FLEX();                                                                      \
        float l = POP_FLEX();                                                                      \
        PUSH_SCALAR(COGVALUE_FLEX, f, (expr));                                                     \
        DISPATCH();                                                                                \
    }
#define COMPARE_OP(name, expr)                                                                     \
    name : {                                                                                       \
        float r = POP_FLEX();                                                                      \
        float l = POP_FLEX();                                                                      \
        PUSH_SCALAR(COGVALUE_INT, i, (int32_t)(expr));                                             \
        DISPATCH();                                                                                \
    }
#define INT_OP(name, expr)                                                                         \
    name : {                                                                                       \
        int32_t r = POP_INT();                                                                     \
        int32_t l = POP_INT();                                                                     \
        PUSH_SCALAR(COGVALUE_INT, i, (int32_t)(expr));                                             \
        DISPATCH();                                                                                \
    }

    static void* const kLabels[COGOP_COUNT] = {
        &&op_nop,    &&op_pushint, &&op_pushflex,  &&op_pushsym,  &&op_index, &&op_callverb,
        &&op_assign, &&op_pushvec, &&op_add,       &&op_sub,      &&op_mul,   &&op_div,
        &&op_mod,    &&op_not,     &&op_neg,       &&op_gt,       &&op_lt,    &&op_eq,
        &&op_le,     &&op_ge,      &&op_and,       &&op_or,       &&op_ne,    &&op_bitand,
        &&op_bitor,  &&op_bitxor,  &&op_jumpfalse, &&op_jumptrue, &&op_jump,  &&op_return,
        &&op_drop2,  &&op_call,
    };
    int32_t op;
    DISPATCH();

op_nop:
    DISPATCH();
op_pushint : {
    int32_t v = FETCH();
    PUSH_SCALAR(COGVALUE_INT, i, v);
    DISPATCH();
}
op_pushflex : {
    int32_t bits = FETCH();
    float f;
    memcpy(&f, &bits, 4);
    PUSH_SCALAR(COGVALUE_FLEX, f, f);
    DISPATCH();
}
op_pushsym : {
    int32_t id = FETCH();
    PUSH_SCALAR(COGVALUE_SYMBOL, i, id);
    DISPATCH();
}
op_index : {
    int32_t i = POP_INT();
    if (sp == 0) {
        PUSH_SCALAR(COGVALUE_INT, i, i);
    } else {
        --sp;
        int32_t base = stack[sp].type == COGVALUE_SYMBOL ? stack[sp].i : 0;
        PUSH_SCALAR(COGVALUE_SYMBOL, i, indexId(base, i));
    }
    DISPATCH();
}
op_callverb : {
    if (sp == 0) DISPATCH();
    --sp;
    if (stack[sp].type != COGVALUE_SYMBOL) DISPATCH();
    const tCogValue* s = tables.value(stack[sp].i);
    if (!s || s->type != COGVALUE_VERB) DISPATCH();
    tCogVerbFunc verb = veskCog_GetVerb(s->i);
    if (!verb) DISPATCH();
    SAVE();
    verb(cog);
    LOAD();
    if (cog->runState != COGRUN_RUNNING) goto done;
    DISPATCH();
}
op_assign : {
    if (sp == 0) DISPATCH();
    const tCogValue* value = &stack[--sp];
    if (sp == 0) DISPATCH();
    const tCogValue* target = &stack[--sp];
    if (value->type == COGVALUE_SYMBOL) value = tables.value(value->i);
    if (target->type == COGVALUE_SYMBOL) assignCell(tables.value(target->i), target->i, value);
    DISPATCH();
}
op_pushvec : {
    tCogValue* slot = pushSlot(stack, sp);
    slot->type = COGVALUE_VECTOR;
    for (int k = 0; k < 3; ++k) slot->words[k] = FETCH();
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
    PUSH_SCALAR(COGVALUE_INT, i, v);
    DISPATCH();
}
op_neg : {
    float f = -POP_FLEX();
    PUSH_SCALAR(COGVALUE_FLEX, f, f);
    DISPATCH();
}
op_jumpfalse : {
    int32_t target = FETCH();
    if (POP_INT() == 0) pc = target;
    if (!budgetAllows()) goto spent;
    DISPATCH();
}
op_jumptrue : {
    int32_t target = FETCH();
    if (POP_INT() != 0) pc = target;
    if (!budgetAllows()) goto spent;
    DISPATCH();
}
op_jump : {
    int32_t target = FETCH();
    pc = target;
    if (!budgetAllows()) goto spent;
    DISPATCH();
}
op_return:
    SAVE();
    veskCogVM_Return(cog);
    LOAD();
    if (cog->runState != COGRUN_RUNNING) goto done;
    DISPATCH();
op_drop2:
    if (sp > 0) --sp;
    if (sp > 0) --sp;
    DISPATCH();
op_call : {
    if (!budgetAllows()) goto spent;
    if (cog->depth >= COG_MAX_FRAMES) {
        (void)FETCH();
        DISPATCH();
    }
    int32_t target = FETCH();
    if ((uint32_t)target >= (uint32_t)(limit + 1)) DISPATCH();
    SAVE();
    veskCogVM_PushFrame(cog);
    pc = target;
    DISPATCH();
}
spent:
    cog->runState = COGRUN_IDLE;
done:
    SAVE();
#undef FETCH
#undef SAVE
#undef LOAD
#undef PUSH_SCALAR
#undef POP_FLEX
#undef POP_INT
#undef DISPATCH
#undef FLEX_OP
#undef COMPARE_OP
#undef INT_OP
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
    if (value->type == COGVALUE_SYMBOL && !(from = symbolValue(cog, value->i))) {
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
    if (cog->stackCount <= 0 || cog->stackCount > COG_STACK_SIZE) return nullptr;
    return &cog->stack[--cog->stackCount];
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
    return c ? flexOf(cog, c) : 0.0f;
}

int32_t veskCogVM_PopInt(tCog* cog) {
    const tCogValue* c = popCell(cog);
    return c ? intOf(cog, c) : -1;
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
    g_budgetLeft = jumps;
}
