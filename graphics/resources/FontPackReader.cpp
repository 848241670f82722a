/*
 * Walks a font pack one record at a time, checking every size against the bytes left, and fills a
 * FontPackRecord whose tables are copied but whose image points into the pack. next reads the
 * record's header, then the glyph tables of its form, then the image. Only once the image has been
 * stepped over does it clear the stop flag, so a record cut short ends the walk, while a complete
 * record with bad contents is only skipped. Old-form records take their characters from the fixed
 * set and their heights from the BMP header.
 */
#include "graphics/resources/FontPackReader.h"

#include "core/hash/GlobalTables.h"
#include "graphics/resources/BmpHeader.h"
#include "graphics/resources/FixedCharacterSet.h"

namespace TESK {

namespace {

// With the NUL after it, readText searches at most 50000 bytes for the end of the name.
constexpr int64_t kMaxNameCharacters = 49999;
// Per glyph of the new form: four int32 values and one character.
constexpr int64_t kNewFormBytesPerGlyph = 17;

bool allNonNegative(const std::vector<int32_t>& values) {
    for (int32_t value : values)
        if (value < 0) return false;
    return true;
}

} // namespace

// ByteReader turns a negative length into an empty reader, so next then returns end at once.
FontPackReader::FontPackReader(const uint8_t* bytes, int32_t length, int32_t callerFlags)
    : reader(bytes, length), callerFlags(callerFlags) {}

void FontPackReader::fixedSetHeights(const uint8_t* image, int32_t imageSize, int32_t& fontHeight,
                                     int32_t& reserved) {
    // Reads the BMP height field at bytes 22..25 directly as little-endian, without BmpHeader; the
    // only check is that the image has at least 31 bytes.
    if (image != nullptr && imageSize >= 31) {
        fontHeight = static_cast<int32_t>(uint32_t(image[22]) | uint32_t(image[23]) << 8 |
                                          uint32_t(image[24]) << 16 | uint32_t(image[25]) << 24);
        reserved = fontHeight;
    } else {
        fontHeight = 0;
        reserved = 10;
    }
}

void FontPackReader::equaliseDigitWidths(std::vector<int32_t>& widths, const char* characters, int32_t count,
                                         int32_t minimumWidest) {
    static const char digits[] = "0123456789";
    int32_t widest = minimumWidest;
    for (int d = 0; d < 10; ++d) {
        // A negative index means the digit is absent; indices past the widths list are ignored.
        // Two passes: the first finds the widest digit, the second writes it. Widths 5, 7 and 6
        // for '0'..'2' all become 7.
        const int index = findCharFolded(digits[d], count, characters);
        if (index >= 0 && size_t(index) < widths.size() && widths[size_t(index)] > widest)
            widest = widths[size_t(index)];
    }
    for (int d = 0; d < 10; ++d) {
        const int index = findCharFolded(digits[d], count, characters);
        if (index >= 0 && size_t(index) < widths.size()) widths[size_t(index)] = widest;
    }
}

bool FontPackReader::isUsableImage(const uint8_t* image, int32_t imageSize) {
    BmpHeader header;
    return header.read(image, imageSize) && header.packedPixelsFit(imageSize);
}

FontPackReader::Step FontPackReader::next(FontPackRecord& record) {
    // After a broken record stopped stays true, so this and every later call return end.
    if (stopped || reader.atEnd()) return Step::end;
    // Cleared so that no list or pointer from the previous record survives into this one.
    record = FontPackRecord();
    // Set before reading, so each early broken return below leaves the reader stopped.
    stopped = true; // until the record's end is found

    int32_t imageSize = 0;
    uint8_t recordFlags = 0;
    if (!reader.readText(record.name, kMaxNameCharacters) || !reader.readInt32(imageSize) ||
        !reader.readByte(recordFlags) || imageSize < 0)
        return Step::broken;
    // The caller's flags are ORed in, so a caller passing kNewFormFlag makes every record read as
    // the new form.
    record.flags = int32_t(recordFlags) | callerFlags;
    record.newForm = (record.flags & kNewFormFlag) != 0;

    if (record.newForm) {
        int32_t count = 0;
        const uint8_t* characters = nullptr;
        // One bound of 17 bytes per glyph covers the four int32 lists and the characters together,
        // so the five reads below cannot fail and their results go unchecked. With 170 bytes left,
        // count may be at most 10.
        if (!reader.readInt32(count) || !reader.readInt32(record.fontHeight) ||
            !reader.readInt32(record.reserved) || count < 0 ||
            count > reader.remaining() / kNewFormBytesPerGlyph)
            return Step::broken;
        reader.readInt32Array(count, record.xPositions);
        reader.readInt32Array(count, record.yPositions);
        reader.readInt32Array(count, record.widths);
        reader.readInt32Array(count, record.heights);
        reader.readBytes(count, characters);
        record.characters.assign(reinterpret_cast<const char*>(characters), size_t(count));
    } else if (!reader.readInt32Array(kFixedCharacterCount, record.xPositions) ||
               !reader.readInt32Array(kFixedCharacterCount, record.widths)) {
        return Step::broken;
    }
    // The image is the last part of a record, so reaching its end marks where the next record
    // starts.
    if (!reader.readBytes(imageSize, record.image)) return Step::broken;
    record.imageSize = imageSize;
    stopped = false;

    // Empty lists pass these checks, as the y positions and heights of an old-form record do.
    if (!isUsableImage(record.image, imageSize) || !allNonNegative(record.xPositions) ||
        !allNonNegative(record.yPositions) || !allNonNegative(record.widths) ||
        !allNonNegative(record.heights))
        return Step::skipped;

    if (record.newForm) {
        // With a minimum of 1, digits that are present never end up with width 0, even if all of
        // them were 0.
        equaliseDigitWidths(record.widths, record.characters.data(),
                            static_cast<int32_t>(record.characters.size()), 1);
    } else {
        equaliseDigitWidths(record.widths, kFixedCharacterSet.data(), kFixedCharacterCount, 1);
        // Taken only after the image has been checked, so the header bytes it reads lie inside the
        // image.
        fixedSetHeights(record.image, imageSize, record.fontHeight, record.reserved);
    }
    return Step::record;
}

} // namespace TESK
