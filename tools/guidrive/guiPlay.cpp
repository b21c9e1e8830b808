/*
 * Plays a level from a script by reading the game's state and pressing keys until what a step asks
 * for has come about. checkPlayStep vets a step's argument at parse time; playStep is then called
 * pass after pass with the same PlayState until it returns something other than 0, and parses the
 * argument again without looking at the outcome. PlayState records which keys are down, so keys
 * that stay down between passes go through setKey, and a step has to let them go when it ends.
 * Menu and fight verbs are handed on to their own functions.
 */
#include "guiPlay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdString.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxMode.h"
#include "guiFight.h"
#include "guiMenuText.h"
#include "guiScript.h"

namespace gui {

namespace {

// Within this many degrees the player looks at a point.
constexpr float kFaceDegrees = 6.0f;
// Fighting, the arrows turn towards a thing this far off the view.
constexpr float kAimDegrees = 3.0f;
// Walking, the arrows steer once the point is this far off the view.
constexpr float kSteerDegrees = 12.0f;

// A slot counts as live when it is in use, is not a corpse and carries neither the dead nor the
// removal flag. Testing the removal flag lets wait-gone and attack see a thing as gone as soon as
// it is flagged, before its slot is freed.
bool alive(const tThing& t) {
    return t.type != THING_FREE && t.type != THING_CORPSE &&
           !(t.flags & (THINGF_DEAD | THINGF_REMOVE));
}

} // namespace

tThing* localPlayer() {
    const tPlayerValues* p = veskServices_Players();
    tThing* t = p ? p->localThing : nullptr;
    if (!t && veskWorld_pCurWorld) t = veskWorld_pCurWorld->playerThing;
    return t;
}

tThing* liveThing(const std::string& name) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return nullptr;
    // lastThing is the index of the last slot, not a count, hence the <=. Names must match
    // exactly, upper and lower case included.
    for (int32_t i = 0; i <= w->lastThing; ++i)
        if (alive(w->things[i]) && name == w->things[i].name) return &w->things[i];
    return nullptr;
}

float bearing(const tThing* t, float x, float y) {
    const float dx = x - t->pos.x, dy = y - t->pos.y;
    const float want = std::atan2(dy, dx);
    const float have = std::atan2(t->orient.forward.y, t->orient.forward.x);
    // The raw difference can reach almost 360 degrees either way, so it is brought back into -180
    // to 180 to give the shorter turn. Wanting 170 while facing -170 gives 340, which becomes -20:
    // a small turn to the right. Height plays no part in it.
    float d = (want - have) * 180.0f / 3.14159265f;
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

bool parseNameDegrees(const std::string& arg, std::string* name, float* degrees) {
    std::istringstream in(arg);
    std::string rest;
    if (!(in >> *name)) return false;
    if (in >> *degrees) return !(in >> rest) && *degrees > 0.0f;
    // With "Bob" alone the stream is already at its end, so the number read leaves *degrees at the
    // caller's default. Clearing the failure lets the last read tell nothing left from a stray
    // word: "Bob" passes, "Bob x" does not.
    in.clear();
    return !(in >> rest);
}

// Steps call this in every pass with the state they want. An event goes out only on a change, so a
// key wanted down for fifty passes is pressed once, and releasing a key that is not held pushes
// nothing.
void setKey(bool* held, bool want, const char* name) {
    if (*held == want) return;
    pushKeyDown(name, want);
    *held = want;
}

namespace {

bool thingLeft(const std::string& name) {
    return liveThing(name) != nullptr;
}

// The players in the game: the active slots.
int activePlayers() {
    int n = 0;
    for (const tPlayerInfo& p : veskPlayer_aSlots) n += (p.flags & PLAYERSLOT_ACTIVE) != 0;
    return n;
}

bool holds(float value, const std::string& op, float n) {
    if (op == "<") return value < n;
    if (op == "<=") return value <= n;
    // Values are compared unrounded, while the health step prints them rounded down: 99.5 shows as
    // "health 99" yet fails "= 99" and passes "> 99".
    if (op == "=") return value == n;
    if (op == ">=") return value >= n;
    if (op == ">") return value > n;
    return false;
}

bool parseCompare(const std::string& arg, std::string* op, float* n) {
    std::istringstream in(arg);
    std::string rest;
    // The operator is read as a whole word, so it needs a space after it: "< 50" is accepted,
    // "<50" is refused.
    if (!(in >> *op >> *n) || (in >> rest)) return false;
    return *op == "<" || *op == "<=" || *op == "=" || *op == ">=" || *op == ">";
}

// X Y and, when `radius` is given, an optional R.
bool parsePoint(const std::string& arg, float* x, float* y, float* radius) {
    // A missing third number leaves *radius as the caller set it, so "3 4" keeps the caller's
    // default while "3 4 0" is refused.
    std::istringstream in(arg);
    std::string rest;
    if (!(in >> *x >> *y)) return false;
    if (radius && (in >> *radius)) return !(in >> rest) && *radius > 0.0f;
    in.clear();
    return !(in >> rest);
}

// The arrows held to turn towards the point: true once it lies within
// `within` degrees, with both arrows released.
bool steer(PlayState* s, const tThing* t, float x, float y, float within) {
    // With `within` at 6, a bearing of 10 holds Left, -10 holds Right and 6 itself holds neither.
    // The two tests exclude each other, so both arrows are not held at once, and a turn that
    // overshoots swaps them in a single call.
    const float d = bearing(t, x, y);
    const bool turnLeft = d > within, turnRight = d < -within;
    setKey(&s->left, turnLeft, "Left");
    setKey(&s->right, turnRight, "Right");
    return !turnLeft && !turnRight;
}

const tPlayerInfo* localSlot() {
    const tPlayerValues* v = veskServices_Players();
    // The slot number is checked at both ends before it indexes the array. Callers treat null as
    // not there yet and keep waiting.
    if (!v || v->localSlot < 0 || v->localSlot >= VESKPLAYER_MAX_SLOTS) return nullptr;
    return &veskPlayer_aSlots[v->localSlot];
}

// This is not the opposite of alive(): a free slot, or a thing flagged for removal but not dead,
// is neither.
bool dead(const tThing* t) {
    return (t->flags & THINGF_DEAD) || t->type == THING_CORPSE;
}

// The thing of the player of that name in the game, or null.
const tThing* playerNamed(const std::string& name) {
    for (const tPlayerInfo& p : veskPlayer_aSlots) {
        if (!(p.flags & PLAYERSLOT_ACTIVE) || !p.thing) continue;
        char text[64];
        // Slots hold wide names, so each is narrowed before it is compared with the script's text.
        // The first active slot that matches and has a thing wins.
        stdString_WideToChar(text, p.name, sizeof text);
        if (name == text) return p.thing;
    }
    return nullptr;
}

std::string scoreLines() {
    const tPlayerValues* v = veskServices_Players();
    const int n = v ? v->numSlots : 0;
    std::string out;
    // The loop stops at the game's slot count and at the array's size, whichever comes first.
    // Lines are joined by newlines with none at the end, so the caller can print the result as one
    // text.
    for (int i = 0; i < n && i < VESKPLAYER_MAX_SLOTS; ++i) {
        const tPlayerInfo& p = veskPlayer_aSlots[i];
        if (!(p.flags & PLAYERSLOT_ACTIVE)) continue;
        char name[64], line[160];
        stdString_WideToChar(name, p.name, sizeof name);
        snprintf(line, sizeof line, "score %s %d kills %d killed %d", name, p.score, p.kills,
                 p.killed);
        out += (out.empty() ? "" : "\n") + std::string(line);
    }
    return out;
}

} // namespace

bool isPlayVerb(const std::string& verb) {
    static const char* const kVerbs[] = {
        "health",           "wait-health",  "wait-gone", "face",       "walk-to",
        "console",          "wait-players", "where",     "weapon",     "world",
        "walk-into",        "wait-near",    "attack",    "wait-kills", "wait-dead",
        "fire-until-kills", "respawn",      "scores",    "face-player"};
    for (const char* v : kVerbs)
        if (verb == v) return true;
    return isMenuTextVerb(verb) || isFightVerb(verb);
}

std::string checkPlayStep(const Step& step) {
    const std::string& v = step.verb;
    if (isMenuTextVerb(v)) return checkMenuTextStep(step);
    if (isFightVerb(v)) return checkFightStep(step);
    std::string op;
    float n = 0, x = 0, y = 0, r = 0;
    if (v == "health")
        return step.arg.empty() || parseCompare(step.arg, &op, &n) ? ""
                                                                   : "health takes OP N or nothing";
    if (v == "wait-health") return parseCompare(step.arg, &op, &n) ? "" : "wait-health needs OP N";
    if (v == "wait-players") {
        char* end = nullptr;
        const long count = strtol(step.arg.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so *end is 0 only when the whole
        // argument was a number: "2" passes, "2x" does not.
        return !step.arg.empty() && end && *end == 0 && count >= 1 && count <= VESKPLAYER_MAX_SLOTS
                   ? ""
                   : "wait-players needs a number of players";
    }
    if (v == "face") return parsePoint(step.arg, &x, &y, &r) ? "" : "face needs X Y [D]";
    if (v == "face-player") {
        std::string name;
        return parseNameDegrees(step.arg, &name, &r) ? "" : "face-player needs NAME [D]";
    }
    if (v == "wait-kills" || v == "fire-until-kills") {
        char* end = nullptr;
        const long k = strtol(step.arg.c_str(), &end, 10);
        return !step.arg.empty() && *end == 0 && k >= 0 && k <= 100 ? "" : v + " needs N";
    }
    if (v == "wait-dead" || v == "respawn" || v == "scores")
        return step.arg.empty() ? "" : v + " takes nothing";
    if (v == "walk-to") return parsePoint(step.arg, &x, &y, &r) ? "" : "walk-to needs X Y [R]";
    if (v == "weapon") {
        char* end = nullptr;
        if (!step.arg.empty()) (void)strtol(step.arg.c_str(), &end, 10);
        return step.arg.empty() || (end && *end == 0) ? "" : "weapon takes N or nothing";
    }
    if (v == "world") return step.arg == "stop" || step.arg == "go" ? "" : "world takes stop or go";
    std::string name;
    if (v == "walk-into") {
        std::istringstream in(step.arg);
        long ms = 0;
        std::string rest;
        return (in >> x >> y >> ms) && ms > 0 && !(in >> rest) ? "" : "walk-into needs X Y MS";
    }
    if (v == "wait-near") {
        std::istringstream in(step.arg);
        std::string rest;
        return (in >> name >> x >> y >> r) && r > 0.0f && !(in >> rest)
                   ? ""
                   : "wait-near needs NAME X Y R";
    }
    // The verbs that get this far are console, wait-gone, where and attack. They take free text,
    // so being present is all that is asked of it.
    if (step.arg.empty()) return v + " needs an argument";
    return "";
}

void releasePlayKeys(PlayState* s) {
    setKey(&s->left, false, "Left");
    setKey(&s->right, false, "Right");
    setKey(&s->up, false, "Up");
    setKey(&s->fire, false, "Left Ctrl");
}

// Verbs that finish in one pass return from their own branch. A waiting verb returns 1 once its
// condition holds and otherwise falls through to the limit check at the end, which turns the pass
// into 0 or a failure. A branch that returns nothing therefore means "ask again next pass".
int playStep(const Step& step, PlayState* s, uint32_t waited, uint32_t limit, std::string* why,
             std::string* print) {
    const std::string& v = step.verb;
    const std::string& a = step.arg;
    if (isMenuTextVerb(v)) return menuTextStep(step, why, print);
    if (isFightVerb(v)) return fightStep(step, s, waited, limit, why, print);
    if (v == "console") {
        // The console gets a writable, null-terminated copy, so the step's own argument stays as
        // parsed.
        std::vector<char> line(a.begin(), a.end());
        line.push_back(0);
        veskConsole_Execute(line.data());
        return 1;
    }
    if (v == "where") {
        char text[160];
        if (const tThing* t = liveThing(a))
            snprintf(text, sizeof text, "%s at %.1f %.1f %.1f", a.c_str(), t->pos.x, t->pos.y,
                     t->pos.z);
        else
            snprintf(text, sizeof text, "%s gone", a.c_str());
        *print = text;
        return 1;
    }
    if (v == "world") {
        // The mode machine's own hold of the world (a network client's wait
        // for the others uses it too): the world update is skipped whole.
        vxMode_state.waiting = a == "stop";
        return 1;
    }
    if (v == "weapon") {
        const tPlayerInfo* local = veskPlayer_pLocal;
        if (!local) {
            *why = "no local player for weapon";
            return -1;
        }
        *print = "weapon " + std::to_string(local->curWeapon);
        if (a.empty() || std::to_string(local->curWeapon) == a) return 1;
        *why = *print + ", not " + a;
        return -1;
    }
    if (v == "wait-gone") {
        if (!thingLeft(a)) return 1;
    } else if (v == "wait-near") {
        std::istringstream in(a);
        std::string name;
        float x = 0, y = 0, r = 0;
        in >> name >> x >> y >> r;
        if (const tThing* t = liveThing(name)) {
            const float dx = x - t->pos.x, dy = y - t->pos.y;
            // Comparing squares avoids the root: an offset of 3 and 4 gives 25, which is just
            // inside an R of 5. Only the distance on the level's plane counts, so a thing far
            // above or below still matches.
            if (dx * dx + dy * dy <= r * r) return 1;
        }
    } else if (v == "wait-players") {
        if (activePlayers() == atoi(a.c_str())) return 1;
    } else if (vxGUIRender_GetCurrentMenu() &&
               (v == "face" || v == "face-player" || v == "walk-to" || v == "fire-until-kills" ||
                v == "respawn")) {
        // A menu over the level (a joiner's wait for the host) would take
        // the keys: the player's hand waits until it has gone.
        releasePlayKeys(s);
    } else if (v == "scores") {
        *print = scoreLines();
        return 1;
    } else {
        tThing* t = localPlayer();
        // The verbs below read the player's thing, so its absence fails the step at once instead
        // of being waited out.
        if (!t) {
            *why = "no local player for " + v;
            return -1;
        }
        const float health = t->typeInfo.actor.health;
        std::string op;
        // r starts at walk-to's default, which parsePoint leaves alone when the step names no
        // radius.
        float n = 0, x = 0, y = 0, r = 0.3f;
        if (v == "health") {
            char text[48], place[64];
            // *print is filled before any comparison, so the actual health is reported even when
            // the step then fails.
            snprintf(text, sizeof text, "health %d", (int)std::floor(health));
            snprintf(place, sizeof place, " at %.1f %.1f", t->pos.x, t->pos.y);
            *print = std::string(text) + place;
            if (a.empty()) return 1;
            parseCompare(a, &op, &n);
            if (holds(health, op, n)) return 1;
            *why = std::string(text) + ", not " + a;
            return -1;
        }
        const tPlayerInfo* slot = localSlot();
        if (v == "wait-health") {
            parseCompare(a, &op, &n);
            if (holds(health, op, n)) return 1;
        } else if (v == "wait-kills") {
            // Without a local slot there are no kills to compare, and the step goes on waiting
            // until the limit.
            if (slot && slot->kills >= atoi(a.c_str())) return 1;
        } else if (v == "wait-dead") {
            if (dead(t)) return 1;
        } else if (v == "fire-until-kills") {
            if (slot && slot->kills >= atoi(a.c_str())) {
                setKey(&s->fire, false, "Left Ctrl");
                return 1;
            }
            // A dead player lets go of fire, and the key goes down again in the first pass that
            // finds the player alive. The step therefore carries on across a death without
            // pressing Space itself, which is left to respawn.
            setKey(&s->fire, !dead(t), "Left Ctrl");
        } else if (v == "respawn") {
            // Both the dead state and the health are asked, so a thing no longer marked dead but
            // still at zero health does not yet count as respawned.
            if (!dead(t) && health > 0.0f) {
                char text[64];
                snprintf(text, sizeof text, "respawned at %.1f %.1f", t->pos.x, t->pos.y);
                *print = text;
                return 1;
            }
            // The offer comes a while after the death; a press before it
            // does nothing, so Space goes down again every 300 ms.
            if (!s->started || waited - s->lastPress >= 300) {
                s->started = true;
                s->lastPress = waited;
                pushKey("Space");
            }
        } else if (v == "face-player") {
            std::string name;
            float within = kFaceDegrees;
            parseNameDegrees(a, &name, &within);
            const tThing* other = playerNamed(name);
            // Only a thing moved by physics has a turning speed to read; one moved in another way
            // counts as still.
            const bool still = t->moveType != MOVE_PHYSICS ||
                               std::fabs(t->moveInfo.physics.angularVelocity.y) < 10.0f;
            // steer has to stand before `still` in this test. The other way round, a turning
            // player would skip it and the arrow would stay down. A player who is not in the game
            // yet is waited for.
            if (other && steer(s, t, other->pos.x, other->pos.y, within) && still) return 1;
        } else if (v == "face") {
            // Done once it looks there and has stopped turning: a turn
            // goes on a little after the arrow is let go.
            float within = kFaceDegrees;
            parsePoint(a, &x, &y, &within);
            const bool still = t->moveType != MOVE_PHYSICS ||
                               std::fabs(t->moveInfo.physics.angularVelocity.y) < 10.0f;
            // steer comes first here too, so the arrows are updated in every pass, even while the
            // player is still turning.
            if (steer(s, t, x, y, within) && still) return 1;
        } else if (v == "walk-to") {
            parsePoint(a, &x, &y, &r);
            const float dx = x - t->pos.x, dy = y - t->pos.y;
            // Arriving lets go of Up as well as the arrows; otherwise the player would walk on
            // into the next step.
            if (dx * dx + dy * dy <= r * r) {
                releasePlayKeys(s);
                return 1;
            }
            // Turned well away from the point, it turns before it walks on.
            steer(s, t, x, y, kSteerDegrees);
            // Together with the steering angle of 12 this gives three cases: 5 degrees off, it
            // just walks; 40 off, it walks and turns; 90 off, it stands and turns.
            setKey(&s->up, std::fabs(bearing(t, x, y)) < 60.0f, "Up");
        } else if (v == "walk-into") {
            // Up held towards a point it does not reach (beyond a wall)
            // for the game time given, kept facing it so that it does not
            // slide.
            std::istringstream in(a);
            long ms = 0;
            in >> x >> y >> ms;
            // The time is the game's clock, while the limit at the end of this function runs on
            // `waited`. A game clock that stands still therefore ends in a failure, not in an
            // endless push. The cast holds because checkPlayStep demands a positive MS.
            if (s->clock.look() >= (uint32_t)ms) {
                releasePlayKeys(s);
                return 1;
            }
            steer(s, t, x, y, kFaceDegrees);
            // The angle is narrower than walk-to's 60, so the push begins only when the player is
            // roughly facing the point.
            setKey(&s->up, std::fabs(bearing(t, x, y)) < 30.0f, "Up");
        } else if (v == "attack") {
            // Turned to the thing, the fire key held while it is in the
            // sights, until the thing is gone.
            const tThing* foe = liveThing(a);
            // The thing is looked up by name in every pass, so when one dies the next live one of
            // that name becomes the target. The step ends when the lookup finds none.
            if (!foe) {
                releasePlayKeys(s);
                return 1;
            }
            // Fired only while the thing's body covers the line of sight.
            const float dx = foe->pos.x - t->pos.x, dy = foe->pos.y - t->pos.y;
            // Half the angle the body fills, taking 0.8 of its size as the radius. A thing of size
            // 1 at distance 8 covers about 5.7 degrees to each side, at distance 40 about 1.1.
            const float covers =
                std::atan2(0.8f * foe->size, std::sqrt(dx * dx + dy * dy)) * 180.0f / 3.14159265f;
            // Near things are aimed at to within 3 degrees. Far ones need the smaller covering
            // angle, or the turning would stop before the thing was in the line of fire.
            steer(s, t, foe->pos.x, foe->pos.y, std::fmin(kAimDegrees, covers));
            // Fire may go down while the turn is still under way: at distance 8 it starts below
            // 5.7 degrees and the arrows work on down to 3.
            setKey(&s->fire, std::fabs(bearing(t, foe->pos.x, foe->pos.y)) < covers, "Left Ctrl");
        }
    }
    // Reached when no branch has returned. The conditions were tested first, so one that comes
    // true in a late pass still succeeds. The keys are let go here because a failed step gets no
    // further pass in which to do it.
    if (waited > limit) {
        releasePlayKeys(s);
        *why = v + " " + a + " passed " + std::to_string(limit / 1000) + " s";
        return -1;
    }
    return 0;
}

} // namespace gui
