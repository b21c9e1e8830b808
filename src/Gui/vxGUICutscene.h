// The cut-scene screen: plays a movie through the movie display glue and
// draws its subtitles under the picture. The game modes drive it from the
// idle tick; its window handler takes Escape (stop), Space (pause) and the
// window's close.
#pragma once

#include <cstdint>

#include "General/stdUtil.h"
#include "Platform/stdWindow.h"

struct tFont;

// The subtitle area and the strip of the paused line.
constexpr tRect VXGUICUTSCENE_SUBTITLES = {10, 385, 620, 95};
constexpr tRect VXGUICUTSCENE_PAUSE_STRIP = {0, 10, 640, 40};

// Loads "ui\sft\subtitlefont.sft"; without it no subtitle is drawn. 1.
int vxGUICutscene_Startup();
void vxGUICutscene_Shutdown();
// The subtitle texts "ui\cutStrings.uni"; looked up before the game's.
void vxGUICutscene_LoadTexts();
void vxGUICutscene_FreeTexts();

// 1 when the movie started; 0 when it cannot open or one plays already.
int vxGUICutscene_Play(const char* path);
// 0 while the movie runs; non-zero once it has ended or none plays.
int vxGUICutscene_Tick();
// 1 when a movie was stopped.
int vxGUICutscene_Stop();
void vxGUICutscene_DrawPaused();
int vxGUICutscene_WindowHandler(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                                tMsgLParam lParam, int32_t* result);

// The key of a subtitle number ("COG_%05d"); 0 when the number shows
// nothing (0 or negative).
int vxGUICutscene_SubtitleKey(int32_t number, char* key, int size);
// The text a subtitle number draws (the '|' taken off); null for none.
const char16_t* vxGUICutscene_SubtitleText(int32_t number);

int vxGUICutscene_IsPlaying();
int vxGUICutscene_IsPaused();
tFont* vxGUICutscene_GetFont();
