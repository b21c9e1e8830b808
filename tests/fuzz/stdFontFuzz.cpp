// ".sft" fonts, loaded and made to draw and wrap text.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdFont.h"
#include "dgSft.h"

// Hands each input to the font loader, draws every font that loads on one shared surface in three
// ways, and frees it. The seeds are a tiny font and the same font cut down to one range.
std::vector<std::string> fuzzSeeds() {
    dg::SftFile tiny = dg::sftTinyFont(255);
    dg::SftFile one = tiny;
    one.ranges.resize(1);
    one.rangeCountOverride = 0;
    one.strip.encoding = 1;
    return {dg::sftBytes(tiny), dg::sftBytes(one)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    // Made on the first input and kept for the rest, so later text is drawn over what earlier
    // inputs left.
    static tVBuffer* screen = [] {
        tVBufferFormat vf{};
        vf.width = 64;
        vf.height = 24;
        vf.colorFormat = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        return stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
    }();
    // 1000 is a ratio of one through the scaled loader, 600 is 0.6, and 0 picks the plain loader.
    for (int factor : {1000, 600, 0}) {
        // Unscaled through the plain entry point.
        tFont* font = factor ? stdFont_LoadScaled("fuzz.sft", 0, 0, factor, 1000)
                             : stdFont_Load("fuzz.sft", 0, 0);
        if (!font) continue;
        const char16_t* text = u"Wrap THIS text\tplease, \u00e9\u2028 ok?";
        tRect r{2, 2, 40, 18};
        stdFont_Draw(screen, font, -3, 1, 70, text, 1);
        stdFont_DrawInRect(screen, font, 0, &r, STDFONT_CENTER_X | STDFONT_CENTER_Y, text, 0);
        static const int32_t tabs[] = {8, 30, 0};
        stdFont_DrawTabbed(screen, font, 1, 5, 60, tabs, text, 1);
        stdFont_Free(font);
    }
    return 0;
}
