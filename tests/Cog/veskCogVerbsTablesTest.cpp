// The general, surface, sound and sector tables as start-up registers them:
// each holds its names in its order, and the names that share a handler
// resolve to that one handler.
#include <set>
#include <span>

#include "CogTestSupport.h"
#include "VerbNames.h"

namespace {

using veskCogVerbsTablesTest = CogTest;

// A symbol's value holds a verb number, not the function itself, so a second lookup turns it into
// the handler. An unknown name or a symbol of another type gives null.
tCogVerbFunc handlerOf(const char* name) {
    const tCogSymbol* s = veskCogParse_FindSymbol(veskCog_pGlobals, name);
    return s && s->value.type == COGVALUE_VERB ? veskCog_GetVerb(s->value.i) : nullptr;
}

// Looks up only the first name of each table and checks the rest by position, so a missing, extra
// or swapped name shows up as a mismatch at its place.
TEST_F(veskCogVerbsTablesTest, EachTableHoldsItsNamesInOrder) {
    const struct {
        std::span<const char* const> names;
        size_t handlers; // 0: not counted
    } tables[] = {
        {kGeneralVerbNames, 0},
        {kSurfaceVerbNames, 41},
        {kSoundVerbNames, 15},
        {kSectorVerbNames, 26},
    };
    tCogSymbolTable* g = veskCog_pGlobals;
    // The general table comes first of all.
    EXPECT_STREQ(g->symbols[0].name, kGeneralVerbNames[0]);
    for (const auto& t : tables) {
        const tCogSymbol* first = veskCogParse_FindSymbol(g, t.names[0]);
        ASSERT_NE(first, nullptr) << t.names[0];
        // The lookup returns a pointer into the symbols array, so the subtraction gives the
        // table's starting index.
        const int32_t at = (int32_t)(first - g->symbols);
        // Stops the test before the loop below could read past the last registered symbol.
        ASSERT_LE(at + (int32_t)t.names.size(), g->count) << t.names[0];
        // A set keeps one entry for names that share a handler, so its size is the number of
        // distinct handlers.
        std::set<tCogVerbFunc> handlers;
        for (size_t k = 0; k < t.names.size(); ++k) {
            const tCogSymbol& s = g->symbols[at + (int32_t)k];
            EXPECT_STREQ(s.name, t.names[k]);
            EXPECT_EQ(s.value.type, COGVALUE_VERB) << t.names[k];
            handlers.insert(veskCog_GetVerb(s.value.i));
        }
        // One null entry would mean that some name has a verb number without a function behind it.
        EXPECT_EQ(handlers.count(nullptr), 0u) << t.names[0];
        if (t.handlers) {
            EXPECT_EQ(handlers.size(), t.handlers) << t.names[0];
        }
    }
    // The counts above show how much sharing there is; these pairs pin down which names share.
    const std::pair<const char*, const char*> aliases[] = {
        {"slidewall", "slidesurface"},
        {"getwallcel", "getsurfacecel"},
        {"setwallcel", "setsurfacecel"},
        {"setsurfacelight", "surfacelight"},
        {"getsurfacecenter", "surfacecenter"},
        {"playsoundthing", "playvoicething"},
        {"playsoundpos", "playvoicepos"},
        {"playsoundlocal", "playvoicelocal"},
        {"playsoundglobal", "playvoiceglobal"},
        {"setsectoradjoins", "sectoradjoins"},
        {"setsectorlight", "sectorlight"},
        {"getcolormap", "getsectorcolormap"},
        {"setcolormap", "setsectorcolormap"},
        {"setsectorthrust", "sectorthrust"},
        {"getsectorthingcount", "sectorthingcount"},
        {"getsectorplayercount", "sectorplayercount"},
    };
    for (const auto& [a, b] : aliases) EXPECT_EQ(handlerOf(a), handlerOf(b)) << a << " " << b;
    // The counterpart to the pairs: these two names look alike but must keep separate handlers.
    EXPECT_NE(handlerOf("playsoundthing"), handlerOf("playsoundthinglocal"));
}

} // namespace
