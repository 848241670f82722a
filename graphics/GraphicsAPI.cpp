#include "graphics/GraphicsAPI.h"

#include "core/os/Log.h"
#include "core/os/OSApi.h"

namespace TESK {

GraphicsAPI* globalGraphics = nullptr;

GraphicsAPI::GraphicsAPI(int32_t frameRate)
    : Widget(Rect(0.0f, 0.0f, 0.0f, 0.0f), nullptr), frameRate(frameRate) {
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
    scaleFactors.push_back(factor);
    scaleCentres.push_back(centre);
}

void GraphicsAPI::popScale() {
    if (!scaleFactors.empty()) scaleFactors.pop_back();
    if (!scaleCentres.empty()) scaleCentres.pop_back();
}

void GraphicsAPI::pushRotation(const Point& centre, float degrees) {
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

void GraphicsAPI::registerBitmap(const char*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

bool GraphicsAPI::hasFont(const char* name) {
    if (getFontHeight(name) != 1) return true;
    return getTextWidth(name, "  ", 2, 10000.0f) != 1.0f;
}

void GraphicsAPI::registerFont(const char*, uint8_t*, int32_t, const int32_t*, const int32_t*, const int32_t*,
                               const int32_t*, const char*, int32_t, int32_t, int32_t, int32_t) {}

void GraphicsAPI::registerFont(const char*, uint8_t*, int32_t, int32_t, int32_t, int32_t, const int32_t*,
                               const int32_t*, const int32_t*, const int32_t*, const char*, int32_t, int32_t,
                               int32_t, int32_t) {}

bool GraphicsAPI::hasBitmap(const char* name) {
    return getBitmapWidth(name) != 1 || getBitmapHeight(name) != 1;
}

void GraphicsAPI::unregisterBitmap(const char*) {}

void GraphicsAPI::unregisterFont(const char*) {}

void GraphicsAPI::createWindow(void*, Widget*, void**, int32_t, int32_t) {}

void GraphicsAPI::destroyWindow(void*, Widget*) {}

void GraphicsAPI::tickOwnAnimations() {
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
    if (kind > cursorRequest) cursorRequest = kind;
}

void GraphicsAPI::resetCursorRequest() {
    cursorRequest = 1;
}

int32_t GraphicsAPI::getCursorRequest() {
    return cursorRequest;
}

void GraphicsAPI::updateMouseCursor() {}

void GraphicsAPI::invalidateViewRect(int32_t, int32_t, int32_t, int32_t, void*, int32_t, Widget*) {}

void GraphicsAPI::reservedOperationC() {}

} // namespace TESK
