// Movie codecs at 640x480: frames decoded a second by codec 47 (a frame of
// the moving scene, a frame of nothing but 85-byte blocks, a run-length key
// frame) and codec 48 (a frame of the moving scene's motion, a frame of
// nothing but raw 0xF7 blocks), against a memcpy of the frame and zlib
// inflating it.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Movie/FlarnCodec.h"
#include "Movie/ZBTFlarn.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

// Both sides are multiples of 8, which the hand-built frames rely on: they hold 80 x 60 = 4800
// blocks of 8 x 8 pixels.
constexpr int kW = 640, kH = 480;

struct Setup {
    tHostServices hs;
    tFlarnBitmap* bitmap = nullptr;
    dg::MovieScene scene;
    Setup() {
        stdHost_Initialize(&hs);
        stdPlatform_Startup(&hs);
        ZBTFlarn_Initialize(&hs, nullptr);
        ZBTFlarn_NewBitmap(&bitmap, kW, kH);
        dg::MovieSceneSpec spec;
        // The moving benchmarks index pictures 0 to 5, so a shorter scene would put them past the
        // end.
        spec.seconds = 0.4; // six frames
        scene = dg::movieScene(spec);
    }
};

// Built on the first call, which comes from inside a benchmark and ahead of its timed loop, so
// starting the host and drawing the scene is in no figure.
Setup& setup() {
    static Setup s;
    return s;
}

std::string object(uint8_t codec, const std::string& data) {
    return dg::movieObject(codec, 0, 0, kW, kH, data);
}

// A frame of 640 x 480 pixels per pass.
void countFrames(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    // Counts decoded pixels at one byte each, 307200 a frame, not the coded size; that goes into
    // "bytes/frame".
    state.SetBytesProcessed(state.iterations() * kW * kH);
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// Decodes `frame` again and again as the next frame in sequence: its
// sequence number is moved on each time and it keeps the buffers where they
// are (no rotation), so every pass does the same work.
void run(benchmark::State& state, const tFlarnCodec* codec, std::string frame, int seqAt,
         int rotationAt) {
    Setup& s = setup();
    // `frame` is this run's own copy, so patching it leaves the caller's alone. A negative
    // rotationAt means there is no such byte to hold.
    if (rotationAt >= 0) frame[rotationAt] = 0;
    // Low byte first. Without the uint8_t casts a byte of 0x80 or more could sign-extend and
    // overwrite the high half.
    int16_t seq = (int16_t)((uint8_t)frame[seqAt] | (uint8_t)frame[seqAt + 1] << 8);
    for (auto _ : state) {
        seq = (int16_t)(seq + 1);
        // Written back in the same order: 300 (0x012C) becomes 0x2C, then 0x01.
        frame[seqAt] = (char)seq;
        frame[seqAt + 1] = (char)(seq >> 8);
        int r = codec->decode(s.bitmap, nullptr, 0, 0, (const uint8_t*)frame.data(),
                              (uint32_t)frame.size(), 0);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

// Codes six pictures as a key frame and five successors, decodes the first five untimed so that
// the codec holds the pictures the last one builds on, then times the last alone.
void BM_Codec47Moving(benchmark::State& state) {
    Setup& s = setup();
    const tFlarnCodec* c = FlarnCodec_Codec47();
    c->init(kW, kH);
    dg::Codec47Encoder enc(kW, kH);
    const std::vector<std::pair<int, int>> motion = {s.scene.scroll, s.scene.disc};
    std::vector<std::string> frames = {object(47, enc.key(s.scene.pictures[0], false))};
    // next() is given only the new picture, so what it codes against is the encoder's own state:
    // the pictures must go in in order.
    for (int f = 1; f < 6; ++f) frames.push_back(object(47, enc.next(s.scene.pictures[f], motion)));
    for (int f = 0; f < 5; ++f)
        c->decode(s.bitmap, nullptr, 0, 0, (const uint8_t*)frames[f].data(),
                  (uint32_t)frames[f].size(), 0);
    state.counters["bytes/frame"] = (double)frames[5].size();
    // The codec's data starts 14 bytes into the object: its sequence number is at 14 and its
    // rotation byte, the fourth of the data, at 17.
    run(state, c, frames[5], 14, 17);
    c->free();
}

void BM_Codec47Raw2x2(benchmark::State& state) {
    const tFlarnCodec* c = FlarnCodec_Codec47();
    c->init(kW, kH);
    // One marker for the block, then for each quarter a marker and four groups of marker and four
    // pixels: 1 + 4 * (1 + 4 * 5) = 85 bytes for 64 pixels.
    std::string block = "\xFF";
    for (int q = 0; q < 4; ++q) {
        block += "\xFF";
        for (int k = 0; k < 4; ++k)
            block += std::string("\xFF", 1) + char(17 * q + k) + char(5 + k) + char(9) + char(q);
    }
    // A 26-byte header with sequence number 1; with 4800 blocks of 85 bytes the data comes to
    // 408026 bytes, more than the picture itself.
    std::string data = dg::Bytes().i16(1).u8(2).u8(0).zeros(22).take();
    for (int i = 0; i < kW / 8 * kH / 8; ++i) data += block;
    std::string key = object(47, dg::Bytes().i16(0).u8(3).zeros(23).take());
    c->decode(setup().bitmap, nullptr, 0, 0, (const uint8_t*)key.data(), (uint32_t)key.size(), 0);
    state.counters["bytes/frame"] = (double)data.size();
    run(state, c, object(47, data), 14, 17);
    c->free();
}

// Has a loop of its own because run() would move the sequence number off 0.
void BM_Codec47RunsKey(benchmark::State& state) {
    Setup& s = setup();
    const tFlarnCodec* c = FlarnCodec_Codec47();
    c->init(kW, kH);
    dg::Codec47Encoder enc(kW, kH);
    std::string frame = object(47, enc.key(s.scene.pictures[2], true));
    state.counters["bytes/frame"] = (double)frame.size();
    // A key frame is in sequence whatever came before: its number stays 0.
    for (auto _ : state) {
        int r = c->decode(s.bitmap, nullptr, 0, 0, (const uint8_t*)frame.data(),
                          (uint32_t)frame.size(), 0);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    countFrames(state);
    c->free();
}

void BM_Codec48Moving(benchmark::State& state) {
    Setup& s = setup();
    const tFlarnCodec* c = FlarnCodec_Codec48();
    c->init(kW, kH);
    dg::Codec48Encoder enc(kW, kH, false);
    const std::vector<std::pair<int, int>> motion = {s.scene.scroll, s.scene.disc};
    std::vector<std::string> frames = {object(48, enc.key(s.scene.pictures[0], false))};
    for (int f = 1; f < 6; ++f) frames.push_back(object(48, enc.next(s.scene.pictures[f], motion)));
    for (int f = 0; f < 5; ++f)
        c->decode(s.bitmap, nullptr, 0, 0, (const uint8_t*)frames[f].data(),
                  (uint32_t)frames[f].size(), 0);
    state.counters["bytes/frame"] = (double)frames[5].size();
    state.counters["raw blocks"] = (double)enc.rawBlocks();
    // Here the number sits two bytes into the data, at 14 + 2, and no rotation byte is held.
    run(state, c, frames[5], 16, -1);
    c->free();
}

void BM_Codec48RawBlocks(benchmark::State& state) {
    const tFlarnCodec* c = FlarnCodec_Codec48();
    c->init(kW, kH);
    // Sixteen bytes of header, the sequence number at offset 2. Each block adds 65 bytes, its
    // marker and 64 pixels, so the data is 16 + 4800 * 65 = 312016 bytes.
    std::string data = dg::Bytes().u8(3).u8(0).i16(1).zeros(12).take();
    for (int i = 0; i < kW / 8 * kH / 8; ++i) {
        data += "\xF7";
        for (int k = 0; k < 64; ++k) data.push_back((char)(i * 3 + k));
    }
    state.counters["bytes/frame"] = (double)data.size();
    run(state, c, object(48, data), 16, -1);
    c->free();
}

// One picture for both baselines, the same one the run-length key frame codes.
std::string& picture() {
    static std::string p = setup().scene.pictures[2];
    return p;
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::string src = picture(), dst(src.size(), '\0');
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

void BM_InflateFrame(benchmark::State& state) {
    const std::string& src = picture();
    // Starts as the worst-case size for the buffer; compress2 replaces it with the real one, which
    // the loop and the counter use.
    uLongf packedSize = compressBound(src.size());
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, (const Bytef*)src.data(), src.size(), 6);
    std::string dst(src.size(), '\0');
    for (auto _ : state) {
        // uncompress takes the room in `dst` here and overwrites it with the length written, so it
        // is set again each pass.
        uLongf n = dst.size();
        uncompress((Bytef*)dst.data(), &n, packed.data(), packedSize);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes/frame"] = (double)packedSize;
    countFrames(state);
}

BENCHMARK(BM_Codec47Moving);
BENCHMARK(BM_Codec47Raw2x2);
BENCHMARK(BM_Codec47RunsKey);
BENCHMARK(BM_Codec48Moving);
BENCHMARK(BM_Codec48RawBlocks);
BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_InflateFrame);

// Runs during static initialisation, so the pairs are there when main decides on repetitions. The
// names must match the registered functions: main passes over a pair it has no times for without a
// message.
const bool kRatios = [] {
    for (const char* ours : {"BM_Codec47Moving", "BM_Codec47Raw2x2", "BM_Codec47RunsKey",
                             "BM_Codec48Moving", "BM_Codec48RawBlocks"}) {
        benchRatio(ours, "BM_MemcpyFrame");
        benchRatio(ours, "BM_InflateFrame");
    }
    return true;
}();

} // namespace
