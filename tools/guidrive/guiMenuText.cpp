/*
 * Reads a menu's visible texts back as rows and fills its text boxes by queueing the clicks and
 * keys a user would make. checkMenuTextStep judges a step's argument while the script is parsed;
 * menuTextStep later runs the step on whatever menu is current and parses the argument again,
 * relying on that check. Neither verb waits: a missing menu, entry or row fails the step in the
 * pass that finds it.
 */
#include "guiMenuText.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "General/stdString.h"
#include "Gui/vxGUIRender.h"
#include "guiScript.h"

namespace gui {

namespace {

// The words of a text, one space between them.
std::string words(const std::string& text) {
    std::istringstream in(text);
    std::string word, out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string narrow(const char16_t* text) {
    char out[256];
    stdString_WideToChar(out, text, sizeof out);
    return out;
}

// The entry and its index: N, and the text after it.
bool splitEntry(const std::string& arg, long* n, std::string* text) {
    // "2 Bob Lee" gives 2 and "Bob Lee". A bare "2" is accepted with an empty text, which leaves
    // the entry cleared; "0 x" and "2x y" are refused.
    const size_t space = arg.find(' ');
    const std::string number = arg.substr(0, space);
    char* end = nullptr;
    *n = strtol(number.c_str(), &end, 10);
    if (number.empty() || *end || *n < 1) return false;
    *text = space == std::string::npos ? "" : arg.substr(space + 1);
    return true;
}

tGUIElement* nthEntry(tGUIMenu* menu, long n) {
    // The count drops only at an element that has passed the other tests, so hidden and disabled
    // boxes take no number.
    for (tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e)
        if (e->type == GUI_ELEMENT_TEXTBOX && e->visible && !e->disabled && --n == 0) return e;
    return nullptr;
}

} // namespace

std::vector<std::string> menuRows(const tGUIMenu* menu) {
    struct Cell {
        int y, x;
        std::string text;
    };
    std::vector<Cell> cells;
    for (const tGUIElement* e = menu->elements; e->type != GUI_ELEMENT_END; ++e) {
        if (e->type != GUI_ELEMENT_TEXT || !e->visible || !e->text) continue;
        std::string text = words(narrow(e->text));
        if (!text.empty()) cells.push_back({e->rect.y, e->rect.x, text});
    }
    // Texts at x 90, y 40, at x 10, y 40 and at x 10, y 60 give two rows, the first starting with
    // the text at x 10. Heights must be equal to share a row: one pixel of difference starts a new
    // one.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<std::string> rows;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i == 0 || cells[i].y != cells[i - 1].y)
            rows.push_back(cells[i].text);
        else
            rows.back() += " " + cells[i].text;
    }
    return rows;
}

bool isMenuTextVerb(const std::string& verb) {
    return verb == "set-entry" || verb == "row";
}

std::string checkMenuTextStep(const Step& step) {
    if (step.verb == "set-entry") {
        long n = 0;
        std::string text;
        return splitEntry(step.arg, &n, &text) ? "" : "set-entry needs N and a text";
    }
    return words(step.arg).empty() ? "row needs the texts of a row" : "";
}

int menuTextStep(const Step& step, std::string* why, std::string* print) {
    tGUIMenu* menu = vxGUIRender_GetCurrentMenu();
    if (!menu) {
        *why = "no menu runs for " + step.verb;
        return -1;
    }
    if (step.verb == "set-entry") {
        long n = 0;
        std::string text;
        splitEntry(step.arg, &n, &text);
        const tGUIElement* e = nthEntry(menu, n);
        if (!e) {
            *why = "the menu has no text entry " + std::to_string(n);
            return -1;
        }
        pushClick(e->rect.x + e->rect.width / 2, e->rect.y + e->rect.height / 2);
        // End comes first because Backspace deletes backwards from the cursor. The events are only
        // queued here, so the buffer read next still holds the old text and gives the number of
        // characters to delete.
        pushKey("End");
        const size_t held = e->buffer ? narrow(e->buffer).size() : 0;
        for (size_t i = 0; i < held; ++i) pushKey("Backspace");
        pushText(text);
        return 1;
    }
    const std::string want = words(step.arg);
    const std::vector<std::string> rows = menuRows(menu);
    if (std::find(rows.begin(), rows.end(), want) != rows.end()) {
        *print = "row " + want;
        return 1;
    }
    *why = "no row reads \"" + want + "\"; the rows:";
    for (const std::string& r : rows) *why += " \"" + r + "\"";
    return -1;
}

} // namespace gui
