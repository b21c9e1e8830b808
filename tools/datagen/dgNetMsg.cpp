/*
 * Packs message structs and plain arguments into byte strings, field by field, through a fresh
 * Bytes buffer that take() hands back. The order and width of the writes are the format, so
 * swapping two of them or widening an i16 shifts everything after it. Optional groups depend on a
 * bool that is not itself written, or on a written value such as a flag word. Some counts are
 * written as given, so a test can build a body whose count and contents disagree.
 */
#include "dgNetMsg.h"

#include "dgBytes.h"

namespace dg {

namespace {

void vec(Bytes& b, const Vec3& v) {
    b.f32(v[0]).f32(v[1]).f32(v[2]);
}

} // namespace

std::string netDatagram(uint16_t id, uint16_t sequence, const std::string& body) {
    Bytes b;
    b.u16(id).u16(sequence).raw(body);
    return b.take();
}

// 32 bytes at the least; physics adds 16, or 28 when attach is 0, and a player's pitch adds 4, so
// an unattached player with physics takes 64. The bools are not written, so a reader must know
// from elsewhere which groups are there.
std::string netThingPos(const NetThingPos& m) {
    Bytes b;
    b.i32(m.thingId).i16(m.attach).i16(m.sector);
    vec(b, m.pos);
    vec(b, m.angles);
    if (m.physics) {
        b.u32(m.physFlags);
        vec(b, m.vel);
        if (!m.attach) vec(b, m.angVel);
    }
    if (m.player) b.f32(m.headPitch);
    return b.take();
}

std::string netThingState(const NetThingState& m) {
    Bytes b;
    b.i32(m.thingId).u32(m.gameFlags).i32(m.lifetime).i16(m.sector).i16(m.collide);
    vec(b, m.pos);
    b.u32(m.flags).i32(m.geometry);
    if (m.puppet) b.i16(m.armed).i16(m.move);
    b.f32(m.light);
    if (m.typeFlagsPresent) b.u32(m.typeFlags);
    if (m.backpack) {
        // The count is numPairs as given, not pairs.size(), so a body can announce 3 pairs and
        // hold 1.
        b.i16(m.numPairs);
        for (const auto& [bin, value] : m.pairs) b.i16(bin).f32(value);
    }
    if (m.physics) b.u32(m.physFlags);
    return b.take();
}

std::string netSurface(const NetSurface& m) {
    Bytes b;
    b.i16(m.index).u32(m.flags).i32(m.material).i16(m.cel).f32(m.u).f32(m.v).f32(m.extraLight);
    b.u32(m.faceFlags).i32(m.geometry).i32(m.lighting).i32(m.texture);
    if (m.adjoin) b.u32(m.adjoinFlags);
    return b.take();
}

std::string netSector(const NetSector& m) {
    Bytes b;
    b.i16(m.index).i16(m.colormap).u32(m.flags).f32(m.ambient).f32(m.extra);
    // The bit written in flags also decides the layout: 28 bytes without thrust, 40 with it.
    if (m.flags & 0x8) vec(b, m.thrust);
    vec(b, m.tint);
    return b.take();
}

std::string netSectorFlags(int16_t index, uint32_t flags) {
    Bytes b;
    b.i16(index).u32(flags);
    return b.take();
}

std::string netTimer(uint32_t left, const std::array<uint32_t, 4>& payload, int16_t task) {
    Bytes b;
    b.u32(left);
    for (uint32_t p : payload) b.u32(p);
    b.i16(task);
    return b.take();
}

std::string netInventory(int16_t thing, int16_t bin, float value, uint32_t flags) {
    Bytes b;
    // The reserved word is fixed at 0 and the three times at -1; the caller cannot set them.
    b.i16(thing).i16(bin).f32(value).u32(flags).u32(0).f32(-1).f32(-1).f32(-1);
    return b.take();
}

std::string netCameras(const NetCameras& m) {
    Bytes b;
    b.i16(m.current).i32(m.changed).i32(m.cycle);
    vec(b, m.shakeOffset);
    vec(b, m.shakeAngles);
    b.f32(m.offsetRate).f32(m.angleRate);
    for (int i = 0; i < 7; ++i) b.i32(m.primary[i]).i32(m.secondary[i]).f32(m.fov[i]);
    b.i16(m.tint).i16(m.flash);
    return b.take();
}

std::string netCogMessage(const NetCogMessage& m) {
    Bytes b;
    b.i32(m.linkId).i16(m.cog).u8(m.senderType).u8(m.sourceType).i32(m.sender).i32(m.source);
    b.i16(m.message);
    for (float p : m.params) b.f32(p);
    return b.take();
}

std::string netCogState(const NetCogState& m) {
    Bytes b;
    b.i32(m.index).i32(m.runState).u32(m.flags);
    // With runState 0 the seven running words are left out. Further down, all types come before
    // all values and no symbol count is written, so the reader must know it beforehand.
    if (m.runState)
        for (int32_t w : m.running) b.i32(w);
    if (m.flags & 0x4) b.u32(m.pulsePeriod).u32(m.nextPulse);
    if (m.flags & 0x8) b.u32(m.timerDue);
    for (uint8_t t : m.types) b.u8(t);
    for (const auto& words : m.values)
        for (int32_t w : words) b.i32(w);
    return b.take();
}

std::string netThingFullFree(int16_t index) {
    Bytes b;
    b.i16(index).i16(0);
    return b.take();
}

std::string netDestroy(int32_t thingId) {
    Bytes b;
    b.i32(thingId);
    return b.take();
}

std::string netDamage(int32_t thing, int32_t attacker, float damage, int16_t cls) {
    Bytes b;
    b.i32(thing).i32(attacker).f32(damage).i16(cls);
    return b.take();
}

std::string netDeath(int32_t thing, int32_t killer, uint8_t kind) {
    Bytes b;
    b.i32(thing).i32(killer).u8(kind);
    return b.take();
}

std::string netTakeItem(int32_t item, int32_t taker) {
    Bytes b;
    b.i32(item).i32(taker);
    return b.take();
}

std::string netSetModel(int32_t thing, const std::string& name32) {
    Bytes b;
    b.i32(thing);
    // A name of 32 characters or more fills the field with its first 32 and leaves no closing
    // zero.
    if (name32.size() >= 32)
        b.raw(name32.data(), 32);
    else
        b.text(name32, 32);
    return b.take();
}

std::string netCreate(const NetCreate& m) {
    Bytes b;
    b.i16(m.templ).i32(m.place);
    // Only place -1 spells out sector, position and facing: the body is then 38 bytes, against 10
    // for other places, plus 4 with a parent.
    if (m.place == -1) {
        b.i32(m.sector);
        vec(b, m.pos);
        vec(b, m.facing);
    }
    b.i32(m.newId);
    if (m.withParent) b.i32(m.parent);
    return b.take();
}

std::string netFire(const NetFire& m) {
    Bytes b;
    b.i32(m.shooter).i16(m.flags).i16(m.templ).i16(m.sound).i16(m.submode);
    vec(b, m.pos);
    vec(b, m.aim);
    b.f32(m.scale).f32(m.advance).i32(m.projectile);
    if (m.withData) b.u32(m.data);
    return b.take();
}

std::string netAIState(const NetAIState& m) {
    Bytes b;
    b.i16(m.thing).i16(m.aiClass).u32(m.mode).u32(m.nextUpdate);
    // Two target tracks, second before target, each an index and 28 zero bytes.
    for (int16_t t : {m.second, m.target}) {
        b.i16(t);
        vec(b, {});
        vec(b, {});
        b.u32(0);
    }
    b.f32(m.speed);
    // The default mode 0x1004 has none of the three bits tested here, so it writes none of these
    // groups.
    if (m.mode & 0x1) vec(b, m.moveTarget);
    if (m.mode & 0x8) vec(b, m.look);
    if (m.mode & 0x800) b.i16(m.fled);
    vec(b, {});
    vec(b, {0, 1, 0});
    for (int i = 0; i < m.k; ++i) b.u32(0).f32(0).f32(0).f32(0).f32(0);
    b.u32(0).u32(0).u32(m.pathCount);
    for (const Vec3& p : m.points) vec(b, p);
    return b.take();
}

namespace {
void wideField(Bytes& b, const std::string& text, size_t chars) {
    // The cast to uint8_t keeps a byte such as 0xE9 at 0x00E9; a signed char would widen to
    // 0xFFE9.
    for (size_t i = 0; i < chars; ++i) b.u16(i < text.size() ? (uint8_t)text[i] : 0);
}
} // namespace

std::string netJoinRequest(const std::string& level, const std::string& name,
                           const std::string& lobby, uint32_t checksum) {
    Bytes b;
    for (size_t i = 0; i < 32; ++i) b.u8(i < level.size() ? (uint8_t)level[i] : 0);
    wideField(b, name, 16);
    wideField(b, lobby, 32);
    b.u32(checksum);
    return b.take();
}

std::string netJoinAccept(int32_t slot, int32_t id, const std::string& name) {
    Bytes b;
    b.i32(slot).i32(id);
    wideField(b, name, 16);
    return b.take();
}

std::string netJoinStatus(uint32_t status, float progress) {
    Bytes b;
    b.u32(status).f32(progress);
    return b.take();
}

std::string netPlayerList(uint32_t gameFlags, uint32_t hostId,
                          const std::vector<NetListEntry>& entries,
                          const std::vector<int16_t>& teams) {
    Bytes b;
    b.u32(gameFlags).u32(hostId).i16((int16_t)entries.size());
    for (const NetListEntry& e : entries) {
        b.u32(e.flags);
        // An entry without 0x4 is just its 4 bytes of flags but still counts in the number above;
        // a full one takes 33.
        if (!(e.flags & 0x4)) continue;
        b.u32(e.id);
        for (size_t i = 0; i < 16; ++i) b.u8(i < e.name.size() ? (uint8_t)e.name[i] : 0);
        b.u8(e.team);
        b.i16(e.kills).i16(e.killed).i16(e.suicides).i16(e.score);
    }
    // Written whatever gameFlags says, so a caller that sets 0x1 has to pass the five scores.
    for (int16_t t : teams) b.i16(t);
    return b.take();
}

std::string netChat(const std::vector<int32_t>& recipients, int32_t sender, const std::string& text,
                    int32_t size) {
    Bytes b;
    b.i16((int16_t)recipients.size());
    for (int32_t r : recipients) b.i32(r);
    // With size -1, "hi" goes out as size 3 and the bytes h, i, 0. A given size of 10 is written
    // as 10, with the two bytes only and no closing zero.
    b.i32(sender).i32(size < 0 ? (int32_t)text.size() + 1 : size);
    b.raw(text);
    if (size < 0) b.u8(0);
    return b.take();
}

std::string netU32(uint32_t v) {
    Bytes b;
    b.u32(v);
    return b.take();
}

std::string netPlayerIds(const std::vector<uint32_t>& ids, int count) {
    Bytes b;
    // The count is one byte, so 300 ids would be announced as 44 while all 300 follow.
    b.u8((uint8_t)(count < 0 ? (int)ids.size() : count));
    for (uint32_t id : ids) b.u32(id);
    return b.take();
}

} // namespace dg
