/*
 * Exercises actors from breathing to death: air time under water, damage between sides, death and
 * hurt sounds, corpses, explosions, head joints, parameter words and shots turned away. A test
 * opens the rooms over a list of templates, makes things in sector 0, calls the actor functions
 * directly or lets the thing tick reach them, then compares fields with what the neighbours
 * recorded. Sounds, noises and messages pile up in shared records, so a test drains or clears them
 * before the step it measures. Some tests swap single entries of veskServices_cur to play the
 * scripts or the player's bins.
 */
#include "Engine/veskActor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "Engine/veskCamera.h"
#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskPuppet.h"
#include "General/stdRand.h"
#include "Render/gfxModel.h"

namespace {

using fake::g_aiEvents;
using fake::g_messages;
using fake::templ;
using Strings = std::vector<std::string>;
using veskActorTest = fake::ActorTest;

// The cast shared by most tests. "bomber" builds on "guard", which makes it an actor, and adds
// only its type flags and the explosion it dies into.
std::vector<dg::VxlTemplate> bodies() {
    return {
        templ("guard", "none", "type=actor health=100 soundclass=body.snd"),
        templ("hero", "none", "type=player health=100 soundclass=body.snd"),
        templ("boom", "none", "type=explosion"),
        templ("bomber", "guard", "typeflags=0x20 explode=boom"),
        templ("shell", "none", "type=weapon"),
    };
}

// Air time grows by the milliseconds of each tick while the sector is under water, and the first
// tick out of the water picks the surfacing sound by how much had gathered.
TEST_F(veskActorTest, DrowningAndSurfacing) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tSector* water = &w->sectors[0];
    tThing* a = make("guard", water);
    ASSERT_NE(a, nullptr);
    water->flags |= SECTOR_UNDERWATER;
    // 10 damage once past 20 s, then every 2 s.
    for (int s = 0; s < 20; ++s) veskActor_Tick(a, 1000);
    // Exactly 20 s is still free of harm; the limit has to be passed, not reached.
    EXPECT_EQ(a->typeInfo.actor.health, 100.0f);
    veskActor_Tick(a, 1000);
    EXPECT_EQ(a->typeInfo.actor.health, 90.0f);
    EXPECT_EQ(heard(), (Strings{"drowning"}));
    // At 22 s only one second has gone by since the first loss, so health stays at 90; 23 s
    // completes the two seconds and takes it to 80.
    veskActor_Tick(a, 1000);
    EXPECT_EQ(a->typeInfo.actor.health, 90.0f);
    veskActor_Tick(a, 1000);
    EXPECT_EQ(a->typeInfo.actor.health, 80.0f);
    // Drains the sound of the second loss, so that the first case below hears only its own
    // surfacing.
    heard();

    // Dives short of 20 s, so no drowning mixes in. The gasp begins somewhere above 12 s and up to
    // 19 s, the breath above 9 s and up to 12 s.
    struct Case {
        uint32_t secs;
        Strings sound;
    } cases[] = {{19, {"gasp"}}, {12, {"breath"}}, {9, {}}};
    for (const Case& c : cases) {
        water->flags |= SECTOR_UNDERWATER;
        // Needed for the first case, where whatever the long dive above left would add to the 19
        // s.
        a->typeInfo.actor.airTime = 0;
        veskActor_Tick(a, c.secs * 1000);
        // Clearing the flag does nothing by itself: the short tick after it notices the surfacing,
        // makes the sound and sets the air time back to 0.
        water->flags &= ~SECTOR_UNDERWATER;
        veskActor_Tick(a, 20);
        EXPECT_EQ(heard(), c.sound) << c.secs;
        EXPECT_EQ(a->typeInfo.actor.airTime, 0u);
    }
    // A body that does not breathe, and a dead one, keep no air time.
    water->flags |= SECTOR_UNDERWATER;
    a->typeInfo.actor.typeFlags = ACTOR_NO_BREATH;
    veskActor_Tick(a, 30000);
    // Cleared before the body is marked dead, so that the second tick depends on death alone.
    a->typeInfo.actor.typeFlags = 0;
    a->flags |= THINGF_DEAD;
    veskActor_Tick(a, 30000);
    EXPECT_EQ(a->typeInfo.actor.airTime, 0u);
}

// Of 50 damage an actor takes half (25) from an opposed actor and a tenth (5) from one of its own
// side, from a neutral pairing or without AI. A full-damage shooter, drowning, a landing, a player
// or a missing source brings the whole 50. The value returned must match the health lost.
TEST_F(veskActorTest, DamageBetweenActorsIsReduced) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* victim = make("guard", &w->sectors[0]);
    tThing* shooter = make("guard", &w->sectors[0]);
    tThing* hero = make("hero", &w->sectors[0]);
    // A shot counts as its shooter's.
    tThing* shot = make("shell", &w->sectors[0], {1, 1, 1}, shooter);
    struct Case {
        const char* name;
        int victimSide, shooterSide; // 9: no AI
        uint32_t shooterFlags;
        tThing* source;
        uint32_t damageClass;
        float taken;
    } cases[] = {
        {"opposed", -1, 1, 0, shot, DAMAGE_IMPACT, 25.0f},
        {"same side", 1, 1, 0, shot, DAMAGE_IMPACT, 5.0f},
        {"neutral", 0, 1, 0, shot, DAMAGE_IMPACT, 5.0f},
        {"no AI", 9, 9, 0, shot, DAMAGE_ENERGY, 5.0f},
        {"full damage", -1, 1, ACTOR_FULL_DAMAGE, shot, DAMAGE_IMPACT, 50.0f},
        {"drowning", -1, 1, 0, shot, DAMAGE_DROWNING, 50.0f},
        {"landing", -1, 1, 0, shot, DAMAGE_LANDING, 50.0f},
        {"a player's", -1, 1, 0, hero, DAMAGE_IMPACT, 50.0f},
        {"no source", -1, 1, 0, nullptr, DAMAGE_IMPACT, 50.0f},
    };
    for (const Case& c : cases) {
        victim->typeInfo.actor.health = 100.0f;
        victim->controller = shooter->controller = 0;
        // The cases share one victim and one shooter, and makeAI is skipped for 9, so AI left from
        // the row before would decide the "no AI" row.
        victim->aiClass = shooter->aiClass = nullptr;
        if (c.victimSide != 9) fake::ActorTest::makeAI(victim, c.victimSide);
        if (c.shooterSide != 9) fake::ActorTest::makeAI(shooter, c.shooterSide);
        shooter->typeInfo.actor.typeFlags = c.shooterFlags;
        EXPECT_EQ(veskActor_Damage(victim, c.source, 50.0f, c.damageClass), c.taken) << c.name;
        EXPECT_EQ(victim->typeInfo.actor.health, 100.0f - c.taken) << c.name;
    }
    // The AI hears of the damage from the thing that did it.
    EXPECT_EQ(g_aiEvents.front(), "event 0 1 3");
    // veskThing_Damage answers with what was not taken.
    victim->typeInfo.actor.health = 100.0f;
    // The last row left the two opposed and the shooter without flags, so 25 of the 50 is taken
    // and 25 is left over.
    EXPECT_EQ(veskThing_Damage(victim, shot, 50.0f, DAMAGE_IMPACT), 25.0f);
}

TEST_F(veskActorTest, DeathSoundsAndTheKillingBlow) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    // 10 health hit for 30: health is 0 after the kill, so 30 is taken.
    tThing* a = make("guard", &w->sectors[0], {1, 1, 1});
    a->typeInfo.actor.health = 10.0f;
    EXPECT_EQ(veskActor_Damage(a, nullptr, 30.0f, DAMAGE_IMPACT), 30.0f);
    EXPECT_EQ(a->typeInfo.actor.health, 0.0f);
    EXPECT_EQ(heard(), (Strings{"death1"}));
    EXPECT_EQ(a->lifetime, 1000u);
    // Reads as sector 0, kind 0, loudness 5 and no source thing.
    EXPECT_EQ(fake::g_noises, (Strings{"noise 0 0 5 none"}));
    // Dead already: nothing more.
    EXPECT_EQ(veskActor_Damage(a, nullptr, 30.0f, DAMAGE_IMPACT), 30.0f);
    EXPECT_TRUE(heard().empty());

    // The damage class outranks the water: the first three bodies are all in water, yet only the
    // impact gives "deathunder". On dry land the health left after the kill decides between the
    // two death sounds.
    struct Case {
        const char* name;
        uint32_t damageClass;
        bool inWater;
        bool scriptSetsHealth; // a "killed" handler sets -20
        Strings sound;
    } cases[] = {
        {"drowned", DAMAGE_DROWNING, true, false, {"drowned"}},
        {"splattered", DAMAGE_LANDING, true, false, {"splattered"}},
        {"under water", DAMAGE_IMPACT, true, false, {"deathunder"}},
        {"script", DAMAGE_FIRE, false, true, {"death2"}},
        {"plain", DAMAGE_FIRE, false, false, {"death1"}},
        {"silent", DAMAGE_SILENT_KILL, false, false, {}},
    };
    for (const Case& c : cases) {
        tThing* t = make("guard", &w->sectors[0]);
        if (c.inWater) t->flags |= THINGF_IN_WATER;
        // Drops the handler a previous case may have installed, so that the -20 health reaches the
        // script case only.
        veskServices_cur.script.sendMessageToThing = nullptr;
        if (c.scriptSetsHealth) {
            t->flags |= THINGF_CLASS_COG;
            // Health changes while the message is being handled, so "death2" can come out only if
            // the kill tells the scripts before it chooses the sound.
            veskServices_cur.script.sendMessageToThing = [](tThing* v, tThing*, int m) {
                if (m == COGMSG_KILLED) v->typeInfo.actor.health = -20.0f;
            };
        }
        fake::g_noises.clear();
        veskActor_Kill(t, nullptr, c.damageClass);
        EXPECT_EQ(heard(), c.sound) << c.name;
        // A death that is heard also makes one noise for the AI; a silent kill makes neither.
        EXPECT_EQ(fake::g_noises.size(), c.sound.empty() ? 0u : 1u) << c.name;
    }
}

// The refused impact returns 0 and leaves 100 health, while the landing takes its 20 in full. The
// sounds are read once after both hits, so the single entry also shows that the refused one was
// silent.
TEST_F(veskActorTest, OnlyLandingsHurtAHardBody) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    a->typeInfo.actor.typeFlags = ACTOR_ONLY_LANDING_DAMAGE;
    EXPECT_EQ(veskActor_Damage(a, nullptr, 20.0f, DAMAGE_IMPACT), 0.0f);
    EXPECT_EQ(a->typeInfo.actor.health, 100.0f);
    EXPECT_EQ(veskActor_Damage(a, nullptr, 20.0f, DAMAGE_LANDING), 20.0f);
    EXPECT_EQ(a->typeInfo.actor.health, 80.0f);
    // The hurt sound of a landing is an impact's.
    EXPECT_EQ(heard(), (Strings{"hurtimpact"}));
}

// Two limits keep small hits quiet. 2.9 of 50 health is a share of 0.058, far above 0.01, so it is
// silent for its size alone; 5 of 1000 is a share of 0.005 and fails on the share. With no health
// left there is no hurt sound either.
TEST_F(veskActorTest, HurtSoundByClassAndShare) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    struct Case {
        float health, amount;
        uint32_t damageClass;
        Strings sound;
    } cases[] = {
        {50, 10, DAMAGE_ENERGY, {"hurtenergy"}},
        {50, 10, DAMAGE_FIRE, {"hurtfire"}},
        {50, 10, DAMAGE_MAGIC, {"hurtmagic"}},
        {50, 10, DAMAGE_SPECIAL, {"hurtspecial"}},
        {50, 10, 0x80, {"hurtimpact"}},
        {50, 2.9f, DAMAGE_FIRE, {}},
        {0, 10, DAMAGE_FIRE, {}},
        {1000, 5, DAMAGE_FIRE, {}}, // share below 0.01
    };
    for (const auto& c : cases) {
        a->typeInfo.actor.health = c.health;
        veskActor_HurtSound(a, c.amount, c.damageClass);
        EXPECT_EQ(heard(), c.sound) << c.health << " " << c.amount << " " << c.damageClass;
    }
}

// The bins get the damage before health does, and what they return is what the player loses: 20
// goes in, 10 comes back, so two hits take health from 100 to 80.
TEST_F(veskActorTest, APlayersDamageGoesToItsBinsFirst) {
    // The lambdas capture nothing, so what they record sits in statics. Those outlive the test
    // body and are reset by hand in case the test runs again in the same process.
    static std::vector<int> sources;
    sources.clear();
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    veskServices_cur.players.sendToBins = [](tThing*, int kind, int source, int message,
                                             uint32_t mask, float amount, uint32_t, float, float) {
        EXPECT_EQ(kind, COGREF_THING);
        EXPECT_EQ(message, COGMSG_DAMAGED);
        EXPECT_EQ(mask, 0x10u);
        sources.push_back(source);
        return amount / 2;
    };
    static float tint;
    tint = 0.0f;
    veskServices_cur.players.addTint = [](float r, float, float) { tint += r; };
    tThing* hero = make("hero", &w->sectors[0]);
    tThing* guard = make("guard", &w->sectors[0]);
    // Made the local player before the hits, whose red tints add up to 0.8, or 0.4 for each of the
    // two equal hits.
    fake::g_players.localThing = hero;
    EXPECT_EQ(veskActor_Damage(hero, guard, 20.0f, DAMAGE_IMPACT), 10.0f);
    // With no source there is no index: -1.
    EXPECT_EQ(veskActor_Damage(hero, nullptr, 20.0f, DAMAGE_IMPACT), 10.0f);
    EXPECT_EQ(sources, (std::vector<int>{(int)guard->index, -1}));
    EXPECT_FLOAT_EQ(tint, 0.8f);
    EXPECT_EQ(hero->typeInfo.actor.health, 80.0f);
}

// Follows one body through its timers: 1000 ms dying, 20000 ms as a corpse, then 3000 ms more for
// as long as it was drawn lately, and only then the removal flag.
TEST_F(veskActorTest, DyingBodiesBecomeCorpsesKeptWhileInView) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    // The view that followed it circles the body.
    w->cameraFocus = a;
    veskActor_Kill(a, nullptr, DAMAGE_IMPACT);
    EXPECT_EQ(veskCamera_pCurCamera, veskCamera_GetSlot(4));
    w->cameraFocus = nullptr;
    EXPECT_EQ(a->lifetime, 1000u);
    // The step is given twice, in seconds and in milliseconds, and the two have to agree. This one
    // uses up the dying time exactly.
    veskThing_TickAll(1.0f, 1000);
    EXPECT_EQ(a->type, THING_CORPSE);
    EXPECT_NE(a->flags & THINGF_DEAD, 0u);
    EXPECT_EQ(a->lifetime, 20000u);
    // Drawn in the last frame at the end: 3 s more, until it is not drawn.
    veskMain_frameCount = 100;
    // One frame behind the count of 100, which passes as in view. The field is not touched again,
    // so at frame 200 it is 101 frames old and the body may go.
    a->drawFrame = 99;
    veskThing_TickAll(20.0f, 20000);
    EXPECT_EQ(a->lifetime, 3000u);
    EXPECT_EQ(a->flags & THINGF_REMOVE, 0u);
    veskMain_frameCount = 200;
    veskThing_TickAll(3.0f, 3000);
    EXPECT_NE(a->flags & THINGF_REMOVE, 0u);
}

// A bomber is flagged for removal at once instead of lying down for 1000 ms, and one explosion
// appears where it stood.
TEST_F(veskActorTest, ABomberDiesIntoItsExplosion) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("bomber", &w->sectors[0], {2, 2, 1});
    ASSERT_NE(a->typeInfo.actor.explode, nullptr);
    veskActor_Kill(a, nullptr, DAMAGE_IMPACT);
    EXPECT_NE(a->flags & THINGF_REMOVE, 0u);
    int explosions = 0;
    // The kill does not hand back the explosion, so the whole thing table is searched for it.
    for (uint32_t i = 0; i < w->sizeThings; ++i)
        if (w->things[i].type == THING_EXPLOSION) {
            ++explosions;
            EXPECT_EQ(w->things[i].pos.x, 2.0f);
        }
    EXPECT_EQ(explosions, 1);
    // Killed silently it lies down like any other.
    tThing* b = make("bomber", &w->sectors[0]);
    veskActor_Kill(b, nullptr, DAMAGE_SILENT_KILL);
    EXPECT_EQ(b->flags & THINGF_REMOVE, 0u);
    EXPECT_EQ(b->lifetime, 1000u);
}

// The victim hears of its death first, with the killer's index, then the thing attached to it
// hears of the victim's. The rider is also passed as the killer, hence the 1 in the first message.
TEST_F(veskActorTest, ScriptsHearTheKillAndWhatRodeOnTheVictim) {
    tWorld* w = openRooms({templ("guard", "none", "type=actor health=10 cog=guard.cog"),
                           templ("rider", "none", "type=cog cog=rider.cog")});
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    tThing* r = make("rider", &w->sectors[0]);
    veskThing_AttachToThing(r, a);
    // Making and attaching things may leave messages of their own; the comparison wants only those
    // of the kill.
    g_messages.clear();
    veskActor_Kill(a, r, DAMAGE_IMPACT);
    EXPECT_EQ(g_messages, (Strings{"thing 0 killed 1", "thing 1 attachkilled 0 0 0"}));
}

TEST_F(veskActorTest, SkillScalesHealth) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    const float expected[] = {80.0f, 100.0f, 120.0f};
    for (int d = 0; d < 3; ++d) {
        veskMain_state.difficulty = d;
        // Scaling works on the values it finds, so without this reset the second round would start
        // from 80 instead of 100.
        a->typeInfo.actor.health = a->typeInfo.actor.maxHealth = 100.0f;
        veskActor_ScaleBySkill(a);
        EXPECT_FLOAT_EQ(a->typeInfo.actor.health, expected[d]);
        EXPECT_FLOAT_EQ(a->typeInfo.actor.maxHealth, expected[d]);
    }
}

// A model of four nodes with node angles, and a class whose joint slots
// name the nodes in `joints` (-1 none).
struct Jointed {
    tPuppetClass cls{};
    tModel model{};
    // One entry per node of the model: indices 0 to 3 are valid, and a write for node 4 would land
    // outside the array.
    tVector3 rotations[4]{};
    // Gives the thing pointers into this struct, which must stay in place for as long as the thing
    // is ticked or posed.
    void dress(tThing* t, const int (&joints)[PUPPET_NUM_JOINTS]) {
        std::copy(joints, joints + PUPPET_NUM_JOINTS, cls.joints);
        model.numNodes = 4;
        t->render.type = RENDERTHING_MODEL;
        t->render.shown.model = &model;
        t->render.nodeRotations = rotations;
        t->puppetClass = &cls;
    }
};

// Setting the angles bends nodes 0 and 1 at once, while node 2 gets its 20 from
// veskActor_ApplyJoints. Slots naming node 9 or 4 are skipped, as the model has only nodes 0 to 3,
// and node 3, which no slot names, stays at 0.
TEST_F(veskActorTest, HeadAnglesBendOnlyTheModelsOwnNodes) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    Jointed j;
    // Slot 1 node 0, slot 2 node 9 (not the model's), slot 5 node 1, slot 6
    // none, slot 7 node 2, slot 8 node 4 (one past the last).
    j.dress(a, {-1, 0, 9, -1, -1, 1, -1, 2, 4, -1});
    // Set beforehand to show that veskActor_SetHeadAngles clears it.
    a->typeInfo.actor.typeFlags = ACTOR_HEAD_MOVED;
    const tVector3 angles{20.0f, 30.0f, 0.0f};
    veskActor_SetHeadAngles(a, &angles);
    EXPECT_EQ(a->typeInfo.actor.typeFlags, 0u);
    EXPECT_EQ(a->typeInfo.actor.headAngles.y, 30.0f);
    EXPECT_FLOAT_EQ(j.rotations[0].x, 10.0f);
    EXPECT_FLOAT_EQ(j.rotations[1].x, 6.0f);
    veskActor_ApplyJoints(a);
    EXPECT_FLOAT_EQ(j.rotations[2].x, 20.0f);
    EXPECT_FLOAT_EQ(j.rotations[3].y, 0.0f);
    // Without node angles nothing is written at all.
    a->render.nodeRotations = nullptr;
    // Differs from the first angles, so that any write made in spite of the missing array would
    // change the 10 or the 20.
    const tVector3 other{40.0f, 0.0f, 0.0f};
    veskActor_SetHeadAngles(a, &other);
    veskActor_ApplyJoints(a);
    EXPECT_FLOAT_EQ(j.rotations[0].x, 10.0f);
    EXPECT_FLOAT_EQ(j.rotations[2].x, 20.0f);
    // The class lives in `j`, which is gone when the test body ends, before the teardown runs.
    a->puppetClass = nullptr;
}

// The lines are parsed one after another into the same actor, so the values at the end also show
// that a refused word changes nothing: "health=-1" and "maxhealth=x" leave the 150 of the first
// line.
TEST_F(veskActorTest, ActorWords) {
    tWorld* w = openRooms(bodies());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    struct Case {
        const char* line;
        int taken;
    } cases[] = {
        {"health=150", 1},
        {"health=-1", 0},
        {"maxhealth=x", 0},
        {"jumpspeed=2.5", 1},
        {"weapon=nosuch", 1},
        {"weapon2=shell", 1},
        {"eyeoffset=(0/0.1/0.05)", 1},
        {"eyeoffset=(1/2)", 0},
        {"lightoffset=(0/0/1)", 1},
        {"chance=0.5", 1},
        {"fov=0.7", 1},
        {"error=0.1", 1},
        {"typeflags=2000", 1},
        {"minheadpitch=-80", 1},
        {"rate=3", 0},
    };
    a->typeInfo.actor.maxHealth = 100.0f;
    // Emptied so that the light flag found at the end must have come from one of the words.
    a->flags = 0;
    for (const Case& c : cases) {
        // Splits the line into the shared stdConffile_cur and holds the text, so it has to live
        // until the parse is done.
        fake::Args args(c.line);
        EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], a), c.taken) << c.line;
    }
    const tActorInfo& i = a->typeInfo.actor;
    EXPECT_EQ(i.health, 150.0f);
    // Raised from 100 along with health, as the first line puts health above the old maximum.
    EXPECT_EQ(i.maxHealth, 150.0f);
    EXPECT_EQ(i.jumpSpeed, 2.5f);
    // An unknown template name still counts as a word taken; it just leaves no weapon.
    EXPECT_EQ(i.weapon, nullptr);
    EXPECT_EQ(i.weapon2, veskTemplate_Find("shell"));
    EXPECT_EQ(i.eyeOffset.y, 0.1f);
    EXPECT_EQ(i.deflectChance, 0.5f);
    EXPECT_EQ(i.deflectCone, 0.7f);
    EXPECT_EQ(i.typeFlags, ACTOR_DEFLECTS);
    EXPECT_EQ(i.minHeadPitch, -80.0f);
    EXPECT_NE(a->flags & THINGF_LIGHT, 0u);
}

} // namespace

namespace {

TEST_F(veskActorTest, ProjectilesTurnedAwayInTheViewConeWhenTheScriptsAgree) {
    tWorld* w = openRooms({
        templ("knight", "none", "type=actor health=100 chance=1 fov=0.5 cog=knight.cog"),
        templ("bolt", "none", "type=weapon move=physics"),
    });
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* knight = fake::ActorTest::make("knight", &w->sectors[0], {2, 2, 1.5f});
    struct Case {
        const char* name;
        tVector3 from; // the bolt's place
        float answer;  // the scripts' sum for "preblock"
        float chance;
        int turned;
    } cases[] = {
        {"in front", {2, 2.3f, 1.5f}, 1.0f, 1.0f, 1},
        {"scripts say no", {2, 2.3f, 1.5f}, 0.0f, 1.0f, 0},
        {"behind", {2, 1.7f, 1.5f}, 1.0f, 1.0f, 0},
        {"outside the cone", {2.3f, 2.1f, 1.5f}, 1.0f, 1.0f, 0},
        {"no chance", {2, 2.3f, 1.5f}, 1.0f, 0.0f, 0},
    };
    // A fixed seed keeps the chance rolls the same from run to run.
    stdRand_Seed(3);
    for (const Case& c : cases) {
        // A new bolt for each case, since being turned changes its velocity, facing and parent.
        tThing* bolt = fake::ActorTest::make("bolt", &w->sectors[0], c.from);
        bolt->moveInfo.physics.velocity = {0, -5, 0};
        knight->typeInfo.actor.deflectChance = c.chance;
        fake::g_answer = c.answer;
        g_messages.clear();
        tCollisionHit hit{};
        hit.kind = 0x1;
        hit.thing = knight;
        hit.normal = {0, 1, 0};
        EXPECT_EQ(veskActor_WeaponHitTest(bolt, knight, &hit), c.turned) << c.name;
        if (c.turned) {
            // Mirrored about the +y normal, -5 becomes 5; the bolt also faces its new way and has
            // the knight as its parent.
            EXPECT_EQ(bolt->moveInfo.physics.velocity.y, 5.0f);
            EXPECT_EQ(bolt->parent, knight);
            EXPECT_NEAR(bolt->orient.forward.y, 1.0f, 1e-6);
            // The scripts are asked with "preblock" earlier on, so "blocked" is looked for as the
            // last message. The bolt's index is read from the thing, not assumed.
            EXPECT_EQ(g_messages.back(), "thing 0 blocked " + fake::who(bolt));
        } else {
            EXPECT_EQ(bolt->moveInfo.physics.velocity.y, -5.0f) << c.name;
        }
        veskThing_Free(bolt);
    }
}

} // namespace
