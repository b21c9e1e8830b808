// The message lines, the cheats, the chat line in command mode and console
// lines read from a pipe, over the sample level in a display in memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Engine/veskCamera.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskStrings.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdString.h"
#include "HudFixture.h"
#include "Main/vxDevConsole.h"
#include "Main/vxEpisode.h"
#include "Main/vxHud.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"

namespace {

// Turns a message's wide text into bytes so the tests can compare it with plain strings. The
// buffer has the size the console uses for a line's text, and the same size goes to the converter
// as the limit.
std::string narrow(const char16_t* text) {
    char out[VXDEVCONSOLE_TEXT_SIZE];
    stdString_WideToChar(out, text, VXDEVCONSOLE_TEXT_SIZE);
    return out;
}

// Each test starts with the sample level freshly opened and works on the global console, engine
// and episode state. Tests that set the multiplayer flag or point vxEpisode_cur at their own
// entries put these back before they end.
class vxDevConsoleTest : public game::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        open();
    }
    // Copies the texts out in list order, oldest first, so a result kept in a test does not change
    // when later messages move or remove lines. The count comes from the same call as the pointer
    // and bounds the loop.
    static std::vector<std::string> lines() {
        int n = 0;
        const tMessageLine* l = vxDevConsole_GetLines(&n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(narrow(l[i].text));
        return out;
    }
    static int count() {
        int n = 0;
        vxDevConsole_GetLines(&n);
        return n;
    }
};

TEST_F(vxDevConsoleTest, SixMessagesKeepTheLastFiveWhichLeaveASecondApart) {
    for (const char16_t* t : {u"ONE", u"TWO", u"THREE", u"FOUR", u"FIVE", u"SIX"})
        vxDevConsole_AddMessage(t);
    EXPECT_EQ(lines(), (std::vector<std::string>{"TWO", "THREE", "FOUR", "FIVE", "SIX"}));
    // The clock is read before the draw, and every leaving time below counts from this value.
    const uint32_t shown = fake::g_clock;
    vxGame_Draw();
    for (int left = 5; left >= 0; --left) {
        // With five lines left the next one goes at shown + 5000, with four at shown + 6000, and
        // the last at shown + 9000. The pass for 0 looks at shown + 10000, when the list is
        // already empty.
        const uint32_t gone = shown + 5000 + 1000 * (5 - left);
        // One millisecond early nothing more may leave; the second call, at the exact time, must
        // take one line and no more.
        fake::g_clock = gone - 1;
        vxDevConsole_ExpireMessages();
        EXPECT_EQ(count(), left) << "just before " << gone - shown << " ms";
        fake::g_clock = gone;
        vxDevConsole_ExpireMessages();
        // The last pass starts with no lines, so the expected count stops at 0 instead of going to
        // -1.
        EXPECT_EQ(count(), left - 1 < 0 ? 0 : left - 1);
    }
}

TEST_F(vxDevConsoleTest, AnIdLineStaysInPlaceUntilRemoved) {
    vxDevConsole_SetMessage(VXMSG_STATS, u"60.000");
    vxDevConsole_AddMessage(u"PLAIN");
    // The id is already in the list, so its text is replaced where it stands. It stays ahead of
    // PLAIN and no second line appears.
    vxDevConsole_SetMessage(VXMSG_STATS, u"59.000");
    EXPECT_EQ(lines(), (std::vector<std::string>{"59.000", "PLAIN"}));
    vxGame_Draw();
    fake::g_clock += 60000;
    // The test does not call vxDevConsole_ExpireMessages here: drawing the game alone must drop
    // the plain line once its time is over.
    vxGame_Draw();
    EXPECT_EQ(lines(), (std::vector<std::string>{"59.000"}));
    // Plain lines push out plain lines, never the permanent one...
    for (int i = 0; i < 6; ++i) vxDevConsole_AddMessage(u"MORE");
    // The list is full with the permanent line and four of the six MORE lines.
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(lines()[0], "59.000");
    // ... unless every line is permanent: then line 0 goes.
    vxDevConsole_ExpireMessages();
    for (int id = 1; id <= 5; ++id) vxDevConsole_SetMessage(200 + id, u"FIXED");
    EXPECT_EQ(count(), 5);
    // Removing an id that is no longer listed must leave the other lines alone.
    vxDevConsole_RemoveMessage(VXMSG_STATS);
    vxDevConsole_ExpireMessages();
    EXPECT_EQ(count(), 5) << "already pushed out";
    for (int id = 1; id <= 5; ++id) vxDevConsole_RemoveMessage(200 + id);
    // The count is read after an expire pass, so the test holds whether a removal takes effect at
    // once or only in that pass.
    vxDevConsole_ExpireMessages();
    EXPECT_EQ(count(), 0);
}

TEST_F(vxDevConsoleTest, AWideTextBreaksIntoAtMostThreeLines) {
    std::u16string text;
    // 400 times five characters gives 2000, far more than three lines hold; what does not fit adds
    // no further line.
    for (int i = 0; i < 400; ++i) text += u"WORD ";
    vxDevConsole_AddMessage(text.c_str());
    ASSERT_EQ(count(), VXDEVCONSOLE_MAX_PIECES);
    // Each piece begins with a whole word, so a break neither cuts a word nor carries its space to
    // the next line.
    for (const std::string& l : lines()) EXPECT_EQ(l.substr(0, 5), "WORD ");
    vxDevConsole_AddMessage(u"SHORT");
    // Pieces count as lines of their own: three from the long text and one more make four of the
    // five places.
    EXPECT_EQ(count(), 4);
    vxGame_Draw(); // drawn into the buffer and onto the screen
}

TEST_F(vxDevConsoleTest, CheatsMatchInAnyCaseAndDoNothingInMultiplayer) {
    player->typeInfo.actor.health = 10;
    veskInventory_SetBinAmount(player, 60, 0);
    EXPECT_EQ(vxDevConsole_RunCheat("MENDALL"), 1);
    EXPECT_FLOAT_EQ(player->typeInfo.actor.health, player->typeInfo.actor.maxHealth);
    EXPECT_FLOAT_EQ(veskInventory_GetBinAmount(player, 60), 200.0f);

    const char* const words[] = {"sleepwalk",  "featherfall", "ironhide",    "hopskip",
                                 "pullcord",   "molasses",    "stepstone",   "doorsopen",
                                 "fullquiver", "deeppockets", "stormcaller", "climbhigher",
                                 "mendall",    "wideeyes",    "wellspring",  "waypost"};
    veskMain_state.submodeFlags |= ENGINE_SUBMODE_MULTIPLAYER;
    player->typeInfo.actor.health = 10;
    const uint32_t map = veskMain_state.mapModeFlags;
    // The result says that the word was recognised, not that it did something, so it is 1 even
    // where multiplayer blocks the effect.
    for (const char* w : words) EXPECT_EQ(vxDevConsole_RunCheat(w), 1) << w;
    EXPECT_FLOAT_EQ(player->typeInfo.actor.health, 10.0f);
    EXPECT_EQ(veskMain_state.mapModeFlags, map);
    veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_MULTIPLAYER;

    // Only the whole word matches: one letter too few or one character too many is no cheat, and
    // neither is an empty or blank line.
    for (const char* w : {"", "   ", "mendal", "mendall2", "heal"})
        EXPECT_EQ(vxDevConsole_RunCheat(w), 0) << '"' << w << '"';
    // Leading blanks are skipped and the comma ends the word, so the rest of the line does not
    // spoil the match.
    EXPECT_EQ(vxDevConsole_RunCheat("  wideeyes, and more"), 1);
    // The cheat flips the two bits of 0x42 instead of setting them, so the expected value is built
    // from the flags as they were.
    EXPECT_EQ(veskMain_state.mapModeFlags, map ^ 0x42);

    // The transform undoes from the first character on.
    char code[] = "mendall";
    // The text is changed in place, which is why it sits in an array and not in a string literal.
    vxDevConsole_ScrambleCode(code);
    EXPECT_STRNE(code, "mendall");
}

// What each of the sixteen cheats does, in a single-player game without
// developer mode: the toggles set with "on" and clear with "off" and tell
// the state under the cheat's name; the bins take the amounts named.
TEST_F(vxDevConsoleTest, EveryCheatHasItsEffect) {
    ASSERT_EQ(veskWorld_pCurWorld->playerThing, player);
    ASSERT_EQ(veskMain_state.debugModeFlags & ENGINE_DEBUG_DEVELOPER, 0u);
    // Gives every bin the limits 0 and 1000 and no script, so that amounts such as 500 are not cut
    // down and no cog reacts to a change.
    for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin)
        veskInventory_DefineBin(bin, nullptr, "bin", 0, 1000, 0);
    // Returns the newest line after the cheat. A cheat that shows nothing would give back an older
    // line, so the result is compared only for cheats that report.
    const auto run = [](const char* line) {
        EXPECT_EQ(vxDevConsole_RunCheat(line), 1) << line;
        return lines().empty() ? std::string() : lines().back();
    };
    const auto bin = [&](int b) { return veskInventory_GetBinAmount(player, b); };

    // Disable AI, Invul and Slowmo.
    uint32_t& debug = veskMain_state.debugModeFlags;
    uint32_t& actor = player->typeInfo.actor.typeFlags;
    const struct {
        const char* word;
        const char* name;
        uint32_t* flags;
        uint32_t bit;
    } toggles[] = {{"sleepwalk", "Disable AI", &debug, 0x1},
                   {"ironhide", "Invul", &actor, 0x8},
                   {"molasses", "Slowmo", &debug, 0x400}};
    for (const auto& t : toggles) {
        const std::string word = t.word;
        const std::string name = t.name;
        EXPECT_EQ(run((word + " on").c_str()), name + " is on.");
        EXPECT_EQ(*t.flags & t.bit, t.bit) << word;
        EXPECT_EQ(run(t.word), name + " is on.") << "alone it only tells";
        EXPECT_EQ(*t.flags & t.bit, t.bit) << word;
        EXPECT_EQ(run((word + " off").c_str()), name + " is off.");
        EXPECT_EQ(*t.flags & t.bit, 0u) << word;
    }

    // Flying: off gravity and back.
    uint32_t& physics = player->moveInfo.physics.flags;
    ASSERT_EQ(player->moveType, MOVE_PHYSICS);
    // Starts from a known state, with gravity on and 0x2000 clear. This cheat takes no "on" or
    // "off": each call swaps the two bits, and the masks below check both together.
    physics = (physics | PHYSICS_GRAVITY) & ~0x2000u;
    EXPECT_EQ(run("featherfall"), narrow(veskStrings_Get("FLYING_ON")));
    EXPECT_EQ(physics & (0x2000u | PHYSICS_GRAVITY), 0x2000u);
    EXPECT_EQ(run("featherfall"), narrow(veskStrings_Get("FLYING_OFF")));
    EXPECT_EQ(physics & (0x2000u | PHYSICS_GRAVITY), (uint32_t)PHYSICS_GRAVITY);

    // Warp to three numbers inside the level, then back to player start 1.
    const tVector3 to = {player->pos.x + 0.5f, player->pos.y, player->pos.z};
    // The target's sector is looked up first, both to prove that the point lies inside the level
    // and to compare it with the player's sector after the warp.
    tSector* there = veskSector_FindAtPos(veskWorld_pCurWorld, &to);
    ASSERT_NE(there, nullptr);
    run("hopskip 1 2");
    EXPECT_NE(player->pos.x, to.x) << "two numbers move nobody";
    char line[96];
    // The comparisons below are exact, so the coordinates must survive being printed with six
    // decimals and read back.
    snprintf(line, sizeof line, "hopskip %.6f %.6f %.6f", (double)to.x, (double)to.y, (double)to.z);
    run(line);
    EXPECT_EQ(player->pos.x, to.x);
    EXPECT_EQ(player->pos.y, to.y);
    EXPECT_EQ(player->pos.z, to.z);
    EXPECT_EQ(player->sector, there);
    // The start places are the players layer's own.
    const tPlayerServices standIn = veskServices_cur.players;
    veskPlayer_FillServices(&veskServices_cur.players);
    const tVector3 start = veskPlayer_aSlots[0].startPlace.pos;
    // If both places had the same x, the check after the warp would pass even when the player had
    // not moved.
    ASSERT_NE(start.x, to.x);
    run("stepstone 1");
    veskServices_cur.players = standIn;
    EXPECT_EQ(player->pos.x, start.x);
    EXPECT_EQ(player->pos.y, start.y);

    // Activate: "activated" to the bin's script from nobody, the bin's
    // number, with the player as the source.
    static std::vector<std::string> told;
    // The replacement sendMessage captures nothing, so the list it writes to has to be static, and
    // it is emptied here because a static outlives one run of the test.
    told.clear();
    const auto sendMessage = veskServices_cur.script.sendMessage;
    veskServices_cur.script.sendMessage = [](tCog*, int m, int sk, int s, int ok, int o, int) {
        char text[64];
        snprintf(text, sizeof text, "%d %d:%d %d:%d", m, sk, s, ok, o);
        told.push_back(text);
    };
    tCog script{};
    veskInventory_DefineBin(42, &script, "item", 0, 1000, 0);
    veskInventory_SetAvailable(player, 42, 1);
    run("pullcord 42");
    veskServices_cur.script.sendMessage = sendMessage;
    ASSERT_EQ(told.size(), 1u);
    // Read as message 1, sender kind 0 with value 42, then source kind 3 with the player's index.
    EXPECT_EQ(told[0], "1 0:42 3:" + std::to_string(player->index));
    // The script is a local of this test, so bin 42 must stop pointing to it. "deeppockets" also
    // fills this bin further down.
    veskInventory_DefineBin(42, nullptr, "bin", 0, 1000, 0);

    // Weapons and their ammunition.
    EXPECT_EQ(run("fullquiver"), "GAME_ALLWEAPONS");
    for (int b : {122, 123, 140, 126, 127, 129, 131, 132, 133, 135, 137, 138})
        EXPECT_EQ(bin(b), 1.0f) << b;
    for (int b : {124, 128, 130, 134, 13, 14, 15, 90, 91}) EXPECT_EQ(bin(b), 100.0f) << b;
    for (int b : {11, 12, 92}) EXPECT_EQ(bin(b), 500.0f) << b;
    // Bin 125 lies between bins that are filled and must stay empty: the cheat picks single bins,
    // not a range.
    EXPECT_EQ(bin(125), 0.0f);

    // Items: bins 40 to 57, nine of the first.
    EXPECT_EQ(run("deeppockets"), "GAME_ALLITEMS");
    for (int b = 40; b <= 57; ++b) {
        EXPECT_EQ(veskInventory_IsAvailable(player, b), 1) << b;
        EXPECT_EQ(bin(b), b == 40 ? 9.0f : 1.0f) << b;
    }
    EXPECT_EQ(bin(58), 0.0f);

    // Every force power at level 4, rank 8.
    EXPECT_EQ(run("stormcaller"), "GAME_UBERZARN");
    EXPECT_EQ(bin(20), 8.0f);
    // 50 for each of the 8 ranks gives 400, in place of the 100 that "fullquiver" left in this
    // bin.
    EXPECT_EQ(bin(14), 400.0f);
    for (int b : {19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 33, 34, 35, 36, 37, 38, 39}) {
        EXPECT_EQ(veskInventory_IsAvailable(player, b), 1) << b;
        EXPECT_EQ(bin(b), 4.0f) << b;
    }
    for (int b : {30, 32}) EXPECT_EQ(bin(b), 0.0f) << b;

    // Level up: 1, 2, 3, 4 and 1 again; the rank twice that, the force 50
    // for each rank.
    for (int b = 19; b <= 39; ++b) veskInventory_SetBinAmount(player, b, 0);
    // The powers were just emptied, so the first call gives level 1. After level 4 the next call
    // wraps round to 1.
    for (float level : {1.0f, 2.0f, 3.0f, 4.0f, 1.0f}) {
        EXPECT_EQ(run("climbhigher"), "GAME_LEVELUP");
        EXPECT_EQ(bin(20), 2 * level);
        // At level 3 the rank is 6 and the force 6 * 50 = 300, which is 100 times the level.
        EXPECT_EQ(bin(14), 100 * level);
        for (int b : {21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 33, 34})
            EXPECT_EQ(bin(b), level) << b;
        // "stormcaller" fills these three bins, but levelling up leaves them alone.
        for (int b : {19, 35, 39}) EXPECT_EQ(bin(b), 0.0f) << b;
    }

    // Heal, the map and the force.
    player->typeInfo.actor.health = 1;
    veskInventory_SetBinAmount(player, 60, 0);
    EXPECT_EQ(run("mendall"), "GAME_HEAL");
    EXPECT_EQ(player->typeInfo.actor.health, player->typeInfo.actor.maxHealth);
    EXPECT_EQ(bin(60), 200.0f);
    const uint32_t map = veskMain_state.mapModeFlags;
    EXPECT_EQ(run("wideeyes"), "GAME_ALLMAP");
    EXPECT_EQ(veskMain_state.mapModeFlags, map ^ 0x42);
    veskInventory_SetBinAmount(player, 14, 0);
    EXPECT_EQ(run("wellspring"), "GAME_MANA");
    // The last level up left the rank at 2, for which 50 a rank would give 100. This cheat gives
    // 400 whatever the rank.
    EXPECT_EQ(bin(14), 400.0f);

    // The level ends won, and the episode goes on by its success entry.
    tEpisodeEntry entries[] = {
        {10, 1, 1, VXEPISODE_LEVEL, "level1.vxl", {}, 20, 30},
        {20, 1, 2, VXEPISODE_LEVEL, "level2.vxl", {}, 30, 30},
        {30, 1, 3, VXEPISODE_LEVEL, "level3.vxl", {}, -1, -1},
    };
    vxEpisode_cur = {1, 3, 0, entries};
    run("doorsopen");
    // Entry 10 names 20 for success and 30 for failure. Index 1 is entry 20, so the level counted
    // as won; a loss would have led to index 2.
    EXPECT_EQ(vxEpisode_cur.current, 1);
    EXPECT_EQ(vxMode_state.pending, 1);
    EXPECT_EQ(vxMode_state.next, VXMODE_LEVEL_END);
    // The entries are a local array, so the episode must let go of them before the test returns.
    vxEpisode_cur = {};
}

// Go to a level: the episode's first entry with the number starts, whatever
// comes between; a number no entry has, no number, or no episode change
// nothing.
TEST_F(vxDevConsoleTest, GoToLevelStartsTheFirstEntryOfTheLevel) {
    tEpisodeEntry entries[] = {
        {5, 1, 1, VXEPISODE_CUTSCENE, "open.san", {}, 10, 10},
        {10, 1, 1, VXEPISODE_LEVEL, "level1.vxl", {}, 30, 30},
        {30, 1, 2, VXEPISODE_DECISION, "choice", {}, 40, 40},
        {40, 1, 2, VXEPISODE_LEVEL, "level2.vxl", {}, 50, 50},
        {50, 1, 3, VXEPISODE_LEVEL, "level3.vxl", {}, -1, -1},
    };
    for (const char* line : {"waypost 3", "waypost", "waypost three"}) {
        vxDevConsole_RunCheat(line);
        EXPECT_EQ(vxMode_state.pending, 0) << "no episode: " << line;
    }
    // The current entry starts at 1, so a search that finds nothing can be seen to leave it there.
    vxEpisode_cur = {1, 5, 1, entries};
    for (const char* line : {"waypost 9", "waypost", "waypost three"}) {
        EXPECT_EQ(vxDevConsole_RunCheat(line), 1) << line;
        EXPECT_EQ(vxMode_state.pending, 0) << line;
        EXPECT_EQ(vxEpisode_cur.current, 1) << line;
    }
    vxDevConsole_RunCheat("waypost 3");
    // The entry at index 4 is the only one with level 3, and the cutscene, the decision and the
    // levels before it are passed over.
    EXPECT_EQ(vxEpisode_cur.current, 4);
    EXPECT_EQ(vxMode_state.pending, 1);
    EXPECT_EQ(vxMode_state.next, VXMODE_PLAY);
    EXPECT_STREQ(vxMode_state.levelName, "level3.vxl");
    vxDevConsole_RunCheat("waypost 2");
    // Levels 2 are at index 2 and 3, and the first is a decision, so the game goes there and not
    // to level2.vxl. The current entry was 4, so the search also reaches entries behind it.
    EXPECT_EQ(vxEpisode_cur.current, 2);
    EXPECT_EQ(vxMode_state.next, VXMODE_DECISION);
    vxEpisode_cur = {};
}

TEST_F(vxDevConsoleTest, TheCommandLineRunsACheatOrACommand) {
    vxHud_OpenChat();
    EXPECT_EQ(vxHud_IsChatOpen(), 1);
    int mode = 0;
    vxHud_GetChatText(&mode);
    EXPECT_EQ(mode, VXHUD_CHAT_COMMAND);
    // The backspace takes the wrong "z" away again before the "s" is typed.
    for (char c : std::string("wideeyez\bs")) vxHud_ChatChar(c);
    EXPECT_STREQ(vxHud_GetChatText(nullptr), "wideeyes");
    const std::vector<std::string> shown = lines();
    ASSERT_FALSE(shown.empty());
    // The text being typed is itself shown as the newest message line.
    EXPECT_NE(shown.back().find("wideeyes"), std::string::npos);
    const uint32_t map = veskMain_state.mapModeFlags;
    // Return closes the line and runs it; the changed map flags show that it went to the cheats.
    vxHud_ChatChar('\r');
    EXPECT_EQ(vxHud_IsChatOpen(), 0);
    EXPECT_EQ(veskMain_state.mapModeFlags, map ^ 0x42);

    vxHud_OpenChat();
    // This word is no cheat, so the same line passes it on as a console command.
    for (char c : std::string("version\r")) vxHud_ChatChar(c);
    EXPECT_EQ(lines().back(), "Talvane v1.0  Jan 16 1998 15:11:16");
}

TEST_F(vxDevConsoleTest, LinesFromAPipeRunAndTheEndOfInputStopsOnlyTheReading) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string input = "version\nnosuchcommand\r\n\n";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), (ssize_t)input.size());
    // With the writing end closed, the reader meets the end of input after the last line instead
    // of waiting for more.
    close(fds[1]);
    // The three are "version", "nosuchcommand" and the empty line, which is counted although it
    // shows nothing.
    EXPECT_EQ(veskConsole_PollFile(fds[0], vxDevConsole_RunLine), 3);
    const std::vector<std::string> shown = lines();
    // Two lines with text give an echo and an answer each. The carriage return is dropped, or the
    // third line would not match.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], ">version");
    EXPECT_EQ(shown[1], "Talvane v1.0  Jan 16 1998 15:11:16");
    EXPECT_EQ(shown[2], ">nosuchcommand");
    EXPECT_NE(shown[3], "") << "the console's own message for an unknown command";
    // At the end of input a poll finds no lines and returns at once.
    EXPECT_EQ(veskConsole_PollFile(fds[0], vxDevConsole_RunLine), 0);
    close(fds[0]);
    vxGame_Draw(); // the game goes on
    EXPECT_EQ(vxGame_IsOpen(), 1);
}

} // namespace

namespace {

// In a network game the line goes to the other players: a digit and '='
// define a taunt, a digit alone sends it, and an undefined one sends
// nothing and says so.
TEST_F(vxDevConsoleTest, TheChatLineDefinesAndExpandsTaunts) {
    veskMain_state.submodeFlags |= ENGINE_SUBMODE_MULTIPLAYER;
    // Return closes the chat line, so it has to be opened anew for each text.
    const auto say = [](const std::string& text) {
        vxHud_OpenChat();
        for (char c : text + "\r") vxHud_ChatChar(c);
    };
    say("3=over here");
    EXPECT_STREQ(vxPlayer_GetTaunt(3), "over here");
    EXPECT_EQ(lines().back(), "TAUNT_DEFINED"); // the key: no string table here
    // The blanks around the digit are ignored, so this sends taunt 3 and is not taken as ordinary
    // text.
    say("  3  ");
    EXPECT_EQ(lines().back(), "HUD_YOUSAY");
    say("7");
    EXPECT_EQ(lines().back(), "TAUNT_UNDEFINED");
    const int shown = count();
    say("hello all");
    EXPECT_EQ(lines().back(), "HUD_YOUSAY");
    // One more line is added, which the count can show only while fewer than five are up; a full
    // list would drop one and stay at five.
    EXPECT_EQ(count(), shown + 1);
    say("g: 7"); // a private message whose taunt is undefined: not echoed
    EXPECT_EQ(lines().back(), "TAUNT_UNDEFINED");
    // A null text makes the taunt undefined again.
    vxPlayer_SetTaunt(3, nullptr);
    veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_MULTIPLAYER;
}

} // namespace
