// GIF pictures: the data makers' plain streams, and one from the game's own
// encoder with a full string table.
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdGif.h"
#include "dgBm.h"
#include "dgGif.h"

// Loads each input as a GIF and frees the bitmap if one comes back. Three seeds come from the data
// maker: a plain picture, an interlaced one, and one with a small local colour table. The fourth
// wraps the game encoder's output in a hand-built header.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (int variant = 0; variant < 3; ++variant) {
        dg::GifImage im;
        im.width = 9;
        im.height = 10;
        im.tableBits = variant == 2 ? 2 : 8;
        im.interlaced = variant == 1;
        im.localTable = variant == 2;
        im.palette = dg::samplePalette().substr(0, (size_t)3 << im.tableBits);
        // The 90 pixels fill 9 by 10, and the modulo keeps each index inside the table: with two
        // bits they run 0, 1, 2, 3, 0.
        for (int i = 0; i < 90; ++i) im.pixels.push_back((char)(i % (1 << im.tableBits)));
        seeds.push_back(dg::gifBytes(im));
    }
    // The game's encoder on a picture with repeats.
    uint8_t pixels[300];
    for (int i = 0; i < 300; ++i) pixels[i] = (uint8_t)((i / 3) % 7);
    tImageWriter w;
    fuzzhost::use(nullptr, 0);
    stdImage_InitWriter(&w);
    stdGif_Encode(&w, pixels, sizeof pixels);
    std::string head = "GIF89a";
    // 0x14 by 0x0F is 20 by 15, the 300 pixels encoded above. The explicit length keeps the zero
    // bytes, which would otherwise end the string.
    head += std::string("\x14\x00\x0F\x00\xF7\x00\x00", 7) + dg::samplePalette();
    head += std::string(",\0\0\0\0\x14\0\x0F\0\0", 10);
    seeds.push_back(head + std::string(reinterpret_cast<char*>(w.data), w.size) + ";");
    stdImage_FreeWriter(&w);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    if (tBitmap* bm = stdGif_Load("fuzz.gif", 0, 0)) stdBitmap_Free(bm);
    return 0;
}
