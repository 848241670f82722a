// BufferedGraphics: its bitmaps and fonts, and the drawing of bitmaps and text with them. The shapes, the
// transform stack and the sampling they share are in BufferedGraphics.cpp.
#include "core/hash/GlobalTables.h"
#include "engine/instance/PluginInterface.h"
#include "graphics/buffered/BufferedGraphics.h"
#include "graphics/resources/BmpHeader.h"
#include "graphics/resources/FixedCharacterSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace TESK {

namespace {

// Only a null name is rejected; any other string is used as a map key as given.
bool nameUsable(const char* name) {
    return name != nullptr;
}

// Characters of a text up to length, stopping early at a terminator.
int32_t textLength(const char* text, int32_t length) {
    // "abc" followed by a terminator with length 6 counts 3 characters; a zero or negative length
    // counts none.
    if (text == nullptr || length <= 0) return 0;
    return static_cast<int32_t>(strnlen(text, static_cast<size_t>(length)));
}

} // namespace

// Four-byte pixels are copied as they are. With fewer bytes, each pixel's bytes fill the first
// slots and the rest take `fill`: a 3-byte pixel with fill 255 becomes its three bytes plus 255,
// and a 1-byte pixel lands in the first channel only. The caller must hold width x height x
// bytesPerPixel bytes.
std::vector<uint8_t> BufferedGraphics::expandToRGBA(const uint8_t* pixels, int32_t width, int32_t height,
                                                    int32_t bytesPerPixel, uint8_t fill) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> copy;
    if (bytesPerPixel == 4) {
        copy.assign(pixels, pixels + count * 4);
        return copy;
    }
    copy.assign(count * 4, fill);
    const size_t step = static_cast<size_t>(bytesPerPixel);
    for (size_t i = 0; i < count; ++i) std::memcpy(&copy[i * 4], pixels + i * step, step);
    return copy;
}

void BufferedGraphics::registerBitmap(const char* name, const uint8_t* pixels, int32_t byteSize,
                                      int32_t width, int32_t height, int32_t bytesPerPixel, int32_t) {
    // A name already registered keeps its first image; later registrations under it are ignored.
    if (!nameUsable(name) || pixels == nullptr || bitmaps.count(name) > 0) return;
    // More than four bytes a pixel would not fit the slot; fewer pixel bytes than the size claims would
    // read past the caller's image.
    if (width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) return;
    // The product is taken in 64 bits so large sizes cannot wrap: 100 x 50 x 3 = 15000 must not
    // exceed byteSize.
    if (static_cast<int64_t>(width) * height * bytesPerPixel > byteSize) return;
    // The map entry is created only after every check has passed, so a rejected call leaves no
    // empty bitmap.
    SoftwareBitmap& bitmap = bitmaps[name];
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels = expandToRGBA(pixels, width, height, bytesPerPixel, 255);
}

void BufferedGraphics::fillGlyphs(SoftwareFont& font, const int32_t* xPositions, const int32_t* yPositions,
                                  const int32_t* widths, const int32_t* heights, const char* characters,
                                  int32_t count) {
    // Without a character list, count is ignored and kFixedCharacterCount glyphs are read, so
    // every position and width array must hold that many entries.
    const int32_t glyphs = characters != nullptr ? count : kFixedCharacterCount;
    int32_t tallest = 0;
    for (int32_t i = 0; i < glyphs; ++i) {
        font.glyphChar.push_back(characters != nullptr ? characters[i]
                                                       : kFixedCharacterSet[static_cast<size_t>(i)]);
        font.glyphX.push_back(xPositions[i]);
        font.glyphWidth.push_back(widths[i]);
        font.glyphY.push_back(yPositions != nullptr ? yPositions[i] : 0);
        // Without heights, each glyph spans the whole image and the font height is the image
        // height. With heights, the font height is the tallest glyph, or 0 when there are no
        // glyphs.
        font.glyphHeight.push_back(heights != nullptr ? heights[i] : font.imageHeight);
        if (heights != nullptr) tallest = std::max(tallest, heights[i]);
    }
    font.height = heights != nullptr ? tallest : font.imageHeight;
}

void BufferedGraphics::registerFont(const char* name, uint8_t* pixels, int32_t byteSize, int32_t width,
                                    int32_t height, int32_t bytesPerPixel, const int32_t* xPositions,
                                    const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                                    const char* characters, int32_t count, int32_t fontHeight, int32_t,
                                    int32_t) {
    if (!nameUsable(name) || pixels == nullptr || xPositions == nullptr || widths == nullptr) return;
    if (fonts.count(name) > 0 || (characters != nullptr && count < 0)) return;
    if (width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4) return;
    if (static_cast<int64_t>(width) * height * bytesPerPixel > byteSize) return;
    SoftwareFont font;
    font.width = width;
    font.imageHeight = height;
    font.pixels = expandToRGBA(pixels, width, height, bytesPerPixel, 255);
    // lineHeight is what getFontHeight reports; `height`, set by fillGlyphs, bounds drawText's
    // clip test.
    font.lineHeight = fontHeight;
    fillGlyphs(font, xPositions, yPositions, widths, heights, characters, count);
    fonts.emplace(name, std::move(font));
}

void BufferedGraphics::registerFont(const char* name, uint8_t* fileBytes, int32_t size,
                                    const int32_t* xPositions, const int32_t* yPositions,
                                    const int32_t* widths, const int32_t* heights, const char* characters,
                                    int32_t count, int32_t fontHeight, int32_t, int32_t) {
    if (!nameUsable(name) || fileBytes == nullptr || xPositions == nullptr || widths == nullptr) return;
    if (fonts.count(name) > 0 || (characters != nullptr && count < 0)) return;
    BmpHeader header;
    // The header must read, be usable and have its packed pixels inside `size` before any byte
    // after pixelOffset is touched.
    if (!header.read(fileBytes, size) || !header.isUsable() || !header.packedPixelsFit(size)) return;
    const int32_t bytesPerPixel = header.bytesPerPixel();
    // Rows are taken as packed with no padding: 10 pixels of 3 bytes make a 30-byte row.
    const size_t rowBytes = static_cast<size_t>(header.width) * static_cast<size_t>(bytesPerPixel);
    uint8_t* data = fileBytes + header.pixelOffset;
    // In the caller's bytes, as the font pack's readers expect: blue-green-red to red-green-blue, and the
    // bottom-up rows turned top-down.
    const size_t pixelCount = static_cast<size_t>(header.width) * static_cast<size_t>(header.height);
    // Bytes 0 and 2 of each pixel trade places in the caller's buffer itself, which stays changed
    // after the call.
    for (size_t i = 0; i < pixelCount; ++i) std::swap(data[i * bytesPerPixel], data[i * bytesPerPixel + 2]);
    // Rows swap in pairs from the outside in: a height of 5 swaps rows 0 and 4, then rows 1 and 3,
    // and leaves row 2 in place.
    for (int32_t top = 0, bottom = header.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(data + static_cast<size_t>(top) * rowBytes,
                         data + static_cast<size_t>(top + 1) * rowBytes,
                         data + static_cast<size_t>(bottom) * rowBytes);
    SoftwareFont font;
    font.width = header.width;
    font.imageHeight = header.height;
    // A 24-bit font image has no alpha: its missing byte is 0, so it blends nothing.
    font.pixels = expandToRGBA(data, header.width, header.height, bytesPerPixel, 0);
    font.lineHeight = fontHeight;
    fillGlyphs(font, xPositions, yPositions, widths, heights, characters, count);
    fonts.emplace(name, std::move(font));
}

void BufferedGraphics::unregisterBitmap(const char* name) {
    if (nameUsable(name)) bitmaps.erase(name);
}

void BufferedGraphics::unregisterFont(const char* name) {
    if (nameUsable(name)) fonts.erase(name);
}

int32_t BufferedGraphics::getBitmapWidth(const char* name) {
    // An unknown or null name gives 1, not 0; the same holds for the height queries below.
    if (!nameUsable(name)) return 1;
    const auto found = bitmaps.find(name);
    return found != bitmaps.end() ? found->second.width : 1;
}

int32_t BufferedGraphics::getBitmapHeight(const char* name) {
    if (!nameUsable(name)) return 1;
    const auto found = bitmaps.find(name);
    return found != bitmaps.end() ? found->second.height : 1;
}

int32_t BufferedGraphics::getFontHeight(const char* fontName) {
    if (!nameUsable(fontName)) return 1;
    const auto found = fonts.find(fontName);
    return found != fonts.end() ? found->second.lineHeight : 1;
}

int BufferedGraphics::findGlyph(const SoftwareFont& font, char character) {
    const auto exact = std::find(font.glyphChar.begin(), font.glyphChar.end(), character);
    if (exact != font.glyphChar.end()) return static_cast<int>(exact - font.glyphChar.begin());
    // An exact match always wins, so the accent-folded lookup runs only for characters the font
    // lacks.
    return findCharFoldedInList(character, font.glyphChar);
}

float BufferedGraphics::getTextWidth(const char* fontName, const char* text, int32_t length, float spacing) {
    if (!nameUsable(fontName)) return 1.0f;
    const auto found = fonts.find(fontName);
    if (found == fonts.end()) return 1.0f;
    const SoftwareFont& font = found->second;
    // A non-finite spacing counts as 0, as it does in drawText.
    if (!std::isfinite(spacing)) spacing = 0.0f;
    double sum = 0.0;
    const int32_t characters = textLength(text, length);
    for (int32_t i = 0; i < characters; ++i) {
        const int glyph = findGlyph(font, text[i]);
        if (glyph < 0) continue;
        const int32_t width = font.glyphWidth[static_cast<size_t>(glyph)];
        sum += width;
        // Widths 5, 0, 7 with spacing 1.5 give 5, then trunc(6.5) = 6; the 0-wide glyph adds no
        // spacing and stays at 6; then 13 and trunc(14.5) = 14. Truncation goes toward zero, so
        // negative spacing also drops fractions.
        if (width > 0) sum = std::trunc(sum + static_cast<double>(spacing));
    }
    return static_cast<float>(sum);
}

void BufferedGraphics::drawBitmap(const char* name, Widget* widget, const Rect& clip,
                                  int32_t horizontalAlignment, int32_t verticalAlignment, float x, float y,
                                  float scale, float r, float g, float b, float a, float angle) {
    if (widget == nullptr || !nameUsable(name)) return;
    PluginInterface& instance = instanceOf(widget);
    if (!prepareColour(instance, clip, r, g, b, a)) return;
    const auto found = bitmaps.find(name);
    if (found == bitmaps.end()) return;
    const SoftwareBitmap& bitmap = found->second;
    const float w = static_cast<float>(bitmap.width);
    const float h = static_cast<float>(bitmap.height);
    // Horizontal 1 takes x as the right edge, and 2 centres with the half-width floored (w = 7
    // moves x by 3). Vertical 2 centres and 4 takes y as the bottom. Any other value leaves the
    // edge as given.
    if (horizontalAlignment == 1)
        x -= w;
    else if (horizontalAlignment == 2)
        x -= std::floor(w / 2.0f);
    if (verticalAlignment == 2)
        y -= std::floor(h / 2.0f);
    else if (verticalAlignment == 4)
        y -= h;
    const Rect onClip(std::max(x, clip.left), std::max(y, clip.top), std::min(x + w, clip.right),
                      std::min(y + h, clip.bottom));
    // The early exit applies only when nothing transforms the bitmap: a scale or rotation can move
    // the drawn pixels into the clip even when the unmoved box misses it.
    if (scale == 1.0f && angle == 0.0f && !hasScaleStack() && !hasRotationStack() && onClip.isEmpty()) return;
    if (clip.isEmpty()) return;
    // The clip is set before the transforms are pushed and cleared after they are popped, so each
    // drawing leaves the clip and the stack as it found them.
    setClipRect(clip, widget);
    const Point centre(x + w / 2.0f, y + h / 2.0f);
    const bool rotated = angle != 0.0f;
    const bool scaled = scale != 1.0f;
    // The rotation is pushed before the scale, both about the bitmap's centre, and they are popped
    // in the reverse order.
    if (rotated) pushRotation(centre, angle);
    if (scaled) pushScale(centre, scale);
    const Rect box = deviceBox(x, y, x + w, y + h);
    // The whole image is the source, with its origin at the aligned (x, y); blitImage maps each
    // device pixel back through the stack.
    blitImage(instance, bitmap.pixels.data(), bitmap.width, bitmap.height, box, x, y, 0.0f, 0.0f, w, h,
              Color(r, g, b, a));
    if (scaled) popScale();
    if (rotated) popRotation();
    clearClipRect(clip, widget);
}

void BufferedGraphics::drawText(const char* fontName, const char* text, int32_t length, Widget* widget,
                                const Rect& clip, float x, float y, float r, float g, float b, float a,
                                float spacing, float scale, int32_t alignment, float angle) {
    if (widget == nullptr || !nameUsable(fontName)) return;
    PluginInterface& instance = instanceOf(widget);
    if (!prepareColour(instance, clip, r, g, b, a)) return;
    const auto found = fonts.find(fontName);
    if (found == fonts.end()) return;
    const SoftwareFont& font = found->second;
    if (!std::isfinite(spacing)) spacing = 0.0f;
    // Alignment uses the width after scaling: 1 takes x as the right edge, and 2 centres with the
    // half-width floored.
    const float width = getTextWidth(fontName, text, length, spacing) * scale;
    if (alignment == 1)
        x -= width;
    else if (alignment == 2)
        x -= std::floor(width / 2.0f);
    const Rect onClip(std::max(x, clip.left), std::max(y, clip.top), std::min(x + width, clip.right),
                      std::min(y + static_cast<float>(font.height), clip.bottom));
    // Unlike drawBitmap, the scale and angle arguments do not disable this test; only the stacks
    // already pushed do.
    if (!hasScaleStack() && !hasRotationStack() && onClip.isEmpty()) return;
    setClipRect(clip, widget);
    const bool rotated = angle != 0.0f;
    const bool scaled = scale != 1.0f;
    // Text turns and scales about its origin (x, y), not its centre.
    if (rotated) pushRotation(Point(x, y), angle);
    if (scaled) pushScale(Point(x, y), scale);
    // The whole image may be sampled: glyphs found on a lower text row of the image lie below the largest
    // glyph height, and bounding the rows by it would leave them blank.
    const int32_t sampledRows = font.imageHeight;
    const Color colour(r, g, b, a);
    // The pen advances in unscaled font pixels; the scale pushed above, about (x, y), stretches
    // the advances with the glyphs.
    float pen = x;
    const int32_t characters = textLength(text, length);
    for (int32_t i = 0; i < characters; ++i) {
        const int glyph = findGlyph(font, text[i]);
        if (glyph < 0) continue; // a character the font lacks leaves the pen where it is
        const size_t k = static_cast<size_t>(glyph);
        const float gx = static_cast<float>(font.glyphX[k]);
        const float gy = static_cast<float>(font.glyphY[k]);
        const float gw = static_cast<float>(font.glyphWidth[k]);
        const float gh = static_cast<float>(font.glyphHeight[k]);
        // Each glyph's own device box: turned or scaled text is not cut to the unturned line.
        const Rect box = deviceBox(pen, y, pen + gw, y + gh);
        // Samples the glyph's box (gx, gy, gw, gh) in the font image, placed at the pen.
        blitImage(instance, font.pixels.data(), font.width, sampledRows, box, pen, y, gx, gy, gw, gh, colour);
        // Every glyph found advances the pen by its width plus the spacing, even a 0-wide one.
        pen += spacing + gw;
    }
    if (scaled) popScale();
    if (rotated) popRotation();
    clearClipRect(clip, widget);
}

} // namespace TESK
