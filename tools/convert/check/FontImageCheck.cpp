#include "tools/convert/check/FontImageCheck.h"

#include "graphics/FontRegistration.h"
#include "graphics/GraphicsAPI.h"
#include "graphics/resources/BitmapLoader.h"

#include <array>

namespace TESK {

std::string fontImageProblem(const TextHolder& path, const std::vector<TextHolder>& arguments) {
    GraphicsAPI* graphics = globalGraphics;
    if (arguments.size() != 10 || graphics == nullptr) return std::string();
    const std::string file = arguments[0].getText(), font = arguments[1].getText();
    const std::string unregistered = ": font '" + font + "' is not registered";
    // The steps of registerFontFromFile, which says only on standard output which of them failed.
    BitmapLoader image;
    if (!image.loadFromFile(path)) return "font image '" + file + "' cannot be decoded" + unregistered;
    if (image.bytesPerPixel != 4)
        return "font image '" + file + "' has no alpha channel (glyphs are found by their alpha)" +
               unregistered;
    // The detection numbers in argument order; the second is read but not used.
    std::array<int32_t, 7> n{};
    for (size_t i = 0; i < n.size(); ++i) n[i] = arguments[3 + i].toInt();
    if (!detectGlyphBoxes(*graphics, font.c_str(), image.pixels.data(), image.width, image.height,
                          arguments[2].getText(), n[0], n[2], n[3], n[4], n[5], n[6]))
        return "glyph detection cannot match font image '" + file + "' to its characters '" +
               arguments[2].getText() + "'" + unregistered;
    return std::string();
}

} // namespace TESK
