/*
 * Walks the command line with one cursor, at_, which starts past the program name. Each matcher
 * compares the argument under the cursor and moves it only on a match, so a caller tries its
 * options in turn and leaves the rest to word or words. Those calls read argv_[at_] without
 * checking the end, so more() must hold before each of them. A refused line ends the process with
 * 2, while fail only prints and sets a flag that exitStatus later turns into 1.
 */
#include "toolArgs.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tool {

namespace {

const char* g_program = "orvane";
bool g_failed = false;

} // namespace

Args::Args(int argc, char** argv, const char* program, const char* usage)
    : argc_(argc), argv_(argv), usage_(usage) {
    g_program = program;
    for (int i = 1; i < argc; ++i)
        if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
            fputs(usage, stdout);
            exit(0);
        }
}

bool Args::flag(const char* name) {
    if (strcmp(argv_[at_], name) != 0) return false;
    ++at_;
    return true;
}

bool Args::value(const char* name, std::string* out) {
    if (strcmp(argv_[at_], name) != 0) return false;
    // Whatever follows is taken as the value, even if it looks like an option.
    if (at_ + 1 >= argc_) refuse(std::string(name) + " needs a value");
    *out = argv_[at_ + 1];
    at_ += 2;
    return true;
}

bool Args::number(const char* name, long* out, long min, long max) {
    std::string text;
    if (!value(name, &text)) return false;
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text.c_str(), &end, 10);
    // "12x" leaves end at the x. Empty text would pass as 0, so it has its own test.
    if (text.empty() || *end || errno || v < min || v > max)
        refuse(std::string(name) + " wants a whole number from " + std::to_string(min) + " to " +
               std::to_string(max) + ", not '" + text + "'");
    *out = v;
    return true;
}

void Args::word(std::string* out, const char* what) {
    const char* a = argv_[at_];
    // An option skips this refusal and reaches words, which reports it as unknown; a lone "-"
    // counts as a word.
    if (!out->empty() && !(a[0] == '-' && a[1]))
        refuse(std::string("one ") + what + " only, not also '" + a + "'");
    std::vector<std::string> one;
    words(&one);
    *out = one[0];
}

void Args::words(std::vector<std::string>* out, size_t most) {
    const char* a = argv_[at_];
    if ((a[0] == '-' && a[1]) || out->size() >= most) reject();
    out->push_back(a);
    ++at_;
}

void Args::require(const std::string& out, const char* what) const {
    if (out.empty()) refuse(std::string("no ") + what + " given");
}

void Args::reject() const {
    const char* a = argv_[at_];
    refuse(a[0] == '-' && a[1] ? std::string("unknown option ") + a
                               : std::string("no use for '") + a + "'");
}

void Args::refuse(const std::string& why) const {
    fprintf(stderr, "%s: %s\n%s", g_program, why.c_str(), usage_);
    exit(2);
}

bool folderThere(const std::string& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    fail("cannot open %s", folder.c_str());
    return false;
}

int fail(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s\n", g_program, text);
    g_failed = true;
    return 0;
}

bool failed() {
    return g_failed;
}

int exitStatus(int status) {
    return g_failed ? 1 : status;
}

} // namespace tool
