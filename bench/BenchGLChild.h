// OpenGL configurations measured in child processes: Mesa's llvmpipe reads
// its thread count (LP_NUM_THREADS) once, when its first context is made,
// so each configuration draws in a process of its own (on the X display
// given, or an Xvfb the caller started), one frame at a time when asked;
// its wall-clock time per frame is the benchmark's manual time, and its CPU
// time (all its threads) a counter.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchMain.h"
#include "TestGL.h"

inline double benchSeconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// What the child does: opens the display and the device and draws until
// every texture is on it (empty, or why it could not), then draws a frame
// of the kind each request names.
struct GLChildWork {
    std::string (*open)();
    void (*frame)(int kind);
};

// One configuration's child: a byte asks for a frame of a kind, the
// wall-clock and CPU seconds of the frame come back.
struct GLChild {
    pid_t pid = 0;
    int ask = -1, answer = -1;
    std::string error;

    ~GLChild() { stop(); }
    void stop() {
        if (!pid) return;
        close(ask);
        close(answer);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
    [[noreturn]] static void serve(int in, int out, const char* threads, const GLChildWork& work) {
        if (threads)
            setenv("LP_NUM_THREADS", threads, 1);
        else
            unsetenv("LP_NUM_THREADS");
        const std::string opened = work.open();
        if (!opened.empty()) {
            const double no[2] = {-1.0, -1.0};
            if (write(out, no, sizeof no) < 0) _exit(1);
            fprintf(stderr, "benchmark child: %s\n", opened.c_str());
            _exit(1);
        }
        const double ready[2] = {0.0, 0.0};
        if (write(out, ready, sizeof ready) != sizeof ready) _exit(1);
        unsigned char kind;
        while (read(in, &kind, 1) == 1) {
            const double wall = benchSeconds(CLOCK_MONOTONIC),
                         cpu = benchSeconds(CLOCK_PROCESS_CPUTIME_ID);
            work.frame(kind);
            const double took[2] = {benchSeconds(CLOCK_MONOTONIC) - wall,
                                    benchSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
            if (write(out, took, sizeof took) != sizeof took) break;
        }
        _exit(0);
    }
    // Starts the child with LP_NUM_THREADS set to `threads` (unset when
    // null), on the environment's X display or an Xvfb started into *xvfb.
    bool start(const char* threads, pid_t* xvfb, const GLChildWork& work) {
        const char* display = getenv("DISPLAY");
        if (!(display && display[0]) && !*xvfb && !(*xvfb = testGL_StartXvfb())) {
            error = "no X server: Xvfb could not be started";
            return false;
        }
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return false;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            serve(toChild[0], fromChild[1], threads, work);
        }
        close(toChild[0]);
        close(fromChild[1]);
        ask = toChild[1];
        answer = fromChild[0];
        double ready[2];
        if (pid < 0 || read(answer, ready, sizeof ready) != sizeof ready || ready[0] < 0) {
            error = "the OpenGL device did not open (see above)";
            stop();
            return false;
        }
        return true;
    }
    // One frame's wall-clock and CPU seconds; false when the child is gone.
    bool frame(int kind, double* wall, double* cpu) {
        const unsigned char k = (unsigned char)kind;
        double took[2];
        if (write(ask, &k, 1) != 1 || read(answer, took, sizeof took) != sizeof took) return false;
        *wall = took[0];
        *cpu = took[1];
        return true;
    }
};

// The benchmark's loop over the child's frames of a kind, started when
// first needed: frames/s and the CPU milliseconds a frame as counters.
inline void benchGLFrames(benchmark::State& state, GLChild& child, const char* threads, pid_t* xvfb,
                          const GLChildWork& work, int kind) {
    if (!child.pid && child.error.empty() && !child.start(threads, xvfb, work)) {
        if (child.error.empty()) child.error = "no child process";
    }
    if (!child.pid) {
        state.SkipWithError(child.error.c_str());
        return;
    }
    double cpuTotal = 0;
    for (auto _ : state) {
        double wall, cpu;
        if (!child.frame(kind, &wall, &cpu)) {
            state.SkipWithError("the drawing process ended");
            child.stop();
            return;
        }
        state.SetIterationTime(wall);
        cpuTotal += cpu;
    }
    state.counters["frames/s"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpuTotal * 1e3 / (double)state.iterations();
}

// llvmpipe on one rasterizer thread and on its default threads, each
// configuration in a child of its own, started when first measured.
struct GLChildren {
    GLChild oneThread, threads;

    void measure(benchmark::State& state, bool one, pid_t* xvfb, const GLChildWork& work,
                 int kind) {
        benchGLFrames(state, one ? oneThread : threads, one ? "1" : nullptr, xvfb, work, kind);
    }
    void stop() {
        oneThread.stop();
        threads.stop();
    }
};
