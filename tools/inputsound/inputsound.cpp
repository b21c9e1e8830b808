// orvane-inputsound: the input and sound layers tried by hand. The usage
// below says what it shows and which keys it takes.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "General/stdPlatform.h"
#include "Platform/stdBackEnds.h"
#include "Platform/stdInput.h"
#include "Platform/stdSound.h"
#include "toolArgs.h"

namespace {

constexpr char kUsage[] =
    "usage: orvane-inputsound [-frames N]\n"
    "\n"
    "Opens a window that shows the input numbers of everything held (keys, mouse\n"
    "and joystick buttons, hat directions) and the values of the moved axes, and\n"
    "plays a short tone alternately on the left and on the right; what is held is\n"
    "also printed whenever it changes.\n"
    "\n"
    "  M       take or release the mouse (its axes 12-14 then show)\n"
    "  3       alternate between placing the tone by pan and by 3-D position\n"
    "  Escape  quit\n"
    "\n"
    "-frames N ends after N passes of 10 ms, for trying it without a keyboard.\n";

// 3x5 glyphs, one bit a pixel, rows from the top, the left pixel highest.
struct tGlyph {
    char c;
    uint16_t rows[5];
};
// Each number is one row, with 4, 2 and 1 for the left, middle and right pixel. '7' is {7, 1, 1,
// 1, 1}: a full top row, then the right pixel four times.
constexpr tGlyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'-', {0, 0, 7, 0, 0}}, {':', {0, 2, 0, 2, 0}},
};

void drawText(SDL_Surface* s, int x, int y, const std::string& text, Uint32 colour) {
    const int scale = 4;
    for (char ch : text) {
        for (const tGlyph& g : kGlyphs) {
            if (g.c != ch) continue;
            // 4 >> col gives 4, 2 and 1 for columns 0 to 2, so a row of 6 fills the left and
            // middle squares.
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g.rows[row] & (4 >> col)) {
                        SDL_Rect r{x + col * scale, y + row * scale, scale, scale};
                        SDL_FillRect(s, &r, colour);
                    }
        }
        // Three columns and one of space: 16 pixels a character. A character without a glyph, such
        // as the blank between numbers, draws nothing but still takes its place.
        x += 4 * scale;
    }
}

// A 0.2 s tone that fades out, as 16-bit mono.
tSoundBuffer* makeTone() {
    // A fifth of the rate is 4410 frames, which makes the 0.2 s.
    const uint32_t rate = 22050, frames = rate / 5;
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        double fade = 1.0 - (double)i / frames;
        // The peak of 20000 stays within the 32767 a 16-bit sample can hold. The fade nears 0 at
        // the end, so the tone does not stop with a click.
        samples[i] = (int16_t)(std::sin(6.283185307179586 * 660.0 * i / rate) * fade * 20000.0);
    }
    // The size is in bytes, two for each mono sample: 8820.
    tSoundBuffer* b = stdSound_NewBuffer(0, rate, 16, frames * 2);
    if (b) stdSound_FillBuffer(b, samples.data(), frames * 2);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-inputsound", kUsage);
    long frames = 0;
    while (args.more())
        if (!args.number("-frames", &frames, 1, 100000000)) args.reject();
    tHostServices hs;
    stdHost_Initialize(&hs);
    stdPlatform_Startup(&hs);
    if (!stdBackEnds_Startup()) {
        tool::fail("no display: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("orvane-inputsound: hold keys, M mouse, 3 placement",
                         SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 200, 0);
    if (!window) {
        tool::fail("no window: %s", SDL_GetError());
        stdBackEnds_Shutdown();
        return 1;
    }

    stdInput_Startup();
    // Only the axes below the mouse's are enabled here; those of the mouse wait until M takes it.
    for (int a = 0; a < STDINPUT_AXIS_MOUSE_X; ++a) stdInput_EnableAxis(a); // joysticks present
    stdInput_Acquire();

    stdSound_masterVolume = 1.0f;
    tSoundBuffer* tone = nullptr;
    tSound3DBuffer* tone3 = nullptr;
    // The tone is made only once the sound layer has started. If either fails, tone and tone3 stay
    // null, and the loop and the clean-up test for that.
    if (stdSound_Startup() && (tone = makeTone()) != nullptr) {
        tone3 = stdSound_Get3DBuffer(tone);
        // The listener sits at the origin facing +y with +z up, so +x is to the right.
        const float origin[3] = {0, 0, 0}, front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
        stdSound_SetListener(origin, front, up);
    } else {
        fprintf(stderr, "orvane-inputsound: no sound output, silent\n");
    }

    bool running = true, use3D = false;
    int side = -1;
    uint32_t nextTone = SDL_GetTicks();
    std::string lastShown;
    for (long pass = 1; running; ++pass) {
        // Passes count from 1: with -frames 5 the loop ends as the sixth begins. 0 means no limit.
        if (frames && pass > frames) break;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
            // Repeats are skipped, or holding M or 3 would flip its setting over and over.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) running = false;
                if (e.key.keysym.scancode == SDL_SCANCODE_M) {
                    if (stdInput_ToggleMouse())
                        for (int a = STDINPUT_AXIS_MOUSE_X; a <= STDINPUT_AXIS_MOUSE_Z; ++a)
                            stdInput_EnableAxis(a);
                }
                if (e.key.keysym.scancode == SDL_SCANCODE_3 && tone3) {
                    use3D = !use3D;
                    stdSound_Set3DMode(tone3, use3D ? STDSOUND_3D_NORMAL : STDSOUND_3D_DISABLE);
                }
            }
        }
        // The key and axis states below are read between this call and stdInput_EndRead, after the
        // events of the pass have been taken in.
        stdInput_ReadDevices();

        std::string keys, axes;
        for (int k = 0; k < STDINPUT_NUM_KEYS; ++k)
            if (stdInput_GetKeyState(k, nullptr)) keys += std::to_string(k) + " ";
        for (int a = 0; a < STDINPUT_NUM_AXES; ++a) {
            float v = stdInput_GetAxis(a);
            // Axes are shown in hundredths as whole numbers, since the glyphs have no decimal
            // point: axis 12 at 0.5 reads "12:50".
            if (v != 0.0f)
                axes += std::to_string(a) + ":" + std::to_string((int)std::lround(v * 100)) + " ";
        }
        stdInput_EndRead();
        std::string shown = keys + "/ " + axes;
        // The text always holds at least the "/ ", so the first pass differs from the empty
        // lastShown and prints a line even with nothing held.
        if (shown != lastShown) {
            printf("keys %s axes %s\n", keys.c_str(), axes.c_str());
            fflush(stdout);
            lastShown = shown;
        }

        // The macro compares by signed difference, so it still works when the millisecond counter
        // wraps around.
        if (tone && SDL_TICKS_PASSED(SDL_GetTicks(), nextTone)) {
            // use3D can be true only when tone3 exists, as the 3 key is ignored without it.
            if (use3D) {
                const float at[3] = {side * 10.0f, 5.0f, 0.0f};
                stdSound_Set3DPosition(tone3, at);
                stdSound_CommitListener();
            } else {
                stdSound_SetPan(tone, (float)side);
            }
            stdSound_Play(tone, 0);
            // From here on side is that of the next tone, which is why the mark below goes to the
            // left edge when side is positive.
            side = -side;
            // Counted from now and not from the time that was due, so a late pass does not bring a
            // burst of tones to catch up.
            nextTone = SDL_GetTicks() + 1000;
        }

        // Asked for on every pass because SDL may replace the window's surface; when there is
        // none, the drawing is skipped.
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 16, 16, 32));
            drawText(surface, 20, 40, keys, SDL_MapRGB(surface->format, 240, 220, 80));
            drawText(surface, 20, 110, axes, SDL_MapRGB(surface->format, 120, 220, 240));
            // Which side the tone last played on.
            SDL_Rect mark{side > 0 ? 20 : 760, 170, 20, 20};
            SDL_FillRect(surface, &mark, SDL_MapRGB(surface->format, 200, 80, 80));
            SDL_UpdateWindowSurface(window);
        }
        SDL_Delay(10);
    }

    // The 3-D buffer was obtained from the tone, so it is released before it. The layers then
    // close, with SDL itself last.
    if (tone3) stdSound_Free3DBuffer(tone3);
    if (tone) stdSound_FreeBuffer(tone);
    stdSound_Shutdown();
    stdInput_Shutdown();
    SDL_DestroyWindow(window);
    stdBackEnds_Shutdown();
    stdPlatform_Shutdown();
    SDL_Quit();
    return 0;
}
