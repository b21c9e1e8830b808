// Interleaved movie audio: the "IACT" chunks a frame reader hands over carry
// the sound as a byte stream of blocks running on from chunk to chunk, and
// palette fades.
//
// A sound block: its length L (big-endian, the bytes that follow), a shifts
// byte (high four bits the left channel's, low four the right's), then 1024
// pairs of samples, left first. A sample byte other than 0x80 is that signed
// byte shifted left by its channel's shift; 0x80 is followed by the sample
// itself, high byte first. Each block becomes 4096 bytes of 16-bit stereo in
// the sound ring.
#include <cstring>

#include "General/stdBinReader.h"
#include "Movie/FlarnFrame.h"
#include "Movie/ZBTFlarn.h"

namespace {

constexpr uint32_t kIactHeader = 18;
constexpr uint16_t kIactCode = 8;
constexpr uint32_t kMaxBlockLength = FLARN_SOUND_BLOCK - 2; // what the block buffer holds

uint32_t paletteWord(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}

// 4096 bytes into the ring at the audio produced so far.
void putBlock(tFlarnMovie* m, const uint8_t* bytes) {
    tFlarnSoundBuffer* ring = &m->ring;
    if (ring->buffer && ring->size) {
        uint32_t at = m->audioProduced % ring->size;
        uint32_t first = ring->size - at < FLARN_SOUND_BLOCK ? ring->size - at : FLARN_SOUND_BLOCK;
        memcpy(ring->buffer + at, bytes, first);
        memcpy(ring->buffer, bytes + first, FLARN_SOUND_BLOCK - first);
    }
    m->audioProduced += FLARN_SOUND_BLOCK;
}

// A gathered block (length bytes included) into 1024 stereo pairs; pairs
// the block's data does not reach are silence.
void decodeBlock(tFlarnMovie* m) {
    uint8_t out[FLARN_SOUND_BLOCK] = {};
    uint32_t length = stdBinReader_Be16(m->block);
    if (length >= 1) {
        const uint8_t* p = m->block + 3;
        const uint8_t* end = m->block + 2 + length;
        const int shift[2] = {m->block[2] >> 4, m->block[2] & 15};
        for (int pair = 0; pair < 1024; ++pair) {
            uint16_t v[2];
            bool whole = true;
            for (int ch = 0; ch < 2 && whole; ++ch) {
                if (p >= end) {
                    whole = false;
                } else if (*p != 0x80) {
                    v[ch] = (uint16_t)((uint32_t)(int32_t)(int8_t)*p << shift[ch]);
                    ++p;
                } else if (end - p >= 3) {
                    v[ch] = stdBinReader_Be16(p + 1);
                    p += 3;
                } else {
                    whole = false;
                }
            }
            if (!whole) break;
            for (int ch = 0; ch < 2; ++ch) {
                out[4 * pair + 2 * ch] = (uint8_t)v[ch];
                out[4 * pair + 2 * ch + 1] = (uint8_t)(v[ch] >> 8);
            }
        }
    }
    putBlock(m, out);
}

} // namespace

int16_t ZBTFlarn_DecodeIact(tFlarnBitmap*, tFlarnDrawRect*, int, int, const uint8_t* payload,
                            uint32_t size, int) {
    if (!payload || size < kIactHeader || stdBinReader_Le16(payload) != kIactCode) return 0;
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    int16_t subtype = (int16_t)stdBinReader_Le16(payload + 6);
    const uint8_t* data = payload + kIactHeader;
    uint32_t remaining = size - kIactHeader;
    if (subtype >= 1 && subtype <= 5) {
        if (remaining < 768) return 0;
        memcpy(m->fadeStart, m->palette, sizeof m->fadeStart);
        for (int i = 0; i < 256; ++i) m->fadeTarget[i] = paletteWord(data + 3 * i);
        m->fadeStartFrame = m->framesShown;
        m->fadeSteps = m->fadeStepsLeft = 5 * subtype;
        return 0;
    }
    if (subtype != 0) return 0;
    m->lastAudioFrame = m->frameNumber;
    while (remaining) {
        if (m->pending < 2) {
            m->block[m->pending++] = *data++;
            --remaining;
            continue;
        }
        uint32_t length = stdBinReader_Be16(m->block);
        uint32_t needed = length + 2 - m->pending;
        uint32_t take = needed < remaining ? needed : remaining;
        // A block longer than the buffer is passed over and heard as silence.
        if (length <= kMaxBlockLength) memcpy(m->block + m->pending, data, take);
        m->pending += take;
        data += take;
        remaining -= take;
        if (take < needed) break;
        if (length > kMaxBlockLength) {
            static const uint8_t kSilence[FLARN_SOUND_BLOCK] = {};
            putBlock(m, kSilence);
        } else {
            decodeBlock(m);
        }
        m->pending = 0;
    }
    return 0;
}
