/*
 * Keeps one open key of named, typed values in a settings file. Opening fixes the file's path and
 * settles the version; after that each read parses the whole file afresh, and each write loads it,
 * changes one value and replaces it. The public readers and writers are thin layers over readValue
 * and writeValue, with numbers passing through read4 and write4 as four little-endian bytes. What
 * stays in memory is the key, the path and a few flags, so closing has nothing to flush. While no
 * key is open, writers give 0 and readers fall back to their defaults.
 */
#include "General/stdRegistry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "General/stdBinReader.h"
#include "General/stdPlatform.h"

// The settings file stands in for the system's registry, so like the host
// layer it keeps its bookkeeping on the C heap and reads and writes the file
// directly, never through the host file entries (which the resource manager
// points at its search paths).

namespace {

constexpr char kMagic[4] = {'O', 'R', 'V', 'S'};
constexpr uint32_t kFormat = 1;
// Checked before the file is read, so its size cannot ask for an unbounded buffer.
constexpr size_t kMaxFileSize = 8u << 20;
constexpr size_t kMaxVersionBytes = 128;

// One stored setting. Names compare without regard to case; data holds raw bytes, zeros included,
// and its size is the value's length.
struct Value {
    std::string name;
    uint32_t type;
    std::string data;
};

std::string g_folderOverride;
bool g_hasOverride = false;
bool g_open = false;
int g_root = 0;
// Kept beside the path so that a change of folder can rebuild the file name while the key is open.
std::string g_keyPath;
std::string g_filePath;
// A folder that cannot be written is said once, not at every setting.
bool g_warned = false;

// Picks the override first, then an absolute XDG_CONFIG_HOME, then HOME. A relative
// XDG_CONFIG_HOME is passed over, as the XDG convention asks. An empty result means there is no
// place for settings, and callers must test for it before joining a file name.
std::string settingsFolder() {
    if (g_hasOverride) return g_folderOverride;
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/orvane";
    const char* home = getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.config/orvane";
    return std::string();
}

// The key path made into one file name.
std::string fileNameFor(const std::string& keyPath) {
    std::string name;
    for (char c : keyPath) {
        // Letters are tested by range rather than with isalnum, so the locale has no say in the
        // file name. Separators become underscores: "Software\My Game" gives
        // "Software_My_Game.settings".
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '-';
        name += plain ? c : '_';
    }
    // Prevents a hidden file and a name that is nothing but the suffix.
    if (name.empty() || name[0] == '.') name.insert(0, "_");
    return name + ".settings";
}

// Creates each missing folder from the top down. For "/a/b" it tries "/a" and then "/a/b";
// starting at index 1 steps over the leading slash, which would give an empty name.
bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        // New folders are open to their owner only. One that exists already is fine.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    // EEXIST is also what a plain file of that name gives, so the last part is checked to be a
    // folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Says, once, that nothing set in the game will be kept. `error` is the
// errno of the failure.
void warnNotWritable(int error) {
    if (g_warned) return;
    g_warned = true;
    const std::string folder = settingsFolder();
    if (stdPlatform_pHS && stdPlatform_pHS->printWarning)
        STD_WARNING("The settings folder '%s' cannot be written (%s): settings changed now are "
                    "not kept.\n",
                    folder.c_str(), strerror(error));
}

// Appends the low byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += (char)(v >> (8 * i));
}

// The pointer leads into the vector and holds only until values are added or removed.
Value* findValue(std::vector<Value>& values, const char* name) {
    for (Value& v : values)
        if (strcasecmp(v.name.c_str(), name) == 0) return &v;
    return nullptr;
}

// Checks every field against what the file holds. Gives false for a damaged
// file, with the reason.
bool parseSettings(const std::string& bytes, std::vector<Value>* out, const char** why) {
    out->clear();
    tBinReader r;
    stdBinReader_InitMemory(&r, bytes.data(), bytes.size());
    char magic[4];
    uint32_t format = 0, count = 0;
    if (!stdBinReader_Bytes(&r, magic, 4) || !stdBinReader_U32(&r, &format) ||
        !stdBinReader_U32(&r, &count) || memcmp(magic, kMagic, 4) != 0) {
        *why = "bad signature";
        return false;
    }
    if (format != kFormat) {
        *why = "unknown format";
        return false;
    }
    if (count > STDREGISTRY_MAX_VALUES) {
        *why = "too many values";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t nameLen;
        if (!stdBinReader_U16(&r, &nameLen)) {
            *why = "cut short";
            return false;
        }
        // The 8 covers the type and the data length after the name. With all of it known to be
        // there, the three reads below need no checks of their own.
        if (nameLen < 1 || nameLen > STDREGISTRY_MAX_NAME ||
            !stdBinReader_Fits(&r, (int64_t)nameLen + 8, 1)) {
            *why = "bad value name";
            return false;
        }
        Value v;
        v.name.resize(nameLen);
        uint32_t dataLen = 0;
        stdBinReader_Bytes(&r, v.name.data(), nameLen);
        stdBinReader_U32(&r, &v.type);
        stdBinReader_U32(&r, &dataLen);
        // Lookups compare C strings, so a name with a zero inside would be matched by its first
        // part alone.
        if (v.name.find('\0') != std::string::npos) {
            *why = "bad value name";
            return false;
        }
        if (v.type != STDREGISTRY_STRING && v.type != STDREGISTRY_BINARY) {
            *why = "unknown value type";
            return false;
        }
        // Tested before the resize, so a damaged length cannot ask for more than the file holds.
        if (dataLen > STDREGISTRY_MAX_DATA || !stdBinReader_Fits(&r, dataLen, 1)) {
            *why = "bad value length";
            return false;
        }
        v.data.resize(dataLen);
        stdBinReader_Bytes(&r, v.data.data(), dataLen);
        // Two names that differ only in case count as the same one, since a lookup could reach
        // just the first.
        if (findValue(*out, v.name.c_str())) {
            *why = "a value twice";
            return false;
        }
        out->push_back(std::move(v));
    }
    if (stdBinReader_Left(&r) != 0) {
        *why = "bytes after the last value";
        return false;
    }
    return true;
}

// Writes the layout that parseSettings reads; a change to either needs the same change in the
// other, and a new kFormat. Two bytes are enough for the name length because writeValue limits it
// to 255.
std::string serialize(const std::vector<Value>& values) {
    std::string s(kMagic, 4);
    put32(s, kFormat);
    put32(s, (uint32_t)values.size());
    for (const Value& v : values) {
        s += (char)(v.name.size() & 0xFF);
        s += (char)(v.name.size() >> 8);
        s += v.name;
        put32(s, v.type);
        put32(s, (uint32_t)v.data.size());
        s += v.data;
    }
    return s;
}

enum class Load { Missing, Loaded, Damaged };

// Reads the key's file. A damaged file is reported and reads as empty.
Load loadValues(std::vector<Value>* values) {
    values->clear();
    if (g_filePath.empty()) return Load::Missing;
    int fd = open(g_filePath.c_str(), O_RDONLY | O_CLOEXEC);
    // Any failure to open counts as a missing file and is not reported.
    if (fd < 0) return Load::Missing;
    std::string bytes;
    struct stat st;
    // A folder can be opened for reading too, so the file type is checked along with the size.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (size_t)st.st_size <= kMaxFileSize;
    if (ok) {
        bytes.resize((size_t)st.st_size);
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = read(fd, &bytes[got], bytes.size() - got);
            if (n <= 0) break;
            got += (size_t)n;
        }
        // The file may have shrunk since fstat; what was really read goes to the parser, which
        // rejects a cut one.
        bytes.resize(got);
    }
    close(fd);
    // The reason reported when the check above fails; parseSettings puts its own in its place.
    const char* why = "too large or unreadable";
    if (!ok || !parseSettings(bytes, values, &why)) {
        STD_ERROR("Settings file '%s' is damaged (%s); its values are ignored.\n",
                  g_filePath.c_str(), why);
        // The parser may have stored some values before it met the damage.
        values->clear();
        return Load::Damaged;
    }
    return Load::Loaded;
}

// Replaces the file in one step: a reader sees the old or the new values,
// never half of them.
bool saveValues(const std::vector<Value>& values) {
    if (g_filePath.empty()) return false;
    std::string bytes = serialize(values);
    // The temporary file sits beside the real one because a rename is atomic only within one file
    // system. mkstemp needs the six X's at the very end and replaces them in place.
    std::string temp = g_filePath + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        warnNotWritable(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    // The data is forced to disk before the rename, or a crash could leave the new name on a file
    // without its contents.
    bool ok = done == bytes.size() && fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), g_filePath.c_str()) == 0;
    if (!ok) {
        warnNotWritable(errno ? errno : EIO);
        unlink(temp.c_str());
    }
    return ok;
}

// Adds or replaces one value and saves the whole key. Gives 0 without touching the file when no
// key is open, when the name is empty or too long, or when the data is too large.
int writeValue(const char* name, uint32_t type, const void* data, size_t size) {
    if (!g_open || !name || !*name || strlen(name) > STDREGISTRY_MAX_NAME ||
        size > STDREGISTRY_MAX_DATA || (size && !data))
        return 0;
    if (!makeFolders(settingsFolder())) {
        warnNotWritable(errno);
        return 0;
    }
    std::vector<Value> values;
    // The result is not needed: a missing or damaged file leaves the list empty, and the save then
    // starts the key again with this one value.
    loadValues(&values);
    Value* v = findValue(values, name);
    if (!v) {
        if (values.size() >= STDREGISTRY_MAX_VALUES) return 0;
        values.push_back(Value{name, type, std::string()});
        v = &values.back();
    }
    // The type is replaced with the data, so a name can change from binary to string.
    v->type = type;
    v->data.assign(static_cast<const char*>(data), size);
    return saveValues(values) ? 1 : 0;
}

// The value when it exists with that type; null otherwise.
bool readValue(const char* name, uint32_t type, Value* out) {
    if (!g_open || !name) return false;
    std::vector<Value> values;
    if (loadValues(&values) != Load::Loaded) return false;
    Value* v = findValue(values, name);
    if (!v || v->type != type) return false;
    *out = std::move(*v);
    return true;
}

// Leaves *bits alone unless the value is binary and exactly 4 bytes long.
bool read4(const char* name, uint32_t* bits) {
    Value v;
    if (!readValue(name, STDREGISTRY_BINARY, &v) || v.data.size() != 4) return false;
    *bits = stdBinReader_Le32(reinterpret_cast<const uint8_t*>(v.data.data()));
    return true;
}

int write4(const char* name, uint32_t bits) {
    std::string b;
    put32(b, bits);
    return writeValue(name, STDREGISTRY_BINARY, b.data(), b.size());
}

} // namespace

// Also allows one new warning, since the new folder may fail for its own reasons. With a key open,
// only the path moves; no file is created and the version is not compared until the next open.
void stdRegistry_SetFolder(const char* folder) {
    g_warned = false;
    g_hasOverride = folder != nullptr;
    g_folderOverride = folder ? folder : "";
    if (g_open) {
        std::string dir = settingsFolder();
        g_filePath = dir.empty() ? std::string() : dir + "/" + fileNameFor(g_keyPath);
    }
}

// The pointer leads into the stored path, so a later open or change of folder may invalidate it.
const char* stdRegistry_GetFilePath() {
    return g_open ? g_filePath.c_str() : "";
}

void stdRegistry_Open(int root, const char* keyPath, const char* version) {
    g_root = root;
    g_keyPath = keyPath ? keyPath : "";
    g_open = true;
    std::string dir = settingsFolder();
    g_filePath = dir.empty() ? std::string() : dir + "/" + fileNameFor(g_keyPath);
    if (!makeFolders(dir)) {
        warnNotWritable(errno); // no key: reads give their defaults
        return;
    }
    std::vector<Value> values;
    loadValues(&values);
    const char* wanted = version ? version : "";
    if (Value* v = findValue(values, "Version")) {
        // A version of another build drops everything it wrote.
        if (v->data.size() <= kMaxVersionBytes) {
            std::string have(v->data.c_str()); // up to an embedded zero
            // "1.0A" and "1.0a" count as equal and keep the values. A file without a "Version"
            // keeps them too and just gains one.
            if (strcasecmp(have.c_str(), wanted) != 0) values.clear();
        }
    }
    Value* v = findValue(values, "Version");
    if (!v) {
        values.push_back(Value{"Version", STDREGISTRY_STRING, std::string()});
        v = &values.back();
    }
    v->type = STDREGISTRY_STRING;
    v->data = wanted;
    // Saved even when nothing changed, which is what creates a missing file.
    saveValues(values);
}

void stdRegistry_Close() {
    g_open = false;
}

int stdRegistry_WriteInt(const char* name, int32_t value) {
    return write4(name, (uint32_t)value);
}

int stdRegistry_WriteFloat(const char* name, float value) {
    uint32_t bits;
    // Copies the bit pattern, so the exact float comes back. Integers and floats are stored alike,
    // and the caller must read each with the matching function.
    memcpy(&bits, &value, 4);
    return write4(name, bits);
}

int stdRegistry_WriteBool(const char* name, int32_t value) {
    return write4(name, (uint32_t)value);
}

int32_t stdRegistry_ReadInt(const char* name, int32_t defaultValue) {
    uint32_t bits;
    return read4(name, &bits) ? (int32_t)bits : defaultValue;
}

float stdRegistry_ReadFloat(const char* name, float defaultValue) {
    uint32_t bits;
    if (!read4(name, &bits)) return defaultValue;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// Gives back the stored number as it is, not reduced to 0 or 1.
int32_t stdRegistry_ReadBool(const char* name, int32_t defaultValue) {
    return stdRegistry_ReadInt(name, defaultValue);
}

int stdRegistry_WriteBytes(const char* name, const void* data, size_t size) {
    return writeValue(name, STDREGISTRY_BINARY, data, size);
}

// The real length is not told: a shorter value fills only the front of the buffer and leaves the
// rest as it was.
int stdRegistry_ReadBytes(const char* name, void* buffer, size_t size) {
    Value v;
    if (!buffer || !readValue(name, STDREGISTRY_BINARY, &v) || v.data.size() > size) return 0;
    memcpy(buffer, v.data.data(), v.data.size());
    return 1;
}

int stdRegistry_WriteString(const char* name, const char* text) {
    if (!text) return 0;
    return writeValue(name, STDREGISTRY_STRING, text, strlen(text));
}

int stdRegistry_ReadString(const char* name, char* buffer, size_t size, const char* defaultText) {
    if (!buffer || size == 0) return 0;
    Value v;
    // The size must be strictly smaller to leave room for the terminator: a buffer of 8 takes 7
    // characters. A longer text is not cut but gives way to the default.
    if (readValue(name, STDREGISTRY_STRING, &v) && v.data.size() < size) {
        memcpy(buffer, v.data.data(), v.data.size());
        buffer[v.data.size()] = 0;
        return 1;
    }
    // Without a default the buffer is left untouched, so callers passing null must go by the
    // result.
    if (defaultText) {
        size_t n = strnlen(defaultText, size - 1);
        memcpy(buffer, defaultText, n);
        buffer[n] = 0;
    }
    return 0;
}
