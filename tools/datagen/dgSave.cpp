/*
 * Lays out a saved game field by field in a fixed order, padding short lists with zeros and
 * cutting long ones, so that the fields up to the block keep their offsets.
 */
#include "dgSave.h"

#include "dgBytes.h"

namespace dg {

std::string saveBytes(const SaveFile& f) {
    Bytes b;
    // The header adds up to 4 + 128 + 128 + 4 + 4 + 200 * 4 + 256 * 2 = 1580 bytes.
    b.u32(f.version).text(f.episode, 128).text(f.level, 128).f32(f.health).f32(f.maxHealth);
    for (size_t i = 0; i < 200; ++i) b.f32(i < f.bins.size() ? f.bins[i] : 0.0f);
    for (size_t i = 0; i < 256; ++i) b.u16(i < f.description.size() ? f.description[i] : 0);
    b.raw(f.block);
    // A name of 32 bytes or more, such as saveField32() makes, fills the field with no end byte.
    if (f.levelName.size() >= 32)
        b.raw(f.levelName.data(), 32);
    else
        b.text(f.levelName, 32);
    b.u32(f.gameMs);
    for (uint32_t w : f.engine) b.u32(w);
    for (const SaveRecord& r : f.records)
        b.u32(r.tag).u16(r.id).u16(r.sequence).u32((uint32_t)r.data.size()).raw(r.data);
    return b.take();
}

std::string saveField32(const std::string& bytes) {
    std::string s = bytes;
    s.resize(32, 'x');
    return s;
}

} // namespace dg
