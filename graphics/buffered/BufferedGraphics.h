#pragma once

#include "graphics/GraphicsAPI.h"
#include "graphics/buffered/SoftwareBitmap.h"
#include "graphics/buffered/SoftwareFont.h"
#include "graphics/buffered/TransformEntry.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TESK {

class PluginInterface;

// The drawing interface without a graphics card: every operation rasterises into the instance's pixel
// buffer (PluginInterface::pixelBuffer, RGBA rows from the top, the fourth byte left as allocated), which a
// window side then shows or a caller copies out.
//
// Every shape is drawn the same way: its corners go through the transform stack to find the device box,
// the box is clamped to the clip and to the buffer, and each device pixel of the box is mapped back into
// the shape's own coordinates and sampled there with bilinear weights (a rectangle or a line is a white
// image whose alpha says what the shape covers), then blended over the pixel. Scaled and rotated shapes go
// through the same code as plain ones, and edges come out smoothed.
//
// `instance` is always the PluginInterface being drawn (the root widget); the backend reads and writes its
// window fields (pixel buffer, clip rectangle) and its widget scale. Device pixels are those of the buffer:
// rows of trunc(trunc(interface width) x widget scale) pixels, as many rows as the buffer holds. No write
// ever leaves the buffer, whatever clip or rectangle the caller gives.
//
// Rotations are in degrees, like the drawing interface, so containers rotate alike on every backend.
//
// One process-wide layer, GUI thread only, no lock. The transform stack and the polygon buffers grow as
// needed; resources are copied on registration and freed on unregistration or destruction. Cost per
// drawing: one inverse transform and one bilinear sample per pixel of the clamped box.
class BufferedGraphics : public GraphicsAPI {
public:
    BufferedGraphics();
    ~BufferedGraphics() override;

    void pushScale(const Point& centre, float factor) override;
    void popScale() override;
    void pushRotation(const Point& centre, float degrees) override;
    void popRotation() override;

    void registerBitmap(const char* name, const uint8_t* pixels, int32_t byteSize, int32_t width,
                        int32_t height, int32_t bytesPerPixel, int32_t flags) override;
    void registerFont(const char* name, uint8_t* fileBytes, int32_t size, const int32_t* xPositions,
                      const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                      const char* characters, int32_t count, int32_t fontHeight, int32_t reserved,
                      int32_t flags) override;
    void registerFont(const char* name, uint8_t* pixels, int32_t byteSize, int32_t width, int32_t height,
                      int32_t bytesPerPixel, const int32_t* xPositions, const int32_t* yPositions,
                      const int32_t* widths, const int32_t* heights, const char* characters, int32_t count,
                      int32_t fontHeight, int32_t reserved, int32_t flags) override;
    void unregisterBitmap(const char* name) override;
    void unregisterFont(const char* name) override;

    // Allocates the instance's pixel buffer (every byte 255) when it has none and resets its clip to the
    // whole interface; the other arguments are the window side's.
    void createWindow(void* parentView, Widget* instance, void** windowData, int32_t left,
                      int32_t top) override;
    // Frees the pixel buffer.
    void destroyWindow(void* parentView, Widget* instance) override;

    void drawBitmap(const char* name, Widget* instance, const Rect& clip, int32_t horizontalAlignment,
                    int32_t verticalAlignment, float x, float y, float scale, float r, float g, float b,
                    float a, float angle) override;
    int32_t getBitmapWidth(const char* name) override;
    int32_t getBitmapHeight(const char* name) override;
    void drawText(const char* fontName, const char* text, int32_t length, Widget* instance, const Rect& clip,
                  float x, float y, float r, float g, float b, float a, float spacing, float scale,
                  int32_t alignment, float angle) override;
    // Whole pixels of the font image: each glyph's width, then the spacing after a glyph wider than 0, the
    // sum truncated after each glyph. Glyphs are found as drawText finds them (an accented letter the font
    // lacks counts as its plain letter), so aligned text lands where it is drawn.
    float getTextWidth(const char* fontName, const char* text, int32_t length, float spacing) override;
    int32_t getFontHeight(const char* fontName) override;

    // Thickness is clamped to 1..16 like the drawing interface says; the smoothing flag is not used (the
    // sampling smooths every edge).
    void drawLine(Widget* instance, const Rect& clip, int32_t thickness, bool smooth, float x0, float y0,
                  float x1, float y1, float r, float g, float b, float a) override;
    void drawPolyline(const float* xs, const float* ys, int32_t count, Widget* instance, const Rect& clip,
                      float r, float g, float b, float a, int32_t thickness, bool smooth) override;
    void drawRect(Widget* instance, const Rect& clip, int32_t thickness, bool smooth, float x, float y,
                  float width, float height, float r, float g, float b, float a) override;
    void fillRect(Widget* instance, const Rect& clip, int32_t unused, float x, float y, float width,
                  float height, float r, float g, float b, float a) override;
    void drawEllipse(Widget* instance, const Rect& clip, int32_t thickness, bool smooth, float x, float y,
                     float width, float height, float r, float g, float b, float a) override;
    void fillEllipse(Widget* instance, const Rect& clip, bool unused, float x, float y, float width,
                     float height, float r, float g, float b, float a) override;
    void drawPolygon(const float* xs, const float* ys, int32_t count, Widget* instance, const Rect& clip,
                     float r, float g, float b, float a, int32_t thickness, bool smooth) override;
    // Ear-clips the polygon into triangleBuffer and fills the triangles (each pixel whose centre lies inside,
    // shared edges counted once).
    void fillPolygon(const float* xs, const float* ys, int32_t count, Widget* instance, const Rect& clip,
                     float r, float g, float b, float a) override;

    // The instance's clip rectangle := clip x widget scale (the whole chain copied, the first rectangle
    // scaled), or the whole interface x widget scale.
    virtual void setClipRect(const Rect& clip, Widget* instance);
    virtual void clearClipRect(const Rect& clip, Widget* instance);

    // Drawing coordinates to device pixels through the transform stack, and back.
    void toDevice(float& x, float& y) const;
    void toLocal(float& x, float& y) const;

    // Row length in pixels and number of rows of the instance's buffer (0 and 0 without one).
    static int32_t bufferWidth(const PluginInterface& instance);
    static int32_t bufferHeight(const PluginInterface& instance);

    // The triangles of the last fillPolygon, six floats each (x, y of three corners, 0.5 added).
    const std::vector<float>& getTriangles() const { return triangleBuffer; }

protected:
    static PluginInterface& instanceOf(Widget* instance);

    // Device pixels a drawing may touch: [left, right) x [top, bottom), inside the buffer.
    struct Bounds {
        float left;
        float top;
        float right;
        float bottom;
        uint8_t* pixels;  // the instance's buffer
        size_t rowLength; // pixels per row
    };

    // A colour after the colour stack, or false when nothing is to be drawn (alpha 0 or the clip misses the
    // instance).
    bool prepareColour(PluginInterface& instance, const Rect& clip, float& r, float& g, float& b, float& a);
    // The bounds of a device box widened by one pixel, clamped to the instance's clip and its buffer.
    static Bounds clampBox(const PluginInterface& instance, float left, float top, float right, float bottom);
    // Blends an integer colour over the device pixel (x, y) when it lies within bounds.
    static void blendPixel(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t x, int32_t y,
                           const Bounds& bounds);
    // Draws the source box (sx, sy, sw, sh) of an RGBA image placed with its origin at (ox, oy) in drawing
    // coordinates, into the device box, tinted by the colour. Never samples outside the image.
    void blitImage(PluginInterface& instance, const uint8_t* pixels, int32_t width, int32_t height,
                   const Rect& box, float ox, float oy, float sx, float sy, float sw, float sh,
                   const Color& colour);
    // A shape given as an imaginary white image placed at (ox, oy): opaque(i, j) says which whole texels
    // it covers, with i in -1..highI and j in -1..highJ; pixels whose shape coordinates lie outside
    // [-1, maxU] x [-1, maxV] are skipped. Each pixel gets the colour with alpha times the covered fraction.
    template <class Opaque>
    void paintShape(const Bounds& bounds, float ox, float oy, float maxU, float maxV, float highI,
                    float highJ, float r, float g, float b, float a, Opaque opaque);
    // The device bounding box of a rectangle in drawing coordinates.
    Rect deviceBox(float left, float top, float right, float bottom) const;
    // One segment of the given thickness; the stroke lies on one side of the line, from S (the end with the
    // smaller x) towards positive v in the segment's own frame.
    void drawLineSegment(PluginInterface& instance, int32_t thickness, float x0, float y0, float x1, float y1,
                         float r, float g, float b, float a);
    // A chain of segments after the colour stack and clip test; closed joins the last point to the first.
    void drawOutline(const float* xs, const float* ys, int32_t count, bool closed, Widget* instance,
                     const Rect& clip, float r, float g, float b, float a, int32_t thickness);
    void triangulate(std::vector<float>& xs, std::vector<float>& ys);
    void fillTriangles(PluginInterface& instance, float r, float g, float b, float a);

    std::vector<TransformEntry> transformStack; // last entry innermost
    std::vector<float> triangleBuffer;          // grows with the polygon
    std::map<std::string, SoftwareBitmap> bitmaps;
    std::map<std::string, SoftwareFont> fonts;

private:
    // The glyph drawn for a character: the first exact match, else the accent-folded one; -1 when none.
    static int findGlyph(const SoftwareFont& font, char character);
    // Stores a font from an RGBA image already in `font`; the glyph lists as registerFont takes them.
    static void fillGlyphs(SoftwareFont& font, const int32_t* xPositions, const int32_t* yPositions,
                           const int32_t* widths, const int32_t* heights, const char* characters,
                           int32_t count);
    static std::vector<uint8_t> expandToRGBA(const uint8_t* pixels, int32_t width, int32_t height,
                                             int32_t bytesPerPixel, uint8_t fill);
};

} // namespace TESK
