// orvane-moviedump MOVIE OUTDIR
//
// Decodes a movie with the player's streamer, frame reader, codecs and sound
// decoder, without a clock: every frame the reader decodes becomes
// OUTDIR/frameNNNN.png (the visible picture under the palette in force,
// palette fades included) and the whole sound OUTDIR/sound.wav (16-bit
// stereo, 22050 Hz).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "General/stdPlatform.h"
#include "Movie/FlarnFrame.h"
#include "Movie/FlarnStream.h"
#include "Movie/ZBTFlarn.h"
#include "TestPng.h"
#include "dgBytes.h"
#include "dgWav.h"

namespace {

tHostServices g_hs;

void noSleep(uint32_t) {}

// The sound the last frames added to the ring.
void takeSound(tFlarnMovie* m, std::string* wav) {
    tFlarnSoundBuffer* ring = &m->ring;
    while (ring->readPos != m->audioProduced) {
        wav->push_back((char)ring->buffer[ring->readPos % ring->size]);
        ++ring->readPos;
    }
}

int writePicture(const std::string& path, const tFlarnMovie* m) {
    uint8_t palette[768];
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 3; ++b) palette[3 * i + b] = (uint8_t)(m->palette[i] >> (8 * b));
    const uint8_t* first = m->picture + m->pictureTop * m->picturePitch + m->pictureLeft;
    return testWritePng8(path, first, m->pictureWidth, m->pictureHeight, m->picturePitch, palette);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: orvane-moviedump MOVIE OUTDIR\n");
        return 2;
    }
    std::string out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    stdHost_Initialize(&g_hs);
    stdPlatform_Startup(&g_hs);
    ZBTFlarn_Initialize(&g_hs, nullptr);
    ZBTFlarn_SysStartup();
    ZBTFlarn_SetSleep(noSleep);
    if (!ZBTFlarn_New(1000000, 640, 480)) {
        fprintf(stderr, "orvane-moviedump: cannot set the player up\n");
        return 1;
    }
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    m->ring = tFlarnSoundBuffer{};
    m->ring.size = FLARN_SOUND_RING_SIZE;
    if (ZBTFlarn_Alloc(&m->ring.buffer, m->ring.size)) return 1;
    m->frameRate = FLARN_DEFAULT_RATE;
    FlarnFrame_Reset();
    if (FlarnFrame_Open(argv[1], 0, -1, -1, 0)) return 1;

    std::string sound;
    int frames = 0, result = 0;
    // Bounded: every call either decodes, streams more of the file, or ends.
    for (long calls = 0; calls < 10000000; ++calls) {
        uint16_t r = FlarnFrame_ReadFrame(0);
        if (r == FLARNFRAME_NOTYET) {
            FlarnStream_Read(FLARNSTREAM_FIRST_STEP);
            continue;
        }
        if (r & 0x8000) {
            fprintf(stderr, "orvane-moviedump: the movie ends with an error (%04X)\n", r);
            result = 1;
            break;
        }
        takeSound(m, &sound);
        if (r == FLARNFRAME_STEP) break; // past the last frame
        if (m->fadeStepsLeft) {
            ZBTFlarn_FadeStep();
            m->fadeStepsLeft--;
        }
        m->framesShown = m->frameNumber;
        m->frameReady = 0;
        char name[32];
        snprintf(name, sizeof name, "/frame%04d.png", frames);
        if (!m->picture || !writePicture(out + name, m)) {
            fprintf(stderr, "orvane-moviedump: frame %d has no picture\n", frames);
            result = 1;
        }
        ++frames;
    }
    dg::WavSpec wav;
    wav.channels = 2;
    wav.rate = 22050;
    wav.bits = 16;
    wav.samples = sound;
    if (!dg::writeFile(out + "/sound.wav", dg::wav(wav))) result = 1;
    printf("orvane-moviedump: %d frames, %zu bytes of sound written to %s\n", frames, sound.size(),
           out.c_str());
    ZBTFlarn_FreeBlock(&m->ring.buffer);
    ZBTFlarn_Free();
    return result;
}
