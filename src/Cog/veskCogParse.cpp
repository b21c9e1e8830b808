// Symbol tables, the script loader and the code generator.
#include "Cog/veskCogParse.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Cog/veskCogVM.h"
#include "Cog/veskCogYACC.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPlatform.h"

// Compiles a cog script's text into symbols, references, handlers and a block of code words.
// veskCogParse_LoadScript reads the symbols section line by line, then veskCogParse_GenerateCode
// lets the parser build a tree of nodes through the New functions, and emit flattens that tree in
// postfix order. Afterwards each handler's label is looked up to find where its code starts. The
// node pool, the label table, the serial counter and the diagnostics are shared globals, so one
// script is compiled at a time. The first error is kept, while warnings do not stop a load.
int32_t veskCogParse_serial = 1;
// Set only while veskCogParse_GenerateCode runs; the functions that build nodes find the script's
// symbols through it.
tCogScript* veskCogParse_pScript = nullptr;

namespace {

tHostServices* hs() {
    return stdPlatform_pHS;
}

// The text need not end in a zero byte. The caller owns the copy; null when memory runs out.
char* copyText(const char* text, size_t length) {
    char* out = (char*)hs()->memAlloc(length + 1);
    if (!out) return nullptr;
    memcpy(out, text, length);
    out[length] = 0;
    return out;
}

// ---- Symbol tables ------------------------------------------------------

void freeTableNames(tCogSymbolTable* table) {
    for (int32_t i = 0; i < table->count; ++i) {
        tCogSymbol& s = table->symbols[i];
        if (s.name) hs()->memFree(s.name);
        if (s.text) hs()->memFree(s.text);
        s.name = s.text = nullptr;
    }
}

} // namespace

tCogSymbolTable* veskCogParse_NewSymbolTable(int32_t capacity) {
    if (capacity < 1) capacity = 1;
    tCogSymbolTable* table = (tCogSymbolTable*)hs()->memAlloc(sizeof(tCogSymbolTable));
    tCogSymbol* symbols = (tCogSymbol*)hs()->memAlloc(sizeof(tCogSymbol) * (size_t)capacity);
    tHashTable* index = stdHashTable_New(capacity * 2);
    // All three are allocated before the check, so one path can release whichever succeeded.
    if (!table || !symbols || !index) {
        STD_ERROR("Failed to create memory for symbol table.\n");
        if (table) hs()->memFree(table);
        if (symbols) hs()->memFree(symbols);
        if (index) stdHashTable_Free(index);
        return nullptr;
    }
    memset(symbols, 0, sizeof(tCogSymbol) * (size_t)capacity);
    *table = tCogSymbolTable{.symbols = symbols,
                             .index = index,
                             .count = 0,
                             .capacity = capacity,
                             .baseId = 0,
                             .sharedNames = 0};
    return table;
}

// A null name makes an unnamed symbol, as string constants use. The array does not grow here,
// because the index holds pointers into it; a full table answers null.
tCogSymbol* veskCogParse_AddSymbol(tCogSymbolTable* table, const char* name) {
    if (!table) return nullptr;
    if (table->count >= table->capacity) {
        STD_ERROR("No space for COG symbol %s.\n", name ? name : "");
        return nullptr;
    }
    char* copy = nullptr;
    if (name && !(copy = copyText(name, strlen(name)))) return nullptr;
    tCogSymbol* symbol = &table->symbols[table->count];
    *symbol = tCogSymbol{};
    symbol->name = copy;
    // A name already present keeps its first symbol.
    if (copy && table->index && !stdHashTable_Find(table->index, copy))
        stdHashTable_Add(table->index, copy, symbol);
    // Symbols and labels draw from one counter, so a symbol's serial can double as its label
    // number without meeting a generated label.
    symbol->serial = veskCogParse_serial++;
    // In a script's table the base is 0, so the third symbol has id 2.
    symbol->id = table->baseId + table->count;
    ++table->count;
    return symbol;
}

void veskCogParse_SetSymbolValue(tCogSymbol* symbol, const tCogValue* value) {
    if (symbol && value) symbol->value = *value;
}

tCogSymbol* veskCogParse_FindSymbol(tCogSymbolTable* table, const char* name) {
    // The given table is searched first, so a script's own name hides a global of the same name.
    if (table && table->index)
        if (tCogSymbol* s = (tCogSymbol*)stdHashTable_Find(table->index, name)) return s;
    tCogSymbolTable* globals = veskCog_pGlobals;
    if (globals && globals != table && globals->index)
        return (tCogSymbol*)stdHashTable_Find(globals->index, name);
    return nullptr;
}

tCogSymbol* veskCogParse_GetSymbol(tCogSymbolTable* table, int32_t id) {
    // Ids from COG_GLOBAL_BASE up belong to the globals whatever table is passed; base + 5 is the
    // sixth global.
    if (id >= COG_GLOBAL_BASE) {
        tCogSymbolTable* globals = veskCog_pGlobals;
        int32_t at = id - COG_GLOBAL_BASE;
        return globals && at < globals->count ? &globals->symbols[at] : nullptr;
    }
    // Lower ids are positions in a script's table, so a table with another base is refused.
    if (!table || id < 0 || table->baseId != 0 || id >= table->count) return nullptr;
    return &table->symbols[id];
}

// Copies the values but shares the name and text pointers with the source, which must therefore
// outlive the copy. The copy has no name index and no spare room.
tCogSymbolTable* veskCogParse_CopySymbolTable(const tCogSymbolTable* table) {
    if (!table) return nullptr;
    int32_t n = table->count > 0 ? table->count : 1;
    tCogSymbolTable* copy = (tCogSymbolTable*)hs()->memAlloc(sizeof(tCogSymbolTable));
    tCogSymbol* symbols = (tCogSymbol*)hs()->memAlloc(sizeof(tCogSymbol) * (size_t)n);
    if (!copy || !symbols) {
        if (copy) hs()->memFree(copy);
        if (symbols) hs()->memFree(symbols);
        return nullptr;
    }
    memset(symbols, 0, sizeof(tCogSymbol) * (size_t)n);
    if (table->count > 0)
        memcpy(symbols, table->symbols, sizeof(tCogSymbol) * (size_t)table->count);
    *copy = tCogSymbolTable{.symbols = symbols,
                            .index = nullptr,
                            .count = table->count,
                            .capacity = table->count,
                            .baseId = table->baseId,
                            .sharedNames = 1};
    return copy;
}

void veskCogParse_ShrinkSymbolTable(tCogSymbolTable* table) {
    if (!table) return;
    // The index uses the symbols' names as its keys, so it goes before they are freed.
    if (table->index) stdHashTable_Free(table->index);
    table->index = nullptr;
    if (!table->sharedNames)
        for (int32_t i = 0; i < table->count; ++i) {
            // Names are released but texts stay, since they hold the string constants.
            if (table->symbols[i].name) hs()->memFree(table->symbols[i].name);
            table->symbols[i].name = nullptr;
        }
    if (table->count > 0 && table->count < table->capacity) {
        // The block may move, so pointers to symbols taken earlier must not be used afterwards. If
        // the call fails, the larger block simply stays in use.
        void* smaller = hs()->memRealloc(table->symbols, sizeof(tCogSymbol) * (size_t)table->count);
        if (smaller) {
            table->symbols = (tCogSymbol*)smaller;
            table->capacity = table->count;
        }
    }
}

void veskCogParse_FreeSymbolTable(tCogSymbolTable* table) {
    if (!table) return;
    if (table->index) stdHashTable_Free(table->index);
    // A copied table leaves names and texts to the table it was copied from.
    if (!table->sharedNames) freeTableNames(table);
    hs()->memFree(table->symbols);
    hs()->memFree(table);
}

// ---- Diagnostics --------------------------------------------------------

namespace {

tCogDiagnostics g_diag;
int32_t g_lineOffset = 0; // file lines before the code section

void setDiag(tCogDiag* d, int32_t line, const char* text) {
    d->line = line;
    snprintf(d->text, sizeof d->text, "%s", text);
}

void failLoad(int32_t fileLine, const char* text) {
    // The first error is kept, as later ones are often only its consequences.
    if (g_diag.failed) return;
    g_diag.failed = 1;
    setDiag(&g_diag.error, fileLine, text);
}

void warnAt(int32_t fileLine, const char* text) {
    // Warnings beyond the limit are dropped.
    if (g_diag.numWarnings < COGDIAG_MAX_WARNINGS)
        setDiag(&g_diag.warnings[g_diag.numWarnings++], fileLine, text);
}

} // namespace

const tCogDiagnostics* veskCogParse_GetDiagnostics() {
    return &g_diag;
}

void veskCogParse_Error(int32_t codeLine, const char* text) {
    if (g_diag.failed) return;
    STD_ERROR("PARSER %s: line %d.\n", text, codeLine);
    failLoad(codeLine + g_lineOffset, text);
}

void veskCogParse_Warning(int32_t codeLine, const char* format, ...) {
    char text[COGDIAG_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    warnAt(codeLine + g_lineOffset, text);
}

// ---- Node pool and labels -----------------------------------------------

namespace {

constexpr int32_t kFirstPoolSize = 8096;

// Nodes name their children by index, with -1 for none, because growing the pool may move it.
tCogNode* g_nodes = nullptr;
int32_t g_numNodes = 0;
int32_t g_nodeCapacity = 0;
int32_t g_root = -1;
int g_outOfNodes = 0;

// Label positions by label number; grows as labels are made.
int32_t* g_labels = nullptr;
int32_t g_labelCapacity = 0;
// The labels this compile gave to global names.
int32_t g_globalLabels[COG_GLOBAL_SYMBOLS];
// The script's names as the scanner met them in this compile: the line it
// last read each at, and whether the code made it (it was neither declared
// nor global).
int32_t g_identLine[COG_SCRIPT_SYMBOLS];
bool g_undeclared[COG_SCRIPT_SYMBOLS];

int32_t newNode() {
    if (g_numNodes >= g_nodeCapacity) {
        // The capacity starts at 8096 and doubles: 16192, 32384 and so on.
        int32_t capacity = g_nodeCapacity ? g_nodeCapacity * 2 : kFirstPoolSize;
        if (capacity <= g_nodeCapacity) {
            g_outOfNodes = 1;
            return -1;
        }
        void* grown = hs()->memRealloc(g_nodes, sizeof(tCogNode) * (size_t)capacity);
        if (!grown) {
            // Remembered so that the parse can run on and veskCogParse_GenerateCode can fail the
            // compile afterwards.
            g_outOfNodes = 1;
            return -1;
        }
        g_nodes = (tCogNode*)grown;
        g_nodeCapacity = capacity;
    }
    int32_t n = g_numNodes++;
    g_nodes[n] = tCogNode{.labelBefore = 0,
                          .labelAfter = 0,
                          .first = -1,
                          .second = -1,
                          .opcode = 0,
                          .operand = 0,
                          .x = 0,
                          .y = 0,
                          .z = 0,
                          .line = veskCogYACC_lineNum,
                          .symbol = -1};
    return n;
}

// A node that cannot be made stands for an empty one, so the actions need
// no checks; the compile fails when the parse ends.
tCogNode g_spare;

// Makes room for label number n; 0 when it cannot.
int reserveLabel(int32_t n) {
    // Doubles the capacity until n fits: label 5000 in a table of 1024 gives 8192. New entries
    // start at -1, meaning not placed.
    if (n < g_labelCapacity) return 1;
    int32_t capacity = g_labelCapacity ? g_labelCapacity : 1024;
    while (capacity <= n) {
        if (capacity > (1 << 28)) return 0;
        capacity *= 2;
    }
    void* grown = hs()->memRealloc(g_labels, sizeof(int32_t) * (size_t)capacity);
    if (!grown) return 0;
    g_labels = (int32_t*)grown;
    for (int32_t i = g_labelCapacity; i < capacity; ++i) g_labels[i] = -1;
    g_labelCapacity = capacity;
    return 1;
}

void resetLabels() {
    for (int32_t i = 0; i < g_labelCapacity; ++i) g_labels[i] = -1;
    // 0 can mean "no label yet" because serial numbers start at 1.
    memset(g_globalLabels, 0, sizeof g_globalLabels);
}

void placeLabel(int32_t label, int32_t position) {
    // Label 0 stands for none and is passed over. A label placed twice keeps the later position.
    if (label > 0 && reserveLabel(label)) g_labels[label] = position;
}

int32_t labelPosition(int32_t label) {
    // -1 covers both a number outside the table and a label that was not placed.
    return label > 0 && label < g_labelCapacity ? g_labels[label] : -1;
}

void emptyPool() {
    // The memory is kept for the next compile; veskCogParse_FreeNodes gives it back.
    g_numNodes = 0;
    g_root = -1;
    g_outOfNodes = 0;
}

} // namespace

// The pointer holds only until the next node is made, since the pool may then move.
tCogNode* veskCogParse_Node(int32_t node) {
    if (node < 0 || node >= g_numNodes) {
        g_spare = tCogNode{};
        return &g_spare;
    }
    return &g_nodes[node];
}

// Returns the node's index, or -1 when the pool cannot grow.
int32_t veskCogParse_NewLeaf(int32_t opcode, int32_t operand) {
    int32_t n = newNode();
    if (n >= 0) g_nodes[n].opcode = opcode, g_nodes[n].operand = operand;
    return n;
}

int32_t veskCogParse_NewVectorLeaf(int32_t opcode, float x, float y, float z) {
    int32_t n = newNode();
    if (n >= 0) {
        g_nodes[n].opcode = opcode;
        g_nodes[n].x = x, g_nodes[n].y = y, g_nodes[n].z = z;
    }
    return n;
}

// Children are emitted before their parent, the first before the second, so the order given here
// is the order in the code.
int32_t veskCogParse_NewNode(int32_t first, int32_t second, int32_t opcode, int32_t operand) {
    int32_t n = newNode();
    if (n >= 0) {
        g_nodes[n].first = first;
        g_nodes[n].second = second;
        g_nodes[n].opcode = opcode;
        g_nodes[n].operand = operand;
    }
    return n;
}

int32_t veskCogParse_NewLabel() {
    return veskCogParse_serial++;
}

int32_t veskCogParse_BindLabel(int32_t symbolId) {
    if (symbolId >= COG_GLOBAL_BASE) {
        // A global's serial number came from start-up and may equal one of
        // this script's; a label of the compile keeps them apart.
        int32_t at = symbolId - COG_GLOBAL_BASE;
        // An unknown global gets label 0, which the placing code ignores.
        if (!veskCogParse_GetSymbol(nullptr, symbolId)) return 0;
        if (!g_globalLabels[at]) g_globalLabels[at] = veskCogParse_NewLabel();
        return g_globalLabels[at];
    }
    // A script symbol's own serial is its label. readMessage stores the same serial in the
    // handler, and that is how a label in the code becomes a handler's entry.
    tCogSymbol* s = veskCogParse_GetSymbol(
        veskCogParse_pScript ? veskCogParse_pScript->symbols : nullptr, symbolId);
    return s ? s->serial : 0;
}

// Returns the symbol's id, or -1 when none can be added. A name found neither in the script nor
// among the globals becomes a flex variable of value 0 and is marked, so warnUndeclared can report
// it.
int32_t veskCogParse_IdentifierSymbol(const char* text) {
    tCogSymbolTable* table = veskCogParse_pScript ? veskCogParse_pScript->symbols : nullptr;
    tCogSymbol* s = veskCogParse_FindSymbol(table, text);
    const bool made = !s;
    if (made) {
        s = veskCogParse_AddSymbol(table, text);
        if (!s) return -1;
        s->value = veskCog_FlexValue(0.0f);
    }
    if (s->id >= 0 && s->id < COG_SCRIPT_SYMBOLS) {
        g_identLine[s->id] = veskCogYACC_lineNum;
        if (made) g_undeclared[s->id] = true;
    }
    return s->id;
}

int32_t veskCogParse_NewIdentifier(int32_t symbolId) {
    int32_t n = veskCogParse_NewLeaf(3, symbolId);
    // The parser may already have read on to a later line when it makes this node, so the line
    // noted by the scanner is used. An entry of 0 means none was noted.
    if (n >= 0 && symbolId >= 0 && symbolId < COG_SCRIPT_SYMBOLS && g_identLine[symbolId])
        g_nodes[n].line = g_identLine[symbolId];
    return n;
}

// The constant is an unnamed symbol that owns the copied text, and its value holds its own id.
// Returns that id, or -1 on failure.
int32_t veskCogParse_StringConstant(const char* text, int32_t length) {
    tCogSymbolTable* table = veskCogParse_pScript ? veskCogParse_pScript->symbols : nullptr;
    char* copy = copyText(text, (size_t)(length > 0 ? length : 0));
    if (!copy) return -1;
    tCogSymbol* s = veskCogParse_AddSymbol(table, nullptr);
    if (!s) {
        hs()->memFree(copy);
        return -1;
    }
    s->text = copy;
    s->value.type = COGVALUE_STRING;
    s->value.i = s->id;
    return s->id;
}

void veskCogParse_VectorConstant(const char* text, float out[3]) {
    // Zeroed first, so parts that cannot be read stay 0: "'1 2'" gives 1, 2, 0.
    out[0] = out[1] = out[2] = 0.0f;
    sscanf(text, "'%f %f %f'", &out[0], &out[1], &out[2]);
}

void veskCogParse_SetRoot(int32_t node) {
    g_root = node;
}

int32_t veskCogParse_NewCall(int32_t args, int32_t callee) {
    tCogNode* c = veskCogParse_Node(callee);
    // Opcode 3 is a plain name, whose operand is the symbol's id. A callee that is no verb gets a
    // warning, but the compile goes on.
    if (c->opcode == 3) {
        tCogSymbolTable* table = veskCogParse_pScript ? veskCogParse_pScript->symbols : nullptr;
        tCogSymbol* s = veskCogParse_GetSymbol(table, c->operand);
        if (!s || s->value.type != COGVALUE_VERB)
            veskCogParse_Warning(c->line, "call of '%s', which is no verb",
                                 s && s->name ? s->name : "?");
    } else {
        veskCogParse_Warning(c->line, "call of an expression, which is no verb");
    }
    // With arguments the callee is the second child, so it is emitted after them; without, it is
    // the first. warnUndeclared relies on this layout.
    return args >= 0 ? veskCogParse_NewNode(args, callee, 5, 0)
                     : veskCogParse_NewNode(callee, -1, 5, 0);
}

int32_t veskCogParse_NewAssign(int32_t target, int32_t value) {
    tCogNode* v = veskCogParse_Node(value);
    // In a = b = 3 the value is itself an assignment node, opcode 6.
    if (value >= 0 && v->opcode == 6)
        veskCogParse_Warning(veskCogParse_Node(target)->line,
                             "chained assignment: only the innermost target is stored");
    return veskCogParse_NewNode(target, value, 6, 0);
}

// Frees the pool, the labels and the parser's own memory. A later compile allocates them anew.
void veskCogParse_FreeNodes() {
    if (g_nodes) hs()->memFree(g_nodes);
    if (g_labels) hs()->memFree(g_labels);
    g_nodes = nullptr;
    g_labels = nullptr;
    g_nodeCapacity = g_labelCapacity = 0;
    emptyPool();
    veskCogYACC_Free();
}

// ---- Code generation ----------------------------------------------------

namespace {

// The number of words emit writes for a node, which must match its second walk exactly: label
// positions and the size of the code block are computed from it. Opcode 0 writes nothing and just
// joins its children; opcode 7 takes its own word and three floats.
int32_t nodeSize(int32_t opcode) {
    switch (opcode) {
    case 0:
        return 0;
    case 1:
    case 2:
    case 3:
    case 26:
    case 27:
    case 28:
    case 31:
        return 2;
    case 7:
        return 4;
    default:
        return 1;
    }
}

// Depth-first over the tree without native recursion (a statement list is
// as deep as it is long): `enter` before the children, `leave` after.
template <typename Enter, typename Leave> int walk(int32_t root, Enter enter, Leave leave) {
    struct Item {
        int32_t node;
        int32_t state; // 0 new, 1 first child done, 2 both done
    };
    int32_t capacity = 256, top = 0;
    Item* stack = (Item*)hs()->memAlloc(sizeof(Item) * (size_t)capacity);
    if (!stack) return 0;
    // A negative root leaves the stack empty and counts as success; 0 is returned only when memory
    // runs out.
    if (root >= 0) stack[top++] = {root, 0};
    while (top > 0) {
        // This reference is lost when the stack grows below, so the item's state is updated before
        // a child is pushed.
        Item& it = stack[top - 1];
        tCogNode& n = g_nodes[it.node];
        int32_t child = -1;
        if (it.state == 0) {
            enter(n);
            it.state = 1;
            child = n.first;
        } else if (it.state == 1) {
            it.state = 2;
            child = n.second;
        } else {
            leave(n);
            --top;
            continue;
        }
        // A missing child is skipped, and the next pass goes on with this node's new state.
        if (child < 0 || child >= g_numNodes) continue;
        if (top == capacity) {
            void* grown = hs()->memRealloc(stack, sizeof(Item) * (size_t)capacity * 2);
            if (!grown) {
                hs()->memFree(stack);
                return 0;
            }
            stack = (Item*)grown;
            capacity *= 2;
        }
        stack[top++] = {child, 0};
    }
    hs()->memFree(stack);
    return 1;
}

const char* symbolName(int32_t id) {
    tCogSymbol* s = veskCogParse_GetSymbol(veskCogParse_pScript->symbols, id);
    return s && s->name ? s->name : "?";
}

// A name the code uses as a value that the script never declared and that
// is no global (a misspelt variable, most likely) warns once, where first
// used. A call of such a name has its own warning.
void warnUndeclared() {
    auto* callee = (uint8_t*)hs()->memAlloc((size_t)g_numNodes + 1);
    // Without this memory only the warnings are lost, not the compile.
    if (!callee) return;
    memset(callee, 0, (size_t)g_numNodes + 1);
    for (int32_t i = 0; i < g_numNodes; ++i)
        if (g_nodes[i].opcode == 5) {
            // Marks the callee of each call, laid out as veskCogParse_NewCall does: the second
            // child if there is one, else the first.
            int32_t c = g_nodes[i].second >= 0 ? g_nodes[i].second : g_nodes[i].first;
            if (c >= 0 && c < g_numNodes) callee[c] = 1;
        }
    bool warned[COG_SCRIPT_SYMBOLS] = {};
    for (int32_t i = 0; i < g_numNodes; ++i) {
        const tCogNode& n = g_nodes[i];
        const int32_t id = n.operand;
        // Callees are left out because their warning was given when the call node was made.
        if (n.opcode != 3 || callee[i] || id < 0 || id >= COG_SCRIPT_SYMBOLS || !g_undeclared[id] ||
            warned[id])
            continue;
        warned[id] = true;
        veskCogParse_Warning(n.line, "'%s' is neither a symbol of the script nor a verb",
                             symbolName(id));
    }
    hs()->memFree(callee);
}

// Walks the tree twice: first to add up sizes and place labels, then to write the words. A jump to
// a label further on therefore already finds its position. An assignment of a constant takes 2 + 2
// + 1 = 5 words, so if it starts at 10 its labelBefore is 10 and its labelAfter 15.
int emit(tCogScript* script) {
    int64_t counter = 0;
    int ok = walk(
        g_root,
        [&](tCogNode& n) {
            if (n.labelBefore) placeLabel(n.labelBefore, (int32_t)counter);
        },
        [&](tCogNode& n) {
            counter += nodeSize(n.opcode);
            if (n.labelAfter) placeLabel(n.labelAfter, (int32_t)counter);
        });
    // The 64-bit counter lets the total be checked before it is narrowed.
    if (!ok || counter >= (1 << 28)) return 0;
    // One word more for the closing opcode 29.
    int32_t length = (int32_t)counter + 1;
    int32_t* code = (int32_t*)hs()->memAlloc(sizeof(int32_t) * (size_t)length);
    if (!code) return 0;
    int32_t at = 0;
    ok = walk(
        g_root, [](tCogNode&) {},
        [&](tCogNode& n) {
            if (n.opcode == 0) return;
            code[at++] = n.opcode;
            switch (n.opcode) {
            case 1:
            case 2:
            case 3:
                code[at++] = n.operand;
                break;
            case 7:
                // The floats' bits are copied unchanged into the integer words.
                memcpy(&code[at], &n.x, 4);
                memcpy(&code[at + 1], &n.y, 4);
                memcpy(&code[at + 2], &n.z, 4);
                at += 3;
                break;
            case 26:
            case 27:
            case 28:
            case 31: {
                // A label that was not placed writes -1 as the target. The warning needs a name,
                // so it is given only if the node records a symbol.
                int32_t target = labelPosition(n.operand);
                code[at++] = target;
                if (target < 0 && n.symbol >= 0)
                    veskCogParse_Warning(n.line, "label '%s' is never placed",
                                         symbolName(n.symbol));
                break;
            }
            default:
                break;
            }
        });
    if (!ok) {
        hs()->memFree(code);
        return 0;
    }
    // Ends the code; `at` now equals the size counted in the first walk.
    code[at] = 29;
    script->code = code;
    script->codeLength = length;
    return 1;
}

} // namespace

// Parses from the file's current position and gives the code to the script. Answers 1 on success;
// on failure an error is in the diagnostics.
int veskCogParse_GenerateCode(tCogScript* script, stdFile_t file) {
    veskCogParse_pScript = script;
    emptyPool();
    // Symbol ids start again at 0 in each script, so the last script's notes would be taken for
    // this one's.
    memset(g_identLine, 0, sizeof g_identLine);
    memset(g_undeclared, 0, sizeof g_undeclared);
    veskCogYACC_Restart(file);
    // The parse must succeed, the pool must not have run out, and the grammar must have set a
    // root.
    int ok = veskCogYACC_Parse() == 0 && !g_outOfNodes && g_root >= 0;
    // Needs the tree, so it runs before the pool is emptied.
    if (ok) warnUndeclared();
    if (ok && !emit(script)) {
        failLoad(0, "out of memory for the code");
        ok = 0;
    }
    // A parse that failed without reporting an error is put down to memory.
    if (!ok && !g_diag.failed) failLoad(veskCogYACC_lineNum + g_lineOffset, "out of memory");
    emptyPool();
    veskCogParse_pScript = nullptr;
    return ok;
}

// ---- The loader ---------------------------------------------------------

namespace {

// `kind` selects which reader handles the line and `type` is passed to it; message lines do not
// use the type.
struct SymbolKind {
    const char* word;
    int32_t type;
    int kind; // 0 reference, 1 variable, 2 message
};
constexpr SymbolKind kKinds[] = {
    {"thing", COGTYPE_THING, 0},
    {"surface", COGTYPE_SURFACE, 0},
    {"sector", COGTYPE_SECTOR, 0},
    {"sound", COGTYPE_SOUND, 0},
    {"template", COGTYPE_TEMPLATE, 0},
    {"model", COGTYPE_MODEL, 0},
    {"keyframe", COGTYPE_KEYFRAME, 0},
    {"cog", COGTYPE_COG, 0},
    {"material", COGTYPE_MATERIAL, 0},
    {"ai", COGTYPE_AI, 0},
    {"message", 0, 2},
    {"flex", COGTYPE_FLEX, 1},
    {"float", COGTYPE_FLEX, 1},
    {"int", COGTYPE_INT, 1},
    {"vector", COGTYPE_VECTOR, 1},
};

int32_t readDecimal(const char* text) {
    long long v = strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
}

int32_t readHex(const char* text) {
    // Read as unsigned, so a mask with its top bit set keeps its bits: "ffffffff" is stored as -1
    // and cast back when linking. The "0x" is optional.
    return (int32_t)(uint32_t)strtoull(text, nullptr, 16);
}

bool hasValue(const tConffileArg& arg) {
    // Compares pointers, not texts: a word without a value has its value pointing at its key.
    return arg.value != arg.key;
}

char* keepDescription(const char* text, int keep) {
    return keep ? copyText(text, strlen(text)) : nullptr;
}

tCogReference* newReference(tCogScript* script, int32_t type, int32_t symbolId) {
    // The caller has checked that there is room. The order of the records matters, as the words of
    // a level's cog line are matched to them in turn.
    tCogReference* r = &script->refs[script->numRefs++];
    *r = tCogReference{};
    r->type = type;
    r->symbolId = symbolId;
    return r;
}

void readReference(tCogScript* script, int32_t type, int keep) {
    const tConffileArgList& args = stdConffile_cur.args;
    // Beyond the limit the line is dropped before its symbol is made, so the name stays
    // undeclared.
    if (script->numRefs >= COG_MAX_REFERENCES) return;
    tCogSymbol* s = veskCogParse_AddSymbol(script->symbols, args.args[1].key);
    if (!s) return;
    s->value = veskCog_IntValue(0);
    tCogReference* r = newReference(script, type, s->id);
    r->linkId = 0;
    // Bits 0 and 10: by default a link accepts events without a source and those caused by things
    // of type 10. A "mask" word replaces this.
    r->mask = 0x401;
    if (hasValue(args.args[1]))
        snprintf(r->defaultText, sizeof r->defaultText, "%s", args.args[1].value);
    for (int i = 2; i < args.numArgs; ++i) {
        const tConffileArg& a = args.args[i];
        if (!strcmp(a.key, "local")) {
            r->flags |= COGREF_LOCAL;
        } else if (!strcmp(a.key, "desc")) {
            if (keep) {
                // A second "desc" on the line replaces the first, which must be freed.
                if (r->desc) hs()->memFree(r->desc);
                r->desc = keepDescription(a.value, keep);
            }
        } else if (!strcmp(a.key, "mask")) {
            r->mask = readHex(a.value);
        } else if (!strcmp(a.key, "linkid")) {
            r->linkId = readDecimal(a.value);
        } else if (!strcmp(a.key, "nolink")) {
            // A negative link id lets the reference be bound but not linked. The words are read in
            // order, so a later "linkid" undoes this.
            r->linkId = -1;
        }
    }
}

void readVariable(tCogScript* script, int32_t type, int keep) {
    const tConffileArgList& args = stdConffile_cur.args;
    bool local = false;
    const char* desc = nullptr;
    // The options are read before the symbol is made, because a local variable needs no reference
    // record and is not held to their limit.
    for (int i = 2; i < args.numArgs; ++i) {
        if (!strcmp(args.args[i].key, "local")) local = true;
        if (!strcmp(args.args[i].key, "desc")) desc = args.args[i].value;
    }
    if (!local && script->numRefs >= COG_MAX_REFERENCES) return;
    tCogSymbol* s = veskCogParse_AddSymbol(script->symbols, args.args[1].key);
    if (!s) return;
    const tConffileArg& name = args.args[1];
    if (type == COGTYPE_FLEX)
        s->value = veskCog_FlexValue(hasValue(name) ? strtof(name.value, nullptr) : 0.0f);
    else if (type == COGTYPE_INT)
        s->value = veskCog_IntValue(hasValue(name) ? readDecimal(name.value) : 0);
    else
        s->value = veskCog_VectorValue(0, 0, 0);
    // Without a record, level open cannot reach the variable, and it keeps the value set here.
    if (local) return;
    tCogReference* r = newReference(script, type, s->id);
    // Variables have no object to link. The default text stays empty, so unless the level gives a
    // value, the value set above remains.
    r->linkId = -1;
    r->mask = 0;
    if (desc) r->desc = keepDescription(desc, keep);
}

void readMessage(tCogScript* script) {
    const tConffileArgList& args = stdConffile_cur.args;
    if (script->numHandlers >= COG_MAX_HANDLERS) return;
    const char* name = args.args[1].key;
    tCogSymbolTable* globals = veskCog_pGlobals;
    tCogSymbol* g =
        globals && globals->index ? (tCogSymbol*)stdHashTable_Find(globals->index, name) : nullptr;
    // Only a message id (an int global) makes a handler: a verb or a flex
    // global is no message.
    if (!g || g->value.type != COGVALUE_INT) return;
    // The script gets its own symbol with the global's name and value. It hides the global, so a
    // label of that name in the code binds to this symbol's serial, which the handler stores. The
    // position stays -1 until the code is generated.
    tCogSymbol* s = veskCogParse_AddSymbol(script->symbols, name);
    if (!s) return;
    s->value = veskCog_IntValue(g->value.i);
    script->handlers[script->numHandlers++] = {g->value.i, -1, s->serial};
}

const SymbolKind* kindOf(const char* word) {
    for (const SymbolKind& k : kKinds)
        if (!strcmp(word, k.word)) return &k;
    return nullptr;
}

int readSymbols(tCogScript* script, int keep, int32_t* handlerLines) {
    for (;;) {
        // Running out of lines before "end" fails the section.
        if (!stdConffile_ReadArgs()) return 0;
        const tConffileArgList& args = stdConffile_cur.args;
        if (!strcmp(args.args[0].key, "end")) return 1;
        const SymbolKind* k = kindOf(args.args[0].key);
        if (!k) {
            // The line is passed over, as ever; the warning says so.
            char text[COGDIAG_TEXT_SIZE];
            snprintf(text, sizeof text, "unknown symbol type '%s'", args.args[0].key);
            warnAt(stdConffile_cur.lineNum, text);
            continue;
        }
        // Lines without a name are passed over, as are further lines once the table is full.
        if (args.numArgs < 2 || script->symbols->count >= script->symbols->capacity) continue;
        if (k->kind == 0) {
            readReference(script, k->type, keep);
        } else if (k->kind == 1) {
            readVariable(script, k->type, keep);
        } else {
            // readMessage may refuse the line, so the line number is noted only when a handler was
            // added, at that handler's index.
            int32_t before = script->numHandlers;
            readMessage(script);
            if (script->numHandlers > before) handlerLines[before] = stdConffile_cur.lineNum;
        }
    }
}

void freeParts(tCogScript* script) {
    veskCog_FreeScript(script);
}

} // namespace

// Fills the record from the file and answers 1, or releases what was built and answers 0. Either
// way the diagnostics describe this load alone, as they are cleared first.
int veskCogParse_LoadScript(const char* path, tCogScript* script, int keepDescriptions) {
    g_diag = tCogDiagnostics{};
    snprintf(g_diag.file, sizeof g_diag.file, "%s", path ? path : "");
    g_lineOffset = 0;
    if (!script || !path || !stdConffile_Open(path)) {
        if (script) *script = tCogScript{};
        failLoad(0, "cannot open the file");
        return 0;
    }
    *script = tCogScript{};
    const char* base = path;
    // Either separator ends a folder, so "cog\door.cog" is kept as "door.cog".
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    snprintf(script->name, sizeof script->name, "%s", base);
    resetLabels();
    // Serials start again at 1 for each script, which keeps the label table small and leaves 0
    // free to mean no label.
    veskCogParse_serial = 1;

    int32_t handlerLines[COG_MAX_HANDLERS] = {};
    int ok = stdConffile_ReadArgs();
    // The "flags" line is optional; when it is there, the next line must open the symbols section.
    if (ok && !strcmp(stdConffile_cur.args.args[0].key, "flags")) {
        script->flags = (uint32_t)readHex(stdConffile_cur.args.args[0].value);
        ok = stdConffile_ReadArgs();
    }
    if (!ok || strcmp(stdConffile_cur.args.args[0].key, "symbols") != 0) {
        STD_ERROR("COG %s: no symbols section.\n", script->name);
        failLoad(stdConffile_cur.lineNum, "no symbols section");
        ok = 0;
    }
    if (ok) {
        // Both are allocated at their largest size, so nothing has to move while lines are read;
        // the references are cut down afterwards.
        script->symbols = veskCogParse_NewSymbolTable(COG_SCRIPT_SYMBOLS);
        script->refs = (tCogReference*)hs()->memAlloc(sizeof(tCogReference) * COG_MAX_REFERENCES);
        ok = script->symbols && script->refs;
        if (!ok) failLoad(0, "out of memory");
    }
    if (ok && !readSymbols(script, keepDescriptions, handlerLines)) {
        STD_ERROR("COG %s: the symbols section has no end.\n", script->name);
        failLoad(stdConffile_cur.lineNum, "the symbols section has no end");
        ok = 0;
    }
    if (ok) {
        size_t keepRefs = (size_t)(script->numRefs > 0 ? script->numRefs : 1);
        // If shrinking fails, the larger block stays in use. At least one record is kept, so the
        // size is not 0.
        if (void* smaller = hs()->memRealloc(script->refs, sizeof(tCogReference) * keepRefs))
            script->refs = (tCogReference*)smaller;
        ok = stdConffile_ReadArgs() && !strcmp(stdConffile_cur.args.args[0].key, "code");
        if (!ok) {
            STD_ERROR("COG %s: no code section.\n", script->name);
            failLoad(stdConffile_cur.lineNum, "no code section");
        }
    }
    if (ok) {
        g_lineOffset = stdConffile_cur.lineNum;
        // The parser goes on in the same open file, which is therefore closed only after this.
        ok = veskCogParse_GenerateCode(script, stdConffile_GetFileHandle());
    }
    if (ok) {
        for (int32_t i = 0; i < script->numHandlers; ++i) {
            tCogHandler& h = script->handlers[i];
            // The handler's label is the serial of its symbol, which the code placed if it has a
            // label of that name.
            h.codePos = labelPosition(h.label);
            // A handler without a label is only warned about; the script still loads and the
            // position stays -1.
            if (h.codePos < 0) {
                char text[COGDIAG_TEXT_SIZE];
                const char* name = "?";
                for (int32_t k = 0; k < script->symbols->count; ++k)
                    if (script->symbols->symbols[k].serial == h.label &&
                        script->symbols->symbols[k].name)
                        name = script->symbols->symbols[k].name;
                snprintf(text, sizeof text, "message '%s' has no label", name);
                warnAt(handlerLines[i], text);
            }
        }
        // After the handlers: their positions are where runs begin.
        veskCogVM_Translate(script);
    }
    stdConffile_Close();
    if (!ok) {
        // The record may hold just some of its parts here, depending on where the load failed.
        freeParts(script);
        emptyPool();
    }
    // The warnings in the order of the file's lines.
    std::stable_sort(g_diag.warnings, g_diag.warnings + g_diag.numWarnings,
                     [](const tCogDiag& a, const tCogDiag& b) { return a.line < b.line; });
    return ok;
}
