/*
 * Packs named members into one archive, noting where each one's data starts so that the directory
 * can follow the data.
 */
#include "dgGob.h"

#include "dgBytes.h"

namespace dg {

std::string gobArchive(const std::vector<GobMember>& members) {
    Bytes out;
    out.raw("GOB ").u32(20).u32(0); // directory offset patched below
    std::vector<uint32_t> offsets;
    for (const GobMember& m : members) {
        // Counted from the file's start, so the first member lies at 12.
        offsets.push_back((uint32_t)out.size());
        out.raw(m.data);
    }
    out.patch32(8, (uint32_t)out.size());
    out.u32((uint32_t)members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        out.u32(offsets[i]).u32((uint32_t)members[i].data.size());
        out.text(members[i].name, kGobNameSize);
    }
    return out.take();
}

} // namespace dg
