/*
 * Scrolls the entries of a string table up an 8-bit display. Startup loads the table and fonts,
 * Open takes over the display and starts the clock and the music, and each tick moves the picture
 * up by the rows that the clock has earned. The rows uncovered at the bottom come from a buffer
 * holding one rendered entry, refilled when it runs out. The picture on the screen has faded
 * edges, so unfaded copies of them are kept between ticks and put back before the next fade. The
 * last entry, Escape or the window's close sets the done flag; Close undoes what Open did.
 */
#include "Gui/vxGUICredits.h"

#include <cstring>

#include "Engine/veskCDMusic.h"
#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdPlatform.h"
#include "General/stdStrTable.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"
#include "Platform/stdInput.h"

namespace {

constexpr int kWidth = VXGUI_WIDTH;
constexpr int kHeight = VXGUI_HEIGHT;
constexpr int kEdge = VXGUICREDITS_EDGE;

struct tCreditsState {
    tStrTable table;
    int tableLoaded;
    tFont* large;
    tFont* small;
    uint8_t palette[768];
    uint8_t fade[kEdge][256];
    tVBuffer* line;
    tVBuffer* edges; // the unfaded top 32 rows, then the unfaded bottom 32
    int open;
    int done;
    uint32_t start;
    int scrolled;
    // Rows of the line buffer already copied out, and rows still to come.
    int lineShown, lineLeft;
    int nextEntry;
    int ended; // the last entry is out; the closing blank line runs
};

tCreditsState g{};

uint8_t* row(tVBuffer* b, int y) {
    return b->pixels + (size_t)y * (size_t)b->format.strideBytes;
}

void copyRows(tVBuffer* dst, int dstY, tVBuffer* src, int srcY, int count) {
    for (int i = 0; i < count; ++i) memcpy(row(dst, dstY + i), row(src, srcY + i), kWidth);
}

// The ink the ramps rise to: a pale blue that reads well on black (a deep
// blue, 0 red and green, was hard to read).
constexpr int kInk[3] = {196, 214, 255};

// Entries 2 to 221 climb from black to the ink for the faded edges, 224 to 255 for the fonts. The
// fade table leads from the second ramp to the first: in row 15 the font entry 255 becomes 2 + 220
// * 15 * 31 / 961 = 108, about half the ink, and in row 0 every font entry becomes 2, which is
// black.
void buildPalette() {
    memset(g.palette, 0, sizeof g.palette);
    for (int i = 0; i <= 219; ++i)
        for (int c = 0; c < 3; ++c) g.palette[(2 + i) * 3 + c] = (uint8_t)(kInk[c] * i / 219);
    for (int j = 0; j <= 31; ++j)
        for (int c = 0; c < 3; ++c) g.palette[(224 + j) * 3 + c] = (uint8_t)(kInk[c] * j / 31);
    memset(g.fade, 0, sizeof g.fade);
    for (int r = 0; r < kEdge; ++r)
        for (int i = 0; i < 32; ++i) g.fade[r][224 + i] = (uint8_t)(2 + 220 * r * i / 961);
}

// Renders the next entry into the line buffer; after the last one a blank
// line of a screen's height, and after that the end.
void nextLine() {
    stdDisplay_FillVBuffer(g.line, 0, nullptr);
    g.lineShown = 0;
    const tStrTableEntry* entry =
        g.tableLoaded ? stdStrTable_GetEntry(&g.table, g.nextEntry) : nullptr;
    if (!entry) {
        if (g.ended) {
            g.done = 1;
            g.lineLeft = kHeight;
            return;
        }
        // One blank screen lets the last entry leave at the top before the next call sets done. A
        // table that did not load takes this path at once.
        g.ended = 1;
        g.lineLeft = kHeight;
        return;
    }
    ++g.nextEntry;
    tFont* font = entry->key && strstr(entry->key, "big") ? g.large : g.small;
    const char16_t* text = entry->text && entry->text[0] ? entry->text : u" ";
    const tRect rect = {0, 0, kWidth, kHeight};
    if (!font) {
        g.lineLeft = 1;
        return;
    }
    stdFont_DrawInRect(g.line, font, 0, &rect, STDFONT_CENTER_X, text, 1);
    const int height = stdFont_GetWrappedHeight(font, text, &rect);
    // A text taller than the screen is cut, which keeps fillNewRows from copying past the line
    // buffer.
    g.lineLeft = height < 1 ? 1 : height > kHeight ? kHeight : height;
}

// Fills the bottom d rows from as many entries as that takes: with one row left and d = 3, that
// row is copied, the next entry is rendered and its first two rows follow.
void fillNewRows(tVBuffer* back, int d) {
    for (int y = kHeight - d; y < kHeight;) {
        if (g.lineLeft <= 0) {
            nextLine();
            if (g.done) {
                stdDisplay_FillVBuffer(back, 0, nullptr);
                return;
            }
        }
        const int n = g.lineLeft < kHeight - y ? g.lineLeft : kHeight - y;
        copyRows(back, y, g.line, g.lineShown, n);
        g.lineShown += n;
        g.lineLeft -= n;
        y += n;
    }
}

// Four pixels of 0 are skipped together, since the table maps 0 to 0 anyway. The width must be a
// multiple of four.
void fadeRow(uint8_t* p, const uint8_t* table) {
    for (int x = 0; x < kWidth; x += 4) {
        uint32_t four;
        memcpy(&four, p + x, 4);
        if (!four) continue;
        for (int k = 0; k < 4; ++k) p[x + k] = table[p[x + k]];
    }
}

} // namespace

int vxGUICredits_Startup(const char* tableFile) {
    vxGUICredits_Shutdown();
    if (tableFile && vxGUI_FileExists(tableFile))
        g.tableLoaded = stdStrTable_Load(&g.table, tableFile);
    g.large = stdFont_Load("ui\\sft\\creditlarge.sft", 0, 0);
    g.small = stdFont_Load("ui\\sft\\creditsmall.sft", 0, 0);
    return g.tableLoaded && g.large && g.small;
}

void vxGUICredits_Shutdown() {
    // Close needs the buffer pointers that the reset below wipes, so it goes first.
    vxGUICredits_Close();
    stdStrTable_Free(&g.table);
    if (g.large) stdFont_Free(g.large);
    if (g.small) stdFont_Free(g.small);
    g = {};
}

int vxGUICredits_Open() {
    if (g.open) return 0;
    g.done = 0;
    stdInput_ShowCursor(0);
    static const uint8_t kBlack[768] = {};
    if (vxGUI_IsDisplayOpen()) vxGUI_CloseDisplay();
    if (!vxGUI_OpenDisplay(kBlack)) {
        stdInput_ShowCursor(1);
        return 0;
    }
    tVBuffer* back = stdDisplay_GetBackBuffer();
    stdDisplay_FillVBuffer(back, 0, nullptr);
    stdDisplay_Present();
    // Presenting may swap the buffers, so the one now at the back is cleared too.
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 0, nullptr);
    stdWindow_AddMsgHandler(vxGUICredits_WindowHandler);
    buildPalette();
    stdDisplay_SetPalette(g.palette);
    tVBufferFormat format = back->format;
    g.line = stdDisplay_NewVBuffer(&format, 0, 0, nullptr);
    format.height = 2 * kEdge;
    g.edges = stdDisplay_NewVBuffer(&format, 0, 0, nullptr);
    // The edge buffer's height has replaced the one in format, hence the check of back's own
    // height.
    if (!g.line || !g.edges || format.width < kWidth || back->format.height < kHeight ||
        format.colorFormat.bpp != 8) {
        // Close returns at once unless the credits count as open, and would leave the handler, the
        // cursor and the display as they are.
        g.open = 1;
        vxGUICredits_Close();
        return 0;
    }
    stdDisplay_FillVBuffer(g.line, 0, nullptr);
    stdDisplay_FillVBuffer(g.edges, 0, nullptr);
    veskCDMusic_Play(6, 9, 6, 0);
    g.start = stdPlatform_pHS->clockMs();
    g.scrolled = g.lineShown = g.lineLeft = g.nextEntry = g.ended = 0;
    g.open = 1;
    return 1;
}

int vxGUICredits_Tick() {
    if (!g.open || !stdWindow_IsAppActive() || g.done) return g.done;
    const uint32_t elapsed = stdPlatform_pHS->clockMs() - g.start;
    // Counting from the start keeps fractions from adding up: a row takes 25 ms, so 60 ms give 2
    // rows and 75 ms give 3.
    const int total = (int)((uint64_t)elapsed * VXGUICREDITS_SPEED / 1000);
    int d = total - g.scrolled;
    if (d <= 0) return g.done;
    // Taken before d is cut, so that rows lost to a stall are dropped and not caught up later.
    g.scrolled = total;
    // A stall (the clock runs on while the program is away) scrolls at most
    // one screen: more would copy and fill outside the buffers.
    if (d > kHeight) d = kHeight;

    tVBuffer* screen = stdDisplay_GetFrontBuffer();
    tVBuffer* back = stdDisplay_GetBackBuffer();
    if (!screen || !back) return g.done;
    stdDisplay_LockVBuffer(back);
    if (back != screen)
        copyRows(back, 0, screen, d, kHeight - d);
    else
        memmove(row(back, 0), row(back, d), (size_t)back->format.strideBytes * (kHeight - d));
    // The moved picture brought its faded edges along, and the unfaded copies replace them. With d
    // = 2 the old top rows 2 to 31 now stand at 0 to 29.
    if (d < kEdge) copyRows(back, 0, g.edges, d, kEdge - d);
    if (d < kHeight - kEdge) copyRows(back, kHeight - kEdge - d, g.edges, kEdge, kEdge);
    fillNewRows(back, d);
    // Saved before the fade: the table sends entries 2 to 221 to 0, so fading a row twice would
    // blank it.
    copyRows(g.edges, 0, back, 0, kEdge);
    copyRows(g.edges, kEdge, back, kHeight - kEdge, kEdge);
    for (int r = 0; r < kEdge; ++r) {
        fadeRow(row(back, r), g.fade[r]);
        fadeRow(row(back, kHeight - 1 - r), g.fade[r]);
    }
    stdDisplay_UnlockVBuffer(back);
    stdDisplay_Present();
    return g.done;
}

int vxGUICredits_Close() {
    if (!g.open) return 0;
    stdWindow_RemoveMsgHandler(vxGUICredits_WindowHandler);
    g.open = 0;
    stdInput_ShowCursor(1);
    if (g.line) stdDisplay_FreeVBuffer(g.line);
    if (g.edges) stdDisplay_FreeVBuffer(g.edges);
    g.line = g.edges = nullptr;
    veskCDMusic_Stop();
    vxGUI_CloseDisplay();
    return 1;
}

// Ends nothing itself: it sets the flag, which Tick returns even while the program is inactive.
int vxGUICredits_WindowHandler(tWindowHandle, uint32_t message, tMsgWParam wParam, tMsgLParam,
                               int32_t* result) {
    switch (message) {
    case WM_CLOSE:
        g.done = 1;
        return 0;
    case WM_SETCURSOR:
        if (result) *result = 1;
        return 1;
    case WM_CHAR:
        if (wParam != VK_ESCAPE) return 0;
        g.done = 1;
        return 1;
    default:
        return 0;
    }
}

const uint8_t* vxGUICredits_GetPalette() {
    return g.palette;
}

const uint8_t* vxGUICredits_GetFadeRow(int r) {
    return r >= 0 && r < kEdge ? g.fade[r] : nullptr;
}

int vxGUICredits_GetScrolled() {
    return g.scrolled;
}

int vxGUICredits_GetNextEntry() {
    return g.nextEntry;
}
