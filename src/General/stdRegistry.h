// The settings store: one key of typed values, kept in a file of the user's
// config folder ($XDG_CONFIG_HOME/orvane/, else ~/.config/orvane/).
//
// Every access reads the file, and every write replaces it atomically (a
// temporary file renamed over it), so no state is held between calls. Each
// value keeps its type and byte length: numbers, floats and booleans are
// 4-byte binary values, blocks binary values of their own size, texts string
// values; a reader gives its default unless the value has its type and size.
// When the stored "Version" differs from the one given at open (without
// regard to case), every value is dropped and the key starts again.
//
// File layout (little-endian):
//   "ORVS", format 1 (u32), value count (u32), then per value:
//   name length (u16, 1..255), name bytes, type (u32: 1 string, 3 binary),
//   data length (u32, at most 64 KiB), data bytes (strings without terminator).
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    STDREGISTRY_LOCAL_MACHINE = 0, // roots of the key; all share the one folder
    STDREGISTRY_CURRENT_USER = 1,
    STDREGISTRY_STRING = 1,
    STDREGISTRY_BINARY = 3,
    STDREGISTRY_MAX_NAME = 255,
    STDREGISTRY_MAX_DATA = 65536,
    STDREGISTRY_MAX_VALUES = 4096,
};

// The folder the settings files live in; null goes back to the environment's
// choice. Tests point it at a temporary folder.
void stdRegistry_SetFolder(const char* folder);
// The file that holds the open key, or "" when none is open.
const char* stdRegistry_GetFilePath();

// Keeps the key, creates its file when missing and applies the "Version" rule.
void stdRegistry_Open(int root, const char* keyPath, const char* version);
void stdRegistry_Close();

// Writers give 1, or 0 when the key cannot be written.
int stdRegistry_WriteInt(const char* name, int32_t value);
int stdRegistry_WriteFloat(const char* name, float value);
int stdRegistry_WriteBool(const char* name, int32_t value);
int stdRegistry_WriteBytes(const char* name, const void* data, size_t size);
int stdRegistry_WriteString(const char* name, const char* text);

int32_t stdRegistry_ReadInt(const char* name, int32_t defaultValue);
float stdRegistry_ReadFloat(const char* name, float defaultValue);
int32_t stdRegistry_ReadBool(const char* name, int32_t defaultValue);
// 1 when a binary value of at most `size` bytes was read into the buffer.
int stdRegistry_ReadBytes(const char* name, void* buffer, size_t size);
// 1 when a string value that fits the buffer was read (always terminated).
// Otherwise 0, and the default (when given) is copied, cut to size - 1.
int stdRegistry_ReadString(const char* name, char* buffer, size_t size, const char* defaultText);
