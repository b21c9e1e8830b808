/*
 * Saving and loading of the single-player game. A save or an in-play load is only asked for at
 * first: the request and its path wait in veskSave_request until veskSave_Tick carries them out. A
 * file holds the header, a block of the hooks' own, the level name with the time and engine state,
 * then tagged records in the form of network messages. Loading reads these parts in the same
 * order, resets or reopens the level, and dispatches each record to rebuild its state. In play the
 * running game is first written aside, so that a failed load can be undone.
 */
#include "Gameplay/veskSave.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Ai/veskAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskCamera.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskStrings.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskNetMsg.h"
#include "Gameplay/veskPlayer.h"
#include "Gameplay/veskSync.h"
#include "General/stdBinReader.h"
#include "General/stdFileUtil.h"
#include "General/stdPalEffects.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"

tSaveRequest veskSave_request;
tSaveHeader veskSave_header;
// Tag of the record being dispatched by veskSave_LoadFile. It is set just before
// veskNetMsg_Dispatch and zeroed right after it, even when the record is refused.
uint32_t veskSave_loadingTag;

namespace {

constexpr char kAutoPrefix[] = "_VXAUTO_";
constexpr int kMaxName = 63;
// A bare file name without folder, since veskSave_RestoreIsAutomatic passes it through
// veskSave_GetPath again. It changes after a successful write or load, and through
// veskSave_SetLastName.
char g_lastName[VESKSAVE_PATH_SIZE];
// Used in place of veskSave_LoadFile when a load is asked for with no level open; loads in play do
// not go through it.
tSaveLoadFunc g_loader;
// Name and description of the last save or load that was announced; unannounced ones leave both as
// they were.
char g_titledName[VESKSAVE_PATH_SIZE];
char16_t g_titledDescription[VESKSAVE_DESCRIPTION];

// Each hook may be null and is tested before its call. The block has no stored length, so
// blockReader must consume exactly the bytes blockWriter wrote, or the level name after it is read
// from the wrong place.
struct Hooks {
    tSaveRecordsWriter recordsWriter;
    tSaveBeforeRecords beforeRecords;
    tSaveAfterLoad afterLoad;
    tSaveBlockWriter blockWriter;
    tSaveBlockReader blockReader;
} g_hooks;

// Ids that exist only over the network: a save never holds them.
bool networkOnly(uint16_t id) {
    // A record with one of these ids fails the load before it is dispatched. An id not listed
    // passes here and is left to veskNetMsg_Dispatch to take or refuse.
    switch (id) {
    case NETMSG_CHAT:
    case NETMSG_COGMESSAGE:
    case NETMSG_PLAYERLIST:
    case NETMSG_JOINACCEPT:
    case NETMSG_JOINREQUEST:
    case NETMSG_JOINSTATUS:
    case NETMSG_PING:
    case NETMSG_PINGREPLY:
    case NETMSG_ACK:
    case NETMSG_PLAYERIDS:
    case NETMSG_LEAVE:
        return true;
    default:
        return false;
    }
}

// A name field holds its text and an end inside the field.
bool endsWithin(const char* field, size_t size) {
    return memchr(field, 0, size) != nullptr;
}

// The result points into path and lives no longer than it. "player\Ann\one.vxs" gives "one.vxs"; a
// path without separators comes back whole.
const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

void setTitled(const char* path, const char16_t* description) {
    snprintf(g_titledName, sizeof g_titledName, "%s", fileNameOf(path));
    stdString_WideCopy(g_titledDescription, VESKSAVE_DESCRIPTION, description);
}

// ---- Writing ----

struct Out {
    // The writer checks no bounds: the caller's buffer must have room for everything put into it.
    uint8_t* p;
    size_t n;
    // Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) p[n++] = (uint8_t)(v >> (8 * i));
    }
    void f32(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        u32(v);
    }
    void bytes(const void* b, size_t k) {
        memcpy(p + n, b, k);
        n += k;
    }
};

// The order and widths here are the file format and must match decodeHeader field by field. buf
// must hold VESKSAVE_HEADER_SIZE bytes, and description characters take two bytes each, low byte
// first.
void encodeHeader(const tSaveHeader& h, uint8_t* buf) {
    Out o{buf, 0};
    o.u32(h.version);
    o.bytes(h.episode, sizeof h.episode);
    o.bytes(h.level, sizeof h.level);
    o.f32(h.health);
    o.f32(h.maxHealth);
    for (float b : h.bins) o.f32(b);
    for (char16_t c : h.description) {
        o.p[o.n++] = (uint8_t)c;
        o.p[o.n++] = (uint8_t)(c >> 8);
    }
}

// The single reads are not tested; the reader's failure is asked for once at the end. The version
// is read but not judged here, so each caller compares it.
int decodeHeader(tBinReader* r, tSaveHeader* h) {
    stdBinReader_U32(r, &h->version);
    stdBinReader_Bytes(r, h->episode, sizeof h->episode);
    stdBinReader_Bytes(r, h->level, sizeof h->level);
    stdBinReader_F32(r, &h->health);
    stdBinReader_F32(r, &h->maxHealth);
    for (float& b : h->bins) stdBinReader_F32(r, &b);
    // The description needs a zero character somewhere in the field, as the two names do, so later
    // copies of it stop inside the field.
    bool ended = false;
    for (char16_t& c : h->description) {
        uint16_t u = 0;
        stdBinReader_U16(r, &u);
        c = u;
        ended |= u == 0;
    }
    return !stdBinReader_Failed(r) && ended && endsWithin(h->episode, 32) &&
           endsWithin(h->level, 32);
}

// A short write counts as a failure, not just an outright error.
bool writeBytes(tHostServices* hs, stdFile_t f, const void* p, size_t n) {
    return hs->fileWrite(f, p, n) == n;
}

void report(const char* what, const char* path) {
    STD_ERROR("%s '%s'.\n", what, path);
}

void reportNotSaved(const char* path, const char* why) {
    STD_ERROR("Game not saved to '%s': %s.\n", path, why);
    veskConsole_PrintUni(veskStrings_Get("GAME_NOT_SAVED"));
}

bool opens(const char* path) {
    stdFile_t f = stdPlatform_pHS->fileOpen(path, "rb");
    if (!f) return false;
    stdPlatform_pHS->fileClose(f);
    return true;
}

} // namespace

namespace {

char g_failure[96];
// A load in play keeps its level open when it fails, for the game it
// replaced to be put back; and it notes whether it changed anything.
bool g_keepLevel;
bool g_changed;

// The failure of a load that began: the things left are listed again and
// the level closes.
int failLoad(stdFile_t f, const char* path, const char* why) {
    // Returns 0, so a failed check can simply return this call. It closes f, which the caller must
    // not use afterwards.
    STD_ERROR("Saved game '%s' not loaded: %s.\n", path, why);
    snprintf(g_failure, sizeof g_failure, "%s", why);
    if (f) stdPlatform_pHS->fileClose(f);
    if (veskMain_levelOpen) {
        veskThing_RebuildFreeList();
        // With g_keepLevel set the level stays open though it may be half loaded; loadInPlay then
        // reads the written-aside game back into it.
        if (!g_keepLevel) veskMain_CloseLevel();
    }
    return 0;
}

// Reads and checks a save's header: 1, or 0 with the reason noted.
int checkHeader(const char* path, tSaveHeader* out) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = hs->fileOpen(path, "rb");
    if (!f) {
        snprintf(g_failure, sizeof g_failure, "the file does not open");
        return 0;
    }
    // The read may come up short; got is passed on as the size, so a file smaller than the header
    // fails in veskSave_ReadHeader.
    static uint8_t head[VESKSAVE_HEADER_SIZE];
    const size_t got = hs->fileRead(f, head, sizeof head);
    hs->fileClose(f);
    if (!veskSave_ReadHeader(head, got, out)) {
        snprintf(g_failure, sizeof g_failure, "the header is cut short or broken");
        return 0;
    }
    if (out->version != VESKSAVE_VERSION) {
        snprintf(g_failure, sizeof g_failure, "not a saved game of this version");
        return 0;
    }
    return 1;
}

} // namespace

// On failure the buffer is left empty. An empty fileName is allowed and gives the player's folder
// with a trailing separator, "player\Ann\", which veskSave_Save relies on.
int veskSave_GetPath(char* buffer, int size, const char* fileName) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    char player[VESKPLAYER_NAME_SIZE];
    veskPlayer_GetCurrentName8(player, sizeof player);
    // Names from profiles and saves become folders and files: plain ones
    // only.
    if (!fileName || !stdPath_IsPlainName(player, VESKPLAYER_NAME_SIZE - 1) ||
        (*fileName && !stdPath_IsPlainName(fileName, kMaxName)))
        return 0;
    const int n = snprintf(buffer, (size_t)size, "player\\%s\\%s", player, fileName);
    // snprintf returns the length it wanted to write, so n >= size means a cut path. It is
    // refused, since a shortened path would name another file.
    if (n < 0 || n >= size) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

void veskSave_SetLastName(const char* fileName) {
    snprintf(g_lastName, sizeof g_lastName, "%s", fileName ? fileName : "");
}

const char* veskSave_GetLastName() {
    return g_lastName;
}

// With a world file "m1.abc" the name becomes "_VXAUTO_m1.vxs". It depends on the level alone, so
// a later automatic save in the same level has the same name.
void veskSave_GetAutoName(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const tWorld* w = veskWorld_pCurWorld;
    snprintf(buffer, (size_t)size, "%s%s", kAutoPrefix, w ? w->fileName : "");
    stdPath_ChangeExtension(buffer, size, "vxs");
}

// 1 also when there is no last name, or its file no longer opens: then no save of the player's own
// is there to go back to.
int veskSave_RestoreIsAutomatic() {
    char path[VESKSAVE_PATH_SIZE];
    if (!g_lastName[0] || !veskSave_GetPath(path, sizeof path, g_lastName) || !opens(path))
        return 1;
    // The size less 1 leaves out the terminator, so the 8 characters of the prefix are compared
    // and whatever follows them is ignored.
    return strncmp(g_lastName, kAutoPrefix, sizeof kAutoPrefix - 1) == 0;
}

// With no level open the load happens now and the result tells whether it succeeded. In play, 1
// means only that the request was accepted; the file can still fail in veskSave_Tick.
int veskSave_Load(const char* fileName, int respawn, int announce) {
    char path[VESKSAVE_PATH_SIZE];
    g_failure[0] = 0;
    if (!veskSave_GetPath(path, sizeof path, fileName) || !opens(path)) {
        snprintf(g_failure, sizeof g_failure, "the file does not open");
        return 0;
    }
    // Set before either route, because veskSave_LoadFile reads it to decide whether the titled
    // name changes.
    veskSave_request.announce = announce;
    if (!veskMain_levelOpen) return g_loader ? g_loader(path) : veskSave_LoadFile(path);
    // In play a save whose header is unreadable is refused at once: the
    // game goes on and the caller can say why.
    static tSaveHeader head;
    if (!checkHeader(path, &head)) {
        STD_ERROR("Saved game '%s' not loaded: %s.\n", path, g_failure);
        return 0;
    }
    snprintf(veskSave_request.path, sizeof veskSave_request.path, "%s", path);
    veskSave_request.request = respawn ? SAVE_REQUEST_LOAD_RESPAWN : SAVE_REQUEST_LOAD;
    return 1;
}

void veskSave_SetLoader(tSaveLoadFunc loader) {
    g_loader = loader;
}

// Replaces all five at once; a null argument turns that hook off.
void veskSave_SetHooks(tSaveRecordsWriter recordsWriter, tSaveBeforeRecords beforeRecords,
                       tSaveAfterLoad afterLoad, tSaveBlockWriter blockWriter,
                       tSaveBlockReader blockReader) {
    g_hooks = {recordsWriter, beforeRecords, afterLoad, blockWriter, blockReader};
}

const char* veskSave_GetLastTitledName() {
    return g_titledName;
}

const char16_t* veskSave_GetLastTitledDescription() {
    return g_titledDescription;
}

// 1 means the save is queued, not written. The header is filled now, while the records are taken
// at the next veskSave_Tick, so health and bins in the header are those of the moment of asking.
int veskSave_Save(const char* fileName, int overwrite, int announce, const char16_t* description) {
    tThing* player = veskPlayer_GetLocalThing();
    // Refused in multiplayer, which veskSave_LoadFile would not accept either, and for a dead
    // player. Having no local player at all is no obstacle.
    if ((veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER) ||
        (player && (player->flags & THINGF_DEAD)))
        return 0;
    char folder[VESKSAVE_PATH_SIZE], path[VESKSAVE_PATH_SIZE];
    if (!veskSave_GetPath(folder, sizeof folder, "") ||
        !veskSave_GetPath(path, sizeof path, fileName))
        return 0;
    stdFileUtil_CreateDirectory("player");
    // veskSave_GetPath succeeded with an empty name, so the folder ends in a separator and is
    // never empty here.
    folder[strlen(folder) - 1] = 0; // no trailing separator
    stdFileUtil_CreateDirectory(folder);
    if (!overwrite && opens(path)) return 0;

    tSaveHeader& h = veskSave_header;
    memset(&h, 0, sizeof h);
    h.version = VESKSAVE_VERSION;
    // The world's episode: the save screen shows it and the load mounts it.
    if (const tWorld* w = veskWorld_pCurWorld) {
        // The precision stops the read at the field's last byte but one, so a title that fills its
        // field without a terminator is still copied within bounds.
        snprintf(h.episode, sizeof h.episode, "%.*s", (int)sizeof w->title - 1, w->title);
        snprintf(h.level, 32, "%s", w->fileName);
    }
    if (player) {
        h.health = player->typeInfo.actor.health;
        h.maxHealth = player->typeInfo.actor.maxHealth;
    }
    // These values belong to the header; the load does not set the inventory from them. The bins
    // come back through the SAVEGROUP_BINS records.
    for (int i = 0; i < VESKSAVE_NUM_BINS; ++i) h.bins[i] = veskPlayer_GetBinValue(i);
    if (description)
        stdString_WideCopy(h.description, VESKSAVE_DESCRIPTION, description);
    else
        stdString_CharToWide(h.description, fileName, VESKSAVE_DESCRIPTION);
    snprintf(veskSave_request.path, sizeof veskSave_request.path, "%s", path);
    veskSave_request.announce = announce;
    // Clears a notice left from an earlier request, so veskSave_SetSavedNotice has to be called
    // after veskSave_Save and before the tick that writes.
    veskSave_request.notice[0] = 0;
    veskSave_request.request = SAVE_REQUEST_SAVE;
    return 1;
}

// The text is shown after a successful write, and only if that save is not announced. Null clears
// it.
void veskSave_SetSavedNotice(const char16_t* text) {
    stdString_WideCopy(veskSave_request.notice, 64, text ? text : u"");
}

// The loader refuses a tag lower than the one before, so the groups, and the records within them,
// must be written in rising tag order. A new group has to go where its tags fit, not simply at the
// end.
void veskSave_WriteRecords(uint32_t modes) {
    if (!(modes & veskNetMsg_GetMode())) return;
    tWorld* w = veskWorld_pCurWorld;
    if (!w) return;
    for (int i = 0; w->things && i <= w->lastThing && (uint32_t)i < w->sizeThings; ++i) {
        tThing* t = &w->things[i];
        if (!veskThing_IsLasting(t)) continue;
        // Each thing owns two tags, its state on the even one and its puppet tracks on the odd
        // one: thing 5 uses 10 and 11. The thing is thus restored before its tracks.
        veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_THINGS, 2 * (uint32_t)i));
        veskSync_SendThingFull(t, -1, modes);
        if (t->render.puppet && t->puppet) {
            veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_THINGS, 2 * (uint32_t)i + 1));
            veskSync_SendPuppetTracks(t, -1, modes);
        }
    }
    for (int i = 0; w->things && i <= w->lastThing && (uint32_t)i < w->sizeThings; ++i) {
        tThing* t = &w->things[i];
        const uint32_t a = t->attachFlags;
        // A pass of its own, so all the things are written before any attachment that may refer to
        // them. A physics thing with attach flags 0x1 is skipped, as neither bit of 0x18 is set;
        // with 0x8 it is written. Things of other move types need just any flag.
        if (!veskThing_IsLasting(t) || !a || (!(a & 0x18) && t->moveType == MOVE_PHYSICS)) continue;
        veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_ATTACH, (uint32_t)i));
        veskSync_SendAttachment(t, -1, modes, 1);
    }
    for (int n = 0; n <= veskAI_highestBlock && n < AI_MAX_BLOCKS; ++n) {
        // Blocks without a thing are skipped but still count in the tag, which therefore names the
        // block's index.
        if (!veskAI_aBlocks[n].thing) continue;
        veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_AI, (uint32_t)n));
        veskSync_SendAIState(&veskAI_aBlocks[n], -1, modes);
    }
    for (uint32_t i = 0; w->cogs && i < w->numCogs; ++i) {
        veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_LEVEL_COGS, i));
        veskSync_SendCogState(&w->cogs[i], -1, modes);
    }
    if (const tWorld* st = veskWorld_pStaticWorld)
        for (uint32_t i = 0; st->cogs && i < st->numCogs; ++i) {
            veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_STATIC_COGS, i));
            veskSync_SendCogState(&st->cogs[i], -1, modes);
        }
    for (uint32_t i = 0; w->surfaces && i < w->numSurfaces; ++i) {
        veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_SURFACES, i));
        veskSync_SendSurface(&w->surfaces[i], -1, modes);
    }
    for (uint32_t i = 0; w->sectors && i < w->numSectors; ++i) {
        veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_SECTORS, i));
        veskSync_SendSector(&w->sectors[i], -1, modes);
    }
    if (tThing* player = veskPlayer_GetLocalThing())
        for (int i = 0; i < VESKINVENTORY_NUM_BINS; ++i) {
            if (!(veskInventory_aBins[i].flags & BINDEF_DEFINED)) continue;
            veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_BINS, (uint32_t)i));
            veskSync_SendInventory(player, i, -1, modes);
        }
    // From here some groups use a single tag. Several records may share it, because the loader
    // accepts equal tags.
    veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_ANIMATIONS, 0));
    veskAnimate_SendAll(modes);
    uint32_t n = 0;
    for (const tTimer* t = veskEvent_pTimers; t; t = t->next) {
        // Timers have no index of their own, so the tag number is the position in the list.
        veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_TIMERS, n++));
        veskSync_SendTimer(t, -1, modes);
    }
    veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_PALEFFECTS, 0));
    veskSync_SendPalEffects(-1, modes);
    veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_CAMERAS, 0));
    veskSync_SendCameras(-1, modes);
    veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_SOUNDS, 0));
    veskSoundMixer_WriteSave();
    veskNetMsg_SetTag(veskSave_Tag(SAVEGROUP_GLOBALS, 0));
    veskSync_SendWorldGlobals(-1, modes);
}

namespace {

// Writes the save beside its place and puts it there: nullptr, or why not
// (the old file kept).
const char* writeSave(const char* path) {
    tHostServices* hs = stdPlatform_pHS;
    // The 8 extra bytes leave room for ".tmp" and the terminator after the longest path.
    char temp[VESKSAVE_PATH_SIZE + 8];
    snprintf(temp, sizeof temp, "%s.tmp", path);
    stdFile_t f = hs->fileOpen(temp, "wb");
    if (!f) return "the file does not open for writing";
    // The message layer is turned to the file for the time of writing. The mode must be put back
    // on every way out past this point, or later game messages would go on as file records.
    const uint32_t mode = veskNetMsg_GetMode();
    veskNetMsg_SetMode(NETMSG_MODE_FILE);
    veskNetMsg_SetFile(f, hs);

    static uint8_t head[VESKSAVE_HEADER_SIZE];
    encodeHeader(veskSave_header, head);
    bool ok = writeBytes(hs, f, head, sizeof head);
    if (ok && g_hooks.blockWriter) ok = g_hooks.blockWriter(f) != 0;
    if (ok) {
        uint8_t buf[VESKSAVE_LEVEL_NAME + 4 + VESKSAVE_ENGINE_STATE] = {};
        Out o{buf, 0};
        char level[VESKSAVE_LEVEL_NAME] = {};
        if (const tWorld* w = veskWorld_pCurWorld) snprintf(level, sizeof level, "%s", w->fileName);
        o.bytes(level, sizeof level);
        o.u32(veskTime_gameMs);
        // These six words are read back by position in veskSave_LoadFile, so both places must
        // change together, and VESKSAVE_ENGINE_STATE must cover their 24 bytes.
        const tEngineState& e = veskMain_state;
        for (uint32_t v : {(uint32_t)e.mode, e.submodeFlags, e.loadFlags, e.debugModeFlags,
                           (uint32_t)e.difficulty, e.mapModeFlags})
            o.u32(v);
        ok = writeBytes(hs, f, buf, sizeof buf);
    }
    if (ok) {
        veskSave_WriteRecords(NETMSG_MODE_FILE);
        if (g_hooks.recordsWriter) g_hooks.recordsWriter();
        // The record senders return nothing that is checked on the way; a failed write among them
        // shows up here.
        ok = !veskNetMsg_FileFailed();
    }
    veskNetMsg_SetFile(0, nullptr);
    veskNetMsg_SetMode(mode);
    // Closing can flush buffered data, so an error here means an incomplete file even if every
    // write succeeded.
    if (hs->fileClose(f) != 0) ok = false;
    if (!ok) {
        stdFileUtil_DeleteFile(temp);
        return "a write failed";
    }
    // The old save is touched only now, when the new file is complete and closed.
    if (!stdFileUtil_ReplaceFile(temp, path)) {
        stdFileUtil_DeleteFile(temp);
        return "the new file could not replace the old";
    }
    return nullptr;
}

} // namespace

int veskSave_WriteFile(const char* path) {
    // The notice belongs to this save alone.
    char16_t notice[64];
    // Taken and cleared before the write, so a failed save does not leave its notice to the next
    // one.
    stdString_WideCopy(notice, 64, veskSave_request.notice);
    veskSave_request.notice[0] = 0;
    if (const char* why = writeSave(path)) {
        reportNotSaved(path, why);
        return 0;
    }
    veskSave_SetLastName(fileNameOf(path));
    if (veskSave_request.announce) {
        setTitled(path, veskSave_header.description);
        veskConsole_PrintUni(veskStrings_Get("GAME_SAVED"));
    } else if (notice[0]) {
        veskConsole_PrintUni(notice);
    }
    return 1;
}

// Works on bytes in memory and accepts any version. out is zeroed first, so a failure leaves no
// values of an earlier header in fields not reached.
int veskSave_ReadHeader(const void* bytes, size_t size, tSaveHeader* out) {
    if (!bytes || !out) return 0;
    memset(out, 0, sizeof *out);
    tBinReader r;
    stdBinReader_InitMemory(&r, bytes, size);
    return decodeHeader(&r, out);
}

int veskSave_LoadFile(const char* path) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = hs->fileOpen(path, "rb");
    if (!f) {
        report("Saved game does not open:", path);
        return 0;
    }
    // Decoded apart from veskSave_header, which keeps describing the current game until the load
    // has succeeded.
    static tSaveHeader scratch;
    memset(&scratch, 0, sizeof scratch);
    g_changed = false;
    tBinReader r;
    // The reader is given no length, so the end of the file is found by a read that fails, in the
    // record loop below.
    stdBinReader_InitFileUnmeasured(&r, f, hs);
    if (!decodeHeader(&r, &scratch)) return failLoad(f, path, "the header is cut short or broken");
    if (scratch.version != VESKSAVE_VERSION)
        return failLoad(f, path, "not a saved game of this version");
    g_changed = true; // the block reader sets the game layer's episode
    if (g_hooks.blockReader && !g_hooks.blockReader(f))
        return failLoad(f, path, "the game's block is refused");
    // The hook read from the file itself: go on from where it left off.
    stdBinReader_InitFileUnmeasured(&r, f, hs);
    char level[VESKSAVE_LEVEL_NAME];
    if (!stdBinReader_Bytes(&r, level, sizeof level)) return failLoad(f, path, "cut short");
    if (!endsWithin(level, sizeof level) || !stdPath_IsPlainName(level, VESKSAVE_LEVEL_NAME - 1))
        return failLoad(f, path, "the level name is not a plain name");
    // The comparison with the current world's file name is case-sensitive, so the name is brought
    // to lower case first.
    stdString_ToLower(level);
    uint32_t gameMs = 0, words[6] = {};
    stdBinReader_U32(&r, &gameMs);
    for (uint32_t& w : words) stdBinReader_U32(&r, &w);
    if (stdBinReader_Failed(&r)) return failLoad(f, path, "cut short");
    tEngineState state = {(int32_t)words[0], words[1],          words[2],
                          words[3],          (int32_t)words[4], words[5]};
    // A save is a single-player game of a known difficulty.
    if (state.difficulty < 0 || state.difficulty > 2 ||
        (state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER))
        return failLoad(f, path, "the engine state is not a single-player game's");

    tWorld* w = veskWorld_pCurWorld;
    if (veskMain_levelOpen && w && strcmp(w->fileName, level) == 0) {
        // The same level is reset in place instead of being closed and opened, which also keeps it
        // there for a later read-back.
        veskWorld_ResetDynamicState(w);
    } else {
        veskMain_CloseLevel();
        if (!veskMain_OpenSavedLevel(level)) return failLoad(f, path, "its level does not open");
        w = veskWorld_pCurWorld;
    }
    veskSoundMixer_StopAll();
    veskAnimate_Reset();
    veskEvent_Reset();
    stdPalEffects_FreeAll();
    stdPalEffects_ResetState(&stdPalEffects_state);
    if (g_hooks.beforeRecords) g_hooks.beforeRecords();
    // Set before the records, so their handlers and each message's time see the saved clock.
    veskTime_SetTotal(gameMs);
    veskMain_state = state;
    // The level's own things go too: those of the saved game are made anew by the records.
    veskThing_FreeAll(w);

    tNetMsg* msg = &veskNetMsg_msg;
    uint32_t lastTag = 0;
    for (;;) {
        uint8_t first;
        // Only a failure on the first byte of a record is the regular end. Once a record has
        // begun, its tag, id, sequence and length (4 + 2 + 2 + 4 bytes) must all be there.
        if (!stdBinReader_U8(&r, &first)) break; // the end of the file
        uint8_t rest[3];
        uint16_t id = 0, seq = 0;
        uint32_t length = 0;
        if (!stdBinReader_Bytes(&r, rest, 3) || !stdBinReader_U16(&r, &id) ||
            !stdBinReader_U16(&r, &seq) || !stdBinReader_U32(&r, &length))
            return failLoad(f, path, "a record is cut short");
        // The low byte comes first: 34 12 00 00 is tag 0x1234.
        const uint32_t tag =
            first | (uint32_t)rest[0] << 8 | (uint32_t)rest[1] << 16 | (uint32_t)rest[2] << 24;
        if (tag < VESKSAVE_TAG_BASE || tag > VESKSAVE_TAG_LAST)
            return failLoad(f, path, "a record's tag is out of range");
        if (tag < lastTag) return failLoad(f, path, "its records are out of order");
        lastTag = tag;
        // Checked before the read, since length comes from the file and msg->data holds no more
        // than NETMSG_DATA_SIZE bytes.
        if (length > NETMSG_DATA_SIZE) return failLoad(f, path, "a record is too large");
        if (networkOnly(id)) return failLoad(f, path, "a record is a network message");
        if (!stdBinReader_Bytes(&r, msg->data, length))
            return failLoad(f, path, "a record is cut short");
        msg->id = id;
        msg->sequence = seq;
        msg->length = length;
        msg->sender = 0;
        msg->time = veskTime_gameMs;
        veskSave_loadingTag = tag;
        const int taken = veskNetMsg_Dispatch(msg);
        veskSave_loadingTag = 0;
        if (!taken) {
            char why[64];
            snprintf(why, sizeof why, "record %08x (message %d) is refused", tag, (int)id);
            return failLoad(f, path, why);
        }
    }
    // Records put things straight into their places, so the free list is made to match before
    // later steps and the hook can create any.
    veskThing_RebuildFreeList();
    veskPlayer_SetLocal(0);
    veskThing_RestoreCreationCounter();
    if (g_hooks.afterLoad) g_hooks.afterLoad();
    hs->fileClose(f);
    veskSave_header = scratch;
    veskSave_SetLastName(fileNameOf(path));
    if (veskSave_request.announce) setTitled(path, scratch.description);
    // Set again so that play resumes at the saved time, whatever the records and hooks did to the
    // clock meanwhile.
    veskTime_SetTotal(gameMs);
    if (veskCamera_pCurCamera) veskCamera_MakeCurrent(veskCamera_pCurCamera);
    return 1;
}

const char* veskSave_GetLoadFailure() {
    return g_failure;
}

namespace {

constexpr char kRestoreName[] = "_restore.tmp";

// Tells the player that a load failed and why.
void sayNotLoaded() {
    veskConsole_PrintUni(veskStrings_Get("GAME_NOT_LOADED"));
    char16_t why[sizeof g_failure];
    stdString_CharToWide(why, g_failure, (int)(sizeof g_failure));
    veskConsole_PrintUni(why);
}

// A load asked for in play. The running game is written aside first; when
// the load fails after it changed anything, that game is read back, so a
// save that cannot load costs nothing but a message. Without the copy (the
// folder cannot be written) a failed load ends the level as before.
void loadInPlay(const char* path) {
    char restore[VESKSAVE_PATH_SIZE];
    bool kept = false;
    if (veskMain_levelOpen && veskSave_GetPath(restore, sizeof restore, kRestoreName)) {
        // writeSave stores veskSave_header as it stands, and the hooks run meanwhile; the copy
        // makes sure the header is the same afterwards.
        const tSaveHeader header = veskSave_header;
        kept = writeSave(restore) == nullptr;
        veskSave_header = header;
    }
    // The level may be left open after a failure only if there is a copy to read back into it.
    g_keepLevel = kept;
    const int loaded = veskSave_LoadFile(path);
    g_keepLevel = false;
    if (loaded) {
        if (kept) stdFileUtil_DeleteFile(restore);
        return;
    }
    char why[sizeof g_failure];
    // Reading the copy back can overwrite g_failure, and the player should be told why the chosen
    // save failed.
    memcpy(why, g_failure, sizeof why);
    // If the load failed before it changed anything, the game in memory is still whole and the
    // copy is not needed.
    if (kept && g_changed) {
        // The running game comes back under its own names.
        const tSaveHeader header = veskSave_header;
        char last[VESKSAVE_PATH_SIZE], titled[VESKSAVE_PATH_SIZE];
        char16_t description[VESKSAVE_DESCRIPTION];
        memcpy(last, g_lastName, sizeof last);
        memcpy(titled, g_titledName, sizeof titled);
        memcpy(description, g_titledDescription, sizeof description);
        const int32_t announce = veskSave_request.announce;
        // Keeps the copy's load from setting the titled name and description.
        veskSave_request.announce = 0;
        g_keepLevel = false;
        // From here kept tells whether a game is running: a copy that fails to load leads to the
        // end of the level below.
        kept = veskSave_LoadFile(restore) != 0;
        veskSave_request.announce = announce;
        veskSave_header = header;
        memcpy(g_lastName, last, sizeof last);
        memcpy(g_titledName, titled, sizeof titled);
        memcpy(g_titledDescription, description, sizeof description);
    }
    // The path is built anew because it may not have been built above; this also removes the file
    // when the read-back failed.
    if (veskSave_GetPath(restore, sizeof restore, kRestoreName)) stdFileUtil_DeleteFile(restore);
    memcpy(g_failure, why, sizeof why);
    if (!kept) {
        if (veskMain_levelOpen) {
            veskThing_RebuildFreeList();
            veskMain_CloseLevel();
        }
        veskMain_EndLevel();
    }
    sayNotLoaded();
}

} // namespace

void veskSave_Tick() {
    const int request = veskSave_request.request;
    // Cleared before the work, so a request made while this one is carried out waits for the next
    // tick instead of being lost.
    veskSave_request.request = SAVE_REQUEST_NONE;
    if (request == SAVE_REQUEST_SAVE) {
        tThing* player = veskPlayer_GetLocalThing();
        // Checked again, as the player may have died since veskSave_Save accepted the request. The
        // save is then dropped without a message.
        if (player && (player->flags & THINGF_DEAD)) return;
        veskSave_WriteFile(veskSave_request.path);
    } else if (request == SAVE_REQUEST_LOAD) {
        loadInPlay(veskSave_request.path);
    } else if (request == SAVE_REQUEST_LOAD_RESPAWN) {
        // The player has died: without a game to go on with, a failed load
        // ends the level.
        if (!veskSave_LoadFile(veskSave_request.path)) {
            veskMain_EndLevel();
            return;
        }
        // Comes after the load, since the local player's thing is then the one rebuilt from the
        // save.
        if (tThing* player = veskPlayer_GetLocalThing()) veskPlayer_Respawn(player);
    }
}
