// Control sets: which files are listed, the name a new set takes, a set
// read (and a failed one putting the bindings back), a set written through
// a temporary file, and the screen saving and loading as a player uses it;
// the options tab's boxes and its set buttons.
#include <filesystem>

#include "ControlsFixture.h"
#include "Gui/vxGUIDialog.h"
#include "dgControls.h"

namespace {

// The flags word is 0x64. The tests look for two of the lines: 45 is DIK_X, bound to CONTROL_JUMP,
// and 33 is DIK_F, bound to CONTROL_FIRE1.
const std::string kBindings = dg::controlBindings(
    0x64, {"bind 4 45 0x2", "bind 10 33 0x2", "bind 1 12 0xd 0.400000", "axis 1 2 3"});
// A section without its flags line: the control layer refuses it.
const std::string kBadSection = "bind 4 45 0x2\nend.\n";

class vxGUIControlSaveLoadTest : public ControlsTest {
protected:
    // The folder is made on each call because clearFolder removes it together with its files.
    void writeSet(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(tempDir() + "/controls");
        writeFile("controls/" + name, bytes);
    }
    // Lists the folder and returns description and file name pairs in the list's own order. The
    // strings are copied out before vxGUIControlSaveLoad_FreeSets, since each item's data points
    // at a set that goes with the list, and the returned count is checked against the items on the
    // way.
    static std::vector<std::pair<std::string, std::string>> listed() {
        tGUIStrList list{};
        const int n = vxGUIControlSaveLoad_ListSets(&list);
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < vxGUIRender_GetStrCount(&list); ++i) {
            auto* set = static_cast<tControlSet*>(vxGUIRender_GetStrItem(&list, i)->data);
            out.emplace_back(narrow(set->description), set->fileName);
        }
        EXPECT_EQ(n, (int)out.size());
        vxGUIControlSaveLoad_FreeSets(&list);
        return out;
    }
    static std::string newName() {
        char name[VXCONTROLSET_NAME_SIZE] = {};
        EXPECT_EQ(vxGUIControlSaveLoad_NewFileName(name, sizeof name), 1);
        return name;
    }
    void clearFolder() { std::filesystem::remove_all(tempDir() + "/controls"); }
};

TEST_F(vxGUIControlSaveLoadTest, OnlyWholeHeadsOfVersionOneAreListed) {
    writeSet("set0000.ctm", dg::controlSet(u"Mine", kBindings));
    writeSet("set0001.ctm", dg::controlSet(u"Two", kBindings, {.version = 2}));
    writeSet("short.ctm", dg::controlSet(u"Short", "", {.headBytes = 131}));
    writeSet("open.ctm", dg::controlSet(u"Open", kBindings, {.terminated = false}));
    // With its extension this name has 128 characters and is left out, while the next has 127 and
    // is listed, so 127 is the longest file name taken.
    writeSet(std::string(124, 'n') + ".ctm", dg::controlSet(u"Long name", kBindings));
    writeSet(std::string(123, 'm') + ".ctm", dg::controlSet(u"Longest", kBindings));
    writeSet("notes.txt", dg::controlSet(u"Text", kBindings));
    // The extension matches in either case, and the listed name comes back in lower case.
    writeSet("Upper.CTM", dg::controlSet(u"Caps", kBindings));
    // A head alone is a set whose bindings will not read; it is listed.
    writeSet("head.ctm", dg::controlSet(u"Head", ""));
    const auto sets = listed();
    // The order is by description, not by file name: Caps comes first although its file is
    // upper.ctm.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Caps", "upper.ctm"},
        {"Head", "head.ctm"},
        {"Longest", std::string(123, 'm') + ".ctm"},
        {"Mine", "set0000.ctm"},
    };
    EXPECT_EQ(sets, expected);
}

TEST_F(vxGUIControlSaveLoadTest, ANewSetTakesTheLowestNumberNoFileHas) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> files; // name, version
        const char* expected;
    } cases[] = {
        {"none", {}, "set0000.ctm"},
        {"0 and 2", {{"set0000.ctm", 1}, {"set0002.ctm", 1}}, "set0001.ctm"},
        // Not listed, yet a file: it is not written over.
        {"an old version", {{"set0000.ctm", 2}}, "set0001.ctm"},
        {"other names", {{"mine.ctm", 1}, {"set0000.txt", 1}}, "set0000.ctm"},
        {"upper case", {{"SET0000.CTM", 1}}, "set0001.ctm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case would see the files of the one before. In the case "none" nothing
        // makes the folder again, so a name has to be found with no folder there at all.
        clearFolder();
        for (const auto& [file, version] : c.files)
            writeSet(file, dg::controlSet(u"A set", kBindings, {.version = version}));
        EXPECT_EQ(newName(), c.expected);
    }
}

TEST_F(vxGUIControlSaveLoadTest, ASetReadTakesItsBindingsOrLeavesThoseInForce) {
    const auto defaults = allBindings();
    const struct {
        const char* name;
        std::string bytes; // empty: no file
        // 1 is a set read, 0 a file that is missing or whose head is refused, and -1 a good head
        // followed by bindings that fail.
        int result;
    } cases[] = {
        {"good", dg::controlSet(u"Mine", kBindings), 1},
        {"no file", "", 0},
        {"version 2", dg::controlSet(u"Two", kBindings, {.version = 2}), 0},
        {"short head", dg::controlSet(u"Short", "", {.headBytes = 64}), 0},
        {"open description", dg::controlSet(u"Open", kBindings, {.terminated = false}), 0},
        {"failing section", dg::controlSet(u"Bad", kBadSection), -1},
        {"head alone", dg::controlSet(u"Head", ""), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        // Each round starts from the defaults with the keyboard hook off, so bindings or a hook
        // left by the good set cannot pass for the result of a later case.
        veskControl_SetDefaults();
        vxWin_SetKeyboardHook(0);
        if (!c.bytes.empty()) writeSet("set.ctm", c.bytes);
        EXPECT_EQ(vxGUIControlSaveLoad_ReadSet("set.ctm"), c.result);
        if (c.result > 0) {
            EXPECT_EQ(veskControl_state.flags, 0x64u);
            // The whole list is compared, so a default binding still left on the jump would fail
            // here: a set replaces the bindings and does not add to them.
            EXPECT_EQ(bindingsOf(CONTROL_JUMP),
                      (std::vector<std::pair<uint32_t, uint32_t>>{{DIK_X, BINDING_KEY}}));
            EXPECT_TRUE(hasKey(CONTROL_FIRE1, DIK_F));
            // The Windows keys' block follows the set's flags at once.
            EXPECT_EQ(vxWin_GetKeyboardHook(), 1);
        } else {
            EXPECT_EQ(veskControl_state.flags, (uint32_t)CONTROL_DEFAULT_FLAGS);
            EXPECT_EQ(allBindings(), defaults);
            EXPECT_EQ(vxWin_GetKeyboardHook(), 0);
        }
    }
}

TEST_F(vxGUIControlSaveLoadTest, ASetIsWrittenWholeOrNotAtAll) {
    veskControl_state.flags = 0x66;
    ASSERT_NE(veskControl_BindKey(CONTROL_FIRE1, DIK_F, 0), nullptr);
    // Longer than a description can be: 63 of the 70 characters are kept, and the text must still
    // be terminated or the head would not read back.
    const std::u16string seventy(70, u'd');
    ASSERT_EQ(vxGUIControlSaveLoad_WriteSet("set0000.ctm", seventy.c_str()), 1);
    const std::string bytes = readFile("controls/set0000.ctm");
    ASSERT_GE(bytes.size(), (size_t)VXCONTROLSET_HEAD_SIZE);
    char16_t description[VXCONTROLSET_DESCRIPTION_SIZE];
    ASSERT_EQ(
        vxGUIControlSaveLoad_ReadHead((const uint8_t*)bytes.data(), bytes.size(), description), 1);
    EXPECT_EQ(narrow(description), std::string(63, 'd'));
    // The bindings' text starts right after the head, with the flags in hexadecimal and no 0x
    // before them.
    EXPECT_EQ(bytes.substr(VXCONTROLSET_HEAD_SIZE, 8), "flags=66");
    const auto written = allBindings();
    // Back to the defaults first, so that the match below can come only from the file and not from
    // bindings still in force.
    veskControl_SetDefaults();
    EXPECT_EQ(vxGUIControlSaveLoad_ReadSet("set0000.ctm"), 1);
    EXPECT_EQ(allBindings(), written);

    // A write that cannot be made leaves the old file as it was.
    std::filesystem::create_directories(tempDir() + "/controls/set0000.ctm.new");
    EXPECT_EQ(vxGUIControlSaveLoad_WriteSet("set0000.ctm", u"Other"), 0);
    EXPECT_EQ(readFile("controls/set0000.ctm"), bytes);
}

TEST_F(vxGUIControlSaveLoadTest, TheScreenSavesUnderATypedNameAndAsksBeforeReplacing) {
    tGUIMenu* menu = vxGUIControlSaveLoad_GetMenu();
    std::vector<int> answers;
    std::vector<std::string> dialogs;
    // Makes an action that notes the open dialog's text and then presses a key. The action runs
    // after readDialog has returned, so it holds its own copies of dialog and key and refers only
    // to the outer dialogs.
    auto readDialog = [&](tGUIMenu* dialog, const char* key) {
        return [&dialogs, dialog, key] {
            dialogs.push_back(narrow(dialog->elements[1].text));
            gui::pushKey(key);
        };
    };
    // The first Show takes the actions up to the OK after the first "Mine" and returns 1. The
    // second is given the same name, Escape answers the question with No, and only the Cancel that
    // follows ends the screen, with -1.
    run(
        [&] {
            answers.push_back(vxGUIControlSaveLoad_Show(1));
            answers.push_back(vxGUIControlSaveLoad_Show(1));
        },
        {// No name: told to type one.
         clickOk(), readDialog(vxGUIDialog_GetMessageMenu(), "Return"), clickElement(menu, 2),
         [] { gui::pushText("Mine"); }, clickOk(), idle(),
         // Again under the same name: No goes back to the screen.
         clickElement(menu, 2), [] { gui::pushText("Mine"); }, clickOk(),
         readDialog(vxGUIDialog_GetQuestionMenu(), "Escape"), clickCancel()});
    EXPECT_EQ(answers, (std::vector<int>{1, -1}));
    // The save screen's text for a missing name is the one this screen shows.
    EXPECT_EQ(dialogs, (std::vector<std::string>{narrow(vxStrings_Get("GUI_CSLMUSTENTERNAME")),
                                                 "A set of that name exists. Replace it?"}));
    // Still a single set, so declining the question did not store a second one under the next free
    // number.
    EXPECT_EQ(listed(),
              (std::vector<std::pair<std::string, std::string>>{{"Mine", "set0000.ctm"}}));
}

TEST_F(vxGUIControlSaveLoadTest, LoadingASetWhoseBindingsFailShowsItAndKeepsTheBindings) {
    writeSet("set0000.ctm", dg::controlSet(u"Bad", kBadSection));
    const auto before = allBindings();
    std::string message;
    int answer = 0;
    // Return picks the only set in the list, and the second Return closes the message. No further
    // action follows, so the failed load itself must end the screen with -1.
    run([&] { answer = vxGUIControlSaveLoad_Show(0); },
        {press("Return"), [&] {
             message = narrow(vxGUIDialog_GetMessageMenu()->elements[1].text);
             gui::pushKey("Return");
         }});
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(message, "The file Bad cannot be loaded.");
    EXPECT_EQ(allBindings(), before);
}

TEST_F(vxGUIControlSaveLoadTest, OptionsSetTheirFourFlagsOnOkOnlyAndOpenTheSetScreen) {
    tGUIMenu* menu = vxGUIControlOptions_GetMenu();
    // The tab's own elements start after the shared header: four flag boxes from this index on,
    // then the button that loads a set.
    const int boxes = VXGUISETUP_CONTROLS_HEADER;
    writeSet("set0000.ctm", dg::controlSet(u"Mine", kBindings));
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        veskControl_SetDefaults();
        // The bit 0x100 is not in the set's flags, so its absence at the end shows that loading
        // replaces the whole word.
        veskControl_state.flags = CONTROL_FREE_LOOK | CONTROL_NO_JOYSTICK | 0x100;
        int answer = 0;
        run([&] { answer = vxGUIControlOptions_Show(); },
            {clickElement(menu, boxes), clickElement(menu, boxes + 1),
             clickElement(menu, boxes + 3),
             // Load: the set's bindings come in whatever the options end with.
             clickElement(menu, boxes + 4), press("Return"), ok ? clickOk() : clickCancel()});
        EXPECT_EQ(answer, ok ? 1 : -1);
        EXPECT_TRUE(hasKey(CONTROL_FIRE1, DIK_F));
        const uint32_t loaded = 0x64; // the set's flags word
        // OK lays the boxes over the loaded flags: free look was on and its click clears it, the
        // other two clicked boxes were off and are now set. Cancel drops the boxes' changes but
        // keeps what the set brought in.
        EXPECT_EQ(veskControl_state.flags, ok ? (loaded & ~CONTROL_FREE_LOOK) |
                                                    CONTROL_VIEW_CENTRING | CONTROL_NO_WINDOWS_KEYS
                                              : loaded);
        EXPECT_EQ(vxWin_GetKeyboardHook(), 1);
    }
}

} // namespace
