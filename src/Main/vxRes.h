// The resource manager: loose files and archive members read alike.
//
// Once started, it holds the eleven file entries of the shared host
// services record, so every module that opens a file through them gets the
// first match along a fixed order: the name as given (in the user folder,
// the program's working folder, then in the program folder the game was
// started from), then five search lists, each a folder and the "GOB "
// archives found in it: the "-path" folder, the mounted episode's folder and
// archive, the disc's episode, the "resource" folder, the disc's resource
// folder. Relative list folders lie in the program folder. Writes go to the
// user folder only. The platform's own entries, kept in a copy, serve the
// disk files themselves.
#pragma once

#include <cstdint>

#include "General/stdGob.h"
#include "General/stdHost.h"

enum {
    VXRES_LIST_PATH = 0,
    VXRES_LIST_EPISODE = 1,
    VXRES_LIST_DISC_EPISODE = 2,
    VXRES_LIST_RESOURCE = 3,
    VXRES_LIST_DISC_RESOURCE = 4,
    VXRES_NUM_LISTS = 5,
    VXRES_MAX_ARCHIVES = 64, // per list; more are left out
    VXRES_NUM_SLOTS = 32,    // files open at once through the entries
    VXRES_PATH_SIZE = 128,   // list folders and joined names: at most 127 characters
    VXRES_NAME_SIZE = 32,    // the episode name: at most 31 characters
};

struct tResList {
    char folder[VXRES_PATH_SIZE]; // empty: the list is unused
    int32_t count;
    tGobFile* archives[VXRES_MAX_ARCHIVES]; // in the order mounted
};

extern tResList vxRes_aLists[VXRES_NUM_LISTS];

// The folder the program was started from, which relative list folders and
// names read from outside the user folder lie in. Empty: the working folder.
void vxRes_SetProgramFolder(const char* folder);

// The archive layer, started before the hooks so that it reads archives
// through the platform's own entries.
int vxRes_StartupArchives(tHostServices* hs);
void vxRes_ShutdownArchives();

// Copies the record, installs the hooks, mounts `pathFolder` (the "-path"
// folder; none when empty) and "resource", each with their archives. 0 when
// started already.
int vxRes_Startup(tHostServices* hs, const char* pathFolder);
// Puts the platform's entries back, frees every archive, closes the fail log.
void vxRes_Shutdown();

// "fail.log" in the working folder, opened through the given (the
// platform's) entries: every name that nothing holds is written to it.
int vxRes_OpenFailLog(tHostServices* hs);

// The episode of that name: its folder "episode\NAME" and archive
// "episode\NAME.goo" (and the disc's, when a disc root is set and the
// install type is below 1) replace the episode lists. The name comes from
// saved games and sessions, so only a plain name of at most 31 characters is
// mounted; another, or an empty one, leaves both lists empty. 1 when a name
// was taken.
int vxRes_MountEpisode(const char* name);
const char* vxRes_GetEpisodeName();
// While on, reads look in the mounted episode's lists before anywhere else:
// for a file every episode has its own copy of (its script texts), which a
// copy in the user or program folder must not hide.
void vxRes_SetEpisodeFirst(int on);
// The installation disc's root: its resource folder and archives become the
// disc resource list (the archives only when the install type is not 9).
void vxRes_SetCDPath(const char* root);
const char* vxRes_GetCDPath();
// Where a game path lies on disk (a relative one in the program folder), for
// code that lists folders itself. 0 when it does not fit.
int vxRes_GetDiskPath(const char* path, char* out, int size);
// "InstallType" of the installation: 0 until it is read.
void vxRes_SetInstallType(int32_t type);

// The path the name opens under through the search: the joined path of a
// disk file (so that code reading the disk itself finds it), the name as
// given for an archive member or a file of the user folder. 1, or 0 when
// nothing holds the name or the path does not fit the buffer.
int vxRes_GetFilePath(const char* name, char* buffer, int size);

// Puts the hooked entries in (when out) and counts; takes them out (when in).
void vxRes_HookFiles();
void vxRes_UnhookFiles();
int vxRes_IsHooked();
