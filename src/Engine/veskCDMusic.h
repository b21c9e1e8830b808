// The level's music: ranges of CD tracks played through the platform's CD
// audio layer (track files here), repeated for as long as the level runs.
//
// A request names a range and the track to start from. With repeat set, the
// module looks at the drive every 5 seconds of game time, and once it has
// stopped plays the range again from its first track; it looks only while
// the player has left the controls alone for 2 seconds, or when a caller
// forces it. The user's music volume (the sound settings) and the scripts'
// music volume multiply into the device volume; a user volume of 0 mutes:
// the drive stops, later requests are stored without playing, and raising
// the volume again resumes a repeating range.
#pragma once

#include <cstdint>

// The module's state; the world-state message and the save read and write
// the playing and repeat flags, the range and the script volume.
struct tCDMusicState {
    int32_t open;       // the CD layer started
    float nextCheck;    // game seconds at which a repeating range is looked at
    float userVolume;   // 0..1, 1 at start
    float scriptVolume; // 0..1, 1 at start
    int32_t playing;    // a range was requested and not stopped (also while muted)
    int32_t repeat;
    int32_t muted; // by a user volume of 0
    uint32_t firstTrack;
    uint32_t lastTrack;
};

extern tCDMusicState veskCDMusic_state;

// Starts the CD layer; without it the module stays closed. 1 always.
int veskCDMusic_Startup();
void veskCDMusic_Shutdown();
// Plays start..last now and, with repeat, first..last whenever the range
// has ended. The last track is raised to the first, the start held inside
// the range. 1, or 0 when the drive cannot play.
int veskCDMusic_Play(uint32_t firstTrack, uint32_t lastTrack, uint32_t startTrack, int repeat);
// Stops the drive; the range and the repeat flag stay.
void veskCDMusic_Stop();
// Held to 0..1 (NaN as 0); 0 mutes.
void veskCDMusic_SetUserVolume(float volume);
// The scripts' factor, held to 0..1 (NaN as 0); only while open.
void veskCDMusic_SetVolume(float volume);
// Plays a finished repeating range again (see above).
void veskCDMusic_Update(int force);
