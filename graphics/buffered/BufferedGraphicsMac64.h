#pragma once

#include "graphics/buffered/BufferedGraphics.h"

#include <cstdint>
#include <vector>

namespace TESK {

class NativeView;

// The software backend's window side. It gives the pixel buffer to the instance when the editor opens,
// unites redraw requests into the instance's dirty rectangles and works out the view area to redisplay,
// and records the cursor the widgets ask for. Given a host's parent window (an X11 window id), it puts a
// BufferedHostView into it, which ticks the instance and presents the buffer; the redisplay and showCursor
// hooks reach that view. With a null parent (a host without a display) the editor still draws, and the
// host takes its pixels through handleForwardedCall.
//
// Made at start-up when kGraphicsVariable asks for the software layer. GUI thread only, no lock.
class BufferedGraphicsMac64 : public BufferedGraphics {
public:
    BufferedGraphicsMac64();

    // Stores the parent view in the instance; with a parent window, sizes it to the interface times the
    // widget scale and adds the host view (std::runtime_error when its window cannot be made); then
    // allocates the pixel buffer (BufferedGraphics).
    void createWindow(void* parentView, Widget* instance, void** windowData, int32_t left,
                      int32_t top) override;
    // Removes the host view, forgets the host and parent views and frees the pixel buffer.
    void destroyWindow(void* parentView, Widget* instance) override;
    // Unites (left, top, right, bottom) into the instance's dirty rectangle of that index (held to 0..31),
    // then asks to redisplay that rectangle in view pixels (times the widget scale, rounded).
    void invalidateViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom, void* parentView,
                            int32_t index, Widget* instance) override;
    // Shows the requested cursor kind when it is one of 1..6; any other kind changes nothing.
    void updateMouseCursor() override;
    // An EditorPixels record from a host without a display: runs its ticks, draws what changed after each
    // and copies the buffer out (OfflineEditorFrame). Anything else is ignored.
    void handleForwardedCall(Widget* instance, void* argument) override;

    int32_t shownCursor = 1; // the cursor kind last shown
    Rect lastRedisplay; // the view area last asked to redisplay: origin and size as left, top, right, bottom

protected:
    // The window side's part: redisplay the view area (x, y, width, height in view pixels); the area is
    // recorded in lastRedisplay before. Nothing without a window.
    virtual void redisplay(PluginInterface& instance, float x, float y, float width, float height);
    // The window side's part: make the system cursor the given kind (1..6). Nothing without a window.
    virtual void showCursor(int32_t kind);

private:
    std::vector<NativeView*> openViews; // not owned: the views of the open editors
};

} // namespace TESK
