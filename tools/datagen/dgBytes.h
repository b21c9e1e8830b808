// Little-endian byte building and file output for the data writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dg {

class Bytes {
public:
    Bytes& u8(uint8_t v) {
        buf_.push_back((char)v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8((uint8_t)v).u8((uint8_t)(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16((uint16_t)v).u16((uint16_t)(v >> 16)); }
    Bytes& i16(int16_t v) { return u16((uint16_t)v); }
    Bytes& i32(int32_t v) { return u32((uint32_t)v); }
    Bytes& f32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& raw(std::string_view bytes) {
        buf_.append(bytes.data(), bytes.size());
        return *this;
    }
    Bytes& raw(const void* data, size_t size) {
        buf_.append(static_cast<const char*>(data), size);
        return *this;
    }
    // A fixed-size text field: the text cut to size - 1 bytes, zero-padded.
    Bytes& text(std::string_view s, size_t size) {
        size_t n = s.size() < size ? s.size() : (size ? size - 1 : 0);
        buf_.append(s.data(), n);
        buf_.append(size - n, '\0');
        return *this;
    }
    Bytes& zeros(size_t n) {
        buf_.append(n, '\0');
        return *this;
    }
    // Overwrites a 32-bit value at an earlier offset (sizes and offsets known
    // only later).
    void patch32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) buf_[offset + i] = (char)(v >> (8 * i));
    }
    size_t size() const { return buf_.size(); }
    const std::string& str() const { return buf_; }
    std::string take() { return std::move(buf_); }

private:
    std::string buf_;
};

// Writes bytes to a file, creating missing parent folders. 1 on success.
int writeFile(const std::string& path, std::string_view bytes);

} // namespace dg
