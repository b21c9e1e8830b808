// The display settings: the device list and 3-D device search, the stored
// values and their faults, and the Display tab with its Advanced screen,
// over a display in memory with two outputs and a recording 3-D device.
#include <climits>
#include <cstring>
#include <string>

#include "General/std3D.h"
#include "Gui/vxGUIDisplay.h"
#include "Recording3D.h"
#include "SetupFixture.h"

namespace {

// Device 0 is the window, 1 the primary output, 2 the secondary one.
constexpr int kPrimary = 1, kSecondary = 2;
// Stands for the recording 3-D device in the stored settings; SetUp copies it into the device, and
// the tests compare it with device3DGuid to see which device was chosen.
constexpr uint8_t kRecorderGuid[16] = {'R', 'E', 'C', 'O', 'R', 'D', 'E', 'R',
                                       1,   2,   3,   4,   5,   6,   7,   8};

// SetUp leaves the display settings unstarted on purpose: a test first changes rec or the
// registry, then calls vxGUIDisplay_Startup itself, because the device list and the stored values
// are read there.
class vxGUIDisplayTest : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        // The outputs differ in their sizes, so a mode index of one output need not mean the same
        // mode on the other.
        md.outputs = {memoryDisplay_Output("Main", {{640, 480}, {800, 600}}, 1),
                      memoryDisplay_Output("Second", {{640, 480}}, 1)};
        t3DDevice d = recording3D_Device(1, 1);
        memcpy(d.guid, kRecorderGuid, 16);
        rec.devices = {d};
        rec.formats = recording3D_Formats();
        recording3D_Install(&rec);
    }
    // Shutdown comes first, while the recorder is still installed. The recorder is then detached
    // because rec is a member and dies with the fixture. The options are reset because one test
    // sets bDisplayConfig.
    void TearDown() override {
        vxGUIDisplay_Shutdown();
        recording3D_Install(nullptr);
        vxMain_options = tMainOptions{};
        SetupTest::TearDown();
    }

    static tDisplaySettings& ds() { return vxGame_displaySettings; }
    // Usable only after Startup, and the index is not checked; references into the environment
    // should not be kept across a Shutdown.
    static const tDisplayEnvEntry& entry(int device) {
        return vxGUIDisplay_GetEnvironment()->entries[device];
    }
    // The mode of a device with that size and depth; -1 when none.
    static int modeIndex(int device, int width, int height, int bpp) {
        // The result is an index into the device's own mode table, which is what
        // tDisplaySettings::mode holds. It is not a row of the tab's list, where modes of other
        // depths are left out.
        const tDisplayEnvEntry& e = entry(device);
        for (int i = 0; i < e.numModes; ++i) {
            const tVBufferFormat& f = e.modes[i].format;
            if (f.width == width && f.height == height && f.colorFormat.bpp == bpp) return i;
        }
        return -1;
    }
    // Reads the list as it stands, so it has to be called while the screen is up. Characters are
    // cut to one byte, which suits ASCII rows only; a null string still gives an empty row, so row
    // numbers stay right.
    static std::vector<std::string> rows(tGUIElement* list) {
        std::vector<std::string> out;
        for (int i = 0; i < vxGUIRender_GetStrCount(list->list); ++i) {
            std::string row;
            for (const char16_t* p = vxGUIRender_GetStr(list->list, i); p && *p; ++p)
                row += (char)*p;
            out.push_back(row);
        }
        return out;
    }
    static tGUIElement* tab(int index) { return &vxGUIDisplay_GetMenu()->elements[index]; }
    static tGUIElement* advanced(int index) {
        return &vxGUIDisplay_GetAdvancedMenu()->elements[index];
    }

    // Positions of the tab's and the Advanced screen's elements.
    enum { k3DAccel = VXGUISETUP_HEADER, kModes = k3DAccel + 2, kMinTex = k3DAccel + 12 };
    // These count from the start of the Advanced menu, whereas the tab's positions above start
    // after the shared header. Both follow the order of the element tables and must change with
    // them.
    enum { kDevices = 4, kDevices3D = 6, kTexture = 8, kGeometry = 10, kLighting = 12 };

    // Installed by address, so changes a test makes to it before Startup are what the device
    // search sees.
    Recording3D rec;
};

// Works on environments built by hand, without Startup. A device that passes the full test on a
// secondary output wins; failing that, a basic one will do, and then the primary output comes
// first.
TEST_F(vxGUIDisplayTest, TheThreeDDeviceIsSoughtOnSecondaryOutputsFirstThenEverywhere) {
    t3DDevice full = recording3D_Device(1, 0);
    t3DDevice basic = recording3D_Device(0, 0);
    // Each of these copies differs from the full device in one field, so a wrong acceptance points
    // at the check for that field.
    t3DDevice noDepth = full, software = full, mono = full, deep = full;
    noDepth.zBuffer = 0;
    software.hardware = 0;
    mono.colorModels = 1;
    deep.renderDepths = 1 << 6; // 32 bits only
    struct Case {
        const char* name;
        std::vector<t3DDevice> primary, secondary;
        int found, device, device3D;
    };
    // The last three numbers are the return value, the entry index and the index within that
    // entry's 3-D devices. In the third case the secondary output holds basic at 0 and full at 1,
    // so the answer is 1, 2, 1.
    const Case cases[] = {
        {"secondary full before primary", {full}, {full}, 1, 2, 0},
        {"secondary basic only: primary by the basic test", {basic}, {basic}, 1, 1, 0},
        {"the second 3-D device of the secondary", {}, {basic, full}, 1, 2, 1},
        {"none passes", {noDepth, software}, {mono, deep}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tDisplayEnvEntry entries[3] = {};
        entries[0].device.desc = {STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0};
        entries[1].device.desc = {STDDISPLAY_DEVICE_FULLSCREEN, 0, 1, 1, 1};
        entries[2].device.desc = {STDDISPLAY_DEVICE_FULLSCREEN, 1, 1, 0, 1};
        // The entries borrow the vectors' storage, so these copies must live until the search has
        // returned. An empty vector is described by its count of 0.
        std::vector<t3DDevice> primary = c.primary, secondary = c.secondary;
        entries[1].devices3D = primary.data();
        entries[1].num3DDevices = (int)primary.size();
        entries[2].devices3D = secondary.data();
        entries[2].num3DDevices = (int)secondary.size();
        const tDisplayEnvironment env = {3, entries};
        int device = -1, device3D = -1;
        EXPECT_EQ(vxGUIDisplay_Find3DDevice(&env, &device, &device3D), c.found);
        EXPECT_EQ(device, c.device);
        EXPECT_EQ(device3D, c.device3D);
    }
}

TEST_F(vxGUIDisplayTest, WithoutStoredValuesThePrimaryOutputDrawsIn8BitSoftware) {
    ASSERT_EQ(vxGUIDisplay_Startup(), 1);
    ASSERT_NE(vxGUIDisplay_GetEnvironment(), nullptr);
    EXPECT_EQ(vxGame_bSettingsRead, 1);
    EXPECT_EQ(ds().device, kPrimary);
    EXPECT_EQ(ds().mode, modeIndex(kPrimary, 640, 480, 8));
    EXPECT_EQ(ds().device3D, VXGAME_SOFTWARE_3D);
    EXPECT_EQ(ds().b3DAccel, 0);
    EXPECT_EQ(memcmp(ds().displayGuid, entry(kPrimary).device.guid, 16), 0);
    EXPECT_EQ(memcmp(ds().device3DGuid, vxGUIDisplay_softwareGuid, 16), 0);
    // Availability means that a capable device was found; it is independent of b3DAccel, which is
    // still 0 here.
    EXPECT_EQ(vxGUIDisplay_Is3DAvailable(), 1);
    EXPECT_EQ(ds().viewSize, 9); // the view fills the mode, with the status panels
    EXPECT_EQ(ds().viewSizes[9].width, 640u);
    EXPECT_EQ(ds().viewSizes[9].height, 480u);
    // The copy the game view falls back on.
    EXPECT_EQ(memcmp(&vxGame_lastGoodSettings, &ds(), sizeof ds()), 0);
}

// View size is clamped to 0..10 and gamma to 0..9, so a stored 11 and 10 become 10 and 9. A mode
// outside the table is not moved to the nearest index but replaced by the default, 640x480 in 8
// bits.
TEST_F(vxGUIDisplayTest, StoredValuesOutsideTheirTablesAreHeldToThem) {
    const struct {
        int32_t mode, viewSize, gamma;
        int wantDefaultMode, wantView, wantGamma;
    } cases[] = {
        {-1, -3, -1, 1, 0, 0},
        {999, 11, 10, 1, 10, 9},
        {INT32_MAX, INT32_MIN, INT32_MAX, 1, 0, 9},
        {0, 7, 4, 0, 7, 4}, // mode 0 is listed: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.viewSize << " " << c.gamma);
        // Shutdown stores the current settings, so it must run before the test values are written
        // or it would overwrite them.
        vxGUIDisplay_Shutdown();
        stdRegistry_WriteInt("displayMode", c.mode);
        stdRegistry_WriteInt("viewSize", c.viewSize);
        stdRegistry_WriteInt("gammaLevel", c.gamma);
        // Clears what the previous case left in memory, so the values checked below come from the
        // registry.
        vxGame_ResetDisplaySettings();
        vxGUIDisplay_Startup();
        EXPECT_EQ(ds().mode, c.wantDefaultMode ? modeIndex(kPrimary, 640, 480, 8) : 0);
        EXPECT_EQ(ds().viewSize, c.wantView);
        EXPECT_EQ(ds().gammaLevel, c.wantGamma);
    }
}

// Both identities must resolve together. If either is unknown or absent, the pair is dropped and
// the primary output in software is used, even when the stored output itself is present.
TEST_F(vxGUIDisplayTest, StoredIdentitiesResolveToPresentDevicesOrFallBackToSoftware) {
    const uint8_t* secondary = nullptr;
    {
        // This first start serves only to learn the secondary output's identity. The static copy
        // outlives both the environment and this block.
        vxGUIDisplay_Startup();
        static uint8_t guid[16];
        memcpy(guid, entry(kSecondary).device.guid, 16);
        secondary = guid;
        vxGUIDisplay_Shutdown();
    }
    const uint8_t unknown[16] = {9, 9, 9};
    const struct {
        const char* name;
        const uint8_t* display;
        const uint8_t* device3D;
        int wantDevice, want3D, wantAccel;
    } cases[] = {
        {"the recorder on the secondary output", secondary, kRecorderGuid, kSecondary, 0, 1},
        {"software on the secondary output", secondary, vxGUIDisplay_softwareGuid, kSecondary,
         VXGAME_SOFTWARE_3D, 1},
        {"an unknown output", unknown, kRecorderGuid, kPrimary, VXGAME_SOFTWARE_3D, 0},
        {"an unknown 3-D device", secondary, unknown, kPrimary, VXGAME_SOFTWARE_3D, 0},
        {"only one identity stored", secondary, nullptr, kPrimary, VXGAME_SOFTWARE_3D, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty registry file. Otherwise the case that stores one
        // identity would find the 3-D identity left by an earlier case or by a Shutdown.
        const std::string file = stdRegistry_GetFilePath();
        stdRegistry_Close();
        std::remove(file.c_str());
        stdRegistry_Open(STDREGISTRY_LOCAL_MACHINE, "Software\\Orvane test", "1");
        stdRegistry_WriteBytes("displayDeviceGUID", c.display, 16);
        if (c.device3D) stdRegistry_WriteBytes("3DDeviceGUID", c.device3D, 16);
        // Stored as 1 in each case, so a 0 afterwards can only come from the failed lookup.
        stdRegistry_WriteBool("b3DAccel", 1);
        vxGame_ResetDisplaySettings();
        vxGUIDisplay_Startup();
        EXPECT_EQ(ds().device, c.wantDevice);
        EXPECT_EQ(ds().device3D, c.want3D);
        // A failed lookup turns acceleration off; a found one keeps the
        // stored flag.
        EXPECT_EQ(ds().b3DAccel, c.wantAccel);
        // After a fallback the identities must be rewritten too, so that they agree with the
        // device indices instead of still naming the devices that were not found.
        if (c.want3D == VXGAME_SOFTWARE_3D && c.wantDevice == kPrimary) {
            EXPECT_EQ(memcmp(ds().displayGuid, entry(kPrimary).device.guid, 16), 0);
            EXPECT_EQ(memcmp(ds().device3DGuid, vxGUIDisplay_softwareGuid, 16), 0);
        }
        vxGUIDisplay_Shutdown();
    }
}

TEST_F(vxGUIDisplayTest, StoredValuesComeBackAndTheRenderModesAreLostAtExit) {
    vxGUIDisplay_Startup();
    // A reference to the global settings, so after the restart it shows the values read back; the
    // copy in written keeps what was stored.
    tDisplaySettings& s = ds();
    s.device = kSecondary;
    s.device3D = 0;
    // The identities are set along with the indices because the registry keeps the identities, and
    // Startup looks the indices up from them.
    memcpy(s.displayGuid, entry(kSecondary).device.guid, 16);
    memcpy(s.device3DGuid, kRecorderGuid, 16);
    s.b3DAccel = 1;
    s.mode = modeIndex(kSecondary, 640, 480, 16);
    s.gammaLevel = 3;
    s.viewSize = 8;
    s.bRGBVertex = 0;
    s.minTextureDimension = 16;
    s.bNoPageFlip = 1;
    s.bSysBackbuffer = 1;
    s.geometryMode = 2;
    s.lightingMode = 0;
    s.textureMode = 0;
    s.bClearDisplay = 1;
    const tDisplaySettings written = s;
    vxGUIDisplay_Shutdown();
    vxGame_ResetDisplaySettings();
    vxGUIDisplay_Startup();
    EXPECT_EQ(s.device, written.device);
    EXPECT_EQ(s.device3D, written.device3D);
    EXPECT_EQ(s.b3DAccel, 1);
    EXPECT_EQ(s.mode, written.mode);
    EXPECT_EQ(s.gammaLevel, 3);
    EXPECT_EQ(s.viewSize, 8);
    EXPECT_EQ(s.bRGBVertex, 0);
    EXPECT_EQ(s.minTextureDimension, 16);
    EXPECT_EQ(s.bNoPageFlip, 1);
    EXPECT_EQ(s.bSysBackbuffer, 1);
    // These four fields are not stored, so they return to the defaults whatever was set above.
    const tDisplaySettings defaults{};
    EXPECT_EQ(s.geometryMode, defaults.geometryMode);
    EXPECT_EQ(s.lightingMode, defaults.lightingMode);
    EXPECT_EQ(s.textureMode, defaults.textureMode);
    EXPECT_EQ(s.bClearDisplay, defaults.bClearDisplay);
}

// Leading spaces and a sign are accepted, and reading stops at the first character that is not a
// digit: "  7x" gives 7, while "x12" gives 0. Values beyond 32 bits stop at the nearest limit.
TEST_F(vxGUIDisplayTest, TheTypedDimensionReadsAsADecimalThatSaturates) {
    const struct {
        const char16_t* text;
        int32_t value;
    } cases[] = {
        {u"", 0},
        {u"12", 12},
        {u"  7x", 7},
        {u"+3", 3},
        {u"-5", -5},
        {u"abc", 0},
        {u"x12", 0},
        {u"2147483647", INT32_MAX},
        {u"99999999999999999999", INT32_MAX},
        {u"-2147483648", INT32_MIN},
        {u"-99999999999999999999", INT32_MIN},
    };
    for (const auto& c : cases) {
        std::string narrow;
        for (const char16_t* p = c.text; *p; ++p) narrow += (char)*p;
        EXPECT_EQ(vxGUIDisplay_ReadDecimal(c.text), c.value) << narrow;
    }
}

TEST_F(vxGUIDisplayTest, WithoutACapableDeviceTheBoxIsHiddenAndOnly8BitModesAreListed) {
    // Must precede Startup: without a depth buffer the only 3-D device fails the search.
    rec.devices[0].zBuffer = 0;
    vxGUIDisplay_Startup();
    EXPECT_EQ(vxGUIDisplay_Is3DAvailable(), 0);
    std::vector<std::string> listed;
    // The steps run while the screen is up. The rows are copied there, and Escape then ends Show.
    run([] { vxGUIDisplay_Show(); }, {[&] {
            EXPECT_EQ(tab(k3DAccel)->visible, 0);
            EXPECT_EQ(tab(kMinTex + 1)->visible, 0); // RGB vertex: only with acceleration
            listed = rows(tab(kModes));
            gui::pushKey("Escape");
        }});
    // Every 8-bit mode of the primary output in the device's order.
    std::vector<std::string> eightBit;
    const tDisplayEnvEntry& primary = entry(kPrimary);
    for (int i = 0; i < primary.numModes; ++i) {
        const tVBufferFormat& f = primary.modes[i].format;
        if (f.colorFormat.bpp == 8)
            eightBit.push_back(std::to_string(f.width) + "x" + std::to_string(f.height) + " 8bpp ");
    }
    // Keeps the comparison below from passing on two empty lists, and makes the order of the rows
    // count.
    EXPECT_GT(eightBit.size(), 1u);
    EXPECT_EQ(listed, eightBit);
}

TEST_F(vxGUIDisplayTest, TurningAccelerationOnListsThe16BitModesOfTheCapableDevice) {
    vxGUIDisplay_Startup();
    // Differs from the default of 9, so the last check shows that OK keeps the chosen view size
    // when the device changes.
    ds().viewSize = 2;
    std::vector<std::string> listed;
    int selected = -1;
    int answer = 0;
    run([&] { answer = vxGUIDisplay_Show(); },
        {clickElement(vxGUIDisplay_GetMenu(), k3DAccel), [&] {
             listed = rows(tab(kModes));
             selected = tab(kModes)->value;
             EXPECT_EQ(tab(kMinTex + 1)->visible, 1);
             gui::pushKey("Return");
         }});
    EXPECT_EQ(answer, 1);
    // Only 16-bit modes, the first selected.
    ASSERT_FALSE(listed.empty());
    for (const std::string& row : listed) EXPECT_NE(row.find(" 16bpp "), std::string::npos) << row;
    EXPECT_EQ(selected, 0);
    int first16 = -1;
    const tDisplayEnvEntry& second = entry(kSecondary);
    // Runs downwards and overwrites, which leaves the lowest index of a 16-bit mode.
    for (int i = second.numModes - 1; i >= 0; --i)
        if (second.modes[i].format.colorFormat.bpp == 16) first16 = i;
    EXPECT_EQ(ds().b3DAccel, 1);
    EXPECT_EQ(ds().device, kSecondary);
    EXPECT_EQ(ds().device3D, 0);
    // Row 0 of the list has to be turned back into an index of the device's table, since the list
    // skips modes of other depths.
    EXPECT_EQ(ds().mode, first16);
    EXPECT_EQ(memcmp(ds().displayGuid, entry(kSecondary).device.guid, 16), 0);
    EXPECT_EQ(memcmp(ds().device3DGuid, kRecorderGuid, 16), 0);
    EXPECT_EQ(ds().viewSize, 2);
}

TEST_F(vxGUIDisplayTest, OkStoresTheControlsAndCancelRestoresEverythingAdvancedChose) {
    vxMain_options.bDisplayConfig = 1;
    vxGUIDisplay_Startup();
    const tDisplaySettings before = ds();
    // Runs while the Advanced screen is up; its Return closes that screen alone, and the next step
    // acts on the tab again.
    const Action advancedChoices = [] {
        // The secondary output in software, wire frames, no lighting.
        EXPECT_EQ(rows(advanced(kDevices3D)).front(), "[SW] Tesselo I");
        advanced(kDevices)->value = kSecondary;
        advanced(kGeometry)->value = 1;
        advanced(kLighting)->value = 1;
        gui::pushKey("Return");
    };
    const Action typeAndLeave = [] {
        vxGUIRender_SetEntryText(tab(kMinTex), u"99999999999");
        tab(kModes + 2)->value = 9; // brightness
    };
    // Both passes make the same choices from the same starting settings and differ only in the
    // last key.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ds() = before;
        int answer = 0;
        run([&] { answer = vxGUIDisplay_Show(); },
            {clickAt(320, 450), advancedChoices, typeAndLeave, press(ok ? "Return" : "Escape")});
        EXPECT_EQ(answer, ok ? 1 : -1);
        if (!ok) {
            // Advanced was closed with Return before this Escape, so Cancel on the tab has to undo
            // choices already accepted there, not just ignore its own controls.
            EXPECT_EQ(memcmp(&ds(), &before, sizeof before), 0);
            continue;
        }
        EXPECT_EQ(ds().device, kSecondary);
        EXPECT_EQ(ds().device3D, VXGAME_SOFTWARE_3D);
        EXPECT_EQ(ds().b3DAccel, 0);
        // The control's value is not the stored mode here: geometry row 1 is stored as 2, while
        // lighting row 1 is stored as 1.
        EXPECT_EQ(ds().geometryMode, 2);
        EXPECT_EQ(ds().lightingMode, 1);
        EXPECT_EQ(ds().gammaLevel, 9);
        // The typed 99999999999 does not fit in 32 bits and is stored as the largest value instead
        // of wrapping.
        EXPECT_EQ(ds().minTextureDimension, INT32_MAX);
        EXPECT_EQ(memcmp(ds().displayGuid, entry(kSecondary).device.guid, 16), 0);
    }
}

} // namespace
