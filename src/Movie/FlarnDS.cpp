/*
 * Moves decoded sound from the player's ring to an output stream and derives the movie time from
 * the stream's play position. The state is one static struct that FlarnDS_Open resets for each
 * stream. FlarnDS_Write first calls FlarnDS_GetPosition, which updates the cursor and wrap count
 * and may stop a stream running low; it then copies what fits and starts the stream once enough is
 * queued. Open must succeed before the write, position, pause and resume calls, and FlarnDS_Close
 * releases the stream, the ring's memory and an output that Open started.
 */
#include "Movie/FlarnDS.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "General/stdPlatform.h"
#include "Platform/stdSound.h"

namespace {

// Result codes of the sound layer's refusals, for the messages.
constexpr uint32_t kFailed = 0x80004005;

tFlarnDSState g;

tHostServices* host() {
    return g.hs ? g.hs : stdPlatform_pHS;
}

uint32_t now() {
    tHostServices* hs = host();
    return hs && hs->clockMs ? hs->clockMs() : stdHost_GetTickCount();
}

tSoundStream* streamOf(tFlarnSoundBuffer* ring) {
    return static_cast<tSoundStream*>(ring->stream);
}

// Does nothing unless Open started the output, so every failure path of Open and Close can call
// it.
void releaseOwnOutput() {
    if (!g.ownOutput) return;
    stdSound_Shutdown();
    g.ownOutput = 0;
}

constexpr tFlarnSoundDriver kDriver = {
    .open = FlarnDS_Open,
    .close = FlarnDS_Close,
    .pause = FlarnDS_Pause,
    .resume = FlarnDS_Resume,
    .write = FlarnDS_Write,
    .position = FlarnDS_GetPosition,
};

} // namespace

int FlarnDS_Initialize(tHostServices* hs, tFlarnSystem* desc) {
    // Stored before the repeat check, so a second call still replaces the host services and
    // reports through the new ones.
    g.hs = hs;
    if (g.initialized) {
        tHostServices* h = host();
        if (h && h->printError)
            h->printError("FlarnDS_Initialize: Attempt to reinitialize FlarnDS system\n");
        return 1;
    }
    g.initialized = 1;
    if (desc) {
        *desc = tFlarnSystem{
            .initialize = FlarnDS_Initialize,
            .shutdown = FlarnDS_Shutdown,
            .sysStartup = FlarnDS_SysStartup,
            .sysShutdown = FlarnDS_SysShutdown,
            .reserved = {nullptr, nullptr},
            .pause = nullptr,
            .resume = nullptr,
        };
    }
    return 0;
}

void FlarnDS_Shutdown() {
    g.initialized = 0;
}

int FlarnDS_SysStartup() {
    if (!g.initialized) return 1;
    if (g.started) {
        tHostServices* h = host();
        if (h && h->printError)
            h->printError("FlarnDS_SysStartup: Attempt to restart Text system\n");
        return 1;
    }
    g.started = 1;
    return 0;
}

void FlarnDS_SysShutdown() {
    g.started = 0;
}

void FlarnDS_SetDirectSound(int gameOutput) {
    g.gameOutput = gameOutput ? 1 : 0;
}

void FlarnDS_SetWindow(void* window) {
    g.window = window;
}

void FlarnDS_SetVolume(int volume) {
    // Only stored here: Open applies it when it creates a stream, so a change does not reach a
    // stream already open.
    g.volume = volume < 0 ? 0 : volume > FLARNDS_MAX_VOLUME ? FLARNDS_MAX_VOLUME : volume;
}

int FlarnDS_GetVolume() {
    return g.volume;
}

const tFlarnSoundDriver* FlarnDS_GetDriver() {
    return &kDriver;
}

const tFlarnDSState* FlarnDS_GetState() {
    return &g;
}

void FlarnDS_Report(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
}

int FlarnDS_Open(int rate, int channels, int bits, tFlarnSoundBuffer* ring) {
    // If an output of our own is already running, this block is passed over and only the presence
    // of an output is checked.
    if (!g.gameOutput && !g.ownOutput) {
        // No game output: one of our own, as the game's would run.
        if (!stdSound_HasOutput()) {
            stdSound_Startup();
            // Set even before the output is known to exist, so that releaseOwnOutput undoes the
            // startup if there is none.
            g.ownOutput = 1;
        }
        if (!stdSound_HasOutput()) {
            FlarnDS_Report("Error %08X while creating DirectSound object", kFailed);
            releaseOwnOutput();
            return 1;
        }
        // The output's own mixing format, whatever the movie's rate; a
        // refusal is reported and the movie plays on.
        if (!stdSound_SetPrimaryFormat(16, 22050))
            FlarnDS_Report("Error %08X while creating primary buffer", kFailed);
    } else if (!stdSound_HasOutput()) {
        return 1;
    }
    if (rate <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
        releaseOwnOutput();
        return 1;
    }
    g.rate = (uint32_t)rate;
    if (ZBTFlarn_Alloc(&ring->buffer, ring->size)) {
        releaseOwnOutput();
        return 1;
    }
    g.blockSize = (uint32_t)(channels * bits / 8);
    // 16-bit stereo at 22050 Hz has 4-byte frames: 4 * 22050 * 5000 / 1000 = 441000 bytes. The
    // product is 64-bit so that the factor 5000 cannot overflow it before the division.
    g.loopSize = (uint32_t)((int64_t)g.blockSize * g.rate * 5000 / 1000);
    tSoundStream* stream = stdSound_NewStream(channels == 2, g.rate, bits, g.loopSize);
    if (!stream) {
        ZBTFlarn_FreeBlock(&ring->buffer);
        releaseOwnOutput();
        return 1;
    }
    // Maps 0..127 to -2000..0: volume 127 gives 0, volume 64 gives 1007 - 2000 = -993.
    stdSound_SetStreamVolume(stream, (int32_t)((uint32_t)g.volume * 2000u / 127u) - 2000);
    ring->stream = stream;
    ring->driverWord = 0;
    g.bytesWritten = 0;
    g.wraps = 0;
    g.lastCursor = 0;
    g.timeStamp = now();
    g.position = 0;
    g.highest = 0;
    // A new stream counts as starved, so FlarnDS_Write starts it through the same path as a
    // refill, once startThreshold (one second of bytes) is passed.
    g.starved = 1;
    g.paused = 0;
    g.msPerByte = 1000.0 / ((double)g.blockSize * g.rate);
    g.startThreshold = g.blockSize * g.rate;
    return 0;
}

uint32_t FlarnDS_GetPosition(tFlarnSoundBuffer* ring) {
    uint64_t played = 0;
    if (!stdSound_GetStreamPosition(streamOf(ring), &played)) {
        FlarnDS_Report("Error %08x while getting the sound buffer's current position!", kFailed);
        return 0;
    }
    uint32_t cursor = (uint32_t)(played % g.loopSize);
    uint32_t t = now();
    if (cursor != g.lastCursor) {
        // A cursor behind the last one means the loop wrapped. At most one wrap is seen per call,
        // so the position must be asked for more often than every five seconds of play.
        if (cursor < g.lastCursor) g.wraps++;
        uint32_t total = g.wraps * g.loopSize + cursor;
        g.position = (uint32_t)((double)total * g.msPerByte);
        g.timeStamp = t;
        g.lastCursor = cursor;
        // Less than half a second queued: stop until the writer catches up.
        uint32_t half = g.blockSize * g.rate * 500 / 1000;
        if (!g.starved && g.bytesWritten < total + half) {
            stdSound_StopStream(streamOf(ring));
            g.starved = 1;
            // To restart, the total written must pass half a second beyond the point where play
            // stopped.
            g.startThreshold = total + half;
        }
    }
    // Between cursor changes the system clock carries the time on; while starved or paused it
    // stands still.
    uint32_t answer = g.starved || g.paused ? g.position : g.position + (t - g.timeStamp);
    // The clock estimate can run ahead of the next cursor reading, so the answer is held at the
    // highest one given and never steps back.
    if (answer < g.highest) answer = g.highest;
    g.highest = answer;
    return answer;
}

void FlarnDS_Write(tFlarnSoundBuffer* ring) {
    // Brings g.wraps and g.lastCursor up to date; the room computed next depends on them.
    FlarnDS_GetPosition(ring);
    int64_t played = (int64_t)g.wraps * g.loopSize + g.lastCursor;
    // Writing may run at most one loop ahead of play, less 4096 bytes. With a loop of 441000,
    // nothing played and 88200 written, the room is 348704.
    int64_t room = played + g.loopSize - g.bytesWritten - 4096;
    // The last 1024 bytes before the ring's write position are left for a later call.
    int64_t waiting = (int64_t)ring->writePos - ring->readPos - 1024;
    int64_t n = room < waiting ? room : waiting;
    if (n <= 0) return;
    tSoundStream* stream = streamOf(ring);
    auto* out = static_cast<uint8_t*>(stdSound_LockStream(stream, (uint32_t)n));
    if (!out) {
        FlarnDS_Report("Error %08X while locking the sound buffer!", kFailed);
    } else {
        // In pieces that end at the ring's end.
        uint32_t done = 0;
        while (done < n) {
            // readPos only counts up and is reduced modulo the size here. With size 1000, readPos
            // 900 and n 300, the pieces are 100 and 200 bytes.
            uint32_t at = ring->readPos % ring->size;
            uint32_t piece = ring->size - at;
            if (piece > n - done) piece = (uint32_t)(n - done);
            memcpy(out + done, ring->buffer + at, piece);
            ring->readPos += piece;
            done += piece;
        }
        if (!stdSound_UnlockStream(stream, (uint32_t)n))
            FlarnDS_Report("Error %08X while unlocking the sound buffer!", kFailed);
        g.bytesWritten += (uint32_t)n;
    }
    if (g.starved && g.bytesWritten > g.startThreshold) {
        stdSound_PlayStream(stream);
        g.starved = 0;
        // Restarts the clock estimate, so that the time spent stopped is not counted as played.
        g.timeStamp = now();
    }
}

int FlarnDS_Pause(tFlarnSoundBuffer* ring) {
    int ok = stdSound_StopStream(streamOf(ring));
    g.paused = 1;
    return ok ? 0 : 1;
}

int FlarnDS_Resume(tFlarnSoundBuffer* ring) {
    g.paused = 0;
    // Without a fresh time stamp the first answer after a pause would jump ahead by the length of
    // the pause.
    g.timeStamp = now();
    return stdSound_PlayStream(streamOf(ring)) ? 0 : 1;
}

int FlarnDS_Close(tFlarnSoundBuffer* ring) {
    // A ring without a stream has nothing to release, so closing twice is harmless.
    if (!ring->stream) return 0;
    // A refusal is only reported; the rest is released regardless. The output itself goes last,
    // after its stream.
    if (!stdSound_StopStream(streamOf(ring)))
        FlarnDS_Report("Error %08X while stopping the sound buffer!", kFailed);
    if (!stdSound_FreeStream(streamOf(ring)))
        FlarnDS_Report("Error %08X while releasing the sound buffer!", kFailed);
    ring->stream = nullptr;
    ZBTFlarn_FreeBlock(&ring->buffer);
    releaseOwnOutput();
    return 0;
}
