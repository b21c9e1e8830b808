// Episodes: a sequence of levels, cut-scene movies and story decisions read
// from the mounted episode's "episode.vx", the one current episode, and the
// list of episodes installed. The progression that walks the sequence lives
// in the game-mode machine (vxMode_StartEpisode, vxMode_AdvanceEpisode).
#pragma once

#include <cstdint>

enum { VXEPISODE_LEVEL = 0, VXEPISODE_CUTSCENE = 1, VXEPISODE_DECISION = 2 };

constexpr int VXEPISODE_FILE_SIZE = 32;  // entry file names: at most 31 characters
constexpr int VXEPISODE_NAME_SIZE = 32;  // episode names: at most 31 characters
constexpr int VXEPISODE_TITLE_SIZE = 64; // wide titles, terminator included
constexpr int VXEPISODE_MAX_LISTED = 64;
// "SEQ n" above this is a bad line: the entries are allocated from it.
constexpr int VXEPISODE_MAX_ENTRIES = 1024;

struct tEpisodeEntry {
    int32_t number; // gotos name entries by this
    int32_t disc;
    int32_t levelNumber; // a change between two entries is a level end
    int32_t kind;        // VXEPISODE_*
    char fileName[VXEPISODE_FILE_SIZE];
    int32_t unused[2];
    int32_t gotoSuccess; // the next entry's number for a non-zero outcome; -1 none
    int32_t gotoFailure; // the same for outcome 0
};

struct tEpisode {
    int32_t type;  // 1 single player
    int32_t count; // 0 until a file was read completely
    int32_t current;
    tEpisodeEntry* entries; // count + 1, host allocator; owned
};

struct tEpisodeInfo {
    char name[VXEPISODE_NAME_SIZE];
    char16_t title[VXEPISODE_TITLE_SIZE];
    int32_t type;
};

extern tEpisode vxEpisode_cur;
extern tEpisodeInfo vxEpisode_aList[VXEPISODE_MAX_LISTED];
extern int32_t vxEpisode_numListed;

// Reads "episode.vx" through the search into the record (freed first). 1
// when the file was read and the entries exist; a malformed file is
// reported through the error sink and leaves the count 0.
int vxEpisode_Load(tEpisode* episode);
void vxEpisode_Free(tEpisode* episode);
// The current entry, null without entries.
tEpisodeEntry* vxEpisode_GetCurrent(tEpisode* episode);
// The index of the entry of that number, -1 for none.
int vxEpisode_FindNumber(const tEpisode* episode, int number);
// The entry the current one's goto for the outcome names, made current;
// null for goto -1. A goto that names no entry is a fatal error.
tEpisodeEntry* vxEpisode_SelectNext(tEpisode* episode, int outcome);
// 1 and the first entry of the level number (or file name, in any case)
// made current, else 0 with the current entry as it was.
int vxEpisode_SelectByLevel(tEpisode* episode, int levelNumber);
int vxEpisode_SelectByFile(tEpisode* episode, const char* fileName);
// Lists the installed episodes (folders and archives in "episode", then the
// disc's archives) with their titles and types. Their number.
int vxEpisode_Enumerate();
