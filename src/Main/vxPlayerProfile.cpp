// The player profile: "player\NAME\NAME.plr", a text file of the
// difficulty, the six display options, the ten taunts, the weapon
// preferences, the bindings and the watched cut-scenes.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Engine/veskMain.h"
#include "Engine/veskWeapon.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdConffile.h"
#include "General/stdFileUtil.h"
#include "General/stdString.h"
#include "Main/vxMain.h"
#include "Main/vxPlayer.h"
#include "Main/vxWin.h"

tPlayerProfile vxPlayer_profile;

namespace {

// A short name for the same object, so changes through P show in vxPlayer_profile.
tPlayerProfile& P = vxPlayer_profile;

constexpr int kPathSize = 128;
// The bins a new player starts with at 0: the force rank and the choice.
constexpr int kForceRankBin = 20;
constexpr int kChoiceBin = 18;

// Ties a key in the file to its field, so that one table drives both reading and writing and the
// two keep the same order.
struct OptionLine {
    const char* name;
    int32_t tPlayerOptions::*field;
};
// In the file's order.
constexpr OptionLine kOptions[] = {
    {"fullsubtitles", &tPlayerOptions::fullSubtitles},
    {"disablecutscenes", &tPlayerOptions::disableCutscenes},
    {"rotateoverlaymap", &tPlayerOptions::rotateOverlayMap},
    {"drawstatus", &tPlayerOptions::drawStatus},
    {"crosshair", &tPlayerOptions::crosshair},
    {"sabercam", &tPlayerOptions::saberCam},
};

// Characters a name may hold besides printable ASCII: the Latin letters
// and marks the menus' fonts draw.
bool nameCharacter(char16_t c) {
    // Control characters, tabs among them, fall below this range and are refused.
    if (c >= 0x20 && c <= 0x7E) return true;
    static constexpr char16_t kRanges[][2] = {
        {0xA1, 0xA1}, {0xBF, 0xC4}, {0xC7, 0xC8}, {0xCA, 0xCA}, {0xCD, 0xCD},
        {0xD1, 0xD2}, {0xD4, 0xD6}, {0xDA, 0xDA}, {0xDC, 0xDC}, {0xDF, 0xE4},
        {0xE7, 0xEF}, {0xF1, 0xF6}, {0xF9, 0xFC},
    };
    for (const auto& r : kRanges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

bool isSpace(char16_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// The name as 8-bit text, characters above 255 as '?', at most 31.
void narrow(const char16_t* name, char* out) {
    int n = 0;
    for (; name && name[n] && n < VXPLAYER_NAME_SIZE - 1; ++n)
        out[n] = name[n] > 0xFF ? '?' : (char)name[n];
    out[n] = 0;
}

// Taunt texts come from the host's memAlloc, so they go back through its memFree. The cleared
// slots make a second call harmless.
void freeTaunts() {
    for (char*& t : P.apTaunts) {
        if (t) vxMain_pHS->memFree(t);
        t = nullptr;
    }
}

// The input devices closed while the profile is read or written; reopened
// after when they were open.
struct InputPause {
    // The state is taken before the constructor's body can close the devices, and the destructor
    // relies on it, so an early return reopens them too.
    bool wasOpen = veskControl_IsOpen() != 0;
    InputPause() {
        if (wasOpen) veskControl_Close();
    }
    ~InputPause() {
        if (wasOpen) veskControl_Open();
    }
};

void readCutsceneList() {
    if (!stdConffile_ReadArgs()) return;
    const tConffileArgList& args = stdConffile_cur.args;
    // Returning here leaves P.numWatched as it was, which is why vxPlayer_CreateProfile sets it to
    // 0 before loading.
    if (strcmp(args.args[0].key, "numcutscenes") != 0) return;
    int count = 0;
    if (args.numArgs >= 2) sscanf(args.args[1].value, "%d", &count);
    if (count < 0) count = 0;
    // The count comes from the file, so it is held to the size of the list before it bounds the
    // writes below.
    if (count > VXPLAYER_MAX_WATCHED) count = VXPLAYER_MAX_WATCHED;
    // A list that ends early counts only the entries read.
    int read = 0;
    while (read < count && stdConffile_ReadLineEx(0)) {
        if (stdConffile_SplitArgs(stdConffile_cur.line) < 2) break;
        const tConffileArg* a = stdConffile_cur.args.args;
        int number = 0;
        if (sscanf(a[1].key, "%d", &number) != 1) break;
        tWatchedCutscene& w = P.aWatched[read++];
        snprintf(w.name, sizeof w.name, "%s", a[0].key);
        w.number = number;
    }
    P.numWatched = read;
}

} // namespace

// Leading spaces pass but a trailing one does not: " ab" is accepted, "ab " is refused. The length
// is not tested here; narrow cuts it.
int vxPlayer_ValidateName(const char16_t* name) {
    if (!name || !name[0]) return 0;
    bool allSpace = true;
    int n = 0;
    for (; name[n]; ++n) {
        const char16_t c = name[n];
        // The loop ends at the terminator, so strchr is not asked for a zero, which it would find.
        // The dot is among the refused characters, so a name cannot be a relative folder such as
        // "..".
        if (!nameCharacter(c) || (c < 0x80 && strchr("\\/:*?\"<.>|", (char)c))) return 0;
        allSpace = allSpace && isSpace(c);
    }
    return !allSpace && !isSpace(name[n - 1]) ? 1 : 0;
}

// Does not check the name, so callers run vxPlayer_ValidateName first. A path that does not fit
// gives 0.
int vxPlayer_GetProfilePath(const char16_t* name, char* out, int size) {
    char n8[VXPLAYER_NAME_SIZE];
    narrow(name, n8);
    const int n = snprintf(out, (size_t)size, "player\\%s\\%s.plr", n8, n8);
    return n > 0 && n < size ? 1 : 0;
}

void vxPlayer_WriteProfile(const char16_t* name) {
    char path[kPathSize];
    char folder[kPathSize];
    char n8[VXPLAYER_NAME_SIZE];
    narrow(name, n8);
    if (!vxPlayer_ValidateName(name) || !vxPlayer_GetProfilePath(name, path, sizeof path)) return;
    // The folders come with the first write when the player was not created
    // through the menus.
    stdFileUtil_CreateDirectory("player");
    snprintf(folder, sizeof folder, "player\\%s", n8);
    stdFileUtil_CreateDirectory(folder);
    // The parts below must be written in the order vxPlayer_LoadProfile reads them. The chain
    // stops at the first failure, the file is closed all the same, and the caller is not told.
    if (!stdConffile_OpenWrite(path)) return;
    (void)(stdConffile_Printf("version %d\n", VXPLAYER_PROFILE_VERSION) &&
           stdConffile_Printf("diff %d\n", (int)veskMain_state.difficulty) &&
           vxPlayer_WriteOptions() && veskWeapon_WritePrefs() && veskControl_WriteBindings() &&
           vxPlayer_WriteCutsceneList());
    stdConffile_CloseWrite();
}

int vxPlayer_WriteOptions() {
    for (const OptionLine& o : kOptions)
        if (!stdConffile_Printf("%s %d\n", o.name, (int)(vxMain_playerOptions.*o.field))) return 0;
    for (int i = 0; i < VXPLAYER_NUM_TAUNTS; ++i) {
        // An empty slot is written without a colon, which vxPlayer_ReadOptions turns back into an
        // empty slot.
        const int ok = P.apTaunts[i] ? stdConffile_Printf("taunt %d:%s\n", i, P.apTaunts[i])
                                     : stdConffile_Printf("taunt %d\n", i);
        if (!ok) return 0;
    }
    return 1;
}

int vxPlayer_ReadOptions() {
    for (const OptionLine& o : kOptions) {
        // Builds, for example, "crosshair %d". The longest keys have 16 characters and need 20
        // bytes with the rest. A line with another key converts nothing and ends the read.
        char format[32];
        snprintf(format, sizeof format, "%s %%d", o.name);
        int value = 0;
        if (!stdConffile_ReadLine() || sscanf(stdConffile_cur.line, format, &value) != 1) return 0;
        vxMain_playerOptions.*o.field = value;
    }
    // Taunts keep their case; the number on the line is not used, the
    // slots fill in line order.
    for (int i = 0; i < VXPLAYER_NUM_TAUNTS; ++i) {
        int number = 0;
        if (!stdConffile_ReadLineEx(0) || sscanf(stdConffile_cur.line, "taunt %d", &number) != 1)
            return 0;
        // Only the first colon separates, so "taunt 3:a:b" gives the text "a:b".
        const char* colon = strchr(stdConffile_cur.line, ':');
        vxPlayer_SetTaunt(i, colon ? colon + 1 : nullptr);
    }
    return 1;
}

int vxPlayer_WriteCutsceneList() {
    if (!stdConffile_Printf("numCutscenes %d\n", (int)P.numWatched)) return 0;
    for (int i = 0; i < P.numWatched; ++i)
        if (!stdConffile_Printf("%s %d\n", P.aWatched[i].name, (int)P.aWatched[i].number)) return 0;
    return 1;
}

// The name becomes current even when there is no file to load. Once the version and the line after
// it have been read, the result is 1 whatever the later parts return.
int vxPlayer_LoadProfile(const char16_t* name) {
    if (!vxPlayer_ValidateName(name)) return 0;
    veskPlayer_SetCurrentName(name);
    char path[kPathSize];
    if (!vxPlayer_GetProfilePath(name, path, sizeof path) || !stdConffile_Open(path)) return 0;
    int version = 0;
    if (!stdConffile_ScanLine(1, "version %d", &version) || version != VXPLAYER_PROFILE_VERSION ||
        !stdConffile_ReadLine()) {
        // A profile of another version is not read further; the player gets the middle difficulty
        // and the default bindings instead.
        stdConffile_Close();
        veskMain_state.difficulty = 1;
        veskControl_SetDefaults();
        return 0;
    }
    int difficulty = 1;
    if (sscanf(stdConffile_cur.line, "diff %d", &difficulty) == 1)
        veskMain_state.difficulty = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
    vxPlayer_ReadOptions();
    veskWeapon_ReadPrefs();
    veskControl_ReadBindings();
    // Comes after the bindings have been read, so that it acts on the flags as they stand then.
    vxWin_SetKeyboardHook((veskControl_state.flags & 0x40) ? 1 : 0);
    readCutsceneList();
    stdConffile_Close();
    return 1;
}

void vxPlayer_CreateProfile(const char16_t* name) {
    stdFileUtil_CreateDirectory("player");
    char n8[VXPLAYER_NAME_SIZE];
    char folder[kPathSize];
    narrow(name, n8);
    snprintf(folder, sizeof folder, "player\\%s", n8);
    stdFileUtil_CreateDirectory(folder);

    // Defaults are set before the load below, so a profile already stored under this name
    // overrides them.
    veskControl_SetDefaults();
    // VXPLAYER-INVENTORY-KEYS: the eight default inventory keys are bound
    // here once the inventory HUD is in.
    veskPlayer_SetBinValue(kForceRankBin, 0.0f);
    veskPlayer_SetBinValue(kChoiceBin, 0.0f);
    veskWeapon_ResetPrefs();
    vxMain_ResetPlayerOptions();

    veskPlayer_SetCurrentName(name);
    P.numWatched = 0;
    {
        InputPause pause;
        vxPlayer_LoadProfile(name);
    }
    for (const char* movie : {"vxrintro.san", "s1l1ocs.san"})
        if (!vxPlayer_IsWatched(movie) && P.numWatched < VXPLAYER_MAX_WATCHED) {
            tWatchedCutscene& w = P.aWatched[P.numWatched++];
            snprintf(w.name, sizeof w.name, "%s", movie);
            w.number = 1;
            vxPlayer_WriteProfile(name);
        }
    // Needed when the loop added nothing, since the loop writes only after adding an entry; a new
    // player would otherwise have no file.
    vxPlayer_WriteProfile(name);
}

// The comparison minds upper and lower case. A null movie counts as not watched.
int vxPlayer_IsWatched(const char* movie) {
    for (int i = 0; movie && i < P.numWatched; ++i)
        if (strcmp(P.aWatched[i].name, movie) == 0) return 1;
    return 0;
}

int vxPlayer_AddWatchedCutscene(const char* movie, int number) {
    if (!movie) return 0;
    InputPause pause;
    const char16_t* name = veskPlayer_GetCurrentName();
    // Loads the stored profile first, since the write below replaces the whole file and has to
    // carry its other entries along. A movie already listed keeps its old number, and nothing is
    // written.
    vxPlayer_LoadProfile(name);
    if (vxPlayer_IsWatched(movie)) return 1;
    if (P.numWatched >= VXPLAYER_MAX_WATCHED) return 0;
    tWatchedCutscene& w = P.aWatched[P.numWatched++];
    snprintf(w.name, sizeof w.name, "%s", movie);
    w.number = number;
    vxPlayer_WriteProfile(name);
    return 1;
}

// The text stays owned by the profile and is valid until the slot is set again or the profile is
// shut down.
const char* vxPlayer_GetTaunt(int slot) {
    return slot >= 0 && slot < VXPLAYER_NUM_TAUNTS ? P.apTaunts[slot] : nullptr;
}

void vxPlayer_SetTaunt(int slot, const char* text) {
    if (slot < 0 || slot >= VXPLAYER_NUM_TAUNTS) return;
    // The old text is freed before the new one is copied, so text must not be the pointer
    // vxPlayer_GetTaunt gave for this slot.
    if (P.apTaunts[slot]) vxMain_pHS->memFree(P.apTaunts[slot]);
    P.apTaunts[slot] = nullptr;
    if (!text || !text[0]) return;
    const size_t n = strlen(text);
    char* copy = (char*)vxMain_pHS->memAlloc(n + 1);
    // Without memory the slot stays empty, as its pointer was cleared above.
    if (!copy) return;
    memcpy(copy, text, n + 1);
    P.apTaunts[slot] = copy;
}

int vxPlayer_StartCurrent() {
    const char16_t* name = veskPlayer_GetCurrentName();
    if (!vxPlayer_ValidateName(name)) return 0;
    // A profile there is read whatever it holds; only a missing one is made.
    char path[kPathSize];
    if (vxPlayer_GetProfilePath(name, path, sizeof path)) {
        // Opened only to see whether the file is there. A profile of another version therefore
        // gives the 0 of vxPlayer_LoadProfile and is not replaced here.
        const stdFile_t f = vxMain_pHS->fileOpen(path, "rt");
        if (f) {
            vxMain_pHS->fileClose(f);
            return vxPlayer_LoadProfile(name);
        }
    }
    vxPlayer_CreateProfile(name);
    return 1;
}

void vxPlayer_ShutdownProfile() {
    // Uses the host's memFree, so this must run while vxMain_pHS is still valid.
    freeTaunts();
    P.numWatched = 0;
}
