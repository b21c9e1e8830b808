/*
 * Turns character and personality records into file text and writes it. A character's text is
 * first built plain, its bin numbers combined with a byte derived from the file name, and is then
 * scrambled with a state that starts from the same name. Both steps drop the folders and ignore
 * case, so a finished file belongs to the base name it was made for. Personalities are written
 * plain.
 */
#include "dgCharacter.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "dgBytes.h"
#include "dgText.h"

namespace dg {

namespace {

std::string baseName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Output past 255 characters is cut, so strings of free length such as the model name are joined
// outside it.
std::string line(const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

} // namespace

uint8_t characterScrambleValue(const std::string& fileName) {
    uint32_t h = 2166136261u;
    for (char c : baseName(fileName)) {
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        h = (h ^ (uint8_t)c) * 16777619u;
    }
    return (uint8_t)(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

std::string scrambleText(const std::string& text, const std::string& fileName) {
    uint8_t state = 0x6B;
    for (char c : baseName(fileName)) state = (uint8_t)(state + (uint8_t)toupper((unsigned char)c));
    std::string out = text;
    for (char& ch : out) {
        const uint8_t c = (uint8_t)ch;
        if (c < 0x20) continue;
        // The state grows by the plain byte, so a reader has to recover c before it can go on.
        // With state 0x6B, c = 0x41 first gives 0x4A, a shift of 13 then makes it 0x47, and the
        // state becomes 0xAC.
        uint8_t x = (uint8_t)(c ^ (state & 0x0F));
        const int shift = (int8_t)state >> 3;
        // Only the low four bits move, so a byte from 0x20 up stays there and cannot turn into a
        // line end.
        x = (uint8_t)((x & 0xF0) | ((x + shift) & 0x0F));
        state = (uint8_t)(state + c);
        ch = (char)x;
    }
    return out;
}

std::string characterPlainText(const CharacterFile& c, const std::string& fileName) {
    const int key = characterScrambleValue(fileName);
    // Tampering is added after the exclusive or: with key 5, bin 19 is written as 22, and a
    // tamperBy of 1 makes it 23, which decodes as 18.
    auto number = [&](int bin) { return (bin ^ key) + (bin == c.tamperBin ? c.tamperBy : 0); };
    std::string t = line("version %d\n", c.version) + "model: " + c.model + "\n" +
                    "soundclass: " + c.soundClass + "\n" + "sidemat: " + c.sideMat + "\n" +
                    "tipmat: " + c.tipMat + "\n" + line("personality: %d\n", c.personality) +
                    "\nforcepowers:\n";
    for (int bin = 19; bin <= 39; ++bin)
        t += line("bin: %d value: %f\n", number(bin), c.powers[bin - 19]);
    // One to eight filler lines: key 13 gives 6, for bins 0 to 5.
    for (int i = 0; i < key % 8 + 1; ++i)
        t += line("bin: %d value: %f\n", number(i),
                  i < (int)c.fillerValues.size() ? c.fillerValues[(size_t)i] : 0.0f);
    return t + line("spendable stars: %f\n", c.stars);
}

int writeCharacter(const std::string& path, const CharacterFile& c) {
    const std::string plain = characterPlainText(c, path);
    return writeFile(path, c.scrambled ? scrambleText(plain, path) : plain);
}

std::string personalityText(const PersonalityFile& p) {
    std::vector<std::string> lines = {"version " + std::to_string(p.version)};
    for (const auto& [n, v] : p.params)
        lines.push_back(line("param %d: %s", n, textNumber(v).c_str()));
    lines.insert(lines.end(), p.extraLines.begin(), p.extraLines.end());
    return textFile(lines);
}

int writePersonality(const std::string& path, const PersonalityFile& p) {
    return writeFile(path, personalityText(p));
}

std::vector<std::pair<std::string, PersonalityFile>> samplePersonalities() {
    // Five {bin, maximum} pairs each (parameters 50..59), then the starting
    // values of powers (parameter 100 + bin).
    struct Kind {
        const char* name;
        float maxima[5][2];
        std::vector<std::pair<int, float>> starts;
    };
    const Kind kinds[] = {
        {"single", {{60, 200}, {13, 200}, {14, 400}, {11, 30}, {12, 500}}, {}},
        {"zarn", {{60, 100}, {13, 200}, {14, 600}, {11, 10}, {12, 300}}, {{21, 1}, {24, 1}}},
        {"bounty", {{60, 250}, {13, 200}, {14, 200}, {11, 50}, {12, 600}}, {{38, 1}}},
        {"scout", {{60, 150}, {13, 300}, {14, 400}, {11, 20}, {12, 400}}, {{22, 1}, {23, 1}}},
        {"soldier", {{60, 300}, {13, 150}, {14, 200}, {11, 40}, {12, 700}}, {{19, 1}}},
    };
    std::vector<std::pair<std::string, PersonalityFile>> out;
    for (const Kind& k : kinds) {
        PersonalityFile p;
        // Pair i takes parameters 50 + 2i and 51 + 2i, so the third pair of "single" becomes 54 =
        // 14 and 55 = 400.
        for (int i = 0; i < 5; ++i) {
            p.params.push_back({50 + 2 * i, k.maxima[i][0]});
            p.params.push_back({51 + 2 * i, k.maxima[i][1]});
        }
        for (const auto& [bin, v] : k.starts) p.params.push_back({100 + bin, v});
        // A few values only scripts read.
        p.params.push_back({0, 1.0f});
        p.params.push_back({1, 0.5f});
        out.push_back({k.name, p});
    }
    return out;
}

} // namespace dg
