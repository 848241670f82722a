// Bitmap packs on arbitrary bytes, read as they are and with every record taken as raw pixels: the reader
// must stay inside the bytes, end on every input and register only pixels that lie inside their record.

#include "fuzz/CheckingGraphics.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TESK::CheckingGraphics::sendLogNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > size_t(std::numeric_limits<int32_t>::max())) return 0;
    TESK::CheckingGraphics graphics;
    graphics.parseBitmapPack(data, static_cast<int32_t>(size), 0);
    graphics.parseBitmapPack(data, static_cast<int32_t>(size), 0x10);
    return 0;
}
