#pragma once

#include "graphics/GraphicsAPI.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace TESK {

// A graphics layer for tests: every drawing call and every push and pop of the colour, scale and rotation
// stacks is appended to `calls`, together with the state of the stacks when it was made and the clip it
// was given. The stacks themselves behave as in GraphicsAPI. Widgets in a test draw through it by calling
// its operations from their draw callbacks; `mark` lets a callback add its own entry.
//
// Install it with ScopedRecordingGraphics, which makes it the process-wide graphics layer.
class RecordingGraphics : public GraphicsAPI {
public:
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

    int colorDepth() const { return static_cast<int>(colorStack.size()); }
    int scaleDepth() const { return static_cast<int>(scaleFactors.size()); }
    int rotationDepth() const { return static_cast<int>(rotationAngles.size()); }

    std::vector<Call> calls;

private:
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
