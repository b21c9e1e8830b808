// Pixels of every element type in its states and of both dialogs over the
// demonstration menu, pinned by the CRCs of reviewed pictures (drawn with
// the hand-drawn glyphs, which no FreeType version changes).
#include <gtest/gtest-spi.h>

#include "GuiFixture.h"
#include "guiDemo.h"
#include "guiScript.h"

namespace {

class vxGUIPixelTest : public GuiLoopTest {
public:
    void SetUp() override {
        GuiLoopTest::SetUp();
        openDisplay();
        demo_ = guiDemo_Prepare();
        // Five rows high with these glyphs: the arrows and three rows show.
        el(GUIDEMO_LIST)->rect.height = 3 + 5 * 6;
    }
    void TearDown() override {
        guiDemo_Release();
        vxGUI_CloseDisplay();
        GuiLoopTest::TearDown();
    }
    tGUIElement* el(int i) { return &demo_->elements[i]; }
    tGUIMenu* demo_ = nullptr;
};

TEST_F(vxGUIPixelTest, EveryElementTypeInItsStates) {
    struct Shot {
        const char* name;
        uint32_t crc;
        std::function<void(vxGUIPixelTest*)> set;
    };
    const Shot shots[] = {
        // The list has the focus; nothing hovered.
        {"normal", 0xc7f3f6c1, [](vxGUIPixelTest*) {}},
        // Hovered: the button (with its hint), the picture button, the
        // check box, the slider and the list's selected row.
        {"hovered", 0xe8612806,
         [](vxGUIPixelTest* t) {
             t->demo_->hovered = t->el(GUIDEMO_BUTTON);
             vxGUIRender_UpdateHint(t->demo_);
         }},
        {"pressed", 0x07d8f0fc,
         [](vxGUIPixelTest* t) { t->demo_->hovered = t->demo_->pressed = t->el(GUIDEMO_BUTTON); }},
        {"picture-hovered", 0x2a3f17ea,
         [](vxGUIPixelTest* t) { t->demo_->hovered = t->el(GUIDEMO_PICTURE); }},
        {"picture-pressed", 0xc71b32d6,
         [](vxGUIPixelTest* t) { t->demo_->hovered = t->demo_->pressed = t->el(GUIDEMO_PICTURE); }},
        {"check-hovered-unchecked", 0x8508d2aa,
         [](vxGUIPixelTest* t) {
             t->demo_->hovered = t->el(GUIDEMO_CHECK);
             t->el(GUIDEMO_CHECK)->value = 0;
         }},
        {"slider-hovered-at-end", 0xd8a0bf54,
         [](vxGUIPixelTest* t) {
             t->demo_->hovered = t->el(GUIDEMO_SLIDER);
             t->el(GUIDEMO_SLIDER)->value = 10;
         }},
        // The entry focused with its cursor after the third character; the
        // list scrolled to its last rows.
        {"entry-focused-list-scrolled", 0xcb1b5475,
         [](vxGUIPixelTest* t) {
             t->demo_->focused = t->el(GUIDEMO_ENTRY);
             t->el(GUIDEMO_ENTRY)->state.cursor = 3;
             t->el(GUIDEMO_LIST)->value = GUIDEMO_ROWS - 1;
         }},
        // Disabled and hovered draws as not hovered; hidden draws nothing.
        {"disabled-and-hidden", 0x745bd278,
         [](vxGUIPixelTest* t) {
             t->el(GUIDEMO_BUTTON)->disabled = 1;
             t->demo_->hovered = t->el(GUIDEMO_BUTTON);
             t->el(GUIDEMO_PICTURE)->visible = 0;
             t->el(GUIDEMO_SLIDER)->visible = 0;
         }},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        vxGUIRender_Open(demo_);
        s.set(this);
        vxGUIRender_Redraw(demo_);
        screenCrc(s.name, s.crc);
        vxGUIRender_Close(demo_);
        guiDemo_Release();
        for (tGUIElement* e = demo_->elements; e->type != GUI_ELEMENT_END; ++e)
            e->visible = 1, e->disabled = 0;
        guiDemo_Prepare();
    }
}

TEST_F(vxGUIPixelTest, BothDialogsOverTheMenu) {
    vxGUIRender_Open(demo_);
    vxGUIRender_Close(demo_);
    run(
        [] {
            vxGUIDialog_Message(u"A MESSAGE", u"ITS TEXT RUNS OVER MORE THAN ONE LINE OF THE BOX");
            vxGUIDialog_YesNo(u"A QUESTION", u"YES OR NO");
        },
        {[] {
             screenCrc("message", 0x35e51404);
             gui::pushKey("Return");
         },
         [] {
             // The accept button hovered.
             gui::pushMove(420, 310);
         },
         [] {
             screenCrc("question", 0x4ee626c3);
             gui::pushKey("Escape");
         }});
    EXPECT_TRUE(allTaken());
    EXPECT_EQ(guitest::g_results, (std::vector<int>{1, -1}));
}

class GuiPictureTest : public GuiTest {};

// Without a display there is nothing to compare: the picture check fails
// rather than pass on nothing.
TEST_F(GuiPictureTest, APictureOfNothingFails) {
    EXPECT_NONFATAL_FAILURE(screenCrc("nothing", 0), "nothing is drawn");
}

} // namespace
