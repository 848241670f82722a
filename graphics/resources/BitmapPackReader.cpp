/*
 * Reads one record per next() call. A record that cannot be fully read stops every later call,
 * while a raw record with bad pixel fields is skipped and reading goes on.
 */
#include "graphics/resources/BitmapPackReader.h"

#include "graphics/resources/ImageLimits.h"

namespace TESK {

namespace {
constexpr int64_t kMaxNameCharacters = 49999;
}

BitmapPackReader::BitmapPackReader(const uint8_t* bytes, int32_t length, int32_t callerFlags)
    : reader(bytes, length), callerFlags(callerFlags) {}

BitmapPackReader::Step BitmapPackReader::next(BitmapPackRecord& record) {
    if (stopped || reader.atEnd()) return Step::end;
    record = BitmapPackRecord();
    // Cleared only once the data is read, so any early return leaves the reader stopped.
    stopped = true; // until the record's end is found

    uint8_t recordFlags = 0;
    if (!reader.readText(record.name, kMaxNameCharacters) || !reader.readInt32(record.size) ||
        !reader.readByte(recordFlags))
        return Step::broken;
    // The caller's flags are ORed in, so a caller passing 0x10 makes every record raw.
    record.flags = int32_t(recordFlags) | callerFlags;
    record.raw = (record.flags & kRawFlag) != 0;
    if (record.raw && (!reader.readInt32(record.width) || !reader.readInt32(record.height) ||
                       !reader.readInt32(record.bytesPerPixel)))
        return Step::broken;
    if (!reader.readBytes(record.size, record.data)) return Step::broken;
    stopped = false;

    // Skipped after its bytes are consumed, so the next call starts at the following record.
    if (record.raw && (!imageSizeAllowed(record.width, record.height) ||
                       (record.bytesPerPixel != 3 && record.bytesPerPixel != 4) ||
                       int64_t(record.width) * record.height * record.bytesPerPixel > record.size))
        return Step::skipped;
    return Step::record;
}

} // namespace TESK
