// The screens on the toolkit in memory (GuiTest): the project's strings for
// them, the screens' own modules started, and a scripted player that
// answers each menu run from a queue, as a person would pick: each answer
// sees the menu and sets what the person set (a row, a typed name) and the
// element that ends the run.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "General/stdString.h"
#include "GuiFixture.h"

class ScreenTest : public GuiTest {
public:
    using Answer = std::function<int(tGUIMenu*)>;

protected:
    void SetUp() override {
        GuiTest::SetUp();
        s_answers.clear();
        s_menus.clear();
        static const tGUIRenderWatch watch = {
            [](tGUIMenu* menu) {
                s_menus.push_back(firstKey(menu));
                if (s_answers.empty()) {
                    // Nothing left to say: the run is cancelled.
                    menu->result = -1;
                    return;
                }
                Answer a = std::move(s_answers.front());
                s_answers.pop_front();
                menu->result = a(menu);
            },
            [](tGUIMenu*, int r) { guitest::g_results.push_back(r); },
            [](const char* name) { guitest::g_sounds.push_back(name); }};
        vxGUIRender_SetWatch(&watch);
    }
    void TearDown() override {
        // An answer never given means its menu never ran, and whatever the
        // answer checked went unchecked.
        EXPECT_TRUE(s_answers.empty()) << s_answers.size() << " answers left unused";
        s_answers.clear();
        GuiTest::TearDown();
    }

    // The strings of the screens, in the fixture's own words.
    void writeStrings(std::initializer_list<std::pair<const char*, const char*>> more = {}) {
        std::vector<dg::UniEntry> entries = {
            {"GUI_OK", 0, "OK"},          {"GUI_CANCEL", 0, "CANCEL"},
            {"GUI_YES", 0, "YES"},        {"GUI_NO", 0, "NO"},
            {"ERROR", 0, "ERROR"},        {"ERR_CANNOT_LOAD_FILE", 0, "CANNOT LOAD %s"},
            {"GUI_LOADING", 0, "LOADING"}};
        for (const auto& [k, v] : more) entries.push_back({k, 0, v});
        writeFile("ui/vxstrings.uni", dg::uniTable(entries));
        // The menus bind their texts once a start-up: the toolkit starts
        // again over the new strings.
        vxGUIDialog_Shutdown();
        vxGUI_Shutdown();
        vxStrings_Shutdown();
        vxStrings_Startup();
        ASSERT_EQ(vxGUI_Startup(), 1);
        vxGUIDialog_Startup();
    }

    // A file under the scratch folder, its folders made.
    void put(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(tempPath(name)).parent_path());
        writeFile(name, bytes);
    }

    // The sample content's fonts, drawn from the system font as the sample
    // maker draws them, and its texts: the screens as a player sees them.
    void useSampleFonts() {
        std::string error;
        ASSERT_TRUE(dg::writeGuiData(tempDir(), true, &error)) << error;
        useSampleStrings();
    }
    // The rows of the rule the menu backgrounds draw under the title (40 to
    // 43) where the drawn menu differs from its background: 0 when nothing
    // touches the rule.
    static int rulePixelsCovered(tGUIMenu* menu) {
        vxGUIRender_Redraw(menu);
        const tVBuffer* drawn = vxGUIRender_GetDrawBuffer();
        const tVBuffer* back = menu->background;
        if (!drawn || !back) return -1;
        int covered = 0;
        for (int y = 40; y < 44; ++y)
            for (int x = 0; x < back->format.width; ++x)
                covered += drawn->pixels[(size_t)y * drawn->format.strideBytes + x] !=
                           back->pixels[(size_t)y * back->format.strideBytes + x];
        return covered;
    }

    static void answer(Answer a) { s_answers.push_back(std::move(a)); }
    // An answer that only ends the run with the id.
    static void answer(int id) {
        s_answers.push_back([id](tGUIMenu*) { return id; });
    }
    static std::vector<std::string>& menus() { return s_menus; }
    static bool allAnswered() { return s_answers.empty(); }

    // The menu's first element key (its title), as guidrive names menus.
    static std::string firstKey(tGUIMenu* menu) {
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
            if (e->key) return e->key;
        return "";
    }
    static tGUIElement* byKey(tGUIMenu* menu, const char* key) {
        for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
            if (e->key && strcmp(e->key, key) == 0) return e;
        return nullptr;
    }
    static std::u16string wide(const char* s) {
        std::u16string w;
        for (; *s; ++s) w += (char16_t)(unsigned char)*s;
        return w;
    }
    static std::string narrow(const char16_t* s) {
        std::string n;
        for (; s && *s; ++s) n += (char)*s;
        return n;
    }
    // The rows of a list box, as shown.
    static std::vector<std::string> rows(tGUIElement* list) {
        std::vector<std::string> out;
        for (int i = 0; i < vxGUIRender_ListRowCount(list); ++i)
            out.push_back(narrow(vxGUIRender_GetStr(list->list, i)));
        return out;
    }

private:
    static inline std::deque<Answer> s_answers;
    static inline std::vector<std::string> s_menus;
};
