/*
 * Drives the sound layer and checks what it renders: a test writes known samples into a buffer or
 * stream, starts it, pulls interleaved left/right float frames with renderFrames and compares them
 * with the numbers it wrote. Play positions are compared after exact frame counts, so the order of
 * play, render and query calls is part of each test. The unit conversions and the WAVE header
 * parser are checked directly on values and bytes. Levels are in hundredths of a decibel, so a
 * gain is 10^(mB/2000), and the expected ratios below come from that.
 */
#include "Platform/stdSound.h"

#include <cstring>
#include <string>

#include "SoundTestSupport.h"
#include "dgWav.h"

namespace {

using stdSoundTest = LoopbackSoundTest;

// A mono 16-bit buffer holding the given samples.
tSoundBuffer* monoBuffer(const std::vector<int16_t>& samples, uint32_t rate = kTestRate) {
    // The size is in bytes: two per sample, so 2000 samples make a 4000-byte buffer.
    tSoundBuffer* b = stdSound_NewBuffer(0, rate, 16, (uint32_t)(samples.size() * 2));
    // A refused buffer is returned as null without being filled, so the calling test can assert on
    // it.
    if (b) stdSound_FillBuffer(b, samples.data(), (uint32_t)(samples.size() * 2));
    return b;
}

// A sine whose peak is a fraction of full scale: 0.5 gives samples up to about 16384, which render
// as about 0.5. The samples start at phase zero and are spaced for kTestRate.
std::vector<int16_t> tone(size_t frames, double peak, double hz = 441.0) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = (int16_t)std::lround(std::sin(6.283185307179586 * hz * (double)i / kTestRate) *
                                    peak * 32767.0);
    return s;
}

// Master volume follows -5000 * (1 - v)^2, so 0.5 gives -1250 and not the -2500 a straight line
// would. Buffer volume has the same shape with 2500, and a further -200 when the second argument
// says there is no 3-D sound.
TEST(stdSoundUnitsTest, VolumesAndPansInHundredthsOfADecibel) {
    EXPECT_EQ(stdSound_MasterVolumeToMB(1.0f), 0);
    EXPECT_EQ(stdSound_MasterVolumeToMB(0.0f), -5000);
    EXPECT_EQ(stdSound_MasterVolumeToMB(0.5f), -1250);
    // Out-of-range input is clamped to 0..1 first: 2.0 counts as 1.0 and -0.5 as 0.0. NaN counts
    // as 0.0 too, hence -2500 - 200 = -2700.
    struct {
        float v;
        int threeD;
        int32_t mB;
    } volumes[] = {{1.0f, 1, 0},      {1.0f, 0, -200},   {2.0f, 1, 0},
                   {-0.5f, 1, -2500}, {-0.5f, 0, -2700}, {NAN, 0, -2700}};
    for (auto& c : volumes) EXPECT_EQ(stdSound_BufferVolumeToMB(c.v, c.threeD), c.mB) << c.v;
    // Pan is linear at 2000 per unit, so 0.25 gives 500, and the result is limited to 10000 for
    // huge input.
    EXPECT_EQ(stdSound_PanToMB(-1.0f), -2000);
    EXPECT_EQ(stdSound_PanToMB(0.25f), 500);
    EXPECT_EQ(stdSound_PanToMB(1e9f), 10000);
    EXPECT_FLOAT_EQ(stdSound_GainFromMB(0), 1.0f);
    EXPECT_NEAR(stdSound_GainFromMB(-600), 0.5012f, 1e-4);
    EXPECT_NEAR(stdSound_GainFromMB(-2000), 0.1f, 1e-6);
    // By the formula -10000 would still be 0.00001; the floor must be exact silence instead.
    EXPECT_FLOAT_EQ(stdSound_GainFromMB(-10000), 0.0f);
}

// A buffer that was never given a volume plays at gain 1, without the 200 taken off by
// stdSound_SetVolume, which is why the samples can be compared one by one.
TEST_F(stdSoundTest, FullVolumePlaysTheWrittenSamples) {
    std::vector<int16_t> samples = tone(2000, 0.5);
    tSoundBuffer* mono = monoBuffer(samples);
    ASSERT_NE(mono, nullptr);
    ASSERT_EQ(stdSound_Play(mono, 0), 1);
    // 200 frames more than the buffer holds, so that the end of the sound is rendered as well.
    std::vector<float> out = renderFrames(2200);
    double worst = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
        for (int c = 0; c < 2; ++c)
            worst = std::fmax(worst, std::fabs(out[2 * i + c] - samples[i] / 32768.0));
    EXPECT_LT(worst, 1e-4);
    EXPECT_LT(peakAbs(out, 2000, 2200), 1e-6); // and then silence
    EXPECT_EQ(stdSound_IsPlaying(mono, nullptr), 0);

    // Stereo channels go straight out; 8-bit samples are unsigned.
    int16_t pairs[4] = {8192, -4096, -16384, 2048};
    tSoundBuffer* stereo = stdSound_NewBuffer(1, kTestRate, 16, sizeof pairs);
    ASSERT_EQ(stdSound_FillBuffer(stereo, pairs, sizeof pairs), 1);
    // Unsigned 8-bit is centred on 128: (192 - 128) / 128 = 0.5 and (64 - 128) / 128 = -0.5.
    uint8_t bytes[2] = {192, 64};
    tSoundBuffer* eight = stdSound_NewBuffer(0, kTestRate, 8, sizeof bytes);
    ASSERT_EQ(stdSound_FillBuffer(eight, bytes, sizeof bytes), 1);
    stdSound_Play(stereo, 0);
    // The stereo buffer holds two frames, so four rendered frames finish it and it cannot mix into
    // the 8-bit check that follows.
    out = renderFrames(4);
    EXPECT_NEAR(out[0], 0.25, 1e-4);
    EXPECT_NEAR(out[1], -0.125, 1e-4);
    EXPECT_NEAR(out[2], -0.5, 1e-4);
    EXPECT_NEAR(out[3], 0.0625, 1e-4);
    stdSound_Play(eight, 0);
    out = renderFrames(2);
    EXPECT_NEAR(out[0], 0.5, 1e-3);
    EXPECT_NEAR(out[1], 0.5, 1e-3);
    EXPECT_NEAR(out[2], -0.5, 1e-3);
    stdSound_FreeBuffer(mono);
    stdSound_FreeBuffer(stereo);
    stdSound_FreeBuffer(eight);
}

TEST_F(stdSoundTest, VolumePanAndMasterVolumeScaleTheChannels) {
    std::vector<int16_t> samples = tone(4000, 0.5);
    tSoundBuffer* b = monoBuffer(samples);
    ASSERT_NE(b, nullptr);
    // Renders exactly the 4000 frames the buffer holds, so each measurement ends with the sound
    // played out. The RMS leaves out 100 frames at either end.
    auto measure = [&](double* left, double* right) {
        stdSound_Play(b, 0);
        std::vector<float> out = renderFrames(4000);
        *left = channelRms(out, 0, 100, 3900);
        *right = channelRms(out, 1, 100, 3900);
    };
    double fullL, fullR, l, r;
    // The reference is taken before any volume is set, so it stands for gain 1: the RMS of a sine
    // of peak 0.5 is 0.5 / sqrt(2), about 0.354.
    measure(&fullL, &fullR);
    EXPECT_NEAR(fullL, 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(fullR, fullL, 1e-6);

    stdSound_SetVolume(b, 0.6f); // -400, and -200 without 3-D sound: -600
    measure(&l, &r);
    EXPECT_NEAR(l / fullL, 0.5012, 2e-3);
    EXPECT_NEAR(r / fullR, 0.5012, 2e-3);

    // Volume 1.0 still means -200 here, a gain of 10^-0.1 = 0.7943; that factor is in all the
    // remaining ratios.
    stdSound_SetVolume(b, 1.0f);
    stdSound_SetPan(b, -0.5f); // -1000: the right side 10 dB down
    measure(&l, &r);
    EXPECT_NEAR(l / fullL, 0.7943, 2e-3);
    // Panning left leaves the left side alone and lowers only the right: -1000 is a gain of
    // 0.3162, on top of the 0.7943.
    EXPECT_NEAR(r / fullR, 0.7943 * 0.3162, 2e-3);
    stdSound_SetPan(b, 1.0f);
    measure(&l, &r);
    // Full right puts the left side 20 dB down, a factor of ten, so a factor of five leaves a wide
    // margin.
    EXPECT_GT(r, 5 * l);

    stdSound_SetPan(b, 0.0f);
    stdSound_SetMasterVolume(0.5f); // -1250
    measure(&l, &r);
    // Master and buffer levels add up in decibels, so the gains multiply: 10^(-1250/2000) = 0.2371
    // times 0.7943.
    EXPECT_NEAR(l / fullL, 0.7943 * 0.2371, 2e-3);
    stdSound_FreeBuffer(b);
}

TEST_F(stdSoundTest, ThreeDPositionsAreDeferredAndSwapYAndZ) {
    std::vector<int16_t> samples = tone(4000, 0.5);
    tSoundBuffer* b = monoBuffer(samples);
    tSound3DBuffer* b3 = stdSound_Get3DBuffer(b);
    ASSERT_NE(b3, nullptr);
    stdSound_Set3DMode(b3, STDSOUND_3D_NORMAL);
    // The listener faces +y with z up, as the engine's cameras do.
    const float origin[3] = {0, 0, 0}, front[3] = {0, 1, 0}, top[3] = {0, 0, 1};
    // Set before any position is given, so the first measurement below has nothing pending but the
    // position itself.
    stdSound_SetListener(origin, front, top);
    auto measure = [&](double* left, double* right) {
        stdSound_Play(b, 0);
        std::vector<float> out = renderFrames(4000);
        *left = channelRms(out, 0, 100, 3900);
        *right = channelRms(out, 1, 100, 3900);
    };
    double l, r;
    const float right3[3] = {10, 0, 0}, left3[3] = {-10, 0, 0}, ahead[3] = {0, 10, 0};
    const float aboveRight[3] = {10, 0, 10};
    stdSound_Set3DPosition(b3, right3);
    measure(&l, &r); // not committed yet: still at the listener
    EXPECT_NEAR(l, r, 1e-6);
    stdSound_CommitListener();
    measure(&l, &r);
    EXPECT_GT(r, 3 * l);
    stdSound_Set3DPosition(b3, left3);
    stdSound_CommitListener();
    measure(&l, &r);
    EXPECT_GT(l, 3 * r);
    stdSound_Set3DPosition(b3, ahead);
    stdSound_CommitListener();
    measure(&l, &r);
    EXPECT_NEAR(l, r, 1e-3);
    // z is up: a sound above and to the right is still to the right.
    stdSound_Set3DPosition(b3, aboveRight);
    stdSound_CommitListener();
    measure(&l, &r);
    // Half of this offset is height, so the sides differ less than for a sound directly to the
    // right, and the required ratio is lower.
    EXPECT_GT(r, 1.5 * l);

    // The listener turned to face +x: a sound at +y is now on its left.
    const float facingX[3] = {1, 0, 0};
    const float atY[3] = {0, 10, 0};
    stdSound_Set3DPosition(b3, atY);
    // No commit follows: setting the listener must also bring the pending position into effect.
    // With the old position, ahead and above for the new facing, both sides would be equal and the
    // check would fail.
    stdSound_SetListener(origin, facingX, top);
    measure(&l, &r);
    EXPECT_GT(l, 3 * r);

    // Back to plain playback: centred again.
    stdSound_Set3DMode(b3, STDSOUND_3D_DISABLE);
    measure(&l, &r);
    EXPECT_NEAR(l, r, 1e-6);

    // The 3-D interface keeps the buffer alive until both are released.
    stdSound_FreeBuffer(b);
    stdSound_Set3DMode(b3, STDSOUND_3D_NORMAL);
    stdSound_Free3DBuffer(b3);

    tSoundBuffer* stereo = stdSound_NewBuffer(1, kTestRate, 16, 400);
    EXPECT_EQ(stdSound_Get3DBuffer(stereo), nullptr); // only mono can be placed
    stdSound_FreeBuffer(stereo);
}

TEST_F(stdSoundTest, FrequencyLoopStopAndPause) {
    // A constant 16384 renders as 0.5 throughout, so loudness alone tells whether a frame belongs
    // to the sound.
    std::vector<int16_t> constant(2205, 16384);
    tSoundBuffer* b = monoBuffer(constant);
    ASSERT_NE(b, nullptr);
    // Gives the index just past the last left sample above 0.1, which is the length of the sound
    // in output frames; 0 if all is silent.
    auto soundingFrames = [](const std::vector<float>& out) {
        size_t n = 0;
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (std::fabs(out[2 * i]) > 0.1f) n = i + 1;
        return n;
    };
    stdSound_Play(b, 0);
    EXPECT_NEAR((double)soundingFrames(renderFrames(6000)), 2205.0, 2.0);
    // At twice the rate the 2205 samples last 1102.5 output frames; resampling at the end accounts
    // for the tolerance.
    stdSound_SetFrequency(b, 2 * kTestRate);
    stdSound_Play(b, 0);
    EXPECT_NEAR((double)soundingFrames(renderFrames(6000)), 1103.0, 3.0);
    stdSound_SetFrequency(b, 0); // the buffer's own rate
    stdSound_Play(b, 0);
    EXPECT_NEAR((double)soundingFrames(renderFrames(6000)), 2205.0, 2.0);

    // A looping buffer keeps playing; stop stops and rewinds.
    ASSERT_EQ(stdSound_Play(b, 1), 1);
    std::vector<float> out = renderFrames(7000);
    EXPECT_GT(std::fabs(out[2 * 6999]), 0.4f);
    uint32_t position = 0;
    EXPECT_EQ(stdSound_IsPlaying(b, &position), 1);
    // The position is in bytes within the buffer, not since the start: 7000 frames are three loops
    // of 2205 and 385 more, at two bytes each 770.
    EXPECT_EQ(position, (7000u % 2205u) * 2u);
    EXPECT_EQ(stdSound_Stop(b), 1);
    EXPECT_EQ(stdSound_IsPlaying(b, &position), 0);
    EXPECT_EQ(position, 0u);
    EXPECT_LT(peakAbs(renderFrames(500), 0, 500), 1e-6);

    // Pause holds still; play starts again from the beginning.
    stdSound_Play(b, 0);
    renderFrames(1000);
    EXPECT_EQ(stdSound_Pause(b), 1);
    EXPECT_EQ(stdSound_IsPlaying(b, nullptr), 0);
    EXPECT_LT(peakAbs(renderFrames(500), 0, 500), 1e-6);
    stdSound_Play(b, 0);
    // A full 2205 frames shows the restart; resuming after the pause at 1000 would give only 1205.
    EXPECT_NEAR((double)soundingFrames(renderFrames(6000)), 2205.0, 2.0);
    stdSound_FreeBuffer(b);
}

TEST_F(stdSoundTest, DuplicatesShareTheDataAndLocksAreExact) {
    std::vector<int16_t> samples = tone(3000, 0.5);
    tSoundBuffer* b = monoBuffer(samples);
    tSoundBuffer* dup = stdSound_DuplicateBuffer(b);
    ASSERT_NE(dup, nullptr);
    // Volume belongs to each buffer, not to the shared data: silencing the source after
    // duplicating must not silence the duplicate.
    stdSound_SetVolume(b, 0.0f);
    stdSound_Play(dup, 0);
    stdSound_FreeBuffer(b); // the duplicate keeps the data
    std::vector<float> out = renderFrames(2000);
    EXPECT_NEAR(out[2 * 1000], samples[1000] / 32768.0, 1e-4);

    // Starts at a value no refusal returns, so the zero below proves that a refused lock writes
    // the size.
    uint32_t locked = 99;
    // The data is 3000 samples, 6000 bytes; one byte more is refused outright, not shortened to
    // fit.
    EXPECT_EQ(stdSound_LockBuffer(dup, 6001, &locked), nullptr);
    EXPECT_EQ(locked, 0u);
    EXPECT_EQ(stdSound_LockBuffer(dup, 0, &locked), nullptr);
    int16_t other[4] = {1, 2, 3, 4};
    // Only eight bytes stand behind this pointer, so the call relies on the size being refused
    // before the source is read.
    EXPECT_EQ(stdSound_FillBuffer(dup, other, 7000), 0);
    // Writing a buffer that is playing: the new data is what plays next.
    void* block = stdSound_LockBuffer(dup, 6000, &locked);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(locked, 6000u);
    // 3277 / 32768 is 0.1, easily told from the tone that was there before.
    std::vector<int16_t> quiet(3000, 3277);
    memcpy(block, quiet.data(), 6000);
    EXPECT_EQ(stdSound_UnlockBuffer(dup, block, 6000), 1);
    stdSound_Play(dup, 0);
    out = renderFrames(100);
    EXPECT_NEAR(out[100], 0.1, 1e-3);
    stdSound_FreeBuffer(dup);

    // Refused formats.
    EXPECT_EQ(stdSound_NewBuffer(0, kTestRate, 24, 300), nullptr);
    EXPECT_EQ(stdSound_NewBuffer(0, 0, 16, 300), nullptr);
    // Two bytes are less than one 16-bit stereo frame, which takes four.
    EXPECT_EQ(stdSound_NewBuffer(1, kTestRate, 16, 2), nullptr);
}

TEST_F(stdSoundTest, StartupOnceAndNothingWithoutADevice) {
    EXPECT_EQ(stdSound_Startup(), 0); // already started
    EXPECT_EQ(stdSound_SetPrimaryFormat(16, 22050), 1);
    EXPECT_EQ(stdSound_SetPrimaryFormat(12, 22050), 0);
    // From here there is no output: creating, playing, stopping and setting the format must all
    // report 0 or null, and the setters without a result must simply return.
    stdSound_Shutdown();
    EXPECT_EQ(stdSound_HasOutput(), 0);
    EXPECT_EQ(stdSound_NewBuffer(0, kTestRate, 16, 100), nullptr);
    EXPECT_EQ(stdSound_Play(nullptr, 0), 0);
    EXPECT_EQ(stdSound_Stop(nullptr), 0);
    EXPECT_EQ(stdSound_IsPlaying(nullptr, nullptr), 0);
    EXPECT_EQ(stdSound_SetPrimaryFormat(16, 22050), 0);
    stdSound_SetMasterVolume(1.0f);
    stdSound_CommitListener();
    // 3-D sound is asked for but there is no provider for it.
    stdSound_b3DSound = 1;
    ASSERT_EQ(stdSound_Startup(), 1);
    // Startup clears the request when it cannot be met, so later code that reads the flag takes
    // the plain path.
    EXPECT_EQ(stdSound_b3DSound, 0);
    EXPECT_EQ(stdSound_bProviderInUse, 0);
}

// WAVE headers, on bytes and through a host file.
struct WaveCase {
    const char* name;
    dg::WavSpec spec;
    uint32_t size; // 0: refused
};

std::vector<WaveCase> waveCases() {
    std::vector<WaveCase> cases;
    // Each case starts from a default spec with 400 bytes of samples and changes only what its
    // name says, so a failure points at that one property.
    auto add = [&](const char* name, auto edit, uint32_t size) {
        dg::WavSpec s;
        s.samples = std::string(400, '\x10');
        edit(s);
        cases.push_back({name, s, size});
    };
    add(
        "mono16", [](dg::WavSpec&) {}, 400);
    add(
        "fmt18", [](dg::WavSpec& s) { s.fmtSize = 18; }, 400);
    add(
        "list", [](dg::WavSpec& s) { s.listChunk = true; }, 400);
    add(
        "stereo16", [](dg::WavSpec& s) { s.channels = 2, s.rate = 44100; }, 400);
    add(
        "mono8", [](dg::WavSpec& s) { s.bits = 8, s.rate = 11025; }, 400);
    add(
        "stereo8", [](dg::WavSpec& s) { s.bits = 8, s.channels = 2; }, 400);
    add(
        "noChannels", [](dg::WavSpec& s) { s.channels = 0; }, 0);
    add(
        "dataPastEnd", [](dg::WavSpec& s) { s.dataSizeDelta = 1; }, 0);
    add(
        "noData", [](dg::WavSpec& s) { s.dataChunk = false, s.listChunk = true; }, 0);
    add(
        "shortFmt", [](dg::WavSpec& s) { s.fmtSize = 14; }, 0);
    return cases;
}

TEST_F(stdSoundTest, WaveHeaderCases) {
    for (const WaveCase& c : waveCases()) {
        std::string bytes = dg::wav(c.spec);
        // Cleared for each case; otherwise the error of an earlier refusal would satisfy the check
        // for this one.
        testSinks().clear();
        tWaveFormat f{};
        uint32_t size = stdSound_ParseWaveHeader(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size(), &f);
        EXPECT_EQ(size, c.size) << c.name;
        if (!c.size) {
            EXPECT_FALSE(testSinks().error.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(f.rate, c.spec.rate) << c.name;
        EXPECT_EQ(f.bits, c.spec.bits) << c.name;
        EXPECT_EQ(f.stereo, c.spec.channels == 2) << c.name;
        // The samples are the last 400 bytes, so the offset must move with a longer format chunk
        // or an extra list chunk instead of being a fixed number.
        EXPECT_EQ(f.dataOffset, bytes.size() - 400) << c.name;

        // The same through a host file, which is left at the data.
        writeFile("sound.wav", bytes + "tail");
        stdFile_t file = hs->fileOpen(tempPath("sound.wav").c_str(), "rb");
        ASSERT_NE(file, 0);
        uint32_t rate = 0, bits = 0, offset = 0;
        // Starts at -1 so that a mono result of 0 shows the field was really written.
        int32_t stereo = -1;
        EXPECT_EQ(stdSound_ReadWaveHeader(file, &rate, &bits, &stereo, &offset), c.size);
        EXPECT_EQ(offset, f.dataOffset);
        EXPECT_EQ(hs->fileTell(file), (int64_t)offset);
        EXPECT_EQ(rate, f.rate);
        EXPECT_EQ(bits, f.bits);
        EXPECT_EQ(stereo, f.stereo);
        hs->fileClose(file);
    }

    std::string good = dg::wav(waveCases()[0].spec);
    tWaveFormat f{};
    std::string notWave = good;
    // Bytes 8 to 11 of a RIFF file hold the form type "WAVE", so this spoils its first letter.
    notWave[8] = 'X';
    EXPECT_EQ(stdSound_ParseWaveHeader(reinterpret_cast<const uint8_t*>(notWave.data()),
                                       notWave.size(), &f),
              0u);
    // A WAVE header with a plain format chunk takes 44 bytes, so each of these cuts, even 43, ends
    // inside it.
    for (size_t cut : {0u, 10u, 30u, 40u, 43u})
        EXPECT_EQ(stdSound_ParseWaveHeader(reinterpret_cast<const uint8_t*>(good.data()), cut, &f),
                  0u)
            << cut;
}

// A stream plays what is queued in order, pauses where it stands, and after
// running dry goes on with the next bytes instead of playing the old ones
// again; its position counts the bytes played.
TEST_F(stdSoundTest, StreamsPlayTheirQueueInOrder) {
    tSoundStream* st = stdSound_NewStream(1, kTestRate, 16, 4096);
    ASSERT_NE(st, nullptr);
    // Queues pairs whose left values count up from first and whose right values are their
    // negatives, so a sample's value tells its place in the queue. A failed assertion in here
    // leaves only the lambda, not the test.
    auto queue = [&](int16_t first, int pairs) {
        auto* p = static_cast<int16_t*>(stdSound_LockStream(st, (uint32_t)pairs * 4));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < pairs; ++i) {
            p[2 * i] = (int16_t)(first + i);
            p[2 * i + 1] = (int16_t) - (first + i);
        }
        ASSERT_EQ(stdSound_UnlockStream(st, (uint32_t)pairs * 4), 1);
    };
    // One byte more than the 4096 the stream was made with.
    EXPECT_EQ(stdSound_LockStream(st, 4097), nullptr);
    queue(100, 300);
    queue(400, 300);
    uint64_t played = 1;
    ASSERT_EQ(stdSound_GetStreamPosition(st, &played), 1);
    EXPECT_EQ(played, 0u);
    ASSERT_EQ(stdSound_PlayStream(st), 1);
    std::vector<float> out = renderFrames(200);
    EXPECT_NEAR(out[0], 100 / 32768.0, 1e-6);
    EXPECT_NEAR(out[1], -100 / 32768.0, 1e-6);
    EXPECT_NEAR(out[2 * 199], 299 / 32768.0, 1e-6);
    ASSERT_EQ(stdSound_GetStreamPosition(st, &played), 1);
    // 200 pairs of four bytes each.
    EXPECT_EQ(played, 800u);
    // Paused: silence, the position stands; resumed where it stood.
    ASSERT_EQ(stdSound_StopStream(st), 1);
    out = renderFrames(100);
    EXPECT_LT(peakAbs(out, 0, 100), 1e-6);
    stdSound_GetStreamPosition(st, &played);
    EXPECT_EQ(played, 800u);
    stdSound_PlayStream(st);
    out = renderFrames(500);
    // Pair 200 carries 100 + 200 = 300, so nothing was skipped or repeated over the pause.
    EXPECT_NEAR(out[0], 300 / 32768.0, 1e-6);
    EXPECT_NEAR(out[2 * 399], 699 / 32768.0, 1e-6);
    EXPECT_LT(peakAbs(out, 400, 500), 1e-6); // ran dry
    stdSound_GetStreamPosition(st, &played);
    // All 600 queued pairs at four bytes; the 100 silent frames after them do not count.
    EXPECT_EQ(played, 2400u);
    queue(1000, 10);
    stdSound_PlayStream(st);
    out = renderFrames(20);
    EXPECT_NEAR(out[0], 1000 / 32768.0, 1e-6);
    EXPECT_LT(peakAbs(out, 10, 20), 1e-6);
    stdSound_GetStreamPosition(st, &played);
    EXPECT_EQ(played, 2440u);
    // The volume in hundredths of a decibel: -2000 is a tenth.
    stdSound_SetStreamVolume(st, -2000);
    queue(10000, 10);
    stdSound_PlayStream(st);
    out = renderFrames(4);
    // 10000 at a gain of 0.1 comes out like a sample of 1000.
    EXPECT_NEAR(out[0], 1000 / 32768.0, 1e-4);
    stdSound_FreeStream(st);
    // Streams still open at shutdown go with the output.
    EXPECT_NE(stdSound_NewStream(0, kTestRate, 8, 100), nullptr);
}

} // namespace
