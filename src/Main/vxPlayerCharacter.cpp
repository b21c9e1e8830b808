// Multiplayer characters and personalities. A character file is scrambled
// text, so that casual editing of its force powers shows: the bin numbers
// are combined with the file's scramble byte, and a few filler lines whose
// count comes from that byte follow the real ones.
#include <bit>
#include <cstdio>
#include <cstring>

#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Main/vxHudInventory.h"
#include "Main/vxPlayer.h"

// Filled by vxPlayer_LoadPersonality. The force rules in vxPlayerForce.cpp take parameter 100 +
// bin as a power's starting value, and parameters 50 to 59 hold five pairs of bin number and
// maximum.
tPersonality vxPlayer_personality;

namespace {

constexpr int kNameLen = VXPLAYER_CHAR_NAME_SIZE - 1;
constexpr int kFirstForceBin = VXFORCE_BIN_DEFENSE;
constexpr int kLastForceBin = VXFORCE_BIN_LAST_POWER;
constexpr int kNumPairs = 5;
constexpr int kFirstPairParam = 50;
// Mixes the personality parameters into the world checksum.
constexpr uint32_t kChecksumMix = 0x2C1B3C6Du;

constexpr const char* kPersonalities[VXPLAYER_NUM_PERSONALITIES] = {"single", "zarn", "bounty",
                                                                    "scout", "soldier"};

// The character in use, without its force powers, which live in the player's bins. The set field
// turns 1 after vxPlayer_SetCharacter or a successful load and 0 on a reset; while it is 0,
// vxPlayer_GetCharacter hands out only the name.
struct Current {
    int32_t set;
    char16_t name[VXPLAYER_CHAR_NAME_SIZE];
    char model[VXPLAYER_CHAR_NAME_SIZE];
    char soundClass[VXPLAYER_CHAR_NAME_SIZE];
    char sideMat[VXPLAYER_CHAR_NAME_SIZE];
    char tipMat[VXPLAYER_CHAR_NAME_SIZE];
    int32_t personality;
};

Current C;

// The target must hold VXPLAYER_CHAR_NAME_SIZE bytes. A null text gives an empty name, and a
// longer one is cut so that the terminator still fits.
void copyName(char* out, const char* text) {
    size_t n = text ? strnlen(text, kNameLen) : 0;
    if (n) memcpy(out, text, n);
    out[n] = 0;
}

// Filler lines after the real bins: 1 to 8.
int fillerCount(int scramble) {
    // A scramble of 5 gives 6 lines, one of 8 gives 1. Reader and writer both call this, so a
    // change here makes the force part of existing files fail.
    return scramble % 8 + 1;
}

int personalityIndex(int index) {
    return index < 0 || index >= VXPLAYER_NUM_PERSONALITIES ? 0 : index;
}

// The index is used unchecked, so callers pass it through personalityIndex or loop within the
// table. A path that would be cut counts as a failure.
int personalityPath(int index, char* out, int size) {
    return snprintf(out, (size_t)size, "misc\\per\\%s.per", kPersonalities[index]) < size;
}

// "KEY: name" with a plain file name of at most 31 characters; the scan
// takes more, so that a longer name fails instead of being cut.
int readName(const char* format, char* out) {
    // The 63 characters of the callers' %63s and the terminator fill this buffer exactly, so the
    // formats and this size must change together.
    char text[2 * VXPLAYER_CHAR_NAME_SIZE];
    if (!stdConffile_ScanLine(1, format, text)) return 0;
    if (!stdPath_IsPlainName(text, kNameLen)) return 0;
    copyName(out, text);
    return 1;
}

// The order of the lines must match vxPlayer_WriteCharacter. Values go straight into C, so a
// failure part way leaves the fields read before it in place.
int readCharacterLines() {
    int version = 0, personality = 0;
    if (!stdConffile_ScanLine(1, "version %d", &version) || version != VXPLAYER_CHARACTER_VERSION)
        return 0;
    if (!readName("model: %63s", C.model) || !readName("soundclass: %63s", C.soundClass) ||
        !readName("sidemat: %63s", C.sideMat) || !readName("tipmat: %63s", C.tipMat))
        return 0;
    if (!stdConffile_ScanLine(1, "personality: %d", &personality)) return 0;
    C.personality = personalityIndex(personality);
    return 1;
}

int narrowPath(const char16_t* player, const char16_t* character, char* out, int size) {
    char p[VXPLAYER_NAME_SIZE], c[VXPLAYER_CHAR_NAME_SIZE];
    if (!player || !character) return 0;
    stdString_WideToChar(p, player, (int)sizeof p);
    stdString_WideToChar(c, character, (int)sizeof c);
    return vxPlayer_GetCharacterPath(p, c, out, size);
}

} // namespace

const char* vxPlayer_GetPersonalityName(int index) {
    return kPersonalities[personalityIndex(index)];
}

void vxPlayer_SetCharacter(const char16_t* name, const char* model, const char* soundClass,
                           const char* sideMat, const char* tipMat) {
    vxPlayer_SetCharacterName(name);
    copyName(C.model, model);
    copyName(C.soundClass, soundClass);
    copyName(C.sideMat, sideMat);
    copyName(C.tipMat, tipMat);
    C.set = 1;
}

void vxPlayer_SetCharacterName(const char16_t* name) {
    stdString_WideCopy(C.name, VXPLAYER_CHAR_NAME_SIZE, name ? name : u"");
}

void vxPlayer_ResetCharacter(const char16_t* name) {
    // The personality outlives the reset; the four file names and the set flag do not.
    const int32_t personality = C.personality;
    C = Current{};
    C.personality = personality;
    vxPlayer_SetCharacterName(name);
}

// Each output may be null when the caller does not want it. The name is copied even when the
// result is 0.
int vxPlayer_GetCharacter(char16_t* name, char* model, char* soundClass, char* sideMat,
                          char* tipMat) {
    if (name) stdString_WideCopy(name, VXPLAYER_CHAR_NAME_SIZE, C.name);
    if (!C.set) return 0;
    if (model) copyName(model, C.model);
    if (soundClass) copyName(soundClass, C.soundClass);
    if (sideMat) copyName(sideMat, C.sideMat);
    if (tipMat) copyName(tipMat, C.tipMat);
    return 1;
}

int vxPlayer_GetCharacterPersonality() {
    return C.personality;
}

void vxPlayer_SetCharacterPersonality(int personality) {
    C.personality = personalityIndex(personality);
}

// Both names become parts of the path, so each must pass as a plain file name before the path is
// built. A path too long for the buffer gives 0, not a cut one.
int vxPlayer_GetCharacterPath(const char* player, const char* character, char* out, int size) {
    if (!player || !character || !stdPath_IsPlainName(player, VXPLAYER_NAME_SIZE - 1) ||
        !stdPath_IsPlainName(character, kNameLen))
        return 0;
    const int n = snprintf(out, (size_t)size, "player\\%s\\%s.mpc", player, character);
    return n > 0 && n < size;
}

int vxPlayer_LoadCharacter(tPlayerCharacter* out, const char16_t* player, const char16_t* character,
                           int readBins) {
    if (!out || !character) return 0;
    // The name becomes current before the file is tried, so it stays set even when the load fails.
    vxPlayer_SetCharacterName(character);
    stdString_WideCopy(out->name, VXPLAYER_CHAR_NAME_SIZE, character);
    char path[128];
    if (!narrowPath(player, character, path, (int)sizeof path)) return 0;

    // Scrambling is a mode of the shared reader, not of one file: it goes on before the open, and
    // every way out from here must turn it off again, or the next plain file would be read with
    // it.
    stdConffile_SetScramble(1);
    if (!stdConffile_Open(path)) {
        stdConffile_SetScramble(0);
        return 0;
    }
    if (!readCharacterLines()) {
        stdConffile_Close();
        stdConffile_SetScramble(0);
        return 0;
    }
    // The caller's record gets these fields only once all the character lines have been read;
    // until then it holds just the name.
    copyName(out->model, C.model);
    copyName(out->soundClass, C.soundClass);
    copyName(out->sideMat, C.sideMat);
    copyName(out->tipMat, C.tipMat);
    out->personality = C.personality;
    if (readBins) vxPlayer_ReadForcePowers(); // a bad force part keeps the character
    // Read after the force powers, since they may have changed the bin. Without readBins this is
    // the rank the player already had.
    const int rank = stdMath_TruncToInt(veskPlayer_GetBinValue(VXFORCE_BIN_RANK));
    out->rank = rank < 0 ? 0 : rank > VXFORCE_MAX_RANK ? VXFORCE_MAX_RANK : rank;
    stdConffile_Close();
    stdConffile_SetScramble(0);
    // This opens another file through the same reader, so the character file must be closed and
    // the scramble off by now. Its result does not affect the load.
    vxPlayer_LoadPersonality(C.personality);
    C.set = 1;
    return 1;
}

// Needs the character file open with scrambling on and the reader just past the personality line.
// Bins are stored as they are read, so those before a bad line keep their new values.
int vxPlayer_ReadForcePowers() {
    const int scramble = stdConffile_GetScrambleValue();
    if (!stdConffile_ReadLine()) return 0; // "forcepowers:"
    int number = 0;
    float value = 0.0f;
    for (int bin = kFirstForceBin; bin <= kLastForceBin; ++bin) {
        // XOR undoes itself: with a scramble of 5, bin 19 stands in the file as 22, and 22 ^ 5 is
        // 19 again. A number that does not decode to the expected bin ends the read.
        if (!stdConffile_ScanLine(2, "bin: %d value: %f", &number, &value) ||
            (number ^ scramble) != bin)
            return 0;
        // The mark goes with the value because vxPlayer_MarkAvailablePowers needs both. The range
        // also takes in bin 20, between defense and the first power.
        veskPlayer_SetBinValue(bin, value);
        veskPlayer_SetLocalBinMark(bin, 1);
    }
    // With a scramble of 5 the six filler lines carry the numbers 5, 4, 7, 6, 1 and 0. Their
    // values are parsed but not stored.
    for (int i = 0; i < fillerCount(scramble); ++i)
        if (!stdConffile_ScanLine(2, "bin: %d value: %f", &number, &value) ||
            (number ^ scramble) != i)
            return 0;
    if (!stdConffile_ScanLine(1, "spendable stars: %f", &value)) return 0;
    veskPlayer_SetBinValue(VXFORCE_BIN_STARS, value);
    return 1;
}

int vxPlayer_WriteForcePowers() {
    const int scramble = stdConffile_GetScrambleValue();
    if (!stdConffile_WriteString("\nforcepowers:\n")) return 0;
    for (int bin = kFirstForceBin; bin <= kLastForceBin; ++bin)
        if (!stdConffile_Printf("bin: %d value: %f\n", bin ^ scramble, veskPlayer_GetBinValue(bin)))
            return 0;
    // The filler lines carry the values of the bins from 0 up, so they look like the real ones.
    for (int i = 0; i < fillerCount(scramble); ++i)
        if (!stdConffile_Printf("bin: %d value: %f\n", i ^ scramble, veskPlayer_GetBinValue(i)))
            return 0;
    return stdConffile_Printf("spendable stars: %f\n", veskPlayer_GetBinValue(VXFORCE_BIN_STARS));
}

int vxPlayer_WriteCharacter(const char16_t* player, const char16_t* character) {
    char path[128];
    if (!narrowPath(player, character, path, (int)sizeof path)) return 0;
    // The mode must be on before the open, and vxPlayer_WriteForcePowers takes its scramble value
    // from the open file.
    stdConffile_SetScramble(1);
    if (!stdConffile_OpenWrite(path)) {
        stdConffile_SetScramble(0);
        return 0;
    }
    // The chain stops at the first write that fails, and the result tells of it; the file is
    // closed and the mode reset either way.
    const int ok = stdConffile_Printf("version %d\n", VXPLAYER_CHARACTER_VERSION) &&
                   stdConffile_Printf("model: %s\n", C.model) &&
                   stdConffile_Printf("soundclass: %s\n", C.soundClass) &&
                   stdConffile_Printf("sidemat: %s\n", C.sideMat) &&
                   stdConffile_Printf("tipmat: %s\n", C.tipMat) &&
                   stdConffile_Printf("personality: %d\n", C.personality) &&
                   vxPlayer_WriteForcePowers();
    stdConffile_CloseWrite();
    stdConffile_SetScramble(0);
    return ok;
}

int vxPlayer_LoadPersonality(int index) {
    index = personalityIndex(index);
    char path[64];
    if (!personalityPath(index, path, (int)sizeof path) || !stdConffile_Open(path)) return 0;
    int version = 0;
    if (!stdConffile_ScanLine(1, "version %d", &version) ||
        version != VXPLAYER_PERSONALITY_VERSION) {
        stdConffile_Close();
        return 0;
    }
    // Cleared only after the version matched, so a missing or outdated file leaves the former
    // parameters alone. Parameters the file does not name end up 0.
    memset(&vxPlayer_personality, 0, sizeof vxPlayer_personality);
    while (stdConffile_ReadLine()) {
        int n = -1;
        float value = 0.0f;
        if (stdString_Scan(stdConffile_cur.line, "param %d: %f", &n, &value) != 2 || n < 0 ||
            n >= VXPLAYER_NUM_PARAMS) {
            stdConffile_Close();
            return 0;
        }
        vxPlayer_personality.aParams[n] = value;
    }
    stdConffile_Close();
    // Reached only when every line has parsed. The restore comes before the pairs, as the maxima
    // they set have to last.
    vxHudInventory_RestoreMaxima();
    for (int i = 0; i < kNumPairs; ++i) {
        // Pair 2, for example, takes its bin from parameter 54 and its maximum from parameter 55.
        // A bin without a definition is passed over.
        const int bin = stdMath_TruncToInt(vxPlayer_personality.aParams[kFirstPairParam + 2 * i]);
        if (tBinDef* def = veskInventory_GetBinDef(bin))
            def->max = vxPlayer_personality.aParams[kFirstPairParam + 2 * i + 1];
    }
    return 1;
}

// Chains all readable personality files onto the seed. A file that is missing or of another
// version adds nothing, and a bad line ends only its own file, with the lines before it counted.
uint32_t vxPlayer_PersonalityChecksum(uint32_t seed) {
    uint32_t h = seed;
    for (int file = 0; file < VXPLAYER_NUM_PERSONALITIES; ++file) {
        char path[64];
        if (!personalityPath(file, path, (int)sizeof path) || !stdConffile_Open(path)) continue;
        int version = 0;
        if (stdConffile_ScanLine(1, "version %d", &version) &&
            version == VXPLAYER_PERSONALITY_VERSION) {
            // Index + 1 keeps the first file from mixing in a zero, and marks a file even when it
            // has no parameters.
            h = (std::rotl(h, 7) ^ (uint32_t)(file + 1)) * kChecksumMix;
            while (stdConffile_ReadLine()) {
                int n = -1;
                float value = 0.0f;
                if (stdString_Scan(stdConffile_cur.line, "param %d: %f", &n, &value) != 2 ||
                    n < 0 || n >= VXPLAYER_NUM_PARAMS)
                    break;
                // The index, the file and the value's bits, in order.
                const uint32_t term =
                    std::bit_cast<uint32_t>(value) ^ ((uint32_t)n << 8 | (uint32_t)file);
                // The rotation makes the order of lines count: the same parameters in another
                // order give another sum. Parameter 3 of file 2 enters as its value's bits XOR
                // 0x302.
                h = (std::rotl(h, 5) ^ term) * kChecksumMix;
            }
        }
        stdConffile_Close();
    }
    return h;
}

void vxPlayer_LoadLocalCharacter() {
    tPlayerCharacter record{};
    vxPlayer_LoadCharacter(&record, veskPlayer_GetCurrentName(), C.name, 1);
    // Comes after the load, which sets the values and marks that this combines. It runs even when
    // the load failed, on the bins as they then stand.
    vxPlayer_MarkAvailablePowers();
    const int choice = vxPlayer_GetChoice();
    if (choice != 1 && choice != 2) veskPlayer_SetBinValue(VXFORCE_BIN_ALIGNMENT, 0.0f);
}
