// A standalone driver for the fuzz targets: replays the inputs of a
// findings folder, feeds the target's seeds, then random mutations of them:
// bit flips, byte changes, cuts, duplicated and removed spans, boundary
// integers, and spans and words spliced in from the other seeds, so that a
// text format's keys meet lines they were never written on. Half the inputs
// build on the one before, so that mutations stack. The sequence of inputs
// is fixed by --seed and the count, so a run of a given count gives the same
// inputs on every machine under any load (the tests run so); a fault found in
// a timed run is found again by a run of that many mutations. The input that
// failed is also written to fuzz-crash-<program> in the starting folder.
//
//   fuzz_<name> [--runs=N] [--seconds=S] [--seed=K] [--findings=DIR]
//       every file of DIR (when it exists), in the order of their names,
//       then the seeds, then N mutations (3000 when neither count is given)
//       or as many as S seconds allow, from seed K (1)
//   fuzz_<name> FILE...                 runs each file once (a finding again)
//   fuzz_<name> --write-seeds=DIR       writes the seeds and ends
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "FuzzTarget.h"

// The sanitizers' last word before they end a process; absent without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// What a fault report needs, kept where a signal handler can reach it.
const std::string* g_input = nullptr;
long g_seedInput = -1;        // the seed being fed, or -1 among the mutations
const char* g_file = nullptr; // the file being run
long g_done = 0;
unsigned g_seed = 1;
char g_crashPath[4096];

void say(const char* text) {
    if (write(2, text, strlen(text)) < 0) return;
}

// Writes the input at hand and how to run into it again. Only calls that
// are safe in a signal handler.
void reportFault() {
    static volatile sig_atomic_t once = 0;
    if (once || !g_input) return;
    once = 1;
    if (g_file) {
        say("\nfuzz: fault in ");
        say(g_file);
        say("\n");
        return;
    }
    const int fd = open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (write(fd, g_input->data(), g_input->size()) < 0) say("fuzz: the input was not kept\n");
        close(fd);
    }
    char line[160];
    if (g_seedInput >= 0)
        snprintf(line, sizeof line, "\nfuzz: fault in seed input %ld; ", g_seedInput);
    else
        snprintf(line, sizeof line,
                 "\nfuzz: fault in mutation %ld of seed %u (--seed=%u --runs=%ld); ", g_done + 1,
                 g_seed, g_seed, g_done + 1);
    say(line);
    say("the input is ");
    say(g_crashPath);
    say("\n");
}

void onSignal(int sig) {
    reportFault();
    signal(sig, SIG_DFL);
    raise(sig);
}

void watchForFaults(const char* program) {
    const char* base = strrchr(program, '/');
    base = base ? base + 1 : program;
    char cwd[3900];
    if (!getcwd(cwd, sizeof cwd)) snprintf(cwd, sizeof cwd, ".");
    snprintf(g_crashPath, sizeof g_crashPath, "%s/fuzz-crash-%s", cwd, base);
    // A target's own check aborts; the sanitizers report the other faults
    // with their own handlers, which must stay.
    signal(SIGABRT, onSignal);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(reportFault);
    else
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, onSignal);
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The word (up to the blanks or line ends around it) that holds byte `at`:
// its start and length.
std::pair<size_t, size_t> wordAt(const std::string& s, size_t at) {
    size_t start = at, end = at;
    while (start > 0 && !blank(s[start - 1])) --start;
    while (end < s.size() && !blank(s[end])) ++end;
    return {start, end - start};
}

// A span of another input: a whole word for text, else any bytes.
std::string spanOf(const std::string& from, std::mt19937& rng, bool word) {
    if (from.empty()) return {};
    size_t at = rng() % from.size();
    if (!word) return from.substr(at, 1 + rng() % std::min<size_t>(from.size() - at, 64));
    auto [start, length] = wordAt(from, at);
    return from.substr(start, length);
}

// Another value of a "key=value" word of this input, as the key has it
// somewhere in the seeds; none when the word has no key or the seed no use
// of it.
std::string otherValue(const std::string& s, size_t start, size_t length,
                       const std::vector<std::string>& seeds, std::mt19937& rng) {
    const size_t eq = s.find('=', start);
    if (eq == std::string::npos || eq >= start + length || eq == start) return {};
    const std::string key = s.substr(start, eq - start + 1);
    const std::string& from = seeds[rng() % seeds.size()];
    if (from.empty()) return {};
    // The first use of the key at a word's start from a random place on,
    // going round to the beginning.
    auto find = [&](size_t first, size_t last) {
        for (size_t at = from.find(key, first); at < last; at = from.find(key, at + 1))
            if (at == 0 || blank(from[at - 1])) return at;
        return std::string::npos;
    };
    const size_t begin = rng() % from.size();
    size_t at = find(begin, std::string::npos);
    if (at == std::string::npos) at = find(0, begin);
    if (at == std::string::npos) return {};
    auto [wordStart, wordLength] = wordAt(from, at);
    return from.substr(wordStart, wordLength);
}

// A "key=value" word takes another value of its key, in its place or again
// at the end of its line: a later word may switch what the earlier ones of
// the line filled in.
void swapValue(std::string& s, const std::vector<std::string>& seeds, std::mt19937& rng) {
    if (s.empty()) return;
    auto [start, length] = wordAt(s, rng() % s.size());
    const std::string word = otherValue(s, start, length, seeds, rng);
    if (word.empty()) return;
    if (rng() % 2) {
        s.replace(start, length, word);
        return;
    }
    size_t end = start + length;
    while (end < s.size() && s[end] != '\n' && s[end] != '\r') ++end;
    s.insert(end, " " + word);
}

void mutate(std::string& s, const std::vector<std::string>& seeds, std::mt19937& rng) {
    int edits = 1 + (int)(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        size_t n = s.size();
        switch (rng() % 12) {
        case 0: // flip a bit
            if (n) s[rng() % n] ^= (char)(1u << (rng() % 8));
            break;
        case 1: // random byte
            if (n) s[rng() % n] = (char)rng();
            break;
        case 2: // cut the tail
            if (n) s.resize(rng() % n);
            break;
        case 3: { // duplicate a span
            if (!n) break;
            size_t at = rng() % n, len = 1 + rng() % std::min<size_t>(n - at, 64);
            s.insert(at, s.substr(at, len));
            break;
        }
        case 4: { // remove a span
            if (!n) break;
            size_t at = rng() % n, len = 1 + rng() % std::min<size_t>(n - at, 64);
            s.erase(at, len);
            break;
        }
        case 5: { // boundary 32-bit value
            if (n < 4) break;
            static const uint32_t kValues[] = {0,      1,          0x7F,        0x80,       0xFF,
                                               0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
            uint32_t v = kValues[rng() % (sizeof kValues / sizeof kValues[0])];
            memcpy(&s[rng() % (n - 3)], &v, 4);
            break;
        }
        case 6: // append junk
            for (int i = 0, k = (int)(rng() % 16); i < k; ++i) s.push_back((char)rng());
            break;
        case 7: { // a span of another seed put over a span of this input
            std::string span = spanOf(seeds[rng() % seeds.size()], rng, false);
            size_t at = n ? rng() % n : 0;
            s.replace(at, std::min(span.size(), n - at), span);
            break;
        }
        case 8: { // a span of another seed put in
            std::string span = spanOf(seeds[rng() % seeds.size()], rng, false);
            s.insert(n ? rng() % (n + 1) : 0, span);
            break;
        }
        case 9: { // a word of another seed put in after a word of this input
            std::string word = spanOf(seeds[rng() % seeds.size()], rng, true);
            size_t at = n ? rng() % n : 0;
            while (at < n && !blank(s[at])) ++at;
            s.insert(at, " " + word);
            break;
        }
        case 10:
            swapValue(s, seeds, rng);
            break;
        default: // small arithmetic on a byte
            if (n) s[rng() % n] += (char)((int)(rng() % 9) - 4);
            break;
        }
    }
}

bool readFile(const std::string& name, std::string* out) {
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
    fclose(f);
    return true;
}

// Runs each file once; false when one cannot be read.
bool runFiles(const std::vector<std::string>& files, bool quiet) {
    std::string input;
    for (const std::string& name : files) {
        if (!readFile(name, &input)) {
            fprintf(stderr, "fuzz: cannot open %s\n", name.c_str());
            return false;
        }
        g_input = &input;
        g_file = name.c_str();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        if (!quiet) printf("fuzz: %s: no fault\n", name.c_str());
    }
    g_input = nullptr;
    g_file = nullptr;
    return true;
}

// The files of a findings folder in the order of their names; none when
// there is no such folder.
std::vector<std::string> findingsIn(const char* folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    fuzzSeedFlag(argc, argv);
    long runs = -1;
    double seconds = -1.0;
    std::vector<std::string> files, findings;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--runs=", 7) == 0) runs = atol(argv[i] + 7);
        if (strncmp(argv[i], "--seconds=", 10) == 0) seconds = atof(argv[i] + 10);
        if (strncmp(argv[i], "--seed=", 7) == 0) g_seed = (unsigned)atol(argv[i] + 7);
        if (strncmp(argv[i], "--findings=", 11) == 0) findings = findingsIn(argv[i] + 11);
        if (strncmp(argv[i], "--", 2) != 0) files.push_back(argv[i]);
    }
    if (runs < 0 && seconds < 0) runs = 3000;
    watchForFaults(argv[0]);
    if (!files.empty()) return runFiles(files, false) ? 0 : 1;
    if (!runFiles(findings, true)) return 1;
    std::vector<std::string> seeds = fuzzSeeds();
    seeds.push_back(std::string());
    size_t largest = 0;
    for (const std::string& s : seeds) {
        g_input = &s;
        ++g_seedInput;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        largest = std::max(largest, s.size());
    }
    g_seedInput = -1;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto budget = std::chrono::duration<double>(seconds);
    std::mt19937 rng(g_seed);
    std::string input;
    g_input = &input;
    for (; runs < 0 || g_done < runs; ++g_done) {
        if (seconds >= 0 && Clock::now() - start >= budget) break;
        // Stacked mutations, kept from growing without end.
        if (input.empty() || input.size() > 2 * largest + 4096 || rng() % 2)
            input = seeds[rng() % seeds.size()];
        mutate(input, seeds, rng);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    g_input = nullptr;
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    printf("fuzz: %zu findings, %zu seeds, %ld mutations of seed %u in %.1f s, no fault\n",
           findings.size(), seeds.size(), g_done, g_seed, took);
    return 0;
}
