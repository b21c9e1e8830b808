#include "dgSample.h"

#include "dgBytes.h"
#include "dgText.h"
#include "dgUni.h"

namespace dg {

std::vector<GobMember> sampleArchiveMembers() {
    UniOptions uni;
    uni.comment = "Texts of the game's menus and messages";
    std::string strings = uniTable(
        {
            {"ERROR", 0, "Error"},
            {"ERR_NEED_256_COLOR", 0, "Orvane needs a display of at least 256 colours."},
            {"GUI_OK", 0, "OK"},
            {"GUI_CANCEL", 0, "Cancel"},
            {"GUI_YES", 0, "Yes"},
            {"GUI_NO", 0, "No"},
            {"GUI_QUIT_CONFIRM", 0, "Leave the game?"},
            {"GUI_LOADING", 0, "Loading %s"},
        },
        uni);
    std::string notes =
        textFile({"# Sample notes, read through the text reader", "title=\"Orvane sample content\"",
                  "version=1", "folders resource, episode, player \\", "    controls, video",
                  "; an old-style remark", "end"});
    std::string crlf = textFile(
        {"# Written with CRLF line ends", "speed=2.5 gravity=4.0", "Mixed=Case Stays=When asked"},
        true);
    return {
        {"ui\\vxstrings.uni", strings},
        {"misc\\notes.txt", notes},
        {"misc\\crlf.txt", crlf},
        {"misc\\level.txt", levelStyleText(16 * 1024, 7)},
    };
}

int writeSampleArchive(const std::string& outDir) {
    return writeFile(outDir + "/resource/sample.gob", gobArchive(sampleArchiveMembers()));
}

} // namespace dg
