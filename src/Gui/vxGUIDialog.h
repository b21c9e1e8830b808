// The two modal dialogs every screen and the game layer use: a message
// with an OK button and a question with two buttons, drawn over a frozen
// copy of the screen. Without an open GUI display they open one themselves.
#pragma once

struct tGUIMenu;

constexpr int VXGUIDIALOG_TEXT_SIZE = 512;

// Returns when OK, Return or Escape is used or a mode change ends the loop.
void vxGUIDialog_Message(const char16_t* title, const char16_t* text);
// 1 when the accept button ("GUI_YES") was chosen; 0 for the refuse button
// ("GUI_NO"), Escape or a mode change.
int vxGUIDialog_YesNo(const char16_t* title, const char16_t* text);
int vxGUIDialog_Startup();
void vxGUIDialog_Shutdown();

// The two menus, for tests and the screen tool.
tGUIMenu* vxGUIDialog_GetMessageMenu();
tGUIMenu* vxGUIDialog_GetQuestionMenu();
