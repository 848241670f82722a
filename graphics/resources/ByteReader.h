#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace TESK {

// A read position inside bytes that came from outside (a pack file): every read first checks that what it
// wants lies before the end, fails without moving otherwise, and never reads past it. Integers are
// little-endian. Holds no copy: valid while the bytes are. Any thread.
class ByteReader {
public:
    ByteReader(const uint8_t* bytes, int64_t length)
        : bytes(bytes), length(bytes != nullptr && length > 0 ? length : 0) {}

    int64_t position() const { return offset; }
    int64_t remaining() const { return length - offset; }
    bool atEnd() const { return offset >= length; }

    bool readByte(uint8_t& value) {
        if (remaining() < 1) return false;
        value = bytes[offset++];
        return true;
    }
    bool readInt32(int32_t& value) {
        if (remaining() < 4) return false;
        const uint8_t* p = bytes + offset;
        value = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                     uint32_t(p[3]) << 24);
        offset += 4;
        return true;
    }
    // count little-endian int32 values; fails for a negative count or one that does not fit.
    bool readInt32Array(int64_t count, std::vector<int32_t>& values) {
        if (count < 0 || count > remaining() / 4) return false;
        values.resize(static_cast<size_t>(count));
        for (int32_t& value : values) readInt32(value);
        return true;
    }
    // A NUL-terminated text of at most maxCharacters characters (the NUL is read too, not stored).
    bool readText(std::string& text, int64_t maxCharacters) {
        const int64_t window = remaining() < maxCharacters + 1 ? remaining() : maxCharacters + 1;
        if (window <= 0) return false;
        const void* nul = std::memchr(bytes + offset, 0, static_cast<size_t>(window));
        if (nul == nullptr) return false;
        const int64_t count = static_cast<const uint8_t*>(nul) - (bytes + offset);
        text.assign(reinterpret_cast<const char*>(bytes + offset), static_cast<size_t>(count));
        offset += count + 1;
        return true;
    }
    // Points start at the next count bytes and moves past them; fails for a negative count or one that
    // does not fit.
    bool readBytes(int64_t count, const uint8_t*& start) {
        if (count < 0 || count > remaining()) return false;
        start = bytes + offset;
        offset += count;
        return true;
    }

private:
    const uint8_t* bytes;
    int64_t length;
    int64_t offset = 0;
};

} // namespace TESK
