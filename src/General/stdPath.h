// File-name surgery on backslash paths. The file name is the part after the
// last backslash; its extension is the text after its last ".". Every
// operation that writes takes the size of its buffer and always leaves a
// terminated string in it.
#pragma once

const char* stdPath_GetFileName(const char* path);
inline char* stdPath_GetFileName(char* path) {
    return const_cast<char*>(stdPath_GetFileName(static_cast<const char*>(path)));
}
// The text after the file name's last ".", or null when it has none.
const char* stdPath_GetExtension(const char* path);
inline char* stdPath_GetExtension(char* path) {
    return const_cast<char*>(stdPath_GetExtension(static_cast<const char*>(path)));
}

// When the file name has no ".", appends "." and the extension and gives 1;
// otherwise (or when it does not fit the buffer) changes nothing and gives 0.
int stdPath_AddExtension(char* path, int size, const char* extension);
// Cuts the file name after its last "." (the "." stays).
void stdPath_ClearExtension(char* path);
// Cuts the file name at its last "." (the "." goes).
void stdPath_StripExtension(char* path);
// Strips the extension (if any), then appends "." and the new one, cut to the
// buffer.
void stdPath_ChangeExtension(char* path, int size, const char* extension);
// Reduces the path in place to the text after the last ":" and the last
// backslash, cut at its last ".".
void stdPath_ToBaseName(char* path);

// 1 with the extension copied; 0 with an empty buffer when there is none.
int stdPath_CopyExtension(char* buffer, int size, const char* path);
void stdPath_CopyFileName(char* buffer, int size, const char* path);
// Copies the path and cuts it at its last backslash; gives the cut position,
// or null (the whole path stays) when there is no backslash.
char* stdPath_CopyDirectory(char* buffer, int size, const char* path);
// The file name without its extension.
void stdPath_GetBaseName(char* buffer, int size, const char* path);

// Appends a backslash when the folder is not empty, does not end in one and
// there is room, then the name, all within the buffer size.
char* stdPath_AddSlash(char* directory, const char* name, int size);
char* stdPath_Join(char* buffer, int size, const char* directory, const char* name);
char* stdPath_Concat(char* buffer, int size, const char* first, const char* second,
                     const char* third);

// 1 when a name that came from data may become part of a path: 1 to
// maxLength characters, no folder separator ("\" or "/"), no drive colon,
// not "." or "..", no control characters.
int stdPath_IsPlainName(const char* name, int maxLength);
