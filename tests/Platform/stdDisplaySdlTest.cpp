#include "Platform/stdDisplaySdl.h"

#include <SDL.h>

#include <cstring>

#include "General/stdDisplay.h"
#include "Platform/stdBackEnds.h"
#include "TestHost.h"

namespace {

// SDL's dummy video driver: one display, a software renderer, and window
// pixels in memory.
class stdDisplaySdlTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(stdBackEnds_Startup(), 1);
        ASSERT_EQ(stdDisplay_GetDriver(), stdDisplaySdl_GetDriver());
        ASSERT_EQ(stdDisplay_Startup(), 1);
        for (int i = 0; i < 256; ++i) {
            pal[i * 3] = (uint8_t)i;
            pal[i * 3 + 1] = (uint8_t)(i * 3);
            pal[i * 3 + 2] = (uint8_t)(255 - i);
        }
    }
    void TearDown() override {
        stdDisplay_CloseForFatal();
        stdBackEnds_Shutdown();
        HostTest::TearDown();
    }
    int mode(int width, int height, int bpp) {
        const tDisplayState* st = stdDisplay_GetState();
        for (int i = 0; i < st->numModes; ++i) {
            const tVBufferFormat& f = st->modes[i].format;
            if (f.width == width && f.height == height && f.colorFormat.bpp == bpp &&
                (bpp == 8 || f.colorFormat.greenBits == 6))
                return i;
        }
        return -1;
    }
    // What the window shows at a pixel, as 0xRRGGBB.
    uint32_t shown(int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(stdDisplaySdl_GetWindow());
        if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0xDEAD;
        SDL_LockSurface(surface);
        const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                           x * surface->format->BytesPerPixel;
        uint32_t v = 0;
        memcpy(&v, p, surface->format->BytesPerPixel);
        SDL_UnlockSurface(surface);
        uint8_t r, g, b;
        SDL_GetRGB(v, surface->format, &r, &g, &b);
        return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
    }
    uint32_t palColor(int i) { return pal[i * 3] << 16 | pal[i * 3 + 1] << 8 | pal[i * 3 + 2]; }
    void windowSize(int* w, int* h) { SDL_GetWindowSize(stdDisplaySdl_GetWindow(), w, h); }
    uint8_t pal[768];
};

TEST_F(stdDisplaySdlTest, ListsTheWindowAndEveryDisplay) {
    const tDisplayState* st = stdDisplay_GetState();
    ASSERT_EQ(st->numDevices, 1 + SDL_GetNumVideoDisplays());
    EXPECT_EQ(st->devices[1].desc.kind, STDDISPLAY_DEVICE_FULLSCREEN);
    EXPECT_EQ(st->devices[1].desc.primary, 1);
    // The dummy driver cannot load OpenGL: no 3-D on its display.
    EXPECT_EQ(st->devices[1].desc.hardware3D, 0);
    const tDisplayDeviceDesc all = {1, 1, 1, 1, 1};
    EXPECT_EQ(stdDisplay_FindDevice(&all), 1);
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_GE(mode(desktop.w, desktop.h, 8), 0);
    EXPECT_GE(mode(640, 480, 8), 0);
}

TEST_F(stdDisplaySdlTest, AnEightBitFrameIsShownThroughThePalette) {
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(mode(320, 240, 8), pal, 1), 1);
    int w, h;
    windowSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    tVBuffer* back = stdDisplay_GetBackBuffer();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            back->pixels[y * back->format.strideBytes + x] = (uint8_t)(x ^ y);
    ASSERT_EQ(stdDisplay_Present(), 1);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {319, 0}, {0, 239}, {200, 100}, {319, 239}})
        EXPECT_EQ(shown(x, y), palColor((x ^ y) & 255)) << x << "," << y;

    // A new palette is seen at once, without a present.
    uint8_t grey[768];
    for (int i = 0; i < 768; ++i) grey[i] = (uint8_t)(i / 3);
    ASSERT_EQ(stdDisplay_SetPalette(grey), 1);
    EXPECT_EQ(shown(200, 100), 0x010101u * (200 ^ 100));
}

TEST_F(stdDisplaySdlTest, ASixteenBitFrameIsShownAsItIs) {
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(mode(640, 480, 16), nullptr, 1), 1);
    tVBuffer* back = stdDisplay_GetBackBuffer();
    tRect left = {0, 0, 320, 480}, right = {320, 0, 320, 480};
    stdDisplay_FillVBuffer(back, 0x001F, &left);  // blue
    stdDisplay_FillVBuffer(back, 0x07E0, &right); // green
    ASSERT_EQ(stdDisplay_Present(), 1);
    EXPECT_EQ(shown(10, 10) & 0xF8F8F8, 0x0000F8u);
    EXPECT_EQ(shown(630, 470) & 0xF8F8F8, 0x00F800u);
}

TEST_F(stdDisplaySdlTest, FullScreenScalesTheFrameAndKeepsItsAspect) {
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    ASSERT_EQ(stdDisplay_OpenDevice(1), 1);
    ASSERT_EQ(stdDisplay_SetMode(mode(320, 200, 8), pal, 1), 1);
    int w, h;
    windowSize(&w, &h);
    EXPECT_EQ(w, bounds.w);
    EXPECT_EQ(h, bounds.h);
    EXPECT_TRUE(SDL_GetWindowFlags(stdDisplaySdl_GetWindow()) & SDL_WINDOW_FULLSCREEN);
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 77, nullptr);
    ASSERT_EQ(stdDisplay_Present(), 1);
    // 320 x 200 on a wider-than-tall screen of another shape: the frame is
    // as wide as the screen, with black bands above and below.
    double scale = (double)bounds.w / 320;
    int frameH = (int)(200 * scale);
    int band = (bounds.h - frameH) / 2;
    ASSERT_GT(band, 2);
    EXPECT_EQ(shown(bounds.w / 2, bounds.h / 2), palColor(77));
    EXPECT_EQ(shown(0, band + 2), palColor(77));
    EXPECT_EQ(shown(bounds.w / 2, band / 2), 0u);
    EXPECT_EQ(shown(bounds.w / 2, bounds.h - 1 - band / 2), 0u);

    // Back to the window device: a window of the mode's size again.
    stdDisplay_CloseDevice();
    EXPECT_FALSE(SDL_GetWindowFlags(stdDisplaySdl_GetWindow()) & SDL_WINDOW_FULLSCREEN);
    ASSERT_EQ(stdDisplay_OpenDevice(0), 1);
    ASSERT_EQ(stdDisplay_SetMode(mode(640, 480, 8), pal, 1), 1);
    windowSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    stdDisplay_FillVBuffer(stdDisplay_GetBackBuffer(), 5, nullptr);
    ASSERT_EQ(stdDisplay_Present(), 1);
    EXPECT_EQ(shown(639, 479), palColor(5));
}

// Window managers as the alignment meets them: each answers a move by
// putting the window's top-left at the place asked plus an offset of its
// own. twm frames a window with a border of 2 and a title bar of 27: it
// first places the window at (2, 29) from the corner asked for, and
// answers a later move with the place asked lowered by the title bar.
struct FakeManager {
    int dx, dy; // what a move adds
    int moves = 0;
    bool refuse = false; // the window stays where it is
    bool fail = false;   // the move itself fails
    int x = 0, y = 0;
    static int move(void* ctx, int x, int y, int* atX, int* atY) {
        auto* m = static_cast<FakeManager*>(ctx);
        ++m->moves;
        if (m->fail) return 0;
        if (!m->refuse) {
            m->x = x + m->dx;
            m->y = y + m->dy;
        }
        *atX = m->x;
        *atY = m->y;
        return 1;
    }
};

TEST(stdDisplaySdlAlignTest, AFramedWindowIsMovedUntilItCoversTheOutput) {
    const struct {
        const char* name;
        int wantX, wantY, atX, atY; // the output's corner; where the window is
        int dx, dy;
        bool refuse, fail;
        int aligned, moves;
    } cases[] = {
        {"put where asked", 0, 0, 0, 0, 0, 0, false, false, 1, 0},
        {"twm", 0, 0, 2, 29, 0, 27, false, false, 1, 2},
        {"twm, second output", 1024, 0, 1026, 29, 0, 27, false, false, 1, 2},
        {"a frame kept on every move", 0, 0, 2, 29, 2, 29, false, false, 1, 1},
        {"moves refused", 0, 0, 2, 29, 0, 27, true, false, 0, 4},
        {"the move fails", 0, 0, 2, 29, 0, 27, false, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeManager m{c.dx, c.dy};
        m.refuse = c.refuse;
        m.fail = c.fail;
        m.x = c.atX;
        m.y = c.atY;
        EXPECT_EQ(stdDisplaySdl_AlignWindow(c.wantX, c.wantY, c.atX, c.atY, FakeManager::move, &m),
                  c.aligned);
        EXPECT_EQ(m.moves, c.moves);
        if (c.aligned) {
            EXPECT_EQ(m.x, c.wantX);
            EXPECT_EQ(m.y, c.wantY);
        }
    }
}

} // namespace
