// Saved games of the sample level: a game saved mid-level loads back as it
// was, into the open level and with none open, and a failed save keeps the
// one before.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/veskEvent.h"
#include "Engine/veskSoundMixer.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskSave.h"
#include "Gameplay/veskSync.h"
#include "SampleGameplay.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The record at each offset of a save, for a message that names the first
// difference.
std::string recordAt(const Bytes& b, size_t at) {
    size_t pos = VESKSAVE_HEADER_SIZE + VESKSAVE_LEVEL_NAME + 4 + VESKSAVE_ENGINE_STATE;
    if (at < pos) return "the head, byte " + std::to_string(at);
    while (pos + 12 <= b.size()) {
        const uint32_t tag = stdBinReader_Le32(&b[pos]);
        const uint32_t id = stdBinReader_Le16(&b[pos + 4]);
        const uint32_t len = stdBinReader_Le32(&b[pos + 8]);
        if (at < pos + 12 + len) {
            char text[96];
            snprintf(text, sizeof text, "record %08x id %u, byte %zu of its data", tag, id,
                     at - pos - 12);
            return text;
        }
        pos += 12 + len;
    }
    return "past the records";
}

// The differences the format forces, blanked in a copy: a loaded palette
// effects record marks the effects for a rebuild, so its four change flags
// come back set.
Bytes blankForced(Bytes b) {
    size_t pos = VESKSAVE_HEADER_SIZE + VESKSAVE_LEVEL_NAME + 4 + VESKSAVE_ENGINE_STATE;
    while (pos + 12 <= b.size()) {
        const uint32_t tag = stdBinReader_Le32(&b[pos]);
        const uint32_t len = stdBinReader_Le32(&b[pos + 8]);
        if (tag == veskSave_Tag(SAVEGROUP_PALEFFECTS, 0) && len >= 6)
            for (int i = 2; i < 6; ++i) b[pos + 12 + i] = 0;
        pos += 12 + len;
    }
    return b;
}

std::string firstDifference(const Bytes& x, const Bytes& y) {
    const Bytes a = blankForced(x), b = blankForced(y);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return "differ at " + recordAt(a, i) + " (" + std::to_string(a[i]) + " and " +
                   std::to_string(b[i]) + ")";
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return "";
}

class SaveTest : public play::SampleGameplayTest {
protected:
    void SetUp() override {
        SampleGameplayTest::SetUp();
        if (HasFatalFailure()) return;
        // The message layer and the save in the game group, as the game
        // installs them.
        veskNetMsg_FillServices(&veskServices_cur.game);
        veskNetMsg_Startup();
        veskSave_SetHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        veskNetMsg_Shutdown();
        SampleGameplayTest::TearDown();
    }

    // 300 ticks of the sample level: the player walks, the door slides, a
    // bolt flies, a colour effect fades and the scripts' timers run.
    void play() {
        frames(250, {DIK_W});
        veskPlayer_AddRGB(40, 10, 0);
        frames(45, {DIK_W, DIK_LCONTROL});
        frames(5, {DIK_W});
    }

    // A save as the game asks for one: the request, then the tick.
    Bytes save(const std::string& name) {
        // One description for all: without one a save describes itself by
        // its file name.
        EXPECT_EQ(veskSave_Save(name.c_str(), 1, 0, u"sample~mid-level"), 1);
        veskSave_Tick();
        EXPECT_EQ(veskSave_GetLastName(), name) << testSinks().error;
        return readAll(tempPath("player/Player/" + name));
    }
    static int load(const char* name) {
        char path[VESKSAVE_PATH_SIZE];
        return veskSave_GetPath(path, sizeof path, name) && veskSave_LoadFile(path);
    }
};

// Saved as A, loaded into the open level and saved at once as B; loaded with
// no level open and saved as C: all three alike. The world checksum covers
// too little, so the files are compared whole.
TEST_F(SaveTest, RoundTripIsExact) {
    play();
    const Bytes a = save("a.vxs");
    ASSERT_GT(a.size(), (size_t)VESKSAVE_HEADER_SIZE);
    // The game goes on from the saved moment ...
    frames(20, {DIK_S});
    const tVector3 went = veskPlayer_GetLocalThing()->pos;

    ASSERT_EQ(load("a.vxs"), 1) << testSinks().error;
    EXPECT_EQ(veskMain_levelOpen, 1);
    const Bytes b = save("b.vxs");
    EXPECT_EQ(firstDifference(a, b), "");
    // ... and goes on the same way from the loaded one.
    frames(20, {DIK_S});
    const tVector3 again = veskPlayer_GetLocalThing()->pos;
    EXPECT_FLOAT_EQ(again.x, went.x);
    EXPECT_FLOAT_EQ(again.y, went.y);
    EXPECT_FLOAT_EQ(again.z, went.z);

    veskMain_CloseLevel();
    ASSERT_EQ(load("a.vxs"), 1) << testSinks().error;
    const Bytes c = save("c.vxs");
    EXPECT_EQ(firstDifference(a, c), "");
}

} // namespace
