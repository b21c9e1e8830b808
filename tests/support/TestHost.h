// Test host: the default host services with the message sinks captured, and
// a fresh temporary folder per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "General/stdPlatform.h"

struct TestSinks {
    std::string status, info, warning, error, debug;
    void clear() { status.clear(), info.clear(), warning.clear(), error.clear(), debug.clear(); }
};

// The captured text of every sink since the last clear.
TestSinks& testSinks();

// Fills a host record with the defaults, puts the capturing sinks into it and
// makes it the record in use. Returns it.
tHostServices* testHostInstall();

// The whole of a file as bytes (empty when it does not open).
std::string testReadFile(const std::string& path);

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder that exists for this test only.
    std::string tempDir() const { return tempDir_; }
    std::string tempPath(const std::string& name) const { return tempDir_ + "/" + name; }
    void writeFile(const std::string& name, const std::string& bytes) const;

    tHostServices* hs = nullptr;

private:
    std::string tempDir_;
};
