// Glyphs drawn per second: a paragraph word-wrapped into a 640x480 8-bit
// screen, with the tiny test font and with DejaVu Sans at 14 pixels.
#include <cstdio>
#include <string>

#include "BenchMain.h"
#include "General/stdFont.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "dgSft.h"

namespace {

const char16_t* kParagraph =
    u"The quick brown fox jumps over the lazy dog while the five boxing wizards jump "
    u"quickly; pack my box with five dozen liquor jugs, and how vexingly quick daft zebras "
    u"jump! Sphinx of black quartz, judge my vow. The job requires extra pluck and zeal "
    u"from every young wage earner, and a mad boxer shot a quick, gloved jab to the jaw "
    u"of his dizzy opponent.";

// Built on the first call and kept for the whole process, so both benchmarks draw into the same
// pixels. Nothing clears it between passes: each pass draws over the text of the one before.
tVBuffer* screen() {
    static tVBuffer* b = [] {
        tVBufferFormat vf{};
        vf.width = 640;
        vf.height = 480;
        vf.colorFormat = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        return stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
    }();
    return b;
}

// The font goes through a temporary file because stdFont_Load takes a path. The file is removed
// whether or not the load succeeded, and a failed write gives null.
tFont* loadFont(const dg::SftFile& file, const char* name) {
    std::string path = benchFolder() + "/" + name;
    if (!dg::writeSft(path, file)) return nullptr;
    tFont* f = stdFont_Load(path.c_str(), 0, 0);
    remove(path.c_str());
    return f;
}

// Counts the characters that stdFont_IsWhite rejects, so "The quick" adds 8, not 9.
int64_t glyphCount() {
    int64_t n = 0;
    for (const char16_t* p = kParagraph; *p; ++p) n += !stdFont_IsWhite(*p);
    return n;
}

void drawParagraph(benchmark::State& state, tFont* font) {
    // A null font comes from a failed conversion, write or load, and skips this benchmark alone.
    if (!font) {
        state.SkipWithError("font not available");
        return;
    }
    tRect r{10, 10, 400, 460};
    for (auto _ : state) {
        stdFont_DrawWrapped(screen(), font, r.x, r.y, &r, kParagraph, 1);
        // Makes the compiler treat the pixels as read, so the drawing counts as used work.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * glyphCount());
}

void BM_TextTinyFont(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the font is loaded once, outside the timed loop.
    static tFont* f = loadFont(dg::sftTinyFont(255), "tiny.sft");
    drawParagraph(state, f);
}

void BM_TextDejaVu14(benchmark::State& state) {
    static tFont* f = [] {
        dg::SftFile file;
        std::string error;
        return dg::sftFromTrueType(dg::dejavuSansPath(), 14, 32, 126, &file, &error)
                   ? loadFont(file, "dejavu.sft")
                   : nullptr;
    }();
    drawParagraph(state, f);
}

BENCHMARK(BM_TextTinyFont);
BENCHMARK(BM_TextDejaVu14);

struct Setup {
    Setup() {
        static tHostServices hs;
        stdPlatform_Startup(stdHost_Initialize(&hs));
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
