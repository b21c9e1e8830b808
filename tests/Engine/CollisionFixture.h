// Things that move and collide in small levels and in the sample level: the
// templates the collision, physics and path tests share, things made at a
// place, the sounds moves ask for, and frames of the thing update.
#pragma once

#include <string>
#include <vector>

#include "Engine/veskCollision.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskTime.h"
#include "Engine/veskTrackThing.h"
#include "ThingFixture.h"

namespace fake {

// Sounds as "<mode> <thing>" or "stop <mode> <thing>"; "hit <mode> <thing>
// <volume>" for impacts.
inline std::vector<std::string> g_sounds;

inline std::string soundName(int mode) {
    switch (mode) {
    case SOUNDMODE_STARTMOVE:
        return "startmove";
    case SOUNDMODE_STOPMOVE:
        return "stopmove";
    case SOUNDMODE_MOVING:
        return "moving";
    case SOUNDMODE_HITHARD:
        return "hithard";
    case SOUNDMODE_HITMETAL:
        return "hitmetal";
    case SOUNDMODE_HITDAMAGED:
        return "hitdamaged";
    case SOUNDMODE_LANDHURT:
        return "landhurt";
    case SOUNDMODE_LANDHARD:
        return "landhard";
    case SOUNDMODE_LANDMETAL:
        return "landmetal";
    case SOUNDMODE_LANDEARTH:
        return "landearth";
    default:
        return std::to_string(mode);
    }
}

inline void traceSound(tThing* t, int mode, float volume, int play) {
    std::string text = play ? soundName(mode) : "stop " + soundName(mode);
    text += " " + who(t);
    if (mode == SOUNDMODE_HITHARD || mode == SOUNDMODE_HITMETAL) text += " " + num(volume);
    g_sounds.push_back(text);
}

// Templates of the tests, over the static world's "player" and "crate".
inline std::vector<dg::VxlTemplate> movingTemplates() {
    return {
        // A physics ball of unit mass that bounces.
        templ("ball", "none",
              "type=debris collide=1 move=physics size=0.2 movesize=0.2 mass=1 physflags=0x20"),
        // The same without bouncing, and a heavier thing of its kind.
        templ("lump", "none",
              "type=debris collide=1 move=physics size=0.2 movesize=0.2 mass=1 physflags=0x0"),
        templ("post", "none", "type=cog collide=1 size=0.3 movesize=0.3"),
        templ("gem", "none", "type=item collide=1 size=0.1 movesize=0.1"),
        templ("bolt", "none", "type=weapon collide=1 size=0.1 movesize=0.1"),
        // A path thing with a class script.
        templ("door", "none",
              "type=cog collide=1 move=path size=0.3 movesize=0.3 thingflags=0x400 cog=door.cog"),
        templ("block", "none",
              "type=cog collide=1 move=physics size=0.25 movesize=0.25 mass=40 physflags=0x1"),
    };
}

class CollisionTest : public ThingTest {
protected:
    void SetUp() override {
        ThingTest::SetUp();
        g_sounds.clear();
        veskCollision_SetSoundTrace(traceSound);
        // Moves and the bounce read the frame's length.
        veskTime_ForceDelta(20);
    }
    void TearDown() override {
        veskCollision_SetSoundTrace(nullptr);
        ThingTest::TearDown();
    }
    // Two rooms (west 0..4, east 4..8, y 0..4, z 0..3, a doorway y 1..3
    // and z 0..2 between them) with the moving templates.
    tWorld* loadRooms(dg::VxlFile f = twoRooms()) {
        f.templates = movingTemplates();
        f.thingCapacity = 64;
        tWorld* w = load(f);
        EXPECT_NE(w, nullptr) << testSinks().error;
        return w;
    }
    tThing* make(const char* name, tSector* sector, tVector3 pos,
                 const tMatrix34& orient = gfxMatrix_identity) {
        tThing* t = veskThing_Create(veskTemplate_Find(name), &pos, &orient, sector, nullptr);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    // Frames of the thing update of the given length.
    void frames(int n, uint32_t ms = 20) {
        for (int i = 0; i < n; ++i) {
            veskTime_ForceDelta(ms);
            ++veskMain_frameCount;
            veskThing_TickAll(veskTime_frameSecs, veskTime_frameMs);
        }
    }
};

inline float dist(const tVector3& a, const tVector3& b) {
    tVector3 d = {a.x - b.x, a.y - b.y, a.z - b.z};
    return gfxVector_Len3(&d);
}

} // namespace fake
