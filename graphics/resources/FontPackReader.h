#pragma once

#include "graphics/resources/ByteReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// One font of a font pack, ready for GraphicsAPI::registerFont (from an image file).
struct FontPackRecord {
    std::string name;
    int32_t flags = 0; // the record's flags combined with the caller's
    bool newForm = false;
    // New form: one entry per glyph in each list. Old form: 158 x positions and widths for the fixed
    // character set; no y positions, heights or characters.
    std::vector<int32_t> xPositions, yPositions, widths, heights;
    std::string characters;
    int32_t fontHeight = 0;
    int32_t reserved = 0;
    const uint8_t* image = nullptr; // a usable BMP file inside the pack's bytes
    int32_t imageSize = 0;
};

// Reads the font pack "Fonts.dat": records up to the end of the bytes, each a NUL-terminated name (at most
// 49999 characters), the image size (i32), a flags byte (0x20 selects the new form), then the glyph tables
// of its form and the image, a BMP file. Integers are 32-bit little-endian.
//
// The pack is outside input. Every size and count is checked against the bytes left before it is used; a
// record whose end cannot be found (truncated, negative size or count) stops the reading, and one that can
// be stepped over but holds nonsense (an image that is not a usable 24- or 32-bit BMP with its pixels
// inside the record, a negative glyph position or size) is skipped. Digit widths are made equal, as fonts
// with tabular figures need.
//
// Holds no copy: the records point into the bytes, valid while they are. Any thread.
class FontPackReader {
public:
    static constexpr int32_t kNewFormFlag = 0x20;

    enum class Step {
        record,  // the next font, read and checked
        skipped, // a malformed record stepped over; nothing to register
        end,     // all bytes read
        broken,  // a malformed record whose end cannot be found; nothing more is read
    };

    FontPackReader(const uint8_t* bytes, int32_t length, int32_t callerFlags);
    Step next(FontPackRecord& record);

    // The font height and reserved value of an old-form font: the BMP height (i32 at byte 22) for both
    // when the image has at least 31 bytes, else 0 and 10.
    static void fixedSetHeights(const uint8_t* image, int32_t imageSize, int32_t& fontHeight,
                                int32_t& reserved);
    // Gives every glyph of a digit '0'..'9' (the first glyph of each, found with accent folding) the
    // widest width among them, at least minimumWidest.
    static void equaliseDigitWidths(std::vector<int32_t>& widths, const char* characters, int32_t count,
                                    int32_t minimumWidest);
    // A usable BMP whose packed pixel rows lie inside the image bytes.
    static bool isUsableImage(const uint8_t* image, int32_t imageSize);

private:
    ByteReader reader;
    int32_t callerFlags;
    bool stopped = false;
};

} // namespace TESK
