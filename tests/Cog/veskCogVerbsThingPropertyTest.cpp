// Random thing verbs on the live things of level1, the engine ticking
// between them: every sector list and carrier list holds each thing once,
// and no chain of parents loops.
#include <map>
#include <random>
#include <set>

#include "Cog/veskCogVerbsThing.h"
#include "Engine/veskSector.h"
#include "ThingVerbLevel.h"

namespace {

using veskCogVerbsThingPropertyTest = ThingVerbLevelTest;

// The first broken rule met, or "" when the lists and chains are whole.
std::string brokenRule(const tWorld* w) {
    const uint32_t bound = w->sizeThings + 1;
    std::map<const tThing*, int> inSector, onCarrier;
    for (uint32_t s = 0; s < w->numSectors; ++s) {
        const tSector* sector = &w->sectors[s];
        const tThing* prev = nullptr;
        uint32_t n = 0;
        for (const tThing* t = sector->things; t; prev = t, t = t->nextInSector) {
            if (++n > bound) return "sector " + std::to_string(s) + " lists in a circle";
            if (t->sector != sector || t->prevInSector != prev || t->type == THING_FREE)
                return "sector " + std::to_string(s) + " lists thing " + std::to_string(t->index);
            ++inSector[t];
        }
    }
    for (uint32_t i = 0; i < w->sizeThings; ++i) {
        const tThing* c = &w->things[i];
        uint32_t n = 0;
        for (const tThing* r = c->firstAttached; r; r = r->nextAttached) {
            if (++n > bound) return "carrier " + std::to_string(i) + " lists in a circle";
            if (r->attachedTo.thing != c || !(r->attachFlags & (ATTACH_FACE | ATTACH_THING)) ||
                r->type == THING_FREE || c->type == THING_FREE)
                return "carrier " + std::to_string(i) + " lists thing " + std::to_string(r->index);
            ++onCarrier[r];
        }
    }
    for (uint32_t i = 0; i < w->sizeThings; ++i) {
        const tThing* t = &w->things[i];
        const std::string name = "thing " + std::to_string(i);
        if (t->type == THING_FREE) {
            if (inSector.count(t) || onCarrier.count(t)) return name + " is free but listed";
            continue;
        }
        if (t->sector && inSector[t] != 1)
            return name + " is in its sector's list " + std::to_string(inSector[t]) + " times";
        const bool rides = t->attachFlags & (ATTACH_FACE | ATTACH_THING);
        if (rides && onCarrier[t] != 1)
            return name + " is on its carrier's list " + std::to_string(onCarrier[t]) + " times";
        std::set<const tThing*> chain;
        for (const tThing* p = t; p; p = p->parent) {
            if (!chain.insert(p).second) return name + "'s parents loop";
            if (!p->parent || p->parent->signature != p->parentSignature) break;
        }
    }
    return "";
}

TEST_F(veskCogVerbsThingPropertyTest, RandomVerbsKeepListsAndParentsWhole) {
    std::vector<tCogVerbFunc> verbs;
    for (const char* name : veskCogVerbsThing_order) {
        const tCogSymbol* s = nullptr;
        for (int32_t i = 0; i < veskCog_pGlobals->count && !s; ++i)
            if (veskCog_pGlobals->symbols[i].name &&
                !strcmp(veskCog_pGlobals->symbols[i].name, name))
                s = &veskCog_pGlobals->symbols[i];
        ASSERT_NE(s, nullptr) << name;
        verbs.push_back(veskCog_GetVerb(s->value.i));
    }
    ASSERT_EQ(run("return;"), 1);
    std::mt19937 rng(41);
    auto below = [&](uint32_t n) { return (int32_t)(rng() % n); };
    // A few things come up often, so that verbs meet the same things again
    // (a parent of its parent, a rider of its rider): the player, a crate,
    // the walker, the door, the lift and a mark.
    const int32_t often[] = {0, 3, 9, 10, 13, 22};
    auto liveThing = [&] {
        for (;;) {
            const int32_t i = below(10) < 7 ? often[below(6)] : below((uint32_t)w->lastThing + 1);
            if (w->things[i].type != THING_FREE) return i;
        }
    };
    // Most arguments name live things (also as templates, cogs and
    // frames); the rest are sectors, small numbers, flags and places.
    auto argument = [&]() -> tCogValue {
        const int kind = below(20);
        if (kind < 11) return veskCog_IntValue(liveThing());
        if (kind < 13) return veskCog_IntValue(below(w->numSectors));
        if (kind < 15) return veskCog_IntValue(below(5) - 1);
        if (kind < 16) return veskCog_IntValue(1 << below(24));
        if (kind < 18)
            return veskCog_VectorValue((float)below(34), (float)below(14), (float)below(60) / 10);
        return veskCog_FlexValue((float)below(30) / 10);
    };
    for (int call = 1; call <= 10000; ++call) {
        runner.stackCount = 0;
        for (int k = 0; k < 5; ++k) {
            const tCogValue v = argument();
            veskCogVM_PushValue(&runner, &v);
        }
        runner.runState = COGRUN_RUNNING;
        verbs[below((uint32_t)verbs.size())](&runner);
        runner.runState = COGRUN_IDLE;
        runner.depth = 0;
        if (call % 50 == 0) tick();
        if (call % 100 == 0) {
            const std::string broken = brokenRule(w);
            ASSERT_EQ(broken, "") << "after " << call << " verbs";
        }
    }
}

} // namespace
