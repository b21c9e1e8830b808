// What the verbs tell the other machines, over the sync condition: a verb
// sends or queues only in a network game, for a cog without flag 0x200,
// outside "startup" and "shutdown". The stops of animations look at the
// mode word alone; the sync verbs queue whatever the cog.
#include <functional>

#include "Engine/veskAnimate.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "WorldVerbFixture.h"

namespace {

// Each test begins with a sound index in hand and ends with the mode word back at 0. The mode word
// lives in a global that outlasts the fixture, so a test that left it at 1 would put the next one
// in a network game.
class veskCogSyncTest : public WorldVerbTest {
protected:
    void SetUp() override {
        WorldVerbTest::SetUp();
        snd = listenAtTheStart();
    }
    void TearDown() override {
        fake::g_players.netMode = 0;
        WorldVerbTest::TearDown();
    }
    // What the call told: the surfaces it marked changed, then the senders
    // called, the sector queue flushed.
    std::vector<std::string> observe(const char* verb, const std::vector<tCogValue>& args) {
        // The caller's argument functions run before this body, so marks left by their setup, or
        // by an earlier row, are wiped here and cannot count as the verb's own.
        for (uint32_t k = 0; k < w->numSurfaces; ++k) w->surfaces[k].flags &= ~SURFACE_CHANGED;
        // The result is dropped on purpose: this empties the record of whatever the setup sent,
        // such as the sound started for "stopsound".
        told();
        call(verb, args);
        std::vector<std::string> seen;
        for (uint32_t k = 0; k < w->numSurfaces; ++k)
            if (w->surfaces[k].flags & SURFACE_CHANGED)
                seen.push_back("surface " + std::to_string(k));
        // Sector verbs only queue their change, so without this flush their rows would see no
        // "sync.sector" or "sync.sectorflags" line. It comes after the surfaces are read, which
        // fixes the order of the list: marks first, then sends.
        veskSector_FlushChanged();
        for (const std::string& s : told()) seen.push_back(s);
        return seen;
    }
    int snd = -1;
};

// How much of the sync condition a row depends on. Over the five conditions below, kSync tells
// once, kModeWord four times, kAlways five times and kNever not at all.
enum When { kSync, kModeWord, kAlways, kNever };

TEST_F(veskCogSyncTest, VerbsOverTheSyncCondition) {
    const int s = snd;
    // A channel or an animation made afresh for the call.
    auto channel = [s] {
        return veskSoundMixer_Play(veskSound_GetByIndex(s), 1.0f, 0.0f, 0)->networkId;
    };
    auto animation = [this] {
        veskAnimate_Close();
        // The surface has to be number 1: the "stopsurfaceanim" row drops the id returned here and
        // names the animation by that surface.
        return veskAnimate_SurfaceCel(&w->surfaces[1], 10.0f, ANIMF_LOOP)->id;
    };
    const struct {
        const char* verb;
        // A function and not a list of values, because it is called again for each condition. The
        // stop verbs use up what they are given, so they need a new channel or animation every
        // time.
        std::function<std::vector<tCogValue>()> args;
        When when;
        std::vector<std::string> told;
    } rows[] = {
        {"setwallcel",
         [] {
             return std::vector{i(1), i(1)};
         },
         kSync,
         {"surface 1"}},
        {"setsurfacecel",
         [] {
             return std::vector{i(1), i(5)};
         },
         kNever,
         {}},
        {"setsurfaceflags",
         [] {
             return std::vector{i(3), i(0x80)};
         },
         kSync,
         {"surface 3"}},
        {"setsurfaceflags",
         [] {
             // Flag bits of 0 change nothing, so the surface stays unmarked even where the whole
             // sync condition holds.
             return std::vector{i(3), i(0)};
         },
         kNever,
         {}},
        {"setfacetype",
         [] {
             return std::vector{i(3), i(0)};
         },
         kSync,
         {"surface 3"}},
        {"setfacegeomode",
         [] {
             return std::vector{i(3), i(4)};
         },
         kSync,
         {"surface 3"}},
        {"setsurfacemat",
         [] {
             return std::vector{i(3), i(0)};
         },
         kSync,
         {"surface 3"}},
        {"setsurfacelight",
         [] {
             return std::vector{i(3), f(0.5f), f(0)};
         },
         kSync,
         {"surface 3"}},
        {"setsurfacelight",
         [] {
             // Unlike the row above, the last argument is not 0, and the call itself is expected
             // to leave the surface unmarked.
             return std::vector{i(3), f(0.7f), f(1)};
         },
         kNever,
         {}},
        {"slidewall",
         [] {
             return std::vector{i(3), vec(1, 0, 0), f(1)};
         },
         kSync,
         {"surface 3"}},
        {"setadjoinflags",
         [] {
             return std::vector{i(6), i(0x10)};
         },
         kSync,
         {"surface 6"}},
        {"syncsurface", [] { return std::vector{i(3)}; }, kAlways, {"surface 3"}},
        {"setsectortint",
         [] {
             return std::vector{i(2), vec(1, 0, 0)};
         },
         kSync,
         {"sync.sector -1"}},
        {"setsectorlight",
         [] {
             return std::vector{i(2), f(0.5f), f(0)};
         },
         kSync,
         {"sync.sector -1"}},
        {"setcolormap",
         [] {
             return std::vector{i(2), i(0)};
         },
         kSync,
         {"sync.sector -1"}},
        {"setsectorthrust",
         [] {
             return std::vector{i(2), vec(1, 0, 0), f(1)};
         },
         kSync,
         {"sync.sector -1"}},
        {"setsectorflags",
         [] {
             return std::vector{i(2), i(0x40)};
         },
         kSync,
         {"sync.sectorflags -1"}},
        {"sectoradjoins",
         [this] {
             // Done anew before each call, so the verb does not start from what the previous
             // condition's call left behind.
             veskSector_OpenAdjoins(&w->sectors[1]);
             return std::vector{i(1), i(0)};
         },
         kSync,
         {"sync.sectorflags -1"}},
        // The sector queue exists only in a network game.
        {"syncsector", [] { return std::vector{i(2)}; }, kModeWord, {"sync.sector -1"}},
        // A sound too far off to play is still told, with id -1.
        {"playsoundthing",
         [s] { return std::vector{i(s), i(3), f(1), f(-1), f(-1), i(0)}; },
         kSync,
         {"sync.playsound thing 0.5 2.5 64 -1"}},
        {"playsoundthinglocal",
         [s] { return std::vector{i(s), i(0), f(1), f(-1), f(-1), i(0)}; },
         kNever,
         {}},
        {"playsoundthing",
         [] { return std::vector{i(-1), i(0), f(1), f(-1), f(-1), i(0)}; },
         kNever,
         {}},
        {"playvoicepos",
         [s] { return std::vector{i(s), vec(50, 0, 0), f(1), f(2), f(3), i(0)}; },
         kSync,
         {"sync.playsound 0.2 0.3 64 -1"}},
        {"playsoundposlocal",
         [s] { return std::vector{i(s), vec(50, 0, 0), f(1), f(2), f(3), i(0)}; },
         kNever,
         {}},
        {"playsoundlocal",
         [s] {
             return std::vector{i(s), f(1), f(0), i(0)};
         },
         kNever,
         {}},
        {"stopsound",
         [&] {
             return std::vector{i(channel()), f(0)};
         },
         kSync,
         {"sync.stopsound 0"}},
        {"playsoundclass",
         [] {
             return std::vector{i(0), i(SOUNDMODE_JUMP)};
         },
         kSync,
         {"sync.playsoundmode 36"}},
        {"stopanim",
         [&] { return std::vector{i(animation())}; },
         kModeWord,
         {"sync.animation stopped"}},
        {"stopsurfaceanim",
         [&] {
             animation();
             return std::vector{i(1)};
         },
         kModeWord,
         {"sync.animation stopped"}},
    };
    // Mode word, cog flags, message: only the last syncs.
    const struct {
        // The first four entries each break one part of the condition: no network game, the cog's
        // flag, then the two excluded messages.
        uint32_t mode, flags;
        int message;
    } conditions[] = {{0, 0, 27}, {1, COGFLAG_NO_SYNC, 27}, {1, 0, 3}, {1, 0, 22}, {1, 0, 27}};
    for (const auto& r : rows)
        for (const auto& c : conditions) {
            // The three settings must be in place before the EXPECT_EQ below, since both the row's
            // setup and the verb run inside it.
            fake::g_players.netMode = c.mode;
            runner.flags = c.flags;
            runner.message = c.message;
            const bool syncs = c.mode && !c.flags && c.message == 27;
            // For example, mode 1 with message 3 makes syncs false: a kSync row then expects
            // nothing, while "stopanim", a kModeWord row, still expects its line.
            const bool tells =
                r.when == kAlways || (r.when == kModeWord && c.mode) || (r.when == kSync && syncs);
            // A row that should not tell expects an exactly empty list, so a stray mark or send
            // fails it as well.
            std::vector<std::string> expected = tells ? r.told : std::vector<std::string>{};
            // Surfaces are marked whatever the game: only the queue's flush
            // needs a network.
            EXPECT_EQ(observe(r.verb, r.args()), expected)
                << r.verb << " mode " << c.mode << " flags " << c.flags << " message " << c.message;
        }
    // A sound that plays sends its channel's id.
    fake::g_players.netMode = 1;
    // Set again although the loop ends on these same values, so that this part does not hang on
    // the order of the conditions.
    runner.flags = 0;
    runner.message = 27;
    const std::vector<tCogValue> id = call("playsoundglobal", {i(s), f(1), f(0.5f), i(0)});
    // An assertion that stops the test, because id[0] is read next.
    ASSERT_EQ(id.size(), 1u);
    // The id is taken from the verb's own answer, as a fixed number would depend on the channels
    // the rows above have started. The other numbers follow the call: 1, 0.5 and 0.
    EXPECT_EQ(told(),
              std::vector<std::string>{"sync.playsound" + numbers({1, 0.5, 0, (double)id[0].i})});
}

} // namespace
