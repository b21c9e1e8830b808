// "episode.vx", an episode's sequence: a quoted title key, "TYPE n",
// "SEQ n", one line per entry ("number: disc level kind file a b goto1
// goto0") and "end"; and the sample episode built on it.
#pragma once

#include <string>
#include <vector>

#include "dgCog.h"
#include "dgSample.h"

namespace dg {

struct EpisodeEntry {
    int number = 0;
    int disc = 1;
    int level = 0;
    std::string kind = "LEVEL"; // "LEVEL", "CUT", "DECIDE" or any word
    std::string file;
    int a = 0, b = 0;     // kept by the reader, unused
    int gotoSuccess = -1; // for a non-zero outcome
    int gotoFailure = -1;
};

struct EpisodeFile {
    std::string titleKey = "EPISODE_SAMPLE";
    int type = 1;
    std::vector<EpisodeEntry> entries;
    int declaredCount = -1; // the "SEQ" number; -1: the real count
    bool writeEnd = true;
    bool crlf = false;
    std::string comment; // "# ..." lines before the title when set
};

std::string episodeText(const EpisodeFile& episode);

// The sample episode "sample": 5 an opening cut-scene, 10 level1.vxl, 20 a
// cut-scene of the same level, 30 a decision opening level 2, 40
// level2.vxl, which ends the episode.
EpisodeFile sampleEpisode();
// "exit.cog": the sector it is given ends the level won ("vxendlevel(1)")
// when the local player walks in.
CogFile sampleExitScript();
// The second level: a room and, through a doorway ahead of the start, an
// exit room whose script ends the level.
VxlFile sampleLevel2();
// "episode/sample/": "episode.vx", its two movies in "video/" (small ones
// for tests), "vxl/level2.vxl" and "misc/cogStrings.uni".
std::vector<SampleFile> sampleEpisodeFiles(bool smallMovies);
// The sample episode's movie names, in the order played.
constexpr const char* kSampleOpeningMovie = "s0open.san";
constexpr const char* kSampleMidMovie = "s1mid.san";
// The subtitle number the mid-episode movie carries over its middle frames.
constexpr int16_t kSampleMidSubtitle = 20001;

} // namespace dg
