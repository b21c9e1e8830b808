// The save and load screen: which files are listed, their order and panel,
// the new save's number, and the runs of both modes answered from a script.
#include <cmath>
#include <filesystem>

#include "Gameplay/veskPlayer.h"
#include "Gui/vxGUISaveLoad.h"
#include "Main/vxEpisode.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"
#include "ScreenFixture.h"
#include "dgEpisode.h"
#include "dgSave.h"

namespace {

// Each test builds its save files in memory, writes them to the folder of the player Tester, and
// then drives the screen. Some tests call the header check, the listing or the naming directly.
// The others queue handlers with answer() and call vxGUISaveLoad_Show, where 0 loads and 1 saves.
// A handler stands in for one run of a menu, and its return value is that run's result, so
// handlers must be queued before the call that uses them up. The screen, the mode state and the
// episode count are globals shared by all tests, so SetUp and TearDown start and clear them around
// each one.
class vxGUISaveLoadTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeStrings({{"GUI_SLHEALTH", "HEALTH %d/%d"},
                      {"GUI_SLSHIELDS", "SHIELDS %d"},
                      {"GUI_SLSAVEGAME", "SAVE"},
                      {"GUI_SLLOADGAME", "LOAD"}});
        // The name must match the folder created next, which is also where save() writes.
        veskPlayer_SetCurrentName(u"Tester");
        std::filesystem::create_directories(tempPath("player/Tester"));
        vxMain_pHS = hs;
        vxEpisode_numListed = 0; // listed by no screen yet
        ASSERT_EQ(vxGUISaveLoad_Startup(), 1);
        vxRes_Startup(hs, "");
        vxMode_Startup();
    }
    // Shuts down in the reverse order of SetUp, and clears vxMain_pHS before the base fixture that
    // supplied hs is torn down.
    void TearDown() override {
        vxMode_Shutdown();
        vxRes_Shutdown();
        vxGUISaveLoad_Shutdown();
        vxEpisode_numListed = 0;
        vxMain_pHS = nullptr;
        ScreenTest::TearDown();
    }
    // The episode "sample", whose title key only its own script texts hold.
    void sampleEpisode() {
        dg::EpisodeFile e;
        e.titleKey = "EP_SAMPLE";
        e.type = 1;
        e.entries = {{10, 1, 1, "LEVEL", "level1.vxl", 0, 0, -1, -1}};
        put("episode/sample/episode.vx", dg::episodeText(e));
        put("episode/sample/misc/cogStrings.uni",
            dg::uniTable({{"EP_SAMPLE", 0, "THE SAMPLE EPISODE"}}));
    }
    // Builds a whole, valid save. In the description, the text before the tilde is the level title
    // on the panel and the text after it is the name the list shows and sorts by. Bin 60 holds the
    // shields: its 42.5 appears as "SHIELDS 42".
    static std::string header(const std::u16string& description, float health = 100.0f,
                              const char* episode = "sample") {
        dg::SaveFile f;
        f.episode = episode;
        f.level = "level1.vxl";
        f.health = health;
        f.maxHealth = 100.0f;
        f.bins.assign(200, 0.0f);
        f.bins[60] = 42.5f;
        f.description = description;
        return dg::saveBytes(f);
    }
    // Only writes the file. The rows change at the next listing, which vxGUISaveLoad_ListSaves or
    // a new Show makes.
    void save(const std::string& file, const std::string& bytes) {
        writeFile("player/Tester/" + file, bytes);
    }
    static std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (int i = 0; i < vxGUISaveLoad_GetCount(); ++i)
            out.push_back(vxGUISaveLoad_GetRow(i)->file);
        return out;
    }
    // Points into the screen's own menu, so writing through it changes what the screen reads. The
    // tests use 2 for the name entry, 4 for the list with its row in value, 6 and 8 to 10 for the
    // panel's episode, level, health and shields, 11 for OK and 13 for Delete.
    static tGUIElement* el(int i) { return &vxGUISaveLoad_GetMenu()->elements[i]; }
};

TEST_F(vxGUISaveLoadTest, BrokenHeadersAreNotListed) {
    const std::string good = header(u"Rooms~first");
    // Overwrites bytes in place and keeps the length, so a patched case can be refused only for
    // its content, not for its size.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // 256 two-byte characters 'x' with no zero among them. Placed at 1068 they fill the
    // description up to byte 1580, which is also why 1579 bytes count as short.
    std::string noEnd(512, '\0');
    for (size_t i = 0; i < 512; i += 2) noEnd[i] = 'x';
    struct Case {
        const char* why;
        std::string bytes;
        bool listed;
    };
    // Strings with zero bytes inside are given explicit lengths, since a plain literal would stop
    // at the first zero. The two tilde cases mark the limit: 125 characters before the tilde pass
    // and 126 do not. A NaN health does not make a header broken.
    const Case cases[] = {
        {"whole", good, true},
        {"short", good.substr(0, 1579), false},
        {"version", patched(0, std::string("\xD5\x07\0\0", 4)), false},
        {"no tilde", header(u"Rooms first"), false},
        {"tilde at 126", header(std::u16string(126, u'a') + u"~late"), false},
        {"tilde at 125", header(std::u16string(125, u'a') + u"~in"), true},
        {"unterminated description", patched(1068, noEnd), false},
        {"unterminated episode", patched(4, std::string(128, 'e')), false},
        {"unterminated level", patched(132, std::string(128, 'l')), false},
        {"episode ..", patched(4, std::string("..\0", 3)), false},
        {"level with a folder", patched(132, std::string("a\\..\\b\0", 7)), false},
        {"no level", patched(132, std::string(1, '\0')), false},
        {"NaN health", header(u"a~nan", NAN), true},
    };
    for (const Case& c : cases) {
        tSaveRow row{};
        EXPECT_EQ(vxGUISaveLoad_CheckSave(c.bytes.data(), c.bytes.size(), "x.vxs", &row) == 1,
                  c.listed)
            << c.why;
    }
    tSaveRow row{};
    // The file name has a limit too: 127 characters are accepted and 128 are refused, even with a
    // good header.
    EXPECT_EQ(
        vxGUISaveLoad_CheckSave(good.data(), good.size(), std::string(128, 'n').c_str(), &row), 0);
    EXPECT_EQ(
        vxGUISaveLoad_CheckSave(good.data(), good.size(), std::string(127, 'n').c_str(), &row), 1);

    // In the folder: autosaves never, the quick save always; a file whose
    // header cannot be read is listed by its name, marked.
    save("quicksave.vxs", header(u"Rooms~Quick save"));
    save("_vxauto_level1.vxs", header(u"Rooms~auto"));
    // Reuses the "short" case by its index, so reordering the cases above would change what this
    // file tests.
    save("msav0000.vxs", cases[1].bytes);
    save("msav0001.vxs", header(u"Rooms~zebra"));
    save("Msav0002.VXS", header(u"Rooms~Apple"));
    save("msav0003.vxs", header(u"Rooms~"));
    save("msav0004.vxs", header(u"a~nan", NAN));
    // The sort texts come out as Apple, msav0000.vxs with its mark, nan, Quick save, zebra and the
    // empty one. An unreadable file is therefore sorted among the others by its file name.
    vxGUISaveLoad_ListSaves();
    // By text without case, the empty text last; names as found.
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"Msav0002.VXS", "msav0000.vxs", "msav0004.vxs",
                                        "quicksave.vxs", "msav0001.vxs", "msav0003.vxs"}));
    const tSaveRow* broken = vxGUISaveLoad_GetRow(1);
    ASSERT_NE(broken, nullptr);
    // An unreadable row can be told by its version, which differs from the valid one. Its
    // description begins with the tilde, so the level title is empty and the file name becomes the
    // list text.
    EXPECT_NE(broken->header.version, VESKSAVE_VERSION);
    EXPECT_EQ(std::u16string(broken->header.description),
              u"~msav0000.vxs " + std::u16string(vxStrings_Get("GUI_SLUNREADABLE")));
}

TEST_F(vxGUISaveLoadTest, ANewSaveTakesTheLowestNumberNoFileUses) {
    char name[32];
    ASSERT_EQ(vxGUISaveLoad_NewSaveName(name, sizeof name), 1);
    EXPECT_STREQ(name, "msav0000.vxs");
    save("msav0000.vxs", header(u"a~one"));
    save("msav0002.vxs", header(u"a~three"));
    // Numbers 0 and 2 are taken, so the gap at 1 is filled before 3 is tried.
    ASSERT_EQ(vxGUISaveLoad_NewSaveName(name, sizeof name), 1);
    EXPECT_STREQ(name, "msav0001.vxs");
    // A short save is not listed but is a file all the same: never
    // overwritten by a new one.
    save("msav0001.vxs", "short");
    ASSERT_EQ(vxGUISaveLoad_NewSaveName(name, sizeof name), 1);
    EXPECT_STREQ(name, "msav0003.vxs");
}

TEST_F(vxGUISaveLoadTest, LoadingAnotherLevelsSaveStartsItAndThePanelShowsTheHeader) {
    save("quicksave.vxs", header(u"Rooms~Quick save"));
    save("msav0000.vxs", header(u"The Rooms~before the door", NAN));
    std::vector<std::string> panel;
    // Each flag starts at the opposite of what is expected, so the test fails if the handler never
    // runs.
    bool deleteShown = true, okShown = false;
    answer([&](tGUIMenu*) {
        // Sorted by text: "before the door" first. The quick save cannot be
        // deleted.
        okShown = el(11)->visible;
        // Row 1 is the quick save. ShowDetails reads the row from the list's value, so the value
        // has to be set first.
        el(4)->value = 1;
        vxGUISaveLoad_ShowDetails(0);
        deleteShown = el(13)->visible;
        // Back to row 0 before OK is returned, because the selected row is the one loaded. Its NaN
        // health is shown as 0.
        el(4)->value = 0;
        vxGUISaveLoad_ShowDetails(0);
        for (int i : {6, 8, 9, 10}) panel.push_back(narrow(el(i)->text));
        return 1;
    });
    EXPECT_EQ(vxGUISaveLoad_Show(0), VXGUISAVELOAD_STARTED);
    EXPECT_FALSE(deleteShown);
    EXPECT_TRUE(okShown);
    EXPECT_EQ(panel,
              (std::vector<std::string>{"sample", "The Rooms", "HEALTH 0/100", "SHIELDS 42"}));
    EXPECT_STREQ(vxMode_state.saveFile, "msav0000.vxs");
    EXPECT_STREQ(vxMode_state.saveEpisode, "sample");
    EXPECT_STREQ(vxMode_state.levelName, "level1.vxl");
    // Show only records the request in vxMode_state: the file, episode and level to start, and the
    // mode to enter next.
    EXPECT_EQ(vxMode_state.next, VXMODE_LOAD_GAME);
}

TEST_F(vxGUISaveLoadTest, ThePanelNamesTheEpisodeByItsOwnTitle) {
    // Loading from the start lists the episodes first: the episode's title
    // comes from its own texts; an episode no longer installed keeps its
    // name. Saving shows the episode being played by its title too.
    sampleEpisode();
    save("msav0000.vxs", header(u"Rooms~first"));
    save("msav0001.vxs", header(u"Rooms~second", 100.0f, "gone"));
    std::vector<std::string> shown;
    // Focus decides what the panel describes. On the list it is the selected save; on the name
    // entry, when saving, it is the game being played.
    auto panel = [&](int row, bool onName) {
        el(4)->value = row;
        vxGUISaveLoad_GetMenu()->focused = onName ? el(2) : el(4);
        vxGUISaveLoad_ShowDetails(0);
        shown.push_back(narrow(el(6)->text));
    };
    answer([&](tGUIMenu*) {
        panel(0, false);
        panel(1, false);
        return -1;
    });
    EXPECT_EQ(vxGUISaveLoad_Show(0), -1);
    // Makes "sample" the episode being played. The saving run below selects row 1, whose save
    // belongs to "gone", so the sample title can only come from the mounted episode.
    vxRes_MountEpisode("sample");
    answer([&](tGUIMenu*) {
        panel(1, true);
        return -1;
    });
    EXPECT_EQ(vxGUISaveLoad_Show(1), -1);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"THE SAMPLE EPISODE", "gone", "THE SAMPLE EPISODE"}));
}

TEST_F(vxGUISaveLoadTest, WithoutSavesLoadingOffersOnlyCancel) {
    bool okShown = true, deleteShown = true;
    answer([&](tGUIMenu*) {
        okShown = el(11)->visible;
        deleteShown = el(13)->visible;
        return -1;
    });
    EXPECT_EQ(vxGUISaveLoad_Show(0), -1);
    EXPECT_FALSE(okShown);
    EXPECT_FALSE(deleteShown);
}

TEST_F(vxGUISaveLoadTest, DeletingAskesFirstAndListsWhatRemains) {
    save("msav0000.vxs", header(u"a~one"));
    save("msav0001.vxs", header(u"a~two"));
    std::vector<std::string> after;
    answer([&](tGUIMenu* menu) {
        // Queued from inside the running handler, because the question comes up during ClickDelete
        // and takes the next answer.
        answer(1); // yes
        vxGUISaveLoad_ClickDelete(el(13), menu, 0, 0, 0);
        after = listed();
        return -1;
    });
    EXPECT_EQ(vxGUISaveLoad_Show(0), -1);
    EXPECT_EQ(after, std::vector<std::string>{"msav0001.vxs"});
    // The file itself must be gone, not only its row.
    EXPECT_FALSE(std::filesystem::exists(tempPath("player/Tester/msav0000.vxs")));
    EXPECT_TRUE(allAnswered());
}

TEST_F(vxGUISaveLoadTest, SavingUnderAListedNameAsksBeforeOverwritingAndAnEmptyNameIsRefused) {
    save("msav0000.vxs", header(u"a~Mine"));
    // An empty name: the message, and the menu again; then the listed name
    // in another case is a new save (no question); the same case asks, and
    // No runs the menu again.
    answer([](tGUIMenu*) {
        vxGUIRender_SetEntryText(el(2), u"");
        return 1;
    });
    answer(1); // the message's OK
    answer([](tGUIMenu*) {
        // Exactly the text of the listed save, so OK leads to the overwrite question.
        vxGUIRender_SetEntryText(el(2), u"Mine");
        return 1;
    });
    answer(-1); // the overwrite question: No
    answer(-1); // the menu: Cancel
    EXPECT_EQ(vxGUISaveLoad_Show(1), -1);
    EXPECT_TRUE(allAnswered());
    // The five runs are the menu, the empty-name message, the menu, the overwrite question and the
    // menu again.
    EXPECT_EQ(menus().size(), 5u);
}

} // namespace

namespace {

TEST_F(vxGUISaveLoadTest, BothModesPictured) {
    writeStrings({{"GUI_SLHEALTH", "HEALTH %d/%d"},
                  {"GUI_SLSHIELDS", "SHIELDS %d"},
                  {"GUI_SLSAVEGAME", "SAVE A GAME"},
                  {"GUI_SLLOADGAME", "LOAD A GAME"},
                  {"GUI_SLENTERGAMENAME", "NAME"},
                  {"GUI_SLGAMESELECT", "SAVED GAMES"},
                  {"GUI_SLEPISODE", "EPISODE"},
                  {"GUI_SLLEVEL", "LEVEL"},
                  {"GUI_SLDELETE", "DELETE"}});
    // Started again after the string table was replaced, since SetUp started the screen with the
    // shorter table.
    vxGUISaveLoad_Startup();
    sampleEpisode();
    save("quicksave.vxs", header(u"THE ROOMS~QUICK SAVE"));
    save("msav0000.vxs", header(u"THE ROOMS~BEFORE THE DOOR", 61.5f));
    openDisplay();
    for (int mode : {0, 1}) {
        answer([mode](tGUIMenu* menu) {
            // The handler replaces the menu's own loop, so it draws the menu itself before the CRC
            // is taken.
            vxGUIRender_Redraw(menu);
            screenCrc(mode ? "saveload-save" : "saveload-load", mode ? 0x8be5b04cu : 0xccf47654u);
            return -1;
        });
        vxGUISaveLoad_Show(mode);
    }
    vxGUI_CloseDisplay();
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_SLENTERGAMENAME", "GUI_SLENTERGAMENAME"}));
}

} // namespace
