#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/geometry/Rect.h"
#include "core/text/TextHolder.h"
#include "core/widget/AnimationVectorHolder.h"
#include "core/widget/Widget.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TESK {

class GraphicsAPI;

// The one graphics layer of the process; null while none exists. Set by whoever creates the layer (start-up,
// after construction); cleared by the layer's destructor when it points there. Reference counted from 0:
// every plug-in instance retains it, the last release deletes it.
extern GraphicsAPI* globalGraphics;

// The drawing interface of the whole GUI and the root of the graphics layer: one object per process, shared
// by every plug-in instance. Widgets draw by calling its operations from Widget::draw; the script engine
// registers bitmaps and fonts through it; the plug-in instance opens and closes its window, invalidates
// parts of the view and shows the mouse cursor through it.
//
// This class holds what every backend shares: the frame rate, the colour, scale and rotation stacks, the
// cursor request, the renderer name and the description text, and the resource loaders (font and bitmap
// packs, PNG and BMP files) that turn files into registrations. Every drawing, registration and window
// operation is empty here (the answers are the "unknown" values: width, height and font height 1, text
// width 1.0) and is implemented by a backend.
//
// Arguments that recur: `instance` is the root widget being drawn (the plug-in instance), the first argument
// of Widget::draw passed down unchanged; `clip` is the region the caller may paint; colours are r, g, b, a
// from 0 to 255, multiplied by the colour stack by the backends; coordinates and sizes are floats in
// interface units; names are C strings compared byte for byte. A backend skips what it draws when the
// alpha after the colour stack is 0 or when the clip misses the instance's rectangle.
//
// The stacks are balanced by their callers within one draw (containers push and pop around their content);
// the layer never clears them. GUI thread only, no lock. The stacks allocate as they grow; the loaders
// allocate what they read and decode, and free it before they return.
class GraphicsAPI : public Widget, public AnimationVectorHolder {
public:
    // Retains the OS layer (locked) when one exists; empty rectangle, no listener.
    explicit GraphicsAPI(int32_t frameRate);
    // Clears globalGraphics when it points here; with an OS layer, logs "Graphics: Killing GraphicsAPI..."
    // and releases it (locked).
    ~GraphicsAPI() override;

    // Frames per second of the GUI; the host views time their timer by it.
    virtual void setFrameRate(int32_t framesPerSecond);
    virtual int32_t getFrameRate();
    virtual float getDefaultScale();
    // Smallest texture tile edge and largest texture edge in pixels (process-wide in the backend).
    virtual void setMinTextureSize(int32_t edge);
    virtual void setMaxTextureSize(int32_t edge);

    // Multiplies each component by the matching factor of the colour stack's top; unchanged when empty.
    virtual void applyColorStack(float& r, float& g, float& b, float& a);
    virtual void applyColorStackToColor(Color& color);
    // Pushes (r, g, b, a) / 255 multiplied by the current top (by 1, 1, 1, 1 when empty): everything drawn
    // until the matching popColor is tinted and faded by it.
    virtual void pushColor(const Color& color);
    // Removes the top; nothing when empty.
    virtual void popColor();
    // A scale factor about a centre in absolute view coordinates, until the matching popScale.
    virtual void pushScale(const Point& centre, float factor);
    virtual void popScale();
    // An angle in degrees about a centre in absolute view coordinates, until the matching popRotation.
    virtual void pushRotation(const Point& centre, float degrees);
    virtual void popRotation();
    virtual bool hasColorStack();
    virtual bool hasScaleStack();
    virtual bool hasRotationStack();

    // Called when the first plug-in instance of the process is built and the last one destroyed, and with
    // each instance's construction and destruction; callers pass null. Nothing here.
    virtual void globalInit(void* argument);
    virtual void globalExit(void* argument);
    virtual void instanceInit(void* argument);
    virtual void instanceExit(void* argument);

    // Resource loading. Files, packs and image bytes are outside input: every reader keeps within the bytes
    // it has, checks each size and count before use and registers nothing from a malformed record; images
    // with dimensions beyond the image limits are refused before anything is allocated. What is read ends in
    // registerBitmap and registerFont. File names are joined to the resource folder as given: a caller that
    // has a name from a script makes it safe first.

    // Registers every record of the bitmap pack resource folder + "/" + fileName; flags are combined into
    // each record's. Logs "Graphics: Loading bitmap data: <fileName>". False when the file cannot be read or
    // a record is malformed (the well-formed ones are registered all the same).
    virtual bool loadBitmapPack(const char* fileName, int32_t flags);
    // Reads the font pack resource folder + "/" + fileName ("Fonts.dat" at start-up) and parses it. False
    // when it cannot be read or parsing fails.
    virtual bool loadFontPack(const char* fileName, int32_t flags);
    // Registers every font of a font pack held in memory (the bytes stay unchanged); flags are combined into
    // each record's. Logs "Graphics: Loading font...". False when a record is malformed (the well-formed
    // ones are registered all the same).
    virtual bool parseFontPack(const uint8_t* bytes, int32_t length, int32_t flags);
    // loadBitmapFile of resource folder + "/" + fileName.
    virtual void loadResourceBitmap(const char* fileName, const char* bitmapName);
    // Reads the file through the OS layer and decodes it under the name; nothing when it cannot be read.
    virtual void loadBitmapFile(const char* path, const char* bitmapName);
    // A PNG (registered as RGBA) or else an uncompressed 24- or 32-bit BMP (3 or 4 bytes per pixel, red
    // first), rows from the top; anything else registers nothing. The bytes stay the caller's.
    virtual void decodeBitmap(const char* bitmapName, const uint8_t* bytes, int32_t size, int32_t flags);
    // The records of a bitmap pack held in memory, as loadBitmapPack registers them.
    bool parseBitmapPack(const uint8_t* bytes, int32_t length, int32_t flags);

    // Registration by name never replaces: a taken name makes these do nothing.
    virtual void registerBitmap(const char* name, const uint8_t* pixels, int32_t byteSize, int32_t width,
                                int32_t height, int32_t bytesPerPixel, int32_t flags);
    // Whether a font answers anything but 1 for its height or 1.0 for the width of two blanks.
    virtual bool hasFont(const char* name);
    // The font registrations get images whose pixels are complete (a BMP's packed rows lie inside size) and
    // glyph lists of count entries, or of the 158 fixed characters when characters is null, with no negative
    // position or size. A glyph box may still reach past the right or bottom edge (a blank's advance, a
    // widened digit, a detected glyph on the last rows): backends keep their sampling inside the image.
    //
    // From BMP file bytes (the backend may swap the pixel bytes in place). yPositions, heights and
    // characters may be null.
    virtual void registerFont(const char* name, uint8_t* fileBytes, int32_t size, const int32_t* xPositions,
                              const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                              const char* characters, int32_t count, int32_t fontHeight, int32_t reserved,
                              int32_t flags);
    // From decoded pixels (the backend may reorder them in place).
    virtual void registerFont(const char* name, uint8_t* pixels, int32_t byteSize, int32_t width,
                              int32_t height, int32_t bytesPerPixel, const int32_t* xPositions,
                              const int32_t* yPositions, const int32_t* widths, const int32_t* heights,
                              const char* characters, int32_t count, int32_t fontHeight, int32_t reserved,
                              int32_t flags);
    // Whether a bitmap answers anything but 1 for its width or height (a registered 1 x 1 bitmap does not).
    virtual bool hasBitmap(const char* name);
    virtual void unregisterBitmap(const char* name);
    virtual void unregisterFont(const char* name);

    // Places the instance's view in the host's parent view; windowData is the instance's window-data block.
    // May throw std::exception.
    virtual void createWindow(void* parentView, Widget* instance, void** windowData, int32_t left,
                              int32_t top);
    // May throw std::exception.
    virtual void destroyWindow(void* parentView, Widget* instance);
    // Ticks this layer's own animation list (timer widgets join it).
    virtual void tickOwnAnimations();
    // Receives what a plug-in instance forwards to the graphics layer; nothing here.
    virtual void handleForwardedCall(Widget* instance, void* argument);

    // horizontalAlignment 0 left, 1 right, 2 centre; verticalAlignment 0 top, 2 centre, 4 bottom; angle in
    // degrees.
    virtual void drawBitmap(const char* name, Widget* instance, const Rect& clip, int32_t horizontalAlignment,
                            int32_t verticalAlignment, float x, float y, float scale, float r, float g,
                            float b, float a, float angle);
    // 1 for a name that is not registered.
    virtual int32_t getBitmapWidth(const char* name);
    virtual int32_t getBitmapHeight(const char* name);
    // alignment 0 left edge at x, 1 right edge at x, 2 centred on x; angle in degrees.
    virtual void drawText(const char* fontName, const char* text, int32_t length, Widget* instance,
                          const Rect& clip, float x, float y, float r, float g, float b, float a,
                          float spacing, float scale, int32_t alignment, float angle);
    // 1.0 here and for a font that is not registered.
    virtual float getTextWidth(const char* fontName, const char* text, int32_t length, float spacing);
    // 1 here and for a font that is not registered.
    virtual int32_t getFontHeight(const char* fontName);
    virtual void reservedOperationA();
    virtual void reservedOperationB();
    // thickness in pixels (backends clamp it to 1..16); smooth: soft (linear) instead of hard edges.
    virtual void drawLine(Widget* instance, const Rect& clip, int32_t thickness, bool smooth, float x0,
                          float y0, float x1, float y1, float r, float g, float b, float a);
    virtual void drawPolyline(const float* xs, const float* ys, int32_t count, Widget* instance,
                              const Rect& clip, float r, float g, float b, float a, int32_t thickness,
                              bool smooth);
    virtual void drawRect(Widget* instance, const Rect& clip, int32_t thickness, bool smooth, float x,
                          float y, float width, float height, float r, float g, float b, float a);
    virtual void fillRect(Widget* instance, const Rect& clip, int32_t unused, float x, float y, float width,
                          float height, float r, float g, float b, float a);
    virtual void drawEllipse(Widget* instance, const Rect& clip, int32_t thickness, bool smooth, float x,
                             float y, float width, float height, float r, float g, float b, float a);
    virtual void fillEllipse(Widget* instance, const Rect& clip, bool unused, float x, float y, float width,
                             float height, float r, float g, float b, float a);
    virtual void drawPolygon(const float* xs, const float* ys, int32_t count, Widget* instance,
                             const Rect& clip, float r, float g, float b, float a, int32_t thickness,
                             bool smooth);
    virtual void fillPolygon(const float* xs, const float* ys, int32_t count, Widget* instance,
                             const Rect& clip, float r, float g, float b, float a);
    virtual float reservedFloatQuery();
    virtual int32_t reservedIntegerQuery();

    // Cursor kinds: 1 arrow, 2 open hand, 3 closed hand, 4 pointing hand, 5 resize up-down, 6 resize
    // left-right. The instance resets the request before each mouse event, widgets under the pointer raise
    // it (the largest kind wins), and the instance shows the result afterwards.
    virtual void requestCursor(int32_t kind);
    virtual void resetCursorRequest();
    virtual int32_t getCursorRequest();
    // Shows the system cursor of the requested kind; nothing here.
    virtual void updateMouseCursor();
    // Unites the rectangle into the instance's dirty region of that index (0..31) and marks the view.
    virtual void invalidateViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    void* parentView, int32_t index, Widget* instance);
    virtual void reservedOperationC();

    Point lastMousePoint;       // point of the last mouse event, stored by the plug-in instance
    int32_t frameRate;          // GUI frames per second
    TextHolder rendererName;    // set by a window side
    TextHolder descriptionText; // what Widget::showDescription stores; read by nothing yet
    int32_t cursorRequest = 1;

protected:
    // Logs an image refused for its size, once per bitmap name.
    void noteRefusedBitmap(const char* bitmapName, int64_t width, int64_t height);

    // Top is the last element. Factors 0..1.
    std::vector<std::array<float, 4>> colorStack;
    std::vector<float> scaleFactors;
    std::vector<Point> scaleCentres;
    std::vector<float> rotationAngles; // degrees
    std::vector<Point> rotationCentres;
    // Bitmaps refused for their size so far (script loads run under the script lock, one at a time).
    std::vector<TextHolder> refusedBitmapNames;
};

} // namespace TESK
