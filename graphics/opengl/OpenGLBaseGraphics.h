#pragma once

#include "graphics/GraphicsAPI.h"
#include "graphics/opengl/TexturePool.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TESK {

// The OpenGL 1.x fixed-function implementation of the drawing interface, without a window: a window side
// derives from it, supplies the context (makeContextCurrent / clearCurrentContext) and calls initOpenGL
// once the context exists.
//
// Resources: a pool of 16384 texture names made at set-up; 16 line-profile textures (1 x 16 texels, a
// centred opaque stripe of 1..16 texels) that lines and outlines are drawn with; bitmaps cut into tiles of
// power-of-two multiples of the minimum tile edge, at most the maximum texture edge, each holding a 2-pixel
// border of its neighbours so linear filtering shows no seams; fonts uploaded as 64-row strips that overlap
// by half their width, with texture coordinates per glyph. Unregistering gives the texture names back and
// frees their images, so reloading a script does not grow GL memory.
//
// Drawing: textured quads in client-side vertex arrays with GL_MODULATE (texel colour x current colour);
// glyphs and outline segments go through a batch of 128 quads, one glDrawArrays per batch. The projection,
// viewport and blending are the window side's (a y-down orthographic projection in interface units).
//
// Without a current context nothing touches GL: initOpenGL answers false, registrations are refused with a
// log line, drawing does nothing. GL errors are logged ("%d: %s, %s") and never stop an operation.
//
// GUI thread only, no lock. Memory: a scratch buffer of max x max x 4 bytes (16 MiB at 2048), the records
// and copies of each image while it is uploaded.
class OpenGLBaseGraphics : public GraphicsAPI {
public:
    static constexpr int32_t kLineTextureCount = 16;
    static constexpr int32_t kLineTextureHeight = 16;
    static constexpr int32_t kBatchQuads = 128;
    static constexpr int32_t kFontStripHeight = 64;
    static constexpr int32_t kTileBorder = 2;
    // Script limits are kept inside these: below 64 a font strip would not fit the scratch buffer, a tile
    // edge of 4 or less holds no image pixel, and 2048 is the largest edge the backend ever uses.
    static constexpr int32_t kSmallestMinimumTileEdge = 8;
    static constexpr int32_t kSmallestMaximumTextureEdge = 64;
    static constexpr int32_t kLargestTextureEdge = 2048;

    struct BitmapRecord {
        int32_t width = 0, height = 0;
        int32_t stepX = 0, stepY = 0;   // image pixels per tile: tile edge - 4
        std::vector<uint32_t> textures; // per tile, rows from the top, 0 for a tile without texture
        std::vector<bool> emptyTiles;   // fully transparent (or not uploaded): skipped when drawing
        int32_t tileCount = 0, columns = 0, rows = 0;
        int32_t border = kTileBorder;
        int32_t tileWidth = 0, tileHeight = 0; // texture edges
    };
    struct FontRecord {
        int32_t imageWidth = 0;
        int32_t height = 0; // of the text rectangle: tallest given glyph, else the image height
        int32_t textureWidth = 0;
        int32_t textureHeight = kFontStripHeight;
        int32_t fontHeight = 0;                     // what getFontHeight answers
        std::vector<uint32_t> textures;             // the strips
        std::vector<int32_t> x, y, widths, heights; // glyph boxes in image pixels, y from the top
        std::vector<int32_t> glyphTexture;          // strip index of each glyph
        std::vector<char> characters;
        std::vector<float> uLeft, uRight, vTop, vBottom;
    };

    OpenGLBaseGraphics();
    ~OpenGLBaseGraphics() override;

    // GL set-up, called by the window side once its context exists: the texture pool, the line textures,
    // the limits from GL_MAX_TEXTURE_SIZE (at most 2048), minimum tile edge 32; logs
    // "OpenGL: <vendor>, <renderer>, <version>". False, with nothing done, when no context can be made
    // current; registrations and drawing then stay refused.
    bool initOpenGL();
    bool isReady() const { return glReady; }
    // Gives back every texture name of the records and deletes the pool's textures (the window side's
    // destruction calls it with its context still alive). The records stay, without textures.
    void releaseTextures();
    // Whether name is a whole word of GL_EXTENSIONS; false for an empty name or one with a blank. Needs the
    // context current.
    bool hasGLExtension(const char* name);

    // Window-side hooks: make the backend's context current (false when there is none) and leave none
    // current. Nothing here: the base has no context.
    virtual bool makeContextCurrent();
    virtual void clearCurrentContext();

    // Edges in pixels, kept within the limits above (a change is logged) and applied to later
    // registrations; registered bitmaps and fonts keep their tiles.
    void setMinTextureSize(int32_t edge) override;
    void setMaxTextureSize(int32_t edge) override;

    void registerBitmap(const char* name, const uint8_t* pixels, int32_t byteSize, int32_t width,
                        int32_t height, int32_t bytesPerPixel, int32_t flags) override;
    // Swaps the BMP's pixel bytes to red first in place.
    void registerFont(const char* name, uint8_t* fileBytes, int32_t size, const int32_t* xPositions,
                      const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                      const char* characters, int32_t count, int32_t fontHeight, int32_t reserved,
                      int32_t flags) override;
    // Pixels red first, rows from the top; reverses the row order in place.
    void registerFont(const char* name, uint8_t* pixels, int32_t byteSize, int32_t width, int32_t height,
                      int32_t bytesPerPixel, const int32_t* xPositions, const int32_t* yPositions,
                      const int32_t* widths, const int32_t* heights, const char* characters, int32_t count,
                      int32_t fontHeight, int32_t reserved, int32_t flags) override;
    // Erase the record and give its texture names back.
    void unregisterBitmap(const char* name) override;
    void unregisterFont(const char* name) override;
    int32_t getBitmapWidth(const char* name) override;
    int32_t getBitmapHeight(const char* name) override;
    // Sum of the widths of the first glyph with exactly each character, plus spacing after each positive
    // width; characters without a glyph add nothing. Not scaled.
    float getTextWidth(const char* fontName, const char* text, int32_t length, float spacing) override;
    int32_t getFontHeight(const char* fontName) override;

    // Transforms also move the model-view matrix (a pop without a push leaves it alone).
    void pushScale(const Point& centre, float factor) override;
    void popScale() override;
    void pushRotation(const Point& centre, float degrees) override;
    void popRotation() override;

    void drawBitmap(const char* name, Widget* instance, const Rect& clip, int32_t horizontalAlignment,
                    int32_t verticalAlignment, float x, float y, float scale, float r, float g, float b,
                    float a, float angle) override;
    void drawText(const char* fontName, const char* text, int32_t length, Widget* instance, const Rect& clip,
                  float x, float y, float r, float g, float b, float a, float spacing, float scale,
                  int32_t alignment, float angle) override;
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
    void fillPolygon(const float* xs, const float* ys, int32_t count, Widget* instance, const Rect& clip,
                     float r, float g, float b, float a) override;

    // Scissors to clip's first rectangle in view pixels (the instance's widget scale, y from the bottom of
    // its rectangle) and enables the scissor test. A window side with its own pixel density replaces it.
    virtual void setClipRect(const Rect& clip, Widget* instance);
    virtual void clearClipRect(const Rect& clip, Widget* instance);
    // No rectangle of clip overlaps the instance's rectangle (nothing of the instance can show).
    bool isClippedOut(const Rect& clip, Widget* instance) const;
    // Appends two triangles (v0 v1 v2, v0 v2 v3) to the batch, drawing a full batch first.
    virtual void addTexturedQuad(Widget* instance, float x0, float y0, float u0, float v0, float x1, float y1,
                                 float u1, float v1, float x2, float y2, float u2, float v2, float x3,
                                 float y3, float u3, float v3);
    // Draws and empties the batch.
    virtual void flushQuads();
    // One quad at once as a triangle fan, with and without texture coordinates.
    virtual void drawTexturedQuad(Widget* instance, float x0, float y0, float u0, float v0, float x1,
                                  float y1, float u1, float v1, float x2, float y2, float u2, float v2,
                                  float x3, float y3, float u3, float v3);
    virtual void drawQuad(Widget* instance, float x0, float y0, float x1, float y1, float x2, float y2,
                          float x3, float y3);

    // Fills a tileWidth x tileHeight image with the source window whose top-left corner is (x0, y0) (may be
    // negative); texels outside the source are 0. Rows are copied in the source's order.
    static void copyTileWindow(const uint8_t* source, uint8_t* destination, int32_t sourceWidth,
                               int32_t sourceHeight, int32_t tileWidth, int32_t tileHeight, int32_t x0,
                               int32_t y0, int32_t bytesPerPixel);
    // No pixel has a non-zero alpha byte; an image without alpha (3 bytes per pixel) is never empty.
    static bool isTileEmpty(const uint8_t* tile, int32_t width, int32_t height, int32_t bytesPerPixel);
    // The smallest minimumEdge x 2^k not below size, at most maximumEdge.
    static int32_t tileEdgeFor(int32_t size, int32_t minimumEdge, int32_t maximumEdge);
    // Strip width of a font image width at a maximum texture edge: halved from the maximum while the half
    // still holds the image and the edge is at least 128.
    static int32_t fontStripWidthFor(int32_t imageWidth, int32_t maximumEdge);

    // For tests and the window side: records by name (null when not registered), the limits and the pool.
    const BitmapRecord* findBitmap(const char* name) const;
    const FontRecord* findFont(const char* name) const;
    int32_t minimumTileEdge() const { return minimumTile; }
    int32_t maximumTextureEdge() const { return maximumTexture; }
    const TexturePool& texturePool() const { return pool; }
    uint32_t lineTexture(int32_t index) const { return lineTextures[index]; }
    // Alpha of texel row `row` (0..15) of line texture `index`.
    uint8_t lineTextureAlpha(int32_t index, int32_t row) const {
        return lineTexturePixels[index][row * 4 + 3];
    }

protected:
    // Common start of a drawing operation: the colour through the colour stack, then false when nothing can
    // show (alpha 0, no GL, no instance, clip misses the instance).
    bool beginDrawing(Widget* instance, const Rect& clip, float& r, float& g, float& b, float& a);
    bool hasStacks();

private:
    void resizeTileBuffer();
    void buildLineTexturePixels();
    void uploadLineTextures();
    // Shared part of both font registrations: pixels are RGBA or RGB rows from the bottom.
    void uploadFont(const char* name, const uint8_t* bottomUpPixels, int32_t width, int32_t height,
                    int32_t bytesPerPixel, const int32_t* xPositions, const int32_t* yPositions,
                    const int32_t* widths, const int32_t* heights, const char* characters, int32_t count,
                    int32_t fontHeight);
    enum class TextureKind { bitmapTile, fontStrip };
    // Binds a pool name with clamped wrapping, linear filters and GL_MODULATE, uploads the image (when
    // upload) and answers the name; 0 (logged) when the pool is empty.
    uint32_t uploadTexture(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                           bool upload, TextureKind kind);
    // Binds the line texture of the (already clamped) thickness.
    void bindLineTexture(int32_t thickness, bool smooth);
    void addLineSegment(Widget* instance, const Rect& clip, int32_t thickness, float x0, float y0, float x1,
                        float y1, bool immediately);
    // Segments between consecutive points (and back to the first when closed) through the batch.
    void drawOutline(const float* xs, const float* ys, int32_t count, bool closed, Widget* instance,
                     const Rect& clip, float r, float g, float b, float a, int32_t thickness, bool smooth);

    std::vector<uint8_t> tileBuffer;
    int32_t tileBufferSize = 0;
    TexturePool pool;
    int32_t minimumTile = 64;
    int32_t maximumTexture = 64;
    int32_t textureLimit = kLargestTextureEdge; // GL_MAX_TEXTURE_SIZE at most 2048, once known
    std::array<uint32_t, kLineTextureCount> lineTextures{};
    std::array<std::array<uint8_t, kLineTextureHeight * 4>, kLineTextureCount> lineTexturePixels{};
    std::map<std::string, BitmapRecord> bitmaps;
    std::map<std::string, FontRecord> fonts;
    int32_t quadCount = 0;
    std::array<float, kBatchQuads * 12> quadVertices{};
    std::array<float, kBatchQuads * 12> quadTexCoords{};
    bool glReady = false;
};

} // namespace TESK
