// The Sound tab of setup and the stored sound values: the music and effects
// volumes and the number of voices the mixer sounds at once. "bLowRes"
// (the sound layer's low rate) is read at start-up only. No 3-D audio
// provider exists here, so the 3-D box stays hidden and "b3DSound" is read
// and kept as it is.
#pragma once

#include <cstdint>

struct tGUIMenu;

struct tSoundSettings {
    float musicVolume = 1.0f; // 0..1
    float sfxVolume = 0.8f;   // 0..1
    int32_t numChannels = 16; // 8..24
    int32_t bLowRes = 0;
    int32_t b3DSound = 0; // the 3-D setting in effect
};

extern tSoundSettings vxGUISound_settings;

// Binds the menu, reads the stored values (each held to its range, a
// volume that is not a number giving its default) and applies the volumes
// and the voice count.
int vxGUISound_Startup();
// Writes "musicVolume", "sfxVolume" and "numChannels".
void vxGUISound_Shutdown();
// 1 after OK, -1 after Cancel, Escape or a game-mode change (nothing
// changed).
int vxGUISound_Show();
tGUIMenu* vxGUISound_GetMenu();
