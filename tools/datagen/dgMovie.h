// Movie files: an 8-byte container head ("ANIM" and a big-endian size), then
// chunks of a four-character tag, a big-endian payload size and the
// payload: one header chunk ("AHDR": version, frame count, 768-byte palette,
// frames per second from version 2 on) and one frame chunk ("FRME") per
// frame, made of sub-chunks. Inside a frame a sub-chunk that would start at
// an odd offset of the payload is preceded by a 0 pad byte. Payload fields
// are little-endian.
//
// Sub-chunks written here: "FOBJ" frame objects (a 14-byte head: codec,
// x, y, width, height; then the codec's data), "IACT" sound and palette
// fades, "NPAL" palettes, "XPAL" palette fades, "TRES" subtitle numbers.
//
// The encoders of codecs 47 and 48 keep their own model of the decoder's
// buffers and code every picture exactly: motion from the vectors they are
// told (and no motion at all), fills, and raw pixels where nothing else
// fits. The sound coder writes blocks of 1024 stereo pairs whose samples are
// signed bytes shifted left by a per-channel shift, or escaped in full.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace dg {

// ---------------------------------------------------------------------------
// Chunks.

// A chunk: tag, big-endian size (the payload's, or `sizeField` when given),
// payload.
std::string movieChunk(std::string_view tag, std::string_view payload);
std::string movieChunkSized(std::string_view tag, std::string_view payload, uint32_t sizeField);

struct MovieHeader {
    uint8_t version = 2;
    uint16_t frameCount = 0;
    std::string palette = std::string(768, '\0');
    int16_t rate = 15;
    uint32_t payloadSize = 794; // 774 up to the rate, 794 as version 2 writes it
};
// The header payload (cut or zero-padded to payloadSize).
std::string movieHeaderPayload(const MovieHeader& h);

struct MovieSub {
    std::string tag;
    std::string payload;
};
// A frame payload: the sub-chunks back to back, a 0 pad byte before each
// that would start at an odd offset.
std::string movieFramePayload(const std::vector<MovieSub>& subs);
// The whole file: container head, the header chunk, one "FRME" chunk per
// frame payload.
std::string movieFile(const MovieHeader& header, const std::vector<std::string>& framePayloads);

// Sub-chunk payloads.
std::string movieObject(uint8_t codec, int16_t x, int16_t y, uint16_t width, uint16_t height,
                        std::string_view codecData);
// Interleaved data: code 8, the subtype (0 sound, 1..5 a fade over 5 x
// subtype frames) at 6, the data from 18.
std::string movieIact(int16_t subtype, std::string_view data, uint16_t code = 8);
std::string movieTres(int16_t number);
// XPAL: mode 0 sets up a fade with 768 steps (in 128ths of a palette step),
// mode 0x200 does so after loading a palette; any other mode advances it.
std::string movieXpalSetup(const std::vector<int16_t>& steps, const std::string* palette = nullptr);
std::string movieXpalStep();

// ---------------------------------------------------------------------------
// Sound: 16-bit stereo pairs (left, right) into blocks of 1024 pairs, the
// last padded with silence. Each channel takes the shift that leaves the
// fewest samples to escape; a block whose length would pass 4094 bytes
// cannot be written (false).
bool movieSoundBlocks(const std::vector<int16_t>& stereo, std::string* out,
                      std::vector<uint32_t>* blockEnds);

// A displacement and the motion code that holds it.
struct MovieMove {
    int dx, dy, code;
};

// ---------------------------------------------------------------------------
// Codec 47. Pictures are width x height indices, rows packed; the encoder
// pads them to whole blocks of rows (height rounded up to 8) by repeating
// the last row, and its model holds exactly what the decoder's buffers hold.
class Codec47Encoder {
public:
    Codec47Encoder(int width, int height);
    // A key frame (sequence number 0): raw pixels (sub-codec 0) or runs (5).
    std::string key(const std::string& picture, bool runs, uint8_t rotation = 2);
    // The next frame in sequence: block code (sub-codec 2) where the width
    // is a multiple of 8, runs otherwise. `motion` lists the displacements
    // of one frame's distance at which the previous picture holds this one's
    // blocks (scaled by the frame distance; no motion is always tried).
    std::string next(const std::string& picture, const std::vector<std::pair<int, int>>& motion,
                     uint8_t rotation = 2);
    // The bytes of the last object's block codes, by kind.
    struct Stats {
        uint32_t motion = 0, older = 0, fills = 0, split4 = 0, split2 = 0, raw2 = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    struct Buffer {
        std::string pixels;
        int frame = -1; // the picture it holds
    };
    std::string header(uint8_t sub, uint8_t rotation, uint32_t runsLength) const;
    void finish(uint8_t rotation);
    bool tryBlock(const std::string& target, int x, int y, int size, std::string& out);
    void block(const std::string& target, int x, int y, int size, std::string& out);
    int w_, h_, h8_;
    int16_t seq_ = -1;
    int frame_ = -1;
    Buffer p2_, p1_, c_;
    Stats stats_;
    std::vector<MovieMove> moves_; // this frame's motion codes
};

// Codec 48: two buffers of the picture padded to whole 8x8 blocks. With
// `oddDroppable` (flag 0x01) every odd frame goes to the buffer the next
// frame does not take its motion from.
class Codec48Encoder {
public:
    Codec48Encoder(int width, int height, bool oddDroppable, int motionTable = 0);
    // A key frame (sequence number 0): raw pixels (sub-codec 0) or runs (2).
    std::string key(const std::string& picture, bool runs);
    // The next frame (sub-codec 3): motion blocks, raw blocks (0xF7) else.
    std::string next(const std::string& picture, const std::vector<std::pair<int, int>>& motion);
    uint32_t rawBlocks() const { return raw_; }

private:
    std::string header(uint8_t sub, uint32_t length, uint8_t flags) const;
    std::string pad(const std::string& picture) const;
    int w_, h_, pitch_, rows_;
    bool odd_;
    int table_;
    int16_t seq_ = -1;
    int frame_ = -1;
    std::string buf_[2];
    int bufFrame_[2] = {-1, -1};
    int cur_ = 0;
    uint32_t raw_ = 0;
};

// The encoders' runs: a code byte per run (count - 1) * 2, bit 0 set for a
// repeated byte, at most 128 bytes a run.
std::string movieRuns(std::string_view bytes);

// ---------------------------------------------------------------------------
// The moving scene orvane-mkmovie and the tests encode: a scrolling
// background, a moving disc, a fixed frame, a patch of noise that changes
// every frame (nothing but raw blocks codes it), a white flash once a second,
// and stereo sound: a tone or chord with a click at every flash.
struct MovieSceneSpec {
    int width = 640;
    int height = 480;
    int rate = 15;
    double seconds = 4.0;
    bool chord = false; // a chord instead of a single tone
    uint32_t seed = 1;
};

struct MovieScene {
    int width = 0, height = 0, rate = 0, frames = 0;
    std::string palette;               // 768 bytes
    std::vector<std::string> pictures; // width x height each
    std::vector<int16_t> sound;        // stereo pairs
    std::pair<int, int> scroll;        // source displacement of one frame
    std::pair<int, int> disc;          // the disc's, likewise
    std::vector<int> flashes;          // frames with a flash
};
MovieScene movieScene(const MovieSceneSpec& spec);

// What a movie adds to its pictures. Frame numbers count from 0.
struct MovieEncodeSpec {
    // The codec of each frame: 47 before `switchFrame`, 48 from it on (a
    // key frame at the switch). -1: one codec throughout.
    int codec = 47;
    int switchFrame = -1;
    bool runsKeys = false;    // key frames as runs instead of raw pixels
    bool oddDroppable = true; // codec 48's flag 0x01
    // A fade in: the first frame's palette black (NPAL), an IACT fade to the
    // scene's palette scheduled by the second (0: none; a multiple of 5, up
    // to 25 frames). A fade out: XPAL steps to black over the last frames.
    int fadeInFrames = 10;
    int fadeOutFrames = 10;
    // Subtitle numbers: (first frame, last frame, number).
    std::vector<std::tuple<int, int, int16_t>> subtitles;
    int16_t x = 0, y = 0; // the objects' place
};

struct MovieEncoded {
    std::string file;
    // The frame reader's palette after each frame (NPAL and XPAL applied;
    // an IACT fade is the player's own), the text number of each frame, and
    // the sound samples in order.
    std::vector<std::string> palettes;
    std::vector<int16_t> texts;
    std::vector<int16_t> sound; // padded to whole blocks
    uint32_t largestPayload = 0;
};
// False when the sound cannot be coded or a frame's payload would pass what
// the player's ring can hold (483,328 bytes).
bool encodeMovie(const MovieScene& scene, const MovieEncodeSpec& spec, MovieEncoded* out);

constexpr uint32_t kMovieLargestPayload = 483328;

} // namespace dg
