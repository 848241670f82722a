/*
 * Implements the parts every graphics backend shares: the frame rate, the colour, scale and
 * rotation stacks, the cursor request, and the loaders that turn resource files and packs into
 * registerBitmap and registerFont calls. Loaders build a path from the OS layer's resource folder
 * and read the bytes. Bitmap packs and single images are read through the OS layer and released
 * after decoding; font packs are read through the C library into a vector. Pack parsers walk
 * reader records until the end, registering each usable record and remembering any skipped one.
 * Drawing, registration and query operations do nothing here or answer 1, which hasFont and
 * hasBitmap read as "not registered".
 */
#include "graphics/GraphicsAPI.h"

#include "core/os/Log.h"
#include "core/os/OSApi.h"
#include "graphics/resources/BitmapLoader.h"
#include "graphics/resources/ImageLimits.h"
#include "graphics/resources/BitmapPackReader.h"
#include "graphics/resources/FontPackReader.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace TESK {

// Starts null; the destructor clears it only when it points at the object being destroyed, so
// destroying some other layer leaves it alone.
GraphicsAPI* globalGraphics = nullptr;

GraphicsAPI::GraphicsAPI(int32_t frameRate)
    : Widget(Rect(0.0f, 0.0f, 0.0f, 0.0f), nullptr), frameRate(frameRate) {
    // Paired with the release in the destructor; both are skipped when there is no OS layer.
    if (globalOS != nullptr) globalOS->retain(true);
}

GraphicsAPI::~GraphicsAPI() {
    if (globalGraphics == this) globalGraphics = nullptr;
    if (globalOS != nullptr) {
        logMessage("Graphics: Killing GraphicsAPI...");
        globalOS->release(true);
    }
}

void GraphicsAPI::setFrameRate(int32_t framesPerSecond) {
    frameRate = framesPerSecond;
}

int32_t GraphicsAPI::getFrameRate() {
    return frameRate;
}

float GraphicsAPI::getDefaultScale() {
    return 1.0f;
}

void GraphicsAPI::setMinTextureSize(int32_t) {}

void GraphicsAPI::setMaxTextureSize(int32_t) {}

// The top already holds the product of every pushed colour, because pushColor multiplies each new
// entry by the previous top, so one multiplication applies the whole stack.
void GraphicsAPI::applyColorStack(float& r, float& g, float& b, float& a) {
    if (colorStack.empty()) return;
    const std::array<float, 4>& top = colorStack.back();
    r *= top[0];
    g *= top[1];
    b *= top[2];
    a *= top[3];
}

void GraphicsAPI::applyColorStackToColor(Color& color) {
    applyColorStack(color.red, color.green, color.blue, color.alpha);
}

void GraphicsAPI::pushColor(const Color& color) {
    std::array<float, 4> factors{color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f,
                                 color.alpha / 255.0f};
    // Example: pushing alpha 128 gives a top alpha of about 0.502; pushing alpha 128 again gives
    // about 0.252, so an alpha of 200 is drawn at about 50.
    if (!colorStack.empty()) {
        const std::array<float, 4>& top = colorStack.back();
        for (size_t i = 0; i < factors.size(); ++i) factors[i] *= top[i];
    }
    colorStack.push_back(factors);
}

void GraphicsAPI::popColor() {
    if (!colorStack.empty()) colorStack.pop_back();
}

void GraphicsAPI::pushScale(const Point& centre, float factor) {
    // Factors and centres live in parallel vectors; they stay aligned while pushScale is the only
    // thing that adds to them and popScale removes one from each.
    scaleFactors.push_back(factor);
    scaleCentres.push_back(centre);
}

void GraphicsAPI::popScale() {
    if (!scaleFactors.empty()) scaleFactors.pop_back();
    if (!scaleCentres.empty()) scaleCentres.pop_back();
}

void GraphicsAPI::pushRotation(const Point& centre, float degrees) {
    // Same pairing as the scale stack: one angle and one centre per push.
    rotationAngles.push_back(degrees);
    rotationCentres.push_back(centre);
}

void GraphicsAPI::popRotation() {
    if (!rotationAngles.empty()) rotationAngles.pop_back();
    if (!rotationCentres.empty()) rotationCentres.pop_back();
}

bool GraphicsAPI::hasColorStack() {
    return !colorStack.empty();
}

bool GraphicsAPI::hasScaleStack() {
    return !scaleFactors.empty();
}

bool GraphicsAPI::hasRotationStack() {
    return !rotationAngles.empty();
}

void GraphicsAPI::globalInit(void*) {}

void GraphicsAPI::globalExit(void*) {}

void GraphicsAPI::instanceInit(void*) {}

void GraphicsAPI::instanceExit(void*) {}

namespace {

// Resource folder + "/" + fileName; false without an OS layer or a name.
bool resourcePath(const char* fileName, TextHolder& path) {
    if (globalOS == nullptr || fileName == nullptr) return false;
    path = globalOS->getResourceFolder();
    path.append("/");
    path.append(fileName);
    return true;
}

// The whole file through the C library, as the font pack is read.
bool readWholeFile(const TextHolder& path, std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.getText(), "rb");
    if (file == nullptr) return false;
    // ftell's result is used as the byte count; -1 stays when seeking to the end fails, which
    // makes the read incomplete.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // Sizes above INT32_MAX are refused because parseFontPack takes an int32_t length. A zero-byte
    // file passes and yields an empty vector.
    bool complete = size >= 0 && size <= INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0;
    if (complete) {
        bytes.resize(static_cast<size_t>(size));
        // A short read counts as failure; the file is closed on every path once it has been
        // opened.
        complete = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return complete;
}

} // namespace

bool GraphicsAPI::loadBitmapPack(const char* fileName, int32_t flags) {
    TextHolder path;
    if (!resourcePath(fileName, path)) return false;
    logMessage("Graphics: Loading bitmap data: %s", fileName);
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    // Nothing is released when loading fails. On success parseBitmapPack does all of its
    // registering before releaseWholeFile, so the records are read while the OS layer still holds
    // the bytes.
    if (!globalOS->loadWholeFile(path, bytes, length)) return false;
    const bool wellFormed = parseBitmapPack(bytes, length, flags);
    globalOS->releaseWholeFile(path);
    return wellFormed;
}

bool GraphicsAPI::parseBitmapPack(const uint8_t* bytes, int32_t length, int32_t flags) {
    BitmapPackReader reader(bytes, length, flags);
    BitmapPackRecord record;
    // A negative length already marks the pack malformed; records the reader still yields are
    // registered anyway.
    bool wellFormed = length >= 0;
    for (;;) {
        const BitmapPackReader::Step step = reader.next(record);
        if (step == BitmapPackReader::Step::end) break;
        // A broken step stops the walk at once; records registered before it stay registered.
        if (step == BitmapPackReader::Step::broken) return false;
        if (step == BitmapPackReader::Step::skipped) {
            wellFormed = false;
            continue;
        }
        // Raw records already carry pixels and dimensions and go straight to registration. Any
        // other record is an encoded image that decodeBitmap may refuse, without making the pack
        // malformed.
        if (record.raw)
            registerBitmap(record.name.c_str(), record.data, record.size, record.width, record.height,
                           record.bytesPerPixel, record.flags);
        else
            decodeBitmap(record.name.c_str(), record.data, record.size, record.flags);
    }
    return wellFormed;
}

bool GraphicsAPI::loadFontPack(const char* fileName, int32_t flags) {
    TextHolder path;
    std::vector<uint8_t> bytes;
    if (!resourcePath(fileName, path) || !readWholeFile(path, bytes)) return false;
    // The cast cannot overflow because readWholeFile refuses files larger than INT32_MAX bytes.
    return parseFontPack(bytes.data(), static_cast<int32_t>(bytes.size()), flags);
}

bool GraphicsAPI::parseFontPack(const uint8_t* bytes, int32_t length, int32_t flags) {
    logMessage("Graphics: Loading font...");
    FontPackReader reader(bytes, length, flags);
    FontPackRecord record;
    bool wellFormed = length >= 0;
    // A single buffer is reused for every record; assign replaces its contents with a fresh copy
    // each time.
    std::vector<uint8_t> image;
    for (;;) {
        const FontPackReader::Step step = reader.next(record);
        if (step == FontPackReader::Step::end) break;
        if (step == FontPackReader::Step::broken) return false;
        if (step == FontPackReader::Step::skipped) {
            wellFormed = false;
            continue;
        }
        // Backends convert the image in place; the pack's bytes stay as they were.
        image.assign(record.image, record.image + record.imageSize);
        // The new form passes all four glyph lists and the characters. The old form passes null y
        // positions, heights and characters with a count of 0, which the registration contract
        // reads as the 158 fixed characters.
        if (record.newForm) {
            // Never null, even for no glyphs: a null list means the fixed character set.
            const char* characters = record.characters.c_str();
            registerFont(record.name.c_str(), image.data(), record.imageSize, record.xPositions.data(),
                         record.yPositions.data(), record.widths.data(), record.heights.data(), characters,
                         static_cast<int32_t>(record.characters.size()), record.fontHeight, record.reserved,
                         record.flags);
        } else {
            registerFont(record.name.c_str(), image.data(), record.imageSize, record.xPositions.data(),
                         nullptr, record.widths.data(), nullptr, nullptr, 0, record.fontHeight,
                         record.reserved, record.flags);
        }
    }
    return wellFormed;
}

void GraphicsAPI::loadResourceBitmap(const char* fileName, const char* bitmapName) {
    TextHolder path;
    if (!resourcePath(fileName, path)) return;
    // The process-wide layer loads it; this one when there is none (tests build layers of their own).
    GraphicsAPI* graphics = globalGraphics != nullptr ? globalGraphics : this;
    graphics->loadBitmapFile(path.getText(), bitmapName);
}

void GraphicsAPI::loadBitmapFile(const char* path, const char* bitmapName) {
    if (globalOS == nullptr || path == nullptr) return;
    const TextHolder file(path);
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!globalOS->loadWholeFile(file, bytes, length)) return;
    // Single files are registered with flags 0. The file's bytes are released only after
    // decodeBitmap returns, because decoding reads them.
    decodeBitmap(bitmapName, bytes, length, 0);
    globalOS->releaseWholeFile(file);
}

void GraphicsAPI::decodeBitmap(const char* bitmapName, const uint8_t* bytes, int32_t size, int32_t flags) {
    if (bitmapName == nullptr) return;
    BitmapLoader image;
    // Only a failure caused by the image limits is logged; any other undecodable input registers
    // nothing, silently.
    if (!image.loadFromMemory(bytes, size)) {
        if (image.tooLarge) noteRefusedBitmap(bitmapName, image.claimedWidth, image.claimedHeight);
        return;
    }
    // The decoded pixels belong to the local loader and are freed when decodeBitmap returns.
    registerBitmap(bitmapName, image.pixels.data(), image.byteSize(), image.width, image.height,
                   image.bytesPerPixel, flags);
}

void GraphicsAPI::noteRefusedBitmap(const char* bitmapName, int64_t width, int64_t height) {
    // Every rebuild of the script and every line naming the image asks again; once in the log is enough.
    const TextHolder name(bitmapName);
    // Linear search comparing whole names, so each refused name is logged at most once for the
    // life of this layer.
    if (std::find(refusedBitmapNames.begin(), refusedBitmapNames.end(), name) != refusedBitmapNames.end())
        return;
    refusedBitmapNames.push_back(name);
    logMessage("Graphics: Refusing bitmap %s: %lld x %lld pixels, more than the %lld allowed", bitmapName,
               static_cast<long long>(width), static_cast<long long>(height),
               static_cast<long long>(kMaxImagePixels));
}

void GraphicsAPI::registerBitmap(const char*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

bool GraphicsAPI::hasFont(const char* name) {
    // A height other than 1 proves the font is registered. Otherwise the width of two blanks
    // decides, so a registered font of height 1 whose two blanks measure exactly 1.0 reads as
    // absent.
    if (getFontHeight(name) != 1) return true;
    return getTextWidth(name, "  ", 2, 10000.0f) != 1.0f;
}

void GraphicsAPI::registerFont(const char*, uint8_t*, int32_t, const int32_t*, const int32_t*, const int32_t*,
                               const int32_t*, const char*, int32_t, int32_t, int32_t, int32_t) {}

void GraphicsAPI::registerFont(const char*, uint8_t*, int32_t, int32_t, int32_t, int32_t, const int32_t*,
                               const int32_t*, const int32_t*, const int32_t*, const char*, int32_t, int32_t,
                               int32_t, int32_t) {}

bool GraphicsAPI::hasBitmap(const char* name) {
    // Either side differing from 1 counts, so a 1 x 5 bitmap is reported as present.
    return getBitmapWidth(name) != 1 || getBitmapHeight(name) != 1;
}

void GraphicsAPI::unregisterBitmap(const char*) {}

void GraphicsAPI::unregisterFont(const char*) {}

void GraphicsAPI::createWindow(void*, Widget*, void**, int32_t, int32_t) {}

void GraphicsAPI::destroyWindow(void*, Widget*) {}

void GraphicsAPI::tickOwnAnimations() {
    // Runs the animations held by this layer's own AnimationVectorHolder base.
    tickAnimations();
}

void GraphicsAPI::handleForwardedCall(Widget*, void*) {}

void GraphicsAPI::drawBitmap(const char*, Widget*, const Rect&, int32_t, int32_t, float, float, float, float,
                             float, float, float, float) {}

int32_t GraphicsAPI::getBitmapWidth(const char*) {
    return 1;
}

int32_t GraphicsAPI::getBitmapHeight(const char*) {
    return 1;
}

void GraphicsAPI::drawText(const char*, const char*, int32_t, Widget*, const Rect&, float, float, float,
                           float, float, float, float, float, int32_t, float) {}

float GraphicsAPI::getTextWidth(const char*, const char*, int32_t, float) {
    return 1.0f;
}

int32_t GraphicsAPI::getFontHeight(const char*) {
    return 1;
}

void GraphicsAPI::reservedOperationA() {}

void GraphicsAPI::reservedOperationB() {}

void GraphicsAPI::drawLine(Widget*, const Rect&, int32_t, bool, float, float, float, float, float, float,
                           float, float) {}

void GraphicsAPI::drawPolyline(const float*, const float*, int32_t, Widget*, const Rect&, float, float, float,
                               float, int32_t, bool) {}

void GraphicsAPI::drawRect(Widget*, const Rect&, int32_t, bool, float, float, float, float, float, float,
                           float, float) {}

void GraphicsAPI::fillRect(Widget*, const Rect&, int32_t, float, float, float, float, float, float, float,
                           float) {}

void GraphicsAPI::drawEllipse(Widget*, const Rect&, int32_t, bool, float, float, float, float, float, float,
                              float, float) {}

void GraphicsAPI::fillEllipse(Widget*, const Rect&, bool, float, float, float, float, float, float, float,
                              float) {}

void GraphicsAPI::drawPolygon(const float*, const float*, int32_t, Widget*, const Rect&, float, float, float,
                              float, int32_t, bool) {}

void GraphicsAPI::fillPolygon(const float*, const float*, int32_t, Widget*, const Rect&, float, float, float,
                              float) {}

float GraphicsAPI::reservedFloatQuery() {
    return 0.0f;
}

int32_t GraphicsAPI::reservedIntegerQuery() {
    return 0;
}

void GraphicsAPI::requestCursor(int32_t kind) {
    // Keeps the largest kind requested since the last reset. Example: requests of 4 and then 2
    // leave 4 (pointing hand); a request of 0 or below never lowers it.
    if (kind > cursorRequest) cursorRequest = kind;
}

void GraphicsAPI::resetCursorRequest() {
    // Back to 1 (arrow), the same value the member starts with, so an event where no widget raises
    // the request shows the arrow.
    cursorRequest = 1;
}

int32_t GraphicsAPI::getCursorRequest() {
    return cursorRequest;
}

void GraphicsAPI::updateMouseCursor() {}

void GraphicsAPI::invalidateViewRect(int32_t, int32_t, int32_t, int32_t, void*, int32_t, Widget*) {}

void GraphicsAPI::reservedOperationC() {}

} // namespace TESK
