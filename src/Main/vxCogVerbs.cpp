#include "Main/vxCogVerbs.h"

#include <cstdio>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskMain.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxGame.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxStrings.h"

tStrTable vxCogVerbs_strings;

namespace {

int g_started = 0;

// The engine's local-player verb, which "vxgetlocalplayer" shares.
tCogVerbFunc g_localPlayer = nullptr;

void verbGetLocalPlayer(tCog* cog) {
    if (g_localPlayer)
        g_localPlayer(cog);
    else
        veskCogVM_PushInt(cog, -1);
}

void verbEndLevel(tCog* cog) {
    const int32_t success = veskCogVM_PopInt(cog);
    // The multiplayer level end comes with the game's network messages.
    if (veskServices_Players()->multiplayer) return;
    vxMode_EndLevel(success != 0);
}

void verbSyncForcePowers(tCog*) {
    // VXPLAYER-FORCE: vxPlayer_ApplyForceRank (current rank, spend mode =
    // multiplayer) once the force ranks are in.
}

void verbGetSaberCam(tCog* cog) {
    veskCogVM_PushInt(cog, vxMain_playerOptions.saberCam);
}

void verbGetChoice(tCog* cog) {
    veskCogVM_PushInt(cog, (int32_t)veskPlayer_GetBinValue(18));
}

void verbStartupCutscene(tCog* cog) {
    const char* movie = veskCogVM_PopString(cog);
    if (movie) vxMode_SetOpeningCutscene(movie);
}

void verbGetMultiParam(tCog* cog) {
    veskCogVM_PopInt(cog);
    // VXPLAYER-PERSONALITY: the personality's parameter once characters are in.
    veskCogVM_PushFlex(cog, 0.0f);
}

void verbInsideNerra(tCog* cog) {
    veskCogVM_PushInt(cog, 0);
}

void verbScreenshot(tCog*) {
    vxGame_Screenshot();
}

void verbGetOpenFrames(tCog* cog) {
    veskCogVM_PushInt(cog, (int32_t)vxGame_numFrames);
}

// The table's order fixes the verbs' ids; the rest of the game's verbs come
// in between when they exist.
const tCogVerb kVerbs[] = {
    {"vxgetlocalplayer", verbGetLocalPlayer},
    {"vxendlevel", verbEndLevel},
    {"vxsyncforcepowers", verbSyncForcePowers},
    {"vxgetsabercam", verbGetSaberCam},
    {"vxgetchoice", verbGetChoice},
    {"vxstartupcutscene", verbStartupCutscene},
    {"vxgetmultiparam", verbGetMultiParam},
    {"insidenerra", verbInsideNerra},
    {"vxscreenshot", verbScreenshot},
    {"vxgetopenframes", verbGetOpenFrames},
};

} // namespace

int vxCogVerbs_Startup() {
    tCogSymbolTable* globals = veskCog_pGlobals;
    if (!globals) return 0;
    const tCogSymbol* local = veskCogParse_FindSymbol(globals, "getlocalplayerthing");
    g_localPlayer = local ? veskCog_GetVerb(local->value.i) : nullptr;
    veskCog_RegisterIntSymbol(globals, 45, "enterbubble");
    veskCog_RegisterIntSymbol(globals, 46, "exitbubble");
    veskCog_RegisterVerbs(globals, kVerbs);
    g_started = 1;
    return 1;
}

void vxCogVerbs_Shutdown() {
    if (vxStrings_pScriptTable == &vxCogVerbs_strings) vxStrings_pScriptTable = nullptr;
    stdStrTable_Free(&vxCogVerbs_strings);
    g_localPlayer = nullptr;
    g_started = 0;
}

int vxCogVerbs_LoadStrings() {
    if (vxStrings_pScriptTable == &vxCogVerbs_strings) vxStrings_pScriptTable = nullptr;
    stdStrTable_Free(&vxCogVerbs_strings);
    if (!stdStrTable_Load(&vxCogVerbs_strings, "misc\\cogStrings.uni")) {
        stdStrTable_Free(&vxCogVerbs_strings);
        return 0;
    }
    vxStrings_pScriptTable = &vxCogVerbs_strings;
    return 1;
}

const char16_t* vxCogVerbs_GetString(int number) {
    char key[16];
    snprintf(key, sizeof key, "COG_%05d", number);
    const char16_t* text = stdStrTable_Find(&vxCogVerbs_strings, key);
    return text ? text : vxStrings_Get(key);
}
