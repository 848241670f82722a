// Image bytes (BMP, and PNG through LodePNG) on arbitrary input: the decoder must refuse or deliver exactly
// width x height x bytes per pixel, never read outside the input nor allocate for dimensions beyond the
// limits. A decoded RGBA image also goes through the glyph detection with numbers taken from the input.

#include "fuzz/CheckingGraphics.h"
#include "graphics/FontRegistration.h"
#include "graphics/resources/BitmapLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TESK::CheckingGraphics::sendLogNowhere();
    return 0;
}

namespace {

// A small number from the input's last bytes, from -4 to 27, so the detection sees awkward values too.
int32_t smallNumber(const std::uint8_t* data, std::size_t size, std::size_t fromEnd) {
    return size > fromEnd ? int32_t(data[size - 1 - fromEnd] % 32) - 4 : 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > size_t(std::numeric_limits<int32_t>::max())) return 0;
    TESK::BitmapLoader image;
    const bool loaded = image.loadFromMemory(data, static_cast<int32_t>(size));
    if (loaded != !image.isEmpty()) std::abort();
    if (loaded && int64_t(image.width) * image.height * image.bytesPerPixel != image.byteSize()) std::abort();

    TESK::CheckingGraphics graphics;
    graphics.decodeBitmap("image", data, static_cast<int32_t>(size), 0);
    if (loaded && image.bytesPerPixel == 4 && int64_t(image.width) * image.height <= 65536) {
        TESK::detectGlyphBoxes(graphics, "font", image.pixels.data(), image.width, image.height, "0123abc",
                               smallNumber(data, size, 0), smallNumber(data, size, 1),
                               smallNumber(data, size, 2), smallNumber(data, size, 3),
                               smallNumber(data, size, 4), 9);
    }
    return 0;
}
