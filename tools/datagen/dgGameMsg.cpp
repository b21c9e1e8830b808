/*
 * Builds the bodies of the game's network messages as byte strings. Each function appends its
 * values in the order the message holds them and returns the bytes; the message id is not among
 * them. Optional parts are marked by a value inside the body, such as a zero radius or zero flags.
 */
#include "dgGameMsg.h"

#include "dgBytes.h"

namespace dg {

namespace {

// A fixed field of 32 bytes: 31 characters still leave room for an ending zero, 32 or more fill it
// whole.
void name(Bytes& b, const std::string& s) {
    if (s.size() >= 32)
        b.raw(s.data(), 32);
    else
        b.text(s, 32);
}

} // namespace

std::string netSaberEnable(uint16_t thingIndex, float damage, float reach, float third) {
    Bytes b;
    b.u16(thingIndex).f32(damage).f32(reach).f32(third);
    return b.take();
}

// The base radius doubles as the mark for the blade: written as 0, the tip radius, names and
// length are left out. The body is 42 bytes without a blade and 42 + 72 = 114 with one.
std::string netSaberInfo(const NetSaberInfo& m) {
    Bytes b;
    b.u16(m.table).u16(m.index).i32(m.thingId).i32(m.mesh).i16(m.twinkleMin).i16(m.twinkleMax);
    b.f32(m.fullLength).f32(m.blade ? m.baseRadius : 0.0f);
    if (m.blade) {
        b.f32(m.tipRadius);
        name(b, m.side);
        name(b, m.tip);
        b.f32(m.length);
    }
    for (int32_t t : m.templates) b.i32(t);
    for (int16_t f : m.superFlags) b.i16(f);
    return b.take();
}

// No track count is written. A free track takes 4 bytes and a used one 32, so one of each after
// the head makes 8 + 32 + 4 = 44.
std::string netPovModel(uint32_t record, int32_t model, const std::vector<NetPovTrack>& tracks) {
    Bytes b;
    b.u32(record).i32(model);
    for (const NetPovTrack& t : tracks) {
        b.u32(t.flags);
        if (!t.flags) continue;
        b.i32(t.keyframe).u32(t.spare).i16(t.low).i16(t.high);
        b.f32(t.speed).f32(t.weight).f32(t.time).f32(t.prevTime);
    }
    return b.take();
}

std::string netPovKey(uint16_t thingIndex, uint16_t keyframe, int16_t priority, uint32_t flags) {
    Bytes b;
    b.u16(thingIndex).u16(keyframe).i16(priority).u32(flags);
    return b.take();
}

std::string netHudTarget(int16_t set, int16_t thingIndex, std::array<int16_t, 3> colors) {
    Bytes b;
    b.i16(set).i16(thingIndex);
    for (int16_t c : colors) b.i16(c);
    return b.take();
}

// A count given by the caller is written as it stands, whatever follows: 3 with one bubble gives
// the number 3 and a single record.
std::string netBubbles(std::array<float, 3> amplitude, float speed,
                       const std::vector<NetBubble>& bubbles, int16_t inBubble, int32_t type,
                       float dist2, int count) {
    Bytes b;
    b.f32(amplitude[0]).f32(amplitude[1]).f32(amplitude[2]).f32(speed);
    b.i16((int16_t)(count < 0 ? (int)bubbles.size() : count));
    for (const NetBubble& u : bubbles) b.i32(u.thingId).i32(u.type).f32(u.radius2);
    b.i16(inBubble).i32(type).f32(dist2);
    return b.take();
}

std::string netText(uint32_t number) {
    Bytes b;
    b.u32(number);
    return b.take();
}

std::string netEndLevel(uint32_t level) {
    return netText(level);
}

// Always 134 bytes: the id, four names of 32 and the value.
std::string netPlayerModel(const NetPlayerModel& m) {
    Bytes b;
    b.i32(m.thingId);
    name(b, m.model);
    name(b, m.soundClass);
    name(b, m.side);
    name(b, m.tip);
    b.i16(m.value);
    return b.take();
}

std::string netWeaponMesh(int32_t thingId, int32_t mesh, int16_t twinkleMin, int16_t twinkleMax) {
    Bytes b;
    b.i32(thingId).i32(mesh).i16(twinkleMin).i16(twinkleMax);
    return b.take();
}

std::string netSetTeam(int16_t slot, int16_t team, int16_t row) {
    Bytes b;
    b.i16(slot).i16(team).i16(row);
    return b.take();
}

} // namespace dg
