// Multiplayer characters ".mpc" and personalities ".per".
//
// A character file is scrambled text: every byte from 0x20 up is changed as
// it is written. A running state byte starts at 0x6B plus the bytes of the
// file's base name in upper case; a byte c becomes x = c ^ (state & 0xF),
// whose low four bits then move by the state shifted right arithmetically
// by 3 (as a signed byte), and the state grows by c. Line ends pass plain.
// The file's scramble byte, combined (exclusive or) with the bin number of
// every "bin:" line, is FNV-1a over its lower-cased base name folded to 8
// bits; (byte mod 8) + 1 filler lines for bins 0, 1, ... follow the force
// powers 19..39.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dg {

struct CharacterFile {
    int version = 2;
    std::string model = "figure.3do", soundClass = "player.snd", sideMat = "bladeside.mat",
                tipMat = "bladetip.mat";
    int personality = 1;
    float powers[21] = {};           // bins 19..39
    std::vector<float> fillerValues; // for bins 0, 1, ...; missing ones are 0
    float stars = 0.0f;
    // Broken files: a bin line whose number is off by this (the bin given).
    int tamperBin = -1, tamperBy = 0;
    bool scrambled = true;
};

// The scramble byte of a file name (any folders before it are ignored).
uint8_t characterScrambleValue(const std::string& fileName);
// The text, plain, as it is before scrambling for the file name.
std::string characterPlainText(const CharacterFile& c, const std::string& fileName);
std::string scrambleText(const std::string& text, const std::string& fileName);
int writeCharacter(const std::string& path, const CharacterFile& c);

struct PersonalityFile {
    int version = 2;
    std::vector<std::pair<int, float>> params; // "param N: V" in order
    std::vector<std::string> extraLines;       // after the parameters, as they stand
};

std::string personalityText(const PersonalityFile& p);
int writePersonality(const std::string& path, const PersonalityFile& p);
// The five sample personalities "single", "zarn", "bounty", "scout" and
// "soldier" of "misc/per": the bin maxima pairs and the powers' starting
// values each plays with.
std::vector<std::pair<std::string, PersonalityFile>> samplePersonalities();

} // namespace dg
