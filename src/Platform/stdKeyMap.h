// The keyboard's keys by SDL scancode (the physical key), in one table for
// the window layer and the input layer: the virtual key, the keyboard's own
// scan code and its extended flag that key messages carry, and the key
// number 0..255 that the input layer reports and bindings store.
#pragma once

#include <cstdint>

struct tKeyInfo {
    uint8_t vk;          // 0: the key sends no key message
    uint8_t scan;        // the keyboard's scan code
    uint8_t extended;    // sent with the extended prefix
    uint8_t vkNoNumLock; // keypad keys with Num Lock off act as the cursor block
};

// The key's record; an empty one for a scancode without a key.
const tKeyInfo* stdKeyMap_Get(int scancode);
// The input layer's key number (0 for none): the scan code with the extended
// flag as bit 7, but for Pause and Num Lock.
int stdKeyMap_KeyNumber(int scancode);
