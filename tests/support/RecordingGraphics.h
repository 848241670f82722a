#pragma once

#include "graphics/GraphicsAPI.h"
#include "graphics/resources/FixedCharacterSet.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace TESK {

// A graphics layer for tests: every drawing call and every push and pop of the colour, scale and rotation
// stacks is appended to `calls`, together with the state of the stacks when it was made and the clip it
// was given. The stacks themselves behave as in GraphicsAPI. Widgets in a test draw through it by calling
// its operations from their draw callbacks; `mark` lets a callback add its own entry.
//
// Bitmaps and fonts are registered as a backend would (a taken name changes nothing) and kept as copies in
// `bitmaps` and `fonts`; the size and text queries answer from them (text widths as the OpenGL backend
// measures them). Every registration and unregistration is also listed in `resourceCalls`
// ("registerBitmap knob", "unregisterFont Small", ...), apart from the drawing calls.
//
// Install it with ScopedRecordingGraphics, which makes it the process-wide graphics layer.
class RecordingGraphics : public GraphicsAPI {
public:
    struct Bitmap {
        std::vector<uint8_t> pixels; // byteSize bytes as given
        int32_t byteSize, width, height, bytesPerPixel, flags;
    };
    struct Font {
        bool fromFile;                        // BMP file bytes; else decoded pixels of width x height
        std::vector<uint8_t> bytes;           // the image as given (size or byte size bytes)
        int32_t width, height, bytesPerPixel; // pixels form only
        // One entry per glyph; with no characters given the 158 of the fixed set, and yPositions and
        // heights empty when not given.
        std::vector<int32_t> xPositions, yPositions, widths, heights;
        std::string characters;
        bool charactersGiven;
        int32_t count, fontHeight, reserved, flags;
    };
    struct Call {
        std::string name; // "fillRect", "pushColor", ... or the text given to mark
        std::string args; // numbers as "%g", separated by blanks
        Rect clip;        // the clip of a drawing call; empty for stack operations and marks
        int colorDepth;   // stack sizes after the call
        int scaleDepth;
        int rotationDepth;
        std::array<float, 4> colorTop; // top of the colour stack after the call; 1, 1, 1, 1 when empty
    };

    RecordingGraphics() : GraphicsAPI(60) {}

    // The names of the calls in order.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const Call& call : calls) result.push_back(call.name);
        return result;
    }
    // The names followed by their arguments ("pushScale 10 20 2").
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const Call& call : calls)
            result.push_back(call.args.empty() ? call.name : call.name + " " + call.args);
        return result;
    }
    void mark(const std::string& text, const Rect& clip = Rect()) { record(text, "", clip); }
    void clear() { calls.clear(); }

    void pushColor(const Color& color) override {
        GraphicsAPI::pushColor(color);
        record("pushColor", numbers({color.red, color.green, color.blue, color.alpha}));
    }
    void popColor() override {
        GraphicsAPI::popColor();
        record("popColor", "");
    }
    void pushScale(const Point& centre, float factor) override {
        GraphicsAPI::pushScale(centre, factor);
        record("pushScale", numbers({centre.x, centre.y, factor}));
    }
    void popScale() override {
        GraphicsAPI::popScale();
        record("popScale", "");
    }
    void pushRotation(const Point& centre, float degrees) override {
        GraphicsAPI::pushRotation(centre, degrees);
        record("pushRotation", numbers({centre.x, centre.y, degrees}));
    }
    void popRotation() override {
        GraphicsAPI::popRotation();
        record("popRotation", "");
    }

    void drawBitmap(const char* name, Widget*, const Rect& clip, int32_t horizontalAlignment,
                    int32_t verticalAlignment, float x, float y, float scale, float r, float g, float b,
                    float a, float angle) override {
        record("drawBitmap",
               std::string(name) + " " +
                   numbers({float(horizontalAlignment), float(verticalAlignment), x, y, scale, r, g, b, a,
                            angle}),
               clip);
    }
    void drawText(const char* fontName, const char* text, int32_t length, Widget*, const Rect& clip, float x,
                  float y, float r, float g, float b, float a, float spacing, float scale, int32_t alignment,
                  float angle) override {
        record("drawText",
               std::string(fontName) + " " + std::string(text, static_cast<size_t>(length > 0 ? length : 0)) +
                   " " + numbers({x, y, r, g, b, a, spacing, scale, float(alignment), angle}),
               clip);
    }
    void drawLine(Widget*, const Rect& clip, int32_t thickness, bool smooth, float x0, float y0, float x1,
                  float y1, float r, float g, float b, float a) override {
        record("drawLine", numbers({float(thickness), float(smooth), x0, y0, x1, y1, r, g, b, a}), clip);
    }
    void drawPolyline(const float* xs, const float* ys, int32_t count, Widget*, const Rect& clip, float r,
                      float g, float b, float a, int32_t thickness, bool smooth) override {
        record("drawPolyline", points(xs, ys, count) + numbers({r, g, b, a, float(thickness), float(smooth)}),
               clip);
    }
    void drawRect(Widget*, const Rect& clip, int32_t thickness, bool smooth, float x, float y, float width,
                  float height, float r, float g, float b, float a) override {
        record("drawRect", numbers({float(thickness), float(smooth), x, y, width, height, r, g, b, a}), clip);
    }
    void fillRect(Widget*, const Rect& clip, int32_t, float x, float y, float width, float height, float r,
                  float g, float b, float a) override {
        record("fillRect", numbers({x, y, width, height, r, g, b, a}), clip);
    }
    void drawEllipse(Widget*, const Rect& clip, int32_t thickness, bool smooth, float x, float y, float width,
                     float height, float r, float g, float b, float a) override {
        record("drawEllipse", numbers({float(thickness), float(smooth), x, y, width, height, r, g, b, a}),
               clip);
    }
    void fillEllipse(Widget*, const Rect& clip, bool, float x, float y, float width, float height, float r,
                     float g, float b, float a) override {
        record("fillEllipse", numbers({x, y, width, height, r, g, b, a}), clip);
    }
    void drawPolygon(const float* xs, const float* ys, int32_t count, Widget*, const Rect& clip, float r,
                     float g, float b, float a, int32_t thickness, bool smooth) override {
        record("drawPolygon", points(xs, ys, count) + numbers({r, g, b, a, float(thickness), float(smooth)}),
               clip);
    }
    void fillPolygon(const float* xs, const float* ys, int32_t count, Widget*, const Rect& clip, float r,
                     float g, float b, float a) override {
        record("fillPolygon", points(xs, ys, count) + numbers({r, g, b, a}), clip);
    }
    void invalidateViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom, void*, int32_t index,
                            Widget*) override {
        record("invalidateViewRect",
               numbers({float(left), float(top), float(right), float(bottom), float(index)}));
    }
    void updateMouseCursor() override { record("updateMouseCursor", numbers({float(cursorRequest)})); }

    void registerBitmap(const char* name, const uint8_t* pixels, int32_t byteSize, int32_t width,
                        int32_t height, int32_t bytesPerPixel, int32_t flags) override {
        resourceCalls.push_back(std::string("registerBitmap ") + name);
        if (bitmaps.count(name) != 0) return;
        bitmaps[name] = Bitmap{
            std::vector<uint8_t>(pixels, pixels + byteSize), byteSize, width, height, bytesPerPixel, flags};
    }
    void registerFont(const char* name, uint8_t* fileBytes, int32_t size, const int32_t* xPositions,
                      const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                      const char* characters, int32_t count, int32_t fontHeight, int32_t reserved,
                      int32_t flags) override {
        resourceCalls.push_back(std::string("registerFont ") + name);
        if (fonts.count(name) != 0) return;
        fonts[name] = makeFont(true, std::vector<uint8_t>(fileBytes, fileBytes + size), 0, 0, 0, xPositions,
                               yPositions, widths, heights, characters, count, fontHeight, reserved, flags);
    }
    void registerFont(const char* name, uint8_t* pixels, int32_t byteSize, int32_t width, int32_t height,
                      int32_t bytesPerPixel, const int32_t* xPositions, const int32_t* yPositions,
                      const int32_t* widths, const int32_t* heights, const char* characters, int32_t count,
                      int32_t fontHeight, int32_t reserved, int32_t flags) override {
        resourceCalls.push_back(std::string("registerFont ") + name);
        if (fonts.count(name) != 0) return;
        fonts[name] =
            makeFont(false, std::vector<uint8_t>(pixels, pixels + byteSize), width, height, bytesPerPixel,
                     xPositions, yPositions, widths, heights, characters, count, fontHeight, reserved, flags);
    }
    void unregisterBitmap(const char* name) override {
        resourceCalls.push_back(std::string("unregisterBitmap ") + name);
        bitmaps.erase(name);
    }
    void unregisterFont(const char* name) override {
        resourceCalls.push_back(std::string("unregisterFont ") + name);
        fonts.erase(name);
    }
    int32_t getBitmapWidth(const char* name) override {
        const auto found = bitmaps.find(name);
        return found == bitmaps.end() ? 1 : found->second.width;
    }
    int32_t getBitmapHeight(const char* name) override {
        const auto found = bitmaps.find(name);
        return found == bitmaps.end() ? 1 : found->second.height;
    }
    int32_t getFontHeight(const char* name) override {
        const auto found = fonts.find(name);
        return found == fonts.end() ? 1 : found->second.fontHeight;
    }
    // The first glyph of each character adds its width, and the spacing when that width is positive.
    float getTextWidth(const char* fontName, const char* text, int32_t length, float spacing) override {
        const auto found = fonts.find(fontName);
        if (found == fonts.end()) return 1.0f;
        const Font& font = found->second;
        float width = 0.0f;
        for (int32_t i = 0; i < length; ++i) {
            const size_t glyph = font.characters.find(text[i]);
            if (glyph == std::string::npos) continue;
            width += static_cast<float>(font.widths[glyph]);
            if (font.widths[glyph] > 0) width += spacing;
        }
        return width;
    }

    int colorDepth() const { return static_cast<int>(colorStack.size()); }
    int scaleDepth() const { return static_cast<int>(scaleFactors.size()); }
    int rotationDepth() const { return static_cast<int>(rotationAngles.size()); }

    std::vector<Call> calls;
    std::map<std::string, Bitmap> bitmaps;
    std::map<std::string, Font> fonts;
    std::vector<std::string> resourceCalls;

private:
    static Font makeFont(bool fromFile, std::vector<uint8_t> bytes, int32_t width, int32_t height,
                         int32_t bytesPerPixel, const int32_t* xPositions, const int32_t* yPositions,
                         const int32_t* widths, const int32_t* heights, const char* characters, int32_t count,
                         int32_t fontHeight, int32_t reserved, int32_t flags) {
        const bool charactersGiven = characters != nullptr;
        const int32_t glyphs = charactersGiven ? count : kFixedCharacterCount;
        const auto list = [glyphs](const int32_t* values) {
            return values != nullptr ? std::vector<int32_t>(values, values + glyphs) : std::vector<int32_t>();
        };
        return Font{fromFile,
                    std::move(bytes),
                    width,
                    height,
                    bytesPerPixel,
                    list(xPositions),
                    list(yPositions),
                    list(widths),
                    list(heights),
                    charactersGiven ? std::string(characters, static_cast<size_t>(glyphs))
                                    : std::string(kFixedCharacterSet.begin(), kFixedCharacterSet.end()),
                    charactersGiven,
                    count,
                    fontHeight,
                    reserved,
                    flags};
    }
    static std::string numbers(std::initializer_list<float> values) {
        std::string text;
        for (float value : values) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
            if (!text.empty()) text += ' ';
            text += buffer;
        }
        return text;
    }
    static std::string points(const float* xs, const float* ys, int32_t count) {
        std::string text;
        for (int32_t i = 0; i < count; ++i) text += numbers({xs[i], ys[i]}) + " ";
        return text;
    }
    void record(const std::string& name, const std::string& args, const Rect& clip = Rect()) {
        std::array<float, 4> top{1.0f, 1.0f, 1.0f, 1.0f};
        if (!colorStack.empty()) top = colorStack.back();
        calls.push_back(Call{name, args, clip, colorDepth(), scaleDepth(), rotationDepth(), top});
    }
};

// Makes a RecordingGraphics the process-wide graphics layer for its scope, retained like a plug-in instance
// would, and released (so destroyed) at the end.
class ScopedRecordingGraphics {
public:
    ScopedRecordingGraphics() {
        graphics = new RecordingGraphics();
        globalGraphics = graphics;
        graphics->retain(true);
    }
    ~ScopedRecordingGraphics() { graphics->release(true); }
    ScopedRecordingGraphics(const ScopedRecordingGraphics&) = delete;
    ScopedRecordingGraphics& operator=(const ScopedRecordingGraphics&) = delete;

    RecordingGraphics* operator->() const { return graphics; }
    RecordingGraphics& operator*() const { return *graphics; }
    RecordingGraphics* get() const { return graphics; }

private:
    RecordingGraphics* graphics;
};

} // namespace TESK
