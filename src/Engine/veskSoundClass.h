// Sound classes: the repertoire of sounds of a thing. A class, read from a
// ".snd" file in "misc\snd", maps each of 95 named modes (walking on metal,
// landing in water, hurt by fire ...) to a list of variants, each a sound
// with a volume, a distance range and play flags. Engine modules play a
// mode on a thing (its first variant, a random one, or one picked by a
// fraction such as the share of health a hit took) and stop it again.
//
// ".snd" lines: mode name, sound file name ("none" for a silent variant),
// then optionally the flags (hexadecimal), the minimum and maximum distance
// and the volume. Lines naming an unknown mode or a missing sound are
// skipped.
#pragma once

#include <cstdint>

struct tSound;
struct tSoundChannel;
struct tThing;
struct tWorld;

constexpr int VESKSOUNDCLASS_NAME_SIZE = 32;
constexpr int VESKSOUNDCLASS_NUM_MODES = 96; // mode 0 stays empty
// A multiplayer level may load this many classes beyond its list.
constexpr int VESKSOUNDCLASS_MULTI_EXTRA = 32;

enum {
    SOUNDMODE_CREATE = 1,
    SOUNDMODE_ACTIVATE = 2,
    SOUNDMODE_STARTMOVE = 3,
    SOUNDMODE_STOPMOVE = 4,
    SOUNDMODE_MOVING = 5,
    SOUNDMODE_LWALKHARD = 6,
    SOUNDMODE_RWALKHARD = 7,
    SOUNDMODE_LRUNHARD = 8,
    SOUNDMODE_RRUNHARD = 9,
    SOUNDMODE_LWALKMETAL = 10,
    SOUNDMODE_RWALKMETAL = 11,
    SOUNDMODE_LRUNMETAL = 12,
    SOUNDMODE_RRUNMETAL = 13,
    SOUNDMODE_LWALKWATER = 14,
    SOUNDMODE_RWALKWATER = 15,
    SOUNDMODE_LRUNWATER = 16,
    SOUNDMODE_RRUNWATER = 17,
    SOUNDMODE_LWALKPUDDLE = 18,
    SOUNDMODE_RWALKPUDDLE = 19,
    SOUNDMODE_LRUNPUDDLE = 20,
    SOUNDMODE_RRUNPUDDLE = 21,
    SOUNDMODE_LWALKEARTH = 22,
    SOUNDMODE_RWALKEARTH = 23,
    SOUNDMODE_LRUNEARTH = 24,
    SOUNDMODE_RRUNEARTH = 25,
    SOUNDMODE_ENTERWATER = 26,
    SOUNDMODE_ENTERWATERSLOW = 27,
    SOUNDMODE_EXITWATER = 28,
    SOUNDMODE_EXITWATERSLOW = 29,
    SOUNDMODE_LSWIMSURFACE = 30,
    SOUNDMODE_RSWIMSURFACE = 31,
    SOUNDMODE_TREADSURFACE = 32,
    SOUNDMODE_LSWIMUNDER = 33,
    SOUNDMODE_RSWIMUNDER = 34,
    SOUNDMODE_TREADUNDER = 35,
    SOUNDMODE_JUMP = 36,
    SOUNDMODE_JUMPMETAL = 37,
    SOUNDMODE_JUMPWATER = 38,
    SOUNDMODE_JUMPEARTH = 39,
    SOUNDMODE_LANDHARD = 40,
    SOUNDMODE_LANDMETAL = 41,
    SOUNDMODE_LANDWATER = 42,
    SOUNDMODE_LANDPUDDLE = 43,
    SOUNDMODE_LANDEARTH = 44,
    SOUNDMODE_LANDHURT = 45,
    SOUNDMODE_HITHARD = 46,
    SOUNDMODE_HITMETAL = 47,
    SOUNDMODE_HITEARTH = 48,
    SOUNDMODE_DEFLECTED = 49,
    SOUNDMODE_SCRAPEHARD = 50,
    SOUNDMODE_SCRAPEMETAL = 51,
    SOUNDMODE_SCRAPEEARTH = 52,
    SOUNDMODE_HITDAMAGED = 53,
    SOUNDMODE_FALLING = 54,
    SOUNDMODE_CORPSEHIT = 55,
    SOUNDMODE_HURTIMPACT = 56,
    SOUNDMODE_HURTENERGY = 57,
    SOUNDMODE_HURTFIRE = 58,
    SOUNDMODE_HURTMAGIC = 59,
    SOUNDMODE_HURTSPECIAL = 60,
    SOUNDMODE_DROWNING = 61,
    SOUNDMODE_CHOKING = 62,
    SOUNDMODE_DEATH1 = 63,
    SOUNDMODE_DEATH2 = 64,
    SOUNDMODE_DEATHUNDER = 65,
    SOUNDMODE_DROWNED = 66,
    SOUNDMODE_SPLATTERED = 67,
    SOUNDMODE_PANT = 68,
    SOUNDMODE_BREATH = 69,
    SOUNDMODE_GASP = 70,
    SOUNDMODE_FIRE1 = 71,
    SOUNDMODE_FIRE2 = 72,
    SOUNDMODE_FIRE3 = 73,
    SOUNDMODE_FIRE4 = 74,
    SOUNDMODE_CURIOUS = 75,
    SOUNDMODE_ALERT = 76,
    SOUNDMODE_IDLE = 77,
    SOUNDMODE_GLOAT = 78,
    SOUNDMODE_FEAR = 79,
    SOUNDMODE_BOAST = 80,
    SOUNDMODE_HAPPY = 81,
    SOUNDMODE_VICTORY = 82,
    SOUNDMODE_HELP = 83,
    SOUNDMODE_FLEE = 84,
    SOUNDMODE_SEARCH = 85,
    SOUNDMODE_CALM = 86,
    SOUNDMODE_SURPRISE = 87,
    SOUNDMODE_RESERVED1 = 88,
    SOUNDMODE_RESERVED2 = 89,
    SOUNDMODE_RESERVED3 = 90,
    SOUNDMODE_RESERVED4 = 91,
    SOUNDMODE_RESERVED5 = 92,
    SOUNDMODE_RESERVED6 = 93,
    SOUNDMODE_RESERVED7 = 94,
    SOUNDMODE_RESERVED8 = 95,
};

// Variant flags: the mixer's play flags, and three of the class's own.
enum : uint32_t {
    SOUNDCLASS_ONLY_IF_SILENT = 0x400,   // only when the sound plays nowhere
    SOUNDCLASS_ONLY_IF_NOT_HERE = 0x800, // only when it does not play on this thing
    SOUNDCLASS_LOAD_NOW = 0x4000,        // the sound's data loads with the class
    SOUNDCLASS_DEFAULT_FLAGS = 0x40,     // at the thing's position, not following it
};

struct tSoundClassEntry {
    tSound* sound; // none for a silent variant
    uint32_t flags;
    float volume; // times the caller's factor
    float minDistance;
    float maxDistance;
    int32_t numVariants; // kept in the first variant of a list
    tSoundClassEntry* next;
};

struct tSoundClass {
    char name[VESKSOUNDCLASS_NAME_SIZE];
    tSoundClassEntry* modes[VESKSOUNDCLASS_NUM_MODES];
};

// The class hash and the mode names. 1, or 0 with a message.
int veskSoundClass_Startup();
void veskSoundClass_Shutdown();

// The mode's number 1..95, or 0 for an unknown name.
int veskSoundClass_ModeByName(const char* name);

// The level section "soundclass".
int veskSoundClass_ParseSoundclass(tWorld* world, int pass);
// Finds or loads a class of the loading world by name ("soundclass" of
// things and templates). None for "none", for a name that is not a plain
// file name, when the world has no list or it is full, and when the file
// does not open.
tSoundClass* veskSoundClass_Load(const char* name);
// Reads a ".snd" file into the class. 1 when the file opened.
int veskSoundClass_LoadFile(tSoundClass* soundClass, const char* path);
// Frees the variants and takes the name out of the hash.
void veskSoundClass_Free(tSoundClass* soundClass);
// Frees every class of the world and the list.
void veskSoundClass_FreeAll(tWorld* world);

// Play a variant of the thing's class for the mode; the mixer channel, or
// none (no class, a mode outside 0..95 or without variants, nothing
// played). The first variant at volume factor 1, or at the given factor;
// a random variant; the variant picked by a fraction 0..1 (held to that
// range, NaN as 0).
tSoundChannel* veskSoundClass_PlayMode(tThing* thing, int mode);
tSoundChannel* veskSoundClass_PlayModeScaled(tThing* thing, int mode, float volumeFactor);
tSoundChannel* veskSoundClass_PlayModeRandom(tThing* thing, int mode);
tSoundChannel* veskSoundClass_PlayModeFraction(tThing* thing, int mode, float fraction);
// Stops the thing's channels that play the mode's first variant's sound.
void veskSoundClass_StopMode(tThing* thing, int mode);
// Plays one variant on the thing: at its position (flag 0x40) or following
// it.
tSoundChannel* veskSoundClass_PlayEntry(tThing* thing, const tSoundClassEntry* entry,
                                        float volumeFactor);
// 0 when the thing had the class already, else 1.
int veskSoundClass_SetClass(tThing* thing, tSoundClass* soundClass);
