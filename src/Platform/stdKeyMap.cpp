/*
 * Turns an SDL scancode into the data a key message carries and into the number that key bindings
 * store. One list of keys is expanded at compile time into two arrays indexed by scancode, one
 * holding the full records and the other a single byte per key. The two public lookups only check
 * the range and index those arrays, so they need no setup call and share no changing state. Pause
 * and Num Lock are the two keys whose byte is not derived from their record, so a change to either
 * must be made in both places.
 */
#include "Platform/stdKeyMap.h"

#include <SDL.h>

#include <array>

#include "Platform/stdWindowMsg.h"

namespace {

// One row of the source list. Rows may stand in any order, because the builders below place each
// one by its scancode.
struct tKeyEntry {
    // Used directly as the array index by both builders, so it must stay below SDL_NUM_SCANCODES.
    SDL_Scancode code;
    // Filled in the order vk, scan, extended, vkNoNumLock. Keypad 1 has scan code 0x4F like End,
    // but without the extended flag, and names VK_END as its key when Num Lock is off.
    tKeyInfo info;
};

// Written from the key layout. Keys without a virtual key (media and
// language keys) still have a key number.
constexpr tKeyEntry kKeyEntries[] = {
    {SDL_SCANCODE_A, {'A', 0x1E, 0, 0}},
    {SDL_SCANCODE_B, {'B', 0x30, 0, 0}},
    {SDL_SCANCODE_C, {'C', 0x2E, 0, 0}},
    {SDL_SCANCODE_D, {'D', 0x20, 0, 0}},
    {SDL_SCANCODE_E, {'E', 0x12, 0, 0}},
    {SDL_SCANCODE_F, {'F', 0x21, 0, 0}},
    {SDL_SCANCODE_G, {'G', 0x22, 0, 0}},
    {SDL_SCANCODE_H, {'H', 0x23, 0, 0}},
    {SDL_SCANCODE_I, {'I', 0x17, 0, 0}},
    {SDL_SCANCODE_J, {'J', 0x24, 0, 0}},
    {SDL_SCANCODE_K, {'K', 0x25, 0, 0}},
    {SDL_SCANCODE_L, {'L', 0x26, 0, 0}},
    {SDL_SCANCODE_M, {'M', 0x32, 0, 0}},
    {SDL_SCANCODE_N, {'N', 0x31, 0, 0}},
    {SDL_SCANCODE_O, {'O', 0x18, 0, 0}},
    {SDL_SCANCODE_P, {'P', 0x19, 0, 0}},
    {SDL_SCANCODE_Q, {'Q', 0x10, 0, 0}},
    {SDL_SCANCODE_R, {'R', 0x13, 0, 0}},
    {SDL_SCANCODE_S, {'S', 0x1F, 0, 0}},
    {SDL_SCANCODE_T, {'T', 0x14, 0, 0}},
    {SDL_SCANCODE_U, {'U', 0x16, 0, 0}},
    {SDL_SCANCODE_V, {'V', 0x2F, 0, 0}},
    {SDL_SCANCODE_W, {'W', 0x11, 0, 0}},
    {SDL_SCANCODE_X, {'X', 0x2D, 0, 0}},
    {SDL_SCANCODE_Y, {'Y', 0x15, 0, 0}},
    {SDL_SCANCODE_Z, {'Z', 0x2C, 0, 0}},
    {SDL_SCANCODE_1, {'1', 0x02, 0, 0}},
    {SDL_SCANCODE_2, {'2', 0x03, 0, 0}},
    {SDL_SCANCODE_3, {'3', 0x04, 0, 0}},
    {SDL_SCANCODE_4, {'4', 0x05, 0, 0}},
    {SDL_SCANCODE_5, {'5', 0x06, 0, 0}},
    {SDL_SCANCODE_6, {'6', 0x07, 0, 0}},
    {SDL_SCANCODE_7, {'7', 0x08, 0, 0}},
    {SDL_SCANCODE_8, {'8', 0x09, 0, 0}},
    {SDL_SCANCODE_9, {'9', 0x0A, 0, 0}},
    {SDL_SCANCODE_0, {'0', 0x0B, 0, 0}},
    {SDL_SCANCODE_RETURN, {VK_RETURN, 0x1C, 0, 0}},
    {SDL_SCANCODE_ESCAPE, {VK_ESCAPE, 0x01, 0, 0}},
    {SDL_SCANCODE_BACKSPACE, {VK_BACK, 0x0E, 0, 0}},
    {SDL_SCANCODE_TAB, {VK_TAB, 0x0F, 0, 0}},
    {SDL_SCANCODE_SPACE, {VK_SPACE, 0x39, 0, 0}},
    {SDL_SCANCODE_MINUS, {VK_OEM_MINUS, 0x0C, 0, 0}},
    {SDL_SCANCODE_EQUALS, {VK_OEM_PLUS, 0x0D, 0, 0}},
    {SDL_SCANCODE_LEFTBRACKET, {VK_OEM_4, 0x1A, 0, 0}},
    {SDL_SCANCODE_RIGHTBRACKET, {VK_OEM_6, 0x1B, 0, 0}},
    {SDL_SCANCODE_BACKSLASH, {VK_OEM_5, 0x2B, 0, 0}},
    {SDL_SCANCODE_NONUSHASH, {VK_OEM_5, 0x2B, 0, 0}},
    {SDL_SCANCODE_SEMICOLON, {VK_OEM_1, 0x27, 0, 0}},
    {SDL_SCANCODE_APOSTROPHE, {VK_OEM_7, 0x28, 0, 0}},
    {SDL_SCANCODE_GRAVE, {VK_OEM_3, 0x29, 0, 0}},
    {SDL_SCANCODE_COMMA, {VK_OEM_COMMA, 0x33, 0, 0}},
    {SDL_SCANCODE_PERIOD, {VK_OEM_PERIOD, 0x34, 0, 0}},
    {SDL_SCANCODE_SLASH, {VK_OEM_2, 0x35, 0, 0}},
    {SDL_SCANCODE_CAPSLOCK, {VK_CAPITAL, 0x3A, 0, 0}},
    {SDL_SCANCODE_F1, {VK_F1 + 0, 0x3B, 0, 0}},
    {SDL_SCANCODE_F2, {VK_F1 + 1, 0x3C, 0, 0}},
    {SDL_SCANCODE_F3, {VK_F1 + 2, 0x3D, 0, 0}},
    {SDL_SCANCODE_F4, {VK_F1 + 3, 0x3E, 0, 0}},
    {SDL_SCANCODE_F5, {VK_F1 + 4, 0x3F, 0, 0}},
    {SDL_SCANCODE_F6, {VK_F1 + 5, 0x40, 0, 0}},
    {SDL_SCANCODE_F7, {VK_F1 + 6, 0x41, 0, 0}},
    {SDL_SCANCODE_F8, {VK_F1 + 7, 0x42, 0, 0}},
    {SDL_SCANCODE_F9, {VK_F1 + 8, 0x43, 0, 0}},
    {SDL_SCANCODE_F10, {VK_F1 + 9, 0x44, 0, 0}},
    {SDL_SCANCODE_F11, {VK_F1 + 10, 0x57, 0, 0}},
    {SDL_SCANCODE_F12, {VK_F1 + 11, 0x58, 0, 0}},
    {SDL_SCANCODE_PRINTSCREEN, {VK_SNAPSHOT, 0x37, 1, 0}},
    {SDL_SCANCODE_SCROLLLOCK, {VK_SCROLL, 0x46, 0, 0}},
    {SDL_SCANCODE_PAUSE, {VK_PAUSE, 0x45, 0, 0}},
    {SDL_SCANCODE_INSERT, {VK_INSERT, 0x52, 1, 0}},
    {SDL_SCANCODE_HOME, {VK_HOME, 0x47, 1, 0}},
    {SDL_SCANCODE_PAGEUP, {VK_PRIOR, 0x49, 1, 0}},
    {SDL_SCANCODE_DELETE, {VK_DELETE, 0x53, 1, 0}},
    {SDL_SCANCODE_END, {VK_END, 0x4F, 1, 0}},
    {SDL_SCANCODE_PAGEDOWN, {VK_NEXT, 0x51, 1, 0}},
    {SDL_SCANCODE_RIGHT, {VK_RIGHT, 0x4D, 1, 0}},
    {SDL_SCANCODE_LEFT, {VK_LEFT, 0x4B, 1, 0}},
    {SDL_SCANCODE_DOWN, {VK_DOWN, 0x50, 1, 0}},
    {SDL_SCANCODE_UP, {VK_UP, 0x48, 1, 0}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {VK_NUMLOCK, 0x45, 1, 0}},
    {SDL_SCANCODE_KP_DIVIDE, {VK_DIVIDE, 0x35, 1, 0}},
    {SDL_SCANCODE_KP_MULTIPLY, {VK_MULTIPLY, 0x37, 0, 0}},
    {SDL_SCANCODE_KP_MINUS, {VK_SUBTRACT, 0x4A, 0, 0}},
    {SDL_SCANCODE_KP_PLUS, {VK_ADD, 0x4E, 0, 0}},
    {SDL_SCANCODE_KP_ENTER, {VK_RETURN, 0x1C, 1, 0}},
    {SDL_SCANCODE_KP_1, {VK_NUMPAD0 + 1, 0x4F, 0, VK_END}},
    {SDL_SCANCODE_KP_2, {VK_NUMPAD0 + 2, 0x50, 0, VK_DOWN}},
    {SDL_SCANCODE_KP_3, {VK_NUMPAD0 + 3, 0x51, 0, VK_NEXT}},
    {SDL_SCANCODE_KP_4, {VK_NUMPAD0 + 4, 0x4B, 0, VK_LEFT}},
    {SDL_SCANCODE_KP_5, {VK_NUMPAD0 + 5, 0x4C, 0, VK_CLEAR}},
    {SDL_SCANCODE_KP_6, {VK_NUMPAD0 + 6, 0x4D, 0, VK_RIGHT}},
    {SDL_SCANCODE_KP_7, {VK_NUMPAD0 + 7, 0x47, 0, VK_HOME}},
    {SDL_SCANCODE_KP_8, {VK_NUMPAD0 + 8, 0x48, 0, VK_UP}},
    {SDL_SCANCODE_KP_9, {VK_NUMPAD0 + 9, 0x49, 0, VK_PRIOR}},
    {SDL_SCANCODE_KP_0, {VK_NUMPAD0 + 0, 0x52, 0, VK_INSERT}},
    {SDL_SCANCODE_KP_PERIOD, {VK_DECIMAL, 0x53, 0, VK_DELETE}},
    {SDL_SCANCODE_NONUSBACKSLASH, {VK_OEM_102, 0x56, 0, 0}},
    {SDL_SCANCODE_APPLICATION, {VK_APPS, 0x5D, 1, 0}},
    {SDL_SCANCODE_LCTRL, {VK_CONTROL, 0x1D, 0, 0}},
    {SDL_SCANCODE_LSHIFT, {VK_SHIFT, 0x2A, 0, 0}},
    {SDL_SCANCODE_LALT, {VK_MENU, 0x38, 0, 0}},
    {SDL_SCANCODE_LGUI, {VK_LWIN, 0x5B, 1, 0}},
    {SDL_SCANCODE_RCTRL, {VK_CONTROL, 0x1D, 1, 0}},
    {SDL_SCANCODE_RSHIFT, {VK_SHIFT, 0x36, 0, 0}},
    {SDL_SCANCODE_RALT, {VK_MENU, 0x38, 1, 0}},
    {SDL_SCANCODE_RGUI, {VK_RWIN, 0x5C, 1, 0}},
    {SDL_SCANCODE_F13, {0, 0x64, 0, 0}},            // DIK_F13
    {SDL_SCANCODE_F14, {0, 0x65, 0, 0}},            // DIK_F14
    {SDL_SCANCODE_F15, {0, 0x66, 0, 0}},            // DIK_F15
    {SDL_SCANCODE_INTERNATIONAL2, {0, 0x70, 0, 0}}, // DIK_KANA
    {SDL_SCANCODE_INTERNATIONAL1, {0, 0x73, 0, 0}}, // DIK_ABNT_C1 the "/?" and "ro" key position
    {SDL_SCANCODE_INTERNATIONAL4, {0, 0x79, 0, 0}}, // DIK_CONVERT
    {SDL_SCANCODE_INTERNATIONAL5, {0, 0x7B, 0, 0}}, // DIK_NOCONVERT
    {SDL_SCANCODE_INTERNATIONAL3, {0, 0x7D, 0, 0}}, // DIK_YEN
    {SDL_SCANCODE_KP_COMMA, {0, 0x33, 1, 0}},       // DIK_NUMPADCOMMA
    {SDL_SCANCODE_KP_EQUALS, {0, 0x0D, 1, 0}},      // DIK_NUMPADEQUALS
    {SDL_SCANCODE_AUDIOPREV, {0, 0x10, 1, 0}},      // DIK_PREVTRACK
    {SDL_SCANCODE_AUDIONEXT, {0, 0x19, 1, 0}},      // DIK_NEXTTRACK
    {SDL_SCANCODE_MUTE, {0, 0x20, 1, 0}},           // DIK_MUTE
    {SDL_SCANCODE_AUDIOMUTE, {0, 0x20, 1, 0}},      // DIK_MUTE
    {SDL_SCANCODE_CALCULATOR, {0, 0x21, 1, 0}},     // DIK_CALCULATOR
    {SDL_SCANCODE_AUDIOPLAY, {0, 0x22, 1, 0}},      // DIK_PLAYPAUSE
    {SDL_SCANCODE_AUDIOSTOP, {0, 0x24, 1, 0}},      // DIK_MEDIASTOP
    {SDL_SCANCODE_VOLUMEDOWN, {0, 0x2E, 1, 0}},     // DIK_VOLUMEDOWN
    {SDL_SCANCODE_VOLUMEUP, {0, 0x30, 1, 0}},       // DIK_VOLUMEUP
    {SDL_SCANCODE_AC_HOME, {0, 0x32, 1, 0}},        // DIK_WEBHOME
    {SDL_SCANCODE_SYSREQ, {0, 0x37, 1, 0}},         // DIK_SYSRQ
    {SDL_SCANCODE_POWER, {0, 0x5E, 1, 0}},          // DIK_POWER
    {SDL_SCANCODE_SLEEP, {0, 0x5F, 1, 0}},          // DIK_SLEEP
    {SDL_SCANCODE_AC_SEARCH, {0, 0x65, 1, 0}},      // DIK_WEBSEARCH
    {SDL_SCANCODE_AC_BOOKMARKS, {0, 0x66, 1, 0}},   // DIK_WEBFAVORITES
    {SDL_SCANCODE_AC_REFRESH, {0, 0x67, 1, 0}},     // DIK_WEBREFRESH
    {SDL_SCANCODE_AC_STOP, {0, 0x68, 1, 0}},        // DIK_WEBSTOP
    {SDL_SCANCODE_AC_FORWARD, {0, 0x69, 1, 0}},     // DIK_WEBFORWARD
    {SDL_SCANCODE_AC_BACK, {0, 0x6A, 1, 0}},        // DIK_WEBBACK
    {SDL_SCANCODE_COMPUTER, {0, 0x6B, 1, 0}},       // DIK_MYCOMPUTER
    {SDL_SCANCODE_MAIL, {0, 0x6C, 1, 0}},           // DIK_MAIL
    {SDL_SCANCODE_MEDIASELECT, {0, 0x6D, 1, 0}},    // DIK_MEDIASELECT
};

// Spreads the list into an array indexed by scancode, so that a lookup costs one index instead of
// a search. It runs at compile time, where a code outside the array would stop the build.
constexpr std::array<tKeyInfo, SDL_NUM_SCANCODES> buildKeyTable() {
    // The braces zero every record, so a scancode that has no row reads as a key with no virtual
    // key, no scan code and no flags.
    std::array<tKeyInfo, SDL_NUM_SCANCODES> table{};
    // If a scancode were listed twice, the later row would silently win.
    for (const tKeyEntry& e : kKeyEntries) table[e.code] = e.info;
    return table;
}

// Being constexpr, the array exists before any code runs, so lookups during static initialization
// work too.
constexpr std::array<tKeyInfo, SDL_NUM_SCANCODES> kKeys = buildKeyTable();

// Packs scan code and extended flag into one byte. The scan codes in the list are all below 0x80,
// which leaves bit 7 free for the flag: left Ctrl stays 0x1D, while right Ctrl, also 0x1D but
// extended, becomes 0x1D | 0x80 = 0x9D.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> buildKeyNumbers() {
    // Zero is the number for "no key", and scancodes without a row keep it.
    std::array<uint8_t, SDL_NUM_SCANCODES> numbers{};
    // The mapping cannot be turned round without a choice: Print Screen and SysRq both give 0xB7,
    // and the two mute keys both give 0xA0.
    for (const tKeyEntry& e : kKeyEntries)
        numbers[e.code] = (uint8_t)(e.info.scan | (e.info.extended ? 0x80 : 0));
    // The two keys whose messages and key numbers disagree. Pause sends the
    // scan code of Num Lock without the extended flag in its messages, and is
    // numbered as the extended key; Num Lock sends it with the extended flag
    // and is numbered as the plain key.
    numbers[SDL_SCANCODE_PAUSE] = 0xC5;
    // These two assignments must follow the loop, which would otherwise leave Pause at 0x45 and
    // Num Lock at 0x45 | 0x80 = 0xC5, the exact reverse of what is wanted.
    numbers[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
    return numbers;
}

// Kept apart from kKeys because the numbers of Pause and Num Lock cannot be worked out from their
// records.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kKeyNumbers = buildKeyNumbers();

} // namespace

// The result is never null and points to constant static storage, so callers may read it without a
// check, may keep it, and must not free it.
const tKeyInfo* stdKeyMap_Get(int scancode) {
    static const tKeyInfo none = {};
    // Both ends are tested because the parameter is a signed int, and a negative value would
    // become a huge index after the cast.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return &none;
    // A scancode inside the range but without a row yields a zeroed record, which reads the same
    // as the one returned for a scancode out of range.
    return &kKeys[(size_t)scancode];
}

// Gives 0 both for a scancode out of range and for one without a row, so a caller cannot tell the
// two apart. Keys with no virtual key still get a number here, for example F13 with 0x64.
int stdKeyMap_KeyNumber(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return kKeyNumbers[(size_t)scancode];
}
