// Saved games and the state message bodies they hold, written byte by byte
// from the format tables (never with the game's own builders), for tests and
// fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dgNetMsg.h"

namespace dg {

// One state record: tag, message id, sequence and body.
struct SaveRecord {
    uint32_t tag;
    uint16_t id;
    uint16_t sequence = 0;
    std::string data;
};

constexpr uint32_t kSaveTagBase = 0xFA000000u;
inline uint32_t saveTag(uint32_t group, uint32_t index) {
    return kSaveTagBase + (group << 16) + index;
}

struct SaveFile {
    uint32_t version = 2006;
    std::string episode;              // 128-byte field
    std::string level = "level1.vxl"; // 128-byte field
    float health = 100.0f, maxHealth = 100.0f;
    std::vector<float> bins; // 200 values, zeros after those given
    std::u16string description = u"sample";
    std::string block;                    // the game layer's block, as given
    std::string levelName = "level1.vxl"; // 32-byte field
    uint32_t gameMs = 1000;
    // mode, submode flags, load flags, debug flags, difficulty, map flags.
    uint32_t engine[6] = {1, 0, 0, 0, 1, 0};
    std::vector<SaveRecord> records;
};

// The 1580-byte header, the block, the level name, the time, the engine
// state and the records.
std::string saveBytes(const SaveFile& f);
// A 32-byte name field holding exactly these 32 bytes (no end).
std::string saveField32(const std::string& bytes);

} // namespace dg
