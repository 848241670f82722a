/*
 * Software rendering that draws the plug-in interface into the instance's own pixel buffer;
 * createWindow allocates that buffer at 4 bytes a pixel with every byte 255, and destroyWindow
 * frees it. Each drawing call applies the colour stack and clip, walks every device pixel of a
 * bounding box, maps it back through transformStack to shape coordinates and blends the covered
 * fraction of the colour into the pixel's first three bytes. Filled rectangles and lines are drawn
 * as bilinear-covered strips, outlines as a chain of rotated line strips, and filled polygons and
 * ellipses by ear clipping into triangleBuffer and testing pixel centres against three edges.
 * Scales and rotations share one stack, so pops must come in reverse order of pushes. Drawing
 * calls set the instance's clip rect before blending and reset it afterwards, because clampBox
 * reads it.
 */
#include "graphics/buffered/BufferedGraphics.h"

#include "engine/instance/PluginInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace TESK {

namespace {

constexpr float kInverse255 = 0.003921569f; // 1/255 in single precision, as the blend formula uses it
constexpr float kBoxStart = 100000.0f;      // bounding boxes start from +-this
// Outline thickness is held to this range by drawOutline and drawEllipse, so 0, negative or huge
// values draw 1 or 16 pixels thick.
constexpr int32_t kMinThickness = 1;
constexpr int32_t kMaxThickness = 16;
constexpr int32_t kMaxOutlinePoints = 65536; // an ellipse this fine is smoother than any screen shows
constexpr float kRemoved = -100000.0f;       // marks a point the ear clipping has taken
// 180 / pi; turns atan2 results into degrees and, in cosineSine, degrees back into radians.
constexpr double kDegreesPerRadian = 57.29577951308232;

// A colour component from a float: NaN counts as 0, the rest is truncated and held to 0..255.
int32_t channel(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    // Truncates rather than rounds: 254.9 gives 254, which is why blendPixel adds 0.5 before
    // calling this.
    return static_cast<int32_t>(value);
}

// cos and sin of an angle in degrees; exact for whole quarter turns, so turned pixels stay whole.
void cosineSine(float degrees, float& cosine, float& sine) {
    const double quarter = static_cast<double>(degrees) / 90.0;
    // Any multiple of 90 degrees, negative ones included, takes the table; NaN and infinite angles
    // fall through to std::cos and std::sin.
    if (std::isfinite(quarter) && quarter == std::floor(quarter)) {
        static constexpr float table[4][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};
        // fmod keeps the sign of its first operand, so adding 4 and taking fmod again brings a
        // negative turn into 0..3: -90 degrees gives quarter -1, then 3, so row 3 with cosine 0
        // and sine -1.
        const int turn = static_cast<int>(std::fmod(std::fmod(quarter, 4.0) + 4.0, 4.0));
        cosine = table[turn][0];
        sine = table[turn][1];
        return;
    }
    const double radians = static_cast<double>(degrees) / kDegreesPerRadian;
    cosine = static_cast<float>(std::cos(radians));
    sine = static_cast<float>(std::sin(radians));
}

bool isWhole(float value) {
    return value == std::floor(value);
}

// Bilinear weight of the four texels around (u, v) that pass `opaque`; the texel indices are clamped to
// [lowI, highI] x [lowJ, highJ] first. The result is the covered fraction, 0..1.
template <class Opaque>
float coverage(float u, float v, float lowI, float highI, float lowJ, float highJ, Opaque opaque) {
    if (isWhole(u) && isWhole(v)) return opaque(u, v) ? 1.0f : 0.0f;
    const float fu = u - std::floor(u);
    const float fv = v - std::floor(v);
    // The clamps keep the indices inside the shape plus its border: with lowI = -1, u = -0.5 reads
    // texels -1 and 0 at weight 0.5 each, so a transparent texel -1 leaves the pixel half covered.
    const float i0 = std::max(std::floor(u), lowI);
    const float i1 = std::min(std::ceil(u), highI);
    const float j0 = std::max(std::floor(v), lowJ);
    const float j1 = std::min(std::ceil(v), highJ);
    float sum = 0.0f;
    // The four weights sum to 1, so a pixel whose four neighbours are all opaque gets full
    // coverage.
    if (opaque(i0, j0)) sum += (1.0f - fu) * (1.0f - fv);
    if (opaque(i1, j0)) sum += fu * (1.0f - fv);
    if (opaque(i0, j1)) sum += (1.0f - fu) * fv;
    if (opaque(i1, j1)) sum += fu * fv;
    return sum;
}

} // namespace

BufferedGraphics::BufferedGraphics() : GraphicsAPI(60) {}

PluginInterface& BufferedGraphics::instanceOf(Widget* instance) {
    // The instance handed to a backend is always the plug-in instance being drawn (the root widget).
    return *static_cast<PluginInterface*>(instance);
}

BufferedGraphics::~BufferedGraphics() = default;

// --- Transform stack ---

void BufferedGraphics::pushScale(const Point& centre, float factor) {
    GraphicsAPI::pushScale(centre, factor);
    transformStack.push_back(TransformEntry{1.0f, 0.0f, centre.x, centre.y, factor, factor});
}

void BufferedGraphics::popScale() {
    GraphicsAPI::popScale();
    // Pops whichever entry is last, scale or rotation; on an empty stack nothing is removed here.
    if (!transformStack.empty()) transformStack.pop_back();
}

void BufferedGraphics::pushRotation(const Point& centre, float degrees) {
    GraphicsAPI::pushRotation(centre, degrees);
    TransformEntry entry{1.0f, 0.0f, centre.x, centre.y, 1.0f, 1.0f};
    // Whole quarter turns get exact cosine and sine, so a 90 degree rotation maps whole pixels to
    // whole pixels.
    cosineSine(degrees, entry.cosine, entry.sine);
    transformStack.push_back(entry);
}

void BufferedGraphics::popRotation() {
    GraphicsAPI::popRotation();
    if (!transformStack.empty()) transformStack.pop_back();
}

// Applies the last pushed entry first, each a rotation then a per-axis scale about its centre; one
// scale of 2 about (10, 10) turns the local point (12, 10) into (14, 10).
void BufferedGraphics::toDevice(float& x, float& y) const {
    for (auto entry = transformStack.rbegin(); entry != transformStack.rend(); ++entry) {
        const float dx = x - entry->centreX;
        const float dy = y - entry->centreY;
        x = (entry->cosine * dx - entry->sine * dy) * entry->scaleX + entry->centreX;
        y = (entry->sine * dx + entry->cosine * dy) * entry->scaleY + entry->centreY;
    }
}

// Undoes the entries in the opposite order, first pushed first, rotating by the negative angle and
// dividing by the scale, so (14, 10) returns to (12, 10). Each entry is either a pure rotation or
// an equal scale on both axes, so undoing the rotation before the scale still inverts it.
void BufferedGraphics::toLocal(float& x, float& y) const {
    for (const TransformEntry& entry : transformStack) {
        const float dx = x - entry.centreX;
        const float dy = y - entry.centreY;
        x = (entry.cosine * dx + entry.sine * dy) / entry.scaleX + entry.centreX;
        y = (entry.cosine * dy - entry.sine * dx) / entry.scaleY + entry.centreY;
    }
}

// Axis-aligned device box around a local rectangle under the current transforms, taken from its
// four mapped corners; a rotated square comes back as the larger box enclosing it.
Rect BufferedGraphics::deviceBox(float left, float top, float right, float bottom) const {
    const float xs[4] = {left, left, right, right};
    const float ys[4] = {top, bottom, top, bottom};
    // Starts inverted so the first mapped corner replaces every side.
    Rect box(kBoxStart, kBoxStart, -kBoxStart, -kBoxStart);
    for (int i = 0; i < 4; ++i) {
        float x = xs[i];
        float y = ys[i];
        toDevice(x, y);
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
    }
    return box;
}

// --- Buffer, clip and blending ---

int32_t BufferedGraphics::bufferWidth(const PluginInterface& instance) {
    if (instance.pixelBuffer == nullptr) return 0;
    const float row = std::trunc(std::trunc(instance.rect.getWidth()) * instance.getWidgetScale());
    return row >= 1.0f && row < 1.0e9f ? static_cast<int32_t>(row) : 0;
}

int32_t BufferedGraphics::bufferHeight(const PluginInterface& instance) {
    // Row count from the byte size, with a 64-bit row so row * 4 cannot overflow: a 450-pixel row
    // in a 360000-byte buffer gives 360000 / 1800 = 200 rows.
    const int64_t row = bufferWidth(instance);
    return row > 0 ? static_cast<int32_t>(instance.pixelBufferSize / (row * 4)) : 0;
}

void BufferedGraphics::createWindow(void*, Widget* widget, void**, int32_t, int32_t) {
    if (widget == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    const float s = instance.getWidgetScale();
    // A buffer already present is kept as it is, even if the size or scale has changed since.
    if (instance.pixelBuffer == nullptr) {
        // Whole rows of the drawing row length only, so the buffer and every reader agree on its shape
        // whatever fraction the interface size and the scale leave.
        const float rowLength = std::trunc(std::trunc(instance.rect.getWidth()) * s);
        const float rows = std::trunc(std::trunc(instance.rect.getHeight()) * s);
        // Computed in double and capped at the int32 maximum so it fits pixelBufferSize; under one
        // pixel on either axis or over the cap leaves the buffer null, and every drawing call then
        // paints nothing.
        const double bytes = 4.0 * static_cast<double>(rowLength) * static_cast<double>(rows);
        if (rowLength >= 1.0f && rows >= 1.0f && bytes <= 2147483647.0) {
            const size_t size = static_cast<size_t>(bytes);
            auto* pixels = static_cast<uint8_t*>(std::malloc(size));
            if (pixels == nullptr) throw std::bad_alloc();
            // Every byte 255, the fourth of each pixel included, which blendPixel never writes.
            std::memset(pixels, 255, size);
            instance.pixelBuffer = pixels;
            instance.pixelBufferSize = static_cast<int32_t>(size);
        }
    }
    // Resets the clip to the instance's whole area in buffer pixels; clearClipRect ignores its
    // rect argument.
    clearClipRect(instance.rect, widget);
}

void BufferedGraphics::destroyWindow(void*, Widget* widget) {
    if (widget == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    // Nulling pointer and size makes later draws skip the buffer and lets a later createWindow
    // allocate a fresh one.
    std::free(instance.pixelBuffer);
    instance.pixelBuffer = nullptr;
    instance.pixelBufferSize = 0;
}

// Stores the clip in buffer pixels, scaled by the widget scale but not by the transform stack,
// where clampBox reads it: (10, 10, 50, 50) at scale 2 becomes (20, 20, 100, 100).
void BufferedGraphics::setClipRect(const Rect& clip, Widget* widget) {
    PluginInterface& instance = instanceOf(widget);
    const float s = instance.getWidgetScale();
    instance.clipRect = clip;
    instance.clipRect.left *= s;
    instance.clipRect.top *= s;
    instance.clipRect.right *= s;
    instance.clipRect.bottom *= s;
}

// Drawing calls end with this so the next call starts from the instance's full area.
void BufferedGraphics::clearClipRect(const Rect&, Widget* widget) {
    PluginInterface& instance = instanceOf(widget);
    const float s = instance.getWidgetScale();
    const Rect& own = instance.rect;
    instance.clipRect = Rect(own.left * s, own.top * s, own.right * s, own.bottom * s);
}

// Runs the colour stack on the colour in place, then refuses the draw when alpha is zero, negative
// or NaN or the clip misses the instance rect; alpha is capped at 255 so blendPixel's weight never
// passes 1.
bool BufferedGraphics::prepareColour(PluginInterface& instance, const Rect& clip, float& r, float& g,
                                     float& b, float& a) {
    applyColorStack(r, g, b, a);
    if (!(a > 0.0f)) return false;
    if (!clip.intersects(instance.rect)) return false;
    a = std::min(a, 255.0f);
    return true;
}

// Device-pixel area a draw may touch: one pixel wider on every side for the partly covered edge
// pixels that bilinear coverage produces, then cut to the clip and the buffer; it also carries the
// pixel pointer and row length.
BufferedGraphics::Bounds BufferedGraphics::clampBox(const PluginInterface& instance, float left, float top,
                                                    float right, float bottom) {
    const Rect& c = instance.clipRect;
    // fmax and fmin drop a NaN side in favour of the clip or the buffer edge.
    Bounds bounds{std::fmax(left - 1.0f, c.left),
                  std::fmax(top - 1.0f, c.top),
                  std::fmin(right + 1.0f, c.right),
                  std::fmin(bottom + 1.0f, c.bottom),
                  static_cast<uint8_t*>(instance.pixelBuffer),
                  static_cast<size_t>(bufferWidth(instance))};
    bounds.left = std::fmax(bounds.left, 0.0f);
    bounds.top = std::fmax(bounds.top, 0.0f);
    bounds.right = std::fmin(bounds.right, static_cast<float>(bufferWidth(instance)));
    bounds.bottom = std::fmin(bounds.bottom, static_cast<float>(bufferHeight(instance)));
    return bounds;
}

void BufferedGraphics::blendPixel(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t x,
                                  int32_t y, const Bounds& bounds) {
    if (alpha <= 0) return;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // This test is what keeps every write inside both the buffer and the clip.
    if (fx < bounds.left || fx >= bounds.right || fy < bounds.top || fy >= bounds.bottom) return;
    const float k = static_cast<float>(alpha) * kInverse255;
    uint8_t* pixel = bounds.pixels + (static_cast<size_t>(y) * bounds.rowLength + static_cast<size_t>(x)) * 4;
    const int32_t colour[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        // The 0.5 rounds the truncation in channel: red 255 at alpha 128 over 0 gives 255 * 128 /
        // 255 + 0.5 = 128.5, stored as 128.
        const float mixed =
            static_cast<float>(colour[i]) * k + 0.5f + static_cast<float>(pixel[i]) * (1.0f - k);
        pixel[i] = static_cast<uint8_t>(channel(mixed));
    }
}

namespace {

// Runs body(X, Y) for every device pixel X, Y with left <= X < right and top <= Y < bottom.
template <class Body> void forEachPixelIn(float left, float top, float right, float bottom, Body body) {
    if (!(right > left) || !(bottom > top)) return;
    // Ceil of the start admits a pixel only at or past the bound: left 2.3 and right 5 visit x = 3
    // and 4. NaN bounds fail the tests above and visit nothing.
    const int32_t x0 = static_cast<int32_t>(std::ceil(left));
    const int32_t y0 = static_cast<int32_t>(std::ceil(top));
    for (int32_t y = y0; static_cast<float>(y) < bottom; ++y) {
        for (int32_t x = x0; static_cast<float>(x) < right; ++x) body(x, y);
    }
}

} // namespace

// Draws the sub-rectangle (sx, sy, sw, sh) of an image stored 4 bytes a texel, width texels a row,
// so that local (ox, oy) shows texel (sx, sy); box is the device area scanned. Bytes 0 to 3 of
// each sample are tinted by the colour's red, green, blue and alpha over 255 before blending.
void BufferedGraphics::blitImage(PluginInterface& instance, const uint8_t* pixels, int32_t width,
                                 int32_t height, const Rect& box, float ox, float oy, float sx, float sy,
                                 float sw, float sh, const Color& colour) {
    if (instance.pixelBuffer == nullptr || pixels == nullptr || width <= 0 || height <= 0 || box.isEmpty())
        return;
    const Bounds bounds = clampBox(instance, box.left, box.top, box.right, box.bottom);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float scaleRed = colour.red * kInverse255;
    const float scaleGreen = colour.green * kInverse255;
    const float scaleBlue = colour.blue * kInverse255;
    const float scaleAlpha = colour.alpha * kInverse255;
    forEachPixelIn(bounds.left, bounds.top, bounds.right, bounds.bottom, [&](int32_t X, int32_t Y) {
        float u = static_cast<float>(X);
        float v = static_cast<float>(Y);
        toLocal(u, v);
        // Local to texel position: local (ox, oy) lands on (sx, sy).
        u = u - ox + sx;
        v = v - oy + sy;
        // Strictly inside the image: a whole u = width would name a column past the row.
        if (!(v >= sy && v < sy + sh && v >= 0.0f && v < h && u >= sx && u < sx + sw && u >= 0.0f && u < w))
            return;
        float sample[4];
        if (isWhole(u) && isWhole(v)) {
            const uint8_t* texel =
                pixels + (static_cast<size_t>(v) * static_cast<size_t>(width) + static_cast<size_t>(u)) * 4;
            for (int c = 0; c < 4; ++c) sample[c] = texel[c];
        } else {
            // Between texels: a bilinear mix of the four neighbours, indices held inside the image
            // so a u just past the last column reuses it; u = 2.25 mixes columns 2 and 3 at 0.75
            // and 0.25.
            const float fu = u - std::floor(u);
            const float fv = v - std::floor(v);
            const size_t i0 = static_cast<size_t>(std::max(std::floor(u), 0.0f));
            const size_t i1 = static_cast<size_t>(std::min(std::ceil(u), w - 1.0f));
            const size_t j0 = static_cast<size_t>(std::max(std::floor(v), 0.0f));
            const size_t j1 = static_cast<size_t>(std::min(std::ceil(v), h - 1.0f));
            const size_t row = static_cast<size_t>(width);
            const uint8_t* t00 = pixels + (j0 * row + i0) * 4;
            const uint8_t* t10 = pixels + (j0 * row + i1) * 4;
            const uint8_t* t01 = pixels + (j1 * row + i0) * 4;
            const uint8_t* t11 = pixels + (j1 * row + i1) * 4;
            const float w00 = (1.0f - fu) * (1.0f - fv);
            const float w10 = fu * (1.0f - fv);
            const float w01 = (1.0f - fu) * fv;
            const float w11 = fu * fv;
            for (int c = 0; c < 4; ++c) sample[c] = t00[c] * w00 + t10[c] * w10 + t01[c] * w01 + t11[c] * w11;
        }
        blendPixel(channel(scaleRed * sample[0]), channel(scaleGreen * sample[1]),
                   channel(scaleBlue * sample[2]), channel(scaleAlpha * sample[3]), X, Y, bounds);
    });
}

// --- Shapes ---

template <class Opaque>
void BufferedGraphics::paintShape(const Bounds& bounds, float ox, float oy, float maxU, float maxV,
                                  float highI, float highJ, float r, float g, float b, float a,
                                  Opaque opaque) {
    const int32_t red = channel(r);
    const int32_t green = channel(g);
    const int32_t blue = channel(b);
    forEachPixelIn(bounds.left, bounds.top, bounds.right, bounds.bottom, [&](int32_t X, int32_t Y) {
        float u = static_cast<float>(X);
        float v = static_cast<float>(Y);
        toLocal(u, v);
        u -= ox;
        v -= oy;
        if (!(v >= -1.0f && v <= maxV && u >= -1.0f && u <= maxU)) return;
        const float covered = coverage(u, v, -1.0f, highI, -1.0f, highJ, opaque);
        blendPixel(red, green, blue, channel(a * covered), X, Y, bounds);
    });
}

void BufferedGraphics::fillRect(Widget* widget, const Rect& clip, int32_t, float x, float y, float width,
                                float height, float r, float g, float b, float a) {
    if (widget == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    if (!prepareColour(instance, clip, r, g, b, a)) return;
    Rect shape(x, y, x + width, y + height);
    // An empty rectangle draws nothing; unlike drawRect, negative sizes are not flipped here.
    if (shape.isEmpty()) return;
    shape = Rect(std::max(shape.left, clip.left), std::max(shape.top, clip.top),
                 std::min(shape.right, clip.right), std::min(shape.bottom, clip.bottom));
    // With no scale or rotation the local rectangle compares directly with the clip and one wholly
    // outside is dropped; with transforms that comparison would mean nothing, so the per-pixel
    // bounds do the clipping.
    if (!hasScaleStack() && !hasRotationStack() && shape.isEmpty()) return;
    if (clip.isEmpty()) return;
    // Set on the instance only for this draw, because clampBox reads instance.clipRect.
    setClipRect(clip, widget);
    if (instance.pixelBuffer != nullptr) {
        // With whole x, y, width and height and no transform, every pixel lands on a whole texel,
        // so pixels x to x + width - 1 fill at full alpha with no blur.
        const Rect box = deviceBox(x, y, x + width, y + height);
        const Bounds bounds = clampBox(instance, box.left, box.top, box.right, box.bottom);
        // The rectangle is a white image with a transparent border texel on every side.
        paintShape(bounds, x, y, width, height, width, height, r, g, b, a,
                   [&](float i, float j) { return i >= 0.0f && i < width && j >= 0.0f && j < height; });
    }
    clearClipRect(clip, widget);
}

// Draws one segment as a strip: the leftmost end becomes the start, the length is rounded to whole
// pixels, and a rotation by the segment's angle about the start lays the strip on local texels
// 0..length along and 0..thickness - 1 across. From (0, 0) to (3, 4) the length is 5 and the angle
// about 53.13 degrees.
void BufferedGraphics::drawLineSegment(PluginInterface& instance, int32_t thickness, float x0, float y0,
                                       float x1, float y1, float r, float g, float b, float a) {
    if (!(a > 0.0f)) return;
    const bool firstStarts = x0 <= x1;
    const float sx = firstStarts ? x0 : x1;
    const float sy = firstStarts ? y0 : y1;
    const float dx = (firstStarts ? x1 : x0) - sx;
    const float dy = (firstStarts ? y1 : y0) - sy;
    const float length = std::floor(std::sqrt(dx * dx + dy * dy) + 0.5f);
    // A NaN or infinite end returns before pushRotation, so the transform stacks stay balanced.
    if (!std::isfinite(length)) return;
    const float degrees =
        static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kDegreesPerRadian);
    // Pushed even without a buffer and always popped below, keeping this stack and the base
    // class's in step.
    pushRotation(Point(sx, sy), degrees);
    if (instance.pixelBuffer != nullptr) {
        const float t = static_cast<float>(thickness);
        Rect box = deviceBox(sx - t, sy - t * 0.5f, sx + t + length, sy + t * 0.5f);
        // The mapped box is widened by the thickness again before clampBox adds its own pixel;
        // pixels past the strip fail the maxU and maxV test in paintShape.
        const Bounds bounds = clampBox(instance, box.left - t, box.top - t, box.right + t, box.bottom + t);
        // Opaque texels: 0 <= i <= length along the segment, 0 <= j < t across it.
        paintShape(bounds, sx, sy, length + 1.0f, t + 1.0f, length, t, r, g, b, a,
                   [&](float i, float j) { return i >= 0.0f && i <= length && j >= 0.0f && j < t; });
    }
    popRotation();
}

// Draws consecutive points as segments, closing back to the first when closed; the colour is
// prepared once and handed on, and the clip is set around each segment because drawLineSegment's
// clampBox reads it.
void BufferedGraphics::drawOutline(const float* xs, const float* ys, int32_t count, bool closed,
                                   Widget* widget, const Rect& clip, float r, float g, float b, float a,
                                   int32_t thickness) {
    if (widget == nullptr || xs == nullptr || ys == nullptr) return;
    PluginInterface& instance = instanceOf(widget);
    if (!prepareColour(instance, clip, r, g, b, a)) return;
    const int32_t t = std::clamp(thickness, kMinThickness, kMaxThickness);
    // n closed points make n segments and n open points n - 1: three closed points give 0-1, 1-2
    // and 2-0. One closed point draws a zero-length segment to itself, a strip one texel long.
    const int32_t segments = closed ? count : count - 1;
    for (int32_t i = 0; i < segments; ++i) {
        const int32_t next = (i + 1) % count;
        setClipRect(clip, widget);
        drawLineSegment(instance, t, xs[i], ys[i], xs[next], ys[next], r, g, b, a);
        clearClipRect(clip, widget);
    }
}

void BufferedGraphics::drawLine(Widget* widget, const Rect& clip, int32_t thickness, bool, float x0, float y0,
                                float x1, float y1, float r, float g, float b, float a) {
    // With no transform a segment missing the clip is dropped early; with transforms its local
    // coordinates cannot be tested against the clip.
    if (!hasScaleStack() && !hasRotationStack() && !clip.intersectsSegment(x0, y0, x1, y1)) return;
    const float xs[2] = {x0, x1};
    const float ys[2] = {y0, y1};
    drawOutline(xs, ys, 2, false, widget, clip, r, g, b, a, thickness);
}

void BufferedGraphics::drawPolyline(const float* xs, const float* ys, int32_t count, Widget* widget,
                                    const Rect& clip, float r, float g, float b, float a, int32_t thickness,
                                    bool) {
    if (count < 2) return;
    drawOutline(xs, ys, count, false, widget, clip, r, g, b, a, thickness);
}

void BufferedGraphics::drawPolygon(const float* xs, const float* ys, int32_t count, Widget* widget,
                                   const Rect& clip, float r, float g, float b, float a, int32_t thickness,
                                   bool) {
    // A single point still draws, as a closed outline of one zero-length segment.
    if (count < 1) return;
    drawOutline(xs, ys, count, true, widget, clip, r, g, b, a, thickness);
}

void BufferedGraphics::drawRect(Widget* widget, const Rect& clip, int32_t thickness, bool, float x, float y,
                                float width, float height, float r, float g, float b, float a) {
    // Negative sizes are flipped so the corners run from the smaller coordinate.
    if (width < 0.0f) {
        x += width;
        width = -width;
    }
    if (height < 0.0f) {
        y += height;
        height = -height;
    }
    // The far corners are inclusive pixel positions: x = 5 and width 10 put corners at columns 5
    // and 14, and the segment between them covers texels 0..9, exactly 10 columns.
    const float x1 = x + width - 1.0f;
    const float y1 = y + height - 1.0f;
    const float xs[4] = {x, x1, x1, x};
    const float ys[4] = {y, y, y1, y1};
    drawOutline(xs, ys, 4, true, widget, clip, r, g, b, a, thickness);
}

namespace {

// n points on an ellipse, the last repeating the first; false when the size is not a number or n < 2.
bool ellipsePoints(float cx, float cy, float rx, float ry, float pointCount, std::vector<float>& xs,
                   std::vector<float>& ys) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry) ||
        !std::isfinite(pointCount))
        return false;
    // pointCount is truncated and held to 0..kMaxOutlinePoints before the n < 2 test.
    const int32_t n =
        static_cast<int32_t>(std::clamp(std::trunc(pointCount), 0.0f, static_cast<float>(kMaxOutlinePoints)));
    if (n < 2) return false;
    xs.resize(static_cast<size_t>(n));
    ys.resize(static_cast<size_t>(n));
    // A full turn in radians, in single precision, split over n - 1 steps: n = 5 puts points at 0,
    // 90, 180 and 270 degrees from the right-hand end, and the fifth copies the first.
    const float step = 6.2831854820251465f / static_cast<float>(n - 1);
    for (int32_t i = 0; i < n - 1; ++i) {
        const float angle = static_cast<float>(i) * step;
        xs[static_cast<size_t>(i)] = std::cos(angle) * rx + cx;
        ys[static_cast<size_t>(i)] = std::sin(angle) * ry + cy;
    }
    // Copied rather than computed at a full turn, so the outline closes exactly despite rounding.
    xs.back() = xs.front();
    ys.back() = ys.front();
    return true;
}

} // namespace

void BufferedGraphics::drawEllipse(Widget* widget, const Rect& clip, int32_t thickness, bool, float x,
                                   float y, float width, float height, float r, float g, float b, float a) {
    const int32_t t = std::clamp(thickness, kMinThickness, kMaxThickness);
    // Odd thicknesses push both radii out by half a pixel.
    const float halfOdd = static_cast<float>(t % 2) * 0.5f;
    std::vector<float> xs;
    std::vector<float> ys;
    // Width and height count pixels here, so the outermost points land on the box's first and last
    // pixels; the point count grows with size: 81 by 81 gives (80 + 80) / 8 + 20 = 40 points.
    if (!ellipsePoints(x + (width - 1.0f) * 0.5f, y + (height - 1.0f) * 0.5f, (width - 1.0f) * 0.5f + halfOdd,
                       (height - 1.0f) * 0.5f + halfOdd, ((height - 1.0f) + (width - 1.0f)) * 0.125f + 20.0f,
                       xs, ys))
        return;
    // Open, because the last point already repeats the first.
    drawOutline(xs.data(), ys.data(), static_cast<int32_t>(xs.size()), false, widget, clip, r, g, b, a, t);
}

void BufferedGraphics::fillEllipse(Widget* widget, const Rect& clip, bool, float x, float y, float width,
                                   float height, float r, float g, float b, float a) {
    if (widget == nullptr) return;
    // Only the test here: fillPolygon applies the colour stack itself, and applying it twice would fade
    // the ellipse twice.
    float tr = r, tg = g, tb = b, ta = a;
    if (!prepareColour(instanceOf(widget), clip, tr, tg, tb, ta)) return;
    std::vector<float> xs;
    std::vector<float> ys;
    // The box edges are used as they stand, centre x + width / 2 and radius width / 2, since
    // fillPolygon shifts every point by half a pixel; 80 by 40 gives 120 / 8 + 20 = 35 points.
    if (!ellipsePoints(x + width * 0.5f, y + height * 0.5f, width * 0.5f, height * 0.5f,
                       (height + width) * 0.125f + 20.0f, xs, ys))
        return;
    // r, g, b and a are still the caller's values; tr to ta served only the test.
    fillPolygon(xs.data(), ys.data(), static_cast<int32_t>(xs.size()), widget, clip, r, g, b, a);
}

// Fills a polygon: copies and half-pixel-shifts the points, cuts them into triangles and
// rasterises those.
void BufferedGraphics::fillPolygon(const float* xs, const float* ys, int32_t count, Widget* widget,
                                   const Rect& clip, float r, float g, float b, float a) {
    // Cleared before any early return, so triangleBuffer never carries triangles from an earlier
    // call.
    triangleBuffer.clear();
    if (widget == nullptr || xs == nullptr || ys == nullptr || count < 1) return;
    PluginInterface& instance = instanceOf(widget);
    if (!prepareColour(instance, clip, r, g, b, a)) return;
    // Copies, because triangulate overwrites x values to mark taken points.
    std::vector<float> px(xs, xs + count);
    std::vector<float> py(ys, ys + count);
    for (int32_t i = 0; i < count; ++i) {
        // One NaN or infinite point cancels the whole fill before the clip is touched.
        if (!std::isfinite(px[static_cast<size_t>(i)]) || !std::isfinite(py[static_cast<size_t>(i)])) return;
        px[static_cast<size_t>(i)] += 0.5f;
        py[static_cast<size_t>(i)] += 0.5f;
    }
    setClipRect(clip, widget);
    // One or two points make no triangle; the clip is still set and reset.
    if (count >= 3) {
        triangulate(px, py);
        fillTriangles(instance, r, g, b, a);
    }
    clearClipRect(clip, widget);
}

// Ear clipping: walks the ring three remaining points at a time and cuts the middle point off as a
// triangle when its turn is under 180 degrees, until two points remain, so count points give count
// - 2 triangles.
void BufferedGraphics::triangulate(std::vector<float>& xs, std::vector<float>& ys) {
    const size_t count = xs.size();
    // Trapezoid sum of the signed area; only its sign is used.
    float area = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const size_t next = (i + 1) % count;
        area += (xs[next] - xs[i]) * 0.5f * (ys[next] + ys[i]);
    }
    // By that sign every corner's angle gains half a turn or nothing, so one under-180 test serves
    // whichever way the points wind.
    const float orientation = area >= 0.0f ? 3.14159265358979f : -0.0f;
    // First untaken point at or after from; remaining >= 3 guarantees one exists.
    auto nextRemaining = [&](size_t from) {
        size_t p = from % count;
        while (xs[p] == kRemoved) p = (p + 1) % count;
        return p;
    };
    size_t remaining = count;
    size_t position = 0;
    float smallestTurn = 720.0f;
    size_t smallestPoint = count;
    while (remaining >= 3) {
        const size_t ia = nextRemaining(position);
        const size_t ib = nextRemaining(ia + 1);
        const size_t ic = nextRemaining(ib + 1);
        const double turnRadians =
            static_cast<double>(orientation) -
            std::atan2(static_cast<double>(xs[ia] - xs[ib]), static_cast<double>(ys[ia] - ys[ib])) +
            std::atan2(static_cast<double>(xs[ic] - xs[ib]), static_cast<double>(ys[ic] - ys[ib]));
        // Rounded to whole degrees, the factor being degrees per radian in single precision, and
        // brought into 0..359, so a revisited corner compares equal in the stall test.
        float turn = std::floor(static_cast<float>(turnRadians) * 57.2957763671875f + 0.5f);
        while (turn < 0.0f) turn += 360.0f;
        while (turn >= 360.0f) turn -= 360.0f;
        // The last three points always form the final triangle.
        bool clip = remaining == 3 || turn < 180.0f;
        if (!clip) {
            // smallestTurn and smallestPoint hold the flattest non-ear corner seen since the last
            // cut.
            if (ib == smallestPoint && turn == smallestTurn) {
                clip = true; // a full walk found no ear: take the flattest corner, so the walk always ends
            } else if (turn < smallestTurn) {
                smallestTurn = turn;
                smallestPoint = ib;
            }
        }
        if (clip) {
            const float triangle[6] = {xs[ia], ys[ia], xs[ib], ys[ib], xs[ic], ys[ic]};
            triangleBuffer.insert(triangleBuffer.end(), triangle, triangle + 6);
            // Only x is marked, and nextRemaining tests only x.
            xs[ib] = kRemoved;
            --remaining;
            // A cut changes the neighbours, so the stall tracking starts over.
            smallestTurn = 720.0f;
            smallestPoint = count;
        }
        // The next window starts one remaining point later: at b when nothing was cut, at c after
        // a cut.
        position = ia + 1;
    }
}

// Rasterises triangleBuffer at the full prepared alpha with no edge coverage: a pixel blends only
// when its centre is inside all three edges.
void BufferedGraphics::fillTriangles(PluginInterface& instance, float r, float g, float b, float a) {
    if (instance.pixelBuffer == nullptr) return;
    const int32_t red = channel(r);
    const int32_t green = channel(g);
    const int32_t blue = channel(b);
    const int32_t alpha = channel(a);
    for (size_t t = 0; t + 6 <= triangleBuffer.size(); t += 6) {
        float ax = triangleBuffer[t], ay = triangleBuffer[t + 1];
        float bx = triangleBuffer[t + 2], by = triangleBuffer[t + 3];
        float cx = triangleBuffer[t + 4], cy = triangleBuffer[t + 5];
        const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        // Zero-area and NaN triangles are skipped.
        if (!(area != 0.0f)) continue;
        // Swapping b and c gives every triangle positive area, the winding for which inside
        // reports a positive edge value.
        if (area < 0.0f) {
            std::swap(bx, cx);
            std::swap(by, cy);
        }
        // A pixel whose centre lies on an edge belongs to one side only: the edge counts for the triangle
        // that walks it downwards (or leftwards when it is level), so shared edges are blended once.
        auto inside = [](float px, float py, float x0, float y0, float x1, float y1) {
            const float edge = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
            if (edge != 0.0f) return edge > 0.0f;
            const float dy = y1 - y0;
            return dy > 0.0f || (dy == 0.0f && x1 < x0);
        };
        // The 0.5 undoes fillPolygon's shift, so the box spans the triangle in its given
        // coordinates before mapping to device.
        const Rect box = deviceBox(std::min({ax, bx, cx}) - 0.5f, std::min({ay, by, cy}) - 0.5f,
                                   std::max({ax, bx, cx}) - 0.5f, std::max({ay, by, cy}) - 0.5f);
        const Bounds bounds = clampBox(instance, box.left, box.top, box.right, box.bottom);
        forEachPixelIn(bounds.left, bounds.top, bounds.right, bounds.bottom, [&](int32_t X, int32_t Y) {
            // The corners carry the half-pixel shift, so the pixel's centre is tested at its corner + 1.
            float u = static_cast<float>(X) + 0.5f;
            float v = static_cast<float>(Y) + 0.5f;
            toLocal(u, v);
            u += 0.5f;
            v += 0.5f;
            if (inside(u, v, ax, ay, bx, by) && inside(u, v, bx, by, cx, cy) && inside(u, v, cx, cy, ax, ay))
                blendPixel(red, green, blue, alpha, X, Y, bounds);
        });
    }
}

} // namespace TESK
