#pragma once

#include "graphics/resources/ByteReader.h"

#include <cstdint>
#include <string>

namespace TESK {

// One bitmap of a bitmap pack.
struct BitmapPackRecord {
    std::string name;
    int32_t flags = 0; // the record's flags combined with the caller's
    bool raw = false;
    // Raw records only: the data holds width x height x bytesPerPixel bytes (at least) of pixels, rows from
    // the top.
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    const uint8_t* data = nullptr; // inside the pack's bytes; an encoded image (PNG or BMP) unless raw
    int32_t size = 0;
};

// Reads a bitmap pack: records up to the end of the bytes, each a NUL-terminated name (at most 49999
// characters), the data size (i32), a flags byte (0x10 selects raw pixels), for raw pixels the width,
// height and bytes per pixel (i32 each), then the data. Integers are 32-bit little-endian.
//
// The pack is outside input. A record whose end cannot be found (truncated, negative size) stops the
// reading; a raw record whose pixels do not fit its data, whose dimensions are outside the image limits or
// whose pixels are not 3 or 4 bytes wide (what every backend can take) is skipped. Encoded data is checked
// by its decoder.
//
// Holds no copy: the records point into the bytes, valid while they are. Any thread.
class BitmapPackReader {
public:
    static constexpr int32_t kRawFlag = 0x10;

    enum class Step { record, skipped, end, broken }; // as for FontPackReader

    BitmapPackReader(const uint8_t* bytes, int32_t length, int32_t callerFlags);
    Step next(BitmapPackRecord& record);

private:
    ByteReader reader;
    int32_t callerFlags;
    bool stopped = false;
};

} // namespace TESK
