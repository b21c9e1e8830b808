// The stage of the OpenGL pixel tests: an X display with OpenGL for the
// suite (an Xvfb of its own when the environment gives none), and for each
// test the display full screen at 640 x 480 in 5-6-5 with the OpenGL 3-D
// device open on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestGL.h"
#include "TestHost.h"

class GLTest : public HostTest {
protected:
    static void SetUpTestSuite() { skip() = testGL_Prepare(&xvfb()); }
    static void TearDownTestSuite() {
        testGL_StopXvfb(xvfb());
        xvfb() = 0;
    }
    void SetUp() override {
        HostTest::SetUp();
        if (!skip().empty()) {
            // A CI machine has the packages: there the tests must run.
            if (getenv("CI")) FAIL() << skip();
            GTEST_SKIP() << skip();
        }
        ASSERT_EQ(testGL_OpenDisplay(640, 480), "") << testSinks().error;
    }
    void TearDown() override {
        if (skip().empty()) testGL_CloseDisplay();
        HostTest::TearDown();
    }

    // Why there is no OpenGL here, empty when there is.
    static std::string& skip() {
        static std::string why;
        return why;
    }
    static pid_t& xvfb() {
        static pid_t pid = 0;
        return pid;
    }
};
