#include "Main/vxEpisode.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "General/stdFileUtil.h"
#include "General/stdPath.h"
#include "General/stdString.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxMain.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"

tEpisode vxEpisode_cur;
tEpisodeInfo vxEpisode_aList[VXEPISODE_MAX_LISTED];
int32_t vxEpisode_numListed = 0;

namespace {

constexpr int kLineSize = 128; // the file is read in pieces of this, longer lines cut

// The sequence file being read, with its line count for the reports.
struct tReader {
    tHostServices* hs;
    stdFile_t file;
    int lineNum;
};

#define EPISODE_ERROR(r, ...)                                                                      \
    stdHost_Report((r).hs->printError, "vxEpisode", (r).lineNum, __VA_ARGS__)

// The next line, cut to the piece size with the rest of a longer one
// skipped, its line end removed. False at the end of the file.
bool readLine(tReader& r, char* line) {
    if (!r.hs->fileReadLine(r.file, line, kLineSize)) return false;
    ++r.lineNum;
    size_t n = strlen(line);
    if (n == 0 || line[n - 1] != '\n') {
        char rest[kLineSize];
        for (;;) {
            if (!r.hs->fileReadLine(r.file, rest, kLineSize)) break;
            const size_t m = strlen(rest);
            if (m && rest[m - 1] == '\n') break;
        }
    }
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    return true;
}

const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The next line that says something, from its first non-blank character.
const char* readSignificant(tReader& r, char* line) {
    while (readLine(r, line)) {
        const char* p = skipBlanks(line);
        if (*p && *p != '#') return p;
    }
    return nullptr;
}

// The first word of the line, in any case, is `word`.
bool firstWordIs(const char* line, const char* word) {
    char first[kLineSize];
    stdString_GetToken(line, first, sizeof first, " \t\r\n");
    return strcasecmp(first, word) == 0;
}

// One entry line. The kind word and file name come from data: a word that
// does not fit or a file name that is no plain name makes the line bad.
bool scanEntry(const char* line, tEpisodeEntry* e) {
    char kind[kLineSize];
    char file[kLineSize];
    const int got =
        sscanf(line, " %d: %d %d %127s %127s %d %d %d %d", &e->number, &e->disc, &e->levelNumber,
               kind, file, &e->unused[0], &e->unused[1], &e->gotoSuccess, &e->gotoFailure);
    if (got >= 4) {
        const char k = (char)toupper((unsigned char)kind[0]);
        e->kind = k == 'L' ? VXEPISODE_LEVEL : k == 'C' ? VXEPISODE_CUTSCENE : VXEPISODE_DECISION;
    }
    if (got >= 5 && stdPath_IsPlainName(file, VXEPISODE_FILE_SIZE - 1)) {
        memcpy(e->fileName, file, strlen(file) + 1);
    }
    return got == 9 && strlen(kind) < VXEPISODE_FILE_SIZE &&
           stdPath_IsPlainName(file, VXEPISODE_FILE_SIZE - 1);
}

bool listed(const char* name) {
    for (int i = 0; i < vxEpisode_numListed; ++i)
        if (strncasecmp(vxEpisode_aList[i].name, name, VXEPISODE_NAME_SIZE) == 0) return true;
    return false;
}

void addListed(const char* name) {
    if (vxEpisode_numListed >= VXEPISODE_MAX_LISTED || name[0] == '.' || listed(name)) return;
    tEpisodeInfo& info = vxEpisode_aList[vxEpisode_numListed++];
    info = tEpisodeInfo{};
    snprintf(info.name, sizeof info.name, "%s", name);
}

// Every folder, or every ".goo" archive without its extension, of a folder.
void listFolder(const char* folder, bool archives) {
    char disk[1024];
    if (!vxRes_GetDiskPath(folder, disk, sizeof disk)) return;
    tFileSearch* search =
        stdFileUtil_NewSearch(disk, archives ? STDFILEUTIL_EXTENSION : STDFILEUTIL_FOLDERS, "goo");
    if (!search) return;
    tFileSearchEntry entry;
    while (stdFileUtil_NextFile(search, &entry)) {
        if (archives == (entry.isDirectory != 0)) continue;
        char name[sizeof entry.name];
        snprintf(name, sizeof name, "%s", entry.name);
        if (archives) {
            char* dot = strrchr(name, '.');
            if (dot) *dot = 0;
        }
        if (strlen(name) < VXEPISODE_NAME_SIZE) addListed(name);
    }
    stdFileUtil_FreeSearch(search);
}

// A title key translated as it would be with the episode started: the
// game's texts, then the episode's own script texts (its copy of
// "misc\cogStrings.uni", which is where an episode keeps its title), then
// the lookup as it stands.
void translateTitle(tEpisodeInfo* info, const char* key) {
    tStrTable own;
    vxRes_SetEpisodeFirst(1);
    const bool loaded = stdStrTable_Load(&own, "misc\\cogStrings.uni") != 0;
    vxRes_SetEpisodeFirst(0);
    tStrTable* const shared = vxStrings_pScriptTable;
    if (loaded) vxStrings_pScriptTable = &own;
    stdString_WideCopy(info->title, VXEPISODE_TITLE_SIZE, vxStrings_Get(key));
    vxStrings_pScriptTable = shared;
    stdStrTable_Free(&own);
}

// The title and type of a listed episode from its sequence file.
void describe(tHostServices* hs, tEpisodeInfo* info) {
    vxRes_MountEpisode(info->name);
    tReader r{hs, hs->fileOpen("episode.vx", "rt"), 0};
    if (!r.file) {
        char16_t name[VXEPISODE_NAME_SIZE];
        stdString_CharToWide(name, info->name, VXEPISODE_NAME_SIZE);
        vxStrings_Format(info->title, VXEPISODE_TITLE_SIZE, "ERR_INVALID_EPISODE", "s", name);
        return;
    }
    char line[kLineSize];
    const char* p = readSignificant(r, line);
    if (p) {
        char key[kLineSize];
        const char* open = strchr(p, '"');
        const char* close = open ? strchr(open + 1, '"') : nullptr;
        if (open && close) {
            snprintf(key, sizeof key, "%.*s", (int)(close - open - 1), open + 1);
            translateTitle(info, key);
        }
        info->type = 1;
        p = readSignificant(r, line);
        int type = 0;
        if (p && sscanf(p, "TYPE %d", &type) == 1) info->type = type;
    }
    hs->fileClose(r.file);
}

} // namespace

void vxEpisode_Free(tEpisode* episode) {
    if (episode->entries) vxMain_pHS->memFree(episode->entries);
    *episode = tEpisode{};
}

int vxEpisode_Load(tEpisode* episode) {
    tHostServices* hs = vxMain_pHS;
    vxEpisode_Free(episode);
    tReader r{hs, hs->fileOpen("episode.vx", "rt"), 0};
    if (!r.file) return 0;
    char line[kLineSize];
    readSignificant(r, line); // the title, for the episode list
    const char* p = readSignificant(r, line);
    int type = 0;
    if (!p || sscanf(p, "%*[Tt]%*[Yy]%*[Pp]%*[Ee] %d", &type) != 1) {
        EPISODE_ERROR(r, "Bad 'TYPE n' line in sequence list 'episode.vxl'\n");
        hs->fileClose(r.file);
        return 0;
    }
    episode->type = type;
    p = readSignificant(r, line);
    int count = 0;
    if (!p || sscanf(p, "%*[Ss]%*[Ee]%*[Qq] %d", &count) != 1 || count < 0 ||
        count > VXEPISODE_MAX_ENTRIES) {
        EPISODE_ERROR(r, "Bad 'SEQ n' line in sequence list 'episode.vxl'\n");
        hs->fileClose(r.file);
        return 0;
    }
    const size_t bytes = sizeof(tEpisodeEntry) * (size_t)(count + 1);
    episode->entries = (tEpisodeEntry*)hs->memAlloc(bytes);
    if (!episode->entries) vxWin_FatalError("ERR_OUT_OF_MEMORY", "");
    memset(episode->entries, 0, bytes);

    bool complete = true;
    for (int i = 0; i < count; ++i) {
        p = readSignificant(r, line);
        if (!p) {
            complete = false;
            break;
        }
        if (strncasecmp(p, "end", 3) == 0) {
            EPISODE_ERROR(
                r, "Premature 'end' found in episode file 'episode.vxl' after %d lines.\n", i);
            hs->fileClose(r.file);
            return 0;
        }
        if (!scanEntry(p, &episode->entries[i])) {
            EPISODE_ERROR(r, "Bad line or wrong number of messages in 'episode.vxl'.  Check "
                             "'SEQ xxx' header.\n");
            complete = false;
            break;
        }
    }
    if (complete) {
        p = readSignificant(r, line);
        if (!p || !firstWordIs(p, "end"))
            EPISODE_ERROR(r, "'END' not found in 'episode.vxl'.  Check number in 'MSG xxx' "
                             "header.\n");
        episode->count = count;
    }
    vxCogVerbs_LoadStrings();
    hs->fileClose(r.file);
    return episode->entries ? 1 : 0;
}

tEpisodeEntry* vxEpisode_GetCurrent(tEpisode* episode) {
    if (!episode->entries || episode->current < 0 || episode->current >= episode->count)
        return nullptr;
    return &episode->entries[episode->current];
}

int vxEpisode_FindNumber(const tEpisode* episode, int number) {
    for (int i = 0; i < episode->count; ++i)
        if (episode->entries[i].number == number) return i;
    return -1;
}

tEpisodeEntry* vxEpisode_SelectNext(tEpisode* episode, int outcome) {
    const tEpisodeEntry* cur = vxEpisode_GetCurrent(episode);
    if (!cur) return nullptr;
    const int target = outcome ? cur->gotoSuccess : cur->gotoFailure;
    if (target == -1) return nullptr;
    const int index = vxEpisode_FindNumber(episode, target);
    if (index < 0) vxWin_FatalError("ERR_BAD_EPISODE_FILE", "dd", episode->current, target);
    episode->current = index;
    return &episode->entries[index];
}

int vxEpisode_SelectByLevel(tEpisode* episode, int levelNumber) {
    for (int i = 0; i < episode->count; ++i)
        if (episode->entries[i].levelNumber == levelNumber) {
            episode->current = i;
            return 1;
        }
    return 0;
}

int vxEpisode_SelectByFile(tEpisode* episode, const char* fileName) {
    for (int i = 0; fileName && i < episode->count; ++i)
        if (strcasecmp(episode->entries[i].fileName, fileName) == 0) {
            episode->current = i;
            return 1;
        }
    return 0;
}

int vxEpisode_Enumerate() {
    vxEpisode_numListed = 0;
    // The folders are listed as they are on disk, not through the search.
    const bool hooked = vxRes_IsHooked();
    if (hooked) vxRes_UnhookFiles();
    listFolder("episode", false);
    listFolder("episode", true);
    const char* disc = vxRes_GetCDPath();
    if (disc && disc[0]) {
        char folder[VXRES_PATH_SIZE];
        const int n = snprintf(folder, sizeof folder, "%s\\gamedata\\episode", disc);
        if (n > 0 && n < (int)sizeof folder) listFolder(folder, true);
    }
    if (hooked) vxRes_HookFiles();
    for (int i = 0; i < vxEpisode_numListed; ++i) describe(vxMain_pHS, &vxEpisode_aList[i]);
    return vxEpisode_numListed;
}
