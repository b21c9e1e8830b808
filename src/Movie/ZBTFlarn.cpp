// The movie player's module life, its services and the movie clock.
#include "Movie/ZBTFlarn.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "General/stdPlatform.h"
#include "Movie/FlarnCodec.h"
#include "Movie/FlarnFrame.h"
#include "Movie/FlarnStream.h"

namespace {

// What outlives a single movie: the host record, the two life flags and the replaceable services.
// As a static it starts zeroed, which means no driver and the real sleep.
struct tPlayer {
    tHostServices* hs;
    int initialized;
    int started;
    tFlarnSoundDriver driver;
    tFlarnSleep sleep;
};

tPlayer g;
tFlarnMovie g_movie;

void realSleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The extra room the streamer's block needs beyond the largest picture.
constexpr uint32_t kFrameExtra = 204800;

// The first byte lands in the low bits and the top byte stays 0: bytes 1, 2, 3 give 0x030201.
// ZBTFlarn_FadeStep takes the words apart in the same order.
uint32_t paletteWord(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}

} // namespace

int ZBTFlarn_Initialize(tHostServices* hs, tFlarnSystem* desc) {
    // Stored before the check below, so even a refused second call changes the host record, and
    // its message goes to the new host.
    g.hs = hs;
    if (g.initialized) {
        ZBTFlarn_ReportError("ZBTFlarn_Initialize: Attempt to reinitialize ZBTFlarn system\n");
        return 1;
    }
    g.initialized = 1;
    if (desc) {
        *desc = tFlarnSystem{
            .initialize = ZBTFlarn_Initialize,
            .shutdown = ZBTFlarn_Shutdown,
            .sysStartup = ZBTFlarn_SysStartup,
            .sysShutdown = ZBTFlarn_SysShutdown,
            .reserved = {nullptr, nullptr},
            .pause = ZBTFlarn_Pause,
            .resume = ZBTFlarn_Resume,
        };
    }
    return 0;
}

// Only the flag falls. The host, the sound driver and the sleep hook stay set, and a later
// Initialize is accepted again.
void ZBTFlarn_Shutdown() {
    g.initialized = 0;
}

int ZBTFlarn_SysStartup() {
    // Starting before Initialize fails without a message; a second start fails with one.
    if (!g.initialized) return 1;
    if (g.started) {
        ZBTFlarn_ReportError("ZBTFlarn_SysStartup: Attempt to restart Text system\n");
        return 1;
    }
    g.started = 1;
    return 0;
}

void ZBTFlarn_SysShutdown() {
    g.started = 0;
}

void ZBTFlarn_SetSoundDriver(const tFlarnSoundDriver* driver) {
    // The table is copied, so the caller's record need not live on. Null leaves every entry null,
    // and the player tests an entry before calling it, so a driver may also leave some out.
    g.driver = driver ? *driver : tFlarnSoundDriver{};
}

const tFlarnSoundDriver* ZBTFlarn_GetSoundDriver() {
    return &g.driver;
}

tFlarnMovie* ZBTFlarn_GetMovie() {
    return &g_movie;
}

tHostServices* ZBTFlarn_Host() {
    return g.hs ? g.hs : stdPlatform_pHS;
}

uint32_t ZBTFlarn_Now() {
    tHostServices* hs = ZBTFlarn_Host();
    // The count may wrap at 32 bits; callers take unsigned differences, which stay right across
    // the wrap.
    return hs && hs->clockMs ? hs->clockMs() : stdHost_GetTickCount();
}

void ZBTFlarn_SetSleep(tFlarnSleep sleep) {
    g.sleep = sleep;
}

void ZBTFlarn_Sleep(uint32_t ms) {
    (g.sleep ? g.sleep : realSleep)(ms);
}

int ZBTFlarn_Alloc(void** holder, size_t size) {
    tHostServices* hs = ZBTFlarn_Host();
    // A size of 0 does not reach the allocator and counts as a failure, so success always means a
    // usable block.
    void* p = size ? hs->memAlloc(size) : nullptr;
    *holder = p;
    if (!p) return 1;
    memset(p, 0, size);
    return 0;
}

void ZBTFlarn_FreeBlock(void** holder) {
    // The block goes to the host in use now, which must therefore be able to free what the host at
    // allocation time handed out.
    if (*holder) ZBTFlarn_Host()->memFree(*holder);
    *holder = nullptr;
}

int ZBTFlarn_NewBitmap(tFlarnBitmap** holder, int width, int height) {
    *holder = nullptr;
    // The header keeps both sides in 16 bits. The limit also keeps the pixel count inside the
    // 32-bit size: 32767 x 32767 is 1073676289. A side of 0 is accepted and gives a bare header.
    if (width < 0 || height < 0 || width > INT16_MAX || height > INT16_MAX) return 1;
    size_t pixels = (size_t)width * height;
    tFlarnBitmap* bm;
    // Header and pixels share one block, so ZBTFlarn_FreeBitmap needs a single free and the pixels
    // pointer dies with the header. The pixels start as 0.
    if (ZBTFlarn_Alloc(&bm, sizeof(tFlarnBitmap) + pixels)) return 1;
    bm->pixels = reinterpret_cast<uint8_t*>(bm + 1);
    bm->width = (int16_t)width;
    bm->height = (int16_t)height;
    bm->size = (int32_t)pixels;
    *holder = bm;
    return 0;
}

void ZBTFlarn_FreeBitmap(tFlarnBitmap** holder) {
    ZBTFlarn_FreeBlock(holder);
}

void ZBTFlarn_ReportError(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    tHostServices* hs = ZBTFlarn_Host();
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    if (hs && hs->printError) hs->printError("%s", text);
}

void ZBTFlarn_SetPicture(uint8_t*, const uint8_t* buffer, int, int, int left, int top, int width,
                         int height, int, int pitch) {
    if (!buffer || width <= 0 || height <= 0 || pitch <= 0) return;
    tFlarnMovie* m = &g_movie;
    m->picture = buffer;
    m->picturePitch = pitch;
    // Rows are counted from the buffer's start, not from the visible part: top 16, height 200 and
    // pitch 320 give 216 rows and 69120 bytes.
    m->pictureRows = top + height;
    m->pictureSize = pitch * (top + height);
    m->pictureLeft = (int16_t)left;
    m->pictureTop = (int16_t)top;
    m->pictureWidth = (int16_t)width;
    m->pictureHeight = (int16_t)height;
}

void ZBTFlarn_SetFrameRate(int rate) {
    // Cut to 16 bits before the test: 40000 becomes -25536 and is ignored.
    rate = (int16_t)rate;
    if (rate <= 0) return;
    g_movie.frameRate = rate;
    if (g_movie.clockBase != 0) g_movie.clockBase = ZBTFlarn_GetClock();
}

const char* ZBTFlarn_TextResource(int, int number) {
    g_movie.textNumber = (int16_t)number;
    return "";
}

void ZBTFlarn_SoundChunkHook() {}
void ZBTFlarn_ClearHook(tFlarnBitmap*, int) {}
void ZBTFlarn_PresentHook(tFlarnBitmap*, int, int, const tFlarnDrawRect*) {}
void ZBTFlarn_PaletteHook(const uint8_t*) {}

uint32_t ZBTFlarn_GetClock() {
    tFlarnMovie* m = &g_movie;
    if (!g.driver.position) return ZBTFlarn_Now();
    if (m->lastAudioFrame != 0 || m->frameNumber <= 2) return g.driver.position(&m->ring);
    uint32_t p = g.driver.position(&m->ring);
    m->lastAudioPosition = p;
    uint32_t now = ZBTFlarn_Now();
    // Taken at the first call past frame 2 without sound, so that the clock goes on from the
    // frame's own time: frame 3 at 12 frames per second stands at 250 ms, plus the driver's
    // position. An offset of 0 means not taken yet.
    if (m->clockOffset == 0 && m->frameRate > 0)
        m->clockOffset = now - (uint32_t)(m->frameNumber * 1000 / m->frameRate);
    return now + p - m->clockOffset;
}

uint8_t* ZBTFlarn_New(uint32_t memory, int maxWidth, int maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0) return nullptr;
    // Computed in 64 bits so that large sides cannot wrap: 640 x 480 needs 307200 + 204800 =
    // 512000 bytes. The test below leaves at least one byte for the ring and makes the cast to 32
    // bits lossless.
    uint64_t frame = (uint64_t)maxWidth * maxHeight + kFrameExtra;
    if (frame >= memory) {
        ZBTFlarn_ReportError("ZBTFlarn_New: %u bytes cannot hold a %dx%d movie\n", memory, maxWidth,
                             maxHeight);
        return nullptr;
    }
    uint32_t m = (uint32_t)frame;
    if (FlarnStream_New(memory - m, m)) return nullptr;
    if (FlarnFrame_New(ZBTFlarn_FrameStart, ZBTFlarn_FrameEnd, maxWidth, maxHeight)) {
        FlarnStream_Free();
        return nullptr;
    }
    // Each failure from here back undoes the earlier steps in reverse order, so null leaves
    // nothing allocated by this function's completed steps.
    if (FlarnFrame_NewBuffers(ZBTFlarn_DecodeIact, 0, 0)) {
        FlarnFrame_Free();
        FlarnStream_Free();
        return nullptr;
    }
    FlarnFrame_SetDoneCallback(ZBTFlarn_FrameDone);
    const tFlarnCodec* codecs[2] = {FlarnCodec_Codec48(), FlarnCodec_Codec47()};
    // Runs parallel to codecs: entry i is the number under which codec i is registered, so both
    // arrays must keep the same order.
    const uint8_t numbers[2] = {48, 47};
    FlarnFrame_RegisterCodecs(2, codecs, numbers, maxWidth, maxHeight);
    return FlarnStream_GetBuffer();
}

void ZBTFlarn_Free() {
    FlarnFrame_FreeCodecs();
    FlarnFrame_FreeBuffers();
    FlarnFrame_Free();
    FlarnStream_Free();
}

int16_t ZBTFlarn_FrameStart(tFlarnBitmap*, tFlarnDrawRect*, int, int, int, int frameCount) {
    g_movie.frameCount = (int16_t)frameCount;
    return 0;
}

int16_t ZBTFlarn_FrameEnd(tFlarnBitmap*, tFlarnDrawRect*, int, int, int frameNumber,
                          int frameCount) {
    g_movie.frameCount = (int16_t)frameCount;
    // Blit copies this number into framesShown, and the clock and the fades measure by it.
    g_movie.frameNumber = (int16_t)frameNumber;
    return 0;
}

int16_t ZBTFlarn_FrameDone(tFlarnBitmap*, tFlarnDrawRect*, int, int whole, int, int kind) {
    tFlarnMovie* m = &g_movie;
    int16_t answer = 0;
    // With kind 0 the palette and a change still waiting to be reported are left alone. Otherwise
    // all 256 entries are taken over, even for a partial change.
    if (kind != 0) {
        const uint8_t* pal = FlarnFrame_GetPalette();
        for (int i = 0; i < 256; ++i) m->palette[i] = paletteWord(pal + 3 * i);
        m->paletteKind = whole ? 2 : 1;
        answer = (int16_t)m->paletteKind;
    }
    // Keeps ZBTFlarn_Tick from decoding another frame until this one has been reported.
    m->frameReady = 1;
    return answer;
}

void ZBTFlarn_FadeStep() {
    tFlarnMovie* m = &g_movie;
    // Also guards the division below.
    if (m->fadeSteps <= 0) return;
    uint32_t elapsed = (uint32_t)(m->frameNumber - m->fadeStartFrame);
    uint32_t remaining = (uint32_t)(m->fadeSteps + m->fadeStartFrame - m->frameNumber);
    for (int i = 0; i < 256; ++i) {
        uint32_t word = 0;
        for (int b = 0; b < 3; ++b) {
            uint32_t target = m->fadeTarget[i] >> (8 * b) & 0xFF;
            uint32_t start = m->fadeStart[i] >> (8 * b) & 0xFF;
            // The weights add up to fadeSteps: from 100 to 200 in 10 steps, 4 frames in, gives
            // (200 * 4 + 100 * 6) / 10 = 140. Working from the saved start rather than the current
            // palette keeps rounding from adding up.
            uint32_t v = (target * elapsed + start * remaining) / (uint32_t)m->fadeSteps;
            word |= (v & 0xFF) << (8 * b);
        }
        m->palette[i] = word;
    }
}
