#include "LeakCheck.h"

#include <dlfcn.h>
#include <link.h>

// The leak checker reads this in sanitizer builds. The desktop-bus library
// that SDL opens when a display is present, the OpenGL driver libraries and
// the sound server's client library keep allocations for the life of the
// process; they are not ours to free. Mesa's drivers are "NAME_dri.so" in
// older releases and one "libgallium-VERSION.so" in newer ones.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:_dri.so\nleak:libgallium-\n"
           "leak:libLLVM\nleak:libX11.so\nleak:libglapi.so\nleak:libopenal.so\nleak:libpulse\n";
}

void leakCheck_PinLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
