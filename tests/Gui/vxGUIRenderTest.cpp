// The element types and the toolkit's pieces, driven through its window
// handler on a display in memory.
#include <functional>
#include <list>

#include "GuiFixture.h"
#include "Platform/stdSound.h"

namespace {

// List boxes and sliders take their pictures through the element's extra pointer, as pairs in a
// fixed order: up then down for a list box, the track then the thumb for a slider. They stand at
// namespace scope because an element only points at them.
const int32_t kArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
const int32_t kSlider[2] = {VXGUI_BM_SLIDER_BACK, VXGUI_BM_SLIDER_THUMB};

// The tiny font's line: 5 pixels and a spacing of 1.
constexpr int kRow = 6;

// Spans three ramps in a row from kGuiInk, the upper end excluded, so that text counts as ink in
// more than one of its colours.
bool isInk(uint8_t v) {
    return v >= dg::kGuiInk && v < dg::kGuiInk + 3 * dg::kGuiRamp;
}

// Covers a single ramp, which lets the tests tell a selected row from the others.
bool isHoverInk(uint8_t v) {
    return v >= dg::kGuiHover && v < dg::kGuiHover + dg::kGuiRamp;
}

// Whether any pixel of the rectangle passes the test.
bool anyPixel(int x0, int y0, int w, int h, const std::function<bool(uint8_t)>& test) {
    // Pixels are one byte each and rows are strideBytes apart, which need not equal the width. The
    // rectangle is not clipped, so callers must keep it inside the buffer.
    const tVBuffer* b = vxGUIRender_GetDrawBuffer();
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (test(b->pixels[(size_t)y * b->format.strideBytes + x])) return true;
    return false;
}

// The list's slots that show text, from the text's left edge.
std::vector<int> textSlots(const tGUIElement& e) {
    // Slots are places on the screen, not rows of the list: slot 0 is the topmost even when the
    // list is scrolled. Only the 30 pixels at the text's edge are looked at, so an arrow, drawn in
    // the middle, is not taken for text.
    std::vector<int> slots;
    for (int s = 0; s < e.state.visibleRows; ++s)
        if (anyPixel(e.rect.x + 6, e.rect.y + 3 + s * kRow, 30, kRow, isInk)) slots.push_back(s);
    return slots;
}

bool arrowIn(const tGUIElement& e, int slot) {
    // An arrow is centred in its slot. For a box 200 wide at x 100 that is 100 + 6 + 92 = 198,
    // well to the right of the short row texts.
    const int x = e.rect.x + 6 + (e.rect.width - 15) / 2;
    return anyPixel(x, e.rect.y + 3 + slot * kRow, 15, kRow,
                    [](uint8_t v) { return isInk(v) || (v >= dg::kGuiGrey && v < dg::kGuiFrame); });
}

// Adds to the GUI fixture a display in memory, one menu open at a time and the string lists the
// tests attach. Tests send keys and mouse moves through the helpers, then look at the element's
// fields, the sounds recorded or the pixels in the draw buffer.
class vxGUIRenderTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        openDisplay();
    }
    void TearDown() override {
        if (open_) vxGUIRender_Close(open_);
        for (tGUIStrList& l : lists_) vxGUIRender_FreeStrList(&l);
        vxGUI_CloseDisplay();
        GuiTest::TearDown();
    }
    // A list of n rows "ROW 0".., ended by the null row.
    tGUIStrList* rows(int n) {
        // Row i carries the value 100 + i, so a test can tell a row's value from its index.
        lists_.emplace_back();
        tGUIStrList* l = &lists_.back();
        vxGUIRender_NewStrList(l, 4, 1);
        for (int i = 0; i < n; ++i)
            vxGUIRender_AddStrA(l, ("ROW " + std::to_string(i)).c_str(), 100 + i);
        vxGUIRender_AddStr(l, nullptr, 0);
        return l;
    }
    void open(tGUIMenu* m) {
        open_ = m;
        vxGUIRender_Open(m);
    }
    // The table's cases call this before their menu goes out of scope. Clearing open_ keeps
    // TearDown from closing the same menu a second time.
    void shut() {
        vxGUIRender_Close(open_);
        open_ = nullptr;
    }
    tGUIMenu* open_ = nullptr;
    // A std::list, since list boxes hold on to the addresses of these entries and adding another
    // must not move them. A vector would move them as it grew.
    std::list<tGUIStrList> lists_;
};

// A list box of `visible` rows at (100, 100), 200 wide.
tGUIElement listBox(int visible, int value = 0) {
    // The height is chosen from the rows wanted: 3 pixels above the first and 6 for each, so 5
    // rows make 33.
    return {.type = GUI_ELEMENT_LISTBOX,
            .id = 12,
            .value = value,
            .rect = {100, 100, 200, 3 + visible * kRow},
            .extra = kArrows};
}

int soundsOf(const char* name) {
    // Counts exact matches in all that was recorded since g_sounds was last cleared.
    int n = 0;
    for (const std::string& s : guitest::g_sounds) n += s == name;
    return n;
}

TEST_F(vxGUIRenderTest, ElementEdgeCases) {
    struct Case {
        const char* what;
        std::function<void(vxGUIRenderTest*)> check;
    };
    // Lambdas without captures, each given the fixture; each builds, opens and shuts a menu of its
    // own, so the cases do not depend on their order.
    const Case cases[] = {
        {"a button with id 0 clicks and never ends the menu",
         [](vxGUIRenderTest* t) {
             tGUIElement els[] = {
                 {.type = GUI_ELEMENT_BUTTON, .key = "GUI_OK", .rect = {10, 10, 100, 20}},
                 {.type = GUI_ELEMENT_END}};
             // The button has no id given, so it is 0. Its click is heard, but 0 is also the
             // result of a menu still running, so the menu stays open.
             tGUIMenu m = menuOf(els);
             t->open(&m);
             click(20, 15);
             EXPECT_EQ(soundsOf(vxGUI_clickSound), 1);
             EXPECT_EQ(m.result, 0);
             t->shut();
         }},
        {"rows that all fit show no arrows and ignore the page keys",
         [](vxGUIRenderTest* t) {
             tGUIElement els[] = {listBox(5, 1), {.type = GUI_ELEMENT_END}};
             vxGUIRender_AttachStrList(&els[0], t->rows(3));
             tGUIMenu m = menuOf(els);
             t->open(&m);
             // Three rows fit in five slots, so there is no page to turn and the selection stays
             // at row 1.
             key(VK_NEXT);
             EXPECT_EQ(els[0].state.firstRow, 0);
             EXPECT_EQ(els[0].value, 1);
             EXPECT_EQ(textSlots(els[0]), (std::vector<int>{0, 1, 2}));
             EXPECT_FALSE(arrowIn(els[0], 0));
             t->shut();
         }},
        {"one row more than fits shows both arrows and visible - 2 rows",
         [](vxGUIRenderTest* t) {
             // Six rows in five slots: the arrows take slots 0 and 4, which leaves slots 1 to 3
             // for text. The first row is therefore seen in slot 1.
             tGUIElement els[] = {listBox(5), {.type = GUI_ELEMENT_END}};
             vxGUIRender_AttachStrList(&els[0], t->rows(6));
             tGUIMenu m = menuOf(els);
             t->open(&m);
             EXPECT_EQ(textSlots(els[0]), (std::vector<int>{1, 2, 3}));
             EXPECT_TRUE(arrowIn(els[0], 0));
             EXPECT_TRUE(arrowIn(els[0], 4));
             t->shut();
         }},
        {"a selection past the last row shows the last row selected",
         [](vxGUIRenderTest* t) {
             tGUIElement els[] = {listBox(5, 10), {.type = GUI_ELEMENT_END}};
             vxGUIRender_AttachStrList(&els[0], t->rows(3));
             tGUIMenu m = menuOf(els);
             t->open(&m);
             // Opening the menu pulls the value itself back from 10 to 2, the last of three rows,
             // so later reads of the element see a row that exists.
             EXPECT_EQ(els[0].value, 2);
             EXPECT_TRUE(anyPixel(106, 103 + 2 * kRow, 30, kRow, isHoverInk));
             EXPECT_FALSE(anyPixel(106, 103, 30, kRow, isHoverInk));
             t->shut();
         }},
        {"an empty list draws only its frames",
         [](vxGUIRenderTest* t) {
             // The selection of 3 points at nothing here, since the list holds only its null row.
             tGUIElement els[] = {listBox(5, 3), {.type = GUI_ELEMENT_END}};
             vxGUIRender_AttachStrList(&els[0], t->rows(0));
             tGUIMenu m = menuOf(els);
             t->open(&m);
             EXPECT_TRUE(textSlots(els[0]).empty());
             EXPECT_FALSE(arrowIn(els[0], 0));
             EXPECT_TRUE(
                 anyPixel(100, 100, 200, 1, [](uint8_t v) { return v == VXGUI_FRAME_COLOR; }));
             t->shut();
         }},
        {"an entry of 16 takes 15 characters, a space, and nothing its font lacks",
         [](vxGUIRenderTest* t) {
             // The entry's value is the size of its buffer in characters, the closing zero
             // included, so 16 leaves room for 15.
             char16_t buffer[16] = u"";
             tGUIElement els[] = {{.type = GUI_ELEMENT_TEXTBOX,
                                   .value = 16,
                                   .rect = {10, 10, 300, 12},
                                   .buffer = buffer},
                                  {.type = GUI_ELEMENT_END}};
             tGUIMenu m = menuOf(els);
             t->open(&m);
             // The font has no glyph for the bracket, so it is dropped; the space has no ink
             // either but is accepted.
             typeChar(u'[');
             typeChar(u' ');
             EXPECT_EQ(std::u16string(buffer), u" ");
             // With the space already there, 14 of the 20 fit: 1 + 14 = 15 characters, and the
             // cursor stops behind the last.
             for (int i = 0; i < 20; ++i) typeChar(u'A');
             EXPECT_EQ(std::u16string(buffer), u" " + std::u16string(14, u'A'));
             EXPECT_EQ(els[0].state.cursor, 15);
             t->shut();
         }},
        {"a press away from the thumb jumps there and a drag does not move it",
         [](vxGUIRenderTest* t) {
             // Track 150 wide centred in 200: offset 25; thumb 10: 140 to travel.
             tGUIElement els[] = {{.type = GUI_ELEMENT_SLIDER,
                                   .rect = {100, 100, 200, 20},
                                   .extra = kSlider,
                                   .max = 10},
                                  {.type = GUI_ELEMENT_END}};
             tGUIMenu m = menuOf(els);
             t->open(&m);
             // The track starts at x 125 and each of the 10 steps is 140 / 10 = 14 pixels. A press
             // at 195 is 70 pixels in, which makes 5.
             move(195, 110);
             press(195, 110);
             EXPECT_EQ(els[0].value, 5);
             // The press landed beside the thumb, so it only jumped; moving on with the button
             // down must not count as a drag.
             move(225, 110);
             EXPECT_EQ(els[0].value, 5);
             release(225, 110);
             // On the thumb (now at 125 + 70) a drag follows the mouse, and
             // snaps back beyond 32 pixels outside.
             move(197, 110);
             // The drag is measured from where the thumb was taken: 223 - 197 = 26 pixels, nearly
             // two steps of 14, so 5 becomes 7. At y 160 the mouse is 40 pixels below the slider's
             // bottom, past the limit of 32, and the value returns to 5.
             press(197, 110);
             move(223, 110);
             EXPECT_EQ(els[0].value, 7);
             move(223, 160);
             EXPECT_EQ(els[0].value, 5);
             release(223, 160);
             t->shut();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sounds pile up across cases otherwise, and a case that counts them would see those of
        // the ones before.
        guitest::g_sounds.clear();
        c.check(this);
    }
}

TEST_F(vxGUIRenderTest, ListBoxesTooSmallForArrowsScrollToTheSelection) {
    // Boxes of one, two and no rows, each with a selection that lies beyond its first page. With
    // fewer than three slots there is no room for two arrows and a row, so every slot shows text.
    tGUIElement els[] = {listBox(1, 3), listBox(2, 4), listBox(0, 2), {.type = GUI_ELEMENT_END}};
    els[1].rect.x = 320;
    els[2].rect.y = 200;
    for (int i = 0; i < 3; ++i) vxGUIRender_AttachStrList(&els[i], rows(5));
    tGUIMenu m = menuOf(els);
    open(&m);
    // One slot has to show row 3 itself. The box of two, with row 4 selected, starts at row 3 and
    // shows rows 3 and 4.
    EXPECT_EQ(els[0].state.firstRow, 3);
    EXPECT_EQ(textSlots(els[0]), (std::vector<int>{0}));
    EXPECT_TRUE(anyPixel(106, 103, 30, kRow, isHoverInk));
    EXPECT_EQ(els[1].state.firstRow, 3);
    EXPECT_EQ(textSlots(els[1]), (std::vector<int>{0, 1}));
    // No rows at all: the frames alone.
    EXPECT_EQ(els[2].state.visibleRows, 0);
    // It was made 3 pixels high, the margin alone, and opening the menu raised that to 6.
    EXPECT_EQ(els[2].rect.height, 6);
    // The page keys still move a row at a time.
    key(VK_NEXT);
    // A page is never less than one row, or the keys would do nothing in a box this small. They
    // reach the first box because it has the focus.
    EXPECT_EQ(els[0].value, 4);
    EXPECT_EQ(els[0].state.firstRow, 4);
    key(VK_PRIOR);
    EXPECT_EQ(els[0].value, 3);
}

TEST_F(vxGUIRenderTest, APressOnAnEmptySlotKeepsTheSelectionAndEmptyListsAnswerNothing) {
    tGUIElement els[] = {listBox(5, 1), {.type = GUI_ELEMENT_END}};
    tGUIStrList* list = rows(2);
    vxGUIRender_AttachStrList(&els[0], list);
    tGUIMenu m = menuOf(els);
    open(&m);
    // That is y 129, inside slot 4, while the two rows fill only slots 0 and 1.
    move(150, 103 + 4 * kRow + 2);
    // Entering the box has already played the hover sound, so the record is cleared between the
    // move and the press.
    guitest::g_sounds.clear();
    press(150, 103 + 4 * kRow + 2);
    release(150, 103 + 4 * kRow + 2);
    EXPECT_EQ(els[0].value, 1);
    EXPECT_EQ(soundsOf(vxGUI_hoverSound), 0);
    click(150, 103 + 2);
    EXPECT_EQ(els[0].value, 0);
    // The value of the first row as rows() gave it, not its index.
    EXPECT_EQ(vxGUIRender_GetSelected(&els[0])->value, 100);

    // A list of the null row alone shows nothing to select.
    vxGUIRender_AttachStrList(&els[0], rows(0));
    // Index 0 exists in this list, but it is the null row, which does not count as a selection.
    els[0].value = 0;
    EXPECT_EQ(vxGUIRender_GetSelected(&els[0]), nullptr);
    tGUIStrList bare;
    vxGUIRender_NewStrList(&bare, 1, 0);
    // This list has no rows at all, not even a null one. An index before, at or past its end
    // answers null or 0 instead of reading memory.
    for (int row : {-1, 0, 1}) {
        EXPECT_EQ(vxGUIRender_GetStr(&bare, row), nullptr);
        EXPECT_EQ(vxGUIRender_GetStrValue(&bare, row), 0);
        EXPECT_EQ(vxGUIRender_GetStrItem(&bare, row), nullptr);
    }
    vxGUIRender_FreeStrList(&bare);
    // The null row ends what a list box shows, not the list.
    EXPECT_EQ(vxGUIRender_GetStrCount(list), 3);
    EXPECT_EQ(vxGUIRender_GetStr(list, 2), nullptr);
    EXPECT_EQ(vxGUIRender_GetStrValue(list, 5), 0);
}

TEST_F(vxGUIRenderTest, ListRowsOwnTheirCopiesAndAppendingNeverLeavesAStaleRow) {
    tGUIStrList list;
    vxGUIRender_NewStrList(&list, 1, 0);
    const char16_t shared[] = u"SHARED";
    // AddStr keeps the pointer it is given, which the check for the same address below proves, so
    // the text must outlive the list. AddStrA makes a wide copy that belongs to the list.
    vxGUIRender_AddStr(&list, shared, 1);
    vxGUIRender_AddStrA(&list, "COPY", 2);
    tGUIElement box = listBox(5);
    vxGUIRender_AttachStrList(&box, &list);
    // Growing moves the rows; the list box reads them through its list.
    for (int i = 0; i < 40; ++i) vxGUIRender_AddStrA(&list, "MORE", 3 + i);
    // 2 + 40 rows. There is no null row in this list, so the box counts right to the end.
    EXPECT_EQ(vxGUIRender_ListRowCount(&box), 42);
    EXPECT_EQ(vxGUIRender_GetStr(&list, 0), shared);
    EXPECT_EQ(std::u16string(vxGUIRender_GetStr(&list, 1)), u"COPY");
    vxGUIRender_ClearStrList(&list);
    // Clearing leaves the list attached and usable; the box sees it as empty at once, without
    // being attached again.
    EXPECT_EQ(vxGUIRender_ListRowCount(&box), 0);
    vxGUIRender_FreeStrList(&list);
}

TEST_F(vxGUIRenderTest, SlidersThatCannotMoveAreDrawnAndInert) {
    // Three ways to have nothing to move: a max of 0 gives no range, a thumb as wide as its track
    // gives no travel, and a picture index of 99 gives no thumb at all.
    const int32_t same[2] = {VXGUI_BM_SLIDER_THUMB, VXGUI_BM_SLIDER_THUMB};
    const int32_t missing[2] = {VXGUI_BM_SLIDER_BACK, 99};
    tGUIElement els[] = {{.type = GUI_ELEMENT_SLIDER,
                          .value = 3,
                          .rect = {100, 100, 200, 20},
                          .extra = kSlider,
                          .max = 0},
                         {.type = GUI_ELEMENT_SLIDER,
                          .value = 3,
                          .rect = {100, 140, 200, 20},
                          .extra = same,
                          .max = 10},
                         {.type = GUI_ELEMENT_SLIDER,
                          .value = 3,
                          .rect = {100, 180, 200, 20},
                          .extra = missing,
                          .max = 10},
                         {.type = GUI_ELEMENT_END}};
    tGUIMenu m = menuOf(els);
    open(&m);
    // The first two show their track.
    EXPECT_TRUE(anyPixel(100, 100, 200, 20, [](uint8_t v) { return v >= dg::kGuiGrey; }));
    EXPECT_TRUE(anyPixel(100, 140, 200, 20, [](uint8_t v) { return v >= dg::kGuiGrey; }));
    for (int i = 0; i < 3; ++i) {
        const int y = els[i].rect.y + 10;
        // Both a jump and a drag are tried, with a press near the middle and a move of 30 pixels.
        // The value of 3 must survive even where it lies above the max of 0.
        move(250, y);
        press(250, y);
        move(280, y);
        release(280, y);
        EXPECT_EQ(els[i].value, 3) << i;
    }
}

TEST_F(vxGUIRenderTest, TextPutIntoAnEntryIsCutToItsBuffer) {
    char16_t buffer[6] = u"";
    // Room for 5 characters and the closing zero. No menu is opened, so the text can be set before
    // the entry is ever shown.
    tGUIElement entry{.type = GUI_ELEMENT_TEXTBOX, .value = 6, .buffer = buffer};
    vxGUIRender_SetEntryText(&entry, u"ABCDEFGHIJ");
    EXPECT_EQ(std::u16string(buffer), u"ABCDE");
    EXPECT_EQ(entry.state.cursor, 5);
}

TEST_F(vxGUIRenderTest, EntryKeysMoveTheCursorAndEdit) {
    char16_t buffer[16] = u"";
    tGUIElement els[] = {
        {.type = GUI_ELEMENT_TEXTBOX, .value = 16, .rect = {10, 10, 300, 12}, .buffer = buffer},
        {.type = GUI_ELEMENT_END}};
    // Setting the text puts the cursor behind it, and opening the menu leaves it there, at 4.
    vxGUIRender_SetEntryText(&els[0], u"ABCD");
    tGUIMenu m = menuOf(els);
    open(&m);
    EXPECT_EQ(els[0].state.cursor, 4);
    // The cursor goes to 0, then 1, so Delete takes the B after it. X goes in at 1 and moves the
    // cursor to 2. End puts it at 4, from where the backspace takes the D before it.
    key(VK_HOME);
    key(VK_RIGHT);
    key(VK_DELETE); // "ACD"
    typeChar(u'X'); // "AXCD"
    key(VK_END);
    typeChar(8); // "AXC"
    key(VK_LEFT);
    key(VK_LEFT);
    key(VK_LEFT);
    key(VK_LEFT); // stays at 0
    typeChar(8);  // nothing before the cursor
    EXPECT_EQ(std::u16string(buffer), u"AXC");
    EXPECT_EQ(els[0].state.cursor, 0);
}

// A masked entry (a password) draws a star for each character, nothing of
// the text itself.
TEST_F(vxGUIRenderTest, MaskedEntryShowsStars) {
    char16_t secret[16] = u"";
    char16_t stars[16] = u"";
    // The second entry is plain and holds real stars, as the picture the masked one must match.
    // The third shows the first one's buffer without the mask, as the picture it must not match.
    tGUIElement els[] = {
        {.type = GUI_ELEMENT_TEXTBOX,
         .value = 16,
         .rect = {10, 10, 100, 12},
         .buffer = secret,
         .masked = 1},
        {.type = GUI_ELEMENT_TEXTBOX, .value = 16, .rect = {10, 40, 100, 12}, .buffer = stars},
        {.type = GUI_ELEMENT_TEXTBOX, .value = 16, .rect = {10, 70, 100, 12}, .buffer = secret},
        {.type = GUI_ELEMENT_END}};
    vxGUIRender_SetEntryText(&els[0], u"OPEN1");
    vxGUIRender_SetEntryText(&els[1], u"*****");
    tGUIMenu m = menuOf(els);
    open(&m);
    // Without the focus' frame and cursor.
    m.focused = nullptr;
    // Drawn once more over what opening the menu drew, so that none of the three differs from the
    // others by the focus alone.
    for (int i = 0; i < 3; ++i) vxGUIRender_DrawElement(&els[i], &m, 1);
    const tVBuffer* b = vxGUIRender_GetDrawBuffer();
    // Where the text's ink lies along a row (the background differs).
    auto row = [&](int y) {
        // Both entries compared start at x 10, so column 0 means the same place in each string.
        std::string ink(100, '.');
        for (int x = 0; x < 100; ++x)
            if (isInk(b->pixels[(size_t)y * b->format.strideBytes + 10 + x])) ink[x] = '#';
        return ink;
    };
    // Equal rows alone would also pass for two blank entries, or if all text looked alike. At
    // least one row must hold ink, and at least one must differ from the plain text.
    bool inked = false, differs = false;
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(row(10 + y), row(40 + y)) << y;
        differs |= row(10 + y) != row(70 + y);
        inked |= anyPixel(12, 10 + y, 90, 1, isInk);
    }
    EXPECT_TRUE(inked);
    EXPECT_TRUE(differs) << "the plain entry shows the text";
}

TEST_F(vxGUIRenderTest, HoverSoundsComeFromTheTypesThatAct) {
    char16_t buffer[8] = u"";
    tGUIElement els[] = {
        {.type = GUI_ELEMENT_BUTTON, .rect = {0, 0, 50, 20}},
        {.type = GUI_ELEMENT_PICBUTTON, .value = VXGUI_BM_ARROW_LEFT, .rect = {60, 0, 50, 20}},
        {.type = GUI_ELEMENT_TEXT, .rect = {120, 0, 50, 20}},
        {.type = GUI_ELEMENT_CHECKBOX, .rect = {180, 0, 50, 20}},
        {.type = GUI_ELEMENT_LISTBOX, .rect = {240, 0, 50, 20}, .extra = kArrows},
        {.type = GUI_ELEMENT_TEXTBOX, .value = 8, .rect = {300, 0, 50, 20}, .buffer = buffer},
        {.type = GUI_ELEMENT_SLIDER, .rect = {360, 0, 50, 20}, .extra = kSlider, .max = 5},
        {.type = GUI_ELEMENT_CUSTOM, .rect = {420, 0, 50, 20}},
        {.type = GUI_ELEMENT_BUTTON, .rect = {480, 0, 50, 20}, .disabled = 1},
        {.type = GUI_ELEMENT_END}};
    tGUIStrList* list = rows(1);
    // The other elements need no more than their own fields, but a list box takes its rows from an
    // attached list.
    vxGUIRender_AttachStrList(&els[4], list);
    tGUIMenu m = menuOf(els);
    open(&m);
    // In the order of the elements above. The plain text, the custom element and the disabled
    // button are silent, though each still becomes the hovered element.
    const bool sounds[] = {true, true, false, true, true, true, true, false, false};
    for (int i = 0; i < 9; ++i) {
        guitest::g_sounds.clear();
        move(els[i].rect.x + 5, 5);
        EXPECT_EQ(m.hovered, &els[i]) << i;
        EXPECT_EQ(soundsOf(vxGUI_hoverSound), sounds[i] ? 1 : 0) << "type " << els[i].type;
        // Leaving to an empty spot makes the next move an entry of its own and shows that hovered
        // goes back to null.
        move(600, 400); // nothing there
        EXPECT_EQ(m.hovered, nullptr);
    }
}

TEST_F(vxGUIRenderTest, AHiddenFocusedElementPassesTheFocusOn) {
    char16_t a[8] = u"", b[8] = u"";
    tGUIElement els[] = {
        {.type = GUI_ELEMENT_TEXTBOX, .value = 8, .rect = {10, 10, 100, 12}, .buffer = a},
        {.type = GUI_ELEMENT_BUTTON, .rect = {10, 40, 100, 20}},
        {.type = GUI_ELEMENT_TEXTBOX,
         .value = 8,
         .rect = {10, 70, 100, 12},
         .disabled = 1,
         .buffer = b},
        {.type = GUI_ELEMENT_TEXTBOX, .value = 8, .rect = {10, 100, 100, 12}, .buffer = b},
        {.type = GUI_ELEMENT_END}};
    tGUIMenu m = menuOf(els);
    open(&m);
    // Opening the menu gives the focus to the first element that can take it.
    EXPECT_EQ(m.focused, &els[0]);
    vxGUIRender_SetVisible(&els[0], &m, 0);
    // The search passes over the button, which does not take the focus, and the disabled entry,
    // and so reaches the last one.
    EXPECT_EQ(m.focused, &els[3]);
    // With no other focusable element left, the focus stays.
    vxGUIRender_SetVisible(&els[3], &m, 0);
    // The focus is on a hidden element now. Code that uses focused has to allow for that, as it is
    // not set to null.
    EXPECT_EQ(m.focused, &els[3]);
}

TEST_F(vxGUIRenderTest, AFifthSoundEvictsTheFirstLoadedEvenIfJustPlayed) {
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        // Short tones are enough, since the test counts loads and never listens to what is played.
        dg::WavSpec w;
        w.samples = dg::wavTone16(1, 11025, 64, 440, 0.5);
        writeFile(std::string("sound/") + name + ".wav", dg::wav(w));
    }
    // The loopback is chosen before the start, so that the sound code opens it in place of a real
    // device.
    stdSound_UseLoopback(22050);
    ASSERT_EQ(stdSound_Startup(), 1);
    // The counter is not reset between tests, so only differences from this value mean anything.
    const int before = vxGUIRender_GetSoundLoads();
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "A.WAV"})
        vxGUIRender_PlaySound(name);
    EXPECT_EQ(vxGUIRender_GetSoundLoads() - before, 4); // "A" is "a", cached
    // The cache holds four. The fifth load takes the place of "a", loaded first, although "a" was
    // the last one played; the order of loading decides, not that of use.
    vxGUIRender_PlaySound("e.wav");
    vxGUIRender_PlaySound("b.wav"); // still there
    EXPECT_EQ(vxGUIRender_GetSoundLoads() - before, 5);
    vxGUIRender_PlaySound("a.wav"); // gone with the fifth load
    EXPECT_EQ(vxGUIRender_GetSoundLoads() - before, 6);
    // A missing file plays nothing and is not cached.
    vxGUIRender_PlaySound("missing.wav");
    EXPECT_EQ(vxGUIRender_GetSoundLoads() - before, 6);
    vxGUIRender_Shutdown(); // frees the cached buffers before the device goes
    // Started again because the fixture's TearDown still has to run after this test and expects
    // the renderer as SetUp left it.
    vxGUIRender_Startup();
    stdSound_Shutdown();
}

TEST_F(vxGUIRenderTest, TabAndShiftTabWrapOverTheFocusableElements) {
    char16_t a[8] = u"", b[8] = u"";
    tGUIElement els[] = {
        {.type = GUI_ELEMENT_BUTTON, .rect = {10, 0, 100, 20}},
        {.type = GUI_ELEMENT_LISTBOX, .rect = {10, 30, 100, 20}, .extra = kArrows},
        {.type = GUI_ELEMENT_TEXTBOX, .value = 8, .rect = {10, 60, 100, 12}, .buffer = a},
        {.type = GUI_ELEMENT_TEXTBOX,
         .value = 8,
         .rect = {10, 90, 100, 12},
         .disabled = 1,
         .buffer = b},
        {.type = GUI_ELEMENT_TEXTBOX, .value = 8, .rect = {10, 120, 100, 12}, .buffer = b},
        {.type = GUI_ELEMENT_END}};
    vxGUIRender_AttachStrList(&els[1], rows(1));
    tGUIMenu m = menuOf(els);
    open(&m);
    // Of the five elements only 1, 2 and 4 take the focus: the button is not a stop for Tab, and
    // element 3 is disabled.
    EXPECT_EQ(m.focused, &els[1]);
    // From 1 the focus goes to 2, over the disabled 3 to 4, then round to 1 and on to 2, where the
    // backward part begins.
    const int forward[] = {2, 4, 1, 2};
    for (int want : forward) {
        key(VK_TAB, 0x0F);
        EXPECT_EQ(m.focused, &els[want]);
    }
    // Shift is sent as a key message of its own and stays down across the next three tabs, until
    // its release below.
    send(WM_KEYDOWN, VK_SHIFT, guitest::keyData(0x2A));
    const int backward[] = {1, 4, 2};
    for (int want : backward) {
        key(VK_TAB, 0x0F);
        EXPECT_EQ(m.focused, &els[want]);
    }
    send(WM_KEYUP, VK_SHIFT, guitest::keyData(0x2A));
    // With Shift up again the direction is forward once more, from 2 to 4. A release that went
    // unnoticed would lead to 1.
    key(VK_TAB, 0x0F);
    EXPECT_EQ(m.focused, &els[4]);
}

} // namespace
