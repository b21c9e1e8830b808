// The game layer's small text files over arbitrary bytes: the item list
// (with no world being loaded, so a script field fails cleanly), a
// character file read scrambled with its force part, and a personality
// with the bin maxima it sets. Whatever they read stays inside the tables.
#include <cstdlib>
#include <cstring>

#include "Engine/veskWorld.h"
#include "FuzzHost.h"
#include "FuzzTarget.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdPath.h"
#include "Main/vxHudInventory.h"
#include "Main/vxPlayer.h"
#include "dgCharacter.h"
#include "dgItems.h"

std::vector<std::string> fuzzSeeds() {
    dg::CharacterFile c;
    for (int b = 19; b <= 39; ++b) c.powers[b - 19] = (float)(b % 4);
    c.stars = 5.0f;
    return {dg::itemsText(dg::sampleItems()),
            dg::scrambleText(dg::characterPlainText(c, "input.mpc"), "input.mpc"),
            dg::personalityText(dg::samplePersonalities()[2].second)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::use(data, size);
    veskWorld_pLoadWorld = nullptr;
    veskInventory_ClearDefinitions();
    vxHudInventory_ReadItemList("misc\\items.dat");
    for (const tBinDef& def : veskInventory_aBins)
        if (def.script || memchr(def.name, 0, sizeof def.name) == nullptr) abort();

    static tPlayerInfo slot;
    memset(&slot, 0, sizeof slot);
    veskPlayer_pLocal = &slot;
    tPlayerCharacter rec;
    memset(&rec, 0xA5, sizeof rec);
    if (vxPlayer_LoadCharacter(&rec, u"Player", u"input", 1)) {
        if (rec.personality < 0 || rec.personality > 4 || rec.rank < 0 || rec.rank > 8) abort();
        for (const char* name : {rec.model, rec.soundClass, rec.sideMat, rec.tipMat})
            if (!stdPath_IsPlainName(name, VXPLAYER_CHAR_NAME_SIZE - 1)) abort();
    }
    vxPlayer_LoadPersonality((int)(size % 7) - 1);
    vxPlayer_PersonalityChecksum(0);
    veskPlayer_pLocal = nullptr;
    return 0;
}
