// The character editor: its two list files and their broken lines, the
// arrows over entries a file never gave, the selection a run starts with,
// Save refused without a model and a saber, the delayed model change, and
// the screen with its preview at a fixed time.
#include "CharacterFixture.h"

namespace {

class vxGUIBuildMultiTest : public CharacterTest {};

TEST_F(vxGUIBuildMultiTest, ListFilesAndTheirBrokenLines) {
    struct Kind {
        const char* file;
        std::vector<dg::BrokenList> broken;
        // Returns the list's count, or -1 when the reader reports failure, and sets *given to the
        // number of entries marked as given. Having both numbers lets the checks tell a slot that
        // merely exists from one that a line filled.
        std::function<int(int* given)> read;
    };
    const Kind kinds[] = {
        {"misc/sabers.dat", dg::brokenSabersDat(dg::sampleSabersDat()),
         [](int* given) {
             // The list is not initialised here and the loop runs after a failed read too, so the
             // reader has to leave a count that can be looped over and a list that can be freed,
             // whatever it returns.
             tSaberList l;
             const int ok = vxGUIBuildMulti_ReadSabers("misc\\sabers.dat", &l, 0);
             *given = 0;
             for (int i = 0; i < l.count; ++i) *given += l.entries[i].given;
             const int count = l.count;
             vxGUIBuildMulti_FreeSabers(&l);
             return ok ? count : -1;
         }},
        {"misc/models.dat", dg::brokenModelsDat(dg::sampleModelsDat()),
         [](int* given) {
             tModelList l;
             const int ok = vxGUIBuildMulti_ReadModels("misc\\models.dat", &l);
             *given = 0;
             for (int i = 0; i < l.count; ++i) *given += l.entries[i].given;
             const int count = l.count;
             vxGUIBuildMulti_FreeModels(&l);
             return ok ? count : -1;
         }},
    };
    for (const Kind& k : kinds)
        for (const dg::BrokenList& b : k.broken) {
            SCOPED_TRACE(std::string(k.file) + ": " + b.name);
            put(k.file, b.text);
            int given = -1;
            const int count = k.read(&given);
            // A file broken as a whole gives -1 and no entries. A file with only some broken lines
            // still reads, and as count and given both equal kept, the entries that survive leave
            // no empty slot.
            if (b.whole) {
                EXPECT_EQ(count, -1);
                EXPECT_EQ(given, 0);
            } else {
                EXPECT_EQ(count, b.kept);
                EXPECT_EQ(given, b.kept);
            }
        }
}

TEST_F(vxGUIBuildMultiTest, EntriesStoreAtTheirIndexAndMissingFilesLeaveEmptyLists) {
    dg::SabersDat s;
    // The count is larger than the number of entries and they come out of order: entry 3 has to
    // land in slot 3 although its line is the first, and slots 0 and 2 are there but not given.
    s.count = 4;
    s.entries = {{3, "c.bm", "side3.mat", "tip3.mat"}, {1, "a.bm", "side1.mat", "tip1.mat"}};
    put("misc/sabers.dat", dg::sabersDatText(s));
    tSaberList l;
    ASSERT_EQ(vxGUIBuildMulti_ReadSabers("misc\\sabers.dat", &l, 1), 1);
    ASSERT_EQ(l.count, 4);
    EXPECT_FALSE(l.entries[0].given);
    EXPECT_STREQ(l.entries[1].sideMat, "side1.mat");
    EXPECT_STREQ(l.entries[3].tipMat, "tip3.mat");
    EXPECT_EQ(l.entries[3].bitmap, nullptr); // no picture file: the entry stays
    vxGUIBuildMulti_FreeSabers(&l);
    // Not initialised here either, so the reader itself must clear the list when the file is
    // missing. With entries null there is nothing to free.
    tModelList m;
    EXPECT_EQ(vxGUIBuildMulti_ReadModels("misc\\none.dat", &m), 0);
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.entries, nullptr);
}

TEST_F(vxGUIBuildMultiTest, ArrowsPassOverEntriesNeverGivenAndWrap) {
    // The given entries of personality 1 are 0, 3 and 5. Entries 1 and 4 are not given, and 2 is
    // given but has personality 2, so a step has to test both conditions.
    tModelEntry entries[6] = {};
    const int given[6] = {1, 0, 1, 1, 0, 1};
    const int personality[6] = {1, 1, 2, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        entries[i].given = given[i], entries[i].personality = personality[i];
    tModelList models{6, entries};
    struct Case {
        int from, dir, personality, to;
    };
    // From 0 forward, 1 is not given and 2 has the wrong personality, so the step ends at 3; from
    // 5 it wraps to 0. From -1, no selection, forward finds the first match, 0, and backward the
    // last, 5. With no match the start comes back, even when it is -1.
    for (const Case& c : {Case{0, 1, 1, 3}, Case{3, 1, 1, 5}, Case{5, 1, 1, 0}, Case{0, -1, 1, 5},
                          Case{3, -1, 1, 0}, Case{-1, 1, 1, 0}, Case{-1, -1, 1, 5},
                          // The only model of its personality, or none: the
                          // selection stays.
                          Case{2, 1, 2, 2}, Case{3, 1, 4, 3}, Case{-1, 1, 4, -1}}) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.dir << " " << c.personality);
        EXPECT_EQ(vxGUIBuildMulti_StepModel(&models, c.from, c.dir, c.personality), c.to);
    }
    tSaberEntry sabers[3] = {};
    sabers[1].given = 1;
    tSaberList list{3, sabers};
    // Only entry 1 of three is given, so a step from it passes 2 and 0 and ends where it began.
    // The search must also end on a list without entries, where -1 stays -1.
    EXPECT_EQ(vxGUIBuildMulti_StepSaber(&list, 1, 1), 1);
    EXPECT_EQ(vxGUIBuildMulti_StepSaber(&list, -1, -1), 1);
    tSaberList empty{};
    EXPECT_EQ(vxGUIBuildMulti_StepSaber(&empty, -1, 1), -1);
}

TEST_F(vxGUIBuildMultiTest, ARunStartsOnTheCharactersLooksAndSaveTakesTheChoice) {
    writeSample();
    vxPlayer_SetCharacterPersonality(2);
    // The editor has to find these names in its lists again. The model's name alone does not
    // decide it: figure.3do is entry 6 for personality 2 but entry 5 for personality 1.
    vxPlayer_SetCharacter(u"Kit", "figure.3do", "player.snd", "saberred1.mat", "saberred0.mat");
    // The queued function runs while the editor is up, inside the vxGUIBuildMulti_Show call below,
    // and the value it returns is what ends the menu.
    answer([](tGUIMenu* menu) {
        // The plain figure of personality 2 (entry 6) and the red blade.
        EXPECT_EQ(vxGUIBuildMulti_GetSelectedModel(), 6);
        EXPECT_EQ(vxGUIBuildMulti_GetSelectedSaber(), 1);
        EXPECT_STREQ(vxGUIBuildMulti_GetPreviewModel(), "figure.3do");
        EXPECT_EQ(narrow(byKey(menu, "GUI_SAVE")->text), "Save");
        // Its other model, and the next blade.
        activate(menu, VXGUIBUILDMULTI_MODEL_NEXT);
        activate(menu, VXGUIBUILDMULTI_SABER_NEXT);
        // Personality 2 has just two models, entries 2 and 6, so the one after 6 wraps round to 2.
        // The saber moves from 1 to 2, the last of the three.
        EXPECT_EQ(vxGUIBuildMulti_GetSelectedModel(), 2);
        EXPECT_EQ(vxGUIBuildMulti_GetSelectedSaber(), 2);
        return VXGUIBUILDMULTI_SAVE;
    });
    EXPECT_EQ(vxGUIBuildMulti_Show(0), VXGUIBUILDMULTI_SAVE);
    char model[32], sound[32], side[32], tip[32];
    char16_t name[32];
    ASSERT_EQ(vxPlayer_GetCharacter(name, model, sound, side, tip), 1);
    EXPECT_EQ(narrow(name), "Kit");
    EXPECT_STREQ(model, "figgold.3do");
    EXPECT_STREQ(side, "saberyellow1.mat");
    EXPECT_STREQ(tip, "saberyellow0.mat");
}

TEST_F(vxGUIBuildMultiTest, CancelKeepsTheCharacterAndSaveIsRefusedWithoutAModelOrASaber) {
    writeSample();
    vxPlayer_SetCharacterPersonality(1);
    vxPlayer_SetCharacter(u"Kit", "figure.3do", "player.snd", "saberred1.mat", "saberred0.mat");
    answer([](tGUIMenu* menu) {
        // Something has to change before the cancel, or the check below could not tell a kept
        // character from one that was written back.
        activate(menu, VXGUIBUILDMULTI_SABER_NEXT);
        return -1;
    });
    EXPECT_EQ(vxGUIBuildMulti_Show(0), -1);
    char side[32];
    vxPlayer_GetCharacter(nullptr, nullptr, nullptr, side, nullptr);
    EXPECT_STREQ(side, "saberred1.mat");

    // No saber list: Save beeps and the editor stays.
    std::filesystem::remove(tempPath("misc/sabers.dat"));
    vxPlayer_ResetCharacter(u"New");
    // Three answers serve one call: each refused Save leaves the editor asking for the next, and
    // -1 ends it. If a Save were accepted, Show would return early with answers left over, and
    // allAnswered would fail.
    answer(VXGUIBUILDMULTI_SAVE);
    answer(VXGUIBUILDMULTI_SAVE);
    answer(-1);
    guitest::g_sounds.clear();
    EXPECT_EQ(vxGUIBuildMulti_Show(1), -1);
    EXPECT_TRUE(allAnswered());
    EXPECT_EQ(std::count(guitest::g_sounds.begin(), guitest::g_sounds.end(), "beep.wav"), 2);
    // The result 0 says that no character is stored, so the refused Saves wrote nothing; null
    // arguments skip the parts that are not wanted.
    EXPECT_EQ(vxPlayer_GetCharacter(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(vxGUIBuildMultiTest, ChangingTheModelTwiceWithinASecondLoadsOnlyTheLast) {
    writeSample();
    vxPlayer_SetCharacterPersonality(1);
    vxPlayer_ResetCharacter(u"Kit");
    std::vector<std::string> shown;
    answer([&](tGUIMenu* menu) {
        auto idleAt = [&](uint32_t t) {
            guitest::g_clock = t;
            vxGUIBuildMulti_Idle(menu);
            shown.push_back(vxGUIBuildMulti_GetPreviewModel());
        };
        idleAt(1000);                               // figred (entry 1)
        activate(menu, VXGUIBUILDMULTI_MODEL_NEXT); // figure (entry 5) at 1000
        idleAt(1500);
        guitest::g_clock = 1600;
        // Personality 1 has two models, so these two steps come back to the figure that was
        // already waiting, yet they restart the wait. Counted from 1000 the second would be over
        // at 2000 and the reading at 2599 would show figure.3do; counted from 1600 it is over at
        // exactly 2600.
        activate(menu, VXGUIBUILDMULTI_MODEL_NEXT); // figred again at 1600
        activate(menu, VXGUIBUILDMULTI_MODEL_NEXT); // figure at 1600
        idleAt(2599);
        idleAt(2600);
        return -1;
    });
    guitest::g_clock = 1000;
    vxGUIBuildMulti_Show(1);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"figred.3do", "figred.3do", "figred.3do", "figure.3do"}));
}

TEST_F(vxGUIBuildMultiTest, TheScreenWithItsPreviewAtAFixedTime) {
    writeSample();
    vxPlayer_SetCharacterPersonality(1);
    vxPlayer_SetRank(4);
    vxPlayer_SetCharacter(u"Kit", "figure.3do", "player.snd", "saberblue1.mat", "saberblue0.mat");
    answer([&](tGUIMenu* menu) {
        // Two seconds of running and turning since the screen opened.
        guitest::g_clock = 3000;
        vxGUIBuildMulti_Idle(menu);
        screenCrc("editor", 0x533d0576);
        return -1;
    });
    // This runs before the function queued above, so the screen opens at 1000 and its idle step
    // sees 3000. The display must stay open around Show, because the checksum is taken inside it.
    guitest::g_clock = 1000;
    openDisplay();
    vxGUIBuildMulti_Show(0);
    vxGUI_CloseDisplay();
    EXPECT_EQ(menus(), (std::vector<std::string>{"GUI_EDIT_CHARACTER"}));
}

} // namespace

namespace {

class vxGUICharacterStringsTest : public CharacterTest {};

// Every key the tally and the character screens show is in the sample
// content's strings, and the translated formats hold the conversions the
// screens give them.
TEST_F(vxGUICharacterStringsTest, EveryKeyAndFormatIsInTheSampleStrings) {
    std::vector<std::string> keys = {"GUI_PAGE1",
                                     "GUI_PAGE2",
                                     "GUI_RED",
                                     "GUI_GOLD",
                                     "GUI_BLUE",
                                     "GUI_GREEN",
                                     "GUI_NONE",
                                     "GUI_ABORT_GAME",
                                     "GUI_CONFIRM_ABORT",
                                     "GUI_RANK",
                                     "GUI_RANKLABELMAX",
                                     "GUI_S_MULTIPLAYER_CHARACTERS",
                                     "GUI_REMOVE",
                                     "GUI_CONFIRM_REMOVE_PLAYER",
                                     "GUI_NOVALIDCHARTITLE",
                                     "GUI_NOVALIDCHARACTERS",
                                     "ERR_NO_PLAYER_NAME",
                                     "ERR_BAD_PLAYER_NAME",
                                     "ERR_PLAYER_ALREADY_EXISTS"};
    for (int i = 0; i <= 8; ++i) keys.push_back("RANK_" + std::to_string(i) + "_L");
    for (int i = 0; i <= 4; ++i) keys.push_back("GUI_PERSONALITY" + std::to_string(i));
    // A model's string has its file name up to the dot as key, figgold.3do giving figgold, so a
    // model added to the sample list needs a string as well.
    for (const dg::ModelListEntry& m : dg::sampleModelsDat().entries)
        keys.push_back(m.model.substr(0, m.model.find('.')));
    // The walk relies on each element array ending in a GUI_ELEMENT_END entry; elements without a
    // key are passed over.
    for (tGUIMenu* menu : {vxGUIMultiTally_GetPlayerMenu(), vxGUIMultiTally_GetTeamMenu(),
                           vxGUIBuildLoad_GetEditMenu(), vxGUIBuildLoad_GetChooseMenu(),
                           vxGUIBuildLoad_GetNewMenu(), vxGUIBuildMulti_GetMenu()})
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
            if (e->key) keys.push_back(e->key);
    for (const std::string& key : keys) EXPECT_NE(vxStrings_Find(key.c_str()), nullptr) << key;
    struct Case {
        const char* key;
        const char* conversions;
    };
    // Each letter stands for one conversion in argument order, "ds" being a number and then a
    // string. A translation that swapped the two would make the formatting read an argument as the
    // wrong type.
    for (const Case& c :
         {Case{"GUI_RANK", "ds"}, Case{"GUI_RANKLABELMAX", "d"},
          Case{"GUI_S_MULTIPLAYER_CHARACTERS", "s"}, Case{"GUI_CONFIRM_REMOVE_PLAYER", "s"}})
        EXPECT_TRUE(stdString_WideFormatMatches(vxStrings_Find(c.key), c.conversions)) << c.key;
}

// The sample lists read whole, every picture loaded, and each model named
// is the sample figure or one of its team variants.
TEST_F(vxGUICharacterStringsTest, TheSampleListsReadWhole) {
    writeSample();
    tSaberList sabers;
    ASSERT_EQ(vxGUIBuildMulti_ReadSabers("misc\\sabers.dat", &sabers, 1), 1);
    ASSERT_EQ(sabers.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sabers.entries[i].given);
        ASSERT_NE(sabers.entries[i].bitmap, nullptr) << i;
        EXPECT_EQ(sabers.entries[i].bitmap->frames[0]->format.width, 50);
        EXPECT_EQ(sabers.entries[i].bitmap->frames[0]->format.height, 260);
        // A material must be among the files in the temporary mat folder, unless its name starts
        // with saberred; those may be absent there.
        for (const char* mat : {sabers.entries[i].sideMat, sabers.entries[i].tipMat})
            EXPECT_TRUE(std::filesystem::exists(tempPath(std::string("mat/") + mat)) ||
                        std::string(mat).find("saberred") == 0)
                << mat;
    }
    vxGUIBuildMulti_FreeSabers(&sabers);
    tModelList models;
    ASSERT_EQ(vxGUIBuildMulti_ReadModels("misc\\models.dat", &models), 1);
    // One counter for each personality from 0 to 4, indexed by the entry's own number. The
    // expected counts add up to 9 models; the tests above that step through the models of
    // personalities 1 and 2 depend on there being two of each.
    int perPersonality[5] = {};
    for (int i = 0; i < models.count; ++i) {
        ASSERT_TRUE(models.entries[i].given);
        ++perPersonality[models.entries[i].personality];
        EXPECT_TRUE(
            std::filesystem::exists(tempPath(std::string("3do/") + models.entries[i].model)));
    }
    EXPECT_EQ(std::vector<int>(perPersonality, perPersonality + 5),
              (std::vector<int>{1, 2, 2, 2, 2}));
    vxGUIBuildMulti_FreeModels(&models);
}

} // namespace
