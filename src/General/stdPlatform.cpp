/*
 * Keeps the host record that the rest of the platform code calls through, and offers small helpers
 * for files, text, time and dates on top of it. stdPlatform_Startup must run before the file
 * helpers and the wait, since they use the record without testing it. Startup also notes the
 * calling thread and derives the rounding words; shutdown forgets the thread but leaves the record
 * in place.
 */
#include "General/stdPlatform.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <ctime>
#include <thread>

tHostServices* stdPlatform_pHS = nullptr;
uint16_t stdPlatform_aFpuWords[4];

namespace {
bool g_started = false;
// Read from any thread by the allocator's check.
std::atomic<std::thread::id> g_mainThread;

uint16_t readControlWord() {
#if defined(__i386__) || defined(__x86_64__)
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
#else
    return 0x037F; // the x87 power-on word, for the record
#endif
}
} // namespace

int stdPlatform_AlwaysTrue() {
    return 1;
}

void stdPlatform_Startup(tHostServices* hs) {
    stdPlatform_pHS = hs;
    if (!stdPlatform_AlwaysTrue()) return;
    uint16_t def = readControlWord();
    // The low byte, which holds the exception masks, is kept and the high byte is replaced: 0x037F
    // gives 0x077F, 0x0C7F and 0x0B7F.
    uint16_t low = def & 0x00FF;
    stdPlatform_aFpuWords[STD_FPU_DEFAULT] = def;
    stdPlatform_aFpuWords[STD_FPU_ROUND_DOWN] = (uint16_t)(low | 0x0700);
    stdPlatform_aFpuWords[STD_FPU_TRUNCATE] = (uint16_t)(low | 0x0C00);
    stdPlatform_aFpuWords[STD_FPU_ROUND_UP] = (uint16_t)(low | 0x0B00);
    g_mainThread = std::this_thread::get_id();
    g_started = true;
}

// The rounding words are never loaded into the processor here, so there is
// nothing to restore.
void stdPlatform_Shutdown() {
    g_started = false;
    // An empty id equals no running thread, and stdPlatform_IsMainThread takes it as "none
    // started" and answers 1 to everyone.
    g_mainThread = std::thread::id();
}

int stdPlatform_IsMainThread() {
    // Read once, so that both comparisons see the same value even if another thread changes it
    // between them.
    std::thread::id main = g_mainThread;
    return main == std::thread::id() || main == std::this_thread::get_id() ? 1 : 0;
}

int stdPlatform_IsStarted() {
    return g_started ? 1 : 0;
}

int stdPlatform_ReadWholeFile(const char* name, void* buffer, size_t size) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = hs->fileOpen(name, "rb");
    if (!f) return 0;
    size_t got = hs->fileRead(f, buffer, size);
    hs->fileClose(f);
    // A short file would leave the rest of the buffer as it was.
    return got == size ? 1 : 0;
}

int stdPlatform_ReadByte(stdFile_t file) {
    // Stays 0 when the read delivers nothing, so the end of the file looks like a zero byte.
    unsigned char b = 0;
    stdPlatform_pHS->fileRead(file, &b, 1);
    return b;
}

size_t stdPlatform_WriteByte(int byte, stdFile_t file) {
    unsigned char b = (unsigned char)byte;
    return stdPlatform_pHS->fileWrite(file, &b, 1);
}

// Gives the next line that is neither blank nor a comment, upper-cased and without its line end.
// Leading blanks are only skipped for the test and stay in the buffer.
int stdPlatform_ReadConfigLine(stdFile_t file, char* buffer, int size) {
    tHostServices* hs = stdPlatform_pHS;
    for (;;) {
        if (!hs->fileReadLine(file, buffer, size)) return 0;
        const char* p = buffer;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == 0 || *p == '\n' || *p == '\r' || *p == '#') continue;
        size_t len = strlen(buffer);
        while (len > 0 && (buffer[len - 1] == '\n' || buffer[len - 1] == '\r')) buffer[--len] = 0;
        // The cast keeps bytes above 127 from reaching toupper as negative numbers, which it does
        // not accept.
        for (char* q = buffer; *q; ++q) *q = (char)toupper((unsigned char)*q);
        return 1;
    }
}

// Only a backslash separates folders here; a path without one comes back whole. The result points
// into the argument.
const char* stdPlatform_GetFileName(const char* path) {
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

const char* stdPlatform_GetCodeName(int32_t code, const tCodeName* table, int count) {
    for (int i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].text;
    return "Unknown Error";
}

// Rounds down: 8 and 10 both give 3. Zero and negative numbers give 0, like 1.
int stdPlatform_Log2(int32_t n) {
    int count = 0;
    while (n > 1) {
        n >>= 1;
        ++count;
    }
    return count;
}

uint32_t stdPlatform_Wait(float seconds) {
    tHostServices* hs = stdPlatform_pHS;
    uint32_t start = hs->clockMs();
    float ticks = seconds * hs->ticksPerSecond;
    // Rounded to the nearest tick; zero or negative times do not wait at all.
    uint32_t span = ticks <= 0.0f ? 0u : (uint32_t)(ticks + 0.5f);
    uint32_t now = start;
    // Measured as elapsed time, so a wrap of the 32-bit clock does not matter.
    while ((now = hs->clockMs()) - start < span) std::this_thread::yield();
    return now;
}

void stdPlatform_GetDateText(char* buffer, int size) {
    if (size < 1) return;
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    int hour = local.tm_hour;
    // Chosen before the hour is folded to 12-hour form: 0 becomes 12 am, 12 stays 12 pm and 13
    // becomes 1 pm.
    const char* half = hour >= 12 ? "pm" : "am";
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
    snprintf(buffer, (size_t)size, "%d/%d/%02d %d:%02d%s", local.tm_mon + 1, local.tm_mday,
             local.tm_year + 1900, hour, local.tm_min, half);
}
