// Set-up, resources and metrics of the OpenGL backend; the drawing operations are in
// OpenGLBaseGraphicsDrawing.cpp.
#include "graphics/opengl/OpenGLBaseGraphics.h"

#include "core/os/Log.h"
#include "graphics/opengl/GLErrorCheck.h"
#include "graphics/resources/BmpHeader.h"
#include "graphics/resources/FixedCharacterSet.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace TESK {

// The tile buffer is sized from the starting maximum edge so that it exists before any context
// does.
OpenGLBaseGraphics::OpenGLBaseGraphics() : GraphicsAPI(60) {
    resizeTileBuffer();
}

OpenGLBaseGraphics::~OpenGLBaseGraphics() = default;

// This version reports no context, so initOpenGL logs and returns false and every registration
// refuses.
bool OpenGLBaseGraphics::makeContextCurrent() {
    return false;
}

void OpenGLBaseGraphics::clearCurrentContext() {}

bool OpenGLBaseGraphics::initOpenGL() {
    // glReady stays false when no context can be made current, and registrations test it.
    if (!makeContextCurrent()) {
        logMessage("OpenGL: No context, graphics stay off");
        return false;
    }
    // uploadLineTextures skips names that are already set, so a second set-up without
    // releaseTextures in between uploads no line textures.
    buildLineTexturePixels();
    if (!pool.isCreated()) pool.create();
    uploadLineTextures();

    // Each set-up puts the minimum tile edge back to 32, replacing any earlier setMinTextureSize.
    minimumTile = 32;
    GLint reported = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &reported);
    maximumTexture = std::min<GLint>(reported, kLargestTextureEdge);
    if (maximumTexture < 64) {
        logMessage("OpenGL: GL_MAX_TEXTURE_SIZE bad value: %d", maximumTexture);
        // Kept for the log's sake, but never below what a font strip needs.
        maximumTexture = kSmallestMaximumTextureEdge;
    }
    // The capped driver limit also becomes textureLimit, the ceiling for setMaxTextureSize.
    textureLimit = maximumTexture;
    resizeTileBuffer();
    auto text = [](GLenum which) {
        const GLubyte* value = glGetString(which);
        return value != nullptr ? reinterpret_cast<const char*>(value) : "";
    };
    logMessage("OpenGL: %s, %s, %s", text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION));
    // Set only after every step above has run; releaseTextures clears it.
    glReady = true;
    clearCurrentContext();
    return true;
}

// Texture i is white with i + 1 opaque rows near the middle: i = 0 covers row 7, i = 1 rows 7 to
// 8, and i = 2 rows 6 to 8. Only alpha varies, so under GL_MODULATE the drawing colour supplies
// the colour.
void OpenGLBaseGraphics::buildLineTexturePixels() {
    for (int32_t i = 0; i < kLineTextureCount; ++i) {
        const int32_t first = (15 - i) / 2, end = (i + 17) / 2;
        for (int32_t row = 0; row < kLineTextureHeight; ++row) {
            uint8_t* texel = &lineTexturePixels[i][row * 4];
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = row >= first && row < end ? 255 : 0;
        }
    }
}

void OpenGLBaseGraphics::uploadLineTextures() {
    for (int32_t i = 0; i < kLineTextureCount; ++i) {
        if (lineTextures[i] != 0) continue; // already made by an earlier set-up
        const uint32_t name = pool.take();
        lineTextures[i] = name;
        glBindTexture(GL_TEXTURE_2D, name);
        checkGLError("glBindTexture (line 1) in Constructor");
        // Each line texture is one texel wide and repeats in both directions.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, kLineTextureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     lineTexturePixels[i].data());
        checkGLError("glTexImage2D (line 1) in constructor");
    }
}

// Every record keeps its size but holds only 0 names afterwards, and every bitmap tile is marked
// empty.
void OpenGLBaseGraphics::releaseTextures() {
    const bool current = makeContextCurrent();
    for (auto& [name, record] : bitmaps) {
        pool.giveBack(record.textures, false);
        record.textures.assign(record.textures.size(), 0);
        record.emptyTiles.assign(record.emptyTiles.size(), true);
    }
    for (auto& [name, record] : fonts) {
        pool.giveBack(record.textures, false);
        record.textures.assign(record.textures.size(), 0);
    }
    lineTextures.fill(0);
    // The pool is destroyed only when the context could be made current; otherwise it is kept.
    if (current) {
        pool.destroy();
        clearCurrentContext();
    }
    // Later registrations refuse until initOpenGL runs again.
    glReady = false;
}

bool OpenGLBaseGraphics::hasGLExtension(const char* name) {
    // The extension list is separated by spaces, so an empty name or a name containing a space
    // could never match a whole entry.
    if (name == nullptr || *name == '\0' || std::strchr(name, ' ') != nullptr) return false;
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (list == nullptr) return false;
    const size_t length = std::strlen(name);
    // A match counts only when it has the start or a space before it and a space or the end after
    // it. Looking for GL_EXT_a in "GL_EXT_ab GL_EXT_a" rejects the first hit and accepts the
    // second.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

void OpenGLBaseGraphics::resizeTileBuffer() {
    // Sized for one tile of the largest edge at 4 bytes a pixel, so an edge of 1024 needs 4 MiB.
    // The buffer is reallocated and zeroed only when that size changes.
    const int64_t size = int64_t(maximumTexture) * maximumTexture * 4;
    if (size == tileBufferSize) return;
    tileBuffer.assign(static_cast<size_t>(size), 0);
    tileBufferSize = static_cast<int32_t>(size);
}

void OpenGLBaseGraphics::setMinTextureSize(int32_t edge) {
    const int32_t kept = std::clamp(edge, kSmallestMinimumTileEdge, maximumTexture);
    if (kept != edge) logMessage("OpenGL: Minimum texture size %d kept at %d", edge, kept);
    minimumTile = kept;
    resizeTileBuffer();
}

void OpenGLBaseGraphics::setMaxTextureSize(int32_t edge) {
    // The edge can shrink and grow back, but never past the driver's capped limit from initOpenGL.
    const int32_t kept = std::clamp(edge, kSmallestMaximumTextureEdge, textureLimit);
    if (kept != edge) logMessage("OpenGL: Maximum texture size %d kept at %d", edge, kept);
    maximumTexture = kept;
    resizeTileBuffer();
}

// Doubles from the minimum, taken as at least 1, until it reaches the size or the maximum. Size
// 100 with minimum 32 and maximum 1024 gives 128; size 3000 with maximum 2048 gives 2048. The
// 64-bit edge keeps the doubling from overflowing.
int32_t OpenGLBaseGraphics::tileEdgeFor(int32_t size, int32_t minimumEdge, int32_t maximumEdge) {
    int64_t edge = std::max(minimumEdge, 1);
    while (edge < size && edge < maximumEdge) edge *= 2;
    return static_cast<int32_t>(std::min<int64_t>(edge, maximumEdge));
}

// Halves the maximum while half of it still holds the image and it is at least 128. An image 300
// wide with maximum 2048 goes 2048, 1024, 512 and stops there, because 256 is too narrow.
int32_t OpenGLBaseGraphics::fontStripWidthFor(int32_t imageWidth, int32_t maximumEdge) {
    int32_t width = maximumEdge;
    while (width / 2 >= imageWidth && width >= 128) width /= 2;
    return width;
}

// Copies a tileWidth x tileHeight window, starting at column x0 and row y0 of the source, into a
// tightly packed tile, with zeros wherever the window leaves the source. With x0 = -2, source
// width 100 and tile width 64, firstX is 2 and endX is 64: columns 0 and 1 are zero, and columns 2
// to 63 come from source columns 0 to 61.
void OpenGLBaseGraphics::copyTileWindow(const uint8_t* source, uint8_t* destination, int32_t sourceWidth,
                                        int32_t sourceHeight, int32_t tileWidth, int32_t tileHeight,
                                        int32_t x0, int32_t y0, int32_t bytesPerPixel) {
    const size_t rowBytes = size_t(tileWidth) * bytesPerPixel;
    const int32_t firstX = std::clamp(-x0, 0, tileWidth);                 // first column inside the source
    const int32_t endX = std::clamp(sourceWidth - x0, firstX, tileWidth); // one past the last
    for (int32_t row = 0; row < tileHeight; ++row) {
        uint8_t* out = destination + size_t(row) * rowBytes;
        const int32_t sy = y0 + row;
        // Rows outside the source, and every row of a window wholly left or right of it, are all
        // zero.
        if (sy < 0 || sy >= sourceHeight || endX <= firstX) {
            std::memset(out, 0, rowBytes);
            continue;
        }
        std::memset(out, 0, size_t(firstX) * bytesPerPixel);
        std::memcpy(out + size_t(firstX) * bytesPerPixel,
                    source + (size_t(sy) * sourceWidth + size_t(x0 + firstX)) * bytesPerPixel,
                    size_t(endX - firstX) * bytesPerPixel);
        std::memset(out + size_t(endX) * bytesPerPixel, 0, size_t(tileWidth - endX) * bytesPerPixel);
    }
}

bool OpenGLBaseGraphics::isTileEmpty(const uint8_t* tile, int32_t width, int32_t height,
                                     int32_t bytesPerPixel) {
    // A 3-byte tile has no alpha and never counts as empty; a 4-byte tile is empty when all its
    // alpha bytes are 0.
    if (bytesPerPixel != 4) return false;
    const size_t pixels = size_t(width) * height;
    for (size_t i = 0; i < pixels; ++i)
        if (tile[i * 4 + 3] != 0) return false;
    return true;
}

// Leaves the new name bound, with clamp-to-edge wrapping, linear filtering and modulate set. With
// upload false the name gets no image. Returns 0 when the pool has no name left, and callers store
// that 0.
uint32_t OpenGLBaseGraphics::uploadTexture(const uint8_t* image, int32_t width, int32_t height,
                                           int32_t bytesPerPixel, bool upload, TextureKind kind) {
    const uint32_t name = pool.take();
    if (name == 0) {
        logMessage("OpenGL: No texture name left in %s",
                   kind == TextureKind::fontStrip ? "registerFont" : "registerBitmap");
        return 0;
    }
    // Fonts check each call, bitmaps only their upload: the log names the call that failed.
    const bool font = kind == TextureKind::fontStrip;
    glBindTexture(GL_TEXTURE_2D, name);
    if (font) checkGLError("glBindTexture in registerFont");
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (font)
        checkGLError("glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE) in registerFont");
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (font)
        checkGLError("glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR) in registerFont");
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (font) checkGLError("glTexEnvf in registerFont");
    if (upload) {
        const GLenum format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
        // Alignment 1 lets rows of any byte width, such as 3-byte pixels at an odd width, be read
        // without padding; it is then restored to 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, image);
        checkGLError(font ? "glTexImage2D in registerFont" : "glTexImage2D in registerBitmap");
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    return name;
}

void OpenGLBaseGraphics::registerBitmap(const char* name, const uint8_t* pixels, int32_t byteSize,
                                        int32_t width, int32_t height, int32_t bytesPerPixel, int32_t flags) {
    (void)flags;
    // A null name or one already registered is ignored, so the first registration wins.
    if (name == nullptr || bitmaps.count(name) != 0) return;
    // The product is taken in 64 bits so that large sizes cannot wrap past the byteSize check.
    if (pixels == nullptr || width < 1 || height < 1 || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
        int64_t(width) * height * bytesPerPixel > byteSize) {
        logMessage("OpenGL: Bitmap %s not registered, its pixels do not match its size", name);
        return;
    }
    if (!glReady || !makeContextCurrent()) {
        logMessage("OpenGL: No context, bitmap %s not registered", name);
        return;
    }
    BitmapRecord record;
    record.width = width;
    record.height = height;
    // Neighbouring tiles overlap by kTileBorder on each side, so each tile advances by its edge
    // less two borders.
    record.tileWidth = tileEdgeFor(width, minimumTile, maximumTexture);
    record.tileHeight = tileEdgeFor(height, minimumTile, maximumTexture);
    record.stepX = record.tileWidth - 2 * kTileBorder;
    record.stepY = record.tileHeight - 2 * kTileBorder;
    // Columns and rows round up, so the last tile may reach past the image; copyTileWindow fills
    // that part with zeros.
    record.columns = width <= record.stepX ? 1 : (width + record.stepX - 1) / record.stepX;
    record.rows = height <= record.stepY ? 1 : (height + record.stepY - 1) / record.stepY;
    record.tileCount = record.columns * record.rows;
    record.textures.assign(size_t(record.tileCount), 0);
    record.emptyTiles.assign(size_t(record.tileCount), true);

    // GL images start at the bottom row.
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    std::vector<uint8_t> bottomUp(rowBytes * height);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(&bottomUp[size_t(height - 1 - row) * rowBytes], pixels + size_t(row) * rowBytes,
                    rowBytes);

    for (int32_t r = 0; r < record.rows; ++r) {
        for (int32_t c = 0; c < record.columns; ++c) {
            // Tile row r counts from the image's top, so with 3 rows, r = 0 reads the bottom-up
            // copy from row 2 x stepY - kTileBorder.
            const int32_t x0 = record.stepX * c - kTileBorder;
            const int32_t y0 = record.stepY * (record.rows - 1 - r) - kTileBorder;
            copyTileWindow(bottomUp.data(), tileBuffer.data(), width, height, record.tileWidth,
                           record.tileHeight, x0, y0, bytesPerPixel);
            const bool empty =
                isTileEmpty(tileBuffer.data(), record.tileWidth, record.tileHeight, bytesPerPixel);
            const size_t tile = size_t(r) * record.columns + c;
            // A lone tile keeps its name even when empty; several tiles skip the empty ones.
            if (empty && record.tileCount > 1) continue;
            const uint32_t texture = uploadTexture(tileBuffer.data(), record.tileWidth, record.tileHeight,
                                                   bytesPerPixel, !empty, TextureKind::bitmapTile);
            record.textures[tile] = texture;
            // A tile is marked empty when it had no pixels or got no name.
            record.emptyTiles[tile] = empty || texture == 0;
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    bitmaps.emplace(name, std::move(record));
    clearCurrentContext();
}

void OpenGLBaseGraphics::registerFont(const char* name, uint8_t* fileBytes, int32_t size,
                                      const int32_t* xPositions, const int32_t* yPositions,
                                      const int32_t* widths, const int32_t* heights, const char* characters,
                                      int32_t count, int32_t fontHeight, int32_t reserved, int32_t flags) {
    (void)reserved;
    (void)flags;
    if (name == nullptr || fonts.count(name) != 0 || fileBytes == nullptr) return;
    BmpHeader header;
    if (!header.read(fileBytes, size)) return; // not "BM": nothing, as with any non-image bytes
    if (!header.isUsable() || !header.packedPixelsFit(size)) {
        logMessage("OpenGL: Font %s not registered, its image is not usable", name);
        return;
    }
    const int32_t p = header.bytesPerPixel();
    uint8_t* image = fileBytes + header.pixelOffset;
    const size_t pixelCount = size_t(header.width) * header.height;
    // BMP pixels are stored blue first, and swapping bytes 0 and 2 makes them red first. The swap
    // is made in the caller's buffer.
    for (size_t i = 0; i < pixelCount; ++i) std::swap(image[i * p], image[i * p + 2]);
    // BMP rows are stored from the bottom already.
    uploadFont(name, image, header.width, header.height, p, xPositions, yPositions, widths, heights,
               characters, count, fontHeight);
}

void OpenGLBaseGraphics::registerFont(const char* name, uint8_t* pixels, int32_t byteSize, int32_t width,
                                      int32_t height, int32_t bytesPerPixel, const int32_t* xPositions,
                                      const int32_t* yPositions, const int32_t* widths,
                                      const int32_t* heights, const char* characters, int32_t count,
                                      int32_t fontHeight, int32_t reserved, int32_t flags) {
    (void)reserved;
    (void)flags;
    if (name == nullptr || fonts.count(name) != 0 || pixels == nullptr) return;
    if (width < 1 || height < 1 || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
        int64_t(width) * height * bytesPerPixel > byteSize) {
        logMessage("OpenGL: Font %s not registered, its pixels do not match its size", name);
        return;
    }
    // Decoded pixels are red first already (unlike BMP bytes): only the row order changes for GL.
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    // Rows are swapped in pairs in the caller's buffer, top with bottom, and an odd middle row
    // stays where it is.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + size_t(top) * rowBytes, pixels + size_t(top + 1) * rowBytes,
                         pixels + size_t(bottom) * rowBytes);
    uploadFont(name, pixels, width, height, bytesPerPixel, xPositions, yPositions, widths, heights,
               characters, count, fontHeight);
}

void OpenGLBaseGraphics::uploadFont(const char* name, const uint8_t* bottomUpPixels, int32_t width,
                                    int32_t height, int32_t bytesPerPixel, const int32_t* xPositions,
                                    const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                                    const char* characters, int32_t count, int32_t fontHeight) {
    // Without a character list, the fixed set and its own count replace count.
    if (characters == nullptr) {
        characters = kFixedCharacterSet.data();
        count = kFixedCharacterCount;
    }
    // x positions and widths are required; null y positions mean 0, and null heights mean the
    // image height.
    if (count < 0 || xPositions == nullptr || widths == nullptr) return;
    if (!glReady || !makeContextCurrent()) {
        logMessage("OpenGL: No context, font %s not registered", name);
        return;
    }
    FontRecord record;
    record.imageWidth = width;
    record.fontHeight = fontHeight;
    record.textureWidth = fontStripWidthFor(width, maximumTexture);
    const int32_t stripWidth = record.textureWidth, half = stripWidth / 2;
    // Strips start half a strip apart, so neighbours overlap by half. An image 3000 wide with
    // strips of 2048 gives 1 + (952 + 1023) / 1024 = 2 strips, starting at 0 and 1024.
    const int32_t strips = width <= stripWidth ? 1 : 1 + (width - stripWidth + half - 1) / half;
    for (int32_t j = 0; j < strips; ++j) {
        // Each strip takes kFontStripHeight rows from the image's bottom, and rows past the image
        // are zero.
        copyTileWindow(bottomUpPixels, tileBuffer.data(), width, height, stripWidth, kFontStripHeight,
                       half * j, 0, bytesPerPixel);
        record.textures.push_back(uploadTexture(tileBuffer.data(), stripWidth, kFontStripHeight,
                                                bytesPerPixel, true, TextureKind::fontStrip));
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    int32_t tallest = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = xPositions[i], glyphWidth = widths[i];
        const int32_t y = yPositions != nullptr ? yPositions[i] : 0;
        const int32_t glyphHeight = heights != nullptr ? heights[i] : height;
        tallest = std::max(tallest, glyphHeight);
        // A glyph goes to the strip starting at the last multiple of half at or before x, capped
        // at the last strip. With half 1024, x 1500 goes to strip 1 at local x 476.
        const int32_t strip = std::min(x / half, strips - 1);
        const int32_t localX = x - strip * half;
        record.characters.push_back(characters[i]);
        record.x.push_back(x);
        record.y.push_back(y);
        record.widths.push_back(glyphWidth);
        record.heights.push_back(glyphHeight);
        record.glyphTexture.push_back(strip);
        record.uLeft.push_back(float(localX) / float(stripWidth));
        record.uRight.push_back(float(localX + glyphWidth) / float(stripWidth));
        // v counts up from the strip's bottom, so a glyph whose top is y rows below the image's
        // top starts at (height - y) / kFontStripHeight. Height 16, y 0 and glyph height 16 give
        // vBottom 0.
        record.vTop.push_back(float(height - y) / float(kFontStripHeight));
        record.vBottom.push_back(float(height - y - glyphHeight) / float(kFontStripHeight));
    }
    // getFontHeight reports fontHeight, not this height.
    record.height = heights != nullptr ? tallest : height;
    fonts.emplace(name, std::move(record));
    clearCurrentContext();
}

void OpenGLBaseGraphics::unregisterBitmap(const char* name) {
    if (name == nullptr) return;
    auto found = bitmaps.find(name);
    if (found == bitmaps.end()) return;
    // The names go back to the pool either way, and current tells the pool whether a context was
    // made current.
    const bool current = glReady && makeContextCurrent();
    pool.giveBack(found->second.textures, current);
    bitmaps.erase(found);
    if (current) clearCurrentContext();
}

void OpenGLBaseGraphics::unregisterFont(const char* name) {
    if (name == nullptr) return;
    auto found = fonts.find(name);
    if (found == fonts.end()) return;
    const bool current = glReady && makeContextCurrent();
    pool.giveBack(found->second.textures, current);
    fonts.erase(found);
    if (current) clearCurrentContext();
}

const OpenGLBaseGraphics::BitmapRecord* OpenGLBaseGraphics::findBitmap(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = bitmaps.find(name);
    return found == bitmaps.end() ? nullptr : &found->second;
}

const OpenGLBaseGraphics::FontRecord* OpenGLBaseGraphics::findFont(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = fonts.find(name);
    return found == fonts.end() ? nullptr : &found->second;
}

int32_t OpenGLBaseGraphics::getBitmapWidth(const char* name) {
    const BitmapRecord* record = findBitmap(name);
    // An unknown name gives 1 rather than 0; getBitmapHeight and getFontHeight do the same.
    return record != nullptr ? record->width : 1;
}

int32_t OpenGLBaseGraphics::getBitmapHeight(const char* name) {
    const BitmapRecord* record = findBitmap(name);
    return record != nullptr ? record->height : 1;
}

int32_t OpenGLBaseGraphics::getFontHeight(const char* fontName) {
    const FontRecord* record = findFont(fontName);
    return record != nullptr ? record->fontHeight : 1;
}

float OpenGLBaseGraphics::getTextWidth(const char* fontName, const char* text, int32_t length,
                                       float spacing) {
    const FontRecord* record = findFont(fontName);
    if (record == nullptr) return 1.0f;
    float width = 0.0f;
    // Each known glyph of non-zero width adds its width plus spacing, including after the last
    // glyph. Widths 5 and 6 with spacing 1 give 13. A null text gives 0.
    for (int32_t i = 0; text != nullptr && i < length; ++i) {
        // A linear search; when a character appears twice, the first entry's width counts.
        const auto glyph = std::find(record->characters.begin(), record->characters.end(), text[i]);
        if (glyph == record->characters.end()) continue;
        const int32_t glyphWidth = record->widths[size_t(glyph - record->characters.begin())];
        if (glyphWidth > 0) width += float(glyphWidth) + spacing;
    }
    return width;
}

} // namespace TESK
