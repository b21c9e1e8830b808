// The player core: play, stop, the tick that decodes one frame ahead and
// reports it when due, and the picture copy.
#include <cstring>

#include "General/stdPlatform.h"
#include "Movie/FlarnFrame.h"
#include "Movie/FlarnStream.h"
#include "Movie/ZBTFlarn.h"

namespace {

constexpr uint32_t kReadWaitMs = 25;
constexpr uint32_t kGiveUpMs = 5000; // no data for this long ends the movie
// Once more than this many ms have passed since the last reported frame, Tick takes exactly one
// frame as due instead of asking the clock.
constexpr uint32_t kMaxFrameGap = 200;

// The thread handle means something only while threadRunning is set, and ownRing decides who gets
// the ring back.
struct tCore {
    pthread_t thread;
    int threadRunning;
    int ownRing; // the ring was taken here, not by a driver
    tFlarnThreadCreate create = pthread_create;
};

tCore g;

void* threadBody(void*) {
    ZBTFlarn_ReadThread();
    return nullptr;
}

// The ring returns to whoever supplied it. Clearing the record matters too: a null buffer is how
// Play, Pause and Resume see that no movie is open.
void closeRing(tFlarnMovie* m) {
    const tFlarnSoundDriver* d = ZBTFlarn_GetSoundDriver();
    if (g.ownRing)
        ZBTFlarn_FreeBlock(&m->ring.buffer);
    else if (d->close)
        d->close(&m->ring);
    g.ownRing = 0;
    m->ring = tFlarnSoundBuffer{};
}

// Silence behind the movie's last sound, so that the driver plays out what
// is left and its clock keeps running.
void padWithSilence(tFlarnMovie* m) {
    tFlarnSoundBuffer* ring = &m->ring;
    if (m->frameNumber - m->lastAudioFrame <= 5) return;
    // 88200 bytes are one second of 22050 Hz 16-bit stereo. At 12 frames per second, 1764000 bytes
    // cover 240 frames, so a movie of 241 frames gets padded and a longer one does not: a gap in
    // the middle is left alone.
    if ((int64_t)m->frameRate * ring->writePos / 88200 < m->frameCount - 1) return;
    // Both positions are running totals, so their difference is what the driver has still to take.
    // The sum is made in signed 64 bits so that it cannot wrap.
    int64_t free = (int64_t)ring->size + ring->readPos - ring->writePos;
    if (free <= 4096) return;
    // Whole blocks only, with at least one byte left free: 8192 free bytes take one block, 8193
    // take two.
    for (int64_t n = (free - 1) >> 12; n > 0; --n) {
        uint32_t at = ring->writePos % ring->size;
        uint32_t first = ring->size - at < FLARN_SOUND_BLOCK ? ring->size - at : FLARN_SOUND_BLOCK;
        memset(ring->buffer + at, 0, first);
        memset(ring->buffer, 0, FLARN_SOUND_BLOCK - first);
        ring->writePos += FLARN_SOUND_BLOCK;
    }
}

// The span is in picture columns and rows, and the target place is the same position times the
// factors. A doubled width comes only with a doubled height, since Double2x writes two target rows
// for each source row.
void copyRows(const tFlarnMovie* m, const tFlarnSurface* dest, int c0, int c1, int r0, int r1,
              int hf, int vf) {
    int n = c1 - c0;
    for (int r = r0; r < r1; ++r) {
        const uint8_t* src = m->picture + (size_t)r * m->picturePitch + c0;
        uint8_t* dst = dest->pixels + (size_t)r * vf * dest->pitch + (size_t)c0 * hf;
        if (hf == 2) {
            ZBTFlarn_Double2x(src, m->picturePitch, dst, dest->pitch, n, 1);
        } else {
            memcpy(dst, src, (size_t)n);
            if (vf == 2) memcpy(dst + dest->pitch, src, (size_t)n);
        }
    }
}

// Rounds up for negative values too, where plain division would cut towards zero; b must be
// positive. 5 / 2 gives 3 and -5 / 2 gives -2.
int ceilDiv(int a, int b) {
    return a >= 0 ? (a + b - 1) / b : -(-a / b);
}

// The counterpart that rounds down: 5 / 2 gives 2 and -5 / 2 gives -3.
int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

void ZBTFlarn_SetThreadCreate(tFlarnThreadCreate create) {
    g.create = create ? create : pthread_create;
}

// The flag is looked at only between steps, so the join in ZBTFlarn_Stop waits for the step under
// way.
void ZBTFlarn_ReadThread() {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    while (m->stopFlag.load() == 0) FlarnStream_Read(FLARNSTREAM_STEP);
}

int32_t ZBTFlarn_FramesDue() {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    if (m->rebase) return 1;
    uint32_t elapsed = ZBTFlarn_GetClock() - m->clockBase;
    // At 12 frames per second, 1000 ms after the base with 10 frames shown, 2 are due. The result
    // is 0 or negative when the picture is level with or ahead of the clock.
    return (int32_t)(elapsed * (uint32_t)m->frameRate / 1000u) - m->framesShown;
}

int ZBTFlarn_Play(const char* name, int flags) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    if (name) {
        if (strnlen(name, FLARNSTREAM_NAME_SIZE) >= FLARNSTREAM_NAME_SIZE) return 1;
        // Opened only to see that it can be: a missing file is refused before the movie now
        // playing is stopped or a ring is taken.
        stdFile_t f = stdHost_FileOpen(name, "rb");
        if (!f) return 1;
        stdHost_FileClose(f);
    }
    // A movie still playing is stopped first.
    if (g.threadRunning || m->ring.buffer) ZBTFlarn_Stop();
    m->audioProduced = 0;
    m->ring = tFlarnSoundBuffer{};
    // The driver finds the wanted size in the ring, so this must come before open.
    m->ring.size = FLARN_SOUND_RING_SIZE;
    const tFlarnSoundDriver* d = ZBTFlarn_GetSoundDriver();
    if (d->open) {
        // The format is fixed; the 88200 in padWithSilence depends on it.
        if (d->open(22050, 2, 16, &m->ring) != 0) {
            m->ring = tFlarnSoundBuffer{};
            return 1;
        }
    } else {
        // Without a driver the sound is still decoded, and Pause and Resume take a null buffer for
        // no movie, so the player supplies a ring itself.
        if (ZBTFlarn_Alloc(&m->ring.buffer, m->ring.size)) return 1;
        g.ownRing = 1;
    }
    FlarnFrame_Reset();
    if (FlarnFrame_Open(name ? name : "", 0, -1, -1, 0)) {
        closeRing(m);
        return 1;
    }
    // The first fill runs here, before the thread exists, because the streamer allows only one
    // reading side at a time. A movie in memory gets no read step at all.
    if (name)
        FlarnStream_Read(FLARNSTREAM_FIRST_STEP);
    else
        FlarnStream_UseMemory(FlarnStream_GetRingSize() - 1);
    memset(m->palette, 0, sizeof m->palette);
    m->pauseFlag = m->endFlag = 0;
    m->lastReadResult = 0;
    m->frameReady = m->paletteKind = m->textNumber = 0;
    m->pending = 0;
    m->soundPaused = 0;
    m->lastAudioFrame = 0;
    m->clockOffset = m->clockBase = 0;
    m->playFlags = flags;
    m->lastFrameTime = ZBTFlarn_Now();
    m->frameRate = FLARN_DEFAULT_RATE;
    m->frameNumber = 0;
    m->framesShown = 0;
    m->frameCount = 1;
    m->lateCount = m->lateFlag = 0;
    // Makes the first frame due at once; Tick then takes the clock base at the moment it reports
    // that frame.
    m->rebase = 1;
    m->fadeStartFrame = 0;
    m->fadeStepsLeft = 0;
    // With no steps left no fade runs; the 1 merely keeps the divisor valid.
    m->fadeSteps = 1;
    if (!name) {
        m->stopFlag.store(1);
        return 0;
    }
    // Must come before the thread is made: the 1 left by an earlier Stop would end it at once.
    m->stopFlag.store(0);
    if (g.create(&g.thread, nullptr, threadBody, nullptr) != 0) {
        ZBTFlarn_ReportError("ZBTFlarn_Play: the reading thread cannot be made\n");
        m->stopFlag.store(1);
        closeRing(m);
        return 1;
    }
    g.threadRunning = 1;
    return 0;
}

void ZBTFlarn_Stop() {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    // Only a thread that was made may be joined. A movie in memory has none and goes straight to
    // closing the ring.
    if (g.threadRunning) {
        m->stopFlag.store(1);
        pthread_join(g.thread, nullptr);
        g.threadRunning = 0;
    }
    m->endFlag = 1;
    closeRing(m);
}

// Works in two halves: decode one frame ahead if none is waiting, then report it if it is due. The
// palette handed out is the movie's own array, so later ticks change it under the caller.
int ZBTFlarn_Tick(int32_t* frameReady, int32_t* ended, int32_t* text, int32_t* kind,
                  const uint32_t** palette) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    const tFlarnSoundDriver* d = ZBTFlarn_GetSoundDriver();
    *frameReady = 0;
    *ended = 0;
    *palette = nullptr;
    *kind = 0;
    *text = m->textNumber;
    // While paused nothing is decoded and the end is not reported, but the current subtitle number
    // still goes out.
    if (m->pauseFlag) return 0;
    if (!m->frameReady) {
        int32_t kept = m->textNumber;
        // Cleared so that a number found after the read must come from this frame. The old one is
        // put back below if the read brought neither a frame nor a number.
        m->textNumber = 0;
        // Decoded sound is placed from the current write position on, behind any silence padded
        // earlier. writePos itself moves only after the read: from 8192, one block takes it to
        // 12288.
        m->audioProduced = m->ring.writePos;
        int options =
            m->lateFlag && m->lastReadResult != FLARNFRAME_NOTYET ? FLARNFRAME_OPT_MAY_DROP : 0;
        uint32_t waitFrom = ZBTFlarn_Now();
        uint16_t r;
        for (;;) {
            r = FlarnFrame_ReadFrame(options);
            if (r != FLARNFRAME_NOTYET) break;
            if (ZBTFlarn_Now() - waitFrom >= kGiveUpMs) {
                ZBTFlarn_ReportError("ZBTFlarn_Tick: no movie data for %u ms\n", kGiveUpMs);
                r = FLARNFRAME_ERROR;
                break;
            }
            // Waiting here gives the reading thread time to bring more data before the next try.
            ZBTFlarn_Sleep(kReadWaitMs);
        }
        m->lastReadResult = r;
        // Any result with its top bit set ends the movie.
        if (r & 0x8000) m->endFlag = 1;
        if (!m->frameReady && m->textNumber == 0) m->textNumber = kept;
        m->ring.writePos = m->audioProduced;
        if (d->write) {
            padWithSilence(m);
            d->write(&m->ring);
        } else {
            // With no driver to take sound out, all but the last 1024 bytes count as played: a
            // write position of 4096 gives 3072.
            m->ring.readPos = m->ring.writePos > 1024 ? m->ring.writePos - 1024 : 0;
        }
    }
    uint32_t now = ZBTFlarn_Now();
    // After a long gap the clock could call for many frames at once; one is reported instead. The
    // same holds while the clock base is not taken.
    int32_t due = now - m->lastFrameTime > kMaxFrameGap || m->rebase ? 1 : ZBTFlarn_FramesDue();
    // More than half a second behind, over 6 frames at 12 per second, the sound is held until the
    // picture has caught up. soundPaused changes only when the driver answers 0, so a failed call
    // is tried again on a later tick.
    if (due > m->frameRate / 2 && !m->soundPaused) {
        if (d->pause && d->pause(&m->ring) == 0) m->soundPaused = 1;
    } else if (due < 1 && m->soundPaused) {
        if (d->resume && d->resume(&m->ring) == 0) m->soundPaused = 0;
    }
    if (due > 0) {
        int32_t reported = m->paletteKind;
        // A running fade advances once per due frame, not per tick, and is reported as kind 1
        // whatever the frame itself brought.
        if (m->fadeStepsLeft) {
            ZBTFlarn_FadeStep();
            m->fadeStepsLeft--;
            reported = 1;
        }
        *frameReady = m->frameReady ? 1 : 0;
        m->paletteKind = 0;
        // Frees the slot: the next tick decodes again.
        m->frameReady = 0;
        m->lastFrameTime = now;
        *kind = reported;
        *palette = m->palette;
        *text = m->textNumber;
        if (m->rebase) {
            m->rebase = 0;
            m->clockBase = ZBTFlarn_GetClock();
        }
    }
    *ended = m->endFlag || m->framesShown >= m->frameCount - 1 ? 1 : 0;
    return 0;
}

int ZBTFlarn_Blit(const tFlarnSurface* dest, const tFlarnRect* clip) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    // Asked before framesShown moves on, so the frame about to be shown is itself counted: 1 is on
    // time, and more than 1 is late.
    int32_t due = ZBTFlarn_FramesDue();
    m->framesShown = m->frameNumber;
    if (dest && clip && m->picture) {
        // A skipped frame still counts as shown. After three skips in a row the fourth is copied,
        // so the picture keeps moving on a slow machine.
        if (!(m->playFlags & FLARN_PLAY_NOSKIP) && due > 1 && m->lateCount < 3) {
            m->lateCount++;
        } else {
            m->lateCount = 0;
            if (m->playFlags & FLARN_PLAY_AUTOSCALE) {
                // Chosen anew at each copy: in a 640 x 480 clip a 320-wide picture is doubled both
                // ways, while one of 400 x 200 only has its lines doubled.
                m->playFlags &= ~(FLARN_PLAY_LINEDOUBLE | FLARN_PLAY_PIXELDOUBLE);
                if (m->pictureWidth <= clip->width / 2)
                    m->playFlags |= FLARN_PLAY_PIXELDOUBLE;
                else if (m->pictureHeight < clip->height)
                    m->playFlags |= FLARN_PLAY_LINEDOUBLE;
            }
            int hf = m->playFlags & FLARN_PLAY_PIXELDOUBLE ? 2 : 1;
            int vf = m->playFlags & (FLARN_PLAY_PIXELDOUBLE | FLARN_PLAY_LINEDOUBLE) ? 2 : 1;
            int x = m->pictureLeft, y = m->pictureTop;
            int sw = (int16_t)(m->pictureWidth * hf), sh = (int16_t)(m->pictureHeight * vf);
            if (x < clip->left) {
                sw -= clip->left - x;
                x = clip->left;
            }
            if (x + sw > clip->left + clip->width) sw = clip->left + clip->width - x;
            if (y < clip->top) {
                sh -= clip->top - y;
                y = clip->top;
            }
            if (y + sh > clip->top + clip->height) sh = clip->top + clip->height - y;
            // The span copied: these columns and rows of the picture, inside
            // the picture, the clip and the destination's rows.
            int c0 = x, c1 = x + sw / hf, r0 = y, r1 = y + sh / vf;
            if (c0 < m->pictureLeft) c0 = m->pictureLeft;
            if (c1 > m->pictureLeft + m->pictureWidth) c1 = m->pictureLeft + m->pictureWidth;
            // Edges round inwards so that a doubled pixel is not cut in half: a clip from 5 to 12
            // takes columns 3 to 5, which fill pixels 6 to 11.
            if (c0 < ceilDiv(clip->left, hf)) c0 = ceilDiv(clip->left, hf);
            if (c1 > floorDiv(clip->left + clip->width, hf))
                c1 = floorDiv(clip->left + clip->width, hf);
            if (r0 < m->pictureTop) r0 = m->pictureTop;
            if (r1 > m->pictureTop + m->pictureHeight) r1 = m->pictureTop + m->pictureHeight;
            if (r0 < ceilDiv(clip->top, vf)) r0 = ceilDiv(clip->top, vf);
            if (r1 > floorDiv(clip->top + clip->height, vf))
                r1 = floorDiv(clip->top + clip->height, vf);
            if (r0 < 0) r0 = 0;
            // An odd last row is left out when rows are doubled: 401 rows take 200 picture rows.
            // Columns have no such test against the pitch, so the clip must lie within the
            // destination's row.
            if (r1 > dest->rows / vf) r1 = dest->rows / vf;
            if (c0 < 0) c0 = 0;
            // An empty span must not get through: copyRows turns the width into an unsigned size,
            // and a negative one would become huge.
            if (c1 > c0 && r1 > r0) copyRows(m, dest, c0, c1, r0, r1, hf, vf);
        }
    }
    due = ZBTFlarn_FramesDue();
    // Set from 2 frames due and cleared at exactly 0; other values leave it, so it does not
    // flicker around 1. While set, it lets Tick ask the frame reader to drop frames.
    if (due >= 2)
        m->lateFlag = 1;
    else if (due == 0)
        m->lateFlag = 0;
    return 0;
}

int ZBTFlarn_GetFrameBuffer(tFlarnSurface* out) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    // This is the codec's buffer itself, from its first byte and not from the visible corner; the
    // caller gets no copy.
    out->pixels = const_cast<uint8_t*>(m->picture);
    out->pitch = m->picturePitch;
    out->rows = m->pictureRows;
    out->one = 1;
    return 0;
}

void ZBTFlarn_Double2x(const uint8_t* source, int sourcePitch, uint8_t* target, int targetPitch,
                       int bytes, int rows) {
    for (int r = 0; r < rows; ++r) {
        const uint8_t* s = source + (size_t)r * sourcePitch;
        uint8_t* t = target + (size_t)r * 2 * targetPitch;
        for (int i = 0; i < bytes; ++i) t[2 * i] = t[2 * i + 1] = s[i];
        // The second row is copied from the finished first one, so targetPitch must be at least
        // twice bytes or the two would overlap. Source bytes A B become A A B B in both rows.
        memcpy(t + targetPitch, t, (size_t)bytes * 2);
    }
}

int ZBTFlarn_Pause() {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    const tFlarnSoundDriver* d = ZBTFlarn_GetSoundDriver();
    // A second pause, or one with no ring open, changes nothing and does not reach the driver.
    if (m->pauseFlag || !m->ring.buffer) return 0;
    m->pauseFlag = 1;
    if (d->pause && d->pause(&m->ring) == 0) m->soundPaused = 1;
    return 0;
}

int ZBTFlarn_Resume() {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    const tFlarnSoundDriver* d = ZBTFlarn_GetSoundDriver();
    if (!m->pauseFlag || !m->ring.buffer) return 0;
    m->pauseFlag = 0;
    // If the driver refuses, soundPaused stays set and Tick tries again once no frame is due.
    if (d->resume && d->resume(&m->ring) == 0) m->soundPaused = 0;
    return 0;
}
