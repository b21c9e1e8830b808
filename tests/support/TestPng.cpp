/*
 * Builds PNG files in memory and writes them out in one go. The two public writers lay out rows of
 * bytes, each led by a zero filter byte, and hand them to writePng, which wraps them in a zlib
 * stream and cuts the file into chunks. Each chunk closes with the same testCrc32 that callers can
 * run over drawn pixels.
 */
#include "TestPng.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half: the single byte
// 97 gives a = 98, b = 98 and 0x00620062.
uint32_t adler32(const std::string& data) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void be32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back((char)(v >> (8 * i)));
}

// The length counts the data alone, the CRC covers type and data.
void chunk(std::string& out, const char* type, const std::string& data) {
    be32(out, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, testCrc32(body.data(), body.size()));
}

} // namespace

// The complement on entry undoes the one on return, so passing an earlier result as crc carries on
// over the next bytes.
uint32_t testCrc32(const void* data, size_t size, uint32_t crc) {
    static uint32_t table[256];
    // Entry 0 is 0 even in a finished table, so entry 1 tells whether it is built.
    if (!table[1]) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

// A PNG of the filtered rows (each led by its filter byte) in a zlib stream
// of stored blocks; colour type 3 with the palette, 2 without.
int writePng(const std::string& path, int w, int h, const std::string& raw,
             const uint8_t* palette) {
    std::string z = "\x78\x01";
    // A stored block holds at most 65535 bytes: 100000 become 65535 and 34465. Testing i == 0
    // gives empty input its one final block.
    for (size_t i = 0; i == 0 || i < raw.size(); i += 65535) {
        size_t n = raw.size() - i < 65535 ? raw.size() - i : 65535;
        bool last = i + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((char)(n & 0xFF));
        z.push_back((char)(n >> 8));
        z.push_back((char)(~n & 0xFF));
        z.push_back((char)((~n >> 8) & 0xFF));
        z.append(raw, i, n);
    }
    be32(z, adler32(raw));
    std::string ihdr;
    be32(ihdr, (uint32_t)w);
    be32(ihdr, (uint32_t)h);
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    ihdr +=
        palette ? std::string("\x08\x03\x00\x00\x00", 5) : std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    if (palette) chunk(png, "PLTE", std::string(reinterpret_cast<const char*>(palette), 768));
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    size_t put = fwrite(png.data(), 1, png.size(), f);
    // fclose runs first, so the file is closed even after a short write.
    return fclose(f) == 0 && put == png.size() ? 1 : 0;
}

} // namespace

int testWritePng8(const std::string& path, const uint8_t* pixels, int width, int height, int stride,
                  const uint8_t* palette, int scale) {
    int w = width * scale, h = height * scale;
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        const uint8_t* row = pixels + (size_t)(y / scale) * stride;
        for (int x = 0; x < w; ++x) raw.push_back((char)row[x / scale]);
    }
    return writePng(path, w, h, raw, palette);
}

int testWritePng565(const std::string& path, const uint16_t* pixels, int width, int height,
                    int stride) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint16_t* row = pixels + (size_t)y * stride;
        for (int x = 0; x < width; ++x) {
            const uint16_t p = row[x];
            // Each channel's top bits repeated into the bits it lacks.
            const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // Red 16 becomes 128 | 4 = 132, and 31 becomes 255, so full intensity stays full.
            raw.push_back((char)(r << 3 | r >> 2));
            raw.push_back((char)(g << 2 | g >> 4));
            raw.push_back((char)(b << 3 | b >> 2));
        }
    }
    return writePng(path, width, height, raw, nullptr);
}

std::string testPictureDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "orvane-pictures").string();
    std::error_code ec;
    // With ec a failure does not throw; the path is returned either way.
    std::filesystem::create_directories(dir, ec);
    return dir;
}
