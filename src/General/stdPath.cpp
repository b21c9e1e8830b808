/*
 * Takes backslash paths apart and builds them in buffers the caller owns. The getters return
 * pointers into the path they were given, valid as long as it is. Most writers go through
 * copyBounded and appendBounded, which cut text that does not fit, while stdPath_AddExtension
 * refuses instead; the strip, clear and base-name calls just shorten the string in place.
 */
#include "General/stdPath.h"

#include <cstring>

#include "General/stdPlatform.h"

namespace {

// Bounded copy: at most size - 1 characters, always terminated.
void copyBounded(char* buffer, int size, const char* text, size_t len) {
    // Keeps size - 1 from going negative before the unsigned cast. With size 4, "hello" is stored
    // as "hel".
    if (size < 1) return;
    size_t n = len < (size_t)(size - 1) ? len : (size_t)(size - 1);
    memmove(buffer, text, n);
    buffer[n] = 0;
}

// Appends within the buffer size; gives the buffer.
char* appendBounded(char* buffer, int size, const char* text) {
    if (size < 1) return buffer;
    // Capped so that an unterminated buffer counts as full; copyBounded then still has one byte
    // for the terminator.
    size_t used = strnlen(buffer, (size_t)size - 1);
    copyBounded(buffer + used, size - (int)used, text, strlen(text));
    return buffer;
}

char* lastDot(char* fileName) {
    return strrchr(fileName, '.');
}

} // namespace

const char* stdPath_GetFileName(const char* path) {
    return stdPlatform_GetFileName(path);
}

const char* stdPath_GetExtension(const char* path) {
    // Searches the file name alone, so a dot in a folder does not count. "name." gives an empty
    // string, not null.
    const char* dot = strrchr(stdPath_GetFileName(path), '.');
    return dot ? dot + 1 : nullptr;
}

int stdPath_AddExtension(char* path, int size, const char* extension) {
    if (strchr(stdPath_GetFileName(path), '.')) return 0;
    size_t len = strlen(path);
    // Both added ones matter, the dot and the terminator: "map" with "txt" needs 8 bytes.
    if (len + 1 + strlen(extension) + 1 > (size_t)size) return 0;
    path[len] = '.';
    strcpy(path + len + 1, extension);
    return 1;
}

void stdPath_ClearExtension(char* path) {
    char* dot = lastDot(stdPath_GetFileName(path));
    if (dot) dot[1] = 0;
}

void stdPath_StripExtension(char* path) {
    char* dot = lastDot(stdPath_GetFileName(path));
    if (dot) *dot = 0;
}

void stdPath_ChangeExtension(char* path, int size, const char* extension) {
    // The extension must not point into this path's old one: appending "." writes its terminator
    // over that text's first character.
    stdPath_StripExtension(path);
    appendBounded(path, size, ".");
    appendBounded(path, size, extension);
}

void stdPath_ToBaseName(char* path) {
    const char* start = path;
    // Also stops at a drive colon, so "c:map.txt" becomes "map".
    for (const char* p = path; *p; ++p)
        if (*p == ':' || *p == '\\') start = p + 1;
    memmove(path, start, strlen(start) + 1);
    char* dot = lastDot(path);
    if (dot) *dot = 0;
}

int stdPath_CopyExtension(char* buffer, int size, const char* path) {
    const char* ext = stdPath_GetExtension(path);
    if (!ext) {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    copyBounded(buffer, size, ext, strlen(ext));
    return 1;
}

void stdPath_CopyFileName(char* buffer, int size, const char* path) {
    const char* name = stdPath_GetFileName(path);
    copyBounded(buffer, size, name, strlen(name));
}

char* stdPath_CopyDirectory(char* buffer, int size, const char* path) {
    copyBounded(buffer, size, path, strlen(path));
    if (size < 1) return nullptr;
    // Searches the copy, so the returned pointer lies in the buffer, at its new terminator.
    char* slash = strrchr(buffer, '\\');
    if (!slash) return nullptr;
    *slash = 0;
    return slash;
}

void stdPath_GetBaseName(char* buffer, int size, const char* path) {
    const char* name = stdPath_GetFileName(path);
    const char* dot = strrchr(name, '.');
    copyBounded(buffer, size, name, dot ? (size_t)(dot - name) : strlen(name));
}

char* stdPath_AddSlash(char* directory, const char* name, int size) {
    if (size < 1) return directory;
    size_t len = strnlen(directory, (size_t)size - 1);
    directory[len] = 0;
    // An empty folder gets no backslash, which keeps the name relative. The last test leaves room
    // for the backslash and the terminator.
    if (len > 0 && directory[len - 1] != '\\' && len + 1 < (size_t)size) {
        directory[len++] = '\\';
        directory[len] = 0;
    }
    return appendBounded(directory, size, name);
}

char* stdPath_Join(char* buffer, int size, const char* directory, const char* name) {
    copyBounded(buffer, size, directory, strlen(directory));
    return stdPath_AddSlash(buffer, name, size);
}

char* stdPath_Concat(char* buffer, int size, const char* first, const char* second,
                     const char* third) {
    if (size < 1) return buffer;
    // Emptied before the appends, so the buffer itself cannot serve as one of the parts.
    buffer[0] = 0;
    appendBounded(buffer, size, first);
    appendBounded(buffer, size, second);
    return appendBounded(buffer, size, third);
}

int stdPath_IsPlainName(const char* name, int maxLength) {
    if (!name || maxLength < 1) return 0;
    // Looks one character past the limit, enough to tell a name that is too long without reading
    // on.
    size_t len = strnlen(name, (size_t)maxLength + 1);
    if (len == 0 || len > (size_t)maxLength) return 0;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return 0;
    for (size_t i = 0; i < len; ++i) {
        // Unsigned, so bytes from 0x80 up pass instead of comparing as negative and below 0x20.
        unsigned char c = (unsigned char)name[i];
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return 0;
    }
    return 1;
}
