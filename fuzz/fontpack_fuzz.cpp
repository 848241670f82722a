// The font pack "Fonts.dat" on arbitrary bytes, read as it is and with every record taken as the new
// form: the reader must stay inside the bytes, end on every input and hand the backends only whole images
// and glyph lists of the stated length.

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
    graphics.parseFontPack(data, static_cast<int32_t>(size), 0);
    graphics.parseFontPack(data, static_cast<int32_t>(size), 0x20);
    return 0;
}
