/*
 * Formats a sprite description as a line of text and makes broken versions of it. arguments()
 * turns the fields into strings and text() joins them under the comment lines; with the two steps
 * apart, one argument can be replaced by a word that no SprFile field could hold.
 */
#include "dgSpr.h"

#include <cstdio>

#include "dgBytes.h"

namespace dg {

namespace {

std::string num(float v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.6g", (double)v);
    return buf;
}

// The order here is the order in the file, and sprBrokenForms counts on width being at index 2.
std::vector<std::string> arguments(const SprFile& s) {
    return {s.material,
            std::to_string(s.type),
            num(s.width),
            num(s.height),
            std::to_string(s.geometry),
            std::to_string(s.lighting),
            std::to_string(s.texture),
            num(s.extraLight),
            num(s.offset[0]),
            num(s.offset[1]),
            num(s.offset[2])};
}

std::string text(const SprFile& s, const std::vector<std::string>& args) {
    const char* eol = s.crlf ? "\r\n" : "\n";
    std::string out = std::string("# Sprite made by the project's data writer") + eol + eol;
    out += "# material type width height geo light tex extralight x y z";
    out += eol;
    // A count above 11 is held to the arguments there are; 10 drops the last one, the z offset.
    for (int i = 0; i < s.arguments && i < (int)args.size(); ++i) out += (i ? " " : "") + args[i];
    out += eol;
    return out;
}

} // namespace

std::string sprText(const SprFile& s) {
    return text(s, arguments(s));
}

int writeSpr(const std::string& path, const SprFile& sprite) {
    return writeFile(path, sprText(sprite));
}

std::vector<SprBroken> sprBrokenForms(const SprFile& sprite) {
    std::vector<SprBroken> forms;
    struct Change {
        const char* what;
        void (*apply)(SprFile&);
    };
    const Change changes[] = {
        {"10 arguments", [](SprFile& s) { s.arguments = 10; }},
        {"type 3", [](SprFile& s) { s.type = 3; }},
        {"type -1", [](SprFile& s) { s.type = -1; }},
        {"width 0", [](SprFile& s) { s.width = 0; }},
        {"height -1", [](SprFile& s) { s.height = -1; }},
        {"geometry 5", [](SprFile& s) { s.geometry = 5; }},
        {"geometry -1", [](SprFile& s) { s.geometry = -1; }},
        {"lighting 4", [](SprFile& s) { s.lighting = 4; }},
        {"texture 2", [](SprFile& s) { s.texture = 2; }},
    };
    for (const Change& c : changes) {
        // Each change is made on a fresh copy, so the faults do not add up from one form to the
        // next.
        SprFile s = sprite;
        c.apply(s);
        forms.push_back({c.what, sprText(s)});
    }
    std::vector<std::string> args = arguments(sprite);
    args[2] = "wide";
    forms.push_back({"width no number", text(sprite, args)});
    forms.push_back({"no line", "# only a comment\n"});
    return forms;
}

} // namespace dg
