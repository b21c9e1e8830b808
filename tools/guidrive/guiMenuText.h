// The steps of the script player that read and fill a menu's texts:
//
//   set-entry N TEXT    the current menu's Nth visible text entry (1 the
//                       first, in the menu's order) holds TEXT in place of
//                       what it held: clicked, End, Backspace once for every
//                       character, TEXT typed
//   row WORDS           the current menu shows a row whose texts, from left
//                       to right, read WORDS (one space between the texts);
//                       prints "row WORDS", or fails naming the rows it shows
//
// A menu's row is its visible texts at one height (a table's line).
#pragma once

#include <string>
#include <vector>

struct tGUIMenu;

namespace gui {

struct Step;

bool isMenuTextVerb(const std::string& verb);
// Empty, or why the step's argument is wrong.
std::string checkMenuTextStep(const Step& step);
// 1 done, -1 failed with *why.
int menuTextStep(const Step& step, std::string* why, std::string* print);

// The rows of the menu's visible texts, top to bottom, each its texts from
// left to right with one space between them.
std::vector<std::string> menuRows(const tGUIMenu* menu);

} // namespace gui
