#include "graphics/FontRegistration.h"

#include "graphics/GraphicsAPI.h"
#include "graphics/resources/BitmapLoader.h"
#include "graphics/resources/FontBitmapAlpha.h"
#include "graphics/resources/FontPackReader.h"
#include "graphics/resources/ImageLimits.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace TESK {

namespace {

// Flags every font from glyph detection is registered with.
constexpr int32_t kDetectedFontFlags = 19;

void printError(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Decoded image to glyph detection, with the errors of the two registration entry points.
void registerDecodedFont(GraphicsAPI& graphics, const BitmapLoader& image, const char* fontName,
                         const char* characters, int32_t lineHeight, int32_t minimumWidth,
                         int32_t maximumWidth, int32_t spaceWidth, int32_t tabWidth, int32_t fontHeight) {
    if (image.bytesPerPixel != 4) {
        printError("Graphics: Error registering font! Bitmap must have exactly 4 color components.");
        return;
    }
    detectGlyphBoxes(graphics, fontName, image.pixels.data(), image.width, image.height, characters,
                     lineHeight, minimumWidth, maximumWidth, spaceWidth, tabWidth, fontHeight);
}

// Sums of alpha over row ranges of single columns in constant time: entry (y, x) holds the alpha of rows
// 0 .. y - 1 of column x. 255 x 32768 rows fits 32 bits.
class ColumnAlphaSums {
public:
    ColumnAlphaSums(const uint8_t* pixels, int32_t width, int32_t height)
        : width(width), height(height), sums(size_t(width) * (size_t(height) + 1), 0) {
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* row = pixels + y * width * 4;
            const uint32_t* above = &sums[size_t(y * width)];
            uint32_t* below = &sums[size_t((y + 1) * width)];
            for (int64_t x = 0; x < width; ++x) below[x] = above[x] + row[x * 4 + 3];
        }
    }
    // Rows min(y0, y1) .. max(y0, y1) of column x, clipped to the image.
    uint32_t sum(int64_t x, int64_t y0, int64_t y1) const {
        const int64_t top = std::max<int64_t>(std::min(y0, y1), 0);
        const int64_t bottom = std::min<int64_t>(std::max(y0, y1), height - 1);
        if (top > bottom) return 0;
        return sums[size_t((bottom + 1) * width + x)] - sums[size_t(top * width + x)];
    }

private:
    int64_t width;
    int64_t height;
    std::vector<uint32_t> sums;
};

// The glyph boxes of an image in reading order, before digits are widened and the blank and tab are added;
// topRowCutOff when a row's top would lie above the image (no boxes then).
struct FoundGlyphs {
    std::vector<int32_t> xs, ys, widths, heights;
    int64_t endRow = 0; // where the last finished text row ended
    bool topRowCutOff = false;
};

FoundGlyphs findGlyphs(const uint8_t* pixels, int32_t width, int32_t height, int32_t lineHeight,
                       int32_t minimumWidth, int32_t maximumWidth) {
    FoundGlyphs found;
    const FontBitmapAlpha alpha(pixels, width, height);

    // Text rows: runs of rows with some alpha.
    std::vector<int64_t> rowAlpha(static_cast<size_t>(height));
    std::vector<int64_t> tops;
    bool inTextRow = false;
    for (int64_t y = 0; y < height; ++y) {
        rowAlpha[size_t(y)] = alpha.sumAlpha(0, y, width - 1, y);
        if (!inTextRow && rowAlpha[size_t(y)] > 0) {
            tops.push_back(y);
            inTextRow = true;
        } else if (inTextRow && rowAlpha[size_t(y)] == 0) {
            inTextRow = false;
            found.endRow = y;
        }
    }
    if (tops.size() >= 2)
        for (size_t i = 1; i < tops.size(); ++i) tops[i] = tops[0] + int64_t(i) * lineHeight;

    // Move every top up together until none lies on a row with ink (rows outside the image have none).
    // Once the shift passes the smallest top by 2, that top ends above the image whatever follows, so the
    // walk stops there: a tall image of striped rows cannot keep it going.
    auto onInk = [&](int64_t row) { return row > 0 && row < height && rowAlpha[size_t(row)] > 0; };
    const int64_t smallestTop = tops.empty() ? 0 : *std::min_element(tops.begin(), tops.end());
    int64_t shift = 0;
    while (shift < smallestTop + 2 &&
           std::any_of(tops.begin(), tops.end(), [&](int64_t top) { return onInk(top - shift); }))
        ++shift;
    for (int64_t& top : tops) top += 1 - shift;
    found.topRowCutOff = std::any_of(tops.begin(), tops.end(), [](int64_t top) { return top < 0; });
    if (found.topRowCutOff) return found;

    // Glyphs: runs of columns with alpha in each row's band.
    const ColumnAlphaSums columns(pixels, width, height);
    for (int64_t top : tops) {
        if (top >= height) continue; // a band below the image holds no glyph
        const int64_t bandEnd = top + lineHeight < height ? top + lineHeight : height - 1;
        bool inGlyph = false;
        int64_t run = 0;
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t columnSum = columns.sum(x, top, bandEnd);
            if (!inGlyph) {
                if (columnSum > 0) {
                    found.xs.push_back(static_cast<int32_t>(x));
                    found.ys.push_back(static_cast<int32_t>(top));
                    inGlyph = true;
                    run = 0;
                }
                continue;
            }
            const int64_t k = run + 1;
            if (k < minimumWidth || columnSum != 0) {
                run = k;
            } else {
                found.widths.push_back(
                    std::max(static_cast<int32_t>(std::min<int64_t>(k, maximumWidth)), minimumWidth));
                found.heights.push_back(lineHeight);
                inGlyph = false;
            }
        }
    }
    return found;
}

} // namespace

int32_t countDetectedGlyphs(const uint8_t* pixels, int32_t width, int32_t height, int32_t lineHeight,
                            int32_t minimumWidth) {
    if (pixels == nullptr || !imageSizeAllowed(width, height)) return -1;
    // The widest a glyph may be counted changes its box, not how many are found.
    const FoundGlyphs found =
        findGlyphs(pixels, width, height, lineHeight, minimumWidth, std::numeric_limits<int32_t>::max());
    return found.topRowCutOff ? -1 : static_cast<int32_t>(found.xs.size());
}

bool detectGlyphBoxes(GraphicsAPI& graphics, const char* fontName, const uint8_t* pixels, int32_t width,
                      int32_t height, const char* characters, int32_t lineHeight, int32_t minimumWidth,
                      int32_t maximumWidth, int32_t spaceWidth, int32_t tabWidth, int32_t fontHeight) {
    if (fontName == nullptr || pixels == nullptr || !imageSizeAllowed(width, height)) return false;
    std::string glyphCharacters = characters != nullptr ? characters : "";
    FoundGlyphs found = findGlyphs(pixels, width, height, lineHeight, minimumWidth, maximumWidth);
    if (found.topRowCutOff) {
        printError("Graphics: Error registering font, not enough room for top row, please shift font "
                   "downwards...\n");
        return false;
    }
    std::vector<int32_t>& xs = found.xs;
    std::vector<int32_t>& ys = found.ys;
    std::vector<int32_t>& widths = found.widths;
    std::vector<int32_t>& heights = found.heights;
    const int64_t endRow = found.endRow;

    // Tabular figures: every digit glyph as wide as the widest.
    const size_t paired = std::min(widths.size(), glyphCharacters.size());
    int32_t widestDigit = 0;
    for (size_t i = 0; i < paired; ++i)
        if (glyphCharacters[i] >= '0' && glyphCharacters[i] <= '9')
            widestDigit = std::max(widestDigit, widths[i]);
    for (size_t i = 0; i < paired; ++i)
        if (glyphCharacters[i] >= '0' && glyphCharacters[i] <= '9') widths[i] = widestDigit;

    const auto addInvisible = [&](char character, int32_t advance) {
        if (glyphCharacters.find(character) != std::string::npos) return;
        glyphCharacters += character;
        xs.push_back(0);
        ys.push_back(static_cast<int32_t>(endRow));
        widths.push_back(advance);
        heights.push_back(1);
    };
    addInvisible(' ', spaceWidth);
    addInvisible('\t', tabWidth);

    const size_t count = glyphCharacters.size();
    const char* mismatch = nullptr;
    if (xs.size() != count)
        mismatch = "Graphics: Error registering font, x positions don't match characters in length...\n";
    else if (ys.size() != count)
        mismatch = "Graphics: Error registering font, y positions don't match characters in length...\n";
    else if (widths.size() != count)
        mismatch = "Graphics: Error registering font, letter widths don't match characters in length...\n";
    else if (heights.size() != count)
        mismatch = "Graphics: Error registering font, letter heights don't match characters in length...\n";
    if (mismatch != nullptr) {
        printError(mismatch);
        return false;
    }
    // A negative line height or glyph width from the script would reach the backends as a negative box.
    const auto negative = [](int32_t value) { return value < 0; };
    if (std::any_of(widths.begin(), widths.end(), negative) ||
        std::any_of(heights.begin(), heights.end(), negative)) {
        printError("Graphics: Error registering font, glyph widths and heights must not be negative...\n");
        return false;
    }

    // Backends reorder the pixels in place; the caller's stay as they are.
    std::vector<uint8_t> image(pixels, pixels + size_t(width) * size_t(height) * 4);
    graphics.registerFont(fontName, image.data(), static_cast<int32_t>(image.size()), width, height, 4,
                          xs.data(), ys.data(), widths.data(), heights.data(), glyphCharacters.c_str(),
                          static_cast<int32_t>(count), fontHeight, 0, kDetectedFontFlags);
    return true;
}

void registerFontFromFile(GraphicsAPI& graphics, const TextHolder& path, const char* fontName,
                          const char* characters, int32_t lineHeight, int32_t, int32_t minimumWidth,
                          int32_t maximumWidth, int32_t spaceWidth, int32_t tabWidth, int32_t fontHeight) {
    BitmapLoader image;
    if (!image.loadFromFile(path)) {
        std::printf("Graphics: Error registering font! Cannot load file %s", path.getText());
        std::fflush(stdout);
        return;
    }
    registerDecodedFont(graphics, image, fontName, characters, lineHeight, minimumWidth, maximumWidth,
                        spaceWidth, tabWidth, fontHeight);
}

void registerFontFromData(GraphicsAPI& graphics, const char* fontName, const uint8_t* bytes, int32_t size,
                          const char* characters, int32_t lineHeight, int32_t, int32_t minimumWidth,
                          int32_t maximumWidth, int32_t spaceWidth, int32_t tabWidth, int32_t fontHeight) {
    BitmapLoader image;
    if (!image.loadFromMemory(bytes, size)) {
        std::printf("Graphics: Error registering font! Cannot load data %s",
                    fontName != nullptr ? fontName : "");
        std::fflush(stdout);
        return;
    }
    registerDecodedFont(graphics, image, fontName, characters, lineHeight, minimumWidth, maximumWidth,
                        spaceWidth, tabWidth, fontHeight);
}

void registerFixedSetFont(GraphicsAPI& graphics, const char* fontName, const uint8_t* bmpBytes, int32_t size,
                          const int32_t* xPositions, const int32_t* widths, int32_t flags) {
    if (fontName == nullptr || xPositions == nullptr || widths == nullptr ||
        !FontPackReader::isUsableImage(bmpBytes, size))
        return;
    int32_t fontHeight = 0, reserved = 0;
    FontPackReader::fixedSetHeights(bmpBytes, size, fontHeight, reserved);
    std::vector<uint8_t> image(bmpBytes, bmpBytes + size);
    graphics.registerFont(fontName, image.data(), size, xPositions, nullptr, widths, nullptr, nullptr, 0,
                          fontHeight, reserved, flags);
}

} // namespace TESK
