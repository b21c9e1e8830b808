// Sound tests render through a loopback device into memory and measure the
// two channels.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "Platform/stdSound.h"
#include "TestHost.h"

constexpr uint32_t kTestRate = 22050;

// Frames of interleaved stereo floats.
inline std::vector<float> renderFrames(uint32_t frames) {
    std::vector<float> out((size_t)frames * 2);
    stdSound_RenderLoopback(out.data(), frames);
    return out;
}

// Root mean square of one channel over frames [from, to).
inline double channelRms(const std::vector<float>& s, int channel, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += (double)s[2 * i + channel] * s[2 * i + channel];
    return to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
}

inline double peakAbs(const std::vector<float>& s, size_t from, size_t to) {
    double m = 0.0;
    for (size_t i = 2 * from; i < 2 * to && i < s.size(); ++i) m = std::fmax(m, std::fabs(s[i]));
    return m;
}

// Sound started on a loopback device at full master volume.
class LoopbackSoundTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        stdSound_masterVolume = 1.0f;
        stdSound_UseLoopback(kTestRate);
        ASSERT_EQ(stdSound_Startup(), 1);
        ASSERT_EQ(stdSound_HasOutput(), 1);
    }
    void TearDown() override {
        stdSound_Shutdown();
        stdSound_UseLoopback(0);
        stdSound_masterVolume = 0.8f;
        HostTest::TearDown();
    }
};
