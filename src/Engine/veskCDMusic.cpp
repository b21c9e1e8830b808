/*
 * Keeps one requested track range and drives the CD audio layer from it. A play request stores the
 * range and starts the drive; the update then polls it and restarts a repeating range that has
 * ended. The functions share one state, whose playing flag means requested rather than audible, so
 * muting can stop the drive without forgetting the range.
 */
#include "Engine/veskCDMusic.h"

#include <cstdint>

#include "Engine/veskServices.h"
#include "Engine/veskTime.h"
#include "Platform/stdCDAudio.h"

tCDMusicState veskCDMusic_state = {0, 0.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0};

namespace {

constexpr float kCheckSeconds = 5.0f;
// The drive is looked at only after this long without control input.
constexpr uint32_t kIdleMs = 2000;

tCDMusicState& s = veskCDMusic_state;

float clamp01(float v) {
    // The negated test also catches NaN, for which the comparison is false.
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void applyVolume() {
    s.scriptVolume = clamp01(s.scriptVolume);
    stdCDAudio_SetVolume(s.userVolume * s.scriptVolume);
}

// Without a control layer nobody touches the controls.
uint32_t idleMs() {
    return veskServices_Ask(veskServices_cur.players.controlIdleMs, UINT32_MAX);
}

} // namespace

int veskCDMusic_Startup() {
    if (!stdCDAudio_Startup()) return 1;
    if (s.open) {
        s.scriptVolume = 1.0f;
        stdCDAudio_SetVolume(s.userVolume);
    }
    s.open = 1;
    return 1;
}

void veskCDMusic_Shutdown() {
    if (!s.open) return;
    stdCDAudio_Shutdown();
    s.open = 0;
}

int veskCDMusic_Play(uint32_t first, uint32_t last, uint32_t start, int repeat) {
    if (s.playing) stdCDAudio_Stop();
    // First 5, last 3 and start 9 become the range 5..5, started at 5.
    if (last <= first) last = first;
    if (start < first) start = first;
    if (start > last) start = last;
    s.firstTrack = first;
    s.lastTrack = last;
    s.repeat = repeat;
    s.playing = 1;
    // The request is already stored, so a repeating range can start when the volume is raised.
    if (s.muted) return 1;
    if (s.open) {
        s.scriptVolume = 1.0f;
        stdCDAudio_SetVolume(s.userVolume);
    }
    if (!stdCDAudio_PlayTracks(start, last)) {
        s.playing = 0;
        return 0;
    }
    if (repeat) s.nextCheck = veskTime_gameSecs + kCheckSeconds;
    return 1;
}

void veskCDMusic_Stop() {
    if (!s.playing) return;
    stdCDAudio_Stop();
    s.playing = 0;
}

void veskCDMusic_SetUserVolume(float volume) {
    s.userVolume = clamp01(volume);
    if (s.userVolume == 0.0f) {
        s.muted = 1;
        if (!s.open) return;
        stdCDAudio_Stop();
    } else {
        if (!s.open) return;
        s.muted = 0;
        if (s.playing && s.repeat) {
            s.nextCheck = veskTime_gameSecs + kCheckSeconds;
            // A drive still running is left alone. If it cannot play, both flags are cleared and
            // updates stop trying.
            if (!stdCDAudio_IsPlaying() && !stdCDAudio_PlayTracks(s.firstTrack, s.lastTrack))
                s.playing = s.repeat = 0;
        }
    }
    applyVolume();
}

void veskCDMusic_SetVolume(float volume) {
    if (!s.open) return;
    s.scriptVolume = clamp01(volume);
    stdCDAudio_SetVolume(s.userVolume * s.scriptVolume);
}

void veskCDMusic_Update(int force) {
    if (!s.playing || s.muted) return;
    // Forcing passes over the idle and time tests, but not the muted or repeat ones.
    if (!force && idleMs() < kIdleMs) return;
    if (!s.repeat) return;
    if (!force && s.nextCheck > veskTime_gameSecs) return;
    s.nextCheck = veskTime_gameSecs + kCheckSeconds;
    if (stdCDAudio_IsPlaying()) return;
    if (!stdCDAudio_PlayTracks(s.firstTrack, s.lastTrack)) s.playing = s.repeat = 0;
}
