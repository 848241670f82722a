// The drawing operations of the OpenGL backend: clipping, the quad batch, bitmaps, text, lines and
// outlines, fills and the transforms. Every operation is called with the window side's context current.
#include "core/widget/Container.h"
#include "engine/script/FastMath.h"
#include "graphics/opengl/GLErrorCheck.h"
#include "graphics/opengl/OpenGLBaseGraphics.h"
#include "graphics/opengl/PolygonTriangulation.h"

#include "core/hash/GlobalTables.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace TESK {

namespace {

// Colours arrive as 0..255 and glColor4f takes 0..1, so each channel is multiplied by this; 255
// gives 1.0 and 128 gives about 0.502.
constexpr float kColorScale = 0.003921569f; // 1 / 255
// A full turn in radians, used by ellipsePoints to spread points around the ellipse.
constexpr float kTwoPi = 6.2831854820251465f;

// A float pixel coordinate as a GL integer: truncated, NaN as 0, far values held inside int range.
GLint toPixel(float value) {
    // NaN is the only value unequal to itself, so it maps to 0. The clamp keeps the cast to GLint
    // within int range. Truncation goes toward zero, so 3.9 gives 3 and -2.7 gives -2.
    if (!(value == value)) return 0;
    return static_cast<GLint>(std::clamp(value, -1.0e9f, 1.0e9f));
}

// The current colour; with GL_MODULATE each texel's colour is multiplied by it, and untextured
// fills use it as is.
void setColor(float r, float g, float b, float a) {
    glColor4f(r * kColorScale, g * kColorScale, b * kColorScale, a * kColorScale);
}

// Sets both filters of whichever texture is bound now, so the caller must bind first.
void setFilters(GLint filter) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// dynamic_cast answers null for a widget that is not a Container, so such widgets, and a null
// instance, get scale 1.
float widgetScaleOf(Widget* instance) {
    auto* container = dynamic_cast<Container*>(instance);
    return container != nullptr ? container->scale : 1.0f;
}

// Points k = 0 .. n - 2 of an ellipse at 2 pi k / (n - 1), and point n - 1 equal to point 0; none for n < 2.
void ellipsePoints(int32_t n, float centreX, float centreY, float radiusX, float radiusY,
                   std::vector<float>& xs, std::vector<float>& ys) {
    // Nothing is appended here, and the vectors are only ever appended to, never cleared, so
    // callers pass empty ones.
    if (n < 2) return;
    // For n = 5 the angles are 0, pi/2, pi and 3pi/2, and point 4 repeats point 0, so an open
    // outline through the n points still closes the ring.
    for (int32_t k = 0; k < n - 1; ++k) {
        const float angle = kTwoPi * float(k) / float(n - 1);
        xs.push_back(std::cos(angle) * radiusX + centreX);
        ys.push_back(std::sin(angle) * radiusY + centreY);
    }
    // Copying point 0 rather than evaluating cos and sin at 2 pi makes the closing point match the
    // first one exactly.
    xs.push_back(xs[0]);
    ys.push_back(ys[0]);
}

// Point counts come from sizes that may be absurd: keep them inside what the batch arithmetic holds.
int32_t pointCount(float value) {
    // NaN gives 0. The clamp and truncation give -1..65536; callers treat anything below 2 as
    // nothing to draw.
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -1.0f, 65536.0f));
}

} // namespace

// While a scale or rotation is pushed, the given coordinates are not screen positions, so callers
// skip their coordinate-based clip rejection when this is true.
bool OpenGLBaseGraphics::hasStacks() {
    return hasScaleStack() || hasRotationStack();
}

bool OpenGLBaseGraphics::beginDrawing(Widget* instance, const Rect& clip, float& r, float& g, float& b,
                                      float& a) {
    // The stacked colour is written back through the references before any test, so alpha 0 is
    // judged after stacking and the caller continues with the stacked colour.
    applyColorStack(r, g, b, a);
    // instance is checked for null before isClippedOut reads instance->rect.
    if (a == 0.0f || !glReady || instance == nullptr) return false;
    return !isClippedOut(clip, instance);
}

bool OpenGLBaseGraphics::isClippedOut(const Rect& clip, Widget* instance) const {
    return !clip.intersects(instance->rect);
}

void OpenGLBaseGraphics::setClipRect(const Rect& clip, Widget* instance) {
    // Example: instance height 100, scale 1, clip left 10, top 20, right 49, bottom 59 gives x 10,
    // y 100 - 59 = 41, width 49 + 1 - 10 = 40, height 40. Right and bottom are inclusive, and y is
    // flipped because GL window y runs up from the bottom.
    const float s = widgetScaleOf(instance);
    const float height = float(toPixel(instance->rect.getHeight()));
    glScissor(toPixel(clip.left * s), toPixel((height - clip.bottom) * s),
              std::max<GLint>(0, toPixel((clip.right + 1.0f - clip.left) * s)),
              std::max<GLint>(0, toPixel((clip.bottom + 1.0f - clip.top) * s)));
    // The box is set first and the test enabled afterwards; clearClipRect turns the test off
    // again.
    glEnable(GL_SCISSOR_TEST);
}

void OpenGLBaseGraphics::clearClipRect(const Rect&, Widget*) {
    // Only disables the test; the scissor box is left as it was.
    glDisable(GL_SCISSOR_TEST);
}

void OpenGLBaseGraphics::addTexturedQuad(Widget*, float x0, float y0, float u0, float v0, float x1, float y1,
                                         float u1, float v1, float x2, float y2, float u2, float v2, float x3,
                                         float y3, float u3, float v3) {
    // Flushing when full keeps quadCount at 127 or below before writing. A flush draws with the
    // texture bound at that moment, so a caller that changes textures must flush first.
    if (quadCount >= kBatchQuads) flushQuads();
    // Each quad becomes two triangles, six vertices of two floats each, which is the 12-float
    // stride of quadVertices and quadTexCoords.
    const float xs[6] = {x0, y0, x1, y1, x2, y2}, xs2[6] = {x0, y0, x2, y2, x3, y3};
    const float us[6] = {u0, v0, u1, v1, u2, v2}, us2[6] = {u0, v0, u2, v2, u3, v3};
    float* vertices = &quadVertices[size_t(quadCount) * 12];
    float* coords = &quadTexCoords[size_t(quadCount) * 12];
    std::copy(xs, xs + 6, vertices);
    std::copy(xs2, xs2 + 6, vertices + 6);
    std::copy(us, us + 6, coords);
    std::copy(us2, us2 + 6, coords + 6);
    ++quadCount;
}

void OpenGLBaseGraphics::flushQuads() {
    // An empty batch makes no GL call.
    if (quadCount <= 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, quadVertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, quadTexCoords.data());
    // Six vertices per quad: a full batch of 128 quads draws 768 vertices in one call.
    glDrawArrays(GL_TRIANGLES, 0, 6 * quadCount);
    // The client states are turned off again so the next vertex-array draw, such as drawQuad or
    // fillPolygon, does not see this batch's texture-coordinate pointer.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    quadCount = 0;
}

void OpenGLBaseGraphics::drawTexturedQuad(Widget*, float x0, float y0, float u0, float v0, float x1, float y1,
                                          float u1, float v1, float x2, float y2, float u2, float v2,
                                          float x3, float y3, float u3, float v3) {
    // Local arrays are enough because glDrawArrays reads client arrays during the call. The batch
    // is not flushed here, so quads pending in it draw after this quad.
    const float vertices[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    const float coords[8] = {u0, v0, u1, v1, u2, v2, u3, v3};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    // A four-vertex fan gives the triangles v0 v1 v2 and v0 v2 v3, the same split as the batch.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void OpenGLBaseGraphics::drawQuad(Widget*, float x0, float y0, float x1, float y1, float x2, float y2,
                                  float x3, float y3) {
    // No texture-coordinate array is enabled, so colour comes from the current colour and whatever
    // texture state is enabled.
    const float vertices[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void OpenGLBaseGraphics::drawBitmap(const char* name, Widget* instance, const Rect& clip,
                                    int32_t horizontalAlignment, int32_t verticalAlignment, float x, float y,
                                    float scale, float r, float g, float b, float a, float angle) {
    if (!beginDrawing(instance, clip, r, g, b, a)) return;
    // Only alpha is clamped to 0..255 after the colour stack, so a stacked alpha above 255 cannot
    // go past 1.0.
    a = std::clamp(a, 0.0f, 255.0f);
    const BitmapRecord* record = findBitmap(name);
    if (record == nullptr) return;

    float w = float(record->width), h = float(record->height);
    // Scaled size is rounded half up: width 101 at scale 0.5 gives 50.5 + 0.5, truncated to 51.
    if (scale != 1.0f) {
        w = std::trunc(w * scale + 0.5f);
        h = std::trunc(h * scale + 0.5f);
    }
    // Alignment 2 centres (a width of 51 moves x left by 25) and 1 puts x at the right edge; any
    // other value leaves x as the left edge.
    if (horizontalAlignment == 2)
        x -= std::floor(w / 2.0f);
    else if (horizontalAlignment == 1)
        x -= w;
    // Vertical alignment 2 centres and 4 puts y at the bottom; any other value leaves y as the
    // top.
    if (verticalAlignment == 2)
        y -= std::floor(h / 2.0f);
    else if (verticalAlignment == 4)
        y -= h;

    // The early rejection runs only when the bitmap is drawn unscaled, unturned and without
    // stacks, where x, y, w and h are screen pixels.
    if (scale == 1.0f && angle == 0.0f && !hasStacks()) {
        const float left = std::max(x, clip.left), right = std::min(x + w, clip.right);
        const float top = std::max(y, clip.top), bottom = std::min(y + h, clip.bottom);
        if (Rect(left, top, right, bottom).isEmpty() || left > right || top > bottom) return;
    }

    setClipRect(clip, instance);
    glEnable(GL_TEXTURE_2D);
    setColor(r, g, b, a);
    // The bitmap turns about its own centre: move the centre to the origin, rotate, then move it
    // back. The matching pop comes after the tiles.
    if (angle != 0.0f) {
        glPushMatrix();
        glTranslatef(x + w / 2.0f, y + h / 2.0f, 0.0f);
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(-(x + w / 2.0f), -(y + h / 2.0f), 0.0f);
    }

    const float tileWidth = float(record->tileWidth), tileHeight = float(record->tileHeight);
    // Tiles are laid out from the top row down and left to right, matching the textures vector.
    float tileY = y;
    for (int32_t row = 0; row < record->rows; ++row) {
        int32_t imageHeight = record->stepY;
        // The top row holds the leftover height: height 100 with stepY 60 gives rows of 40 and
        // then 60.
        if (row == 0 && record->height % record->stepY != 0) imageHeight = record->height % record->stepY;
        const float drawnHeight =
            scale != 1.0f ? std::floor(float(imageHeight) * scale + 0.5f) : float(imageHeight);
        float tileX = x;
        for (int32_t column = 0; column < record->columns; ++column) {
            int32_t imageWidth = record->stepX;
            // The last column holds the leftover width: width 100 with stepX 60 gives columns of
            // 60 and 40.
            if (column == record->columns - 1 && record->width % record->stepX != 0)
                imageWidth = record->width % record->stepX;
            const float drawnWidth =
                scale != 1.0f ? std::floor(float(imageWidth) * scale + 0.5f) : float(imageWidth);
            // Row-major index into textures and emptyTiles.
            const size_t tile = size_t(row) * record->columns + column;
            // Empty tiles draw nothing, but tileX still advances past them below.
            if (!record->emptyTiles[tile]) {
                glBindTexture(GL_TEXTURE_2D, record->textures[tile]);
                checkGLError("glBindTexture in drawBitmap");
                // Wrapping is set on every draw so a tile's edge texels are clamped, not sampled
                // from the opposite side of the tile.
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
                checkGLError(
                    "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE) in drawBitmap");
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
                checkGLError(
                    "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE) in drawBitmap");
                // u skips the 2-texel border on each side: tile 64 with imageWidth 60 runs u from
                // 0.03125 to 0.96875. v runs the other way, with the quad's top taking the larger
                // v, so texture rows are stored from the image's bottom.
                const float uLeft = 2.0f / tileWidth, uRight = float(imageWidth + 2) / tileWidth;
                const float vTop = float(imageHeight + 2) / tileHeight, vBottom = 2.0f / tileHeight;
                // Vertices go top-left, top-right, bottom-right, bottom-left, each with its
                // corner's u and v.
                drawTexturedQuad(instance, tileX, tileY, uLeft, vTop, tileX + drawnWidth, tileY, uRight, vTop,
                                 tileX + drawnWidth, tileY + drawnHeight, uRight, vBottom, tileX,
                                 tileY + drawnHeight, uLeft, vBottom);
            }
            tileX += drawnWidth;
        }
        tileY += drawnHeight;
    }

    // A turned bitmap's tiles keep the linear filters they were uploaded with. A filter switched to nearest
    // here would stay on the last tile into later frames (the host view's per-frame reset reaches only the
    // texture bound then), and a turned knob would draw stair-stepped from its second frame on.
    if (angle != 0.0f) glPopMatrix();
    clearClipRect(clip, instance);
}

void OpenGLBaseGraphics::drawText(const char* fontName, const char* text, int32_t length, Widget* instance,
                                  const Rect& clip, float x, float y, float r, float g, float b, float a,
                                  float spacing, float scale, int32_t alignment, float angle) {
    if (!beginDrawing(instance, clip, r, g, b, a)) return;
    const FontRecord* record = findFont(fontName);
    // An unknown font or a null text draws nothing; the scissor has not been touched yet.
    if (record == nullptr || text == nullptr) return;

    // The width is scaled here because alignment works in screen units; glyph quads stay unscaled
    // and the matrix below scales them.
    const float width = getTextWidth(fontName, text, length, spacing) * scale;
    if (alignment == 1)
        x -= width;
    else if (alignment == 2)
        x -= std::floor(width / 2.0f);
    // A plain Rect of clip's own four edges, so the test below uses that one rectangle.
    const Rect firstClip(clip.left, clip.top, clip.right, clip.bottom);
    if (!hasStacks() && !firstClip.intersects(Rect(x, y, x + width, y + float(record->height)))) return;

    setClipRect(clip, instance);
    glEnable(GL_TEXTURE_2D);
    setColor(r, g, b, a);
    // Scale and rotation are applied about (x, y), the pen start after alignment. A z scale of 0
    // flattens depth, which 2D drawing does not use.
    const bool transformed = scale != 1.0f || angle != 0.0f;
    if (transformed) {
        glPushMatrix();
        glTranslatef(x, y, 0.0f);
        glScalef(scale, scale, 0.0f);
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(-x, -y, 0.0f);
    }

    float pen = x;
    // -1 matches no strip, so the first drawn glyph always binds its strip.
    int32_t boundStrip = -1;
    for (int32_t i = 0; i < length; ++i) {
        const int glyph = findCharFoldedInList(text[i], record->characters);
        // A character with no glyph is skipped and does not move the pen.
        if (glyph < 0) continue;
        const int32_t strip = record->glyphTexture[size_t(glyph)];
        if (strip != boundStrip) {
            // The pending quads belong to the old strip and must be drawn before the binding
            // changes.
            flushQuads();
            glBindTexture(GL_TEXTURE_2D, record->textures[size_t(strip)]);
            checkGLError("glBindTexture in drawText");
            boundStrip = strip;
        }
        const float glyphWidth = float(record->widths[size_t(glyph)]);
        const float glyphHeight = float(record->heights[size_t(glyph)]);
        const float uLeft = record->uLeft[size_t(glyph)], uRight = record->uRight[size_t(glyph)];
        const float vTop = record->vTop[size_t(glyph)], vBottom = record->vBottom[size_t(glyph)];
        addTexturedQuad(instance, pen, y, uLeft, vTop, pen + glyphWidth, y, uRight, vTop, pen + glyphWidth,
                        y + glyphHeight, uRight, vBottom, pen, y + glyphHeight, uLeft, vBottom);
        // Spacing follows every drawn glyph: widths 5 and 7 with spacing 1 put the glyphs at x and
        // x + 6, and leave the pen at x + 14.
        pen += spacing + glyphWidth;
    }
    // The last quads are drawn before the matrix is popped, so they still get the scale and
    // rotation.
    flushQuads();
    // As for turned bitmaps, the font's strips keep their linear filters for the next frame's text.
    if (transformed) glPopMatrix();
    clearClipRect(clip, instance);
}

void OpenGLBaseGraphics::bindLineTexture(int32_t thickness, bool smooth) {
    glEnable(GL_TEXTURE_2D);
    // Thickness 1..16 picks texture 0..15; callers clamp first.
    glBindTexture(GL_TEXTURE_2D, lineTextures[size_t(thickness - 1)]);
    checkGLError("glBindTexture in drawLine");
    // Linear filtering softens the edges of the texture's stripe; nearest keeps them hard. Callers
    // that choose nearest set linear again afterwards.
    setFilters(smooth ? GL_LINEAR : GL_NEAREST);
}

void OpenGLBaseGraphics::addLineSegment(Widget* instance, const Rect& clip, int32_t thickness, float x0,
                                        float y0, float x1, float y1, bool immediately) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float squared = dx * dx + dy * dy;
    // Zero length and NaN both fail this test, so such a segment draws nothing.
    if (!(squared > 0.0f)) return;
    float length = fastSqrt(squared);
    const float ux = dx / length, uy = dy / length;
    // Each end reaches an eighth of a pixel further, so joined segments leave no gap.
    x0 -= ux * 0.125f;
    y0 -= uy * 0.125f;
    x1 += ux * 0.125f;
    y1 += uy * 0.125f;
    // The length grows by the quarter pixel added at the two ends, and u then runs 0..length,
    // repeating the 1-texel-wide profile along the line.
    length += 0.25f;
    // Repeat is needed because u goes past 1. It is set on the bound line texture before the clip
    // test, so it is set even when the segment is skipped.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Tested on the extended ends, and only without stacks, like the other coordinate-based
    // rejections.
    if (!hasStacks() && !clip.intersectsSegment(x0, y0, x1, y1)) return;
    if (thickness % 2 == 1) {
        // An odd-width line is centred on pixel centres.
        const float shiftX = (1.0f + uy) / 2.0f, shiftY = (1.0f - ux) / 2.0f;
        x0 += shiftX;
        x1 += shiftX;
        y0 += shiftY;
        y1 += shiftY;
    }
    // The quad reaches 8 units to each side of the line, 16 in all, the texture's 16 texel rows; v
    // runs 0 on one side to 1 on the other, and only the stripe of thickness texels is opaque. For
    // a horizontal line the corners are (x0, y0 + 8) and (x0, y0 - 8).
    const float nx = 8.0f * uy, ny = 8.0f * ux;
    // drawLine draws its single segment at once; outlines go through the batch.
    if (immediately)
        drawTexturedQuad(instance, x0 - nx, y0 + ny, 0.0f, 0.0f, x1 - nx, y1 + ny, length, 0.0f, x1 + nx,
                         y1 - ny, length, 1.0f, x0 + nx, y0 - ny, 0.0f, 1.0f);
    else
        addTexturedQuad(instance, x0 - nx, y0 + ny, 0.0f, 0.0f, x1 - nx, y1 + ny, length, 0.0f, x1 + nx,
                        y1 - ny, length, 1.0f, x0 + nx, y0 - ny, 0.0f, 1.0f);
}

void OpenGLBaseGraphics::drawLine(Widget* instance, const Rect& clip, int32_t thickness, bool smooth,
                                  float x0, float y0, float x1, float y1, float r, float g, float b,
                                  float a) {
    if (!beginDrawing(instance, clip, r, g, b, a)) return;
    // A first cheap rejection on the raw endpoints; addLineSegment tests again with the extended
    // ends.
    if (!hasStacks() && !clip.intersectsSegment(x0, y0, x1, y1)) return;
    // 0 becomes 1 and 40 becomes 16.
    thickness = std::clamp(thickness, 1, kLineTextureCount);
    setClipRect(clip, instance);
    bindLineTexture(thickness, smooth);
    setColor(r, g, b, a);
    addLineSegment(instance, clip, thickness, x0, y0, x1, y1, true);
    // Nearest filtering stays on the line texture after the draw unless it is set back to linear
    // here.
    if (!smooth) setFilters(GL_LINEAR);
    clearClipRect(clip, instance);
}

void OpenGLBaseGraphics::drawOutline(const float* xs, const float* ys, int32_t count, bool closed,
                                     Widget* instance, const Rect& clip, float r, float g, float b, float a,
                                     int32_t thickness, bool smooth) {
    thickness = std::clamp(thickness, 1, kLineTextureCount);
    setClipRect(clip, instance);
    bindLineTexture(thickness, smooth);
    setColor(r, g, b, a);
    // Closed with count 4 gives the segments 0-1, 1-2, 2-3 and 3-0 through the modulo; open gives
    // one segment fewer.
    const int32_t segments = closed ? count : count - 1;
    for (int32_t i = 0; i < segments; ++i) {
        const int32_t next = (i + 1) % count;
        addLineSegment(instance, clip, thickness, xs[i], ys[i], xs[next], ys[next], false);
    }
    // Flushed while the scissor and the chosen filter still apply, before the filters and the clip
    // are reset.
    flushQuads();
    if (!smooth) setFilters(GL_LINEAR);
    clearClipRect(clip, instance);
}

void OpenGLBaseGraphics::drawPolyline(const float* xs, const float* ys, int32_t count, Widget* instance,
                                      const Rect& clip, float r, float g, float b, float a, int32_t thickness,
                                      bool smooth) {
    // Fewer than two points or null arrays draw nothing.
    if (!beginDrawing(instance, clip, r, g, b, a) || count < 2 || xs == nullptr || ys == nullptr) return;
    drawOutline(xs, ys, count, false, instance, clip, r, g, b, a, thickness, smooth);
}

void OpenGLBaseGraphics::drawPolygon(const float* xs, const float* ys, int32_t count, Widget* instance,
                                     const Rect& clip, float r, float g, float b, float a, int32_t thickness,
                                     bool smooth) {
    // A single point makes one zero-length segment, which addLineSegment drops.
    if (!beginDrawing(instance, clip, r, g, b, a) || count < 1 || xs == nullptr || ys == nullptr) return;
    drawOutline(xs, ys, count, true, instance, clip, r, g, b, a, thickness, smooth);
}

void OpenGLBaseGraphics::drawRect(Widget* instance, const Rect& clip, int32_t thickness, bool smooth, float x,
                                  float y, float width, float height, float r, float g, float b, float a) {
    if (!beginDrawing(instance, clip, r, g, b, a)) return;
    // The tenth of a pixel keeps corners that fall exactly on pixel edges from rounding both ways.
    const float left = (width < 0.0f ? x + width : x) + 0.1f;
    const float top = (height < 0.0f ? y + height : y) + 0.1f;
    const float right = left + std::fabs(width) - 1.0f, bottom = top + std::fabs(height) - 1.0f;
    const float xs[] = {left, right, right, left}, ys[] = {top, top, bottom, bottom};
    drawOutline(xs, ys, 4, true, instance, clip, r, g, b, a, thickness, smooth);
}

void OpenGLBaseGraphics::drawEllipse(Widget* instance, const Rect& clip, int32_t thickness, bool smooth,
                                     float x, float y, float width, float height, float r, float g, float b,
                                     float a) {
    if (!beginDrawing(instance, clip, r, g, b, a)) return;
    // The point count grows with size: width 100 and height 60 give (99 + 59) x 0.125 + 20 =
    // 39.75, so 39 points.
    const int32_t n = pointCount(((width - 1.0f) + (height - 1.0f)) * 0.125f + 20.0f);
    if (n < 2) return;
    // An odd thickness widens both radii by half a pixel.
    const float offset = std::clamp(thickness, 1, kLineTextureCount) % 2 == 1 ? 0.5f : 0.0f;
    std::vector<float> xs, ys;
    ellipsePoints(n, x + (width - 1.0f) / 2.0f, y + (height - 1.0f) / 2.0f, (width - 1.0f) / 2.0f + offset,
                  (height - 1.0f) / 2.0f + offset, xs, ys);
    // Passed as an open outline because the last point already repeats the first.
    drawOutline(xs.data(), ys.data(), n, false, instance, clip, r, g, b, a, thickness, smooth);
}

void OpenGLBaseGraphics::fillRect(Widget* instance, const Rect& clip, int32_t, float x, float y, float width,
                                  float height, float r, float g, float b, float a) {
    if (!beginDrawing(instance, clip, r, g, b, a)) return;
    // Negative sizes are normalised as in drawRect, but without the -1, so the fill covers the
    // full width and height.
    const float left = width < 0.0f ? x + width : x, top = height < 0.0f ? y + height : y;
    const float right = left + std::fabs(width), bottom = top + std::fabs(height);
    if (!hasStacks() && !clip.intersects(Rect(left, top, right, bottom))) return;
    // Texturing is off, so the quad is plain colour and its texture coordinates have no effect.
    glDisable(GL_TEXTURE_2D);
    setClipRect(clip, instance);
    setColor(r, g, b, a);
    drawTexturedQuad(instance, left, top, 0.0f, 0.0f, right, top, 1.0f, 0.0f, right, bottom, 1.0f, 1.0f, left,
                     bottom, 0.0f, 1.0f);
    clearClipRect(clip, instance);
}

void OpenGLBaseGraphics::fillEllipse(Widget* instance, const Rect& clip, bool, float x, float y, float width,
                                     float height, float r, float g, float b, float a) {
    // beginDrawing works on copies, so the original colour is what goes on to fillPolygon.
    float tintedR = r, tintedG = g, tintedB = b, tintedA = a;
    if (!beginDrawing(instance, clip, tintedR, tintedG, tintedB, tintedA)) return;
    // Too small a count leaves the arrays empty, and fillPolygon is then called with 0 points and
    // draws nothing.
    const int32_t n = pointCount((width + height) * 0.125f + 20.0f);
    std::vector<float> xs, ys;
    ellipsePoints(n, x + width / 2.0f, y + height / 2.0f, width / 2.0f, height / 2.0f, xs, ys);
    // fillPolygon applies the colour stack itself.
    fillPolygon(xs.data(), ys.data(), int32_t(xs.size()), instance, clip, r, g, b, a);
}

void OpenGLBaseGraphics::fillPolygon(const float* xs, const float* ys, int32_t count, Widget* instance,
                                     const Rect& clip, float r, float g, float b, float a) {
    if (!beginDrawing(instance, clip, r, g, b, a)) return;
    setClipRect(clip, instance);
    // triangulateByCorners answers flat x, y pairs, three vertices per triangle. Fewer than three
    // points or null arrays give no triangles, but the scissor is still set and cleared.
    const std::vector<float> triangles = count >= 3 && xs != nullptr && ys != nullptr
                                             ? triangulateByCorners(xs, ys, count)
                                             : std::vector<float>();
    if (!triangles.empty()) {
        glDisable(GL_TEXTURE_2D);
        setColor(r, g, b, a);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, triangles.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(triangles.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    clearClipRect(clip, instance);
}

void OpenGLBaseGraphics::pushScale(const Point& centre, float factor) {
    // The base stack is pushed even without GL, so hasStacks stays in step; the matrix is pushed
    // only when GL is ready.
    GraphicsAPI::pushScale(centre, factor);
    if (!glReady) return;
    glPushMatrix();
    glTranslatef(centre.x, centre.y, 0.0f);
    glScalef(factor, factor, 0.0f);
    glTranslatef(-centre.x, -centre.y, 0.0f);
}

void OpenGLBaseGraphics::popScale() {
    // Whether the stack held an entry is read before the base pops it, so a pop on an empty stack
    // leaves the GL matrix alone.
    const bool held = hasScaleStack();
    GraphicsAPI::popScale();
    if (held && glReady) glPopMatrix();
}

void OpenGLBaseGraphics::pushRotation(const Point& centre, float degrees) {
    GraphicsAPI::pushRotation(centre, degrees);
    if (!glReady) return;
    glPushMatrix();
    glTranslatef(centre.x, centre.y, 0.0f);
    glRotatef(degrees, 0.0f, 0.0f, 1.0f);
    glTranslatef(-centre.x, -centre.y, 0.0f);
}

void OpenGLBaseGraphics::popRotation() {
    // Same order as popScale: check the rotation stack, pop the base, then pop the matrix only if
    // there was an entry.
    const bool held = hasRotationStack();
    GraphicsAPI::popRotation();
    if (held && glReady) glPopMatrix();
}

} // namespace TESK
