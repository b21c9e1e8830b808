/*
 * Runs one movie at a time from Play to Stop. Tick advances it, compares the movie's current
 * subtitle number with the one on the screen and redraws the subtitle area only when they differ.
 * A number becomes a key, and the key a text from the cut-scene table or else from the game's
 * strings. The window handler stops or pauses through the same state, so a tick after Escape finds
 * nothing playing and reports the end.
 */
#include "Gui/vxGUICutscene.h"

#include <cstdio>

#include "General/stdDisplay.h"
#include "General/stdFont.h"
#include "General/stdPlatform.h"
#include "General/stdStrTable.h"
#include "Gui/vxGUI.h"
#include "Main/vxMain.h"
#include "Main/vxScreens.h"
#include "Main/vxStrings.h"
#include "Movie/stdVideo.h"
#include "Platform/stdInput.h"

namespace {

struct tCutsceneState {
    tFont* font;
    tStrTable texts;
    int textsLoaded;
    int playing;
    int paused;
    int32_t shown; // the subtitle number on the screen
};

tCutsceneState g{};

void present() {
    if (vxMain_options.bWindowGUI) stdDisplay_Present();
}

// The area is cleared first, so a null text or a missing font just wipes the old line.
void drawCentred(const tRect& area, const char16_t* text) {
    tVBuffer* screen = stdDisplay_GetFrontBuffer();
    if (!screen) return;
    // Held locked, a full screen shows the line once it is whole.
    stdDisplay_LockVBuffer(screen);
    stdDisplay_FillVBuffer(screen, 0, &area);
    if (text && g.font)
        stdFont_DrawInRect(screen, g.font, area.y, &area, STDFONT_CENTER_X, text, 1);
    stdDisplay_UnlockVBuffer(screen);
}

void showSubtitle(int32_t number) {
    drawCentred(VXGUICUTSCENE_SUBTITLES, vxGUICutscene_SubtitleText(number));
    // Kept even when no text was found; otherwise each tick would clear the area again.
    g.shown = number;
}

} // namespace

int vxGUICutscene_Startup() {
    g.font = stdFont_Load("ui\\sft\\subtitlefont.sft", 0, 0);
    return 1;
}

void vxGUICutscene_Shutdown() {
    // The movie stops while the font its subtitles use still exists.
    vxGUICutscene_Stop();
    if (g.font) stdFont_Free(g.font);
    g.font = nullptr;
}

void vxGUICutscene_LoadTexts() {
    constexpr char kFile[] = "ui\\cutStrings.uni";
    vxGUICutscene_FreeTexts();
    if (vxGUI_FileExists(kFile)) g.textsLoaded = stdStrTable_Load(&g.texts, kFile);
}

void vxGUICutscene_FreeTexts() {
    stdStrTable_Free(&g.texts);
    g.textsLoaded = 0;
}

int vxGUICutscene_SubtitleKey(int32_t number, char* key, int size) {
    // The file's field is 16 bits, sign-extended: a negative number (its top
    // bit) and 0 show nothing.
    if (number <= 0) return 0;
    // The ten-thousands pick the block and the rest is kept: 10123 gives COG_70123, 20045 gives
    // COG_90045, 5 gives COG_80005 and 166 gives COG_50166.
    const int32_t rest = number % 10000;
    int block = 8;
    switch (number / 10000) {
    case 1:
        block = 7;
        break;
    case 2:
        block = 9;
        break;
    default:
        if (rest == 166 || rest == 148) block = 5;
        break;
    }
    snprintf(key, (size_t)size, "COG_%05d", block * 10000 + rest);
    return 1;
}

const char16_t* vxGUICutscene_SubtitleText(int32_t number) {
    char key[32];
    if (!vxGUICutscene_SubtitleKey(number, key, sizeof key)) return nullptr;
    const char16_t* text = g.textsLoaded ? stdStrTable_Find(&g.texts, key) : nullptr;
    if (!text) text = vxStrings_Find(key);
    if (!text) return nullptr;
    // A leading '|' marks a line that shows even with full subtitles off.
    if (text[0] == u'|') return text + 1;
    return vxMain_playerOptions.fullSubtitles ? text : nullptr;
}

int vxGUICutscene_Play(const char* path) {
    if (g.playing) return 0;
    g.paused = 0;
    if (!vxScreens_OpenMovie(path, vxGUICutscene_WindowHandler)) return 0;
    g.playing = 1;
    g.shown = 0;
    return 1;
}

int vxGUICutscene_Tick() {
    if (!g.playing) return 1;
    // A paused or inactive movie is not advanced but still counts as running.
    if (g.paused || !stdWindow_IsAppActive()) return 0;
    if (stdVideo_TickMovie()) {
        vxGUICutscene_Stop();
        return 1;
    }
    const int32_t number = stdVideo_GetState()->textNumber;
    if (number != g.shown) showSubtitle(number);
    present();
    return 0;
}

int vxGUICutscene_Stop() {
    // Escape may have stopped the movie already; a second call then changes nothing.
    if (!g.playing) return 0;
    stdWindow_RemoveMsgHandler(vxGUICutscene_WindowHandler);
    stdVideo_CloseMovie();
    g.playing = 0;
    g.paused = 0;
    stdInput_ShowCursor(1);
    return 1;
}

void vxGUICutscene_DrawPaused() {
    if (!g.playing) return;
    // After a resume the null text wipes the strip.
    drawCentred(VXGUICUTSCENE_PAUSE_STRIP, g.paused ? vxStrings_Get("GUI_PAUSED") : nullptr);
    present();
}

int vxGUICutscene_WindowHandler(tWindowHandle, uint32_t message, tMsgWParam wParam, tMsgLParam,
                                int32_t* result) {
    switch (message) {
    case WM_CLOSE:
        // The window goes; the next tick finds no movie and stops.
        stdVideo_CloseMovie();
        return 0;
    case WM_SETCURSOR:
        if (result) *result = 1;
        return 1;
    case WM_CHAR:
        if (wParam == VK_ESCAPE) {
            vxGUICutscene_Stop();
            return 1;
        }
        if (wParam == ' ') {
            g.paused = !g.paused;
            stdVideo_PauseMovie(g.paused);
            vxGUICutscene_DrawPaused();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int vxGUICutscene_IsPlaying() {
    return g.playing;
}

int vxGUICutscene_IsPaused() {
    return g.paused;
}

tFont* vxGUICutscene_GetFont() {
    return g.font;
}
