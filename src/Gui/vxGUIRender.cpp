/*
 * Runs menus, which are arrays of elements ended by GUI_ELEMENT_END, drawing them into a buffer
 * and driving them by window messages. Run or Open makes a menu current and prepares it;
 * WindowHandler then turns messages into changes of hover, focus and press, and passes events to
 * the element types through vxGUIRender_aElementOps. A non-zero result of an activation lands in
 * menu->result, which ends Run's loop. DrawElement draws into the draw buffer and presents the
 * changed rectangle. Everything shares the state g, so Startup has to come first and SetBuffers
 * before anything can be seen.
 */
#include "Gui/vxGUIRender.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <thread>

#include "General/stdBitmap.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Platform/stdInput.h"
#include "Platform/stdSound.h"

// Length in milliseconds of one pause around palette changes and screen clears; 0 or less turns
// the pauses off.
int32_t vxGUIRender_waitMs = 100;

namespace {

constexpr int kSoundSlots = 4;
constexpr int kDoubleClickPixels = 4;
constexpr uint32_t kDoubleClickMs = 300;
// How far, in pixels, the mouse may stray from a slider before a drag falls back to its old value.
constexpr int kDragMargin = 32;

struct tSoundSlot {
    char name[64];
    tSoundBuffer* buffer;
};

// The toolkit's whole state, in one struct so that Startup and Shutdown can reset it by a single
// assignment. The watch and the binder are kept outside and survive both.
struct tToolkit {
    int started;
    tGUIMenu* current;
    // Number of Run calls on the stack; Shutdown carries it over, since those calls still count it
    // down.
    int loops;
    // Shared by Run and Open: the window handlers are installed while this is above zero.
    int hooks;
    int abort;
    // Blocks drawing and message handling, both while the program is in the background and while
    // Prepare initialises elements.
    int suspended;
    tVBuffer* draw;
    tVBuffer* screen;
    uint32_t clearColor;
    int buffersSet;
    uint8_t palette[768];
    // Checksum of the palette last prepared, by which Prepare sees that the colours change.
    uint32_t paletteSum;
    int cursorVisible;
    int shiftDown;
    int mouseX, mouseY;
    int clickX, clickY;
    uint32_t clickTime;
    int haveClick;
    // Scan code bits of the last key the menu itself took, so that the character of the same key
    // press can be dropped.
    uint32_t keyBits;
    // -1 or 1 during a list scroll, which draws that arrow pressed; 0 otherwise.
    int scrollDir;
    tWindowActivateFunc savedDeactivate, savedActivate;
    // Newest load first; the last slot is the next to be dropped.
    tSoundSlot sounds[kSoundSlots];
    int soundLoads;
};

tToolkit g{};
tGUIRenderWatch g_watch{};
tGUIBindFunc g_binder = nullptr;

void wait(int times) {
    if (vxGUIRender_waitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(vxGUIRender_waitMs * times));
}

// Without a host clock each click has time 0, and a double click is then decided by position
// alone.
uint32_t nowMs() {
    return stdPlatform_pHS && stdPlatform_pHS->clockMs ? stdPlatform_pHS->clockMs() : 0;
}

// Each drawing path asks this first, so menus can run with no buffers set or in the background
// without touching the display.
bool drawingAllowed() {
    return g.started && g.buffersSet && g.draw && !g.suspended && stdWindow_IsAppActive();
}

bool isEnd(const tGUIElement* e) {
    return e->type == GUI_ELEMENT_END;
}

bool usable(const tGUIElement* e) {
    return e && e->visible && !e->disabled;
}

// Left and top edges belong to the rectangle, right and bottom don't: x 10 and width 5 cover 10 to
// 14. The sums are 64 bits wide so that a large rectangle can't overflow.
bool contains(const tRect& r, int x, int y) {
    return x >= r.x && (int64_t)x < (int64_t)r.x + r.width && y >= r.y &&
           (int64_t)y < (int64_t)r.y + r.height;
}

// {10, 10, 100, 20} grown by 2 becomes {8, 8, 104, 24}.
tRect grown(const tRect& r, int by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// ---- Tables: a font index past the table is absent, a frame index
// outside a bitmap's frames takes the nearest frame.

tFont* fontAt(const tGUIMenu* menu, int index) {
    if (!menu->fonts || index < 0 || index >= menu->numFonts) return nullptr;
    return menu->fonts[index];
}

tBitmap* bitmapAt(const tGUIMenu* menu, int index) {
    if (!menu->bitmaps || index < 0 || index >= menu->numBitmaps) return nullptr;
    return menu->bitmaps[index];
}

tVBuffer* frameOf(const tBitmap* bm, int frame) {
    if (!bm || !bm->frames || bm->numFrames == 0) return nullptr;
    // Must come before the unsigned comparison, where a negative index would turn into a huge one
    // and select the last frame.
    if (frame < 0) frame = 0;
    if ((uint32_t)frame >= bm->numFrames) frame = (int)bm->numFrames - 1;
    return bm->frames[frame];
}

// The font's spacing plus the height of its glyph strip, or the bitmap's own height if the strip
// has no frame. A missing font gives 0, which callers must not divide by.
int lineHeight(const tFont* font) {
    if (!font || !font->strip) return 0;
    const tVBuffer* strip = frameOf(font->strip, 0);
    return font->spacing + (strip ? strip->format.height : (int)font->strip->height);
}

bool hovered(const tGUIElement* e, const tGUIMenu* menu) {
    return menu->hovered == e && !e->disabled;
}

// A single redraw has to wipe the old look first; a redraw of the whole menu has already laid down
// the background.
void restoreIfFull(tGUIElement* e, tGUIMenu* menu, int full) {
    if (full) vxGUIRender_RestoreBackground(menu, &e->rect);
}

// A bitmap frame at x, y, cut to w x h.
void blitCut(tVBuffer* target, tVBuffer* frame, int x, int y, int w, int h, int key) {
    if (!target || !frame || w <= 0 || h <= 0) return;
    tRect src = {0, 0, frame->format.width < w ? frame->format.width : w,
                 frame->format.height < h ? frame->format.height : h};
    stdDisplay_Blit(target, frame, x, y, &src, key ? STDDISPLAY_BLIT_KEY : 0);
}

void drawText(tVBuffer* target, tFont* font, const tRect& rect, int flags, const char16_t* text) {
    if (!target || !font || !text) return;
    stdFont_DrawInRect(target, font, rect.y, &rect, flags, text, 1);
}

// ---- Button, picture button, text, check box ----

int buttonEvent(tGUIElement* e, tGUIMenu* menu, int event, intptr_t, intptr_t) {
    // A button uses three fonts in a row: normal, hovered and pressed. The rectangle grows to the
    // tallest so that the text isn't cut when its look changes.
    if (event != GUI_EVENT_INIT) return 0;
    for (int i = 0; i < 3; ++i) {
        const int h = lineHeight(fontAt(menu, e->font + i));
        if (e->rect.height < h) e->rect.height = h;
    }
    return 0;
}

void buttonDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    restoreIfFull(e, menu, full);
    int font = e->font;
    // The pressed look needs the mouse over the button as well, so dragging off shows that a
    // release would do nothing.
    if (hovered(e, menu)) font += menu->pressed == e ? 2 : 1;
    drawText(target, fontAt(menu, font), e->rect, e->value, e->text);
}

// The id becomes the menu's result, so a button with id 0 clicks but leaves the menu open.
int buttonActivate(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    vxGUIRender_PlaySound(menu->clickSound);
    return e->id;
}

int picButtonEvent(tGUIElement* e, tGUIMenu* menu, int event, intptr_t, intptr_t) {
    if (event != GUI_EVENT_INIT) return 0;
    const tBitmap* bm = bitmapAt(menu, e->value);
    const tVBuffer* first = frameOf(bm, 0);
    if (!first) return 0;
    // Negative fields mean "take it from the bitmap": its own position and the size of its first
    // frame. The values are written into the element, so a later Prepare finds them filled and
    // leaves them alone.
    if (e->rect.x < 0) e->rect.x = bm->xPos;
    if (e->rect.y < 0) e->rect.y = bm->yPos;
    if (e->rect.width < 0) e->rect.width = first->format.width;
    if (e->rect.height < 0) e->rect.height = first->format.height;
    return 0;
}

void picButtonDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    restoreIfFull(e, menu, full);
    int frame = 0;
    if (hovered(e, menu)) frame = menu->pressed == e ? 2 : 1;
    blitCut(target, frameOf(bitmapAt(menu, e->value), frame), e->rect.x, e->rect.y, e->rect.width,
            e->rect.height, 1);
}

void textDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    restoreIfFull(e, menu, full);
    drawText(target, fontAt(menu, e->font), e->rect, e->value, e->text);
}

void checkDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    restoreIfFull(e, menu, full);
    tVBuffer* mark = frameOf(bitmapAt(menu, menu->checkBitmap), e->value ? 1 : 0);
    int markWidth = 0;
    if (mark) {
        markWidth = mark->format.width;
        blitCut(target, mark, e->rect.x, e->rect.y + (e->rect.height - mark->format.height) / 2,
                e->rect.width, e->rect.height, 1);
    }
    if (!e->text) return;
    // The text begins 4 pixels after the mark: a mark 16 wide moves it 20 to the right and makes
    // it 20 narrower.
    const tRect rest = {e->rect.x + markWidth + 4, e->rect.y, e->rect.width - markWidth - 4,
                        e->rect.height};
    drawText(target, fontAt(menu, e->font + (hovered(e, menu) ? 1 : 0)), rest, GUI_ALIGN_CENTER_Y,
             e->text);
}

int checkActivate(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    // Redrawn right away, because the result 0 keeps the menu running.
    e->value = !e->value;
    vxGUIRender_DrawElement(e, menu, 1);
    return 0;
}

// ---- List box ----

tGUIElementState& st(tGUIElement* e) {
    return e->state;
}

// Arrows take the first and last slot only when at least one text row
// remains between them; fewer visible rows scroll to the selection alone.
bool listArrows(const tGUIElement* e) {
    return e->state.visibleRows >= 3 && e->state.rowCount > e->state.visibleRows;
}

// A list 8 rows high that needs arrows shows 6 rows of text.
int listShownRows(const tGUIElement* e) {
    return listArrows(e) ? e->state.visibleRows - 2 : e->state.visibleRows;
}

int listEvent(tGUIElement* e, tGUIMenu* menu, int event, intptr_t p1, intptr_t p2);

void listDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    // The outline of a focused list lies 2 pixels outside the rectangle, so the larger frame has
    // to be wiped.
    if (full) vxGUIRender_RestoreBackground(menu, &e->state.frame);
    // Rows may have been added or removed since the last draw; this brings selection and first row
    // back into range before they are used.
    vxGUIRender_ListUpdate(e, menu);
    const tGUIElementState& s = e->state;
    if (!target) return;
    if (menu->focused == e) vxGUIRender_DrawFrame(target, &s.frame, menu->frameColor);
    vxGUIRender_DrawFrame(target, &e->rect, menu->frameColor);
    if (s.rowHeight <= 0 || s.visibleRows <= 0) return;
    const bool arrows = listArrows(e);
    const int shown = listShownRows(e);
    const int firstSlot = arrows ? 1 : 0;
    for (int i = 0; i < shown && s.firstRow + i < s.rowCount; ++i) {
        const int row = s.firstRow + i;
        const char16_t* text = vxGUIRender_GetStr(e->list, row);
        tFont* font = fontAt(menu, e->font + (row == e->value ? 1 : 0));
        if (!text || !font) continue;
        // With arrows the first text sits in slot 1: for a top of 240 and rows of 15 it is drawn
        // at 240 + 3 + 15 = 258.
        const int y = e->rect.y + 3 + (firstSlot + i) * s.rowHeight;
        stdFont_DrawTabbed(target, font, e->rect.x + 6, y, e->rect.width - 6, menu->tabStops, text,
                           1);
    }
    if (!arrows) return;
    const int32_t* extra = e->extra;
    if (!extra) return;
    // Frame 0 means there is nothing more in that direction, 2 that the list is scrolling that way
    // now, 1 that it could.
    const int upFrame = s.firstRow == 0 ? 0 : g.scrollDir < 0 ? 2 : 1;
    const int downFrame = s.firstRow + shown >= s.rowCount ? 0 : g.scrollDir > 0 ? 2 : 1;
    const int slots[2] = {0, s.visibleRows - 1};
    const int frames[2] = {upFrame, downFrame};
    for (int i = 0; i < 2; ++i) {
        tVBuffer* arrow = frameOf(bitmapAt(menu, extra[i]), frames[i]);
        if (!arrow) continue;
        const int x = e->rect.x + 6 + (e->rect.width - arrow->format.width) / 2;
        const int y =
            e->rect.y + 3 + slots[i] * s.rowHeight + (s.rowHeight - arrow->format.height) / 2;
        blitCut(target, arrow, x, y, arrow->format.width, arrow->format.height, 1);
    }
}

// The own activate handler after a key: the element's x + 1 and the
// selected row's y.
int listCallOwn(tGUIElement* e, tGUIMenu* menu, int doubleClick) {
    // Without an own handler a key just moves the selection; the type's listActivate is not called
    // from here.
    if (!e->activate) return 0;
    const tGUIElementState& s = e->state;
    int slot = e->value - s.firstRow + (listArrows(e) ? 1 : 0);
    if (slot < 0) slot = 0;
    // Goes through ActivateElement so that the handler's result can end the menu, as it would
    // after a click.
    return vxGUIRender_ActivateElement(e, menu, e->rect.x + 1, e->rect.y + 3 + slot * s.rowHeight,
                                       doubleClick);
}

int listEvent(tGUIElement* e, tGUIMenu* menu, int event, intptr_t p1, intptr_t p2) {
    tGUIElementState& s = st(e);
    switch (event) {
    case GUI_EVENT_INIT: {
        s.rowHeight = lineHeight(fontAt(menu, e->font));
        const int hovered = lineHeight(fontAt(menu, e->font + 1));
        if (hovered > s.rowHeight) s.rowHeight = hovered;
        // The height is cut to whole rows plus a border: 156 with rows of 15 gives (156 - 3) / 15
        // = 10 rows and 10 * 15 + 6 = 156 again, so preparing the menu twice changes nothing.
        s.visibleRows =
            s.rowHeight > 0 && e->rect.height > 3 ? (e->rect.height - 3) / s.rowHeight : 0;
        e->rect.height = s.visibleRows * s.rowHeight + 6;
        s.frame = grown(e->rect, 2);
        return 0;
    }
    case GUI_EVENT_MOUSEDOWN: {
        if (s.rowHeight <= 0) return 0;
        // Measured from the first slot, below the border of 3 pixels; a negative offset must go
        // before the division, which would round it to slot 0.
        const int offset = stdWindowMsg_HiSigned((uint64_t)p2) - e->rect.y - 3;
        if (offset < 0) return 0;
        const int slot = offset / s.rowHeight;
        if (slot >= s.visibleRows) return 0;
        vxGUIRender_ListUpdate(e, menu);
        int row;
        if (listArrows(e)) {
            if (slot == 0 || slot == s.visibleRows - 1) {
                // Two quick clicks on an arrow would otherwise count as a double click at the
                // release and choose the selected row.
                vxGUIRender_ResetDoubleClick();
                vxGUIRender_ListScroll(e, menu, slot == 0 ? -1 : 1);
                return 0;
            }
            row = s.firstRow + slot - 1;
        } else {
            row = s.firstRow + slot;
        }
        // An empty slot keeps the selection.
        if (row >= s.rowCount) return 0;
        e->value = row;
        vxGUIRender_DrawElement(e, menu, 1);
        vxGUIRender_PlaySound(menu->hoverSound);
        return 0;
    }
    case GUI_EVENT_KEYDOWN: {
        // Brings the selection into range before it is remembered, so that a shrunken list isn't
        // taken for a change made by the key.
        vxGUIRender_ListUpdate(e, menu);
        const int before = e->value;
        switch ((uint32_t)p1) {
        case VK_UP:
        case VK_DOWN:
            if (s.rowCount > 0) {
                // May step outside the list for a moment; ListUpdate pulls it back, so Up on row 0
                // ends at 0 again.
                e->value += p1 == VK_UP ? -1 : 1;
                vxGUIRender_DrawElement(e, menu, 1);
                vxGUIRender_PlaySound(menu->hoverSound);
            }
            break;
        case VK_PRIOR:
        case VK_NEXT:
            vxGUIRender_ListScroll(e, menu, p1 == VK_PRIOR ? -1 : 1);
            break;
        case VK_RETURN:
            // Return gets here when the menu has no usable return element and no hot key takes it,
            // since WindowHandler tries those first. It counts as a double click.
            listCallOwn(e, menu, 1);
            return 0;
        case VK_ESCAPE:
            // Set just for the length of the call, so that the handler can tell Escape from a
            // changed selection.
            s.escape = 1;
            listCallOwn(e, menu, 0);
            s.escape = 0;
            return 0;
        default:
            return 0;
        }
        vxGUIRender_ListUpdate(e, menu);
        // A key at either end of the list that moved nothing is not reported.
        if (e->value != before) listCallOwn(e, menu, 0);
        return 0;
    }
    default:
        return 0;
    }
}

int listActivate(tGUIElement* e, tGUIMenu* menu, int, int, int doubleClick) {
    // One click selects, which MOUSEDOWN has already done; a double click chooses, unless the list
    // is empty.
    if (!doubleClick || vxGUIRender_ListRowCount(e) == 0) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    return e->id;
}

// ---- Text entry ----

int entryLength(const tGUIElement* e) {
    return e->buffer ? stdString_WideLength(e->buffer) : 0;
}

// The element's value is the buffer's size in characters, terminator included, and the cursor runs
// from 0 to the text's length. Editing keys come as KEYDOWN, typed characters and backspace as
// CHAR.
int entryEvent(tGUIElement* e, tGUIMenu* menu, int event, intptr_t p1, intptr_t) {
    tGUIElementState& s = st(e);
    const int length = entryLength(e);
    switch (event) {
    case GUI_EVENT_INIT: {
        const int h = lineHeight(fontAt(menu, e->font)) + 3;
        if (e->rect.height < h) e->rect.height = h;
        s.frame = grown(e->rect, 2);
        s.cursor = length;
        return 0;
    }
    case GUI_EVENT_KEYDOWN:
        switch ((uint32_t)p1) {
        case VK_END:
            s.cursor = length;
            break;
        case VK_HOME:
            s.cursor = 0;
            break;
        case VK_LEFT:
            if (s.cursor > 0) --s.cursor;
            break;
        case VK_RIGHT:
            if (s.cursor < length) ++s.cursor;
            break;
        case VK_DELETE:
            // Removes the character after the cursor, which therefore stays where it is.
            if (e->buffer && s.cursor < length) stdString_WideDelete(e->buffer, s.cursor, 1);
            break;
        default:
            return 0;
        }
        vxGUIRender_DrawElement(e, menu, 1);
        return 0;
    case GUI_EVENT_CHAR: {
        if (!e->buffer || e->value <= 0) return 0;
        const char16_t c = (char16_t)p1;
        // Character 8 is backspace: it removes the character before the cursor and steps back with
        // it.
        if (c == 8) {
            if (s.cursor > 0) {
                stdString_WideDelete(e->buffer, s.cursor - 1, 1);
                --s.cursor;
            }
        } else if (c >= 32 && length < e->value - 1) {
            tFont* font = fontAt(menu, e->font);
            // A character the font can't show is refused, since it would sit in the text unseen.
            if (!font || !stdFont_HasChar(font, c)) return 0;
            const char16_t one[2] = {c, 0};
            // The text may have been replaced by a shorter one since the last key.
            if (s.cursor > length) s.cursor = length;
            stdString_WideInsert(e->buffer, e->value, s.cursor, one);
            if (s.cursor < e->value - 1) ++s.cursor;
        } else {
            return 0;
        }
        vxGUIRender_DrawElement(e, menu, 1);
        return 0;
    }
    default:
        return 0;
    }
}

void entryDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    tGUIElementState& s = st(e);
    if (full) vxGUIRender_RestoreBackground(menu, &s.frame);
    if (!target) return;
    const bool focused = menu->focused == e;
    if (focused) vxGUIRender_DrawFrame(target, &s.frame, menu->frameColor);
    vxGUIRender_DrawFrame(target, &e->rect, menu->frameColor);
    tFont* font = fontAt(menu, e->font);
    if (!font || !e->buffer) return;
    const int length = entryLength(e);
    // A masked entry measures and draws stars, one for each character.
    char16_t stars[256];
    const char16_t* shown = e->buffer;
    if (e->masked) {
        // Stars are kept in a fixed array, so a masked text of 256 characters or more shows its
        // frames but no text.
        if (length >= 256) return;
        for (int i = 0; i < length; ++i) stars[i] = u'*';
        stars[length] = 0;
        shown = stars;
    }
    if (s.cursor > length) s.cursor = length;
    if (s.cursor < 0) s.cursor = 0;
    // The cursor has reached the left edge of the visible part; starting again from 0 lets the
    // loop below bring back as much text before it as fits.
    if (s.cursor == s.firstChar) s.firstChar = 0;
    if (s.cursor < s.firstChar) s.firstChar = s.cursor;
    const int room = e->rect.width - 6;
    // Drops characters on the left until the text up to and including the one at the cursor fits.
    // With characters 10 wide, room for 50 and the cursor at the end of 7 characters, firstChar
    // stops at 2.
    while (s.firstChar < s.cursor) {
        const int through = s.cursor < length ? s.cursor + 1 : s.cursor;
        if (stdFont_GetTextWidth(font, shown + s.firstChar, through - s.firstChar) <= room) break;
        ++s.firstChar;
    }
    // Cut inside the outline.
    stdFont_Draw(target, font, e->rect.x + 3, e->rect.y + 3, e->rect.width - 4, shown + s.firstChar,
                 1);
    if (!focused) return;
    const int x =
        e->rect.x + 3 + stdFont_GetTextWidth(font, shown + s.firstChar, s.cursor - s.firstChar);
    const tRect bar = {x, e->rect.y + 3, 1, e->rect.height - 5};
    // The bar is left out where it would stand outside the entry's rectangle.
    if (bar.height > 0 && contains(e->rect, x, bar.y))
        stdDisplay_FillVBuffer(target, menu->cursorColor, &bar);
}

// ---- Slider ----

struct tSliderGeometry {
    tVBuffer* track;
    tVBuffer* thumb;
    const tBitmap* thumbBitmap;
    int trackOffset; // from the rectangle's left edge
    int usable;      // pixels the thumb travels
    bool live;       // a maximum above 0 and a thumb narrower than its track
};

// extra[0] is the track's bitmap and extra[1] the thumb's; hot picks their lit frame. If either is
// missing, live stays false, which callers must test before dividing by usable or the maximum.
tSliderGeometry sliderGeometry(const tGUIElement* e, const tGUIMenu* menu, int hot) {
    tSliderGeometry gm{};
    if (!e->extra) return gm;
    gm.track = frameOf(bitmapAt(menu, e->extra[0]), hot);
    gm.thumbBitmap = bitmapAt(menu, e->extra[1]);
    gm.thumb = frameOf(gm.thumbBitmap, hot);
    if (!gm.track || !gm.thumb) return gm;
    gm.trackOffset = (e->rect.width - gm.track->format.width) / 2;
    // A track of 200 and a thumb of 20 leave 180 pixels of travel.
    gm.usable = gm.track->format.width - gm.thumb->format.width;
    gm.live = e->max > 0 && gm.usable > 0;
    return gm;
}

int sliderValueAt(const tGUIElement* e, const tSliderGeometry& gm, int mouseX) {
    // Maps the mouse to a value: 90 pixels into a travel of 180 with a maximum of 100 gives 50.
    // The product is 64 bits wide, and positions past either end are held to 0 or the maximum.
    const int64_t v = ((int64_t)mouseX - e->rect.x - gm.trackOffset) * e->max / gm.usable;
    return (int)(v < 0 ? 0 : v > e->max ? e->max : v);
}

int sliderEvent(tGUIElement* e, tGUIMenu* menu, int event, intptr_t, intptr_t p2) {
    tGUIElementState& s = st(e);
    // Any other event ends a drag. The release of the button sends none; the drag stops then
    // because moves go to the menu's pressed element, which the release clears.
    if (event != GUI_EVENT_MOUSEDOWN && event != GUI_EVENT_MOUSEMOVE) {
        s.dragging = 0;
        return 0;
    }
    const tSliderGeometry gm = sliderGeometry(e, menu, 0);
    if (!gm.live) return 0;
    const int mx = stdWindowMsg_LoSigned((uint64_t)p2);
    const int my = stdWindowMsg_HiSigned((uint64_t)p2);
    const int before = e->value;
    if (event == GUI_EVENT_MOUSEDOWN) {
        // Kept so that a drag which strays too far can go back to it.
        s.pressValue = e->value;
        const int value = e->value < 0 ? 0 : e->value > e->max ? e->max : e->value;
        const int thumbX = e->rect.x + gm.trackOffset + gm.usable * value / e->max;
        // The thumb can be caught 4 pixels to either side: at 90 with a width of 20 it answers
        // from 86 to 113. A press elsewhere on the track still moves the value, but starts no
        // drag.
        s.dragging = mx >= thumbX - 4 && mx < thumbX + gm.thumb->format.width + 4;
        e->value = sliderValueAt(e, gm, mx);
    } else {
        if (!s.dragging) return 0;
        const tRect near = grown(e->rect, kDragMargin);
        // Leaving the margin restores the old value without ending the drag; coming back takes it
        // up again.
        e->value = contains(near, mx, my) ? sliderValueAt(e, gm, mx) : s.pressValue;
    }
    if (e->value != before) vxGUIRender_DrawElement(e, menu, 1);
    return 0;
}

void sliderDraw(tGUIElement* e, tGUIMenu* menu, tVBuffer* target, int full) {
    restoreIfFull(e, menu, full);
    const tSliderGeometry gm = sliderGeometry(e, menu, hovered(e, menu) ? 1 : 0);
    if (!gm.track) return;
    const int trackY = e->rect.y + (e->rect.height - gm.track->format.height) / 2;
    const tRect& r = e->rect;
    auto cut = [&](tVBuffer* frame, int x, int y) {
        // Cut to the rectangle on every side.
        const int left = x < r.x ? r.x - x : 0;
        // For a rectangle at y 100 and a frame placed at 95 the first 5 rows are skipped, and the
        // blit starts 5 lower to match.
        const int top = y < r.y ? r.y - y : 0;
        const int w = (int)((int64_t)r.x + r.width - x) - left;
        const int h = (int)((int64_t)r.y + r.height - y) - top;
        if (w <= 0 || h <= 0 || left >= frame->format.width || top >= frame->format.height) return;
        tRect src = {left, top, frame->format.width - left < w ? frame->format.width - left : w,
                     frame->format.height - top < h ? frame->format.height - top : h};
        stdDisplay_Blit(target, frame, x + left, y + top, &src, STDDISPLAY_BLIT_KEY);
    };
    cut(gm.track, r.x + gm.trackOffset, trackY);
    if (!gm.thumb) return;
    int value = e->value < 0 ? 0 : e->value > e->max ? e->max : e->value;
    // A slider that can't move shows its thumb at the start of the track.
    const int along = gm.live ? gm.usable * value / e->max : 0;
    cut(gm.thumb, r.x + gm.trackOffset + gm.thumbBitmap->xPos + along,
        trackY + gm.thumbBitmap->yPos);
}

void drawNothing(tGUIElement*, tGUIMenu*, tVBuffer*, int) {}

// ---- The sound cache ----

void freeSlot(tSoundSlot& slot) {
    if (slot.buffer) {
        stdSound_Stop(slot.buffer);
        stdSound_FreeBuffer(slot.buffer);
    }
    slot = {};
}

tSoundBuffer* loadSound(const char* name) {
    tHostServices* hs = stdPlatform_pHS;
    if (!hs || !hs->fileOpen) return nullptr;
    char path[128];
    // "click.wav" is opened as "sound\click.wav".
    snprintf(path, sizeof path, "sound%c%s", '\\', name);
    stdFile_t file = hs->fileOpen(path, "rb");
    if (!file) return nullptr;
    uint32_t rate = 0, bits = 0, offset = 0;
    int32_t stereo = 0;
    const uint32_t size = stdSound_ReadWaveHeader(file, &rate, &bits, &stereo, &offset, hs);
    tSoundBuffer* buffer = size ? stdSound_NewBuffer(stereo, rate, (int)bits, size) : nullptr;
    // From here ok stays true only if the whole sound is locked and read. Otherwise the buffer is
    // freed below, so the caller gets a complete sound or null; the file is closed either way.
    bool ok = buffer != nullptr;
    if (ok) {
        uint32_t locked = 0;
        void* block = stdSound_LockBuffer(buffer, size, &locked);
        ok = block && locked == size && hs->fileRead(file, block, size) == size;
        if (block) stdSound_UnlockBuffer(buffer, block, locked);
    }
    hs->fileClose(file);
    if (!ok && buffer) {
        stdSound_FreeBuffer(buffer);
        buffer = nullptr;
    }
    return buffer;
}

// ---- Hooking the window layer ----

void hook() {
    // Installed by the first user alone: saving the activate handlers a second time would store
    // the toolkit's own, and the program's would be lost.
    if (g.hooks == 0) {
        stdWindow_AddMsgHandler(vxGUIRender_WindowHandler);
        stdWindow_GetActivateHandlers(&g.savedDeactivate, &g.savedActivate);
        stdWindow_SetActivateHandlers(vxGUIRender_OnDeactivate, vxGUIRender_OnActivate);
    }
    ++g.hooks;
}

void unhook() {
    // Calls beyond the matching hook do nothing, so the saved handlers aren't put back twice.
    if (g.hooks <= 0) return;
    if (--g.hooks == 0) {
        stdWindow_RemoveMsgHandler(vxGUIRender_WindowHandler);
        stdWindow_SetActivateHandlers(g.savedDeactivate, g.savedActivate);
    }
}

int indexOf(const tGUIMenu* menu, const tGUIElement* e) {
    // Pointer difference, so the element must lie in this menu's own array.
    return e ? (int)(e - menu->elements) : -1;
}

int countElements(const tGUIMenu* menu) {
    int n = 0;
    while (!isEnd(&menu->elements[n])) ++n;
    return n;
}

// The first focusable element after index `from`, wrapping, never the
// element at `from` itself; null when there is none.
tGUIElement* nextFocusable(tGUIMenu* menu, int from, int direction) {
    const int n = countElements(menu);
    if (n == 0) return nullptr;
    for (int k = 1; k <= n; ++k) {
        // The second addition of n keeps the index positive when going backward: from 0 in a menu
        // of 5, direction -1 gives 4.
        const int i = (((from + direction * k) % n) + n) % n;
        if (i == from) break;
        if (vxGUIRender_IsFocusable(&menu->elements[i])) return &menu->elements[i];
    }
    return nullptr;
}

tRect drawnRect(const tGUIElement* e) {
    // Lists and entries draw their focus outline outside the rectangle, so the larger frame has to
    // be presented. Its width is 0 until INIT has run, and then the plain rectangle serves.
    if ((e->type == GUI_ELEMENT_LISTBOX || e->type == GUI_ELEMENT_TEXTBOX) &&
        e->state.frame.width > 0)
        return e->state.frame;
    return e->rect;
}

} // namespace

// Indexed by the element's type, so the rows must follow the order of the GUI_ELEMENT_ values. A
// null event or activate means the type ignores it; an element's own draw or activate handler goes
// before the one here.
const tGUIElementOps vxGUIRender_aElementOps[GUI_ELEMENT_NUM_TYPES] = {
    {buttonEvent, buttonDraw, buttonActivate},
    {picButtonEvent, picButtonDraw, buttonActivate},
    {nullptr, textDraw, nullptr},
    {nullptr, checkDraw, checkActivate},
    {listEvent, listDraw, listActivate},
    {entryEvent, entryDraw, nullptr},
    {sliderEvent, sliderDraw, nullptr},
    {nullptr, drawNothing, nullptr},
};

// ---------------------------------------------------------------------------
// Rows.

int vxGUIRender_NewStrList(tGUIStrList* list, int capacity, int ownsTexts) {
    list->ownsTexts = ownsTexts;
    // At least one row is reserved, even for a capacity of zero or less.
    return Darray_Init(&list->rows, sizeof(tGUIListItem), capacity > 0 ? (uint32_t)capacity : 1);
}

// In a list that owns its texts the row gets a copy, freed by ClearStrList; otherwise the caller's
// text must outlive the row. A null text is stored as it is and marks the end of the rows for a
// list box. Gives 0 when memory runs out, with nothing added.
int vxGUIRender_AddStr(tGUIStrList* list, const char16_t* text, int32_t value, void* data) {
    const char16_t* stored = text;
    if (text && list->ownsTexts) {
        const int n = stdString_WideLength(text) + 1;
        auto* copy = static_cast<char16_t*>(stdPlatform_pHS->memAlloc(sizeof(char16_t) * n));
        if (!copy) return 0;
        memcpy(copy, text, sizeof(char16_t) * n);
        stored = copy;
    }
    auto* item = static_cast<tGUIListItem*>(Darray_AddSlot(&list->rows));
    if (!item) {
        // No row refers to the copy yet, so nothing else would free it.
        if (stored != text) stdPlatform_pHS->memFree(const_cast<char16_t*>(stored));
        return 0;
    }
    *item = {stored, value, stored != text, data};
    return 1;
}

int vxGUIRender_AddStrA(tGUIStrList* list, const char* text, int32_t value, void* data) {
    if (!text) return vxGUIRender_AddStr(list, nullptr, value, data);
    // Widening makes a new text anyway, so the row owns it whatever the list's ownsTexts says.
    char16_t* wide = stdString_NewWideFromChar(text);
    if (!wide) return 0;
    auto* item = static_cast<tGUIListItem*>(Darray_AddSlot(&list->rows));
    if (!item) {
        stdPlatform_pHS->memFree(wide);
        return 0;
    }
    *item = {wide, value, 1, data};
    return 1;
}

void vxGUIRender_AttachStrList(tGUIElement* listBox, tGUIStrList* list) {
    listBox->list = list;
}

int vxGUIRender_GetStrCount(tGUIStrList* list) {
    // A list that was never initialised, such as a zeroed one, fails the magic test and counts as
    // empty.
    return list && list->rows.magic == DARRAY_MAGIC ? (int)list->rows.count : 0;
}

tGUIListItem* vxGUIRender_GetStrItem(tGUIStrList* list, int row) {
    if (row < 0 || row >= vxGUIRender_GetStrCount(list)) return nullptr;
    return static_cast<tGUIListItem*>(Darray_GetItem(&list->rows, (uint32_t)row));
}

const char16_t* vxGUIRender_GetStr(tGUIStrList* list, int row) {
    const tGUIListItem* item = vxGUIRender_GetStrItem(list, row);
    return item ? item->text : nullptr;
}

int32_t vxGUIRender_GetStrValue(tGUIStrList* list, int row) {
    const tGUIListItem* item = vxGUIRender_GetStrItem(list, row);
    // A missing row and a row whose value is 0 look the same to the caller.
    return item ? item->value : 0;
}

void vxGUIRender_ClearStrList(tGUIStrList* list) {
    if (list->rows.magic != DARRAY_MAGIC) return;
    // The rows hold plain pointers, so owned texts must be freed before the array forgets them;
    // texts of the caller are left alone.
    for (int i = 0; i < (int)list->rows.count; ++i) {
        auto* item = static_cast<tGUIListItem*>(Darray_GetItem(&list->rows, (uint32_t)i));
        if (item->owned && item->text) stdPlatform_pHS->memFree(const_cast<char16_t*>(item->text));
    }
    Darray_Clear(&list->rows);
}

void vxGUIRender_FreeStrList(tGUIStrList* list) {
    if (list->rows.magic != DARRAY_MAGIC) return;
    vxGUIRender_ClearStrList(list);
    Darray_Free(&list->rows);
}

// The first null text ends the rows: "a", "b", null, "c" count as 2.
int vxGUIRender_ListRowCount(const tGUIElement* listBox) {
    tGUIStrList* list = listBox->list;
    const int count = vxGUIRender_GetStrCount(list);
    for (int i = 0; i < count; ++i)
        if (!vxGUIRender_GetStr(list, i)) return i;
    return count;
}

tGUIListItem* vxGUIRender_GetSelected(tGUIElement* listBox) {
    // The value can be out of range until the next ListUpdate, for instance after the list was
    // refilled with fewer rows.
    if (listBox->value < 0 || listBox->value >= vxGUIRender_ListRowCount(listBox)) return nullptr;
    return vxGUIRender_GetStrItem(listBox->list, listBox->value);
}

// ---------------------------------------------------------------------------
// Elements.

tVBuffer* vxGUIRender_GetFrame(const tBitmap* bitmap, int frame) {
    return frameOf(bitmap, frame);
}

tGUIElement* vxGUIRender_FindElement(tGUIMenu* menu, int id) {
    for (tGUIElement* e = menu->elements; !isEnd(e); ++e)
        if (e->id == id) return e;
    return nullptr;
}

void vxGUIRender_SetVisible(tGUIElement* element, tGUIMenu* menu, int visible) {
    // Reduced to 0 or 1 so that the comparison below works for any non-zero argument.
    visible = visible ? 1 : 0;
    if (element->visible == visible) return;
    element->visible = visible;
    // For an element just hidden this wipes its place and hands its focus on.
    vxGUIRender_DrawElement(element, menu, 1);
}

void vxGUIRender_SetHotKey(tGUIElement* element, int key) {
    element->hotKey = key;
}

void vxGUIRender_SetDefault(tGUIMenu* menu, tGUIElement* element) {
    // Return activates this element while it is visible and enabled; with null the key goes on to
    // the hot keys and the focused element.
    menu->returnElement = element;
}

void vxGUIRender_SetCancel(tGUIMenu* menu, tGUIElement* element) {
    menu->escapeElement = element;
}

int vxGUIRender_IsFocusable(const tGUIElement* element) {
    return element && usable(element) &&
           (element->type == GUI_ELEMENT_LISTBOX || element->type == GUI_ELEMENT_TEXTBOX);
}

void vxGUIRender_SetEntryText(tGUIElement* entry, const char16_t* text) {
    if (!entry->buffer || entry->value <= 0) return;
    // Cut to the buffer's size. The cursor moves to the end, but the entry is not redrawn here.
    stdString_WideCopy(entry->buffer, entry->value, text ? text : u"");
    entry->state.cursor = stdString_WideLength(entry->buffer);
}

// Restores what the list code relies on: the selection lies in the rows, or is 0 when there are
// none, and the first row is such that the selection is in view.
void vxGUIRender_ListUpdate(tGUIElement* e, tGUIMenu*) {
    tGUIElementState& s = st(e);
    s.rowCount = vxGUIRender_ListRowCount(e);
    if (e->value >= s.rowCount) e->value = s.rowCount - 1;
    // Comes after the upper limit, because an empty list has just made the value -1.
    if (e->value < 0) e->value = 0;
    const int shown = listShownRows(e);
    if (s.visibleRows >= s.rowCount || shown <= 0) {
        s.firstRow = 0;
        return;
    }
    // For 20 rows with 6 shown the last possible first row is 14; a selection of 17 with firstRow
    // at 5 then moves firstRow to 12.
    const int last = s.rowCount - shown;
    if (s.firstRow > last) s.firstRow = last;
    if (s.firstRow < 0) s.firstRow = 0;
    if (e->value < s.firstRow) s.firstRow = e->value;
    if (e->value >= s.firstRow + shown) s.firstRow = e->value - shown + 1;
}

void vxGUIRender_ListScroll(tGUIElement* e, tGUIMenu* menu, int direction) {
    vxGUIRender_ListUpdate(e, menu);
    tGUIElementState& s = st(e);
    if (s.visibleRows >= s.rowCount || s.visibleRows <= 0) return;
    vxGUIRender_PlaySound(menu->hoverSound);
    const int shown = listShownRows(e);
    // Scrolls one row less than is shown, so that one row stays in view: 8 visible rows show 6 and
    // scroll by 5.
    const int steps = s.visibleRows <= 4 ? 1 : s.visibleRows - 3;
    const int last = s.rowCount - shown;
    int done = 0;
    g.scrollDir = direction;
    for (; done < steps; ++done) {
        const int first = s.firstRow + direction;
        if (first < 0 || first > last) break;
        s.firstRow = first;
        // The selection moves along with the rows and so keeps its place on the screen.
        e->value += direction;
        // Drawn after each row, so the list is seen moving instead of jumping.
        vxGUIRender_DrawElement(e, menu, 1);
    }
    g.scrollDir = 0;
    // Already at the end in this direction, so the selection goes to the first or last row
    // instead.
    if (done == 0) e->value = direction < 0 ? s.firstRow : s.rowCount - 1;
    vxGUIRender_DrawElement(e, menu, 1);
}

// ---------------------------------------------------------------------------
// The loop.

int vxGUIRender_Run(tGUIMenu* menu) {
    if (!g.started) return -1;
    tGUIMenu* previous = g.current;
    g.current = menu;
    vxGUIRender_Prepare(menu);
    ++g.loops;
    hook();
    if (drawingAllowed()) vxGUIRender_Redraw(menu);
    vxGUIRender_SetCursorVisible(1);
    if (g_watch.started) g_watch.started(menu);
    while (menu->result == 0) {
        const int code = stdWindow_PumpMessages();
        // Checked after each pump and stronger than a result just set. The flag stays up, so
        // nested loops end one after the other until SetAbort(0).
        if (g.abort && g.loops > 0) {
            menu->result = -1;
        } else if (stdWindow_IsQuitting()) {
            // The program's shutdown has run under this loop: nothing of it
            // may be used again, so the program ends here.
            fflush(nullptr);
            std::exit(code);
        } else if (menu->idle && menu->result == 0) {
            menu->idle(menu);
        }
    }
    // If Shutdown ran inside the loop it has already removed the handlers and zeroed their count.
    if (g.started) unhook();
    --g.loops;
    g.current = previous;
    if (g_watch.ended) g_watch.ended(menu, menu->result);
    return menu->result;
}

// Shows a menu without a loop of its own, so the caller has to pump messages and watch its result.
// Each Open needs a Close to release the handlers; the menu that was current before is not
// restored.
void vxGUIRender_Open(tGUIMenu* menu) {
    if (!g.started) return;
    g.current = menu;
    vxGUIRender_Prepare(menu);
    hook();
    vxGUIRender_Redraw(menu);
}

void vxGUIRender_Close(tGUIMenu* menu) {
    if (!g.started) return;
    unhook();
    if (g.current == menu) g.current = nullptr;
}

// Resets a menu for a new run: clears result, hover, press and focus, loads its palette,
// initialises each element and draws the whole.
void vxGUIRender_Prepare(tGUIMenu* menu) {
    if (g_binder) g_binder(menu);
    menu->focused = menu->pressed = menu->hovered = nullptr;
    menu->result = 0;
    // Nothing is hovered yet, so a hint left from the last run must go.
    if (menu->hintElement >= 0) menu->elements[menu->hintElement].text = nullptr;

    if (menu->palette) memcpy(g.palette, menu->palette, 768);
    uint32_t sum = 0;
    // Each byte is weighted by its position, so that two different colours changing places alter
    // the sum too.
    for (uint32_t i = 0; i < 768; ++i) sum += i * g.palette[i];
    const bool changed = sum != g.paletteSum;
    if (changed) {
        g.paletteSum = sum;
        if (drawingAllowed()) {
            // The old picture goes before the new palette is set, or it would show for a moment in
            // the wrong colours.
            stdDisplay_FillVBuffer(g.draw, g.clearColor, nullptr);
            if (g.screen) stdDisplay_FillVBufferWait(g.screen, g.clearColor, nullptr);
            wait(1);
        }
    }
    if (g.started && g.buffersSet) stdDisplay_SetPalette(g.palette);
    if (changed) wait(1);

    const int suspended = g.suspended;
    // Handlers called during INIT must not draw, as the elements after them are not measured yet.
    // The old value is put back, since the program may be in the background already.
    g.suspended = 1;
    for (tGUIElement* e = menu->elements; !isEnd(e); ++e) {
        // Drops scroll position, cursor and drag of an earlier run; the value, and with it a
        // list's selection, is kept.
        e->state = {};
        vxGUIRender_SendEvent(e, menu, GUI_EVENT_INIT, 0, 0);
    }
    g.suspended = suspended;

    for (tGUIElement* e = menu->elements; !isEnd(e); ++e)
        if (vxGUIRender_IsFocusable(e)) {
            menu->focused = e;
            break;
        }
    if (drawingAllowed()) {
        vxGUIRender_Redraw(menu);
        if (!changed) wait(1);
    }
    // Uses the last known mouse position, so an element that appears under a resting mouse lights
    // up at once.
    vxGUIRender_RefreshHover(menu);
    // The click that opened this menu must not form a double click with the first one in it.
    vxGUIRender_ResetDoubleClick();
}

void vxGUIRender_Redraw(tGUIMenu* menu) {
    if (!drawingAllowed()) return;
    if (g_binder) g_binder(menu);
    stdDisplay_SetPalette(g.palette);
    if (menu->background) stdDisplay_Blit(g.draw, menu->background, 0, 0, nullptr, 0);
    // The 0 tells elements that the background is already down and that they shouldn't present
    // themselves; a single present follows for the whole picture.
    for (tGUIElement* e = menu->elements; !isEnd(e); ++e) vxGUIRender_DrawElement(e, menu, 0);
    vxGUIRender_Present(menu, nullptr);
    vxGUIRender_SetCursorVisible(g.cursorVisible);
}

// With single set the element is drawn alone: its background is restored first and its rectangle
// presented after. A null element is accepted, which SetFocus and UpdateHover rely on.
void vxGUIRender_DrawElement(tGUIElement* e, tGUIMenu* menu, int single) {
    if (!e || !drawingAllowed()) return;
    const tRect rect = drawnRect(e);
    if (e->visible) {
        const tGUIDrawFunc draw = e->draw ? e->draw
                                          : (e->type >= 0 && e->type < GUI_ELEMENT_NUM_TYPES
                                                 ? vxGUIRender_aElementOps[e->type].draw
                                                 : nullptr);
        tGUIElement* hover = menu->hovered;
        // Taken away during the draw so that own draw handlers, which may look at menu->hovered
        // themselves, don't light a disabled element.
        if (e->disabled) menu->hovered = nullptr;
        if (draw) draw(e, menu, g.draw, single);
        if (e->disabled) menu->hovered = hover;
    } else if (single) {
        vxGUIRender_RestoreBackground(menu, &rect);
    }
    if (single) vxGUIRender_Present(menu, &rect);
    if (e->visible) return;
    // A hidden element must not stay hovered, pressed or focused, or it would go on receiving
    // input. Focus passes to the next focusable element; if there is none it stays, and SendEvent
    // holds events back.
    if (menu->hovered == e) menu->hovered = nullptr;
    if (menu->pressed == e) menu->pressed = nullptr;
    if (menu->focused == e) {
        tGUIElement* next = nextFocusable(menu, indexOf(menu, e), 1);
        if (next) {
            menu->focused = next;
            vxGUIRender_DrawElement(next, menu, 1);
        }
    }
}

int vxGUIRender_SendEvent(tGUIElement* e, tGUIMenu* menu, int event, intptr_t p1, intptr_t p2) {
    if (!e || e->type < 0 || e->type >= GUI_ELEMENT_NUM_TYPES) return 0;
    // INIT reaches hidden and disabled elements as well, since they may be shown later in the same
    // run and need their sizes.
    if (event != GUI_EVENT_INIT && !usable(e)) return 0;
    const tGUIEventFunc fn = vxGUIRender_aElementOps[e->type].event;
    return fn ? fn(e, menu, event, p1, p2) : 0;
}

// Common way for clicks, hot keys and the list's keys. The own handler replaces the type's, and
// elements that are hidden or disabled give 0.
int vxGUIRender_ActivateElement(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick) {
    if (!usable(e)) return 0;
    const tGUIActivateFunc fn = e->activate ? e->activate
                                            : (e->type >= 0 && e->type < GUI_ELEMENT_NUM_TYPES
                                                   ? vxGUIRender_aElementOps[e->type].activate
                                                   : nullptr);
    if (!fn) return 0;
    const int result = fn(e, menu, x, y, doubleClick);
    // The first result set ends the loop; a later activation in the same
    // pass cannot take it back.
    if (menu->result == 0) menu->result = result;
    return result;
}

void vxGUIRender_SetFocus(tGUIMenu* menu, tGUIElement* element) {
    if (!vxGUIRender_IsFocusable(element) || element == menu->focused) return;
    tGUIElement* old = menu->focused;
    // Changed before both are drawn, so that the old element loses its outline and the new one
    // gets it.
    menu->focused = element;
    vxGUIRender_DrawElement(old, menu, 1);
    vxGUIRender_DrawElement(element, menu, 1);
}

void vxGUIRender_FocusNext(tGUIMenu* menu) {
    const int from = menu->focused ? indexOf(menu, menu->focused) : -1;
    tGUIElement* next = from >= 0 ? nextFocusable(menu, from, 1) : nullptr;
    // With nothing focused Tab starts at the first focusable element; FocusPrev starts at the
    // last.
    if (from < 0)
        for (tGUIElement* e = menu->elements; !isEnd(e) && !next; ++e)
            if (vxGUIRender_IsFocusable(e)) next = e;
    vxGUIRender_SetFocus(menu, next);
}

void vxGUIRender_FocusPrev(tGUIMenu* menu) {
    const int n = countElements(menu);
    const int from = menu->focused ? indexOf(menu, menu->focused) : -1;
    tGUIElement* next = from >= 0 ? nextFocusable(menu, from, -1) : nullptr;
    if (from < 0)
        for (int i = n - 1; i >= 0 && !next; --i)
            if (vxGUIRender_IsFocusable(&menu->elements[i])) next = &menu->elements[i];
    vxGUIRender_SetFocus(menu, next);
}

void vxGUIRender_UpdateHover(tGUIMenu* menu, int x, int y) {
    tGUIElement* old = menu->hovered;
    // The hovered element keeps the mouse until it leaves the rectangle, even where another one
    // overlaps it.
    if (old && old->visible && contains(old->rect, x, y)) return;
    tGUIElement* found = nullptr;
    for (tGUIElement* e = menu->elements; !isEnd(e); ++e)
        if (e->visible && contains(e->rect, x, y)) {
            // Where elements overlap, the one earlier in the array wins.
            found = e;
            break;
        }
    if (found == old) return;
    menu->hovered = found;
    vxGUIRender_DrawElement(old, menu, 1);
    vxGUIRender_DrawElement(found, menu, 1);
    vxGUIRender_UpdateHint(menu);
    // Plain texts and custom elements make no sound, and neither does a disabled element.
    if (found && usable(found) && found->type != GUI_ELEMENT_TEXT &&
        found->type != GUI_ELEMENT_CUSTOM)
        vxGUIRender_PlaySound(menu->hoverSound);
}

void vxGUIRender_RefreshHover(tGUIMenu* menu) {
    vxGUIRender_UpdateHover(menu, g.mouseX, g.mouseY);
}

void vxGUIRender_UpdateHint(tGUIMenu* menu) {
    if (menu->hintElement < 0) return;
    tGUIElement* hint = &menu->elements[menu->hintElement];
    const tGUIElement* h = menu->hovered;
    // Leaving an element, or hovering one that is disabled or has no hint, empties the line.
    hint->text = h && h->hint && usable(h) ? h->hint : nullptr;
    vxGUIRender_DrawElement(hint, menu, 1);
}

void vxGUIRender_RestoreBackground(tGUIMenu* menu, const tRect* rect) {
    // Draw handlers may call this directly, so the menu is bound here too before its background is
    // used.
    if (g_binder && menu) g_binder(menu);
    if (!menu->background || !g.draw || !rect) return;
    tRect r = *rect;
    // Cuts what lies left of the screen: x -5 with width 20 becomes x 0 with width 15. The same
    // rectangle then serves as source and place, as the background covers the screen from 0, 0.
    if (r.x < 0) r.width += r.x, r.x = 0;
    if (r.y < 0) r.height += r.y, r.y = 0;
    if (r.width <= 0 || r.height <= 0) return;
    stdDisplay_Blit(g.draw, menu->background, r.x, r.y, &r, 0);
}

void vxGUIRender_DrawFrame(tVBuffer* buffer, const tRect* rect, uint32_t color) {
    if (!buffer || !rect || rect->width <= 0 || rect->height <= 0) return;
    const int bpp = buffer->format.colorFormat.bpp;
    // Pixels of other depths are not drawn at all; the colour is cut to the width of one pixel.
    if (bpp != 8 && bpp != 16) return;
    const uint32_t value = bpp == 8 ? (color & 0xFF) : (color & 0xFFFF);
    const tRect& r = *rect;
    // Four lines one pixel thick, all inside the rectangle.
    const tRect sides[4] = {{r.x, r.y, r.width, 1},
                            {r.x, r.y + r.height - 1, r.width, 1},
                            {r.x, r.y, 1, r.height},
                            {r.x + r.width - 1, r.y, 1, r.height}};
    for (const tRect& s : sides) stdDisplay_FillVBuffer(buffer, value, &s);
}

void vxGUIRender_Present(tGUIMenu*, const tRect* rect) {
    if (!g.draw) return;
    // The display shows its back buffer and flips; the screen buffer is kept
    // equal to the draw buffer so that a flip never shows anything stale.
    if (g.screen && g.screen != g.draw && g.screen->pixels != g.draw->pixels)
        stdDisplay_Blit(g.screen, g.draw, rect ? rect->x : 0, rect ? rect->y : 0, rect, 0);
    // The flip happens only when the menu draws straight into the display's back buffer and a mode
    // is set; menus drawn into another buffer stay there.
    if (g.draw == stdDisplay_GetBackBuffer() && stdDisplay_GetState()->modeSet)
        stdDisplay_Present();
}

void vxGUIRender_GetMousePos(int* x, int* y) {
    if (x) *x = g.mouseX;
    if (y) *y = g.mouseY;
}

void vxGUIRender_ResetDoubleClick() {
    g.haveClick = 0;
}

void vxGUIRender_SetPalette(const uint8_t* palette) {
    // Just stored; it reaches the display with the next Prepare or Redraw. As the checksum isn't
    // touched, Prepare still notices the change and clears the screen for it.
    if (palette) memcpy(g.palette, palette, 768);
}

const uint8_t* vxGUIRender_GetPalette() {
    return g.palette;
}

// Keeps the pointers without taking the buffers over, so ClearBuffers must be called before they
// are freed. A null draw buffer turns drawing off.
void vxGUIRender_SetBuffers(tVBuffer* draw, tVBuffer* screen, uint32_t clearColor) {
    g.draw = draw;
    g.screen = screen;
    g.clearColor = clearColor;
    g.buffersSet = draw != nullptr;
}

void vxGUIRender_ClearBuffers() {
    g.draw = g.screen = nullptr;
    g.buffersSet = 0;
}

tVBuffer* vxGUIRender_GetDrawBuffer() {
    return g.buffersSet ? g.draw : nullptr;
}

void vxGUIRender_ClearScreen() {
    if (!g.buffersSet) return;
    stdDisplay_FillVBuffer(g.draw, g.clearColor, nullptr);
    if (g.screen) stdDisplay_FillVBufferWait(g.screen, g.clearColor, nullptr);
    wait(1);
}

void vxGUIRender_SetCursorVisible(int visible) {
    g.cursorVisible = visible ? 1 : 0;
    // The cursor is treated as a counter, as in Win32, shown at 0 and above. Bringing it to
    // exactly 0 or -1 undoes calls made elsewhere, so that one later call is enough to switch it.
    const int want = visible ? 0 : -1;
    int counter = stdInput_ShowCursor(visible ? 1 : 0);
    while (counter < want) counter = stdInput_ShowCursor(1);
    while (counter > want) counter = stdInput_ShowCursor(0);
}

void vxGUIRender_PlaySound(const char* name) {
    if (!name || !name[0] || !g.started) return;
    // The watch hears of the request before the file is looked for, so it also sees names that
    // fail to load.
    if (g_watch.sound) g_watch.sound(name);
    for (tSoundSlot& slot : g.sounds)
        if (slot.buffer && strcasecmp(slot.name, name) == 0) {
            // A cached sound that is still playing starts again from the beginning.
            stdSound_Stop(slot.buffer);
            stdSound_Play(slot.buffer, 0);
            return;
        }
    tSoundBuffer* buffer = loadSound(name);
    // Leaves before the cache is touched, so a missing file doesn't cost a loaded sound.
    if (!buffer) return;
    ++g.soundLoads;
    // Ordered by loading: the oldest load goes, however recently it played.
    freeSlot(g.sounds[kSoundSlots - 1]);
    for (int i = kSoundSlots - 1; i > 0; --i) g.sounds[i] = g.sounds[i - 1];
    // Slot 0 was copied to slot 1 and both now hold the same buffer; clearing it keeps the buffer
    // from being freed twice.
    g.sounds[0] = {};
    snprintf(g.sounds[0].name, sizeof g.sounds[0].name, "%s", name);
    g.sounds[0].buffer = buffer;
    stdSound_Play(buffer, 0);
}

void vxGUIRender_InvalidateWindow() {
    stdWindow_InvalidateWindow();
}

void vxGUIRender_Startup() {
    g = {};
    // No position is known before the first mouse move; -1 lies outside elements placed on the
    // screen.
    g.mouseX = g.mouseY = -1;
    g.started = 1;
}

void vxGUIRender_Shutdown() {
    // Sounds and window handlers have to go first, because the assignment below forgets the
    // pointers they are reached by.
    for (tSoundSlot& slot : g.sounds) freeSlot(slot);
    if (g.hooks > 0) {
        stdWindow_RemoveMsgHandler(vxGUIRender_WindowHandler);
        stdWindow_SetActivateHandlers(g.savedDeactivate, g.savedActivate);
    }
    // Loops still on the stack only count down from here; nothing is drawn
    // or handled again.
    const int loops = g.loops;
    g = {};
    g.loops = loops;
}

int vxGUIRender_GetLoopCount() {
    return g.loops;
}

void vxGUIRender_SetAbort(int abort) {
    // Stays set until it is cleared here or by Startup or Shutdown, and so ends every Run started
    // meanwhile.
    g.abort = abort ? 1 : 0;
}

tGUIMenu* vxGUIRender_GetCurrentMenu() {
    return g.current;
}

int vxGUIRender_GetSoundLoads() {
    return g.soundLoads;
}

void vxGUIRender_SetWatch(const tGUIRenderWatch* watch) {
    // Copied, so the caller's struct need not live on; null switches both callbacks off.
    g_watch = watch ? *watch : tGUIRenderWatch{};
}

void vxGUIRender_SetBinder(tGUIBindFunc binder) {
    g_binder = binder;
}

// Gives 1 for messages the menu has dealt with and 0 for those that go on, even where it acted on
// them. Nothing is handled without a current menu, while suspended or in the background.
int vxGUIRender_WindowHandler(tWindowHandle, uint32_t message, tMsgWParam wParam, tMsgLParam lParam,
                              int32_t* result) {
    if (!g.started || !g.current || g.suspended || !stdWindow_IsAppActive()) return 0;
    tGUIMenu* menu = g.current;
    if (result) *result = 0;
    switch (message) {
    case WM_PAINT:
        vxGUIRender_Redraw(menu);
        // Without it Windows would keep sending WM_PAINT for the same area.
        stdWindow_ValidateWindow();
        return 1;
    case WM_KEYDOWN: {
        const uint32_t vk = (uint32_t)wParam;
        if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT) g.shiftDown = 1;
        tGUIElement* target = nullptr;
        bool handled = true;
        // Keys are offered in a fixed order: return and escape element, Tab, hot keys, then the
        // focused element. A return or escape element that is hidden or disabled lets its key pass
        // on to the later ones.
        if (vk == VK_RETURN && usable(menu->returnElement)) {
            target = menu->returnElement;
        } else if (vk == VK_ESCAPE && usable(menu->escapeElement)) {
            target = menu->escapeElement;
        } else if (vk == VK_TAB) {
            if (g.shiftDown)
                vxGUIRender_FocusPrev(menu);
            else
                vxGUIRender_FocusNext(menu);
        } else {
            handled = false;
            for (tGUIElement* e = menu->elements; !isEnd(e); ++e)
                if (e->hotKey && (uint32_t)e->hotKey == vk && usable(e)) {
                    target = e;
                    handled = true;
                    break;
                }
        }
        if (handled) {
            // Bits 16 to 23 hold the scan code. They are stored before the activation, because a
            // handler may run another menu, and the WM_CHAR of this key press would then arrive
            // there and be typed into its entry.
            g.keyBits = (uint32_t)lParam & 0xFF0000u;
            if (target)
                vxGUIRender_ActivateElement(target, menu, target->rect.x + 1, target->rect.y + 1,
                                            0);
            return 1;
        }
        g.keyBits = 0;
        vxGUIRender_SendEvent(menu->focused, menu, GUI_EVENT_KEYDOWN, (intptr_t)vk,
                              (intptr_t)lParam);
        return 0;
    }
    case WM_KEYUP:
        if (wParam == VK_SHIFT || wParam == VK_LSHIFT || wParam == VK_RSHIFT) g.shiftDown = 0;
        return 0;
    case WM_CHAR:
        // A character from the key the menu has just taken is dropped; others go to the focused
        // element.
        if (((uint32_t)lParam & 0xFF0000u) != g.keyBits)
            vxGUIRender_SendEvent(menu->focused, menu, GUI_EVENT_CHAR, (intptr_t)wParam,
                                  (intptr_t)lParam);
        g.keyBits = 0;
        return 0;
    case WM_MOUSEMOVE:
        g.mouseX = stdWindowMsg_LoSigned((uint64_t)lParam);
        g.mouseY = stdWindowMsg_HiSigned((uint64_t)lParam);
        vxGUIRender_UpdateHover(menu, g.mouseX, g.mouseY);
        // The pressed element gets the moves even when the mouse has left it, which lets a slider
        // be dragged from outside its rectangle.
        if (menu->pressed)
            vxGUIRender_SendEvent(menu->pressed, menu, GUI_EVENT_MOUSEMOVE, (intptr_t)wParam,
                                  (intptr_t)lParam);
        return 1;
    case WM_LBUTTONDOWN: {
        tGUIElement* pressed = menu->hovered;
        menu->pressed = pressed;
        // Focus moves before the press is drawn and sent, so that a list or entry already has its
        // outline.
        if (vxGUIRender_IsFocusable(pressed)) vxGUIRender_SetFocus(menu, pressed);
        vxGUIRender_DrawElement(pressed, menu, 1);
        vxGUIRender_SendEvent(pressed, menu, GUI_EVENT_MOUSEDOWN, (intptr_t)wParam,
                              (intptr_t)lParam);
        return 0;
    }
    case WM_LBUTTONUP: {
        tGUIElement* pressed = menu->pressed;
        // Releasing the button over another element than the one pressed cancels the click.
        if (pressed && pressed == menu->hovered) {
            const int x = g.mouseX, y = g.mouseY;
            const uint32_t now = nowMs();
            const int dx = x - g.clickX, dy = y - g.clickY;
            // The second click must fall less than 4 pixels away in each direction and less than
            // 300 ms after the first. The unsigned difference stays right when the clock wraps
            // around.
            const int doubleClick = g.haveClick && dx > -kDoubleClickPixels &&
                                    dx < kDoubleClickPixels && dy > -kDoubleClickPixels &&
                                    dy < kDoubleClickPixels && now - g.clickTime < kDoubleClickMs;
            // Recorded before the activation: a handler that runs another menu resets the double
            // click, and storing it afterwards would undo that.
            g.clickX = x;
            g.clickY = y;
            g.clickTime = now;
            g.haveClick = 1;
            vxGUIRender_ActivateElement(pressed, menu, x, y, doubleClick);
        }
        // A handler may have run another menu or shut the toolkit down.
        if (!g.started || g.current != menu) return 0;
        // Cleared before the redraw, so the element shows its hovered look and not the pressed
        // one.
        menu->pressed = nullptr;
        if (pressed && pressed->visible) vxGUIRender_DrawElement(pressed, menu, 1);
        return 0;
    }
    default:
        return 0;
    }
}

void vxGUIRender_OnDeactivate() {
    stdDisplay_Deactivate();
    // From here on the menu neither draws nor handles messages, until OnActivate clears the flag.
    g.suspended = 1;
}

void vxGUIRender_OnActivate() {
    stdDisplay_Activate();
    g.suspended = 0;
    // The picture may be lost after the switch, so the window is marked and the WM_PAINT that
    // follows redraws the menu. The flag has to be down by then, or the handler would ignore the
    // message.
    vxGUIRender_InvalidateWindow();
}
