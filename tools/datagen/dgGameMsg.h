// The game layer's network messages (ids 48 to 60), written from their
// tables: bodies for the tests of the game's builders and handlers and the
// seeds of its fuzz target. A name of 32 characters or more is written as
// its first 32 bytes, without an end, so that tests can write broken ones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dg {

std::string netSaberEnable(uint16_t thingIndex, float damage, float reach, float third);

struct NetSaberInfo {
    uint16_t table = 0, index = 0;
    int32_t thingId = 0, mesh = -1;
    int16_t twinkleMin = 0, twinkleMax = 0;
    float fullLength = 0;
    bool blade = false; // the blade's fields, base radius not 0
    float baseRadius = 0, tipRadius = 0;
    std::string side, tip;
    float length = 0;
    std::array<int32_t, 3> templates = {-1, -1, -1};
    std::array<int16_t, 3> superFlags = {0, 0, 0};
};
std::string netSaberInfo(const NetSaberInfo& m);

struct NetPovTrack {
    uint32_t flags = 0; // 0: a free track, nothing more
    int32_t keyframe = -1;
    uint32_t spare = 0;
    int16_t low = 0, high = 0;
    float speed = 0, weight = 0, time = 0, prevTime = 0;
};
// The tracks only with a view model.
std::string netPovModel(uint32_t record, int32_t model, const std::vector<NetPovTrack>& tracks);
std::string netPovKey(uint16_t thingIndex, uint16_t keyframe, int16_t priority, uint32_t flags);
std::string netHudTarget(int16_t set, int16_t thingIndex, std::array<int16_t, 3> colors);

struct NetBubble {
    int32_t thingId;
    int32_t type;
    float radius2;
};
// `count` below 0: the number of bubbles given.
std::string netBubbles(std::array<float, 3> amplitude, float speed,
                       const std::vector<NetBubble>& bubbles, int16_t inBubble, int32_t type,
                       float dist2, int count = -1);
std::string netText(uint32_t number);
std::string netEndLevel(uint32_t level);

struct NetPlayerModel {
    int32_t thingId = 0;
    std::string model, soundClass, side, tip;
    int16_t value = 0;
};
// Messages 57 and 58 share it.
std::string netPlayerModel(const NetPlayerModel& m);
std::string netWeaponMesh(int32_t thingId, int32_t mesh, int16_t twinkleMin, int16_t twinkleMax);
std::string netSetTeam(int16_t slot, int16_t team, int16_t row);

} // namespace dg
