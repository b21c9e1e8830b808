/*
 * Runs a script of steps against the live game by queueing SDL events and watching modes and
 * menus. parseScript turns the text into checked steps, and install hooks a Player into the main
 * loop's idle hook and the menu watch. From then on every idle call runs pass, which notes mode
 * changes and tries the current step; play returns 1 to move on, 0 to be asked again and -1 to
 * stop the run. Steps that wait share one set of fields, which waiting_ marks as started and pass
 * resets between steps. The push functions at the end only queue input, so its effects show later.
 */
#include "guiScript.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Platform/stdApp.h"
#include "TestPng.h"

namespace gui {

namespace {

// The idle hook and the watch callbacks carry no pointer of their own, so they find the player
// through this. It is null while none is installed, which each callback checks.
Player* g_player = nullptr;
void (*g_alsoEachPass)() = nullptr;

uint32_t now() {
    // Without platform services or their clock the time stays at 0, so elapsed times stay at 0 as
    // well.
    return stdPlatform_pHS && stdPlatform_pHS->clockMs ? stdPlatform_pHS->clockMs() : 0;
}

const char* firstKey(const tGUIMenu* menu) {
    for (const tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
        if (e->key) return e->key;
    return "-";
}

// The whole text has to be a number: "12" passes, "" and "12a" do not. *out is written even on
// failure, so callers must look at the result first.
bool parseInt(const std::string& text, long* out) {
    char* end = nullptr;
    *out = strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == 0;
}

// A hold's key and milliseconds: the last word is the time, what comes
// before it the key, whose SDL name may hold spaces ("Left Ctrl").
bool splitHold(const std::string& arg, std::string* key, std::string* ms) {
    const size_t end = arg.find_last_not_of(' ');
    // For "Left Ctrl 500" this finds the space before 500, which splits off "500" and leaves "Left
    // Ctrl" once the spaces before the number are dropped. A single word has no space to split at
    // and is refused. wait-rows uses the same split for its target and row count.
    const size_t space = end == std::string::npos ? end : arg.find_last_of(' ', end);
    if (space == std::string::npos) return false;
    *ms = arg.substr(space + 1, end - space);
    const size_t keyEnd = arg.find_last_not_of(' ', space);
    const size_t keyStart = arg.find_first_not_of(' ');
    if (keyEnd == std::string::npos || keyStart > keyEnd) return false;
    *key = arg.substr(keyStart, keyEnd - keyStart + 1);
    return true;
}

// The element a click means: of that key, or of that id when the argument
// is a number.
tGUIElement* findTarget(tGUIMenu* menu, const std::string& what) {
    long id = 0;
    // An argument made of digits is matched against ids alone, so a key that looks like a number
    // cannot be reached by it.
    const bool byId = parseInt(what, &id);
    for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e) {
        // Hidden and disabled elements and plain texts are passed over, so the first element a
        // user could act on wins when several share a key.
        if (!e->visible || e->disabled || e->type == GUI_ELEMENT_TEXT) continue;
        if (byId ? e->id == id : (e->key && what == e->key)) return e;
    }
    return nullptr;
}

bool showsKey(const tGUIMenu* menu, const std::string& key) {
    // Unlike findTarget this accepts disabled elements and plain texts, so wait-menu can succeed
    // on an element that click would refuse.
    for (const tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
        if (e->visible && e->key && key == e->key) return true;
    return false;
}

void push(SDL_Event& e) {
    // SDL copies the event into its queue, so the callers' local events may go out of scope.
    // Nothing has reacted to it when this returns.
    SDL_PushEvent(&e);
}

void pushScancode(SDL_Scancode code, bool down, uint16_t mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    // The key symbol follows the current keyboard layout, while the scancode names the physical
    // key.
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    push(e);
}

void idleHook() {
    // The extra function runs before the player's pass, so the step sees whatever it has changed.
    // The pass's result is dropped here; the player keeps its own error.
    if (g_alsoEachPass) g_alsoEachPass();
    if (g_player) g_player->pass();
}

void watchStarted(tGUIMenu* menu) {
    if (g_player) g_player->menuStarted(menu);
}

void watchEnded(tGUIMenu*, int result) {
    if (g_player) g_player->menuEnded(result);
}

} // namespace

int parseScript(const std::string& text, std::vector<Step>* out, std::string* error) {
    static const char* const kVerbs[] = {"click", "move",      "key",       "type",
                                         "wait",  "wait-menu", "wait-mode", "wait-rows",
                                         "shot",  "close",     "hold"};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Parsing stops at the first bad line and returns 0. *out then holds the steps before that
    // line, so a caller has to check the result before using them.
    out->clear();
    while (std::getline(in, line)) {
        ++number;
        // Files with Windows line ends leave a carriage return on each line, which would otherwise
        // become part of the argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        // A # starts a comment only as the first character after the indent: "type #1" types "#1".
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t space = line.find_first_of(" \t", start);
        Step step;
        step.line = number;
        step.verb =
            line.substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (space != std::string::npos) {
            const size_t arg = line.find_first_not_of(" \t", space);
            if (arg != std::string::npos) step.arg = line.substr(arg);
        }
        // The text typed keeps its spaces; other arguments lose the trailing ones.
        if (step.verb != "type")
            while (!step.arg.empty() && (step.arg.back() == ' ' || step.arg.back() == '\t'))
                step.arg.pop_back();
        // known covers just this file's verbs. It is consulted after the play and wait verbs have
        // been recognised, as those live in lists of their own.
        bool known = false;
        for (const char* v : kVerbs) known = known || step.verb == v;
        const bool needsArg = step.verb != "close";
        long n = 0;
        std::string why, rows;
        if (isPlayVerb(step.verb))
            why = checkPlayStep(step);
        else if (isWaitVerb(step.verb))
            why = checkWaitStep(step);
        else if (!known)
            why = "unknown step \"" + step.verb + "\"";
        else if (needsArg && step.arg.empty())
            why = step.verb + " needs an argument";
        else if (!needsArg && !step.arg.empty())
            why = "close takes no argument";
        else if ((step.verb == "wait" || step.verb == "wait-mode") &&
                 (!parseInt(step.arg, &n) || n < 0))
            why = step.verb + " needs a number";
        else if (step.verb == "move") {
            std::istringstream xy(step.arg);
            long x = 0, y = 0;
            std::string rest;
            if (!(xy >> x >> y) || (xy >> rest)) why = "move needs X Y";
        } else if (step.verb == "hold") {
            std::string key, ms;
            // A time of 0 is allowed: the key then goes down in one pass and up in the next that
            // the step gets.
            if (!splitHold(step.arg, &key, &ms) || !parseInt(ms, &n) || n < 0)
                why = "hold needs KEY MS";
        } else if (step.verb == "wait-rows") {
            std::string what;
            if (!splitHold(step.arg, &what, &rows) || !parseInt(rows, &n) || n < 1)
                why = "wait-rows needs KEY|ID N";
        } else if (step.verb == "shot" && step.arg.find('/') != std::string::npos)
            why = "a shot's name is a plain name";
        if (!why.empty()) {
            *error = "line " + std::to_string(number) + ": " + why;
            return 0;
        }
        out->push_back(step);
    }
    return 1;
}

Player::Player(std::vector<Step> steps, PlayerOptions options)
    : steps_(std::move(steps)), options_(std::move(options)) {}

void Player::print(const std::string& line) {
    // Each line is kept and, when there is an output, written and flushed at once, so the log is
    // complete up to the last event even if the game stops abruptly.
    lines_.push_back(line);
    if (options_.out) {
        fprintf(options_.out, "%s\n", line.c_str());
        fflush(options_.out);
    }
}

void Player::checkMode() {
    const int mode = vxMode_GetMode();
    // Only changes are recorded, so modesSeen_ lists modes in the order they were entered, and a
    // mode entered twice appears twice. modeReached reads that list.
    if (mode != lastMode_) {
        lastMode_ = mode;
        modesSeen_.push_back(mode);
        print("mode " + std::to_string(mode));
    }
}

void Player::menuStarted(tGUIMenu* menu) {
    // A mode whose enter runs a menu is current before the menu starts.
    checkMode();
    print(std::string("menu ") + firstKey(menu));
}

void Player::menuEnded(int result) {
    print("result " + std::to_string(result));
}

void Player::finish() {
    // pass calls this in every pass after the last step, so the flag keeps the close event from
    // being queued more than once.
    if (finished_) return;
    finished_ = true;
    if (options_.closeWhenDone) pushClose();
}

// Returns -1 so that a step can fail with a single return. Reported line numbers are those of the
// script's text, counting blank and comment lines.
int Player::fail(const Step& step, const std::string& why) {
    error_ = "line " + std::to_string(step.line) + ": " + why;
    finish();
    return -1;
}

// Returns 1 while steps remain, 0 once the script is through and -1 after a failure. The mode is
// noted even then, and at most one step is completed per pass.
int Player::pass() {
    checkMode();
    if (failed()) return -1;
    if (at_ >= steps_.size()) {
        finish();
        return 0;
    }
    const int r = play(steps_[at_]);
    if (r < 0) return -1;
    if (r > 0) {
        ++at_;
        // Clearing this makes the next step set its own start time and state. A leftover true
        // would let it inherit the time already waited.
        waiting_ = false;
    }
    return 1;
}

// A mode whose update asks for the next one at once (the saved game's
// mount, the start-up screen) is never current without a change pending
// when the pass comes: it counts once it has been left.
bool Player::modeReached(int mode) {
    // The cursor makes each wait consume its match. With modes 1, 5, 1 seen, a first "wait-mode 1"
    // takes the first entry and a second one the last. A mode entered and left before the wait
    // began still counts, as long as no earlier wait has passed it.
    for (size_t i = modeCursor_; i < modesSeen_.size(); ++i) {
        if (modesSeen_[i] != mode) continue;
        if (i + 1 == modesSeen_.size() && vxMode_state.pending) return false;
        modeCursor_ = i + 1;
        return true;
    }
    return false;
}

// A key held down from the step's first pass until MS have passed on the
// game's clock, which a starved frame does not shorten; let go early when
// the game leaves the mode it went down in (a walk into a level's exit).
int Player::hold(const Step& step) {
    std::string key, text;
    splitHold(step.arg, &key, &text);
    const long ms = strtol(text.c_str(), nullptr, 10);
    const uint32_t t = now();
    if (!waiting_) {
        // parseScript checks only the form of the step, so an unknown key name first shows up
        // here.
        if (!pushKeyDown(key, true)) return fail(step, "no key is called " + key);
        waiting_ = true;
        waitStart_ = t;
        gameClock_ = GameClock{};
        // Asked once now, so that the time is counted from the pass in which the key went down.
        gameClock_.look();
        holdMode_ = vxMode_GetMode();
        return 0;
    }
    // A pending change counts as having left, so the key is not carried into the next mode.
    const bool left = vxMode_GetMode() != holdMode_ || vxMode_state.pending;
    if (!left && gameClock_.look() < (uint32_t)ms) {
        // Two clocks are at work: the key's time runs on the game's clock, the limit on the
        // platform's. If the game's clock stands still, the limit ends the step, and the key is
        // let go before it fails.
        if (t - waitStart_ <= options_.waitLimitMs) return 0;
        pushKeyDown(key, false);
        return fail(step, "hold " + step.arg + " passed " +
                              std::to_string(options_.waitLimitMs / 1000) + " s");
    }
    pushKeyDown(key, false);
    return 1;
}

// 1 when the step is done, 0 while it waits, -1 on failure.
int Player::play(const Step& step) {
    tGUIMenu* menu = vxGUIRender_GetCurrentMenu();
    const std::string& a = step.arg;
    if (step.verb == "click") {
        if (!menu) return fail(step, "no menu runs for click " + a);
        const tGUIElement* e = findTarget(menu, a);
        if (!e) return fail(step, "the menu has no element " + a + " to click");
        int x = e->rect.x + e->rect.width / 2;
        int y = e->rect.y + e->rect.height / 2;
        if (e->type == GUI_ELEMENT_LISTBOX) {
            const tGUIElementState& s = e->state;
            // A list is clicked on its first shown row instead of its middle. When it can scroll,
            // one row height more is skipped for the arrows. With the top at 100 and rows of 12,
            // the click lands at 109 without arrows and at 121 with them.
            const bool arrows = s.visibleRows >= 3 && s.rowCount > s.visibleRows;
            y = e->rect.y + 3 + (arrows ? s.rowHeight : 0) + s.rowHeight / 2;
        }
        pushClick(x, y);
        return 1;
    }
    if (step.verb == "move") {
        std::istringstream xy(a);
        int x = 0, y = 0;
        xy >> x >> y;
        pushMove(x, y);
        return 1;
    }
    if (step.verb == "key") return pushKey(a) ? 1 : fail(step, "no key is called " + a);
    if (step.verb == "hold") return hold(step);
    if (step.verb == "type") {
        pushText(a);
        return 1;
    }
    if (step.verb == "close") {
        // Set before the event is pushed, so that finish, which comes after the last step, does
        // not ask for a second close.
        finished_ = true;
        pushClose();
        return 1;
    }
    if (step.verb == "shot") {
        tVBuffer* buffer = vxGUIRender_GetDrawBuffer();
        const uint8_t* palette = vxGUIRender_GetPalette();
        if (!buffer) {
            // Without a menu: what the window shows (a movie, the credits).
            buffer = stdDisplay_GetFrontBuffer();
            palette = stdDisplay_GetScreenPalette();
        }
        if (!buffer || !buffer->pixels) return fail(step, "nothing is shown for shot " + a);
        const tVBufferFormat& f = buffer->format;
        const int bytes = f.colorFormat.bpp / 8;
        uint32_t crc = 0;
        // Each row contributes its visible width and not the padding up to the stride, so the
        // checksum depends on the picture alone. The palette is not part of it.
        for (int y = 0; y < f.height; ++y)
            crc =
                testCrc32(buffer->pixels + (size_t)y * f.strideBytes, (size_t)f.width * bytes, crc);
        const std::string path = options_.shotDir + "/" + a + ".png";
        // One byte per pixel is written with the palette, anything else as 16-bit 565 pixels. The
        // first writer takes its stride in bytes, the second in pixels.
        const int ok = bytes == 1 ? testWritePng8(path, buffer->pixels, f.width, f.height,
                                                  f.strideBytes, palette)
                                  : testWritePng565(path, (const uint16_t*)buffer->pixels, f.width,
                                                    f.height, f.stridePixels);
        if (!ok) return fail(step, "cannot write " + path);
        char line[96];
        snprintf(line, sizeof line, "shot %s %08x", a.c_str(), crc);
        print(line);
        return 1;
    }
    if (isPlayVerb(step.verb)) {
        const uint32_t t = now();
        if (!waiting_) {
            waiting_ = true;
            waitStart_ = t;
            // Each play step starts with fresh state, with no key marked as held, so the step
            // before it must have released its own.
            playState_ = PlayState{};
        }
        std::string why, printed;
        const int r =
            playStep(step, &playState_, t - waitStart_, options_.waitLimitMs, &why, &printed);
        // Printed before a failure is reported, so the value found appears in the log even when
        // the step did not accept it.
        if (!printed.empty()) print(printed);
        return r < 0 ? fail(step, why) : r;
    }
    // The waits.
    const uint32_t t = now();
    if (!waiting_) {
        waiting_ = true;
        waitStart_ = t;
        gameClock_ = GameClock{};
    }
    // Unsigned subtraction stays right when the clock wraps: a start 5 ms before the wrap and a
    // time 5 ms after it give 10.
    const uint32_t waited = t - waitStart_;
    if (isWaitVerb(step.verb)) {
        // The condition is asked before the limit, so a wait that comes true in a late pass still
        // succeeds.
        if (waitStep(step, &gameClock_)) return 1;
        if (waited > options_.waitLimitMs)
            return fail(step, step.verb + (a.empty() ? "" : " " + a) + " passed " +
                                  std::to_string(options_.waitLimitMs / 1000) + " s");
        return 0;
    }
    // A plain wait is not subject to the wait limit; its own number decides alone.
    if (step.verb == "wait") return waited >= (uint32_t)atol(a.c_str()) ? 1 : 0;
    bool done = false;
    if (step.verb == "wait-rows") {
        std::string what, rows;
        splitHold(a, &what, &rows);
        const tGUIElement* e = menu ? findTarget(menu, what) : nullptr;
        // No menu, no such element or one that is not a list all count as not yet, so the step
        // goes on until the limit. More rows than asked for are accepted too.
        done = e && e->type == GUI_ELEMENT_LISTBOX && e->state.rowCount >= atol(rows.c_str());
    } else {
        // With a parsed script wait-mode is the only other verb that gets here. A wait-menu
        // without a running menu stays undone.
        done = step.verb == "wait-menu" ? menu && showsKey(menu, a) : modeReached(atoi(a.c_str()));
    }
    if (done) return 1;
    if (waited > options_.waitLimitMs)
        return fail(step, step.verb + " " + a + " passed " +
                              std::to_string(options_.waitLimitMs / 1000) + " s");
    return 0;
}

void install(Player* player, void (*alsoEachPass)()) {
    // The globals are set before the hooks, so a callback finds its player from the first call.
    // The player is not owned here: it must live until install is called again with null or
    // another one.
    g_player = player;
    g_alsoEachPass = player ? alsoEachPass : nullptr;
    // Static because the watch is handed over by address and has to outlast this call.
    static const tGUIRenderWatch watch = {watchStarted, watchEnded, nullptr};
    vxMain_SetIdleHook(player ? idleHook : nullptr);
    vxGUIRender_SetWatch(player ? &watch : nullptr);
}

void pushMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

void pushButton(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void pushClick(int x, int y) {
    // Events are handled in queue order, so the pointer is over the target before the button goes
    // down.
    pushMove(x, y);
    pushButton(x, y, true);
    pushButton(x, y, false);
}

int pushKeyDown(const std::string& name, bool down) {
    std::string key = name;
    const bool shift = key.rfind("Shift+", 0) == 0;
    // "Shift+a" becomes "a" with Shift held; 6 is the length of the prefix.
    if (shift) key = key.substr(6);
    const SDL_Scancode code = SDL_GetScancodeFromName(key.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return 0;
    const uint16_t mod = shift ? KMOD_LSHIFT : 0;
    // A release undoes a press in reverse, the key first and Shift after it. It needs the same
    // name the press was given, or Shift stays down.
    if (!down) {
        pushScancode(code, false, mod);
        if (shift) pushScancode(SDL_SCANCODE_LSHIFT, false, 0);
        return 1;
    }
    if (shift) pushScancode(SDL_SCANCODE_LSHIFT, true, mod);
    pushScancode(code, true, mod);
    // A key that prints a character types it too, as SDL's text input does.
    const SDL_Keycode sym = SDL_GetKeyFromScancode(code);
    // Backspace and End fall outside this range and queue no text. "a" types "a" and "Shift+a"
    // types "A".
    if (sym >= ' ' && sym <= '~') {
        char typed = (char)sym;
        if (shift && typed >= 'a' && typed <= 'z') typed = (char)(typed - 'a' + 'A');
        pushText(std::string(1, typed));
    }
    return 1;
}

int pushKey(const std::string& name) {
    // An unknown name fails in the first call, so no release is queued for it.
    return pushKeyDown(name, true) && pushKeyDown(name, false);
}

void pushText(const std::string& text) {
    // An event holds at most 31 bytes; characters are never split.
    size_t at = 0;
    while (at < text.size()) {
        // Forty plain characters go out as 31 and 9. If a two-byte character starts at byte 30,
        // byte 31 would open the next event in its middle, so this one is cut to 30 bytes. The
        // zeroed event supplies the ending null.
        size_t n = text.size() - at < 31 ? text.size() - at : 31;
        while (n > 0 && at + n < text.size() && ((unsigned char)text[at + n] & 0xC0) == 0x80) --n;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        memcpy(e.text.text, text.data() + at, n);
        push(e);
        at += n;
    }
}

void pushClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // The close event names the window when there is one; otherwise the id stays 0.
    if (SDL_Window* w = stdApp_GetWindow()) e.window.windowID = SDL_GetWindowID(w);
    push(e);
}

} // namespace gui
