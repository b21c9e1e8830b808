/*
 * Answers whether what a waiting step of the script waits for has come about. isWaitVerb tells
 * which verbs belong here, checkWaitStep judges the argument, and waitStep looks at the game's
 * state once per call and returns at once, so waiting means calling it again on a later pass.
 * waitStep converts arguments without checking them, so a step has to get through checkWaitStep
 * first. Only the game-clock wait carries state from call to call, in the caller's GameClock.
 */
#include "guiWaits.h"

#include <cstdlib>
#include <cstring>

#include "Engine/veskTime.h"
#include "Gameplay/veskSave.h"
#include "Gui/vxGUIBuildMulti.h"
#include "Gui/vxGUICredits.h"
#include "Gui/vxGUICutscene.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIKeyboard.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxHud.h"
#include "Movie/stdVideo.h"
#include "guiScript.h"

namespace gui {

namespace {

// A pass's step of the game's clock larger than this is a new clock.
constexpr uint32_t kNewClockMs = 1000;

// The whole text must be one decimal number: strtol's end pointer has to reach the terminator, so
// "12" passes while "12x" and an empty text fail. A minus sign gets through, hence the callers'
// own n >= 0.
bool count(const std::string& text, long* n) {
    char* end = nullptr;
    *n = strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == 0;
}

bool previewShowsChoice() {
    const tModelList* models = vxGUIBuildMulti_GetModels();
    const int chosen = vxGUIBuildMulti_GetSelectedModel();
    const char* shown = vxGUIBuildMulti_GetPreviewModel();
    // The index is checked against the list before it is used, so no list, no choice or no preview
    // yet counts as still waiting.
    if (!models || chosen < 0 || chosen >= models->count || !shown) return false;
    return strcasecmp(models->entries[chosen].model, shown) == 0;
}

bool subtitleShown() {
    if (!vxGUICutscene_IsPlaying()) return false;
    const tVideoState* video = stdVideo_GetState();
    return video && video->textNumber > 0 && vxGUICutscene_SubtitleText(video->textNumber);
}

} // namespace

uint32_t GameClock::look() {
    const uint32_t now = veskTime_gameMs;
    // The first look only notes the time. With last at 5000, a look at 5016 adds 16; a look at 200
    // adds nothing, and later steps count from 200.
    if (started && now >= last && now - last <= kNewClockMs) passed += now - last;
    started = true;
    last = now;
    return passed;
}

bool isWaitVerb(const std::string& verb) {
    static const char* const kVerbs[] = {"wait-game-ms",  "wait-scene",   "wait-chat",
                                         "wait-dialog",   "wait-capture", "wait-preview",
                                         "wait-subtitle", "wait-credits", "wait-saved"};
    for (const char* v : kVerbs)
        if (verb == v) return true;
    return false;
}

std::string checkWaitStep(const Step& step) {
    const std::string& v = step.verb;
    const std::string& a = step.arg;
    long n = 0;
    if (v == "wait-game-ms" || v == "wait-credits")
        return count(a, &n) && n >= 0 ? "" : v + " needs a number";
    if (v == "wait-scene" || v == "wait-capture")
        return a == "on" || a == "off" ? "" : v + " takes on or off";
    if (v == "wait-chat") return a == "open" || a == "closed" ? "" : v + " takes open or closed";
    if (v == "wait-saved") return a.empty() ? v + " needs a save's file name" : "";
    // Reached by the verbs that take no argument, and by any verb not known here, so isWaitVerb
    // has to be asked first.
    return a.empty() ? "" : v + " takes nothing";
}

int waitStep(const Step& step, GameClock* clock) {
    const std::string& v = step.verb;
    const std::string& a = step.arg;
    bool done = false;
    if (v == "wait-game-ms") {
        done = clock->look() >= (uint32_t)atol(a.c_str());
    } else if (v == "wait-scene") {
        // Comparing two truths serves both words: "on" waits for a cog to be there, "off" for
        // none.
        done = (vxCogVerbs_GetCutsceneCog() != nullptr) == (a == "on");
    } else if (v == "wait-chat") {
        done = (vxHud_IsChatOpen() != 0) == (a == "open");
    } else if (v == "wait-dialog") {
        const tGUIMenu* menu = vxGUIRender_GetCurrentMenu();
        done =
            menu && (menu == vxGUIDialog_GetMessageMenu() || menu == vxGUIDialog_GetQuestionMenu());
    } else if (v == "wait-capture") {
        done = (vxGUIKeyboard_IsCapturing() != 0) == (a == "on");
    } else if (v == "wait-preview") {
        done = previewShowsChoice();
    } else if (v == "wait-subtitle") {
        done = subtitleShown();
    } else if (v == "wait-credits") {
        done = vxGUICredits_GetScrolled() >= atol(a.c_str());
    } else if (v == "wait-saved") {
        const char* last = veskSave_GetLastName();
        // The pending request is tested too, because a save over the same name would match the
        // last name before it was written.
        done = veskSave_request.request != SAVE_REQUEST_SAVE && last &&
               strcasecmp(last, a.c_str()) == 0;
    }
    return done ? 1 : 0;
}

} // namespace gui
