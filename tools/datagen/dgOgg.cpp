/*
 * Encodes float samples into an Ogg Vorbis stream held in a string, and makes sine tones that can
 * feed it. Samples enter the analysis buffer in blocks, drain turns finished blocks into packets
 * and packets into pages, and appendPage adds each page to the output. The three header packets
 * have to come first, and the end mark after the last samples, before the final flush.
 */
#include "dgOgg.h"

#include <vorbis/vorbisenc.h>

#include <cmath>

namespace dg {

namespace {

void appendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), (size_t)page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), (size_t)page.body_len);
}

// Moves every finished block through the encoder into pages.
void drain(vorbis_dsp_state& vd, vorbis_block& vb, ogg_stream_state& os, std::string& out) {
    ogg_packet packet;
    ogg_page page;
    // One write may complete no block or several, and a page comes out only when enough packets
    // have gathered, so each stage is emptied in a loop.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &packet)) {
            ogg_stream_packetin(&os, &packet);
            while (ogg_stream_pageout(&os, &page)) appendPage(out, page);
        }
    }
}

} // namespace

std::string oggVorbis(const std::vector<float>& samples, int channels, uint32_t rate,
                      float quality) {
    if (channels < 1 || channels > 2) return {};
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, (long)rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "orvane-datagen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4f72766e);

    std::string out;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing puts out the headers at once, since Vorbis audio has to start on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) appendPage(out, page);

    // A trailing partial frame is dropped: 5 stereo samples make 2 frames.
    size_t frames = samples.size() / (size_t)channels;
    const size_t kBlock = 1024;
    for (size_t at = 0; at < frames; at += kBlock) {
        size_t n = frames - at < kBlock ? frames - at : kBlock;
        float** buf = vorbis_analysis_buffer(&vd, (int)n);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) buf[c][i] = samples[(at + i) * channels + c];
        vorbis_analysis_wrote(&vd, (int)n);
        drain(vd, vb, os, out);
    }
    // Writing 0 samples marks the end of the stream, so the encoder releases its last blocks.
    vorbis_analysis_wrote(&vd, 0);
    drain(vd, vb, os, out);
    while (ogg_stream_flush(&os, &page)) appendPage(out, page);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<float> toneSamples(int channels, uint32_t rate, uint32_t frames, double hz,
                               double peak) {
    std::vector<float> s((size_t)frames * (size_t)channels);
    const double twoPi = 6.283185307179586;
    // At 441 Hz and a rate of 44100 a period is 100 frames, so frame 25 holds the peak.
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[(size_t)i * channels + c] = (float)(std::sin(twoPi * hz * i / rate) * peak);
    return s;
}

} // namespace dg
