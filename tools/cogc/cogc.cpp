// orvane-cogc: compiles scripts as the game would and lists what came of
// them. The usage below says what it prints.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "General/stdPlatform.h"
#include "Main/vxCogVerbs.h"
#include "toolArgs.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-cogc FILE.cog...\n"
    "\n"
    "Compiles each script as the game would, knowing the script core's verbs, the\n"
    "player verbs and the game's own, and prints its flags, declarations,\n"
    "symbols, handlers and code words, and the warnings of the compile as\n"
    "\"FILE:LINE: warning: text\": calls of names that are no verb, names that are\n"
    "neither a symbol of the script nor a verb, symbol lines of an unknown type,\n"
    "jumps to labels never placed, handlers without their label and chained\n"
    "assignments. A script that does not compile prints \"FILE:LINE: text\" on the\n"
    "error output, one that does not open \"orvane-cogc: cannot open FILE\"; the\n"
    "program then exits with 1.\n";

// Stands in for four of the host's message sinks, so that their text does not mix with the
// listing.
int quiet(const char*, ...) {
    return 0;
}

// The type is the index into the table, so the order of the names matters and the bound 14 must
// change with their number.
const char* typeName(int32_t type) {
    static const char* const kNames[] = {"none",     "int",     "flex",     "thing", "template",
                                         "sector",   "surface", "keyframe", "sound", "cog",
                                         "material", "vector",  "model",    "ai"};
    return type >= 0 && type < 14 ? kNames[type] : "?";
}

// Reached only for symbols without text; list prints those with text itself.
void printValue(const tCogValue& v) {
    switch (v.type) {
    case COGVALUE_VERB:
        printf("verb %d", v.i);
        break;
    case COGVALUE_SYMBOL:
        printf("symbol %d", v.i);
        break;
    case COGVALUE_FLEX:
        printf("flex %g", (double)v.f);
        break;
    case COGVALUE_INT:
        printf("int %d", v.i);
        break;
    case COGVALUE_STRING:
        printf("string");
        break;
    case COGVALUE_VECTOR:
        printf("vector (%g %g %g)", (double)v.v[0], (double)v.v[1], (double)v.v[2]);
        break;
    default:
        printf("type %d", v.type);
        break;
    }
}

// A name wins over text, so "<string>" marks a nameless symbol that holds a string, and "?" an id
// that is not found or a symbol with neither.
const char* symbolName(const tCogScript& s, int32_t id) {
    tCogSymbol* sym = veskCogParse_GetSymbol(s.symbols, id);
    if (!sym) return "?";
    if (sym->name) return sym->name;
    return sym->text ? "<string>" : "?";
}

// Needs a script that loaded, since the symbol table is read without a null check. Everything goes
// to standard output, in the order declarations, symbols, handlers, code.
void list(const char* path, const tCogScript& s) {
    printf("%s: script \"%s\", flags 0x%x, %d code words\n", path, s.name, s.flags, s.codeLength);
    printf("declarations (%d):\n", s.numRefs);
    for (int32_t i = 0; i < s.numRefs; ++i) {
        const tCogReference& r = s.refs[i];
        printf("  %-9s %-16s linkid %d mask 0x%x%s", typeName(r.type), symbolName(s, r.symbolId),
               r.linkId, r.mask, (r.flags & COGREF_LOCAL) ? " local" : "");
        // An empty default and a null description are left out, so a plain declaration stays on
        // one short line.
        if (r.defaultText[0]) printf(" default \"%s\"", r.defaultText);
        if (r.desc) printf(" desc \"%s\"", r.desc);
        printf("\n");
    }
    printf("symbols (%d):\n", s.symbols->count);
    for (int32_t i = 0; i < s.symbols->count; ++i) {
        const tCogSymbol& sym = s.symbols->symbols[i];
        // The id printed is the symbol's own, not its place in the table, because declarations and
        // code refer to symbols by id.
        printf("  %3d %-16s ", sym.id, sym.name ? sym.name : "");
        if (sym.text)
            printf("string \"%s\"", sym.text);
        else
            printValue(sym.value);
        printf("\n");
    }
    printf("handlers (%d):\n", s.numHandlers);
    for (int32_t i = 0; i < s.numHandlers; ++i)
        printf("  message %2d (%s) at %d\n", s.handlers[i].message,
               veskCog_MessageTraceName(s.handlers[i].message), s.handlers[i].codePos);
    printf("code:\n");
    // The loop has no step of its own: pc moves by the operation and its operand words, so one at
    // 10 with a single operand is followed by one at 12. A wrong count would show operands as
    // operations from there on.
    for (int32_t pc = 0; pc < s.codeLength;) {
        int32_t op = s.code[pc];
        printf("  %5d  %-9s", pc, veskCogVM_OpcodeName(op));
        int32_t n = veskCogVM_OperandWords(op);
        if (pc + n >= s.codeLength) n = 0;
        if (op == COGOP_PUSHFLEX) {
            // The code word holds the bits of a float; copying them keeps the value, where a cast
            // would convert the integer. The word 0x3F800000 prints as 1.
            float f;
            memcpy(&f, &s.code[pc + 1], 4);
            printf(" %g", (double)f);
        } else if (op == COGOP_PUSHVECTOR) {
            float v[3];
            memcpy(v, &s.code[pc + 1], 12);
            printf(" (%g %g %g)", (double)v[0], (double)v[1], (double)v[2]);
        } else if (op == COGOP_PUSHSYMBOL) {
            printf(" %d %s", s.code[pc + 1], symbolName(s, s.code[pc + 1]));
        } else if (n == 1) {
            // Other operations with a single operand show it as a plain number.
            printf(" %d", s.code[pc + 1]);
        }
        printf("\n");
        pc += 1 + n;
    }
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-cogc", kUsage);
    std::vector<std::string> files;
    while (args.more()) args.words(&files);
    if (files.empty()) args.require("", "FILE.cog");
    // Static, so the record starts zeroed and outlasts any use the platform makes of the pointer
    // during main.
    static tHostServices hs;
    // The defaults go in first; filling them in later would put the default sinks back over the
    // quiet ones.
    stdHost_Initialize(&hs);
    // The compiler's reports come back through its diagnostics, with the
    // file and line of the script.
    hs.printError = hs.printWarning = hs.printStatus = hs.printInfo = quiet;
    hs.printDebug = nullptr;
    stdPlatform_Startup(&hs);
    // The verbs the game registers besides the script core's own: the AI's
    // and the players'.
    veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
    if (!veskCog_Startup()) {
        tool::fail("the script core did not start");
        return 1;
    }
    // Runs only once the script core is up, and is undone before the core shuts down.
    vxCogVerbs_Startup();
    int failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const char* path = files[i].c_str();
        if (i) printf("\n");
        // Opened only to tell a missing file from a script that does not compile; the handle is
        // closed at once, as the loader takes the path.
        if (stdFile_t f = stdHost_FileOpen(path, "r"))
            stdHost_FileClose(f);
        else {
            tool::fail("cannot open %s", path);
            continue;
        }
        // A fresh zeroed script for each file, so nothing carries over from the one before.
        tCogScript script{};
        int ok = veskCogParse_LoadScript(path, &script, 1);
        // Read after the load and used for this file only: the warnings when it compiled, the
        // error when it did not.
        const tCogDiagnostics* d = veskCogParse_GetDiagnostics();
        if (ok) {
            list(path, script);
            for (int32_t w = 0; w < d->numWarnings; ++w)
                printf("%s:%d: warning: %s\n", path, d->warnings[w].line, d->warnings[w].text);
            // Freed last, because the listing reads the script's symbols, texts and code.
            veskCog_FreeScript(&script);
        } else {
            // The one line of the failure, in the form editors jump to.
            fprintf(stderr, "%s:%d: %s\n", path, d->error.line, d->error.text);
            // The loop goes on, so one bad script does not keep the later ones from being listed.
            failed = 1;
        }
    }
    // Shutdown runs in the reverse order of startup: the game's verbs, the script core, then the
    // platform beneath them.
    vxCogVerbs_Shutdown();
    veskCog_Shutdown();
    stdPlatform_Shutdown();
    return tool::exitStatus(failed);
}
