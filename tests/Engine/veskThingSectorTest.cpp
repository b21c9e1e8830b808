// Things in sectors, water and attachment.
#include <string>
#include <vector>

#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "ThingFixture.h"

namespace {

using fake::g_messages;
using fake::templ;
using Strings = std::vector<std::string>;

// Builds the level the tests below share. Sector a is dry and sends messages to scripts, while b
// and c are under water and send none, so a move between those two is silent by itself. The tests
// move and attach things, then compare g_messages with an exact list, which makes the order of the
// messages part of what is checked.
class veskThingSectorTest : public fake::ThingTest {
protected:
    // Three rooms in a row: the first with script links, the other two
    // under water.
    void SetUp() override {
        ThingTest::SetUp();
        dg::VxlFile f = fake::twoRooms();
        dg::VxlBox west{{0, 0, 0}, {4, 4, 3}, fake::kBricks, fake::kPlates, fake::kNoise};
        dg::VxlBox middle{{4, 0, 0}, {8, 4, 3}, fake::kBricks, fake::kPlates, fake::kNoise};
        dg::VxlBox east{{8, 0, 0}, {12, 4, 3}, fake::kBricks, fake::kPlates, fake::kNoise};
        west.sectorFlags = SECTOR_SCRIPT_LINKS;
        middle.sectorFlags = east.sectorFlags = SECTOR_UNDERWATER;
        f = dg::vxlFromBoxes(f, {west, middle, east}, {{0, 1, 1, 3, 0, 2}, {1, 2, 1, 3, 0, 2}});
        f.templates = {
            templ("ghost", "none", "type=ghost"),
            templ("diver", "none", "type=ghost move=physics thingflags=0x20000000"),
            templ("sinker", "none", "type=ghost thingflags=0x8000000 cog=sinker.cog"),
            templ("floater", "none", "type=ghost thingflags=0x10000000"),
            templ("cart", "none", "type=cog move=physics cog=cart.cog"),
            templ("rider", "none", "type=ghost move=physics"),
            templ("hero", "none", "type=player cog=hero.cog"),
        };
        f.thingCapacity = 32;
        w = load(f);
        ASSERT_NE(w, nullptr) << testSinks().error;
        ASSERT_EQ(w->numSectors, 3u);
        // These point into the loaded world's own array, so they hold only as long as that world
        // does.
        a = &w->sectors[0];
        b = &w->sectors[1];
        c = &w->sectors[2];
        // Drops whatever the load itself reported, so that a test starts from an empty list.
        g_messages.clear();
    }
    // The sector is taken as given and not worked out from the position. The default position lies
    // in a's box, and the tests still make things in b and c with it.
    tThing* make(const char* name, tSector* sector, tVector3 pos = {1, 1, 1}) {
        tThing* t =
            veskThing_Create(veskTemplate_Find(name), &pos, &gfxMatrix_identity, sector, nullptr);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    tWorld* w = nullptr;
    tSector *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(veskThingSectorTest, EnteredGoesToLinkedSectorsFromLiveLocalThings) {
    struct Case {
        const char* name;
        uint32_t flags;
        int silent;
        bool heard;
    } cases[] = {
        {"plain", 0, 0, true},
        {"silent", 0, 1, false},
        {"frozen", THINGF_FROZEN, 0, false},
        {"remote", THINGF_REMOTE, 0, false},
    };
    for (const Case& k : cases) {
        // Made in c, which has no script links, so leaving it reports nothing and the message for
        // entering a stands alone.
        tThing* t = make("ghost", c);
        t->flags |= k.flags;
        // Clears what making this thing and freeing the last case's thing may have reported.
        g_messages.clear();
        veskThing_MoveToSector(t, a, k.silent);
        Strings expected;
        if (k.heard) expected.push_back("sector 0 entered " + std::to_string(t->index));
        EXPECT_EQ(g_messages, expected) << k.name;
        // Silence and the two flags stop the message but not the move: the thing must stand in
        // exactly one sector's list either way.
        EXPECT_EQ(fake::listed(w, t), 1) << k.name;
        // Already there: nothing.
        g_messages.clear();
        veskThing_MoveToSector(t, a, 0);
        EXPECT_TRUE(g_messages.empty()) << k.name;
        veskThing_Free(t);
    }
}

// A player counts among the things too, so a starts with three things, one of them a player.
// Moving the hero to c leaves two and none in a, and gives c one of each. The counts follow a
// silent move as well.
TEST_F(veskThingSectorTest, SectorsCountTheirThingsAndPlayers) {
    make("ghost", a);
    make("diver", a);
    tThing* hero = make("hero", a);
    EXPECT_EQ(veskSector_ThingCount(a), 3);
    EXPECT_EQ(veskSector_PlayerCount(a), 1);
    EXPECT_EQ(veskSector_ThingCount(c), 0);
    EXPECT_EQ(veskSector_PlayerCount(c), 0);
    veskThing_MoveToSector(hero, c, 1);
    EXPECT_EQ(veskSector_ThingCount(a), 2);
    EXPECT_EQ(veskSector_PlayerCount(a), 0);
    EXPECT_EQ(veskSector_ThingCount(c), 1);
    EXPECT_EQ(veskSector_PlayerCount(c), 1);
}

TEST_F(veskThingSectorTest, AScriptHearingExitedMayMoveTheThing) {
    struct Case {
        const char* name;
        bool elsewhere; // into the third sector, else only within its own
        tSector* expected;
    } cases[] = {
        {"elsewhere", true, c},
        {"within its sector", false, b},
    };
    for (const Case& k : cases) {
        tThing* t = make("ghost", a);
        // The handler is a lambda without captures, so what it needs lies in statics. They outlive
        // a case and have to be set again for each.
        static bool once;
        static bool elsewhere;
        static tSector* target;
        once = false;
        elsewhere = k.elsewhere;
        target = c;
        fake::g_onSector = [](tSector*, tThing* thing, int m) {
            // The handler acts on the first exit message only, so its own move cannot set it off
            // again.
            if (m != COGMSG_EXITED || once) return;
            once = true;
            if (elsewhere)
                veskThing_MoveToSector(thing, target, 1);
            else
                thing->pos.x += 0.5f;
        };
        g_messages.clear();
        // The move is silent, yet a still hears the exit: silence covers entering and splashing,
        // not leaving.
        veskThing_MoveToSector(t, b, 1);
        // If the handler has sent the thing to c, the outer move must notice and give up, or the
        // thing would end in b or in two lists. A mere shift of position does not count as a move,
        // and then b is reached as asked.
        EXPECT_EQ(t->sector, k.expected) << k.name;
        EXPECT_EQ(fake::listed(w, t), 1) << k.name;
        EXPECT_EQ(a->things, nullptr) << k.name;
        // The move from the handler leaves the first sector without a word.
        EXPECT_EQ(g_messages, (Strings{"sector 0 exited " + fake::who(t)})) << k.name;
        veskThing_Free(t);
        fake::g_onSector = nullptr;
    }

    // A thing released while its script moves it on stays in no list.
    tThing* t = make("ghost", a);
    static bool moved;
    moved = false;
    fake::g_onSector = [](tSector*, tThing* thing, int m) {
        if (m != COGMSG_EXITED || moved) return;
        moved = true;
        veskThing_MoveToSector(thing, &veskWorld_pCurWorld->sectors[2], 1);
    };
    // Freeing reports the exit from a, and the handler then puts the thing into c in the middle of
    // the release. The release has to take it out of that list as well before the slot becomes
    // free, or c would keep a link to a free slot.
    veskThing_Free(t);
    EXPECT_EQ(t->type, THING_FREE);
    EXPECT_EQ(fake::listed(w, t), 0);
    EXPECT_EQ(c->things, nullptr);
}

TEST_F(veskThingSectorTest, Water) {
    tThing* hero = make("hero", a);
    // Splashes are told to the local player and not to the thing in the water: first to its own
    // cog, then to its capture cog. The last number is 1 for going in and 0 for coming out.
    fake::g_players.localThing = hero;
    hero->captureCog = fake::cog("capture.cog");
    tThing* diver = make("diver", a);
    const std::string id = std::to_string(diver->index);
    g_messages.clear();
    veskThing_MoveToSector(diver, b, 0);
    EXPECT_NE(diver->flags & THINGF_IN_WATER, 0u);
    EXPECT_NE(diver->moveInfo.physics.flags & PHYSICS_ENTERED_WATER, 0u);
    // On the way in the exit from a comes before the splash; on the way out the splash comes
    // before a hears the entry.
    EXPECT_EQ(g_messages, (Strings{"sector 0 exited " + id, "cog hero.cog splash " + id + " 1",
                                   "cog capture.cog splash " + id + " 1"}));
    // Already wet: no second splash.
    g_messages.clear();
    veskThing_MoveToSector(diver, c, 0);
    EXPECT_TRUE(g_messages.empty());
    veskThing_MoveToSector(diver, a, 0);
    EXPECT_EQ(diver->flags & THINGF_IN_WATER, 0u);
    EXPECT_EQ(g_messages,
              (Strings{"cog hero.cog splash " + id + " 0", "cog capture.cog splash " + id + " 0",
                       "sector 0 entered " + id}));

    // Silent moves and things made in water are quiet; remote ones never
    // splash.
    g_messages.clear();
    veskThing_MoveToSector(diver, b, 1);
    EXPECT_EQ(g_messages, (Strings{"sector 0 exited " + id}));
    g_messages.clear();
    tThing* born = make("diver", b);
    EXPECT_NE(born->flags & THINGF_IN_WATER, 0u);
    // A thing made under water is wet from the start but has not entered the water, so this flag
    // stays clear and nothing splashes.
    EXPECT_EQ(born->moveInfo.physics.flags & PHYSICS_ENTERED_WATER, 0u);
    tThing* remote = make("diver", c);
    remote->flags |= THINGF_REMOTE;
    // The remote thing goes from c to a and on to b. Sector a has script links, yet it hears
    // neither the entry nor the exit.
    veskThing_MoveToSector(remote, a, 0);
    veskThing_MoveToSector(remote, b, 0);
    EXPECT_TRUE(g_messages.empty());

    // Some die in water, some out of it.
    tThing* sinker = make("sinker", a);
    g_messages.clear();
    veskThing_MoveToSector(sinker, b, 0);
    // The thing is marked for removal and not freed on the spot, so its fields can still be read
    // after the move.
    EXPECT_NE(sinker->flags & THINGF_REMOVE, 0u);
    const std::string sinkerId = std::to_string(sinker->index);
    EXPECT_EQ(g_messages,
              (Strings{"sector 0 exited " + sinkerId, "thing " + sinkerId + " removed none"}));
    tThing* floater = make("floater", b);
    // Being made in water does it no harm; coming out into a marks it.
    EXPECT_EQ(floater->flags & THINGF_REMOVE, 0u);
    veskThing_MoveToSector(floater, a, 0);
    EXPECT_NE(floater->flags & THINGF_REMOVE, 0u);
}

// Carriers form a chain, here t1 on t2 on t3, and an attachment that would close it into a ring is
// refused, whether to a thing or to a face. A walk along the carriers would have no end otherwise.
TEST_F(veskThingSectorTest, AttachmentRefusesLoops) {
    tThing* t1 = make("rider", b);
    tThing* t2 = make("rider", b);
    tThing* t3 = make("rider", b);
    veskThing_AttachToThing(t1, t1);
    EXPECT_EQ(t1->attachFlags, 0u);
    veskThing_AttachToThing(t1, t2);
    veskThing_AttachToThing(t2, t3);
    ASSERT_EQ(t1->attachFlags, (uint32_t)ATTACH_THING);
    ASSERT_EQ(t2->attachedTo.thing, t3);
    // t3 would ride on what rides on it.
    veskThing_AttachToThing(t3, t1);
    EXPECT_EQ(t3->attachFlags, 0u);
    tFace face{};
    int32_t first = 0;
    face.numVertices = 1;
    face.vertexIndices = &first;
    tVector3 vertex = {1, 2, 3};
    // The face belongs to t2, which rides directly on t3, so the link would be t3 on t2 on t3.
    veskThing_AttachToFace(t3, t2, &face, &vertex, 0);
    EXPECT_EQ(t3->attachFlags, 0u);
    // The refused calls must also leave the lists of riders as they were.
    EXPECT_EQ(t3->firstAttached, t2);
    EXPECT_EQ(t2->firstAttached, t1);
    EXPECT_EQ(t1->firstAttached, nullptr);
    EXPECT_EQ(veskThing_IsAttachedToThing(t1), 1);
    EXPECT_EQ(veskThing_IsAttachedToThing(t3), 0);
}

TEST_F(veskThingSectorTest, AttachingToThingsAndFacesMovesVelocity) {
    tThing* cart = make("cart", a, {2, 2, 1});
    // Only the cart moves, so any velocity the rider shows below has come from its carrier.
    cart->moveInfo.physics.velocity = {1, 0, 0};
    tVector3 turn = {0, 90, 0};
    gfxMatrix_BuildAngles(&cart->orient, &turn);
    tThing* rider = make("rider", a, {2, 3, 1});
    const std::string riderId = std::to_string(rider->index);
    const std::string cartId = std::to_string(cart->index);
    g_messages.clear();

    // Attaching to a thing takes nothing away; detaching adds the carrier's
    // motion.
    veskThing_AttachToThing(rider, cart);
    EXPECT_EQ(rider->moveInfo.physics.velocity.x, 0.0f);
    EXPECT_NEAR(rider->attachOffset.x, 1.0f, 1e-5f); // world +y is the cart's x axis
    EXPECT_NEAR(rider->attachOffset.y, 0.0f, 1e-5f);
    veskThing_AttachToThing(rider, cart); // already: nothing
    veskThing_Detach(rider);
    EXPECT_EQ(rider->moveInfo.physics.velocity.x, 1.0f);
    // One entry and one exit: the second call to attach added neither.
    EXPECT_EQ(g_messages, (Strings{"thing " + cartId + " entered " + riderId,
                                   "thing " + cartId + " exited " + riderId}));
    EXPECT_EQ(cart->firstAttached, nullptr);

    // A face takes the carrier's motion away on landing.
    tFace face{};
    int32_t indices[3] = {2, 0, 1};
    face.numVertices = 3;
    face.vertexIndices = indices;
    tVector3 vertices[3] = {{0, 0, 0}, {1, 0, 0}, {5, 6, 7}};
    g_messages.clear();
    veskThing_AttachToFace(rider, cart, &face, vertices, 1);
    EXPECT_EQ(rider->attachFlags, (uint32_t)ATTACH_FACE);
    // The rider keeps the address of the face, so the face must outlive the attachment.
    EXPECT_EQ(rider->attachFace, &face);
    // The attachment point is the face's first vertex, reached through its index list: indices[0]
    // is 2, and vertices[2] has x = 5.
    EXPECT_EQ(rider->attachPoint.x, 5.0f);
    EXPECT_EQ(rider->moveInfo.physics.velocity.x, 0.0f);
    // Moving to another carrier drops the first.
    tThing* other = make("rider", a);
    veskThing_AttachToThing(rider, other);
    EXPECT_EQ(cart->firstAttached, nullptr);
    EXPECT_EQ(other->firstAttached, rider);
    // Leaving the cart gives its motion back, 0 + 1 = 1, and attaching to another thing takes
    // nothing away.
    EXPECT_EQ(rider->moveInfo.physics.velocity.x, 1.0f);

    // Detaching a held thing clears that flag too; the children of a
    // carrier all come off.
    tThing* held = make("ghost", a);
    held->attachFlags = ATTACH_HELD;
    veskThing_Detach(held);
    EXPECT_EQ(held->attachFlags, 0u);
    tThing* more = make("rider", a);
    veskThing_AttachToThing(more, other);
    veskThing_DetachChildren(other);
    EXPECT_EQ(other->firstAttached, nullptr);
    EXPECT_EQ(rider->attachFlags | more->attachFlags, 0u);
    // The link to the next rider has to be cleared too, or a later attachment would carry the old
    // list along.
    EXPECT_EQ(rider->nextAttached, nullptr);

    // A carrier that goes lets its riders go first: none keeps the record.
    veskThing_AttachToThing(rider, cart);
    veskThing_AttachToFace(more, cart, &face, vertices, 1);
    veskThing_Free(cart);
    EXPECT_EQ(rider->attachFlags | more->attachFlags, 0u);
    EXPECT_EQ(rider->attachedTo.thing, nullptr);
    EXPECT_EQ(more->attachedTo.thing, nullptr);
}

TEST_F(veskThingSectorTest, SurfacesAndWaterDetach) {
    // Surface 0 is the fallback; the loop replaces it with the last surface of b that faces
    // upward.
    tSurface* floor = &w->surfaces[0];
    for (uint32_t i = 0; i < w->numSurfaces; ++i)
        if (w->surfaces[i].sector == b && w->surfaces[i].face.normal.z > 0.5f)
            floor = &w->surfaces[i];
    // Without this flag the surface would report neither entry nor exit, and the lists below would
    // lack those lines.
    floor->flags |= SURFACE_SCRIPT_LINKS;
    const std::string surfaceId = std::to_string(floor->index);
    tThing* t = make("rider", a);
    const std::string id = std::to_string(t->index);
    g_messages.clear();
    // The thing stands in a while the floor belongs to b: attaching does not move it to the
    // surface's sector.
    veskThing_AttachToSurface(t, floor, 0);
    EXPECT_EQ(t->attachFlags, (uint32_t)ATTACH_SURFACE);
    EXPECT_EQ(t->attachedTo.surface, floor);
    const tVector3& v0 = w->vertices[floor->face.vertexIndices[0]];
    EXPECT_EQ(t->attachPoint.x, v0.x);
    EXPECT_EQ(t->attachPoint.z, v0.z);
    veskThing_AttachToSurface(t, floor, 0); // already: nothing
    EXPECT_EQ(g_messages, (Strings{"surface " + surfaceId + " entered " + id}));

    // Entering water takes a physics thing off what it stands on.
    g_messages.clear();
    veskThing_MoveToSector(t, b, 1);
    EXPECT_EQ(t->attachFlags, 0u);
    // The sector is left before the water takes the thing off its floor, and the silent move does
    // not hush the surface's message.
    EXPECT_EQ(g_messages,
              (Strings{"sector 0 exited " + id, "surface " + surfaceId + " exited " + id}));
    tThing* held = make("rider", a);
    held->attachFlags = ATTACH_HELD;
    veskThing_MoveToSector(held, b, 1);
    // A held thing is the exception: water does not take it out of the hold.
    EXPECT_EQ(held->attachFlags, (uint32_t)ATTACH_HELD);
}

} // namespace
