#include "guiFight.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "Engine/veskServices.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxMode.h"
#include "guiScript.h"

namespace gui {

namespace {

// Within this many degrees the player looks at the switch it presses.
constexpr float kFaceDegrees = 6.0f;
// Walking, the arrows steer once the point is this far off the view.
constexpr float kSteerDegrees = 12.0f;
// Fighting close, the arrows turn towards the thing this far off the view,
// and a swing goes out while it lies within this many degrees of it.
constexpr float kMeleeAimDegrees = 6.0f;
constexpr float kSwingDegrees = 25.0f;
// A blade swung from the hand meets a body whose centre stands this near
// (two bodies come no nearer than about 1.05).
constexpr float kMeleeReach = 1.2f;
// A body against a wall stands its move size from it; the eye reaches a
// little farther (the engine's activation reach is 0.1 past the body).
constexpr float kAgainst = 0.05f;

bool parseWaitAt(const std::string& arg, std::string* name, float* p, float* r) {
    std::istringstream in(arg);
    std::string rest;
    return (in >> *name >> p[0] >> p[1] >> p[2] >> *r) && *r > 0.0f && !(in >> rest);
}

bool parseXY(const std::string& arg, float* x, float* y) {
    std::istringstream in(arg);
    std::string rest;
    return (in >> *x >> *y) && !(in >> rest);
}

// Up and the arrows towards the point until the body stands against its
// wall; there, the arrows alone turn it to face the point (a body walking
// along a wall close to the point swings past it); then Space, once.
int activate(const std::string& a, PlayState* s) {
    float x = 0, y = 0;
    parseXY(a, &x, &y);
    tThing* t = localPlayer();
    if (!t) return -1;
    const float d = bearing(t, x, y);
    const float dx = x - t->pos.x, dy = y - t->pos.y;
    const bool against = std::sqrt(dx * dx + dy * dy) <= t->moveSize + kAgainst;
    const bool still =
        t->moveType != MOVE_PHYSICS || std::fabs(t->moveInfo.physics.angularVelocity.y) < 10.0f;
    setKey(&s->left, d > kFaceDegrees, "Left");
    setKey(&s->right, d < -kFaceDegrees, "Right");
    setKey(&s->up, !against && std::fabs(d) < 30.0f, "Up");
    if (!against || std::fabs(d) > kFaceDegrees || !still) return 0;
    releasePlayKeys(s);
    pushKey("Space");
    return 1;
}

// Up and the arrows towards the point until play ends: the level left
// through its exit takes the player away as the game goes on.
int walkOut(const std::string& a, PlayState* s) {
    tThing* t = localPlayer();
    if (!t || vxMode_GetMode() != VXMODE_PLAY) {
        releasePlayKeys(s);
        return 1;
    }
    float x = 0, y = 0;
    parseXY(a, &x, &y);
    const float d = bearing(t, x, y);
    setKey(&s->left, d > kSteerDegrees, "Left");
    setKey(&s->right, d < -kSteerDegrees, "Right");
    setKey(&s->up, std::fabs(d) < 60.0f, "Up");
    return 0;
}

// Up and the arrows onto the thing until it stands within reach, the fire
// key held while it stands there before the player, as a player swinging
// a blade closes in; again after a push or a step back, until none of that
// name is left (1). -1 with *why once the player is dead.
int melee(const std::string& a, PlayState* s, std::string* why) {
    std::string name;
    float reach = kMeleeReach;
    parseNameDegrees(a, &name, &reach);
    tThing* t = localPlayer();
    if (!t) {
        *why = "no local player for melee";
        return -1;
    }
    const tThing* foe = liveThing(name);
    if (!foe) {
        releasePlayKeys(s);
        return 1;
    }
    if ((t->flags & THINGF_DEAD) || t->typeInfo.actor.health <= 0.0f) {
        releasePlayKeys(s);
        *why = "the player died fighting " + name;
        return -1;
    }
    const float dx = foe->pos.x - t->pos.x, dy = foe->pos.y - t->pos.y;
    const bool near = std::sqrt(dx * dx + dy * dy) <= reach;
    const float d = bearing(t, foe->pos.x, foe->pos.y);
    setKey(&s->left, d > kMeleeAimDegrees, "Left");
    setKey(&s->right, d < -kMeleeAimDegrees, "Right");
    setKey(&s->up, !near && std::fabs(d) < 30.0f, "Up");
    setKey(&s->fire, near && std::fabs(d) < kSwingDegrees, "Left Ctrl");
    return 0;
}

// An item taken stands still out of sight until it comes back, or is gone.
bool taken(const std::string& name) {
    const tThing* item = liveThing(name);
    return !item || (item->flags & THINGF_FROZEN);
}

// Up and the arrows onto the item until it is taken; 1 then, with what the
// player's health did in *print, or -1 with *why when HEAL was not given.
int take(const std::string& a, PlayState* s, std::string* why, std::string* print) {
    std::string name;
    float heal = 0;
    parseNameDegrees(a, &name, &heal);
    tThing* t = localPlayer();
    if (!t) {
        *why = "no local player for take";
        return -1;
    }
    const float health = t->typeInfo.actor.health;
    if (!s->started) {
        s->started = true;
        s->health = health;
        if (taken(name)) {
            *why = name + " is not there to take";
            return -1;
        }
    }
    if (taken(name)) {
        releasePlayKeys(s);
        char text[128];
        snprintf(text, sizeof text, "took %s: health %d to %d", name.c_str(), (int)s->health,
                 (int)health);
        *print = text;
        const float most = t->typeInfo.actor.maxHealth;
        if (heal > 0.0f && health < std::fmin(s->health + heal, most)) {
            *why = std::string(text) + ", not healed " + std::to_string((int)heal);
            return -1;
        }
        return 1;
    }
    const tThing* item = liveThing(name);
    const float d = bearing(t, item->pos.x, item->pos.y);
    setKey(&s->left, d > kSteerDegrees, "Left");
    setKey(&s->right, d < -kSteerDegrees, "Right");
    setKey(&s->up, std::fabs(d) < 60.0f, "Up");
    return 0;
}

// "actor TEMPLATE at X Y Z" for every live actor of the level, a line each
// (a restored level's things keep their templates, not their names).
std::string actorLines() {
    const tWorld* w = veskWorld_pCurWorld;
    std::string out;
    for (int32_t i = 0; w && w->things && i <= w->lastThing; ++i) {
        const tThing& t = w->things[i];
        if (t.type != THING_ACTOR || (t.flags & (THINGF_DEAD | THINGF_REMOVE))) continue;
        char line[128];
        snprintf(line, sizeof line, "actor %s at %.1f %.1f %.1f", t.templ ? t.templ->name : "-",
                 t.pos.x, t.pos.y, t.pos.z);
        out += (out.empty() ? "" : "\n") + std::string(line);
    }
    return out.empty() ? "no actors" : out;
}

} // namespace

bool isFightVerb(const std::string& verb) {
    return verb == "activate" || verb == "wait-at" || verb == "walk-out" || verb == "take" ||
           verb == "actors" || verb == "melee";
}

std::string checkFightStep(const Step& step) {
    std::string name;
    float p[3], r = 0;
    if (step.verb == "actors") return step.arg.empty() ? "" : "actors takes nothing";
    if (step.verb == "take")
        return parseNameDegrees(step.arg, &name, &r) ? "" : "take needs NAME [HEAL]";
    if (step.verb == "melee")
        return parseNameDegrees(step.arg, &name, &r) ? "" : "melee needs NAME [REACH]";
    if (step.verb == "activate" || step.verb == "walk-out")
        return parseXY(step.arg, &p[0], &p[1]) ? "" : step.verb + " needs X Y";
    return parseWaitAt(step.arg, &name, p, &r) ? "" : "wait-at needs NAME X Y Z R";
}

int fightStep(const Step& step, PlayState* s, uint32_t waited, uint32_t limit, std::string* why,
              std::string* print) {
    const std::string& a = step.arg;
    if (step.verb == "actors") {
        *print = actorLines();
        return 1;
    }
    if (step.verb == "wait-at") {
        std::string name;
        float p[3], r = 0;
        parseWaitAt(a, &name, p, &r);
        if (const tThing* t = liveThing(name)) {
            const float dx = p[0] - t->pos.x, dy = p[1] - t->pos.y, dz = p[2] - t->pos.z;
            if (dx * dx + dy * dy + dz * dz <= r * r) return 1;
        }
    } else if (step.verb == "walk-out") {
        if (walkOut(a, s)) return 1;
    } else if (vxGUIRender_GetCurrentMenu()) {
        // A menu over the level takes the keys: the hand waits.
        releasePlayKeys(s);
    } else if (step.verb == "take") {
        const int r = take(a, s, why, print);
        if (r != 0) return r;
    } else if (step.verb == "melee") {
        const int r = melee(a, s, why);
        if (r != 0) return r;
    } else {
        const int r = activate(a, s);
        if (r < 0) {
            *why = "no local player for activate";
            return -1;
        }
        if (r > 0) {
            const tThing* t = localPlayer();
            char text[96];
            snprintf(text, sizeof text, "activated at %.1f %.1f", t->pos.x, t->pos.y);
            *print = text;
            return 1;
        }
    }
    if (waited > limit) {
        releasePlayKeys(s);
        *why = step.verb + " " + a + " passed " + std::to_string(limit / 1000) + " s";
        return -1;
    }
    return 0;
}

} // namespace gui
