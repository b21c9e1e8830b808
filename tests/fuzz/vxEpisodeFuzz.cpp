// Episode sequence files ("episode.vx": the title, "TYPE n", "SEQ n", the
// entry lines and "end") over arbitrary text, and the episode list's
// description of one. A file that reads holds its count of entries, each
// with a kind the modes know and a plain file name; the lookups and the
// walk along the gotos stay inside the entries.
#include <cstdlib>
#include <cstring>

#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "General/stdPath.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxEpisode.h"
#include "Main/vxMain.h"
#include "dgEpisode.h"

std::vector<std::string> fuzzSeeds() {
    dg::EpisodeFile crlf = dg::sampleEpisode();
    crlf.crlf = true;
    crlf.comment = "";
    dg::EpisodeFile short_ = dg::sampleEpisode();
    short_.declaredCount = 7;
    short_.writeEnd = false;
    dg::EpisodeFile odd = dg::sampleEpisode();
    odd.type = 2;
    odd.entries[1].kind = "x";
    odd.entries[2].file = "..\\up.san";
    odd.entries[3].gotoSuccess = 99;
    odd.declaredCount = 3;
    return {dg::episodeText(dg::sampleEpisode()), dg::episodeText(crlf), dg::episodeText(short_),
            dg::episodeText(odd)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    vxMain_pHS = fuzzhost::install();
    tEpisode& e = vxEpisode_cur;
    const int read = vxEpisode_Load(&e);
    vxCogVerbs_Shutdown();
    // A malformed file leaves the count 0 (the record keeps what it
    // allocated until the next read frees it).
    if (!read) {
        if (e.count) abort();
        vxEpisode_Free(&e);
        return 0;
    }
    if (!e.entries || e.count < 0 || e.count > VXEPISODE_MAX_ENTRIES) abort();
    for (int i = 0; i < e.count; ++i) {
        const tEpisodeEntry& x = e.entries[i];
        if (x.kind < VXEPISODE_LEVEL || x.kind > VXEPISODE_DECISION) abort();
        if (!stdPath_IsPlainName(x.fileName, VXEPISODE_FILE_SIZE - 1)) abort();
        if (vxEpisode_FindNumber(&e, x.number) > i) abort();
    }
    // From the first entry along the gotos that name an entry, as far as
    // the entries go.
    e.current = 0;
    for (int step = 0; step <= e.count && vxEpisode_GetCurrent(&e); ++step) {
        const tEpisodeEntry* cur = vxEpisode_GetCurrent(&e);
        const int outcome = step & 1;
        const int to = outcome ? cur->gotoSuccess : cur->gotoFailure;
        if (to == -1 || vxEpisode_FindNumber(&e, to) < 0) break;
        if (vxEpisode_SelectNext(&e, outcome) != vxEpisode_GetCurrent(&e)) abort();
    }
    if (e.count) {
        const tEpisodeEntry last = e.entries[e.count - 1];
        if (!vxEpisode_SelectByLevel(&e, last.levelNumber) ||
            e.entries[e.current].levelNumber != last.levelNumber)
            abort();
        if (!vxEpisode_SelectByFile(&e, last.fileName)) abort();
    }
    if (vxEpisode_SelectByLevel(&e, INT32_MIN) && e.entries[e.current].levelNumber != INT32_MIN)
        abort();
    vxEpisode_Free(&e);
    return 0;
}
