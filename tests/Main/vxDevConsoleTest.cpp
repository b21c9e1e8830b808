// The message lines, the cheats, the chat line in command mode and console
// lines read from a pipe, over the sample level in a display in memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Engine/veskCamera.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdString.h"
#include "HudFixture.h"
#include "Main/vxDevConsole.h"
#include "Main/vxHud.h"
#include "Main/vxPlayer.h"

namespace {

std::string narrow(const char16_t* text) {
    char out[VXDEVCONSOLE_TEXT_SIZE];
    stdString_WideToChar(out, text, VXDEVCONSOLE_TEXT_SIZE);
    return out;
}

class vxDevConsoleTest : public game::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        open();
    }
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
    const uint32_t shown = fake::g_clock;
    vxGame_Draw();
    for (int left = 5; left >= 0; --left) {
        const uint32_t gone = shown + 5000 + 1000 * (5 - left);
        fake::g_clock = gone - 1;
        vxDevConsole_ExpireMessages();
        EXPECT_EQ(count(), left) << "just before " << gone - shown << " ms";
        fake::g_clock = gone;
        vxDevConsole_ExpireMessages();
        EXPECT_EQ(count(), left - 1 < 0 ? 0 : left - 1);
    }
}

TEST_F(vxDevConsoleTest, AnIdLineStaysInPlaceUntilRemoved) {
    vxDevConsole_SetMessage(VXMSG_STATS, u"60.000");
    vxDevConsole_AddMessage(u"PLAIN");
    vxDevConsole_SetMessage(VXMSG_STATS, u"59.000");
    EXPECT_EQ(lines(), (std::vector<std::string>{"59.000", "PLAIN"}));
    vxGame_Draw();
    fake::g_clock += 60000;
    vxGame_Draw();
    EXPECT_EQ(lines(), (std::vector<std::string>{"59.000"}));
    // Plain lines push out plain lines, never the permanent one...
    for (int i = 0; i < 6; ++i) vxDevConsole_AddMessage(u"MORE");
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(lines()[0], "59.000");
    // ... unless every line is permanent: then line 0 goes.
    vxDevConsole_ExpireMessages();
    for (int id = 1; id <= 5; ++id) vxDevConsole_SetMessage(200 + id, u"FIXED");
    EXPECT_EQ(count(), 5);
    vxDevConsole_RemoveMessage(VXMSG_STATS);
    vxDevConsole_ExpireMessages();
    EXPECT_EQ(count(), 5) << "already pushed out";
    for (int id = 1; id <= 5; ++id) vxDevConsole_RemoveMessage(200 + id);
    vxDevConsole_ExpireMessages();
    EXPECT_EQ(count(), 0);
}

TEST_F(vxDevConsoleTest, AWideTextBreaksIntoAtMostThreeLines) {
    std::u16string text;
    for (int i = 0; i < 400; ++i) text += u"WORD ";
    vxDevConsole_AddMessage(text.c_str());
    ASSERT_EQ(count(), VXDEVCONSOLE_MAX_PIECES);
    for (const std::string& l : lines()) EXPECT_EQ(l.substr(0, 5), "WORD ");
    vxDevConsole_AddMessage(u"SHORT");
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
    for (const char* w : words) EXPECT_EQ(vxDevConsole_RunCheat(w), 1) << w;
    EXPECT_FLOAT_EQ(player->typeInfo.actor.health, 10.0f);
    EXPECT_EQ(veskMain_state.mapModeFlags, map);
    veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_MULTIPLAYER;

    for (const char* w : {"", "   ", "mendal", "mendall2", "heal"})
        EXPECT_EQ(vxDevConsole_RunCheat(w), 0) << '"' << w << '"';
    EXPECT_EQ(vxDevConsole_RunCheat("  wideeyes, and more"), 1);
    EXPECT_EQ(veskMain_state.mapModeFlags, map ^ 0x42);

    // The transform undoes from the first character on.
    char code[] = "mendall";
    vxDevConsole_ScrambleCode(code);
    EXPECT_STRNE(code, "mendall");
}

TEST_F(vxDevConsoleTest, TheCommandLineRunsACheatOrACommand) {
    vxHud_OpenChat();
    EXPECT_EQ(vxHud_IsChatOpen(), 1);
    int mode = 0;
    vxHud_GetChatText(&mode);
    EXPECT_EQ(mode, VXHUD_CHAT_COMMAND);
    for (char c : std::string("wideeyez\bs")) vxHud_ChatChar(c);
    EXPECT_STREQ(vxHud_GetChatText(nullptr), "wideeyes");
    const std::vector<std::string> shown = lines();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("wideeyes"), std::string::npos);
    const uint32_t map = veskMain_state.mapModeFlags;
    vxHud_ChatChar('\r');
    EXPECT_EQ(vxHud_IsChatOpen(), 0);
    EXPECT_EQ(veskMain_state.mapModeFlags, map ^ 0x42);

    vxHud_OpenChat();
    for (char c : std::string("version\r")) vxHud_ChatChar(c);
    EXPECT_EQ(lines().back().substr(0, 11), "Talvane v1.");
}

TEST_F(vxDevConsoleTest, LinesFromAPipeRunAndTheEndOfInputStopsOnlyTheReading) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string input = "version\nnosuchcommand\r\n\n";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), (ssize_t)input.size());
    close(fds[1]);
    EXPECT_EQ(veskConsole_PollFile(fds[0], vxDevConsole_RunLine), 3);
    const std::vector<std::string> shown = lines();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], ">version");
    EXPECT_EQ(shown[1].substr(0, 11), "Talvane v1.");
    EXPECT_EQ(shown[2], ">nosuchcommand");
    EXPECT_NE(shown[3], "") << "the console's own message for an unknown command";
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
    const auto say = [](const std::string& text) {
        vxHud_OpenChat();
        for (char c : text + "\r") vxHud_ChatChar(c);
    };
    say("3=over here");
    EXPECT_STREQ(vxPlayer_GetTaunt(3), "over here");
    EXPECT_EQ(lines().back(), "TAUNT_DEFINED"); // the key: no string table here
    say("  3  ");
    EXPECT_EQ(lines().back(), "HUD_YOUSAY");
    say("7");
    EXPECT_EQ(lines().back(), "TAUNT_UNDEFINED");
    const int shown = count();
    say("hello all");
    EXPECT_EQ(lines().back(), "HUD_YOUSAY");
    EXPECT_EQ(count(), shown + 1);
    say("g: 7"); // a private message whose taunt is undefined: not echoed
    EXPECT_EQ(lines().back(), "TAUNT_UNDEFINED");
    vxPlayer_SetTaunt(3, nullptr);
    veskMain_state.submodeFlags &= ~ENGINE_SUBMODE_MULTIPLAYER;
}

} // namespace
