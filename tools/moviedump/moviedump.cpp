// orvane-moviedump: a movie taken apart by the player's own reader and
// codecs. The usage below says what it writes.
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
#include "toolArgs.h"

namespace {

// Decoding runs as a plain loop in place of timed playback: main sets the player up, gives the
// movie state a sound ring and opens the file, then calls the frame reader until it reports the
// end or an error. When the reader lacks data, the loop streams more of the file. Sound is drained
// from the ring into one string, and decoded frames go out as PNG files through writePicture. The
// ring is in place before the movie is opened, so the first sound decoded has somewhere to go.
constexpr char kUsage[] =
    "usage: orvane-moviedump MOVIE OUTDIR\n"
    "\n"
    "Decodes a movie with the player's streamer, frame reader, codecs and sound\n"
    "decoder, without a clock: every frame the reader decodes becomes\n"
    "OUTDIR/frameNNNN.png (the visible picture under the palette in force, palette\n"
    "fades included) and the whole sound OUTDIR/sound.wav (16-bit stereo, 22050 Hz).\n";

tHostServices g_hs;

void noSleep(uint32_t) {}

// The sound the last frames added to the ring.
void takeSound(tFlarnMovie* m, std::string* wav) {
    tFlarnSoundBuffer* ring = &m->ring;
    // Both positions are running totals that never wrap to the ring's size; the modulo finds the
    // byte. With a size of 1000, readPos 2005 reads index 5.
    while (ring->readPos != m->audioProduced) {
        wav->push_back((char)ring->buffer[ring->readPos % ring->size]);
        ++ring->readPos;
    }
}

int writePicture(const std::string& path, const tFlarnMovie* m) {
    uint8_t palette[768];
    // The lowest byte of an entry comes first in the PNG palette: 0x00332211 becomes 0x11, 0x22,
    // 0x33.
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 3; ++b) palette[3 * i + b] = (uint8_t)(m->palette[i] >> (8 * b));
    // The visible part starts inside a larger buffer, so the writer also gets the full pitch to
    // step from row to row.
    const uint8_t* first = m->picture + m->pictureTop * m->picturePitch + m->pictureLeft;
    return testWritePng8(path, first, m->pictureWidth, m->pictureHeight, m->picturePitch, palette);
}

} // namespace

int main(int argc, char** argv) {
    tool::Args args(argc, argv, "orvane-moviedump", kUsage);
    std::vector<std::string> words;
    while (args.more()) args.words(&words, 2);
    args.require(words.size() > 0 ? words[0] : "", "MOVIE");
    args.require(words.size() > 1 ? words[1] : "", "OUTDIR");
    const std::string movie = words[0], out = words[1];
    stdHost_Initialize(&g_hs);
    stdFile_t f = stdHost_FileOpen(movie.c_str(), "rb");
    if (!f) {
        tool::fail("cannot open %s", movie.c_str());
        return 1;
    }
    stdHost_FileClose(f);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        tool::fail("cannot make %s: %s", out.c_str(), ec.message().c_str());
        return 1;
    }
    stdPlatform_Startup(&g_hs);
    ZBTFlarn_Initialize(&g_hs, nullptr);
    ZBTFlarn_SysStartup();
    ZBTFlarn_SetSleep(noSleep);
    // Zero means failure here, while ZBTFlarn_Alloc and FlarnFrame_Open below report failure with
    // a nonzero result.
    if (!ZBTFlarn_New(1000000, 640, 480)) {
        tool::fail("cannot set the player up");
        return 1;
    }
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    m->ring = tFlarnSoundBuffer{};
    m->ring.size = FLARN_SOUND_RING_SIZE;
    if (ZBTFlarn_Alloc(&m->ring.buffer, m->ring.size)) {
        tool::fail("no memory for the sound ring");
        return 1;
    }
    m->frameRate = FLARN_DEFAULT_RATE;
    FlarnFrame_Reset();
    if (FlarnFrame_Open(movie.c_str(), 0, -1, -1, 0)) {
        tool::fail("cannot play %s", movie.c_str());
        return 1;
    }

    std::string sound;
    int frames = 0;
    // Bounded: every call either decodes, streams more of the file, or ends.
    for (long calls = 0; calls < 10000000; ++calls) {
        uint16_t r = FlarnFrame_ReadFrame(0);
        if (r == FLARNFRAME_NOTYET) {
            FlarnStream_Read(FLARNSTREAM_FIRST_STEP);
            continue;
        }
        if (r & 0x8000) {
            tool::fail("%s ends with an error (%04X) after %d frames", movie.c_str(), r, frames);
            break;
        }
        // Drained before the end test, so sound added by the call that reports the end is kept
        // too.
        takeSound(m, &sound);
        if (r == FLARNFRAME_STEP) break; // past the last frame
        // A pending fade moves one step per decoded frame, before the picture is written, so the
        // PNG gets the faded palette.
        if (m->fadeStepsLeft) {
            ZBTFlarn_FadeStep();
            m->fadeStepsLeft--;
        }
        // Nothing displays the frame here, so the loop itself records it as shown and clears the
        // ready mark before the next read.
        m->framesShown = m->frameNumber;
        m->frameReady = 0;
        char name[32];
        snprintf(name, sizeof name, "/frame%04d.png", frames);
        if (!m->picture || !writePicture(out + name, m))
            tool::fail("frame %d has no picture", frames);
        ++frames;
    }
    dg::WavSpec wav;
    wav.channels = 2;
    wav.rate = 22050;
    wav.bits = 16;
    wav.samples = sound;
    // Also reached after a decoding error, so the sound gathered up to that point is still
    // written.
    if (!dg::writeFile(out + "/sound.wav", dg::wav(wav)))
        tool::fail("cannot write %s/sound.wav", out.c_str());
    if (!tool::failed())
        printf("orvane-moviedump: %d frames, %zu bytes of sound written to %s\n", frames,
               sound.size(), out.c_str());
    ZBTFlarn_FreeBlock(&m->ring.buffer);
    ZBTFlarn_Free();
    return tool::exitStatus(0);
}
