// What the sample content holds, shared by orvane-mkdata and the tests that
// check the game's readers open what it writes.
#pragma once

#include <string>
#include <vector>

#include "dgGob.h"

namespace dg {

// The members of the sample resource archive: the game's string table
// "ui\vxstrings.uni" and a few text files.
std::vector<GobMember> sampleArchiveMembers();
// Writes OUTDIR/resource/sample.gob. 1 on success.
int writeSampleArchive(const std::string& outDir);

} // namespace dg
