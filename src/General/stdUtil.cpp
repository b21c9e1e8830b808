/*
 * Small helpers for finding files, combining rectangles, checksums and waiting. File tests and the
 * clock go through the host services in stdPlatform_pHS. The path search builds one candidate name
 * per list entry and stops at the first that opens. Rectangle sums are made in 64 bits.
 */
#include "General/stdUtil.h"

#include <cstring>
#include <thread>

#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"

// Existence means that the file can be opened for reading; one that cannot be opened counts as
// missing.
int stdUtil_FileExists(const char* name) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t f = hs->fileOpen(name, "r");
    if (!f) return 0;
    hs->fileClose(f);
    return 1;
}

// For "mods; data" the file is tried in mods and then in data, so earlier entries win. The buffer
// is written only on success.
int stdUtil_FindInPathList(char* buffer, int size, const char* fileName, const char* pathList) {
    const char* p = pathList;
    for (;;) {
        while (*p == ';') ++p;
        while (*p == ' ') ++p;
        const char* end = strchr(p, ';');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (len > 0) {
            char dir[128];
            size_t n = len < sizeof dir - 1 ? len : sizeof dir - 1;
            memcpy(dir, p, n);
            dir[n] = 0;
            char joined[128];
            stdPath_Join(joined, sizeof joined, dir, fileName);
            if (stdUtil_FileExists(joined)) {
                stdString_Format(buffer, size, "%s", joined);
                return 1;
            }
        }
        if (!end) return 0;
        // p rests on the semicolon, which the next round skips together with any that follow, so
        // empty entries drop out.
        p = end;
    }
}

// Touching edges count: x 0 with width 10 overlaps a rectangle starting at x 10.
// stdUtil_RectIntersect refuses that pair.
int stdUtil_RectOverlap(const tRect* a, const tRect* b) {
    // Widened so that huge rectangles cannot overflow the sums.
    if ((int64_t)a->x + a->width < b->x || (int64_t)b->x + b->width < a->x) return 0;
    if ((int64_t)a->y + a->height < b->y || (int64_t)b->y + b->height < a->y) return 0;
    return 1;
}

int stdUtil_RectIntersect(const tRect* a, const tRect* b) {
    return b->x < (int64_t)a->x + a->width && a->x < (int64_t)b->x + b->width &&
                   b->y < (int64_t)a->y + a->height && a->y < (int64_t)b->y + b->height
               ? 1
               : 0;
}

// The result replaces a. (0, 0, 10, 10) and (20, 5, 5, 5) give (0, 0, 25, 10).
tRect* stdUtil_RectUnion(tRect* a, const tRect* b) {
    int64_t x0 = a->x < b->x ? a->x : b->x;
    int64_t y0 = a->y < b->y ? a->y : b->y;
    int64_t ax1 = (int64_t)a->x + a->width, bx1 = (int64_t)b->x + b->width;
    int64_t ay1 = (int64_t)a->y + a->height, by1 = (int64_t)b->y + b->height;
    int64_t x1 = ax1 > bx1 ? ax1 : bx1;
    int64_t y1 = ay1 > by1 ? ay1 : by1;
    a->x = (int32_t)x0;
    a->y = (int32_t)y0;
    a->width = (int32_t)(x1 - x0);
    a->height = (int32_t)(y1 - y0);
    return a;
}

// Rotating before each byte makes order matter: from 0, the bytes 1, 2 give 0 and 2, 1 give 5.
// Passing a result as the next start continues the sum over several blocks.
uint32_t stdUtil_Checksum(const void* bytes, int count, uint32_t start) {
    auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t v = start;
    for (int i = 0; i < count; ++i) v = (uint32_t)p[i] ^ ((v << 1) | (v >> 31));
    return v;
}

void stdUtil_Delay(uint32_t ms) {
    tHostServices* hs = stdPlatform_pHS;
    uint32_t start = hs->clockMs();
    while (hs->clockMs() - start < ms) std::this_thread::yield();
}
