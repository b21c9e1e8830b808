#include "Gameplay/veskConsole.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "Engine/veskMain.h"
#include "Gameplay/veskCommands.h"
#include "Gameplay/veskPlayer.h"
#include "TestHost.h"

namespace {

std::vector<std::string> g_plain, g_wide, g_ran;

void plain(const char* text) {
    g_plain.push_back(text);
}
void wide(const char16_t* text) {
    std::string s;
    for (; *text; ++text) s += (char)*text;
    g_wide.push_back(s);
}
int record(tConsoleCmd* entry, const char* rest) {
    g_ran.push_back(std::string(entry->name) + "|" + (rest ? rest : "<none>"));
    return 0;
}

class veskConsoleTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_plain.clear(), g_wide.clear(), g_ran.clear();
        veskConsole_lines = tConsoleLines{};
    }
    void TearDown() override {
        veskConsole_Shutdown();
        veskMain_state.debugModeFlags = 0;
        HostTest::TearDown();
    }
    // Started with the hooks and the commands given.
    void start(const std::vector<const char*>& names, int capacity = 64) {
        ASSERT_EQ(veskConsole_Startup(capacity), 1);
        veskConsole_SetHooks(plain, wide);
        for (const char* n : names) veskConsole_AddCommand(record, n, 0);
    }
    static int run(const char* line) {
        std::string copy = line;
        return veskConsole_Execute(copy.data());
    }
};

// A typed line is lower-cased and split at its first separator; the rest up
// to the line end goes to the handler, none when nothing follows.
TEST_F(veskConsoleTest, LinesRunTheirCommands) {
    start({"slowmo", "warp"});
    struct Case {
        const char* line;
        int result;
        const char* ran;      // none: no command ran
        const char* notKnown; // the report of an unknown word
    } cases[] = {
        {"slowmo on", 1, "slowmo|on", nullptr},
        {"SLOWMO ON", 1, "slowmo|on", nullptr},
        {"slowmo", 1, "slowmo|<none>", nullptr},
        {"slowmo\n", 1, "slowmo|<none>", nullptr},
        {"warp 1 2 3\r\nmore", 1, "warp|1 2 3", nullptr},
        {"warp,4", 1, "warp|4", nullptr},
        {"", 0, nullptr, nullptr},
        {" slowmo", 0, nullptr, nullptr},
        {"fly", 0, nullptr, "CONSOLE COMMAND NOT RECOGNIZED"},
    };
    for (const Case& c : cases) {
        g_ran.clear(), g_wide.clear();
        EXPECT_EQ(run(c.line), c.result) << c.line;
        EXPECT_EQ(g_ran, c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{})
            << c.line;
        EXPECT_EQ(g_wide,
                  c.notKnown ? std::vector<std::string>{c.notKnown} : std::vector<std::string>{})
            << c.line;
    }
}

// A full table refuses; a name given twice keeps its first entry.
TEST_F(veskConsoleTest, TableLimitsAndDuplicates) {
    // Room for three besides the engine's own commands.
    start({});
    int engine = 0;
    veskConsole_GetCommands(&engine);
    veskConsole_Shutdown();
    start({}, engine + 3);
    EXPECT_EQ(veskConsole_AddCommand(record, "one", 1), 1);
    EXPECT_EQ(veskConsole_AddCommand(veskConsole_Help, "one", 2), 1);
    EXPECT_EQ(veskConsole_AddCommand(record, "three", 3), 1);
    EXPECT_EQ(veskConsole_AddCommand(record, "four", 4), 0);
    EXPECT_EQ(veskConsole_FindCommand("one")->argument, 1);
    EXPECT_EQ(veskConsole_FindCommand("four"), nullptr);
    run("one x");
    EXPECT_EQ(g_ran, std::vector<std::string>{"one|x"});
}

// Without a plain hook the text goes into the ring, which keeps the newest
// lines; its size is held to 1..32, and with neither hook nor ring the
// status sink shows the text.
TEST_F(veskConsoleTest, RingOfLines) {
    ASSERT_EQ(veskConsole_Startup(8), 1);
    veskConsole_Print("nobody shows this\n");
    EXPECT_NE(testSinks().status.find("nobody shows this"), std::string::npos);

    const tConsoleLines& r = veskConsole_lines;
    veskConsole_OpenLines(16);
    for (int i = 1; i <= 17; ++i) veskConsole_Print(("line " + std::to_string(i)).c_str());
    std::vector<std::string> kept;
    for (int i = r.oldest;; i = (i + 1) % r.size) {
        kept.push_back(r.text[i]);
        if (i == r.newest) break;
    }
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_EQ(kept.front(), "line 2");
    EXPECT_EQ(kept.back(), "line 17");
    veskConsole_SkipLines();
    EXPECT_EQ(r.shown, r.newest);

    for (int n : {0, -5, 40}) {
        veskConsole_OpenLines(n);
        EXPECT_EQ(r.size, n < 1 ? 1 : 32) << n;
        veskConsole_Print("still fine");
        EXPECT_STREQ(r.text[r.newest], "still fine") << n;
    }
}

// What only the developer reads (a level's load timings) goes to the log,
// never to the hook that shows the player's message lines nor to the ring;
// the players' services hand the engine this route.
TEST_F(veskConsoleTest, DeveloperTextGoesToTheLogOnly) {
    start({});
    veskConsole_OpenLines(16);
    veskConsole_Log("0.001000 seconds to parse section sectors.\n");
    EXPECT_TRUE(g_plain.empty());
    EXPECT_EQ(veskConsole_lines.newest, 0);
    EXPECT_NE(testSinks().debug.find("0.001000 seconds to parse section sectors.\n"),
              std::string::npos);
    EXPECT_EQ(testSinks().status.find("seconds to parse"), std::string::npos);

    tPlayerServices players{};
    veskPlayer_FillServices(&players);
    EXPECT_EQ(players.consoleLog, veskConsole_Log);
    EXPECT_EQ(players.consolePrint, veskConsole_Print);
}

// Five names to a line under the heading, the engine's thirty developer
// commands first; a long name runs into the next column, and one at the last
// column is cut at the line's end.
TEST_F(veskConsoleTest, HelpListsFiveToALine) {
    veskMain_state.debugModeFlags = ENGINE_DEBUG_DEVELOPER;
    start({"a_name_of_twenty_one", "b", "c", "d", "a_long_name_of_thirty_chars_xx", "six"});
    int count = 0;
    veskConsole_GetCommands(&count);
    ASSERT_EQ(count, 36);
    run("help");
    ASSERT_EQ(g_plain.size(), 9u);
    EXPECT_EQ(g_plain[0], "The following commands are available:");
    EXPECT_EQ(g_plain[1],
              "players        coords         trackshots     ping           kick           ");
    EXPECT_EQ(g_plain[7], "a_name_of_twentb              c              d              "
                          "a_long_name_of_thirt");
    EXPECT_EQ(g_plain[7].size(), 80u);
    EXPECT_EQ(g_plain[8], "six            ");
}

// Without developer mode the console has no "help".
TEST_F(veskConsoleTest, HelpOnlyForTheDeveloper) {
    start({});
    EXPECT_EQ(veskConsole_FindCommand("help"), nullptr);
}

// Lines waiting on a descriptor are handed whole; a line not yet ended
// waits, the end of the input hands it and stops the reading.
TEST_F(veskConsoleTest, TerminalLines) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    static std::vector<std::string> lines;
    lines.clear();
    auto handler = [](char* line) {
        lines.push_back(line);
        return 1;
    };
    EXPECT_EQ(veskConsole_PollFile(fds[0], handler), 0);
    ASSERT_EQ(write(fds[1], "first\nsec", 9), 9);
    EXPECT_EQ(veskConsole_PollFile(fds[0], handler), 1);
    ASSERT_EQ(write(fds[1], "ond\nlast", 8), 8);
    EXPECT_EQ(veskConsole_PollFile(fds[0], handler), 1);
    close(fds[1]);
    EXPECT_EQ(veskConsole_PollFile(fds[0], handler), 1);
    EXPECT_EQ(veskConsole_PollFile(fds[0], handler), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "last"}));
    close(fds[0]);
}

} // namespace
