/*
 * Runs the window loop with the tool's shutdown wrapped, so that the loop and the call after it
 * can both ask for it and it still runs once.
 */
#include "toolWindow.h"

#include "toolArgs.h"

namespace {

void (*g_shutdown)() = nullptr;
bool g_shutDown = false;

void shutdownOnce() {
    if (g_shutDown) return;
    g_shutDown = true;
    if (g_shutdown) g_shutdown();
}

} // namespace

int toolWindow_Run(const char* title, const tWindowGameHooks& hooks) {
    g_shutdown = hooks.shutdown;
    tWindowGameHooks ours = hooks;
    ours.shutdown = shutdownOnce;
    stdWindow_SetGameHooks(&ours);
    const int status = stdWindow_Main(nullptr, nullptr, "", SW_SHOWNORMAL, title);
    shutdownOnce();
    stdWindow_SetGameHooks(nullptr);
    return tool::exitStatus(status);
}
