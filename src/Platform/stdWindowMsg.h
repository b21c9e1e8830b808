// Window message numbers and the message handler type of the window layer.
//
// SDL events reach the modules as messages with the numbering and parameter
// packing of the Win32 window procedure the engine was designed around, so the
// handlers keep their original shape. The values are our own constants with
// that numbering; only the messages some module handles are listed.
#pragma once

#include <cstdint>

// A registered message handler: non-zero means "handled", and the value it
// wrote to *result becomes the window procedure's result.
using tWindowMsgHandler = int (*)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                  int32_t* result);

enum WINDOW_MSG : uint32_t {
    WM_SYSCOMMAND = 0x0112, // wParam: one of the SC_ commands below
};

// System commands carried by WM_SYSCOMMAND.
enum WINDOW_SYSCOMMAND : uint32_t {
    SC_KEYMENU = 0xF100,    // the system menu opened from the keyboard (Alt, F10)
    SC_SCREENSAVE = 0xF140, // the screen saver is about to start
};
