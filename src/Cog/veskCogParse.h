// Symbol tables, the script file loader, the parse tree and the code
// generator of the script compiler.
//
// One script is compiled at a time: the loader reads the header sections
// through the text-file reader, the parser (veskCogYACC) builds a tree of
// nodes for the code section, and two passes over the tree place the labels
// and write the code words. The node pool and the label table are the
// compiler's own and are reused by every compilation.
#pragma once

#include <cstdint>

#include "Cog/veskCog.h"

// Symbol tables. Ids below 256 name entries of the table at hand, ids from
// 256 entries of the global table; a negative id, or one at or beyond its
// table's count, names nothing.
tCogSymbolTable* veskCogParse_NewSymbolTable(int32_t capacity);
tCogSymbol* veskCogParse_AddSymbol(tCogSymbolTable* table, const char* name);
void veskCogParse_SetSymbolValue(tCogSymbol* symbol, const tCogValue* value);
tCogSymbol* veskCogParse_FindSymbol(tCogSymbolTable* table, const char* name);
tCogSymbol* veskCogParse_GetSymbol(tCogSymbolTable* table, int32_t id);
tCogSymbolTable* veskCogParse_CopySymbolTable(const tCogSymbolTable* table);
void veskCogParse_ShrinkSymbolTable(tCogSymbolTable* table);
void veskCogParse_FreeSymbolTable(tCogSymbolTable* table);

// The serial counter: 1 at the start of every script load, advanced by every
// symbol added to any table and by every label the compiler makes.
extern int32_t veskCogParse_serial;

// Reads and compiles a script file into the record. 1, or 0 with the record
// empty (a file that does not open is not reported).
int veskCogParse_LoadScript(const char* path, tCogScript* script, int keepDescriptions);

// What the last load found: its error (file, line of the file, text) and
// warnings the program orvane-cogc shows. The error sink gets the parser's
// own text with the line counted from the code section.
enum { COGDIAG_MAX_WARNINGS = 64, COGDIAG_TEXT_SIZE = 128 };
struct tCogDiag {
    int32_t line; // of the file; 0 when the file as a whole is meant
    char text[COGDIAG_TEXT_SIZE];
};
struct tCogDiagnostics {
    char file[256];
    int32_t failed;
    tCogDiag error;
    int32_t numWarnings;
    tCogDiag warnings[COGDIAG_MAX_WARNINGS];
};
const tCogDiagnostics* veskCogParse_GetDiagnostics();
// The parser and scanner report through these; `codeLine` counts from the
// first line of the code section.
void veskCogParse_Error(int32_t codeLine, const char* text);
void veskCogParse_Warning(int32_t codeLine, const char* format, ...) STD_PRINTF_LIKE(2, 3);

// A parse-tree node. Nodes are named by their index in the pool (-1 for
// none), so the pool can grow without moving a link.
struct tCogNode {
    int32_t labelBefore; // 0 for none
    int32_t labelAfter;
    int32_t first;
    int32_t second;
    int32_t opcode; // 0 emits nothing of its own
    int32_t operand;
    float x, y, z;
    int32_t line;   // of the code section, for warnings
    int32_t symbol; // the identifier a goto or call names, else -1
};

// Tree builders, called by the parser's rules.
int32_t veskCogParse_NewLeaf(int32_t opcode, int32_t operand);
int32_t veskCogParse_NewVectorLeaf(int32_t opcode, float x, float y, float z);
int32_t veskCogParse_NewNode(int32_t first, int32_t second, int32_t opcode, int32_t operand);
tCogNode* veskCogParse_Node(int32_t node);
int32_t veskCogParse_NewLabel();
// The label of a symbol: a script symbol's serial number; a global name gets
// a label of its own for the compile, the same for every use of the name.
int32_t veskCogParse_BindLabel(int32_t symbolId);
// The scanner's actions: the symbol id an identifier, a string or a vector
// stands for. An identifier that cannot get a symbol stands for -1.
int32_t veskCogParse_IdentifierSymbol(const char* text);
// The leaf of a name used as a value, at the line the scanner read it.
int32_t veskCogParse_NewIdentifier(int32_t symbolId);
int32_t veskCogParse_StringConstant(const char* text, int32_t length);
void veskCogParse_VectorConstant(const char* text, float out[3]);
// The parser's result: the root of the tree.
void veskCogParse_SetRoot(int32_t node);
// A verb call (warns when the callee is no verb) and an assignment (warns
// when its value is another assignment, which leaves nothing to store).
int32_t veskCogParse_NewCall(int32_t args, int32_t callee);
int32_t veskCogParse_NewAssign(int32_t target, int32_t value);

// Parses the open file's code section with the script's table at hand and
// writes the code into the script. 1 or 0; the node pool is emptied.
int veskCogParse_GenerateCode(tCogScript* script, stdFile_t file);
// Frees the node pool and the label table (script core shutdown).
void veskCogParse_FreeNodes();
// The script whose table is at hand while compiling.
extern tCogScript* veskCogParse_pScript;
