// The command line and the exit status every tool shares: -h or --help
// prints the usage on the standard output and ends with 0; an unknown
// option, an option without its value, a value that is no number in range
// or a missing argument prints why and the usage on the error output and
// ends with 2; a failure to do the job is one line "PROGRAM: what failed" on
// the error output and the status 1.
//
//   tool::Args args(argc, argv, "orvane-x", kUsage);
//   while (args.more())
//       if (args.flag("-gl")) ...
//       else if (args.number("-frames", &frames, 1, 100000)) ...
//       else if (args.value("-path", &dir)) ...
//       else args.word(&file, "FILE");   // or refuses the option at hand
//   args.require(file, "FILE");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

class Args {
public:
    // Answers -h / --help anywhere on the line at once.
    Args(int argc, char** argv, const char* program, const char* usage);

    bool more() const { return at_ < argc_; }
    // The argument at hand is the option `name`: takes it.
    bool flag(const char* name);
    // The option `name` and the value after it: takes both.
    bool value(const char* name, std::string* out);
    // The option `name` and a whole number from min to max after it.
    bool number(const char* name, long* out, long min, long max);
    // The argument at hand is no option and `out` is still empty: takes it;
    // anything else is refused (`what` names the argument in the refusal).
    void word(std::string* out, const char* what);
    // The argument at hand is no option: adds it; an option, or a word past
    // the most taken, is refused.
    void words(std::vector<std::string>* out, size_t most = SIZE_MAX);
    // Refuses the line when `out` is empty: `what` is missing.
    void require(const std::string& out, const char* what) const;
    // Refuses the argument at hand: an unknown option, or a word where none
    // is taken.
    [[noreturn]] void reject() const;
    // Refuses the line, saying why.
    [[noreturn]] void refuse(const std::string& why) const;

private:
    int argc_;
    char** argv_;
    int at_ = 1;
    const char* usage_;
};

// Whether the folder is there; when not, says "cannot open FOLDER" as a
// failure.
bool folderThere(const std::string& folder);

// Prints "PROGRAM: text" and a line end on the error output and marks the
// run as failed. Always 0, for start-up hooks that answer 0 on failure.
int fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether fail has been called.
bool failed();
// The exit status: 1 after a failure, else `status`.
int exitStatus(int status);

} // namespace tool
