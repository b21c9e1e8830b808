/*
 * Builds WAVE files in memory as byte strings; the two generators return bare 16-bit samples,
 * which become a file once passed through wav() as a spec's samples.
 */
#include "dgWav.h"

#include <cmath>

#include "dgBytes.h"

namespace dg {

std::string wav(const WavSpec& s) {
    Bytes b;
    b.raw("RIFF").u32(0).raw("WAVE");
    uint16_t blockAlign = (uint16_t)(s.channels * s.bits / 8);
    b.raw("fmt ").u32(s.fmtSize);
    b.u16(s.formatTag).u16(s.channels).u32(s.rate).u32(s.rate * blockAlign).u16(blockAlign);
    b.u16(s.bits);
    if (s.fmtSize > 16) b.zeros(s.fmtSize - 16);
    if (s.listChunk) {
        // An INFO list with one name entry, as editors write them.
        Bytes list;
        // The explicit length keeps the two zero bytes in the text.
        list.raw("INFO").raw("INAM").u32(6).raw("tone\0\0", 6);
        b.raw("LIST").u32((uint32_t)list.size()).raw(list.str());
    }
    if (s.dataChunk) {
        // The delta alters only this field, so the RIFF size still counts the bytes really
        // written.
        b.raw("data").u32((uint32_t)((int64_t)s.samples.size() + s.dataSizeDelta));
        b.raw(s.samples);
    }
    // Leaves out the first eight bytes: a 44-byte file stores 36.
    b.patch32(4, (uint32_t)(b.size() - 8));
    return b.take();
}

std::string wavTone16(uint16_t channels, uint32_t rate, uint32_t frames, double hz, double peak) {
    Bytes b;
    const double twoPi = 6.283185307179586;
    for (uint32_t i = 0; i < frames; ++i) {
        double v = std::sin(twoPi * hz * i / rate) * peak;
        for (uint16_t c = 0; c < channels; ++c) {
            double x = c == 1 ? v * 0.5 : v;
            // Peak must stay within 1 to fit 16 bits; 0.5 reaches at most 16384.
            b.i16((int16_t)std::lround(x * 32767.0));
        }
    }
    return b.take();
}

std::string wavConstant16(uint16_t channels, uint32_t frames, int16_t value) {
    Bytes b;
    for (uint32_t i = 0; i < frames * channels; ++i) b.i16(value);
    return b.take();
}

} // namespace dg
