// The state messages on the sample level: builders write the bytes of the
// message tables, what a handler takes a builder writes again, and handlers
// refuse bodies that do not match their layouts or name what is not there.
#include <cmath>
#include <functional>

#include "Cog/veskCog.h"
#include "Engine/veskCamera.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "General/stdPalEffects.h"
#include "Render/gfxMaterial.h"
#include "SaveFixture.h"
#include "dgNetMsg.h"

namespace {

using play::SaveTest;

class SyncTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        if (HasFatalFailure()) return;
        // File mode without a file: builders fill the shared record only.
        veskNetMsg_SetMode(NETMSG_MODE_FILE);
    }
    void TearDown() override {
        veskNetMsg_SetMode(0);
        veskPlayer_values.multiplayer = veskPlayer_values.isHost = 0;
        veskNetMsg_hostId = 0;
        SaveTest::TearDown();
    }
    static std::string built() {
        return std::string((const char*)veskNetMsg_msg.data, veskNetMsg_msg.length);
    }
    // The body handled as a record of the id from `sender` (0: a save).
    static int handle(uint16_t id, const std::string& body, int sender = 0) {
        tNetMsg& m = veskNetMsg_msg;
        m.id = id;
        m.sequence = 0;
        m.sender = sender;
        m.length = (uint32_t)body.size();
        memcpy(m.data, body.data(), body.size());
        return veskNetMsg_Dispatch(&m);
    }
    static tSurface* surface(int i) { return &veskWorld_pCurWorld->surfaces[i]; }
    static tSector* sector(int i) { return &veskWorld_pCurWorld->sectors[i]; }
};

dg::Vec3 v3(const tVector3& v) {
    return {v.x, v.y, v.z};
}

// Builders against the project's writer: a surface, a sector with its
// thrust, the player's position (a physics thing on the floor: no angular
// velocity; a player: its head pitch) and a timer.
TEST_F(SyncTest, BuildersWriteTheTables) {
    tSurface* s = surface(3);
    veskSync_SendSurface(s, -1, NETMSG_MODE_ALL);
    EXPECT_EQ(built(), dg::netSurface({.index = 3,
                                       .flags = s->flags,
                                       .material = s->face.material ? s->face.material->index : -1,
                                       .cel = (int16_t)s->face.cel,
                                       .u = s->face.texOffset.x,
                                       .v = s->face.texOffset.y,
                                       .extraLight = s->face.extraLight,
                                       .faceFlags = s->face.flags,
                                       .geometry = s->face.geometryMode,
                                       .lighting = s->face.lightingMode,
                                       .texture = s->face.textureMode,
                                       .adjoin = s->adjoin != nullptr,
                                       .adjoinFlags = s->adjoin ? s->adjoin->flags : 0}));

    tSector* sec = sector(2);
    sec->flags |= SECTOR_HAS_THRUST;
    sec->thrust = {1, 2, 3};
    veskSync_SendSector(sec, -1, NETMSG_MODE_ALL);
    EXPECT_EQ(built(), dg::netSector({.index = 2,
                                      .colormap = 0,
                                      .flags = sec->flags,
                                      .ambient = sec->ambientLight,
                                      .extra = sec->extraLight,
                                      .thrust = {1, 2, 3},
                                      .tint = v3(sec->tint)}));

    ASSERT_EQ(player->moveType, MOVE_PHYSICS);
    ASSERT_NE(player->attachFlags, 0u);
    tVector3 angles;
    gfxMatrix_ExtractAngles(&player->orient, &angles);
    veskSync_SendThingPos(player, -1, 1);
    const std::string pos = built();
    EXPECT_EQ(pos, dg::netThingPos({.thingId = player->thingId,
                                    .attach = (int16_t)player->attachFlags,
                                    .sector = (int16_t)player->sector->index,
                                    .pos = v3(player->pos),
                                    .angles = v3(angles),
                                    .physics = true,
                                    .physFlags = player->moveInfo.physics.flags,
                                    .vel = v3(player->moveInfo.physics.velocity),
                                    .player = true,
                                    .headPitch = player->typeInfo.actor.headAngles.x}));
    EXPECT_EQ(pos.size(), 52u); // 48 and the head pitch, no angular velocity

    const tTimer timer = {veskTime_gameMs + 500, 4, {1, 2, 3, 4}, nullptr};
    veskSync_SendTimer(&timer, -1, NETMSG_MODE_ALL);
    EXPECT_EQ(built(), dg::netTimer(500, {1, 2, 3, 4}, 4));

    // Network-only messages exist in no other mode.
    veskNetMsg_msg.length = 0;
    veskSync_SendCogMessage(-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    EXPECT_EQ(veskNetMsg_msg.length, 0u);
}

// What a handler takes, the builder writes again unchanged: each state
// record of the sample level built, handled and built again.
TEST_F(SyncTest, BuildHandleRoundTrips) {
    frames(40, {DIK_W});
    veskPlayer_AddRGB(20, 0, 0);
    tThing* door = named("door1");
    tThing* brawler = named("brawler1");
    ASSERT_TRUE(door && brawler && brawler->aiBlock);
    struct Case {
        const char* what;
        uint16_t id;
        std::function<void()> build;
    };
    const Case cases[] = {
        // A physics thing blends towards a position it is sent: the door
        // takes it.
        {"thing position", NETMSG_THINGPOS, [&] { veskSync_SendThingPos(door, -1, 1); }},
        {"thing state", NETMSG_THINGSTATE, [&] { veskSync_SendThingState(player, -1, 0xFF); }},
        {"full player", NETMSG_THINGFULL, [&] { veskSync_SendThingFull(player, -1, 0xFF); }},
        {"full door", NETMSG_THINGFULL, [&] { veskSync_SendThingFull(door, -1, 0xFF); }},
        {"surface", NETMSG_SURFACE, [&] { veskSync_SendSurface(surface(5), -1, 0xFF); }},
        {"sector", NETMSG_SECTOR, [&] { veskSync_SendSector(sector(1), -1, 0xFF); }},
        {"sector flags", NETMSG_SECTORFLAGS,
         [&] { veskSync_SendSectorFlags(sector(1), -1, 0xFF); }},
        {"inventory", NETMSG_INVENTORY, [&] { veskSync_SendInventory(player, 1, -1, 0xFF); }},
        {"puppet tracks", NETMSG_PUPPETTRACKS,
         [&] { veskSync_SendPuppetTracks(brawler, -1, 0xFF); }},
        {"cameras", NETMSG_CAMERAS, [&] { veskSync_SendCameras(-1, 0xFF); }},
        {"palette effects", NETMSG_PALEFFECTS, [&] { veskSync_SendPalEffects(-1, 0xFF); }},
        {"world globals", NETMSG_WORLDGLOBALS, [&] { veskSync_SendWorldGlobals(-1, 0xFF); }},
        {"cog state", NETMSG_COGSTATE,
         [&] { veskSync_SendCogState(&veskWorld_pCurWorld->cogs[0], -1, 0xFF); }},
        {"AI state", NETMSG_AISTATE, [&] { veskSync_SendAIState(brawler->aiBlock, -1, 0xFF); }},
        {"attachment", NETMSG_ATTACH, [&] { veskSync_SendAttachment(player, -1, 0xFF, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        veskNetMsg_msg.length = 0;
        c.build();
        const std::string first = built();
        ASSERT_FALSE(first.empty());
        ASSERT_EQ(veskNetMsg_msg.id, c.id);
        EXPECT_EQ(handle(c.id, first), 1) << testSinks().error;
        c.build();
        std::string expected = first;
        // Taken palette effects are marked for a rebuild: all four change
        // flags set.
        if (c.id == NETMSG_PALEFFECTS) expected.replace(2, 4, "\x01\x01\x01\x01");
        EXPECT_EQ(built(), expected);
    }
}

// Bodies that do not match their layouts, counts past the bytes left,
// indices outside their tables and values outside their ranges are
// refused; the edges of the ranges pass.
TEST_F(SyncTest, HandlersRefuseWhatDoesNotFit) {
    const int32_t pid = player->thingId;
    tThing* crate = named("crate1");
    ASSERT_NE(crate, nullptr);
    const float nan = std::nanf("");
    auto state = [&](auto change) {
        dg::NetThingState m{.thingId = pid,
                            .sector = (int16_t)player->sector->index,
                            .pos = v3(player->pos),
                            .flags = player->flags,
                            .puppet = player->puppetClass != nullptr,
                            .typeFlagsPresent = true,
                            .physics = true};
        change(m);
        return dg::netThingState(m);
    };
    auto sectorBody = [](auto change) {
        dg::NetSector m{.index = 1, .ambient = 0.5f};
        change(m);
        return dg::netSector(m);
    };
    struct Case {
        const char* what;
        uint16_t id;
        std::string body;
        int result;
    };
    const Case cases[] = {
        {"a state as it is", NETMSG_THINGSTATE, state([](auto&) {}), 1},
        {"a state with a byte more", NETMSG_THINGSTATE, state([](auto&) {}) + '\0', 0},
        {"a state a byte short", NETMSG_THINGSTATE, state([](auto&) {}).substr(1), 0},
        {"collide type 4", NETMSG_THINGSTATE, state([](auto& m) { m.collide = 4; }), 0},
        {"geometry mode 5", NETMSG_THINGSTATE, state([](auto& m) { m.geometry = 5; }), 0},
        {"a position not a number", NETMSG_THINGSTATE, state([&](auto& m) { m.pos[0] = nan; }), 0},
        {"a state in no sector", NETMSG_THINGSTATE, state([](auto& m) { m.sector = 999; }), 0},
        {"a sector as it is", NETMSG_SECTOR, sectorBody([](auto&) {}), 1},
        {"a colormap past the table", NETMSG_SECTOR, sectorBody([](auto& m) { m.colormap = 9; }),
         0},
        {"a sector past the table", NETMSG_SECTOR, sectorBody([](auto& m) { m.index = 999; }), 0},
        {"a light not a number", NETMSG_SECTOR, sectorBody([&](auto& m) { m.ambient = nan; }), 0},
        {"a sector of the static world", NETMSG_SECTORFLAGS, dg::netSectorFlags(-32768, 0), 0},
        {"surface modes at their edges", NETMSG_SURFACE,
         dg::netSurface({.index = 5, .geometry = 4, .lighting = 3, .texture = 1}), 1},
        {"geometry mode 5", NETMSG_SURFACE, dg::netSurface({.index = 5, .geometry = 5}), 0},
        {"lighting mode 4", NETMSG_SURFACE, dg::netSurface({.index = 5, .lighting = 4}), 0},
        {"texture mode 2", NETMSG_SURFACE, dg::netSurface({.index = 5, .texture = 2}), 0},
        {"a surface past the table", NETMSG_SURFACE, dg::netSurface({.index = 30000}), 0},
        {"timer task 5", NETMSG_TIMER, dg::netTimer(10, {}, 5), 1},
        {"timer task 6", NETMSG_TIMER, dg::netTimer(10, {}, 6), 0},
        {"timer task -1", NETMSG_TIMER, dg::netTimer(10, {}, -1), 0},
        {"bin 199", NETMSG_INVENTORY, dg::netInventory((int16_t)player->index, 199, 1), 1},
        {"bin 200", NETMSG_INVENTORY, dg::netInventory((int16_t)player->index, 200, 1), 0},
        {"bins of a crate", NETMSG_INVENTORY, dg::netInventory((int16_t)crate->index, 1, 1), 0},
        {"camera slot 6", NETMSG_CAMERAS, dg::netCameras({.current = 6}), 1},
        {"camera slot 3", NETMSG_CAMERAS, dg::netCameras({.current = 3}), 0},
        {"camera slot 7", NETMSG_CAMERAS, dg::netCameras({.current = 7}), 0},
        {"effect handle 32", NETMSG_CAMERAS, dg::netCameras({.tint = 32}), 0},
        {"a focus that is no thing", NETMSG_CAMERAS,
         dg::netCameras({.primary = {9999, -1, -1, -1, -1, -1, -1}}), 0},
        {"a model name without an end", NETMSG_SETMODEL, dg::netSetModel(pid, std::string(32, 'm')),
         0},
        {"a model name with a folder", NETMSG_SETMODEL, dg::netSetModel(pid, "..\\x.3do"), 0},
        {"a free slot past the array", NETMSG_THINGFULL, dg::netThingFullFree(32000), 0},
        {"thing type 12", NETMSG_THINGFULL, std::string("\x01\x00\x0c\x00", 4), 0},
        {"a destroy of nothing", NETMSG_DESTROYTHING, dg::netDestroy(0x7FFF0000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handle(c.id, c.body), c.result);
    }
}

// Backpacks: a count past sixteen or past the bytes left, or a bin outside
// the table, is refused; an empty backpack still carries its count.
TEST_F(SyncTest, BackpackPairs) {
    tThing* medkit = nullptr;
    const tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; i <= w->lastThing && !medkit; ++i)
        if (w->things[i].type == THING_ITEM) medkit = &w->things[i];
    ASSERT_NE(medkit, nullptr);
    medkit->typeInfo.item.typeFlags |= ITEM_BACKPACK;
    medkit->typeInfo.item.numPairs = 0;
    veskSync_SendThingState(medkit, -1, 0xFF);
    const std::string empty = built();
    auto body = [&](int16_t n, int pairs, int16_t bin = 3) {
        std::string b =
            empty.substr(0, empty.size() - 2 - (medkit->moveType == MOVE_PHYSICS ? 4 : 0));
        b += std::string((const char*)&n, 2);
        for (int i = 0; i < pairs; ++i) {
            const float v = 1.0f;
            b += std::string((const char*)&bin, 2) + std::string((const char*)&v, 4);
        }
        if (medkit->moveType == MOVE_PHYSICS) b += empty.substr(empty.size() - 4);
        return b;
    };
    EXPECT_EQ(body(0, 0), empty); // the count of 0 is there
    EXPECT_EQ(handle(NETMSG_THINGSTATE, body(0, 0)), 1);
    EXPECT_EQ(handle(NETMSG_THINGSTATE, body(16, 16)), 1);
    EXPECT_EQ(medkit->typeInfo.item.numPairs, 16);
    EXPECT_EQ(handle(NETMSG_THINGSTATE, body(17, 17)), 0);
    EXPECT_EQ(handle(NETMSG_THINGSTATE, body(3, 2)), 0);
    EXPECT_EQ(handle(NETMSG_THINGSTATE, body(1, 1, 200)), 0);
    EXPECT_EQ(medkit->typeInfo.item.numPairs, 16);
}

// Counts of the AI state and the cog state against the bytes left and the
// tables they index.
TEST_F(SyncTest, AIAndCogStateCounts) {
    tThing* brawler = named("brawler1");
    ASSERT_TRUE(brawler && brawler->aiBlock);
    const int k = brawler->aiBlock->aiClass->numInstincts;
    const int16_t cls = (int16_t)(brawler->aiBlock->aiClass - veskWorld_pCurWorld->aiClasses);
    auto ai = [&](int kk, uint32_t c, size_t points) {
        return dg::netAIState({.thing = (int16_t)brawler->index,
                               .aiClass = cls,
                               .k = kk,
                               .pathCount = c,
                               .points = std::vector<dg::Vec3>(points)});
    };
    EXPECT_EQ(handle(NETMSG_AISTATE, ai(k, 2, 2)), 1);
    EXPECT_EQ(brawler->aiBlock->numPathPoints, 2u);
    EXPECT_EQ(handle(NETMSG_AISTATE, ai(k, 0, 0)), 1);
    EXPECT_EQ(brawler->aiBlock->pathPoints, nullptr);
    EXPECT_EQ(handle(NETMSG_AISTATE, ai(k + 1, 0, 0)), 0);
    EXPECT_EQ(handle(NETMSG_AISTATE, ai(k, 0x40000000, 1)), 0);
    EXPECT_EQ(handle(NETMSG_AISTATE, ai(k, 3, 2)), 0);

    // A cog: one type byte for each of its symbols, types 2 to 5, and a pc
    // inside its code.
    tCog* cog = &veskWorld_pCurWorld->cogs[0];
    const int n = cog->symbols->count;
    auto cogBody = [&](int32_t run, int32_t pc, int types, uint8_t bad) {
        dg::NetCogState m{.index = cog->index, .runState = run};
        m.running[1] = pc;
        for (int i = 0; i < types; ++i) {
            const tCogValue& v = cog->symbols->symbols[i].value;
            m.types.push_back(i == 0 && bad ? bad : (uint8_t)v.type);
            if (v.type == COGVALUE_STRING) continue;
            m.values.push_back(v.type == COGVALUE_VECTOR
                                   ? std::vector<int32_t>{v.words[0], v.words[1], v.words[2]}
                                   : std::vector<int32_t>{v.words[0]});
        }
        return dg::netCogState(m);
    };
    ASSERT_GT(n, 0);
    EXPECT_EQ(handle(NETMSG_COGSTATE, cogBody(0, 0, n, 0)), 1);
    EXPECT_EQ(handle(NETMSG_COGSTATE, cogBody(1, 0, n, 0)), 1);
    EXPECT_EQ(handle(NETMSG_COGSTATE, cogBody(1, cog->script->codeLength, n, 0)), 0);
    EXPECT_EQ(handle(NETMSG_COGSTATE, cogBody(1, -1, n, 0)), 0);
    EXPECT_EQ(handle(NETMSG_COGSTATE, cogBody(0, 0, n - 1, 0)), 0);
    EXPECT_EQ(handle(NETMSG_COGSTATE, cogBody(0, 0, n, 1)), 0);
    EXPECT_EQ(cog->runState, 1);
}

// Edge cases of the world messages: a cel past its material's becomes -1;
// clearing the closed flag opens the sector's adjoins; fields of view
// outside 5..179 arrive as 90; a free slot releases what was there.
TEST_F(SyncTest, WorldEdges) {
    tSurface* s = surface(5);
    tMaterial* m = s->face.material;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(
        handle(NETMSG_SURFACE,
               dg::netSurface({.index = 5, .material = m->index, .cel = (int16_t)m->numCels})),
        1);
    EXPECT_EQ(s->face.cel, -1);

    tSector* sec = sector(1);
    ASSERT_EQ(handle(NETMSG_SECTORFLAGS, dg::netSectorFlags(1, SECTOR_ADJOINS_CLOSED)), 1);
    EXPECT_NE(sec->flags & SECTOR_ADJOINS_CLOSED, 0u);
    ASSERT_EQ(handle(NETMSG_SECTORFLAGS, dg::netSectorFlags(1, 0)), 1);
    EXPECT_EQ(sec->flags & SECTOR_ADJOINS_CLOSED, 0u);

    dg::NetCameras cams;
    cams.fov = {4, 180, 5, 90, 179, 90, 90};
    ASSERT_EQ(handle(NETMSG_CAMERAS, dg::netCameras(cams)), 1);
    EXPECT_FLOAT_EQ(veskCamera_aSlots[0].fov, 90.0f);
    EXPECT_FLOAT_EQ(veskCamera_aSlots[1].fov, 90.0f);
    EXPECT_FLOAT_EQ(veskCamera_aSlots[2].fov, 5.0f);
    EXPECT_FLOAT_EQ(veskCamera_aSlots[4].fov, 179.0f);

    tThing* crate = named("crate1");
    ASSERT_NE(crate, nullptr);
    const int index = (int)crate->index;
    ASSERT_EQ(handle(NETMSG_THINGFULL, dg::netThingFullFree((int16_t)index)), 1);
    EXPECT_EQ(veskWorld_pCurWorld->things[index].type, THING_FREE);
}

// A full description fills its slot for good: the next thing made takes
// another slot, and a camera naming a released thing names none.
TEST_F(SyncTest, FullDescriptionTakesItsSlot) {
    tThing* crate = named("crate1");
    ASSERT_NE(crate, nullptr);
    const int index = (int)crate->index;
    veskSync_SendThingFull(crate, -1, 0xFF);
    const std::string body = built();
    ASSERT_EQ(handle(NETMSG_THINGFULL, dg::netThingFullFree((int16_t)index)), 1);
    ASSERT_EQ(handle(NETMSG_THINGFULL, body), 1);
    ASSERT_NE(veskWorld_pCurWorld->things[index].type, THING_FREE);
    tThing* made = veskThing_Create(veskTemplate_Find("crate"), &player->pos, &player->orient,
                                    player->sector, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE((int)made->index, index);

    veskCamera_aSlots[2].primaryFocus = made;
    veskThing_Free(made);
    veskSync_SendCameras(-1, 0xFF);
    EXPECT_EQ(handle(NETMSG_CAMERAS, built()), 1);
    EXPECT_EQ(veskCamera_aSlots[2].primaryFocus, nullptr);
}

// A full description may name a type whose block the template does not
// fill (a player of an actor template, a corpse): the block of another kind
// is read afresh, so that a particle thing of an explosion template takes no
// pointer from the explosion's numbers, and an actor of a particle template
// no weapon.
TEST_F(SyncTest, FullDescriptionOfAnotherTypeBlockStartsItAfresh) {
    struct Case {
        const char* templ;
        int16_t type;
        int cut; // bytes of the template type's own part
    };
    const Case cases[] = {{"blast", THING_PARTICLE, 4}, {"embers", THING_ITEM, 0}};
    for (const Case& c : cases) {
        tThing* made = veskThing_Create(veskTemplate_Find(c.templ), &player->pos, &player->orient,
                                        player->sector, nullptr);
        ASSERT_NE(made, nullptr) << c.templ;
        veskSync_SendThingFull(made, -1, 0xFF);
        std::string body = built();
        body.resize(body.size() - (size_t)c.cut);
        memcpy(&body[2], &c.type, 2);
        ASSERT_EQ(handle(NETMSG_THINGFULL, body), 1) << c.templ;
        const tThing& t = veskWorld_pCurWorld->things[made->index];
        EXPECT_EQ(t.type, c.type) << c.templ;
        if (c.type == THING_PARTICLE) {
            EXPECT_EQ(t.typeInfo.particle.material, nullptr);
            EXPECT_EQ(t.typeInfo.particle.count, 0);
        } else {
            // The item's start sets its spawn place; the rest is its own.
            EXPECT_EQ(t.typeInfo.item.typeFlags, 0u);
            EXPECT_EQ(t.typeInfo.item.numPairs, 0);
            EXPECT_EQ(t.typeInfo.item.respawn, 0.0f);
        }
        veskThing_Free(&veskWorld_pCurWorld->things[made->index]);
    }
}

// Over the network: damage and item grants only from the host; a death
// only of the sender's own player (or from the host); a client creates,
// fires and destroys only things of its own slot.
TEST_F(SyncTest, SendersOverTheNetwork) {
    veskPlayer_values.multiplayer = 1;
    veskPlayer_values.numSlots = 2;
    veskNetMsg_hostId = 100;
    veskPlayer_aSlots[1].netId = 200; // a client in slot 1, the player its thing
    veskPlayer_aSlots[1].thing = player;
    const int host = 100, client = 200, stranger = 300;
    tThing* crate = named("crate1");
    ASSERT_NE(crate, nullptr);
    const int32_t own = (2 << 16) | 5, other = (3 << 16) | 5;
    const int16_t boltTemplate = (int16_t)veskTemplate_Find("bolt")->index;
    auto fire = [&](int32_t id, const tThing* shooter = nullptr) {
        return dg::netFire({.shooter = (shooter ? shooter : player)->thingId,
                            .templ = boltTemplate,
                            .pos = v3(player->pos),
                            .projectile = id});
    };
    struct Case {
        const char* what;
        uint16_t id;
        std::string body;
        int sender;
        int result;
    };
    const Case cases[] = {
        {"damage from a client", NETMSG_DAMAGE, dg::netDamage(crate->thingId, -1, 1, 1), client, 0},
        {"damage from the host", NETMSG_DAMAGE, dg::netDamage(crate->thingId, -1, 1, 1), host, 1},
        {"a grant from a client", NETMSG_TAKEITEM2, dg::netTakeItem(crate->thingId, -1), client, 0},
        {"another's death", NETMSG_DEATH, dg::netDeath(player->thingId, -1, 1), stranger, 0},
        {"a fire of another slot's id", NETMSG_FIREPROJECTILE, fire(other), client, 0},
        {"a fire by a thing not its own", NETMSG_FIREPROJECTILE, fire(own, crate), client, 0},
        {"a fire of its own", NETMSG_FIREPROJECTILE, fire(own), client, 1},
        {"a level thing destroyed by a client", NETMSG_DESTROYTHING, dg::netDestroy(crate->thingId),
         client, 0},
        {"a creation of another slot's id", NETMSG_CREATETHING,
         dg::netCreate({.templ = boltTemplate,
                        .sector = (int32_t)player->sector->index,
                        .pos = v3(player->pos),
                        .newId = other}),
         client, 0},
        {"a level thing destroyed by the host", NETMSG_DESTROYTHING, dg::netDestroy(crate->thingId),
         host, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(handle(c.id, c.body, c.sender), c.result);
    }
    EXPECT_NE(veskThing_GetById(own), nullptr);
    EXPECT_TRUE(veskThing_GetById(own)->flags & THINGF_REMOTE);
    veskPlayer_aSlots[1].netId = 0;
    veskPlayer_aSlots[1].thing = nullptr;
    veskPlayer_values.numSlots = 1;
}

} // namespace
