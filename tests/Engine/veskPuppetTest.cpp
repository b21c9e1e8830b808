/*
 * Plays an actor's puppet through class files, keyframes, movement choice and markers, in a
 * two-room level written for each test. SetUp writes the sounds and keyframes; a test then
 * describes a class, often movingClass(), and walker() writes it, opens the level and returns
 * thing 1. From there the test sets velocity, attachment, frame count or game time by hand and
 * calls the puppet functions, so nothing moves unless the test says so. What was chosen is read
 * from t->puppet, what is playing from the tracks of t->render.puppet. The last test opens the
 * sample level instead and runs whole engine ticks.
 */
#include "Engine/veskPuppet.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Engine/veskActor.h"
#include "Engine/veskMain.h"
#include "Engine/veskSurface.h"
#include "General/stdRand.h"
#include "Render/gfxKeyframe.h"
#include "SoundFixture.h"
#include "dgKey.h"
#include "dgPup.h"

namespace {

using fake::templ;
using fake::thingLine;

// The footstep sound modes 6..29 by name, in mode order.
const char* const kStepModes[24] = {
    "lwalkhard",   "rwalkhard",   "lrunhard",   "rrunhard",       "lwalkmetal", "rwalkmetal",
    "lrunmetal",   "rrunmetal",   "lwalkwater", "rwalkwater",     "lrunwater",  "rrunwater",
    "lwalkpuddle", "rwalkpuddle", "lrunpuddle", "rrunpuddle",     "lwalkearth", "rwalkearth",
    "lrunearth",   "rrunearth",   "enterwater", "enterwaterslow", "exitwater",  "exitwaterslow",
};
// Looked up by name only, unlike kStepModes, whose order the footstep test uses as an index.
const char* const kOtherModes[] = {"falling",    "lswimsurface", "lswimunder", "treadsurface",
                                   "treadunder", "rswimsurface", "rswimunder", "corpsehit"};

// Options left out stay empty in the entry, which lets a test write a line with a low priority and
// no high one.
dg::PupEntry line(const char* submode, const char* key, std::optional<uint32_t> flags = {},
                  std::optional<int32_t> low = {}, std::optional<int32_t> high = {}) {
    return dg::PupEntry{submode, key, flags, low, high, ""};
}

// basedOn is the row whose entries this one starts from; its own lines then replace them one by
// one.
dg::PupMode mode(int64_t row, std::vector<dg::PupEntry> entries,
                 std::optional<int64_t> basedOn = {}) {
    dg::PupMode m;
    m.row = row;
    m.basedOn = basedOn;
    m.entries = std::move(entries);
    return m;
}

// Every movement submode with a keyframe of its own, walk and run sharing
// one.
dg::PupFile movingClass() {
    // The tick test reaches "walk" as entries[1] of the first mode, so the order of the lines
    // matters. Row 3, the one used in water, takes over all of row 0 and replaces only "stand", so
    // that walking and running can be chosen there too. Flag 0x2 ends a track with its keyframe,
    // 0x4 holds its last frame and 0x10 starts it at full weight.
    dg::PupFile f;
    f.modes = {
        mode(0, {line("stand", "stand.key"), line("walk", "walk.key"), line("run", "walk.key"),
                 line("walkback", "back.key"), line("strafeleft", "side.key"),
                 line("straferight", "side.key"), line("rising", "air.key"),
                 line("leap", "air.key"), line("drop", "air.key"), line("fall", "air.key"),
                 line("crouchforward", "back.key"), line("crouchback", "back.key"),
                 line("turnleft", "stand.key"), line("turnright", "stand.key"),
                 line("fidget", "fidget.key", 0x2), line("fidget2", "fidget2.key", 0x2),
                 line("fire", "fire.key", 0x10), line("death", "fire.key", 0x4)}),
        mode(3, {line("stand", "side.key")}, 0)};
    return f;
}

// Fixture for an actor with a sound class and a puppet class. The usual way in is walker(); after
// it, choose() makes one movement choice for a velocity, keyframe() gives the pointer to compare a
// track with, and playing() and numPlaying() tell what sounds on the thing.
class veskPuppetTest : public fake::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // Turns are chosen by frame count and fidgets by chance, so both start from fixed values
        // to make each run the same.
        veskMain_frameCount = 0;
        stdRand_Seed(1);
        // Raised before each use, so that no two waves share a level: 200 for the first of the 32
        // and 3300 for the last.
        int16_t level = 100;
        for (const char* m : kStepModes) wave(std::string(m) + ".wav", level += 100, 2205);
        for (const char* m : kOtherModes) wave(std::string(m) + ".wav", level += 100, 2205);
        dg::SndFile c;
        // Each following the thing, so that it is found playing on it.
        auto follow = [&](const char* m) {
            // The wave bears the mode's name, so a test can ask for a mode by looking for its
            // wave.
            dg::SndVariant v;
            v.mode = m;
            v.sound = std::string(m) + ".wav";
            v.flags = 0x80;
            c.variants.push_back(v);
        };
        for (const char* m : kStepModes) follow(m);
        for (const char* m : kOtherModes) follow(m);
        writeClass("c.snd", c);
        // Keyframes of 8 frames at 8 a second; "fidget" ends after 1 s,
        // "walk" marks its footfalls.
        for (const char* name : {"stand", "walk", "back", "side", "air", "fidget", "fidget2",
                                 "fire", "a", "b", "c", "d", "e"}) {
            dg::KeyFile k = key(8);
            if (std::string(name) == "walk") {
                k.markerSection = true;
                k.markers = {{2.0f, 1}, {6.0f, 2}};
            }
            writeKey(std::string(name) + ".key", k);
        }
    }

    // One joint with one entry is enough, because the tests look at the time, flags and weight of
    // tracks and not at a pose.
    static dg::KeyFile key(int frames) {
        dg::KeyFile k;
        k.frames = frames;
        k.fps = 8.0f;
        k.joints = 1;
        dg::KeyNode n;
        n.entries = {dg::KeyEntry{}};
        k.nodes = {n};
        return k;
    }
    void writeKey(const std::string& name, const dg::KeyFile& k) {
        // ASSERT inside a helper leaves only the helper: the test is marked as failed but carries
        // on with the file not written.
        ASSERT_EQ(dg::writeFile(tempPath("3do/key/" + name), dg::keyText(k)), 1);
    }
    void writePup(const std::string& name, const dg::PupFile& f) {
        ASSERT_EQ(dg::writeFile(tempPath("misc/pup/" + name), dg::pupText(f)), 1);
    }
    // numPlaying() walks this same list, so a sound missing here would be neither in the level nor
    // counted.
    static std::vector<dg::VxlSound> sounds() {
        std::vector<dg::VxlSound> out;
        for (const char* m : kStepModes) out.push_back({std::string(m) + ".wav"});
        for (const char* m : kOtherModes) out.push_back({std::string(m) + ".wav"});
        return out;
    }
    // Two rooms with the keyframe and class lists; thing 1 is an actor of
    // class "p.pup" moving by physics in the west room.
    static dg::VxlFile level(std::vector<std::string> keyframes, int64_t keyCount,
                             std::vector<std::string> classes, const std::string& params = "") {
        // keyCount is written as given, whatever the number of names, so that a test can announce
        // more or fewer lines than follow.
        dg::VxlFile f = soundRooms(
            sounds(), {"c.snd"},
            {templ("walker", "none", "type=actor move=physics soundclass=c.snd puppet=p.pup")},
            {thingLine(1, "walker", 0, params, {2, 2, 1})});
        f.keyframes = std::move(keyframes);
        f.keyframeCount = keyCount;
        f.puppets = std::move(classes);
        return f;
    }
    // The level with the class; thing 1, or null.
    tThing* walker(const dg::PupFile& cls, const std::string& params = "") {
        // The class has to be on disk before the level is opened, since loading reads it. The
        // keyframe list starts empty but with 16 places, which the class and later keyframe()
        // calls fill; without that room they would get null.
        writePup("p.pup", cls);
        if (!open(level({}, 16, {"p.pup"}, params))) return nullptr;
        return veskThing_GetByIndex(1);
    }
    // Loads the keyframe when the world does not have it yet and otherwise returns the one there,
    // so tracks can be compared by pointer. A result that is not null does not mean that a class
    // had loaded it.
    static tKeyframe* keyframe(const char* name) { return veskPuppet_LoadKeyframe(name); }
    // The submode the movement choice picks for the velocity.
    static int choose(tThing* t, tVector3 v) {
        // The submode is read back from the state because the choice itself returns a speed. When
        // the choice leaves the submode alone, this is the one from an earlier call.
        t->moveInfo.physics.velocity = v;
        veskPuppet_ChooseMovement(t);
        return t->puppet->movementSubmode;
    }
    static bool playing(tThing* t, const std::string& mode) {
        // The mixer answers with a number of which 0 is valid; a negative one means that the sound
        // is not playing.
        return veskSoundMixer_FindPlaying(t, sound((mode + ".wav").c_str())) >= 0;
    }
    static int numPlaying(tThing* t) {
        int n = 0;
        // Counts different sounds: one wave playing twice on the thing still counts as one.
        for (const dg::VxlSound& s : sounds())
            n += veskSoundMixer_FindPlaying(t, sound(s.name.c_str())) >= 0;
        return n;
    }
};

// ---- Class files ----

TEST_F(veskPuppetTest, AClassFileFillsRowsEntriesAndJoints) {
    dg::PupFile f;
    // Each line tries another way of writing an entry: keyframe alone, flags with a low priority
    // only, all the values, an unknown submode, the word "none" and a file that is not there. The
    // last three must not stop the reading, or rows 3 and 1 below would stay empty.
    dg::PupMode lead =
        mode(0, {line("stand", "a.key"), line("fire", "b.key"), line("walk", "c.key", 0x15, 3),
                 line("run", "d.key", 0x8, 2, 7), line("nosuchmode", "e.key"),
                 line("hit", "none", 0x10, 1, 1), line("hit2", "missing.key")});
    lead.header = false; // lines before any mode line fill row 0
    // Row 3 comes before row 1 to show that rows need no order. It starts as a copy of row 0, so
    // it walks with c.key and only "fire" is its own; row 1 is based on nothing and has just the
    // one entry it names.
    f.modes = {lead, mode(3, {line("fire", "e.key")}, 0), mode(1, {line("stand", "c.key")})};
    // Joint 12 lies outside the table and leaves no trace in it. Joints that no line names hold
    // -1, not 0, because 0 could be a real value.
    f.joints = {{2, 4}, {12, 5}, {0, 7}};
    tThing* t = walker(f);
    ASSERT_NE(t, nullptr) << testSinks().error;
    const tPuppetClass* c = t->puppetClass;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "p.pup");

    struct Case {
        int row, submode;
        const char* key; // null: empty
        uint32_t flags;
        int low, high;
    } cases[] = {
        {0, SUBMODE_STAND, "a.key", 0, 0, 0},   {0, SUBMODE_FIRE, "b.key", 0, 0, 0},
        {0, SUBMODE_WALK, "c.key", 0x15, 3, 3}, // the high priority is the low
        {0, SUBMODE_RUN, "d.key", 0x8, 2, 7},   {0, SUBMODE_HIT, nullptr, 0x10, 1, 1}, // "none"
        {0, SUBMODE_HIT2, nullptr, 0, 0, 0},    // no such file
        {3, SUBMODE_STAND, "a.key", 0, 0, 0},   // based on row 0
        {3, SUBMODE_WALK, "c.key", 0x15, 3, 3}, // based on row 0
        {3, SUBMODE_FIRE, "e.key", 0, 0, 0},    // its own
        {1, SUBMODE_STAND, "c.key", 0, 0, 0},   {1, SUBMODE_FIRE, nullptr, 0, 0, 0},
        {2, SUBMODE_STAND, nullptr, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.row) + " " + std::to_string(k.submode));
        const tPuppetEntry& e = c->modes[k.row][k.submode];
        if (k.key) {
            ASSERT_NE(e.keyframe, nullptr);
            EXPECT_STREQ(e.keyframe->name, k.key);
        } else {
            EXPECT_EQ(e.keyframe, nullptr);
        }
        EXPECT_EQ(e.flags, k.flags);
        EXPECT_EQ(e.lowPriority, k.low);
        EXPECT_EQ(e.highPriority, k.high);
    }
    // No submode has number 0 as its place, so it stays empty in each row; the unknown name
    // "nosuchmode" must not end up there.
    for (int row = 0; row < PUPPET_NUM_ROWS; ++row) EXPECT_EQ(c->modes[row][0].keyframe, nullptr);
    const int32_t joints[PUPPET_NUM_JOINTS] = {7, -1, 4, -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < PUPPET_NUM_JOINTS; ++i) EXPECT_EQ(c->joints[i], joints[i]) << i;
    // The thing carries a state: on land, unarmed, no tracks.
    ASSERT_NE(t->puppet, nullptr);
    EXPECT_EQ(t->puppet->row, 0);
    EXPECT_EQ(t->puppet->mainTrack, -1);
    EXPECT_EQ(t->puppet->deathTrack, -1);
    EXPECT_EQ(t->puppet->fidgetTrack, -1);
    // Two objects go by nearly the same name: t->puppet holds what was chosen, and
    // t->render.puppet holds the tracks that play it.
    EXPECT_NE(t->render.puppet, nullptr);
}

TEST_F(veskPuppetTest, AModeRowOutsideTheSixIsReportedAndItsLinesSkipped) {
    // Rows run from 0 to 5. The first three have a bad row number or none; the last names a good
    // row but is based on one that does not exist, and is refused in the same way.
    for (const char* bad : {"mode=6", "mode=-1", "mode=x", "mode=2\tbasedon=9"}) {
        SCOPED_TRACE(bad);
        dg::PupFile f;
        // Without a header these lines follow the bad mode line directly. A reader that stayed on
        // the row before would put b.key over a.key in row 0, which the checks below would show.
        dg::PupMode wrong = mode(0, {line("stand", "b.key"), line("fire", "b.key")});
        wrong.header = false;
        dg::PupMode badLine;
        badLine.header = false;
        // All the fields but the last are left empty, so that the faulty mode line goes into the
        // file word for word.
        badLine.entries = {dg::PupEntry{"", "", {}, {}, {}, bad}};
        f.modes = {mode(0, {line("stand", "a.key")}), badLine, wrong,
                   mode(1, {line("walk", "c.key")})};
        testSinks().clear();
        tThing* t = walker(f);
        ASSERT_NE(t, nullptr);
        const tPuppetClass* c = t->puppetClass;
        ASSERT_NE(c, nullptr);
        EXPECT_NE(testSinks().error.find("no mode row"), std::string::npos);
        EXPECT_STREQ(c->modes[0][SUBMODE_STAND].keyframe->name, "a.key"); // not overwritten
        EXPECT_EQ(c->modes[0][SUBMODE_FIRE].keyframe, nullptr);
        EXPECT_STREQ(c->modes[1][SUBMODE_WALK].keyframe->name, "c.key"); // reading goes on
        // walker() opens the level again in the next round, so the mixer of this one is closed
        // first.
        veskSoundMixer_Close();
    }
}

// ---- Sections and lists ----

TEST_F(veskPuppetTest, TheKeyframesSectionRefusesBadCountsAndLines) {
    dg::PupFile f;
    f.modes = {mode(0, {line("stand", "a.key")})};
    writePup("p.pup", f);
    // Room in the file for a count of 32768 lines, so that the count itself
    // is what refuses it.
    std::string pad;
    // Only rows marked as padded get these lines. The count of 100000 is tried without them, so
    // there it is the size of the file that refuses it.
    for (int i = 0; i < 40000; ++i) pad += "# ......\n";
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int64_t count;
        bool padded;
        bool loads;
    } cases[] = {
        {"good", {"a.key", "b.key"}, 2, false, true},
        {"a name twice is loaded once", {"a.key", "a.key"}, 2, false, true},
        {"none", {}, 0, false, true},
        {"negative", {"a.key"}, -2, true, false},
        {"the most", {"a.key"}, 32767, true, true},
        {"past bit 15", {"a.key"}, 32768, true, false},
        {"more than the file holds", {"a.key"}, 100000, false, false},
        {"full", {"a.key", "b.key"}, 1, false, false},
        {"no such file", {"nothere.key"}, 1, false, false},
        {"a path", {"..\\a.key"}, 1, false, false},
    };
    // The count is a number of places, not of lines: 32767 with a single name loads, and so does 0
    // with none. Two names under a count of 1 fail, while one name given twice under a count of 2
    // loads.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dg::VxlFile f = level(k.names, k.count, {});
        if (k.padded) f.extra = pad;
        EXPECT_EQ(load(f) != nullptr, k.loads) << testSinks().error;
    }
    // A line without its name fails "keyframes"; "animclass" skips one.
    auto withSection = [&](const char* name, const std::string& section) {
        // Puts a handwritten section into the text of a level, for lines without a name that
        // level() has no way to describe. It goes in before the templates because one of them
        // names p.pup. Returns null when the level does not load.
        std::string text = dg::vxlText(level({}, -1, {}));
        text.insert(text.find("section: templates"), section);
        EXPECT_EQ(dg::writeFile(tempPath("vxl/" + std::string(name)), text), 1);
        tWorld* w = veskWorld_New();
        veskWorld_SetCurrent(w);
        testSinks().clear();
        return veskWorld_Load(w, name) ? w : nullptr;
    };
    EXPECT_EQ(withSection("noname.vxl", "section: keyframes\nworld keyframes 2\n0:\nend\n\n"),
              nullptr);
    EXPECT_NE(testSinks().error.find("Parse error while reading keyframes, line"),
              std::string::npos);
    // The keyframes section has no lines but is needed: its count of 2 makes room for a.key, which
    // p.pup loads.
    tWorld* w = withSection("skip.vxl", "section: keyframes\nworld keyframes 2\nend\n\n"
                                        "section: animclass\nworld puppets 2\n0:\n1:\tp.pup\n"
                                        "end\n\n");
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->numPuppetClasses, 1u);
    EXPECT_NE(veskThing_GetByIndex(1)->puppetClass, nullptr);
}

TEST_F(veskPuppetTest, TheAnimclassSectionSkipsWhatItCannotRead) {
    dg::PupFile f;
    f.modes = {mode(0, {line("stand", "a.key")})};
    writePup("p.pup", f);
    // Four lines give one class: the second p.pup is the same one again, one file is missing and
    // one name is a path. None of this fails the level, and the list keeps its four places.
    tWorld* w = load(level({"a.key"}, 4, {"p.pup", "p.pup", "missing.pup", "a/b.pup"}));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->numPuppetClasses, 1u);
    EXPECT_EQ(w->sizePuppetClasses, 4u);
    // 2 to the 40th does not fit in 32 bits; cut down to them it would be 0 and pass for a good
    // count. It has to be refused at its full width.
    for (int64_t count : {(int64_t)-2, (int64_t)1 << 40}) {
        SCOPED_TRACE(count);
        dg::VxlFile bad = level({"a.key"}, 4, {"p.pup"});
        bad.puppetCount = count;
        EXPECT_EQ(load(bad), nullptr);
    }
    // The class list is empty here while the walker's template still names p.pup; the level loads
    // all the same.
    EXPECT_NE(load(level({"a.key"}, 4, {}, "")), nullptr);
}

// A class named after the level loaded is read into the list's next place
// once; a name that is no plain file name is refused and said, a file that
// is not there leaves the list as it was, and a full list reads no more.
TEST_F(veskPuppetTest, ClassesLoadByNameUntilTheListIsFull) {
    dg::PupFile f;
    f.modes = {mode(0, {line("stand", "a.key")})};
    writePup("p.pup", f);
    // Only p.pup exists at this point, so one of the three places is taken and two stay free.
    // q.pup and r.pup fill them below, and s.pup, although its file is there, finds none.
    tWorld* w = load(level({"a.key"}, 4, {"p.pup", "missing.pup", "later.pup"}));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->numPuppetClasses, 1u);
    ASSERT_EQ(w->sizePuppetClasses, 3u);
    testSinks().clear();
    EXPECT_EQ(veskPuppet_LoadClass("..\\pup\\p.pup"), nullptr);
    EXPECT_NE(testSinks().error.find("is not a plain file name"), std::string::npos);
    EXPECT_EQ(veskPuppet_LoadClass("missing.pup"), nullptr);
    EXPECT_EQ(w->numPuppetClasses, 1u);
    writePup("q.pup", f);
    tPuppetClass* q = veskPuppet_LoadClass("q.pup");
    ASSERT_EQ(q, &w->puppetClasses[1]);
    EXPECT_STREQ(q->name, "q.pup");
    // The second request gives the same pointer and takes no further place.
    EXPECT_EQ(veskPuppet_LoadClass("q.pup"), q);
    writePup("r.pup", f);
    writePup("s.pup", f);
    EXPECT_EQ(veskPuppet_LoadClass("r.pup"), &w->puppetClasses[2]);
    EXPECT_EQ(veskPuppet_LoadClass("s.pup"), nullptr); // full
    EXPECT_EQ(w->numPuppetClasses, 3u);
    // A full list still answers for the classes it holds, so the name has to be looked up before a
    // free place is asked for.
    EXPECT_EQ(veskPuppet_LoadClass("p.pup"), &w->puppetClasses[0]);
}

TEST_F(veskPuppetTest, KeyframesAreFoundByNameAndIndexAndFreedWithTheirWorld) {
    dg::PupFile f;
    f.modes = {mode(0, {line("stand", "a.key"), line("walk", "b.key")})};
    writePup("p.pup", f);
    // A list of three places: the section takes the first, the class the second and c.key below
    // the third, which leaves none for d.key.
    tWorld* w = load(level({"a.key"}, 3, {"p.pup"}));
    ASSERT_NE(w, nullptr);
    // "a.key" from the section, "b.key" by the class.
    ASSERT_EQ(w->numKeyframes, 2u);
    EXPECT_EQ(keyframe("a.key"), &w->keyframes[0]);
    EXPECT_EQ(keyframe("b.key"), &w->keyframes[1]);
    EXPECT_EQ(veskPuppet_GetKeyframe(1), &w->keyframes[1]);
    EXPECT_EQ(w->keyframes[1].index, 1);
    EXPECT_EQ(veskPuppet_GetKeyframe(2), nullptr);
    EXPECT_EQ(veskPuppet_GetKeyframe(-1), nullptr);
    EXPECT_EQ(veskPuppet_GetKeyframe(VESK_STATIC_INDEX), nullptr); // the static world has none
    // The renderer finds them through its load hook.
    EXPECT_EQ(gfxKeyframe_Load("a.key"), &w->keyframes[0]);
    EXPECT_NE(keyframe("c.key"), nullptr);
    EXPECT_EQ(keyframe("d.key"), nullptr); // full
    EXPECT_EQ(keyframe("..\\a.key"), nullptr);
    EXPECT_EQ(veskPuppet_LoadClass("p.pup"), w->puppetClasses);
    // A new level reads them afresh.
    tWorld* next = load(level({"b.key"}, 3, {"p.pup"}));
    ASSERT_NE(next, nullptr);
    // Only the new world is looked at from here on, since keyframes belong to the world they were
    // loaded in. b.key was second in the old list and is first in this one.
    EXPECT_EQ(keyframe("b.key"), &next->keyframes[0]);
    EXPECT_EQ(veskPuppet_LoadClass("p.pup"), next->puppetClasses);
}

// ---- Playing ----

TEST_F(veskPuppetTest, PlayKeyTurnsEntryFlagsIntoTrackFlags) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    tPuppet* p = t->render.puppet;
    tKeyframe* k = keyframe("a.key");
    // Where an entry has several ending bits, 0x2 wins over 0x20 and 0x20 over 0x4: 0x22 stops at
    // the end, 0x24 fades. Flag 0x1 gives the track speed 0, so that time alone does not move it;
    // otherwise the speed is the keyframe's 8 frames a second. Only 0x10 leaves out the fade-in
    // and starts at weight 1 instead of 0.
    struct Case {
        uint32_t entry, track;
        float speed, weight;
    } cases[] = {
        {0x0, PUPPET_TRACK_FADEIN, 8, 0},
        {0x2, PUPPET_TRACK_ENDSTOP | PUPPET_TRACK_FADEIN, 8, 0},
        {0x20, PUPPET_TRACK_ENDFADE | PUPPET_TRACK_FADEIN, 8, 0},
        {0x4, PUPPET_TRACK_ENDHOLD | PUPPET_TRACK_FADEIN, 8, 0},
        {0x22, PUPPET_TRACK_ENDSTOP | PUPPET_TRACK_FADEIN, 8, 0},
        {0x24, PUPPET_TRACK_ENDFADE | PUPPET_TRACK_FADEIN, 8, 0},
        {0x1, PUPPET_TRACK_FADEIN, 0, 0},
        {0x10, 0, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        int track = veskPuppet_PlayKey(p, k, 1, 2, c.entry, nullptr);
        ASSERT_EQ(track, 0);
        const tPuppetTrack& r = p->tracks[track];
        EXPECT_EQ(r.flags, PUPPET_TRACK_INUSE | PUPPET_TRACK_PLAYING | c.track);
        EXPECT_EQ(r.speed, c.speed);
        EXPECT_EQ(r.weight, c.weight);
        EXPECT_EQ(r.lowPriority, 1);
        EXPECT_EQ(r.highPriority, 2);
        EXPECT_EQ(r.callback, veskPuppet_MarkerHandler);
        EXPECT_EQ(r.ownerWord, 1u | (1u << 16));
        // Frees the place again, because each row expects to be given track 0.
        gfxPuppet_RemoveTrack(p, track);
    }
    // Flag 0x8 starts a track of the same keyframe over; four busy tracks
    // take no more.
    EXPECT_EQ(veskPuppet_PlayKey(p, k, 0, 0, 0x10, nullptr), 0);
    // Moved on to frame 3 first, so that the start over with 0x8 can be seen as a return to 0.
    // Without 0x8 the same keyframe takes a new track each time.
    gfxPuppet_AdvanceTrack(p, 0, 3.0f);
    EXPECT_EQ(veskPuppet_PlayKey(p, k, 0, 0, 0x8, nullptr), 0);
    EXPECT_EQ(p->tracks[0].time, 0.0f);
    EXPECT_EQ(veskPuppet_PlayKey(p, k, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(veskPuppet_PlayKey(p, k, 0, 0, 0, nullptr), 2);
    EXPECT_EQ(veskPuppet_PlayKey(p, k, 0, 0, 0, nullptr), 3);
    EXPECT_EQ(veskPuppet_PlayKey(p, k, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(veskPuppet_PlayKey(p, nullptr, 0, 0, 0, nullptr), -1);
}

TEST_F(veskPuppetTest, StopKeyRefusesTracksOutsideTheFour) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    tPuppet* p = t->render.puppet;
    const int a = veskPuppet_PlayKey(p, keyframe("a.key"), 0, 0, 0x10, nullptr);
    const int b = veskPuppet_PlayKey(p, keyframe("b.key"), 0, 0, 0x10, nullptr);
    // Values on both sides of 0 to 3, one of them the smallest int: the number is refused before
    // it can serve as an index.
    for (int track : {-1, 4, 1000, INT32_MIN}) EXPECT_EQ(veskPuppet_StopKey(p, track, 0.0f), 0);
    EXPECT_EQ(veskPuppet_StopKey(p, 3, 0.0f), 0); // holds nothing
    // With a fade time the track stays in use and is only marked as fading out; with 0 it is freed
    // at once and its flags are cleared.
    EXPECT_EQ(veskPuppet_StopKey(p, a, 0.5f), 1);
    EXPECT_TRUE(p->tracks[a].flags & PUPPET_TRACK_FADEOUT);
    EXPECT_EQ(veskPuppet_StopKey(p, b, 0.0f), 1);
    EXPECT_EQ(p->tracks[b].flags, 0u);
}

TEST_F(veskPuppetTest, ModesOutsideTheirRangeAreIgnored) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    tPuppetState* s = t->puppet;
    veskPuppet_SetArmedMode(t, 2);
    veskPuppet_SetMoveMode(t, 1);
    // The row is the armed mode plus three times the move mode: 2 + 3 * 1 = 5.
    EXPECT_EQ(s->row, 5);
    // Each refused value must leave the modes and the row as they were. An armed mode of 3 let
    // through would give row 3 + 3 * 1 = 6, one past the last.
    for (int bad : {-1, 3, 100, INT32_MIN}) veskPuppet_SetArmedMode(t, bad);
    for (int bad : {-1, 2, 100, INT32_MAX}) veskPuppet_SetMoveMode(t, bad);
    EXPECT_EQ(s->armedMode, 2);
    EXPECT_EQ(s->moveMode, 1);
    EXPECT_EQ(s->row, 5);
    EXPECT_EQ(veskPuppet_PlaySubmode(t, 45, nullptr), -1);
    EXPECT_EQ(veskPuppet_PlaySubmode(t, -1, nullptr), -1);
    EXPECT_EQ(veskPuppet_PlaySubmode(t, SUBMODE_FIRE, nullptr), -1); // row 5 is empty
    // Water and land switch the move mode.
    veskPuppet_SetArmedMode(t, 0);
    // With the armed mode back at 0 the move mode alone decides: row 0 on land and 0 + 3 * 1 = 3
    // in water.
    veskThing_LeaveWater(t, 1);
    EXPECT_EQ(s->row, 0);
    veskThing_EnterWater(t, 1);
    EXPECT_EQ(s->row, 3);
}

// ---- Movement ----

TEST_F(veskPuppetTest, TheMovementChoiceByVelocityAndSituation) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    tSurface* floor = &veskWorld_pCurWorld->surfaces[0];
    veskMain_frameCount = 3; // thing 1 chooses turns on this frame
    // Rows come in pairs around a limit. An actor runs from 0.5, a player on land only from 1, but
    // in water a player runs at 0.6. The larger of the sideways and forward speeds picks the
    // direction, so 0.3 to the right with 0.1 forward is a strafe. In the air the forward speed
    // tells a leap from rising, and -3 downwards is already a fall, not a drop. Crouching has no
    // submode for standing still, so "crouchforward" serves for that as well.
    struct Case {
        const char* what;
        tVector3 v;
        bool attached;
        uint32_t physFlags;
        int type;
        bool water;
        int submode;
        int row;
    } cases[] = {
        {"still", {0, 0, 0}, true, 0, THING_ACTOR, false, SUBMODE_STAND, 0},
        {"slow", {0, 0.01f, 0}, true, 0, THING_ACTOR, false, SUBMODE_STAND, 0},
        {"walk", {0, 0.3f, 0}, true, 0, THING_ACTOR, false, SUBMODE_WALK, 0},
        {"run from 0.5", {0, 0.5f, 0}, true, 0, THING_ACTOR, false, SUBMODE_RUN, 0},
        {"a player walks at 0.9", {0, 0.9f, 0}, true, 0, THING_PLAYER, false, SUBMODE_WALK, 0},
        {"a player runs from 1", {0, 1.0f, 0}, true, 0, THING_PLAYER, false, SUBMODE_RUN, 0},
        {"back", {0, -0.3f, 0.1f}, true, 0, THING_ACTOR, false, SUBMODE_WALKBACK, 0},
        {"right", {0.3f, 0.1f, 0}, true, 0, THING_ACTOR, false, SUBMODE_STRAFERIGHT, 0},
        {"left", {-0.3f, 0.1f, 0}, true, 0, THING_ACTOR, false, SUBMODE_STRAFELEFT, 0},
        {"rising", {0, 0.01f, 1}, false, 0, THING_ACTOR, false, SUBMODE_RISING, 0},
        {"leap", {0, 0.5f, 1}, false, 0, THING_ACTOR, false, SUBMODE_LEAP, 0},
        {"drop", {0, 0, -1}, false, 0, THING_ACTOR, false, SUBMODE_DROP, 0},
        {"fall at -3", {0, 0, -3.0f}, false, 0, THING_ACTOR, false, SUBMODE_FALL, 0},
        {"fall", {0, 0, -5}, false, 0, THING_ACTOR, false, SUBMODE_FALL, 0},
        {"flying walks",
         {0, 0.3f, 0},
         false,
         PHYSICS_TURN_VELOCITY,
         THING_ACTOR,
         false,
         SUBMODE_WALK,
         0},
        {"crouch",
         {0, 0.3f, 0},
         true,
         PHYSICS_CROUCHING,
         THING_ACTOR,
         false,
         SUBMODE_CROUCHFORWARD,
         0},
        {"crouch back",
         {0, -0.3f, 0},
         true,
         PHYSICS_WALK_STEP,
         THING_ACTOR,
         false,
         SUBMODE_CROUCHBACK,
         0},
        {"crouching still",
         {0, 0, 0},
         true,
         PHYSICS_CROUCHING,
         THING_ACTOR,
         false,
         SUBMODE_CROUCHFORWARD,
         0},
        {"swim", {0, 0.3f, 0}, false, 0, THING_ACTOR, true, SUBMODE_WALK, 3},
        {"swim fast", {0, 0.6f, -2}, false, 0, THING_PLAYER, true, SUBMODE_RUN, 3},
        {"no crouch in water",
         {0, 0.3f, 0},
         true,
         PHYSICS_CROUCHING,
         THING_ACTOR,
         true,
         SUBMODE_WALK,
         3},
    };
    // The rows share one thing, so each sets everything the choice depends on: type, attachment,
    // physics flags and the sector's water.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->type = c.type;
        t->attachFlags = c.attached ? (uint32_t)ATTACH_SURFACE : 0u;
        t->attachedTo.surface = c.attached ? floor : nullptr;
        t->moveInfo.physics.flags = c.physFlags;
        // Only the sector's flag is changed and veskThing_EnterWater is not called. That the row
        // still becomes 3, and 0 again on land, shows that the choice looks at the sector itself.
        t->sector->flags = c.water ? t->sector->flags | SECTOR_UNDERWATER
                                   : t->sector->flags & ~(uint32_t)SECTOR_UNDERWATER;
        EXPECT_EQ(choose(t, c.v), c.submode);
        EXPECT_EQ(t->puppet->row, c.row);
    }
    // The velocity is taken in the thing's own frame: turned a quarter
    // left, world -x is its forward.
    t->type = THING_ACTOR;
    t->attachFlags = ATTACH_SURFACE;
    t->moveInfo.physics.flags = 0;
    t->sector->flags &= ~(uint32_t)SECTOR_UNDERWATER;
    tVector3 yaw = {0, 90, 0};
    // The same turn makes world +y the thing's right, which the strafe below checks.
    gfxMatrix_BuildAngles(&t->orient, &yaw);
    EXPECT_EQ(choose(t, {-0.3f, 0, 0}), SUBMODE_WALK);
    EXPECT_EQ(choose(t, {0, 0.3f, 0}), SUBMODE_STRAFERIGHT);
    // Without a sector nothing moves.
    tSector* sector = t->sector;
    // The sector is put back straight afterwards, because the thing still belongs to the level
    // that is closed later.
    t->sector = nullptr;
    EXPECT_EQ(choose(t, {0, 0.3f, 0}), SUBMODE_STAND);
    t->sector = sector;
}

TEST_F(veskPuppetTest, TurnsAreChosenOnEveryFourthFrameAndAIThingsAskTheirBlock) {
    // Thing 1 decides between turning and standing on frames 3, 7 and 11, where frame plus index
    // divides by four, and not on 0 or 4. Between those frames the submode stays what it was, even
    // when the thing now turns the other way.
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    t->attachFlags = ATTACH_SURFACE;
    t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
    t->moveInfo.physics.angularVelocity = {0, -100, 0};
    veskMain_frameCount = 0;
    // The speed is returned on each call, also on frames where no submode is chosen: -100 gives
    // -0.02.
    EXPECT_FLOAT_EQ(veskPuppet_ChooseMovement(t), -0.02f);
    EXPECT_EQ(t->puppet->movementSubmode, 0); // not this frame
    veskMain_frameCount = 3;
    veskPuppet_ChooseMovement(t);
    EXPECT_EQ(t->puppet->movementSubmode, SUBMODE_TURNLEFT);
    t->moveInfo.physics.angularVelocity = {0, 100, 0};
    veskMain_frameCount = 4;
    veskPuppet_ChooseMovement(t);
    EXPECT_EQ(t->puppet->movementSubmode, SUBMODE_TURNLEFT); // kept
    veskMain_frameCount = 7;
    veskPuppet_ChooseMovement(t);
    EXPECT_EQ(t->puppet->movementSubmode, SUBMODE_TURNRIGHT);
    // Too slow to count as turning, so the thing stands.
    t->moveInfo.physics.angularVelocity = {0, 10, 0};
    veskMain_frameCount = 11;
    veskPuppet_ChooseMovement(t);
    EXPECT_EQ(t->puppet->movementSubmode, SUBMODE_STAND);

    // An AI thing turns while its block says so, on any frame.
    static uint32_t aiFlags;
    // The hook captures nothing, so the flags it returns are static. The block given to the thing
    // is just their address; it is handed to the hooks and never read as a tAIBlock here.
    veskServices_cur.ai.getBlockFlags = [](const tAIBlock*) { return aiFlags; };
    t->controller = CONTROL_AI;
    t->aiBlock = reinterpret_cast<tAIBlock*>(&aiFlags);
    // Not one of thing 1's frames, since 1 + 1 does not divide by four: an AI thing does not wait
    // for its turn.
    veskMain_frameCount = 1;
    aiFlags = 0x8;
    EXPECT_FLOAT_EQ(veskPuppet_ChooseMovement(t), 0.2f);
    EXPECT_EQ(t->puppet->movementSubmode, SUBMODE_TURNLEFT);
    aiFlags = 0;
    veskPuppet_ChooseMovement(t);
    EXPECT_EQ(t->puppet->movementSubmode, SUBMODE_STAND);
    // The block is not a real one, so it is taken off the thing before the level is closed.
    t->controller = CONTROL_NONE;
    t->aiBlock = nullptr;
}

TEST_F(veskPuppetTest, WalkToRunOnOneKeyframeKeepsItsTrack) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    t->attachFlags = ATTACH_SURFACE;
    t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
    tPuppetState* s = t->puppet;
    ASSERT_EQ(choose(t, {0, 0.3f, 0}), SUBMODE_WALK);
    const int track = s->mainTrack;
    ASSERT_GE(track, 0);
    // The state points at the entry inside the class. This is how the change from walk to run
    // shows, although both use the same keyframe and the track stays.
    EXPECT_EQ(s->movement, &t->puppetClass->modes[0][SUBMODE_WALK]);
    // Moves the walk to frame 3, so that a restart at 0 would be noticed after the change to
    // running.
    gfxPuppet_AdvanceTrack(t->render.puppet, track, 3.0f);
    ASSERT_EQ(choose(t, {0, 0.8f, 0}), SUBMODE_RUN);
    EXPECT_EQ(s->mainTrack, track);
    EXPECT_EQ(t->render.puppet->tracks[track].time, 3.0f); // not restarted
    EXPECT_EQ(s->movement, &t->puppetClass->modes[0][SUBMODE_RUN]);
    // Another keyframe fades the main track out and takes a new one.
    ASSERT_EQ(choose(t, {0, -0.3f, 0}), SUBMODE_WALKBACK);
    EXPECT_NE(s->mainTrack, track);
    EXPECT_TRUE(t->render.puppet->tracks[track].flags & PUPPET_TRACK_FADEOUT);
    EXPECT_EQ(t->render.puppet->tracks[s->mainTrack].keyframe, keyframe("back.key"));
}

TEST_F(veskPuppetTest, FallingPlaysOnceAndLandingStopsIt) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(choose(t, {0, 0, -4}), SUBMODE_FALL);
    EXPECT_TRUE(playing(t, "falling"));
    // This bit remembers that the fall has been heard. It is set with the sound and cleared on
    // landing, which is what keeps a long fall from sounding again at each choice.
    EXPECT_TRUE(t->typeInfo.actor.typeFlags & 0x10000);
    // Silenced by hand, so that a sound found after the next choice could only be a new one.
    veskSoundMixer_StopThingSoundsNow(t);
    ASSERT_EQ(choose(t, {0, 0, -4.5f}), SUBMODE_FALL);
    EXPECT_FALSE(playing(t, "falling")); // once
    ASSERT_EQ(choose(t, {0, 0, -5}), SUBMODE_FALL);
    EXPECT_FALSE(playing(t, "falling"));
    // A new fall after landing says it again; landing stops it.
    t->attachFlags = ATTACH_SURFACE;
    t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
    // Standing is only chosen on the thing's own frame of four, and 3 is one of them. On another
    // frame the submode would still be the fall.
    veskMain_frameCount = 3;
    ASSERT_EQ(choose(t, {0, 0, 0}), SUBMODE_STAND);
    EXPECT_FALSE(t->typeInfo.actor.typeFlags & 0x10000);
    t->attachFlags = 0;
    ASSERT_EQ(choose(t, {0, 0, -4}), SUBMODE_FALL);
    EXPECT_TRUE(playing(t, "falling"));
    t->attachFlags = ATTACH_SURFACE;
    // Landing straight into a walk has to clear the bit just as landing into a stand does.
    ASSERT_EQ(choose(t, {0, 0.3f, 0}), SUBMODE_WALK);
    EXPECT_FALSE(t->typeInfo.actor.typeFlags & 0x10000);
    // A dead thing falls silently.
    t->flags |= THINGF_DEAD;
    t->attachFlags = 0;
    ASSERT_EQ(choose(t, {0, 0, -4}), SUBMODE_FALL);
    EXPECT_FALSE(playing(t, "falling"));
}

TEST_F(veskPuppetTest, FidgetsFollowThirtySecondsOfStanding) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    t->attachFlags = ATTACH_SURFACE;
    t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
    tPuppetState* s = t->puppet;
    // The seconds passed to veskPuppet_Tick move the tracks; the wait for a fidget is measured on
    // this clock, which the test moves itself.
    veskTime_gameMs = 1000;
    veskMain_frameCount = 3;
    veskPuppet_Tick(t, 0.02f);
    ASSERT_EQ(s->movementSubmode, SUBMODE_STAND);
    EXPECT_EQ(s->lastActivity, 1000u);
    // Nothing until the span has passed, then within a few frames.
    veskTime_gameMs = 31000;
    veskPuppet_Tick(t, 0.02f);
    EXPECT_EQ(s->fidgetTrack, -1);
    int frames = 0;
    // Once the span is over, each tick draws by chance whether a fidget begins. The limit of 100
    // ends the loop should none come.
    while (s->fidgetTrack < 0 && frames < 100) {
        veskTime_gameMs += 20;
        veskPuppet_Tick(t, 0.02f);
        ++frames;
    }
    ASSERT_GE(s->fidgetTrack, 0);
    EXPECT_LT(frames, 20);
    const tKeyframe* played = t->render.puppet->tracks[s->fidgetTrack].keyframe;
    const uint32_t startedAt = veskTime_gameMs;
    // Its track ends after a second (flag 0x2) and says so.
    for (int i = 0; i < 60 && s->fidgetTrack >= 0; ++i) {
        veskTime_gameMs += 20;
        veskPuppet_Tick(t, 0.02f);
    }
    EXPECT_EQ(s->fidgetTrack, -1);
    // Which of the two was played depends on the draw, so both outcomes are accepted, each with
    // its own effect on the last activity.
    if (played == keyframe("fidget.key")) {
        EXPECT_EQ(s->lastActivity, startedAt); // the next one waits 30 s
    } else {
        EXPECT_EQ(played, keyframe("fidget2.key"));
        EXPECT_EQ(s->lastActivity, 1000u); // the draw goes on at once
    }
    // Any other submode cancels a fidget and restarts the span.
    s->lastActivity = 0;
    veskTime_gameMs = 100000;
    while (s->fidgetTrack < 0) veskPuppet_Tick(t, 0.02f);
    veskTime_gameMs = 100500;
    ASSERT_GE(veskPuppet_PlaySubmode(t, SUBMODE_FIRE, nullptr), 0);
    EXPECT_EQ(s->fidgetTrack, -1);
    // The fidget is removed and not faded out: no track may still hold one of its keyframes.
    for (const tPuppetTrack& r : t->render.puppet->tracks)
        EXPECT_TRUE(r.keyframe != keyframe("fidget.key") && r.keyframe != keyframe("fidget2.key"));
    EXPECT_EQ(s->lastActivity, 100500u);
}

// ---- Markers ----

TEST_F(veskPuppetTest, FootstepsSoundByGroundAndStep) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    tPuppet* p = t->render.puppet;
    // Flag 0x10 gives the track its full weight at once. With a fade-in it would start at 0, and a
    // footstep on so light a track is not heard.
    const int track = veskPuppet_PlayKey(p, keyframe("a.key"), 0, 0, 0x10, nullptr);
    tSurface* floor = &veskWorld_pCurWorld->surfaces[0];
    tThing carrier{};
    const int events[4] = {PUPPETEVENT_LWALK, PUPPETEVENT_RWALK, PUPPETEVENT_LRUN,
                           PUPPETEVENT_RRUN};
    // Surface flags of each ground 0..5.
    const uint32_t grounds[6] = {0, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000};
    // The four steps of ground g start at 4 * g in kStepModes: on ground 2, water, the step 3 is
    // entry 11, "rrunwater". Ground 5 reaches entries 20 to 23, the last four.
    for (int g = 0; g < 6; ++g)
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(std::to_string(g) + " " + std::to_string(s));
            t->attachFlags = ATTACH_SURFACE;
            t->attachedTo.surface = floor;
            floor->flags = grounds[g] | (g == 1 ? 0x20000u : 0u); // metal comes first
            veskPuppet_MarkerHandler(t, track, events[s]);
            EXPECT_TRUE(playing(t, kStepModes[4 * g + s]));
            // Playing the right sound is not enough: a ground with two flags, such as metal over
            // water, must not give two.
            EXPECT_EQ(numPlaying(t), 1);
            veskSoundMixer_StopThingSoundsNow(t);
        }
    // On a thing: metal, earth, else hard.
    t->attachFlags = ATTACH_THING;
    // carrier is a zeroed local and not a thing of the world; the attachment goes back to the
    // floor before the test ends.
    t->attachedTo.thing = &carrier;
    for (auto [flags, step] : {std::pair<uint32_t, const char*>{THINGF_LANDS_METAL, "lwalkmetal"},
                               {THINGF_LANDS_EARTH, "lwalkearth"},
                               {0, "lwalkhard"}}) {
        carrier.flags = flags;
        veskPuppet_MarkerHandler(t, track, PUPPETEVENT_LWALK);
        EXPECT_TRUE(playing(t, step)) << step;
        veskSoundMixer_StopThingSoundsNow(t);
    }
    // Unheard: a light track, a dead thing, a corpse, one in the air.
    floor->flags = 0;
    t->attachedTo.surface = floor;
    t->attachFlags = ATTACH_SURFACE;
    // Four reasons for silence are tried one after another, each undone before the next, so that a
    // single one is at work each time. One count at the end covers them all.
    p->tracks[track].weight = 0.4f;
    veskPuppet_MarkerHandler(t, track, PUPPETEVENT_LWALK);
    p->tracks[track].weight = 1.0f;
    t->flags |= THINGF_DEAD;
    veskPuppet_MarkerHandler(t, track, PUPPETEVENT_LWALK);
    t->flags &= ~THINGF_DEAD;
    t->type = THING_CORPSE;
    veskPuppet_MarkerHandler(t, track, PUPPETEVENT_LWALK);
    t->type = THING_ACTOR;
    t->attachFlags = 0;
    veskPuppet_MarkerHandler(t, track, PUPPETEVENT_LWALK);
    EXPECT_EQ(numPlaying(t), 0);
    // Swimming at the surface and under it.
    t->moveInfo.physics.flags = PHYSICS_AT_WATER_SURFACE;
    veskPuppet_MarkerHandler(t, track, PUPPETEVENT_LSWIM);
    veskPuppet_MarkerHandler(t, track, PUPPETEVENT_TREAD);
    t->moveInfo.physics.flags = 0;
    veskPuppet_MarkerHandler(t, track, PUPPETEVENT_RSWIM);
    EXPECT_TRUE(playing(t, "lswimsurface"));
    EXPECT_TRUE(playing(t, "treadsurface"));
    EXPECT_TRUE(playing(t, "rswimunder"));
    EXPECT_EQ(numPlaying(t), 3);
}

TEST_F(veskPuppetTest, AnActorsDeathPlaysItsDeathSubmodeAndHoldsTheTrack) {
    // A second death keyframe is added because the class has only "death", and the test must be
    // able to tell the two apart.
    dg::PupFile f = movingClass();
    f.modes[0].entries.push_back(line("death2", "d.key", 0x4));
    tThing* first = walker(f);
    ASSERT_NE(first, nullptr);
    // A killing blow plays "death"; "death2" only when a script answering
    // "killed" set the health below -10. Whatever played before is stopped.
    struct Case {
        bool scriptSetsHealth;
        const char* key;
    } cases[] = {{false, "fire.key"}, {true, "d.key"}};
    for (const Case& c : cases) {
        // Each case kills a new walker made from the first one's template and place, since a dead
        // one cannot be killed again.
        tThing* t =
            veskThing_Create(first->templ, &first->pos, &first->orient, first->sector, nullptr);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->puppet, nullptr);
        t->attachFlags = ATTACH_SURFACE;
        t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
        // Walking first puts a track on the main place, so that there is something for the death
        // to stop.
        ASSERT_EQ(choose(t, {0, 0.3f, 0}), SUBMODE_WALK);
        const int walking = t->puppet->mainTrack;
        ASSERT_GE(walking, 0);
        veskServices_cur.script.sendMessageToThing = nullptr;
        if (c.scriptSetsHealth) {
            // The hook answers the "killed" message by setting the health to -20, the script's
            // part in the second case.
            t->flags |= THINGF_CLASS_COG;
            veskServices_cur.script.sendMessageToThing = [](tThing* v, tThing*, int m) {
                if (m == COGMSG_KILLED) v->typeInfo.actor.health = -20.0f;
            };
        }
        // 20 - 25 leaves -5, which is not below -10, so the first case plays "death". In the
        // second the script's -20 replaces the -5 before the submode is chosen, and "death2"
        // plays.
        t->typeInfo.actor.health = 20.0f;
        veskActor_Damage(t, nullptr, 25.0f, DAMAGE_IMPACT);
        // Taken out before the ASSERT below, which could leave the test with the hook still in
        // place.
        veskServices_cur.script.sendMessageToThing = nullptr;
        const int death = t->puppet->deathTrack;
        ASSERT_GE(death, 0) << c.key;
        const tPuppet* p = t->render.puppet;
        EXPECT_EQ(p->tracks[death].keyframe, keyframe(c.key)) << c.key;
        EXPECT_TRUE(p->tracks[death].flags & PUPPET_TRACK_ENDHOLD) << c.key;
        // The walk is not faded out under the death: each other track must be free at once.
        for (int i = 0; i < PUPPET_MAX_TRACKS; ++i) {
            if (i == death) continue;
            EXPECT_EQ(p->tracks[i].flags, 0u) << c.key << " track " << i;
        }
        EXPECT_EQ(t->puppet->mainTrack, -1) << c.key;
        // Two seconds on, past the keyframe's end, the body still lies in
        // its last frame.
        t->moveInfo.physics.velocity = {0, 0, 0};
        // Four ticks of half a second, with keyframes of one second. The entry's flag 0x4 is what
        // keeps the track at its end.
        for (int i = 0; i < 4; ++i) veskPuppet_Tick(t, 0.5f);
        EXPECT_EQ(t->puppet->deathTrack, death) << c.key;
        EXPECT_EQ(p->tracks[death].keyframe, keyframe(c.key)) << c.key;
    }
}

TEST_F(veskPuppetTest, ATrackThatEndsIsNoLongerMainDeathOrFidget) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    tPuppetState* s = t->puppet;
    t->attachFlags = ATTACH_SURFACE;
    t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
    ASSERT_EQ(choose(t, {0, 0.3f, 0}), SUBMODE_WALK);
    const int main = s->mainTrack;
    // Playing a submode only returns the track's number; it is the caller who notes it as the
    // death track, as the test does here.
    s->deathTrack = veskPuppet_PlaySubmode(t, SUBMODE_DEATH, nullptr);
    ASSERT_GE(s->deathTrack, 0);
    const int death = s->deathTrack;
    // Removing a track makes the puppet state forget its number, but only where it matches: the
    // main track goes to -1 and the death track stays.
    gfxPuppet_RemoveTrack(t->render.puppet, main);
    EXPECT_EQ(s->mainTrack, -1);
    EXPECT_EQ(s->deathTrack, death);
    gfxPuppet_RemoveTrack(t->render.puppet, death);
    EXPECT_EQ(s->deathTrack, -1);
    // The next change of entry then leaves the track that took its number.
    const int other = veskPuppet_PlayKey(t->render.puppet, keyframe("e.key"), 0, 0, 0x10, nullptr);
    ASSERT_EQ(choose(t, {0, -0.3f, 0}), SUBMODE_WALKBACK);
    EXPECT_FALSE(t->render.puppet->tracks[other].flags & PUPPET_TRACK_FADEOUT);
    veskPuppet_StopAll(t);
    for (const tPuppetTrack& r : t->render.puppet->tracks) EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(s->movement, nullptr);
}

// One attack as an AI hook received it, kept so that the test can compare it once the markers have
// been handled.
struct Attack {
    std::string which;
    float value;
    int number;
    uint32_t flags;
};
// Global because the hooks are lambdas without captures; the test empties it before use.
std::vector<Attack> g_attacks;

// Joins three fields into one text to compare. %g keeps the fraction, so a value cut to a whole
// number on its way would read 7 instead of 7.5.
std::string said(const Attack& a) {
    char text[64];
    snprintf(text, sizeof text, "%s %g %d", a.which.c_str(), (double)a.value, a.number);
    return text;
}

TEST_F(veskPuppetTest, MarkersAttackJumpAndSetGameFlags) {
    tThing* t = walker(movingClass());
    ASSERT_NE(t, nullptr);
    g_attacks.clear();
    static uint32_t aiFlags;
    aiFlags = 0;
    tAIServices& ai = veskServices_cur.ai;
    // The kept value is a fraction (an aim error, a speed factor): it reaches
    // the attack whole.
    ai.getPendingAttack = [](const tAIBlock*, float* value, int* number, uint32_t* flags) {
        *value = 7.5f, *number = 9, *flags = 0x8;
    };
    // The three hooks do not agree on the order of value and number: this one takes the value
    // first, the other two the number. Each fills the record by name, so that said() reads the
    // same for all of them.
    ai.moveFirePrimary = [](tAIBlock*, float, float, float, float value, int number, uint32_t f) {
        return g_attacks.push_back({"fire", value, number, f}), 1;
    };
    ai.moveFireSecondary = [](tAIBlock*, float, float, float, int number, float value, uint32_t f) {
        return g_attacks.push_back({"leap", value, number, f}), 1;
    };
    ai.moveLobProjectile = [](tAIBlock*, float, float, float, int number, float value, uint32_t f) {
        return g_attacks.push_back({"charge", value, number, f}), 1;
    };
    ai.getBlockFlags = [](const tAIBlock*) { return aiFlags; };
    ai.setBlockFlags = [](tAIBlock*, uint32_t f) { aiFlags = f; };
    // Without an AI block no attack.
    veskPuppet_MarkerHandler(t, 0, PUPPETEVENT_FIRE_PRIMARY);
    EXPECT_TRUE(g_attacks.empty());
    t->controller = CONTROL_AI;
    t->aiBlock = reinterpret_cast<tAIBlock*>(&aiFlags);
    for (int e : {PUPPETEVENT_FIRE_PRIMARY, PUPPETEVENT_FIRE_SECONDARY, PUPPETEVENT_LOB})
        veskPuppet_MarkerHandler(t, 0, e);
    ASSERT_EQ(g_attacks.size(), 3u);
    EXPECT_EQ(said(g_attacks[0]), "fire 7.5 9");
    EXPECT_EQ(said(g_attacks[1]), "leap 7.5 9");
    EXPECT_EQ(said(g_attacks[2]), "charge 7.5 9");
    EXPECT_EQ(g_attacks[2].flags, 0x8u);
    // A jump marker in the air does nothing; on the ground the body jumps
    // (twice as high for marker 12) and the AI hears it.
    t->typeInfo.actor.jumpSpeed = 1.5f;
    t->moveInfo.physics.velocity = {0, 0, 0};
    veskPuppet_MarkerHandler(t, 0, PUPPETEVENT_JUMP);
    EXPECT_EQ(aiFlags, 0u);
    EXPECT_EQ(t->moveInfo.physics.velocity.z, 0.0f);
    for (int e : {PUPPETEVENT_JUMP, PUPPETEVENT_JUMP_HIGH}) {
        // Cleared in each round, and the thing put back on the floor, because a jump sets the flag
        // and lets go of the ground. Without this the second marker would find the thing in the
        // air and do nothing.
        aiFlags = 0;
        t->moveInfo.physics.velocity = {0, 0, 0};
        t->attachFlags = ATTACH_SURFACE;
        t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
        veskPuppet_MarkerHandler(t, 0, e);
        EXPECT_EQ(aiFlags, 0x1u);
        EXPECT_FLOAT_EQ(t->moveInfo.physics.velocity.z, e == PUPPETEVENT_JUMP ? 1.5f : 3.0f);
        EXPECT_EQ(t->attachFlags, 0u);
    }
    t->controller = CONTROL_NONE;
    t->aiBlock = nullptr;
    // Game flags.
    t->gameFlags = 0;
    veskPuppet_MarkerHandler(t, 0, PUPPETEVENT_SET_GAMEFLAG2);
    veskPuppet_MarkerHandler(t, 0, PUPPETEVENT_SET_GAMEFLAG40);
    // 0x2 and 0x40 together. Clearing the first leaves 0x40, and the markers 17 and -1, which are
    // not handled, must not change that.
    EXPECT_EQ(t->gameFlags, 0x42u);
    veskPuppet_MarkerHandler(t, 0, PUPPETEVENT_CLEAR_GAMEFLAG2);
    veskPuppet_MarkerHandler(t, 0, 17);
    veskPuppet_MarkerHandler(t, 0, -1);
    EXPECT_EQ(t->gameFlags, 0x40u);
}

TEST_F(veskPuppetTest, TheTickDrivesTracksAndStopsUnderTheDebugFlag) {
    dg::PupFile f = movingClass();
    // With flag 0x1 the track's own speed is 0 and the distance covered moves it, so the feet keep
    // to the ground at any pace.
    f.modes[0].entries[1].flags = 0x1; // walk by distance
    tThing* t = walker(f);
    ASSERT_NE(t, nullptr);
    t->attachFlags = ATTACH_SURFACE;
    t->attachedTo.surface = &veskWorld_pCurWorld->surfaces[0];
    t->moveInfo.physics.velocity = {0, 0.25f, 0};
    veskPuppet_Tick(t, 0.02f);
    tPuppetState* s = t->puppet;
    ASSERT_EQ(s->movementSubmode, SUBMODE_WALK);
    const tPuppetTrack& main = t->render.puppet->tracks[s->mainTrack];
    EXPECT_EQ(main.speed, 0.0f);
    // 0.25 units a second for 0.02 s is 0.005 units, and 280 frames a unit make 1.4 frames.
    EXPECT_FLOAT_EQ(main.time, 0.25f * 0.02f * 280.0f); // 1.4 frames a tick
    veskPuppet_Tick(t, 0.02f);
    EXPECT_FLOAT_EQ(main.time, 2.8f);
    veskMain_state.debugModeFlags |= ENGINE_DEBUG_NO_PUPPETS;
    veskPuppet_Tick(t, 0.02f);
    EXPECT_FLOAT_EQ(main.time, 2.8f);
    // The debug flags are global, so they are cleared again for whatever runs next.
    veskMain_state.debugModeFlags &= ~(uint32_t)ENGINE_DEBUG_NO_PUPPETS;
    // A class without state does nothing.
    veskPuppet_Free(t);
    veskPuppet_Tick(t, 0.02f);
    EXPECT_EQ(veskPuppet_ChooseMovement(t), 0.0f);
    EXPECT_EQ(veskPuppet_PlaySubmode(t, SUBMODE_STAND, nullptr), -1);
}

// ---- The sample level ----

TEST_F(veskPuppetTest, TheSampleWalkerWalksStandsAndFidgets) {
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    EXPECT_EQ(w->numKeyframes, 6u);
    ASSERT_EQ(w->numPuppetClasses, 1u);
    tThing* walker = nullptr;
    // Goes through all the places of the thing list and not just a count of those in use, and
    // finds the walker by name, so the test does not depend on its index.
    for (uint32_t i = 0; i < w->sizeThings; ++i)
        if (strcmp(w->things[i].name, "walker1") == 0) walker = &w->things[i];
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(walker->puppetClass, w->puppetClasses);
    ASSERT_NE(walker->puppet, nullptr);
    ASSERT_NE(walker->render.puppet, nullptr);
    EXPECT_EQ(walker->puppetClass->joints[1], 2);
    // Attached by hand, since a thing in the air would be given a rising or falling submode.
    walker->attachFlags = ATTACH_SURFACE;
    walker->attachedTo.surface = &w->surfaces[0];
    // The forced step of 20 ms makes the run independent of the real clock. The whole engine is
    // ticked, so physics and puppets run in their usual order.
    auto tick = [](int n) {
        for (int i = 0; i < n; ++i) {
            veskTime_ForceDelta(20);
            veskMain_Tick();
        }
    };
    walker->moveInfo.physics.velocity = {0, -0.3f, 0}; // facing -y
    tick(5);
    EXPECT_EQ(walker->puppet->movementSubmode, SUBMODE_WALK);
    EXPECT_STREQ(walker->render.puppet->tracks[walker->puppet->mainTrack].keyframe->name,
                 "figure.key");
    walker->moveInfo.physics.velocity = {};
    // Eight frames include at least one of the walker's own frames of four, the only ones on which
    // standing is chosen.
    tick(8);
    EXPECT_EQ(walker->puppet->movementSubmode, SUBMODE_STAND);
    EXPECT_STREQ(walker->render.puppet->tracks[walker->puppet->mainTrack].keyframe->name,
                 "figstand.key");
    EXPECT_EQ(walker->puppet->fidgetTrack, -1);
    bool fidgeted = false;
    // 1700 ticks of 20 ms are 34 seconds: the 30 that have to pass, and 4 more in which the draw
    // may come out.
    for (int i = 0; i < 1700 && !fidgeted; ++i) {
        tick(1);
        fidgeted = walker->puppet->fidgetTrack >= 0;
    }
    EXPECT_TRUE(fidgeted);
}

} // namespace
