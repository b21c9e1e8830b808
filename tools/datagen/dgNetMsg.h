// Bodies of the engine's state messages, written field by field from the
// message tables (little-endian, packed), for tests and fuzz seeds; and the
// datagram around a body.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dg {

using Vec3 = std::array<float, 3>;

// id (u16), sequence (u16), body.
std::string netDatagram(uint16_t id, uint16_t sequence, const std::string& body);

struct NetThingPos {
    int32_t thingId = 0;
    int16_t attach = 0, sector = 0;
    Vec3 pos{}, angles{};
    bool physics = false; // flags, velocity and (unattached) angular velocity follow
    uint32_t physFlags = 0;
    Vec3 vel{}, angVel{};
    bool player = false; // head pitch follows
    float headPitch = 0;
};
std::string netThingPos(const NetThingPos& m);

struct NetThingState {
    int32_t thingId = 0;
    uint32_t gameFlags = 0;
    int32_t lifetime = 0;
    int16_t sector = 0, collide = 0;
    Vec3 pos{};
    uint32_t flags = 0;
    int32_t geometry = 4;
    bool puppet = false; // armed and move modes follow
    int16_t armed = 0, move = 0;
    float light = 0;
    bool typeFlagsPresent = false;
    uint32_t typeFlags = 0;
    // An item with the backpack flag: the count as written, then the pairs.
    bool backpack = false;
    int16_t numPairs = 0;
    std::vector<std::pair<int16_t, float>> pairs{};
    bool physics = false;
    uint32_t physFlags = 0;
};
std::string netThingState(const NetThingState& m);

struct NetSurface {
    int16_t index = 0;
    uint32_t flags = 0;
    int32_t material = -1;
    int16_t cel = -1;
    float u = 0, v = 0, extraLight = 0;
    uint32_t faceFlags = 0;
    int32_t geometry = 4, lighting = 3, texture = 1;
    bool adjoin = false;
    uint32_t adjoinFlags = 0;
};
std::string netSurface(const NetSurface& m);

struct NetSector {
    int16_t index = 0, colormap = 0;
    uint32_t flags = 0;
    float ambient = 0, extra = 0;
    Vec3 thrust{}; // with flag 0x8
    Vec3 tint{};
};
std::string netSector(const NetSector& m);
std::string netSectorFlags(int16_t index, uint32_t flags);

// Time left, the four payload words, the task.
std::string netTimer(uint32_t left, const std::array<uint32_t, 4>& payload, int16_t task);
// Thing index, bin, value, flags, reserved, activation, repeat, next.
std::string netInventory(int16_t thing, int16_t bin, float value, uint32_t flags = 1);

struct NetCameras {
    int16_t current = 0;
    int32_t changed = 0, cycle = 0;
    Vec3 shakeOffset{}, shakeAngles{};
    float offsetRate = 0, angleRate = 0;
    std::array<int32_t, 7> primary{-1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 7> secondary{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 7> fov{90, 90, 90, 90, 90, 90, 90};
    int16_t tint = -1, flash = -1;
};
std::string netCameras(const NetCameras& m);

struct NetCogMessage {
    int32_t linkId = 0;
    int16_t cog = -1;
    uint8_t senderType = 0, sourceType = 0;
    int32_t sender = -1, source = -1;
    int16_t message = 0;
    std::array<float, 4> params{};
};
std::string netCogMessage(const NetCogMessage& m);

struct NetCogState {
    int32_t index = 0, runState = 0;
    uint32_t flags = 0;
    std::array<int32_t, 7> running{}; // wait, pc, link, sender, sender type, source, source type
    uint32_t pulsePeriod = 0, nextPulse = 0, timerDue = 0;
    // Per symbol: its type and its words (none for a string, three for a vector).
    std::vector<uint8_t> types{};
    std::vector<std::vector<int32_t>> values{};
};
std::string netCogState(const NetCogState& m);

// A free slot: index and type 0.
std::string netThingFullFree(int16_t index);

std::string netDestroy(int32_t thingId);
std::string netDamage(int32_t thing, int32_t attacker, float damage, int16_t cls);
std::string netDeath(int32_t thing, int32_t killer, uint8_t kind);
std::string netTakeItem(int32_t item, int32_t taker);
std::string netSetModel(int32_t thing, const std::string& name32);

struct NetCreate {
    int16_t templ = 0;
    int32_t place = -1;
    int32_t sector = 0;
    Vec3 pos{}, facing{};
    int32_t newId = 0;
    bool withParent = false;
    int32_t parent = -1;
};
std::string netCreate(const NetCreate& m);

struct NetFire {
    int32_t shooter = 0;
    int16_t flags = 0, templ = 0, sound = -1, submode = -1;
    Vec3 pos{}, aim{1, 0, 0};
    float scale = 1, advance = 0;
    int32_t projectile = 0;
    bool withData = false;
    uint32_t data = 0;
};
std::string netFire(const NetFire& m);

// Actor index, class, mode, update time, two target tracks, speed, the
// optional groups of the mode, home, k instinct states, attack and hold
// times, c path points.
struct NetAIState {
    int16_t thing = 0, aiClass = 0;
    uint32_t mode = 0x1004, nextUpdate = 0;
    int16_t second = -1, target = -1;
    float speed = 0;
    Vec3 moveTarget{}, look{};
    int16_t fled = -1;
    int k = 0;
    uint32_t pathCount = 0; // as written
    std::vector<Vec3> points{};
};
std::string netAIState(const NetAIState& m);

// The join and the multiplayer rules' messages. Names are written as ASCII
// in fields of the given number of characters (16-bit for the wide ones),
// cut and padded with zeros; a name as long as its field has no end.
std::string netJoinRequest(const std::string& level, const std::string& name,
                           const std::string& lobby, uint32_t checksum);
std::string netJoinAccept(int32_t slot, int32_t id, const std::string& name);
std::string netJoinStatus(uint32_t status, float progress);
struct NetListEntry {
    uint32_t flags = 0; // with 0x4 the rest follows
    uint32_t id = 0;
    std::string name; // 16 bytes
    uint8_t team = 0;
    int16_t kills = 0, killed = 0, suicides = 0, score = 0;
};
// With game flag 0x1 the five team scores follow.
std::string netPlayerList(uint32_t gameFlags, uint32_t hostId,
                          const std::vector<NetListEntry>& entries,
                          const std::vector<int16_t>& teams = {});
// Recipients, sender, the size as given (-1: the text's length and its end)
// and the text's bytes as they stand.
std::string netChat(const std::vector<int32_t>& recipients, int32_t sender, const std::string& text,
                    int32_t size = -1);
std::string netU32(uint32_t v); // a ping, its reply, a leave
std::string netPlayerIds(const std::vector<uint32_t>& ids, int count = -1);

} // namespace dg
