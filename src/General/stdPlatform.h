// The platform library's start-up and shutdown, the record in use, the
// rounding words, and small file and text helpers that go through the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "General/stdHost.h"

// The record in use by the platform library, set by stdPlatform_Startup.
extern tHostServices* stdPlatform_pHS;

// Rounding modes the renderer and rasterizers were designed around. They are
// kept as values; the actual float-to-int conversions are the explicit
// helpers of stdMath, which never touch the processor's state.
enum STD_FPU_WORD { STD_FPU_DEFAULT, STD_FPU_ROUND_DOWN, STD_FPU_TRUNCATE, STD_FPU_ROUND_UP };
extern uint16_t stdPlatform_aFpuWords[4];

void stdPlatform_Startup(tHostServices* hs);
void stdPlatform_Shutdown();
int stdPlatform_IsStarted();
// 1 on the thread that started the platform, or while none is started. The
// host services serve that thread only (the allocator takes no lock, the file
// entries keep shared state); threads of ours keep off them, and the
// allocator asserts it in debug builds.
int stdPlatform_IsMainThread();
int stdPlatform_AlwaysTrue();

struct tCodeName {
    int32_t code;
    const char* text;
};

int stdPlatform_ReadWholeFile(const char* name, void* buffer, size_t size);
int stdPlatform_ReadByte(stdFile_t file);
size_t stdPlatform_WriteByte(int byte, stdFile_t file);
int stdPlatform_ReadConfigLine(stdFile_t file, char* buffer, int size);
const char* stdPlatform_GetFileName(const char* path);
const char* stdPlatform_GetCodeName(int32_t code, const tCodeName* table, int count);
int stdPlatform_Log2(int32_t n);
uint32_t stdPlatform_Wait(float seconds);
void stdPlatform_GetDateText(char* buffer, int size);

#define STD_REPORT(sink, ...) stdHost_Report(stdPlatform_pHS->sink, __FILE__, __LINE__, __VA_ARGS__)
#define STD_ERROR(...) STD_REPORT(printError, __VA_ARGS__)
#define STD_WARNING(...) STD_REPORT(printWarning, __VA_ARGS__)

#define STD_ASSERT(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) stdPlatform_pHS->assertFailed(#cond, __FILE__, __LINE__);                     \
    } while (0)

// Checked in debug builds only (the release preset defines NDEBUG).
#ifdef NDEBUG
#define STD_DEBUG_ASSERT(cond) ((void)0)
#else
#define STD_DEBUG_ASSERT(cond) STD_ASSERT(cond)
#endif
