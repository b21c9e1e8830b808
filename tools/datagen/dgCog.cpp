/*
 * Writes COG scripts as text, from fixed samples and from a random generator. A CogFile describes
 * a script in parts, and cogText turns it into a file of flags, a symbols section and a code
 * section, parts of which can be left out to make a damaged script. The random path runs a small
 * grammar whose methods call one another from statements down to single values, with a depth that
 * shrinks on the way. The samples are whole scripts, some of which work in pairs: the switch sends
 * a message the door answers, and the trap does the same with the alarm.
 */
#include "dgCog.h"

#include <cstdio>
#include <random>

#include "dgBytes.h"
#include "dgItems.h"

namespace dg {

std::string cogText(const CogFile& cog) {
    const char* eol = cog.crlf ? "\r\n" : "\n";
    std::string out = std::string("# COG script made by the project's data writer") + eol;
    // An absent flags value drops the line, while an empty string still writes "flags=" with
    // nothing behind it. The section words have switches of their own, so a missing header or end
    // can be made without touching the contents.
    if (cog.flags) out += "flags=" + *cog.flags + eol;
    if (cog.symbolsLine) out += std::string("symbols") + eol;
    for (const CogSymbol& s : cog.symbols) {
        out += s.type + "\t" + s.name;
        if (s.value) out += "=" + *s.value;
        for (const std::string& o : s.options) out += "\t" + o;
        out += eol;
    }
    for (const std::string& line : cog.extraSymbolLines) out += line + eol;
    if (cog.symbolsEnd) out += std::string("end") + eol;
    out += eol;
    if (cog.codeLine) out += std::string("code") + eol;
    // The code is copied with the line ends it already has: crlf governs only the lines built
    // here. A closing line end is added when the code lacks one, so that "end" starts a line of
    // its own. Empty code needs none, as the text before it is already at a line start.
    out += cog.code;
    if (!cog.code.empty() && cog.code.back() != '\n') out += eol;
    if (cog.codeEnd) out += std::string("end") + eol;
    return out;
}

int writeCog(const std::string& path, const CogFile& cog) {
    return writeFile(path, cogText(cog));
}

namespace {

// Every choice comes from the one generator, so one draw more or less anywhere changes the text
// after it for the same seed. lines counts what line() has written and is what cogRandomCode stops
// by.
struct CodeGen {
    std::mt19937 rng;
    std::string out;
    int lines = 0;

    int pick(int n) { return (int)(rng() % (uint32_t)n); }
    std::string var() { return "x" + std::to_string(pick(8)); }

    // Covers several ways of writing a number: decimal such as 812, hexadecimal 0x1F, octal 017,
    // fractions as 12.7, 12. and .5, and an exponent form such as 3e2. The octal case puts its own
    // 0 in front, so a drawn 8 comes out as 010.
    std::string number() {
        char buf[64];
        switch (pick(7)) {
        case 0:
            return std::to_string(pick(1000));
        case 1:
            snprintf(buf, sizeof buf, "0x%X", pick(0x10000));
            return buf;
        case 2:
            snprintf(buf, sizeof buf, "0%o", pick(512));
            return buf;
        case 3:
            snprintf(buf, sizeof buf, "%d.%d", pick(100), pick(100));
            return buf;
        case 4:
            snprintf(buf, sizeof buf, "%d.", pick(100));
            return buf;
        case 5:
            snprintf(buf, sizeof buf, ".%d", pick(1000));
            return buf;
        default:
            snprintf(buf, sizeof buf, "%de%d", 1 + pick(9), pick(4));
            return buf;
        }
    }

    std::string primary(int depth) {
        // At depth 0 the draw stops at 4, which rules out the bracketed expression and so ends the
        // recursion. Variables fill two of the cases and come up twice as often as numbers.
        switch (pick(depth > 0 ? 7 : 5)) {
        case 0:
        case 1:
            return var();
        case 2:
            return number();
        case 3:
            return pick(2) ? "\"text " + std::to_string(pick(99)) + "\"" : "\"say \\\"hi\\\"\"";
        case 4:
            return "'" + std::to_string(pick(9)) + " " + std::to_string(pick(9)) + ".5 -1'";
        default:
            return "(" + expr(depth - 1) + ")";
        }
    }

    std::string call(int depth) {
        // Arguments are built with assignment and not with expr, whose bare comma would read as
        // the start of another argument. They are one level shallower than the call, which bounds
        // how deep calls can nest.
        auto e = [&] { return assignment(depth - 1); };
        switch (pick(10)) {
        case 0:
            return "rand()";
        case 1:
            return "pow(" + e() + ", " + e() + ")";
        case 2:
            return "vectorlen(vectorset(" + e() + ", " + e() + ", " + e() + "))";
        case 3:
            return "bitset(" + e() + ", " + e() + ")";
        case 4:
            return "getparam(" + std::to_string(pick(5)) + ")";
        case 5:
            return "heapget(" + e() + ")";
        case 6:
            return "sin(" + e() + ")";
        case 7:
            return "vectorx(vectoradd(" + primary(0) + ", '1 2 3'))";
        case 8:
            return "getgametime()";
        default:
            return "returnex(" + e() + ")";
        }
    }

    std::string postfix(int depth) {
        if (depth <= 0) return primary(0);
        switch (pick(6)) {
        case 0:
            return call(depth);
        case 1:
            return var() + "[" + std::to_string(pick(3)) + "]";
        default:
            return primary(depth);
        }
    }

    std::string unary(int depth) {
        switch (pick(8)) {
        case 0:
            // A sign uses up a level, but the depth is held at 0. There a run of signs ends by
            // chance rather than by depth: a further one comes in a quarter of the draws.
            return "-" + unary(depth - 1 > 0 ? depth - 1 : 0);
        case 1:
            return "!" + unary(depth - 1 > 0 ? depth - 1 : 0);
        default:
            return postfix(depth);
        }
    }

    std::string binary(int depth) {
        static const char* const kOps[] = {
            "*", "/", "%", "+", "-", "<", ">", "<=", ">=", "==", "!=", "&", "^", "|", "&&", "||"};
        if (depth <= 0 || pick(3) == 0) return unary(depth);
        // Both sides go in without brackets, so the precedence of the language and not the order
        // of building decides the grouping: "x1 + x2" extended with "* x3" reads as x1 plus the
        // product. The 16 has to match the number of operators in kOps.
        return binary(depth - 1) + " " + kOps[pick(16)] + " " + unary(depth - 1);
    }

    std::string assignment(int depth) {
        if (depth > 0 && pick(4) == 0) return var() + " = " + assignment(depth - 1);
        return binary(depth);
    }

    std::string expr(int depth) {
        // A comma list grows on its left side, one item a level, so a depth of 2 allows at most
        // three items outside brackets.
        if (depth > 0 && pick(6) == 0) return expr(depth - 1) + ", " + assignment(depth - 1);
        return assignment(depth);
    }

    void line(int indent, const std::string& text) {
        out += std::string((size_t)indent * 4, ' ') + text + "\n";
        ++lines;
    }

    void statement(int indent, int depth) {
        // Drawn before the case is known, also when no condition is used. Moving it into the cases
        // that need it would change the scripts made from a given seed.
        std::string c = expr(2);
        // At depth 0 just the three assignment cases are left, so bodies stop nesting. Conditions
        // and jumps are random, and a loop in the result may therefore never end when it is run.
        switch (depth > 0 ? pick(16) : pick(3)) {
        case 0:
        case 1:
        case 2:
            line(indent, var() + " = " + expr(3) + ";");
            break;
        case 3:
            line(indent, "if (" + c + ")");
            statement(indent + 1, depth - 1);
            break;
        case 4:
            line(indent, "if (" + c + ")");
            statement(indent + 1, depth - 1);
            line(indent, "else");
            statement(indent + 1, depth - 1);
            break;
        case 5:
            line(indent, "while (" + c + ")");
            statement(indent + 1, depth - 1);
            break;
        case 6:
            line(indent, "do");
            statement(indent + 1, depth - 1);
            line(indent, "while (" + c + ");");
            break;
        case 7: {
            std::string v = var();
            line(indent, "for (" + v + " = 0; " + v + " < " + std::to_string(pick(5)) + "; " + v +
                             " = " + v + " + 1)");
            statement(indent + 1, depth - 1);
            break;
        }
        case 8:
            line(indent, "{");
            for (int i = pick(3); i >= 0; --i) statement(indent + 1, depth - 1);
            line(indent, "}");
            break;
        case 9:
            line(indent, pick(2) ? "{ }" : ";");
            break;
        case 10:
            // The labels come from the same four names as the jumps below, lab0 to lab3, and a
            // name can turn up more than once in a script.
            line(indent, "lab" + std::to_string(pick(4)) + ":");
            statement(indent, depth - 1);
            break;
        case 11:
            line(indent, "goto lab" + std::to_string(pick(4)) + ";");
            break;
        case 12:
            line(indent, "call lab" + std::to_string(pick(4)) + ";");
            break;
        case 13:
            line(indent, pick(2) ? "return;" : "stop;");
            break;
        case 14:
            line(indent, "{ heapnew(" + std::to_string(1 + pick(4)) + "); heapset(" +
                             std::to_string(pick(5)) + ", " + expr(1) + "); }");
            break;
        default:
            line(indent, call(2) + ";");
            break;
        }
    }
};

} // namespace

// statements is a target for lines, not for statements: the loop checks it between statements, so
// the last one may run past it, and the closing return adds another line. Labels count as well. A
// target of zero or less gives the closing return alone.
std::string cogRandomCode(uint32_t seed, int statements, const std::vector<std::string>& messages) {
    CodeGen g{std::mt19937(seed), {}, 0};
    size_t nextMessage = 0;
    // The share of lines for each message: 100 lines for 4 messages give 100 / 4 + 1 = 26. A small
    // target can be used up before each message has its handler: with 1 line and 4 messages just
    // the first is written.
    int perHandler = messages.empty() ? statements : statements / (int)messages.size() + 1;
    // Starts full so that the first message label comes before any statement.
    int sinceLabel = perHandler;
    for (int lab = 0; g.lines < statements; ++lab) {
        if (sinceLabel >= perHandler && nextMessage < messages.size()) {
            // Closes the handler before, which would otherwise run on into the next one.
            if (nextMessage > 0) g.line(0, "return;");
            g.line(0, messages[nextMessage++] + ":");
            sinceLabel = 0;
        }
        // Rounds 4, 13, 22 and 31 give lab0, lab1, lab2 and lab3, and round 40 starts over with
        // lab0. This puts jump targets at the top level, apart from the ones statement makes.
        if (lab % 9 == 4) g.line(0, "lab" + std::to_string(lab % 4) + ":");
        int before = g.lines;
        g.statement(1, 3);
        sinceLabel += g.lines - before;
    }
    g.line(0, "return;");
    return g.out;
}

CogFile cogRandomScript(uint32_t seed, int statements) {
    CogFile f;
    f.flags = "0x40";
    f.symbols = {
        {"thing", "door", std::string("12"), {"linkid=2", "mask=0x404", "desc=the_door"}},
        {"surface", "wall", std::nullopt, {"nolink"}},
        {"sector", "room", std::string("3"), {"local"}},
        {"sound", "creak", std::string("creak.wav"), {}},
        {"template", "bolt", std::string("+bolt"), {}},
        {"model", "shape", std::nullopt, {}},
        {"keyframe", "swing", std::nullopt, {}},
        {"cog", "master", std::nullopt, {}},
        {"material", "skin", std::nullopt, {}},
        {"ai", "brain", std::nullopt, {}},
        {"flex", "speed", std::string("2.5"), {}},
        {"float", "ratio", std::nullopt, {"local"}},
        {"int", "count", std::string("7"), {}},
        {"vector", "offset", std::string("(1/2/3)"), {"local"}},
        {"message", "startup", std::nullopt, {}},
        {"message", "activated", std::nullopt, {}},
        {"message", "pulse", std::nullopt, {}},
        {"message", "user0", std::nullopt, {}},
    };
    // These names have to match the message symbols above. The generated code itself uses the
    // variables x0 to x7, none of which is declared as a symbol.
    f.code = cogRandomCode(seed, statements, {"startup", "activated", "pulse", "user0"});
    return f;
}

std::vector<std::pair<std::string, CogFile>> sampleCogScripts() {
    CogFile door;
    door.symbols = {
        {"thing", "door", std::nullopt, {"linkid=1"}},
        {"sound", "movesnd", std::string("stepmetal.wav"), {"local"}},
        {"flex", "speed", std::string("8.0"), {}},
        {"flex", "waittime", std::string("3.0"), {}},
        {"int", "isopen", std::string("0"), {"local"}},
        {"message", "activated", std::nullopt, {}},
        {"message", "user0", std::nullopt, {}},
        {"message", "arrived", std::nullopt, {}},
        {"message", "timer", std::nullopt, {}},
    };
    // isopen stays 1 for the whole cycle, from the first use until the door is shut again. arrived
    // comes at both ends of the travel: at frame 1 it starts the wait of 3.0, at frame 0 it clears
    // isopen. A use while the door is closing is therefore ignored.
    door.code = "// A door that opens when used, or when a switch tells it, and closes\n"
                "// again after a wait.\n"
                "activated:\n"
                "user0:\n"
                "    if (isopen) return;\n"
                "    isopen = 1;\n"
                "    playsoundthing(movesnd, door, 1.0, -1, -1, 0);\n"
                "    movetoframe(door, 1, speed);\n"
                "    return;\n"
                "arrived:\n"
                "    if (getcurframe(door) == 1) settimer(waittime);\n"
                "    else isopen = 0;\n"
                "    return;\n"
                "timer:\n"
                "    movetoframe(door, 0, speed);\n"
                "    return;\n";

    CogFile sw;
    sw.symbols = {
        {"surface", "button", std::nullopt, {"linkid=1"}},
        {"cog", "target", std::nullopt, {}},
        {"int", "pressed", std::string("0"), {"local"}},
        {"message", "activated", std::nullopt, {}},
        {"message", "startup", std::nullopt, {}},
    };
    // pressed is cleared last, after the sleep, so a second press during the 1.5 seconds is
    // dropped and cannot send user0 twice.
    sw.code = "// A switch: lit while it tells its target, then dark again.\n"
              "startup:\n"
              "    pressed = 0;\n"
              "    return;\n"
              "activated:\n"
              "    if (pressed) return;\n"
              "    pressed = 1;\n"
              "    setwallcel(button, 1);\n"
              "    sendmessage(target, user0);\n"
              "    sleep(1.5);\n"
              "    setwallcel(button, 0);\n"
              "    pressed = 0;\n"
              "    return;\n";

    CogFile trap;
    trap.flags = "0x40";
    trap.symbols = {
        {"sector", "pit", std::nullopt, {"mask=0x405"}},
        {"flex", "damage", std::string("2.0"), {}},
        {"int", "victim", std::nullopt, {"local"}},
        {"int", "pulses", std::string("0"), {"local"}},
        {"message", "entered", std::nullopt, {}},
        {"message", "pulse", std::nullopt, {}},
    };
    trap.symbols.insert(trap.symbols.begin() + 1, {"cog", "alarm", std::nullopt, {}});
    // The count rises before the test: pulses 1 to 6 hurt by 2.0 each, 12 in all, and the seventh
    // turns the pulse off. Another entry resets both the victim and the count, so the newcomer
    // gets the full six.
    trap.code = "// A trap: whoever enters the sector is hurt at every pulse, six times,\n"
                "// and the alarm goes off.\n"
                "entered:\n"
                "    victim = getsourceref();\n"
                "    pulses = 0;\n"
                "    setpulse(0.5);\n"
                "    sendmessage(alarm, user1);\n"
                "    return;\n"
                "pulse:\n"
                "    pulses = pulses + 1;\n"
                "    if (pulses > 6) setpulse(0);\n"
                "    else damagething(victim, damage, 1, victim);\n"
                "    return;\n";

    CogFile alarm;
    alarm.symbols = {
        {"sector", "pit", std::nullopt, {"nolink"}},
        {"sound", "siren", std::string("alarm.wav"), {"local"}},
        {"flex", "length", std::string("3.0"), {}},
        {"int", "effect", std::string("-1"), {"local"}},
        {"int", "channel", std::string("-1"), {"local"}},
        {"vector", "tint", std::nullopt, {"local"}},
        {"message", "user1", std::nullopt, {}},
        {"message", "timer", std::nullopt, {}},
    };
    // effect doubles as the busy mark, with -1 for idle. The early return matters for the tint: a
    // second user1 during the alarm would otherwise save the red tint as the original, and timer
    // would then put red back.
    alarm.code = "// An alarm: the screen flashes red, the pit glows red and a siren\n"
                 "// sounds there; all of it is undone when the time is up.\n"
                 "user1:\n"
                 "    if (effect != -1) return;\n"
                 "    effect = newcoloreffect(1, 0, 0, 0.5, 0, 0, 48, 0, 0, 1.0);\n"
                 "    tint = getsectortint(pit);\n"
                 "    setsectortint(pit, '1 0.2 0.2');\n"
                 "    channel = playsoundpos(siren, getsectorcenter(pit), 1.0, 10, 60, 0x1);\n"
                 "    settimer(length);\n"
                 "    return;\n"
                 "timer:\n"
                 "    freecoloreffect(effect);\n"
                 "    effect = -1;\n"
                 "    setsectortint(pit, tint);\n"
                 "    stopsound(channel, 0.5);\n"
                 "    return;\n";

    CogFile ambience;
    ambience.symbols = {
        {"sector", "hall", std::nullopt, {"nolink"}},
        {"sector", "court", std::nullopt, {"nolink"}},
        {"surface", "conveyor", std::nullopt, {"nolink"}},
        {"sound", "hum", std::string("hum.wav"), {"local"}},
        {"flex", "flicker", std::string("0.1"), {}},
        {"message", "startup", std::nullopt, {}},
        {"message", "pulse", std::nullopt, {}},
    };
    // flicker is used both as the pulse interval and as the last argument of sectorlight, so a new
    // value changes the two together.
    ambience.code = "// The level's ambience: music, the court's hum, the hall's flickering\n"
                    "// light, the clouds over the court and the store's conveyor.\n"
                    "startup:\n"
                    "    playsong(2, 3, 2);\n"
                    "    setmusicvol(0.8);\n"
                    "    sectorsound(court, hum, 0.4);\n"
                    "    slideceilingsky(0.3, 0.15);\n"
                    "    slidewall(conveyor, '1 0 0', 4);\n"
                    "    setpulse(flicker);\n"
                    "    return;\n"
                    "pulse:\n"
                    "    // A new level each pulse, reached as the next pulse comes.\n"
                    "    sectorlight(hall, 0.1 + rand() * 0.5, flicker);\n"
                    "    return;\n";

    CogFile actions;
    actions.symbols = {
        {"sector", "room", std::nullopt, {"mask=0x400"}},
        {"int", "inroom", std::string("0"), {"local"}},
        {"message", "startup", std::nullopt, {}},
        {"message", "entered", std::nullopt, {}},
        {"message", "exited", std::nullopt, {}},
        {"message", "playeraction", std::nullopt, {}},
    };
    // Both room messages compare the source with the local player, so other things passing through
    // leave inroom alone. playeraction gives 0 back only for parameter 0 inside the room and sets
    // no result otherwise.
    actions.code = "// The level's player actions: no jumping in the room.\n"
                   "startup:\n"
                   "    inroom = 0;\n"
                   "    setactioncog(getselfcog(), 0x1);\n"
                   "    return;\n"
                   "entered:\n"
                   "    if (getsourceref() == getlocalplayerthing()) inroom = 1;\n"
                   "    return;\n"
                   "exited:\n"
                   "    if (getsourceref() == getlocalplayerthing()) inroom = 0;\n"
                   "    return;\n"
                   "playeraction:\n"
                   "    if (getparam(0) == 0 && inroom) returnex(0);\n"
                   "    return;\n";

    CogFile bolter;
    bolter.symbols = {
        {"template", "projectile", std::string("bolt"), {"local"}},
        {"template", "flash", std::string("muzzle"), {"local"}},
        {"sound", "firesound", std::string("fire.wav"), {"local"}},
        {"model", "view", std::string("bolterview.3do"), {"local"}},
        {"keyframe", "kick", std::string("bolterkick.key"), {"local"}},
        {"int", "player", std::nullopt, {"local"}},
        {"int", "mode", std::nullopt, {"local"}},
        {"message", "autoselect", std::nullopt, {}},
        {"message", "selected", std::nullopt, {}},
        {"message", "activated", std::nullopt, {}},
        {"message", "deactivated", std::nullopt, {}},
        {"message", "fire", std::nullopt, {}},
    };
    // The weapon number is spliced in from sampleWeaponNumber while the text is built, so the
    // script follows the item data. player is set in selected and again in activated, and fire and
    // deactivated rely on it. autoselect answers -1 to stand aside and 400 as its rank when the
    // bolter is held.
    bolter.code =
        "// A weapon bin's script: the bolter in hand; the activation fires a bolt\n"
        "// as the trigger goes down, then one every 0.4 s while it is held, each\n"
        "// with a flash at the muzzle and a kick of the hand.\n"
        "autoselect:\n"
        "    // Offered only while the player holds it.\n"
        "    if (getinv(getsourceref(), 1) < 1) returnex(-1);\n"
        "    else returnex(400);\n"
        "    return;\n"
        "selected:\n"
        "    player = getsourceref();\n"
        "    setcurweapon(player, " +
        std::to_string(sampleWeaponNumber(1)) +
        ");\n"
        "    vxsetpovmodel(player, view);\n"
        "    return;\n"
        "activated:\n"
        "    player = getsourceref();\n"
        "    mode = getsenderref();\n"
        "    activateweapon(player, 0.4, mode);\n"
        "    return;\n"
        "fire:\n"
        "    // From the muzzle of the bolter in view, the eye 0.85 over the\n"
        "    // body's centre. Auto aim turns it to a body near the crosshair,\n"
        "    // 8 degrees to either side and 30 up or down: a figure's sphere\n"
        "    // lies at its hips, below the line from the eye, so that a shot\n"
        "    // along the view at a face in the crosshair passes over it. The\n"
        "    // same holds for another player in a network game (0x40).\n"
        "    fireprojectile(player, projectile, firesound, 8, '0.07 0.3 0.784', '0 0 0', 1.0,"
        " 0x60, 60, 16);\n"
        "    fireprojectile(player, flash, -1, -1, '0.07 0.3 0.784', '0 0 0', 1.0, 0, 0, 0);\n"
        "    vxplaypovkey(player, kick, 1, 0x20);\n"
        "    return;\n"
        "deactivated:\n"
        "    deactivateweapon(player, getsenderref());\n"
        "    return;\n";
    CogFile lift;
    lift.symbols = {
        {"thing", "lift", std::nullopt, {"nolink"}},
        {"surface", "lower", std::nullopt, {"linkid=1"}},
        {"surface", "upper", std::nullopt, {"linkid=2"}},
        {"flex", "speed", std::string("5.0"), {}},
        {"int", "moving", std::string("0"), {"local"}},
        {"int", "button", std::nullopt, {"local"}},
        {"message", "activated", std::nullopt, {}},
    };
    // 1 - getcurframe flips between frames 0 and 1, so one handler serves both switches. A single
    // button variable is enough because moving turns away other presses until the lift has stopped
    // and the lit switch is dark again.
    lift.code = "// A lift between two floors: either call switch sends it to the other,\n"
                "// lit while the lift travels.\n"
                "activated:\n"
                "    if (moving) return;\n"
                "    moving = 1;\n"
                "    button = getsenderref();\n"
                "    setwallcel(button, 1);\n"
                "    movetoframe(lift, 1 - getcurframe(lift), speed);\n"
                "    waitforstop(lift);\n"
                "    setwallcel(button, 0);\n"
                "    moving = 0;\n"
                "    return;\n";

    CogFile teleport;
    teleport.symbols = {
        {"thing", "pad", std::nullopt, {"linkid=1"}},
        {"thing", "dest", std::nullopt, {"nolink"}},
        {"template", "burst", std::string("burst"), {}},
        {"int", "who", std::nullopt, {"local"}},
        {"message", "touched", std::nullopt, {}},
    };
    // The type test lets only things of type 10 through, so anything else on the pad is left where
    // it is. The bursts are placed at pad and dest, not at the traveller.
    teleport.code = "// A pad that takes a player who touches it to its destination, in a\n"
                    "// burst of sparks at both ends.\n"
                    "touched:\n"
                    "    who = getsourceref();\n"
                    "    if (getthingtype(who) != 10) return;\n"
                    "    creatething(burst, pad);\n"
                    "    teleportthing(who, dest);\n"
                    "    creatething(burst, dest);\n"
                    "    return;\n";

    CogFile spawner;
    spawner.symbols = {
        {"thing", "spot", std::nullopt, {"nolink"}},
        {"template", "crate", std::string("crate"), {}},
        {"int", "made", std::string("0"), {"local"}},
        {"int", "box", std::nullopt, {"local"}},
        {"message", "startup", std::nullopt, {}},
        {"message", "timer", std::nullopt, {}},
    };
    // made runs through 0, 1 and 2, which gives first velocity components of -1.5, 0 and 1.5. The
    // timer is set again after each crate but the third, and that ends the sequence.
    spawner.code = "// Three crates drop at the spot, two seconds apart, thrown apart.\n"
                   "startup:\n"
                   "    made = 0;\n"
                   "    settimer(2.0);\n"
                   "    return;\n"
                   "timer:\n"
                   "    box = createthingatpos(crate, getthingsector(spot), getthingpos(spot),\n"
                   "                           getthinglvec(spot));\n"
                   "    setthingvel(box, vectorset((made - 1) * 1.5, 0, 0));\n"
                   "    made = made + 1;\n"
                   "    if (made < 3) settimer(2.0);\n"
                   "    return;\n";

    CogFile medkit;
    medkit.symbols = {
        {"message", "touched", std::nullopt, {}},
        {"message", "taken", std::nullopt, {}},
    };
    // The healing sits in taken and not in touched, so it follows the item being taken and not the
    // mere contact.
    medkit.code = "// A medkit: whoever touches it takes it and is healed.\n"
                  "touched:\n"
                  "    takeitem(getsenderref(), getsourceref());\n"
                  "    return;\n"
                  "taken:\n"
                  "    healthing(getsourceref(), 25);\n"
                  "    return;\n";
    // The player's arms as the level starts: both weapons and ten
    // thermals, and the best of them current at once, so that the level's
    // autosave, which a death goes back to, holds it drawn.
    CogFile arms;
    arms.symbols = {
        {"thing", "player", std::nullopt, {"local"}},
        {"int", "weapon", std::nullopt, {"local"}},
        {"message", "startup", std::nullopt, {}},
    };
    // Bin 11 is only ever raised to ten, so a player who arrives with more keeps them. The weapon
    // bins are filled before autoselectweapon is called, since a script such as the bolter's
    // answers -1 while its bin is empty.
    arms.code = "// The player's weapons as the level starts, the best of them drawn.\n"
                "startup:\n"
                "    player = getlocalplayerthing();\n"
                "    setinv(player, 1, 1);\n"
                "    setinvavailable(player, 1, 1);\n"
                "    setinv(player, 2, 1);\n"
                "    setinvavailable(player, 2, 1);\n"
                "    if (getinv(player, 11) < 10) setinv(player, 11, 10);\n"
                "    // Drawn through its own script, which puts it in hand next frame,\n"
                "    // and current at once.\n"
                "    weapon = autoselectweapon(player, 1);\n"
                "    selectweapon(player, weapon);\n"
                "    setcurweapon(player, weapon);\n"
                "    return;\n";
    return {{"door.cog", door},         {"switch.cog", sw},         {"trap.cog", trap},
            {"alarm.cog", alarm},       {"ambience.cog", ambience}, {"lift.cog", lift},
            {"teleport.cog", teleport}, {"spawner.cog", spawner},   {"medkit.cog", medkit},
            {"actions.cog", actions},   {"bolter.cog", bolter},     {"arms.cog", arms}};
}

CogFile sampleSentryScript() {
    CogFile f;
    f.symbols = {
        {"thing", "sentry", std::nullopt, {}},
        {"int", "point", std::string("0"), {"local"}},
        {"message", "startup", std::nullopt, {}},
        {"message", "arrived", std::nullopt, {}},
    };
    // point switches between 0 and 1 through 1 - point. It is set to 1 first, so the walk begins
    // towards the second path point. The mode test drops arrivals without bit 0x4, which keeps
    // moves outside the search from changing point.
    f.code = "// A sentry: awake from the start, it walks between its two path points\n"
             "// while it searches; after a fight it walks home and goes on from there.\n"
             "startup:\n"
             "    aiclearmode(sentry, 0x1000);\n"
             "    point = 1;\n"
             "    aisetmoveframe(sentry, point);\n"
             "    return;\n"
             "arrived:\n"
             "    if ((aigetmode(sentry) & 0x4) == 0) return;\n"
             "    point = 1 - point;\n"
             "    aisetmoveframe(sentry, point);\n"
             "    return;\n";
    return f;
}

} // namespace dg
