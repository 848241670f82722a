#pragma once

// Image and pack files built byte by byte for the resource tests: BMP files, PNG files (stored deflate
// blocks with their own CRC-32 and Adler-32, so no encoder is trusted), font pack and bitmap pack records.

#include <array>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace TESK {
namespace bytes {

using Bytes = std::vector<uint8_t>;

inline void le32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
inline void be32(Bytes& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}
inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
inline void text(Bytes& out, const std::string& value) {
    out.insert(out.end(), value.begin(), value.end());
    out.push_back(0);
}

// Colour of pixel (x, y), rows counted from the top: red, green, blue, alpha.
using PixelFunction = std::function<std::array<uint8_t, 4>(int x, int y)>;

// A distinct colour per pixel, so order and channel mistakes show.
inline std::array<uint8_t, 4> patternPixel(int x, int y) {
    return {uint8_t(10 + x), uint8_t(100 + y), uint8_t(200 + x + y), uint8_t(50 + 10 * x + y)};
}

// A BMP file: 54-byte header, rows bottom-up in blue-green-red(-alpha) order, each padded to 4 bytes when
// padded is true.
inline Bytes bmp(int width, int height, int bitsPerPixel, const PixelFunction& pixel = patternPixel,
                 bool padded = true) {
    const int bpp = bitsPerPixel / 8;
    const int rowBytes = width * bpp;
    const int stride = padded ? (rowBytes + 3) / 4 * 4 : rowBytes;
    Bytes out{'B', 'M'};
    le32(out, uint32_t(54 + stride * height));
    le32(out, 0);
    le32(out, 54);
    le32(out, 40);
    le32(out, uint32_t(width));
    le32(out, uint32_t(height));
    out.push_back(1);
    out.push_back(0);
    out.push_back(uint8_t(bitsPerPixel));
    out.push_back(uint8_t(bitsPerPixel >> 8));
    for (int i = 0; i < 6; ++i) le32(out, 0);
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> c = pixel(x, row);
            out.push_back(c[2]);
            out.push_back(c[1]);
            out.push_back(c[0]);
            if (bpp == 4) out.push_back(c[3]);
        }
        for (int i = rowBytes; i < stride; ++i) out.push_back(0);
    }
    return out;
}

// The same pixels as decoded: rows from the top, red first, 3 or 4 bytes per pixel.
inline Bytes rgbRows(int width, int height, int bytesPerPixel, const PixelFunction& pixel = patternPixel) {
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> c = pixel(x, y);
            out.insert(out.end(), c.begin(), c.begin() + bytesPerPixel);
        }
    return out;
}

inline uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void pngChunk(Bytes& out, const char* type, const Bytes& data) {
    be32(out, uint32_t(data.size()));
    Bytes typed(type, type + 4);
    append(typed, data);
    append(out, typed);
    be32(out, crc32(typed.data(), typed.size()));
}

// A PNG of 8-bit RGBA (colourType 6) or RGB (colourType 2) pixels. The header may claim other dimensions
// than the pixels hold (claimedWidth / claimedHeight > 0).
inline Bytes png(int width, int height, int colourType, const PixelFunction& pixel = patternPixel,
                 uint32_t claimedWidth = 0, uint32_t claimedHeight = 0) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    be32(header, claimedWidth > 0 ? claimedWidth : uint32_t(width));
    be32(header, claimedHeight > 0 ? claimedHeight : uint32_t(height));
    header.insert(header.end(), {8, uint8_t(colourType), 0, 0, 0});
    pngChunk(out, "IHDR", header);

    Bytes raw;
    const int channels = colourType == 6 ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> c = pixel(x, y);
            raw.insert(raw.end(), c.begin(), c.begin() + channels);
        }
    }
    Bytes zlib{0x78, 0x01};
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(uint8_t(length));
        zlib.push_back(uint8_t(length >> 8));
        zlib.push_back(uint8_t(~length));
        zlib.push_back(uint8_t(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + long(at), raw.begin() + long(at + length));
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t value : raw) {
        a = (a + value) % 65521;
        b = (b + a) % 65521;
    }
    be32(zlib, b << 16 | a);
    pngChunk(out, "IDAT", zlib);
    pngChunk(out, "IEND", {});
    return out;
}

// A font pack record of the new form.
inline Bytes newFontRecord(const std::string& name, uint8_t flags, const std::vector<int32_t>& xs,
                           const std::vector<int32_t>& ys, const std::vector<int32_t>& widths,
                           const std::vector<int32_t>& heights, const std::string& characters,
                           int32_t fontHeight, int32_t reserved, const Bytes& image) {
    Bytes out;
    text(out, name);
    le32(out, uint32_t(image.size()));
    out.push_back(flags | 0x20);
    le32(out, uint32_t(characters.size()));
    le32(out, uint32_t(fontHeight));
    le32(out, uint32_t(reserved));
    for (const std::vector<int32_t>* list : {&xs, &ys, &widths, &heights})
        for (int32_t value : *list) le32(out, uint32_t(value));
    out.insert(out.end(), characters.begin(), characters.end());
    append(out, image);
    return out;
}

// A font pack record of the old form: 158 x positions and widths.
inline Bytes oldFontRecord(const std::string& name, uint8_t flags, const std::vector<int32_t>& xs,
                           const std::vector<int32_t>& widths, const Bytes& image) {
    Bytes out;
    text(out, name);
    le32(out, uint32_t(image.size()));
    out.push_back(flags);
    for (int32_t value : xs) le32(out, uint32_t(value));
    for (int32_t value : widths) le32(out, uint32_t(value));
    append(out, image);
    return out;
}

// A bitmap pack record: raw pixels (with width, height and bytes per pixel) or encoded data.
inline Bytes rawBitmapRecord(const std::string& name, uint8_t flags, int32_t width, int32_t height,
                             int32_t bytesPerPixel, const Bytes& data) {
    Bytes out;
    text(out, name);
    le32(out, uint32_t(data.size()));
    out.push_back(flags | 0x10);
    le32(out, uint32_t(width));
    le32(out, uint32_t(height));
    le32(out, uint32_t(bytesPerPixel));
    append(out, data);
    return out;
}
inline Bytes encodedBitmapRecord(const std::string& name, uint8_t flags, const Bytes& data) {
    Bytes out;
    text(out, name);
    le32(out, uint32_t(data.size()));
    out.push_back(flags);
    append(out, data);
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) append(out, part);
    return out;
}

} // namespace bytes
} // namespace TESK
