#include "tools/convert/check/FontImageCheck.h"

#include "graphics/FontRegistration.h"
#include "graphics/GraphicsAPI.h"
#include "graphics/resources/BitmapLoader.h"

#include <array>
#include <string>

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
    const std::string characters = arguments[2].getText();
    if (detectGlyphBoxes(*graphics, font.c_str(), image.pixels.data(), image.width, image.height,
                         characters.c_str(), n[0], n[2], n[3], n[4], n[5], n[6]))
        return std::string();
    // How far off the list is, so nobody counts glyphs by hand; equal counts fail for another reason.
    std::string counts;
    const int32_t glyphs = countDetectedGlyphs(image.pixels.data(), image.width, image.height, n[0], n[2]);
    if (glyphs >= 0 && static_cast<size_t>(glyphs) != characters.size())
        counts = " (found " + std::to_string(glyphs) + " glyph" + (glyphs == 1 ? "" : "s") +
                 ", the line names " + std::to_string(characters.size()) + " character" +
                 (characters.size() == 1 ? "" : "s") + ")";
    return "glyph detection cannot match font image '" + file + "' to its characters '" + characters + "'" +
           counts + unregistered;
}

} // namespace TESK
