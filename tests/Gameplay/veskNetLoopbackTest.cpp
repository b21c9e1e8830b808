// Two game instances play the sample arena over loopback: a forked child
// hosts (engine state is per process), this process joins through the
// driver. Each process has its own clock, and the two run in step: each
// moves its clock 20 ms and runs one frame (or one round of a wait for the
// other), then waits until the other has done the same, so that neither's
// time runs ahead of the other's however busy the machine. The child
// reports what it saw as one line through a pipe. The same again over a bad
// link: a tenth of the datagrams lost, one in twenty sent twice, others
// held back behind the next.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Engine/veskThing.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskSync.h"
#include "MultiFixture.h"

namespace {

using play::g_lines;

// The barrier between the two processes: each step writes a byte to the
// other and waits for the other's. A process that stops stepping writes 'E'.
struct Lockstep {
    int out = -1, in = -1;
    bool otherEnded = false;

    // One step: false once the other has ended.
    bool barrier() {
        if (otherEnded) return false;
        char c = 's';
        pollfd p{in, POLLIN, 0};
        // A minute for the other's step is only for a process that hangs.
        if (write(out, &c, 1) != 1 || poll(&p, 1, 60000) != 1 || read(in, &c, 1) != 1 || c == 'E')
            otherEnded = true;
        return !otherEnded;
    }

    void end() {
        const char c = 'E';
        if (write(out, &c, 1) != 1) otherEnded = true;
    }
};

// One step of a wait for the other process (a driver or session wait).
void waitStep(void* user) {
    fake::g_clock += 20;
    static_cast<Lockstep*>(user)->barrier();
}

class veskNetLoopbackTest : public fake::EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    // The engine as the game starts it, with the session layer.
    void startEngine(const char16_t* name, uint32_t seed) {
        play::resetLayer();
        g_lines.clear();
        veskPlayer_SetCurrentName(name);
        tEngineServices s = play::services();
        veskNetMsg_FillServices(&s.game);
        veskNet_FillServices(&s.game);
        veskMain_SetServices(&s);
        veskMain_Startup(hs);
        veskControl_Startup();
        veskConsole_SetHooks([](const char* t) { g_lines.push_back(t); },
                             [](const char16_t* t) {
                                 char line[256];
                                 stdString_WideToChar(line, t, sizeof line);
                                 g_lines.push_back(line);
                             });
        veskMain_LoadStatic("static.vxl");
        if (GetParam()) stdComm_SetLossyLink(seed, 10, 5, 10);
    }

    static int count(const std::string& text) {
        int n = 0;
        for (const std::string& l : g_lines) n += l == text;
        return n;
    }

    static bool frame(Lockstep& sync) {
        fake::g_clock += 20;
        veskMain_Tick();
        return sync.barrier();
    }

    static bool printed(const std::string& text) {
        for (const std::string& l : g_lines)
            if (l == text) return true;
        return false;
    }

    static float distance(const tVector3& a, const tVector3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                         (a.z - b.z) * (a.z - b.z));
    }

    // Walks the thing a step along x each frame, back and forth.
    static void step(tThing* t, int n) {
        tVector3 pos = t->pos;
        pos.x = 3.0f + (float)(n % 40) * 0.05f;
        veskThing_SetPosOrient(t, &pos, &t->orient);
    }

    // The host: hosts, plays until the joiner has come and gone, reports.
    [[noreturn]] void host(int out, Lockstep sync) {
        signal(SIGPIPE, SIG_IGN);
        startEngine(u"Hoster", 11);
        veskNetDriver_state.port = 0;
        int port = veskNetDriver_Host(u"loopback", "arena.vxl") ? stdComm_GetLocalPort() : 0;
        if (write(out, &port, sizeof port) != (ssize_t)sizeof port || !port) _exit(2);
        tPlayerInfo& guest = veskPlayer_aSlots[1];
        tThing* me = veskPlayer_GetLocalThing();
        bool joined = false, chatted = false, killed = false;
        tVector3 first{};
        float moved = 0.0f;
        uint32_t joinedAt = 0;
        for (int n = 0; n < 1500 && frame(sync); ++n) {
            if (!joined && (guest.flags & PLAYERSLOT_ACTIVE)) {
                joined = true;
                first = guest.thing->pos;
                joinedAt = fake::g_clock;
            }
            if (!joined) continue;
            if (!(guest.flags & PLAYERSLOT_ACTIVE)) break;
            step(me, n);
            moved = std::fmax(moved, distance(first, guest.thing->pos));
            if (!chatted && fake::g_clock - joinedAt > 500) {
                veskMulti_SendChat("hello from the host", -1, 0);
                chatted = true;
            }
            if (!killed && printed("Joiner: hello from the joiner")) {
                // Shots hit on the machine of the one they hit.
                veskSync_SendDamage(guest.thing, me, 1000.0f, 0x1, (int)guest.netId,
                                    NETMSG_MODE_NET);
                killed = true;
            }
        }
        sync.end();
        char line[256];
        snprintf(line, sizeof line, "joined=%d moved=%.2f chat=%d kills=%d killed=%d left=%d\n",
                 joined, (double)moved, count("Joiner: hello from the joiner"),
                 veskPlayer_aSlots[0].kills, guest.killed, printed("Joiner has left the game."));
        if (write(out, line, strlen(line)) < 0) _exit(3);
        _exit(0);
    }
};

TEST_P(veskNetLoopbackTest, TwoInstancesPlayTheArena) {
    int pipeFd[2], toHost[2], toJoiner[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    ASSERT_EQ(pipe(toHost), 0);
    ASSERT_EQ(pipe(toJoiner), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]), close(toHost[1]), close(toJoiner[0]);
        host(pipeFd[1], Lockstep{toJoiner[1], toHost[0]});
    }
    close(pipeFd[1]), close(toHost[0]), close(toJoiner[1]);
    // A write to a host that has ended fails instead of ending this program.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    Lockstep sync{toHost[1], toJoiner[0]};
    // Whatever ends the test: the host is told, and the hooks go.
    struct Ending {
        Lockstep& sync;
        struct sigaction old;
        ~Ending() {
            sync.end();
            close(sync.out), close(sync.in);
            stdComm_SetWaitHook(nullptr, nullptr);
            veskNetDriver_SetPump(nullptr, nullptr);
            sigaction(SIGPIPE, &old, nullptr);
        }
    } ending{sync, old};
    int port = 0;
    ASSERT_EQ(read(pipeFd[0], &port, sizeof port), (ssize_t)sizeof port);
    ASSERT_NE(port, 0);

    startEngine(u"Joiner", 23);
    // Every wait for the host is a run of steps.
    stdComm_SetWaitHook(waitStep, &sync);
    veskNetDriver_SetPump(waitStep, &sync);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(veskNetDriver_Join(address.c_str()), 1) << testSinks().error;
    EXPECT_STREQ(veskNetDriver_state.level, "arena.vxl");
    ASSERT_EQ(veskNetDriver_Wait(20000), 1) << testSinks().error;
    EXPECT_EQ(veskNetDriver_state.status, (int32_t)JOIN_OK);
    EXPECT_TRUE(veskNetDriver_state.progress == 0.25f || veskNetDriver_state.progress == 0.5f);
    const int mine = veskPlayer_values.localSlot;
    EXPECT_EQ(mine, 1);
    EXPECT_TRUE(veskPlayer_aSlots[0].flags & PLAYERSLOT_ACTIVE);
    tThing* me = veskPlayer_GetLocalThing();
    ASSERT_NE(me, nullptr);
    tThing* other = veskPlayer_aSlots[0].thing;
    const tVector3 first = other->pos;

    float moved = 0.0f;
    bool chatted = false;
    const uint32_t start = fake::g_clock;
    for (int n = 0; n < 1000 && !(me->flags & THINGF_DEAD) && frame(sync); ++n) {
        step(me, n);
        moved = std::fmax(moved, distance(first, other->pos));
        if (!chatted && printed("Hoster: hello from the host")) {
            veskMulti_SendChat("hello from the joiner", -1, mine);
            chatted = true;
        }
    }
    EXPECT_GT(moved, 0.5f) << "the host's player moves here";
    EXPECT_TRUE(chatted);
    EXPECT_EQ(count("Hoster: hello from the host"), 1) << "once, however often it came";
    EXPECT_TRUE(me->flags & THINGF_DEAD) << "killed by the host";
    EXPECT_EQ(veskPlayer_aSlots[mine].killed, 1);
    EXPECT_EQ(veskPlayer_aSlots[0].kills, 1);
    EXPECT_TRUE(printed("Joiner was killed by Hoster."));
    EXPECT_LT(fake::g_clock - start, 20000u);
    // A few frames more for the positions to reach the host, then leave
    // over a good link: a lost goodbye waits for the platform's silence.
    for (int n = 0; n < 20; ++n) frame(sync);
    stdComm_SetLossyLink(0, 0, 0, 0);
    veskNetDriver_Leave();
    // The host plays on until it has seen the goodbye.
    for (int n = 0; n < 1500 && sync.barrier(); ++n) fake::g_clock += 20;
    EXPECT_TRUE(sync.otherEnded) << "the host never saw the joiner leave";

    std::string report;
    char buf[256];
    ssize_t got;
    while ((got = read(pipeFd[0], buf, sizeof buf)) > 0) report.append(buf, (size_t)got);
    close(pipeFd[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    int joined = 0, chat = 0, kills = 0, killed = 0, left = 0;
    float hostMoved = 0.0f;
    ASSERT_EQ(sscanf(report.c_str(), "joined=%d moved=%f chat=%d kills=%d killed=%d left=%d",
                     &joined, &hostMoved, &chat, &kills, &killed, &left),
              6)
        << report;
    EXPECT_EQ(joined, 1);
    EXPECT_GT(hostMoved, 0.5f) << "the joiner's player moves on the host";
    EXPECT_EQ(chat, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(left, 1);

    veskControl_Shutdown();
    veskConsole_SetHooks(nullptr, nullptr);
    veskMain_FreeStatic();
    play::resetLayer();
}

INSTANTIATE_TEST_SUITE_P(veskNet, veskNetLoopbackTest, ::testing::Bool());

} // namespace
