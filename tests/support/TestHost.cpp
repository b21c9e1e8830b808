/*
 * Routes the host's five print callbacks into in-memory strings, so that a test can check what was
 * printed. One set of strings and one host table serve the whole process; installing the host
 * again empties the strings. The fixture installs the host, then makes a temporary directory that
 * is removed after the test.
 */
#include "TestHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

TestSinks g_sinks;
tHostServices g_hs;

// Text past 4095 characters in a single message is cut off, since vsnprintf keeps the last byte
// for the terminator.
void append(std::string& out, const char* format, va_list args) {
    char buf[4096];
    vsnprintf(buf, sizeof buf, format, args);
    out += buf;
}

#define CAPTURE_SINK(fn, field)                                                                    \
    int fn(const char* format, ...) {                                                              \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        append(g_sinks.field, format, args);                                                       \
        va_end(args);                                                                              \
        return 0;                                                                                  \
    }
CAPTURE_SINK(captureStatus, status)
CAPTURE_SINK(captureInfo, info)
CAPTURE_SINK(captureWarning, warning)
CAPTURE_SINK(captureError, error)
CAPTURE_SINK(captureDebug, debug)

} // namespace

TestSinks& testSinks() {
    return g_sinks;
}

tHostServices* testHostInstall() {
    stdHost_Initialize(&g_hs);
    g_hs.printStatus = captureStatus;
    g_hs.printInfo = captureInfo;
    g_hs.printWarning = captureWarning;
    g_hs.printError = captureError;
    g_hs.printDebug = captureDebug;
    stdPlatform_Startup(&g_hs);
    // Cleared last, so that text captured during startup does not count as the test's own.
    g_sinks.clear();
    return &g_hs;
}

// A file that cannot be opened reads as empty, just like one of no length.
std::string testReadFile(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    fclose(f);
    return s;
}

void HostTest::SetUp() {
    hs = testHostInstall();
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    // mkdtemp fills in the X's in place and returns a pointer into pattern, so the name must be
    // copied before SetUp ends.
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    tempDir_ = made;
}

void HostTest::TearDown() {
    std::error_code ec;
    // With an error code passed, a failed removal is ignored instead of throwing.
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_, ec);
}

void HostTest::writeFile(const std::string& name, const std::string& bytes) const {
    FILE* f = fopen(tempPath(name).c_str(), "wb");
    // A failure here leaves only writeFile; the calling test runs on.
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}
