#include "Gameplay/veskControl.h"

#include <cmath>

#include "GameplayFixture.h"
#include "General/stdConffile.h"

namespace {

class veskControlTest : public play::PlayersTest {
protected:
    static int count(int function, uint32_t input, uint32_t kind) {
        int n = 0;
        const tControlFunc& f = veskControl_aFuncs[function];
        for (uint32_t i = 0; i < f.count; ++i)
            n += f.bindings[i].input == input && (f.bindings[i].flags & kind);
        return n;
    }
    // The section text read back: 1 or 0.
    int readSection(const std::string& text) {
        writeFile("section.txt", text);
        if (!stdConffile_Open(tempPath("section.txt").c_str())) return -1;
        const int ok = veskControl_ReadBindings();
        stdConffile_Close();
        return ok;
    }
    static int total() {
        int n = 0;
        for (const tControlFunc& f : veskControl_aFuncs) n += (int)f.count;
        return n;
    }
};

// One input drives one key binding; a full function refuses without taking
// the input from its owner.
TEST_F(veskControlTest, KeysMoveBetweenFunctions) {
    veskControl_SetDefaults();
    ASSERT_EQ(count(CONTROL_FORWARD, DIK_W, BINDING_KEY), 1);
    ASSERT_NE(veskControl_BindKey(CONTROL_TURN, DIK_W, 0), nullptr);
    EXPECT_EQ(count(CONTROL_FORWARD, DIK_W, BINDING_KEY), 0);
    EXPECT_EQ(count(CONTROL_TURN, DIK_W, BINDING_KEY), 1);
    ASSERT_NE(veskControl_BindKey(CONTROL_TURN, DIK_W, BINDING_REVERSED), nullptr);
    EXPECT_EQ(count(CONTROL_TURN, DIK_W, BINDING_KEY), 1);

    for (int k = DIK_F2; veskControl_aFuncs[CONTROL_TALK].count < 8; ++k)
        ASSERT_NE(veskControl_BindKey(CONTROL_TALK, k, 0), nullptr);
    EXPECT_EQ(veskControl_BindKey(CONTROL_TALK, DIK_W, 0), nullptr);
    EXPECT_EQ(count(CONTROL_TURN, DIK_W, BINDING_KEY), 1);
    // Neither a hot key not given to a bin nor an input past the table.
    EXPECT_EQ(veskControl_BindKey(CONTROL_ACTIVATE0, DIK_K, 0), nullptr);
    EXPECT_EQ(veskControl_BindKey(CONTROL_JUMP, 300, 0), nullptr);
    veskControl_SetHotKeyFunction(CONTROL_ACTIVATE0);
    EXPECT_NE(veskControl_BindKey(CONTROL_ACTIVATE0, DIK_K, 0), nullptr);
}

// A key held all the frame and a joystick axis at 0.8 sum to 1.0 as an
// axis (1.8 raw); a disabled joystick reads as nothing, buttons included.
TEST_F(veskControlTest, AxesSumAndTheJoystickSwitch) {
    stdInput_SetAxisRange(1, 0, 1000, 0.0f);
    veskControl_SetDefaults();
    ASSERT_EQ(count(CONTROL_FORWARD, 1, BINDING_AXIS), 1);
    key(DIK_UP, true, fake::g_clock);
    read(fake::g_clock + 20);
    // A joystick is polled at the read: its button goes down there.
    stdInput_SetKeyState(STDINPUT_KEY_JOY1_BUTTON1, 1, fake::g_clock);
    // Pushed forward: the axis reads -0.8, reversed by the binding.
    const tInputAxis& a = stdInput_state.axes[1];
    stdInput_state.rawAxis[1] = a.centre - (int32_t)std::lround(0.8 * (a.maximum - a.centre));
    struct Case {
        uint32_t flags;
        float axis, raw;
        int fire;
    } cases[] = {
        {CONTROL_FREE_LOOK, 1.0f, 1.8f, 1},
        {CONTROL_FREE_LOOK | CONTROL_NO_JOYSTICK, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        veskControl_state.flags = c.flags;
        EXPECT_FLOAT_EQ(veskControl_GetAxis(CONTROL_FORWARD), c.axis) << c.flags;
        EXPECT_NEAR(veskControl_GetAxisRaw(CONTROL_FORWARD), c.raw, 0.002f) << c.flags;
        int presses = -1;
        EXPECT_EQ(veskControl_ReadKey(CONTROL_FIRE1, &presses), c.fire) << c.flags;
        EXPECT_EQ(presses, c.fire) << c.flags;
    }
    // The key alone, reversed on another key.
    stdInput_state.rawAxis[1] = a.centre;
    key(DIK_DOWN, true, fake::g_clock);
    read(fake::g_clock + 20);
    EXPECT_FLOAT_EQ(veskControl_GetAxis(CONTROL_FORWARD), 0.0f);
    key(DIK_UP, false, fake::g_clock);
    read(fake::g_clock + 20);
    EXPECT_FLOAT_EQ(veskControl_GetAxis(CONTROL_FORWARD), -1.0f);
}

// The defaults written and read back are the same bindings.
TEST_F(veskControlTest, DefaultsWrittenAndReadBack) {
    stdInput_SetAxisRange(0, 0, 1000, 0.1f);
    stdInput_SetAxisRange(1, 0, 1000, 0.1f);
    veskControl_SetDefaults();
    tControlFunc written[CONTROL_NUM_FUNCTIONS];
    memcpy(written, veskControl_aFuncs, sizeof written);
    ASSERT_EQ(count(CONTROL_TURN, STDINPUT_AXIS_MOUSE_X, BINDING_AXIS), 1);
    ASSERT_EQ(stdConffile_OpenWrite(tempPath("controls.txt").c_str()), 1);
    ASSERT_EQ(veskControl_WriteBindings(), 1);
    stdConffile_CloseWrite();
    veskControl_state.flags = 0;
    veskControl_ClearBindings();
    ASSERT_EQ(stdConffile_Open(tempPath("controls.txt").c_str()), 1);
    ASSERT_EQ(veskControl_ReadBindings(), 1);
    stdConffile_Close();
    EXPECT_EQ(veskControl_state.flags, (uint32_t)CONTROL_DEFAULT_FLAGS);
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) {
        ASSERT_EQ(veskControl_aFuncs[f].count, written[f].count) << f;
        for (uint32_t i = 0; i < written[f].count; ++i) {
            const tControlBinding &a = veskControl_aFuncs[f].bindings[i],
                                  &b = written[f].bindings[i];
            EXPECT_EQ(a.input, b.input) << f << " " << i;
            EXPECT_EQ(a.flags, b.flags) << f << " " << i;
            EXPECT_EQ(a.scale, b.scale) << f << " " << i;
        }
    }
}

// Lines that do not read, or name what the tables do not hold, are skipped;
// the others bind as written.
TEST_F(veskControlTest, BrokenBindingLinesAreSkipped) {
    struct Case {
        const char* line;
        int function;
        uint32_t input, flags;
        float scale;
    } cases[] = {
        {"bind 1 12 0xc 0.4", CONTROL_TURN, 12, 0xd, 0.4f},
        {"bind 4 45 0x2 0.5", CONTROL_JUMP, 45, 0x2, 0.0f},
        {"bind 4 45 0x2", CONTROL_JUMP, 45, 0x2, 0.0f},
        {"bind 74 45 0x2", -1, 0, 0, 0},
        {"bind 4 300 0x2", -1, 0, 0, 0},
        {"bind -1 45 0x2", -1, 0, 0, 0},
        {"bind 4 -45 0x2", -1, 0, 0, 0},
        {"bind 0 -1 0x1", -1, 0, 0, 0},
        {"bind 0 15 0x1", -1, 0, 0, 0},
        {"bind four 45 0x2", -1, 0, 0, 0},
        {"bind 4 45 0xzz", -1, 0, 0, 0},
        {"bind 4 45", -1, 0, 0, 0},
        {"bind 1 12 0xc nan", -1, 0, 0, 0},
        {"bind 1 12 0xc inf", -1, 0, 0, 0},
        {"bind 1 12 0xc big", -1, 0, 0, 0},
        {"bind 42 45 0x2", -1, 0, 0, 0}, // a hot key no bin has
        {"axis 1 12 0xc", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(readSection(std::string("flags=24\n") + c.line + "\nend.\nbind 5 46 0x2\n"), 1)
            << c.line;
        EXPECT_EQ(total(), c.function < 0 ? 0 : 1) << c.line;
        if (c.function < 0) continue;
        ASSERT_EQ(veskControl_aFuncs[c.function].count, 1u) << c.line;
        const tControlBinding& b = veskControl_aFuncs[c.function].bindings[0];
        EXPECT_EQ(b.input, c.input) << c.line;
        EXPECT_EQ(b.flags, c.flags) << c.line;
        EXPECT_FLOAT_EQ(b.scale, c.scale) << c.line;
    }
    // A section without its flags line fails, and leaves no bindings.
    veskControl_SetDefaults();
    for (const char* text : {"", "bind 4 45 0x2\n", "flags=zz\n", "flags 24\n"}) {
        EXPECT_EQ(readSection(text), 0) << text;
        EXPECT_EQ(total(), 0) << text;
    }
}

// The binding screens see every listed binding and a row to fill where a
// function lacks an axis, a plain key or a reversed key.
TEST_F(veskControlTest, EnumerationRows) {
    veskControl_SetDefaults();
    struct Row {
        int function, binding;
        uint32_t input, flags;
    };
    static std::vector<Row> rows;
    auto collect = [](int f, const char* name, uint32_t, int n, uint32_t input, uint32_t flags,
                      tControlBinding* b, void*) {
        EXPECT_STREQ(name, veskControl_aFuncNames[f]);
        EXPECT_EQ(b == nullptr, n == -1);
        rows.push_back({f, n, input, flags});
        return 1;
    };
    auto of = [](int function) {
        std::vector<Row> out;
        for (const Row& r : rows)
            if (r.function == function) out.push_back(r);
        return out;
    };
    rows.clear();
    veskControl_EnumBindings(collect, 1, 0, 0, nullptr);
    // FORWARD's keys, and no axis among them.
    std::vector<Row> forward = of(CONTROL_FORWARD);
    ASSERT_EQ(forward.size(), 7u);
    EXPECT_EQ(forward[6].binding, -1);
    EXPECT_EQ(forward[6].flags, (uint32_t)BINDING_AXIS);
    // A key function without keys, and one without bindings at all.
    std::vector<Row> camera = of(CONTROL_CAMERAMODE);
    ASSERT_EQ(camera.size(), 1u);
    EXPECT_EQ(camera[0].flags, (uint32_t)BINDING_KEY);
    // PITCH without its keyboard: an axis row, a key row, a reversed row.
    rows.clear();
    veskControl_EnumBindings(collect, 0, 0, 0, nullptr);
    std::vector<Row> pitch = of(CONTROL_PITCH);
    ASSERT_EQ(pitch.size(), 3u);
    EXPECT_EQ(pitch[0].flags, (uint32_t)BINDING_AXIS);
    EXPECT_EQ(pitch[1].flags, (uint32_t)BINDING_KEY);
    EXPECT_EQ(pitch[2].flags, (uint32_t)(BINDING_KEY | BINDING_REVERSED));
    // A callback answering 0 stops the listing.
    rows.clear();
    veskControl_EnumBindings(
        [](int f, const char*, uint32_t, int n, uint32_t input, uint32_t flags, tControlBinding*,
           void*) {
            rows.push_back({f, n, input, flags});
            return 0;
        },
        1, 1, 1, nullptr);
    EXPECT_EQ(rows.size(), 1u);
}

} // namespace
