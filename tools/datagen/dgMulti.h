// The multiplayer front end's content: the texts of the hub, the connection,
// the game list, the join wait and the host settings for
// "ui\vxstrings.uni", and the multiplayer episode "arena" (type 0x2) on the
// sample arena.
#pragma once

#include <vector>

#include "dgSample.h"
#include "dgUni.h"

namespace dg {

// Every key the joining and hosting screens show, with the project's own
// texts.
std::vector<UniEntry> multiStrings();
// The list with those of the keys it lacks after it.
std::vector<UniEntry> withMultiStrings(std::vector<UniEntry> entries);
// "episode/arena/episode.vx": one level, arena.vxl, of the shared levels.
std::vector<SampleFile> sampleMultiEpisodeFiles();

} // namespace dg
