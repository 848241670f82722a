#pragma once

#include "platform/gl/GLContext.h"
#include "platform/runtime/RuntimeObject.h"
#include "platform/x11/ViewEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

class GLContextFactory;
class X11Connection;

// The desktop's view, over X11: an object of our class runtime whose native part is a child window of the
// host's parent window. The root classes "NSView" and "NSOpenGLView" answer the superclass messages the
// host views send up (initialisers, dealloc, viewDidMoveToWindow, update, reshape, keyDown: and the
// answers of a plain view); a subclass built at run time overrides them.
//
// The parent window belongs to the host; adding the view creates the child window (with the pixel
// format's visual for an OpenGL view), maps it and holds a reference to the view until it is removed, as
// a superview holds its subviews. X events of the window arrive through the shared X11Connection:
// input becomes the view's messages (X11EventMapper), Expose and resizes ask for a redisplay and reshape.
// A key the view hands to its superclass goes on to the host's parent window.
//
// GUI thread only. The window, its image and the X cursors are made when the view is added; nothing is
// allocated per event or per drawing.
class NativeView : public RuntimeObject {
public:
    explicit NativeView(RuntimeClass* cls);
    ~NativeView() override;

    static RuntimeClass* viewClass();       // "NSView"
    static RuntimeClass* openGLViewClass(); // "NSOpenGLView", a subclass of "NSView"

    // addSubview: on the host's parent window (an X11 window id); false, with nothing held, when there is
    // no X server or the window cannot be made. Sends viewDidMoveToWindow.
    bool addToParent(uintptr_t parentWindow);
    // removeFromSuperview: destroys the child window and lets go of the parent's reference.
    void removeFromSuperview();
    // setFrameSize: and setBoundsSize: of the host's parent window.
    static void resizeParent(uintptr_t parentWindow, float width, float height);
    void setHidden(bool hide);
    bool isHidden() const { return hidden; }
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const ViewRect& area);
    bool needsDisplay() const { return displayWanted; }
    // The last area asked to redisplay since the last drawing (united), in view points.
    ViewRect pendingDisplayArea() const { return pendingArea; }
    // Sends drawRect: with the pending area and forgets it.
    void display();
    ViewRect getFrame() const { return frame; }
    void setFrame(const ViewRect& newFrame) { frame = newFrame; }
    ViewRect visibleRect() const;
    bool hasWindow() const { return window != 0; }
    uintptr_t windowId() const { return window; }
    // Pixels of the backing store per view point (1 on X11; tests set other values).
    float backingFactor = 1.0f;
    // Shows the system cursor of kind 1..6 (arrow, open hand, closed hand, pointing hand, resize up-down,
    // resize left-right) over the view.
    void setCursor(int32_t kind);
    int32_t shownCursor() const { return cursorKind; }
    // Puts RGBA pixels (rows from the top, rowLength pixels apart, the fourth byte ignored) into the window
    // at its top-left corner, width x height pixels.
    void present(const uint8_t* rgba, int32_t rowLength, int32_t width, int32_t height);

    // The OpenGL view's pixel format (the factory that makes its contexts) and its own context.
    void setPixelFormat(GLContextFactory* format) { pixelFormat = format; }
    GLContextFactory* getPixelFormat() const { return pixelFormat; }
    void setOpenGLContext(std::unique_ptr<GLContext> context) { glContext = std::move(context); }
    GLContext* openGLContext() const { return glContext.get(); }

    // Keys the view handed to its superclass, which sends them on to the host's window.
    int32_t keysPassedToHost = 0;

    // The shared connection's entry for events of this view's window.
    void handleXEvent(const void* xevent);

private:
    // The child window (and the image to present into it) on the connection; 0 when the parent is no
    // window or the server refuses.
    unsigned long createWindow(X11Connection* joined, uintptr_t parentWindow);
    void dispatchInput(const void* xevent);
    void passKeyToHost(const ViewEvent& event);
    static intptr_t superKeyDown(RuntimeObject* self, void* argument);

    X11Connection* connection = nullptr;
    uintptr_t parent = 0;
    uintptr_t window = 0;
    ViewRect frame;
    bool hidden = false;
    bool displayWanted = false;
    ViewRect pendingArea;
    int32_t cursorKind = 0;
    std::vector<unsigned long> cursors; // X cursors of kinds 1..6, made with the window
    void* image = nullptr;              // XImage over imageBytes
    std::vector<uint8_t> imageBytes;
    GLContextFactory* pixelFormat = nullptr;
    std::unique_ptr<GLContext> glContext;
};

} // namespace TESK
