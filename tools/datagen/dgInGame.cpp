/*
 * Supplies the in-game menus' content: menu and goal texts, a star picture and a script that keeps
 * a level's objectives. The two text functions take a list, append their own entries and hand it
 * back, so calls can be chained. The star is computed from angles and carries the GUI palette with
 * it. The script is only put together here, as symbols and source text, and its goal numbers tie
 * in with the goal texts through its `base` symbol.
 */
#include "dgInGame.h"

#include <cmath>

#include "dgGui.h"

namespace dg {

// The new entries go at the end and no key is checked, so one already in the list would appear
// twice. Each rank from 0 to 8 needs both its _L and its _D text.
std::vector<UniEntry> withInGameStrings(std::vector<UniEntry> entries) {
    const std::vector<UniEntry> own = {
        // The in-game menu.
        {"GUI_OBJECTIVES", 0, "Objectives"},
        {"GUI_MAP", 0, "Map"},
        {"GUI_ZARNPOWERS", 0, "Force powers"},
        {"GUI_RETURN_TO_GAME", 0, "Back to the game"},
        {"GUI_SAVE", 0, "Save"},
        {"GUI_RESTART", 0, "Restart"},
        {"GUI_ABORT", 0, "Abort"},
        {"GUI_RESTART_MISSION", 0, "Restart"},
        {"GUI_CONFIRM_RESTART", 0, "Start this level again from its beginning?"},
        {"GUI_ABORT_GAME", 0, "Abort"},
        {"GUI_CONFIRM_ABORT", 0, "Leave this game for the main menu?"},
        {"GUI_CONFIRM_ABORTCD", 0, "Leave this game? What is not saved is lost."},
        // The objectives and the tally.
        {"GUI_NO_OBJECTIVES", 0, "No objectives."},
        {"GUI_SECRETS_FOUND", 0, "Secrets found:"},
        {"GUI_NO_SECRETS", 0, "none here"},
        {"GUI_STARS_EARNED", 0, "Stars earned"},
        // The force ranks, light and dark.
        {"RANK_0_L", 0, "Recruit"},
        {"RANK_0_D", 0, "Brute"},
        {"RANK_1_L", 0, "Apprentice"},
        {"RANK_1_D", 0, "Thug"},
        {"RANK_2_L", 0, "Adept"},
        {"RANK_2_D", 0, "Raider"},
        {"RANK_3_L", 0, "Guardian"},
        {"RANK_3_D", 0, "Marauder"},
        {"RANK_4_L", 0, "Warden"},
        {"RANK_4_D", 0, "Reaver"},
        {"RANK_5_L", 0, "Knight"},
        {"RANK_5_D", 0, "Despoiler"},
        {"RANK_6_L", 0, "Sentinel"},
        {"RANK_6_D", 0, "Tyrant"},
        {"RANK_7_L", 0, "Master"},
        {"RANK_7_D", 0, "Dread Lord"},
        {"RANK_8_L", 0, "Grand Master"},
        {"RANK_8_D", 0, "Dark Sovereign"},
    };
    entries.insert(entries.end(), own.begin(), own.end());
    return entries;
}

// The numbers form two runs, 10 to 12 and 20 to 21. A script whose `base` is 10 has GOAL_00010 as
// its goal 0 and GOAL_00012 as its goal 2, so a run must stay unbroken.
std::vector<UniEntry> withGoalTexts(std::vector<UniEntry> entries) {
    const std::vector<UniEntry> own = {
        {"GOAL_00010", 0, "Find the way out of the hall."},
        {"GOAL_00011", 0, "Reach the store behind the court."},
        {"GOAL_00012", 0, "Find the landing above the court."},
        {"GOAL_00020", 0, "Face the fencer."},
        {"GOAL_00021", 0, "Reach the way out."},
    };
    entries.insert(entries.end(), own.begin(), own.end());
    return entries;
}

BmFile oneStarBitmap() {
    constexpr int kSide = 24;
    BmFile bm;
    bm.encoding = 1;
    bm.flags = 1 | 2;
    bm.width = bm.height = kSide;
    // The indices 215 and 223 used below have their colours only in this palette, so it travels
    // with the picture.
    bm.palette = guiPalette();
    BmFrame f{kSide, kSide, std::string((size_t)kSide * kSide, '\0')};
    // Five points: a pixel is inside when its distance from the centre is
    // within the radius the angle gives, between the inner and outer one.
    const double c = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = x - c, dy = y - c;
            const double r = std::sqrt(dx * dx + dy * dy);
            // With the arguments in this order the angle is 0 straight up and grows clockwise,
            // which puts one point at the top.
            const double a = std::atan2(dx, -dy);
            // t is 0 at a point and 1 midway between two: angle 0 gives 10.5, remainder 0.5, t =
            // 0; 36 degrees gives 11, remainder 0, t = 1. Adding 10.5 also keeps fmod's argument
            // positive, as the angle term goes down to -2.5.
            const double t = std::fabs(std::fmod(a * 5 / (2 * M_PI) + 10.5, 1.0) - 0.5) * 2;
            // The radius falls evenly from 11.5 at a point to 5 in a notch.
            const double edge = 5 + (11.5 - 5) * (1 - t);
            // The outer 1.5 pixels along the radius get the outline index, the rest the fill;
            // pixels beyond the edge stay 0.
            if (r <= edge) f.pixels[(size_t)y * kSide + x] = (char)(r > edge - 1.5 ? 215 : 223);
        }
    bm.frames = {f};
    return bm;
}

CogFile sampleObjectivesScript() {
    CogFile cog;
    // The code below uses these symbols by name, so renaming one means changing both. Sectors have
    // no default value, unlike the plain numbers, while player, i and found are marked local.
    cog.symbols = {
        {"int", "base", std::string("0"), {}},
        {"int", "goals", std::string("1"), {}},
        {"int", "bold", std::string("0"), {}},
        {"int", "secrets", std::string("0"), {}},
        {"sector", "reached", std::nullopt, {"mask=0x400"}},
        {"sector", "secret", std::nullopt, {"mask=0x400"}},
        {"sector", "exit", std::nullopt, {"mask=0x400"}},
        {"int", "stars", std::string("0"), {}},
        {"thing", "player", std::nullopt, {"local"}},
        {"int", "i", std::string("0"), {"local"}},
        {"int", "found", std::string("0"), {"local"}},
        {"message", "startup", std::nullopt, {}},
        {"message", "entered", std::nullopt, {}},
    };
    // Flag 1 shows a goal, 2 marks it done and 4 highlights it. A `bold` of 0 highlights nothing,
    // so goal 0 cannot be picked. `found` lets the secret count once, however often its sector is
    // entered, and feeds the stars: with stars = 2, leaving gives 3 after the secret and 2 without
    // it. Only the local player's entry counts.
    cog.code = "// The level's objectives: the first goal's text number, the goals\n"
               "// shown (the one numbered `bold` highlighted), the secrets there are.\n"
               "startup:\n"
               "    player = getlocalplayerthing();\n"
               "    setinv(player, 99, base);\n"
               "    setinv(player, 70, 0);\n"
               "    found = 0;\n"
               "    setinv(player, 71, secrets);\n"
               "    for (i = 0; i < 50; i = i + 1) setinv(player, 100 + i, 0);\n"
               "    for (i = 0; i < goals; i = i + 1) setgoalflags(player, i, 1);\n"
               "    if (bold > 0) setgoalflags(player, bold, 4);\n"
               "    return;\n"
               "entered:\n"
               "    if (getsourceref() != getlocalplayerthing()) return;\n"
               "    if (getsenderref() == reached) setgoalflags(player, 1, 2);\n"
               "    if (getsenderref() == secret && !found) {\n"
               "        found = 1;\n"
               "        setgoalflags(player, 2, 2);\n"
               "        setinv(player, 70, 1);\n"
               "    }\n"
               "    // The way out: the first goal done, the level's stars and one\n"
               "    // more for the secret earned.\n"
               "    if (getsenderref() == exit) {\n"
               "        setgoalflags(player, 0, 2);\n"
               "        setinv(player, 16, stars + found);\n"
               "    }\n"
               "    return;\n";
    return cog;
}

} // namespace dg
