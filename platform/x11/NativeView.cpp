/*
 * Backs a runtime view object with a child X window of the host's editor window. When added to a
 * parent the view joins the process's shared X connection, registers its window with it, and turns
 * that window's events into messages sent through the runtime. Two runtime classes, a plain view
 * and an OpenGL view subclass, are registered once with mostly empty methods so the view code's
 * messages find a receiver. Redraw requests gather into one pending area that display() draws.
 * Software pixels reach the window through an XImage over imageBytes, and a GL context is detached
 * from the window before the window is destroyed.
 */
#include "platform/x11/NativeView.h"

#include "platform/gl/GLContextFactory.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/x11/OpenGLViewInit.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ErrorTrap.h"
#include "platform/x11/X11EventMapper.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace TESK {

namespace {

// Runtime type encodings: a method taking one object argument and answering nothing, and a method
// taking none and answering a char.
constexpr const char* kEventTypes = "v@:@";
constexpr const char* kAnswerTypes = "c@:";

// Assumes self was made as a NativeView; the cast is not checked.
NativeView& nativeOf(RuntimeObject* self) {
    return *static_cast<NativeView*>(self);
}

// Shared do-nothing method answering 0; for the char-answering selectors below that answer means
// false.
intptr_t nothing(RuntimeObject*, void*) {
    return 0;
}

// Answers self, as an init method does, so the caller keeps the same object; a null frame argument
// leaves the frame unchanged.
intptr_t initWithFrame(RuntimeObject* self, void* argument) {
    if (argument != nullptr) nativeOf(self).setFrame(*static_cast<const ViewRect*>(argument));
    return reinterpret_cast<intptr_t>(self);
}

intptr_t initWithFramePixelFormat(RuntimeObject* self, void* argument) {
    if (argument != nullptr) {
        const auto& init = *static_cast<const OpenGLViewInit*>(argument);
        nativeOf(self).setFrame(init.frame);
        nativeOf(self).setPixelFormat(init.pixelFormat);
    }
    return reinterpret_cast<intptr_t>(self);
}

// Scales the rect in place by backingFactor: with factor 2, {10, 20, 100, 50} becomes {20, 40,
// 200, 100}. The result is the rewritten argument; the answer is always 0.
intptr_t convertRectToBacking(RuntimeObject* self, void* argument) {
    if (argument == nullptr) return 0;
    auto& rect = *static_cast<ViewRect*>(argument);
    const float factor = nativeOf(self).backingFactor;
    rect = ViewRect{rect.x * factor, rect.y * factor, rect.width * factor, rect.height * factor};
    return 0;
}

// Shape of the X cursor font standing in for each system cursor kind 1..6.
constexpr unsigned kCursorShapes[6] = {
    XC_left_ptr, XC_hand1, XC_fleur, XC_hand2, XC_sb_v_double_arrow, XC_sb_h_double_arrow};

// Bit position of a colour mask's lowest set bit, where one RGBA byte goes in an X pixel: mask
// 0xFF0000 gives 16, 0xFF00 gives 8, and a zero mask gives 0.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

NativeView::NativeView(RuntimeClass* cls) : RuntimeObject(cls) {}

// Order matters here: the GL context lets go of the window before the window is destroyed, the
// XImage is destroyed without freeing imageBytes' storage, the context goes while the connection
// is still held, and the connection is released last, after the cursors are freed.
NativeView::~NativeView() {
    if (window != 0) {
        auto* display = static_cast<Display*>(connection->display());
        if (glContext != nullptr) glContext->setNativeWindow(0);
        connection->unwatch(window);
        XDestroyWindow(display, window);
        window = 0;
    }
    if (image != nullptr) {
        auto* ximage = static_cast<XImage*>(image);
        ximage->data = nullptr; // the bytes are imageBytes'
        XDestroyImage(ximage);
    }
    glContext.reset(); // before the connection its window lived on
    if (connection != nullptr) {
        auto* display = static_cast<Display*>(connection->display());
        // Cursors are made only in addToParent after connection is set, so they are freed while
        // the display is still open.
        for (unsigned long cursor : cursors) XFreeCursor(display, cursor);
        connection->flush();
        connection->releaseConnection();
    }
}

// Registered once, on the first call; later calls answer the same class. Most methods are empty so
// that every message the view code sends finds an implementation; keyDown: forwards the key to the
// host's window.
RuntimeClass* NativeView::viewClass() {
    static RuntimeClass* cls = [] {
        RuntimeClass* made = ClassRegistry::allocateClassPair(nullptr, "NSView");
        ClassRegistry::addMethod(made, "initWithFrame:", &initWithFrame,
                                 "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        ClassRegistry::addMethod(made, "dealloc", &nothing, "v@:");
        ClassRegistry::addMethod(made, "viewDidMoveToWindow", &nothing, "v@:");
        for (const char* selector :
             {"mouseDown:", "mouseUp:", "mouseMoved:", "mouseDragged:", "rightMouseDown:", "rightMouseUp:",
              "rightMouseMoved:", "rightMouseDragged:", "scrollWheel:"})
            ClassRegistry::addMethod(made, selector, &nothing, kEventTypes);
        ClassRegistry::addMethod(made, "keyDown:", &NativeView::superKeyDown, kEventTypes);
        ClassRegistry::addMethod(made, "drawRect:", &nothing, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        for (const char* selector : {"mouseDownCanMoveWindow", "acceptsFirstResponder", "isFlipped"})
            ClassRegistry::addMethod(made, selector, &nothing, kAnswerTypes);
        ClassRegistry::addMethod(made, "acceptsFirstMouse:", &nothing, "c@:@");
        ClassRegistry::addMethod(made, "convertRectToBacking:", &convertRectToBacking,
                                 "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}");
        ClassRegistry::registerClassPair(made);
        return made;
    }();
    return cls;
}

RuntimeClass* NativeView::openGLViewClass() {
    static RuntimeClass* cls = [] {
        // A subclass of the plain view, so it inherits its event methods and
        // convertRectToBacking:.
        RuntimeClass* made = ClassRegistry::allocateClassPair(viewClass(), "NSOpenGLView");
        ClassRegistry::addMethod(made, "initWithFrame:pixelFormat:", &initWithFramePixelFormat,
                                 "@@:{CGRect={CGPoint=dd}{CGSize=dd}}@");
        ClassRegistry::addMethod(made, "update", &nothing, "v@:");
        ClassRegistry::addMethod(made, "reshape", &nothing, "v@:");
        ClassRegistry::addMethod(made, "prepareOpenGL", &nothing, "v@:");
        // X11 has no separate backing store density; the view answers with backingFactor all the same.
        ClassRegistry::addMethod(made, "setWantsBestResolutionOpenGLSurface:", &nothing, "v@:c");
        ClassRegistry::registerClassPair(made);
        return made;
    }();
    return cls;
}

// Fails when already added, without a parent, without an X connection, or when the window cannot
// be made; a failure after acquire releases the connection, keeping acquire and releaseConnection
// paired. On success the view holds the connection until its destructor.
bool NativeView::addToParent(uintptr_t parentWindow) {
    if (window != 0 || parentWindow == 0) return false;
    X11Connection* joined = X11Connection::acquire();
    if (joined == nullptr) return false;
    auto* display = static_cast<Display*>(joined->display());
    const Window made = createWindow(joined, parentWindow);
    if (made == 0) {
        joined->releaseConnection();
        return false;
    }
    connection = joined;
    parent = parentWindow;
    window = made;
    // Undone by the unwatch calls in removeFromSuperview and the destructor.
    connection->watch(window, this);
    // One font cursor per cursor kind, in kCursorShapes order, so setCursor picks kind n at index
    // n - 1.
    for (unsigned shape : kCursorShapes) cursors.push_back(XCreateFontCursor(display, shape));
    // A view hidden before it had a window stays unmapped.
    if (!hidden) XMapWindow(display, window);
    connection->flush();
    // Balanced by the release in removeFromSuperview.
    retain(); // the parent's reference
    send("viewDidMoveToWindow");
    return true;
}

// Answers 0 on any failure; X errors raised while creating are collected by the trap, and
// trap.failed() turns them into that 0 answer.
unsigned long NativeView::createWindow(X11Connection* joined, uintptr_t parentWindow) {
    auto* display = static_cast<Display*>(joined->display());
    X11ErrorTrap trap(display);
    XWindowAttributes parentAttributes{};
    if (XGetWindowAttributes(display, static_cast<Window>(parentWindow), &parentAttributes) == 0 ||
        trap.failed())
        return 0;
    const int screen = DefaultScreen(display);
    int depth = 0;
    // The pixel format's visual when it offers one, otherwise the screen's default visual and
    // depth.
    auto* visual = pixelFormat != nullptr ? static_cast<Visual*>(pixelFormat->windowVisual(&depth)) : nullptr;
    if (visual == nullptr) {
        visual = DefaultVisual(display, screen);
        depth = DefaultDepth(display, screen);
    }
    XSetWindowAttributes attributes{};
    // A colormap for the chosen visual, since a window whose visual differs from its parent's
    // needs a colormap of its own visual.
    attributes.colormap = XCreateColormap(display, static_cast<Window>(parentWindow), visual, AllocNone);
    // No background: X leaves the window's contents as they are on expose instead of clearing them
    // before the view draws.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    // Expose and structure events are handled in handleXEvent; button, motion, key and enter
    // events go through dispatchInput.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | StructureNotifyMask | EnterWindowMask;
    // A zero-size frame still makes a 1 x 1 window, since X refuses a zero width or height.
    const unsigned width = std::max(1u, static_cast<unsigned>(frame.width));
    const unsigned height = std::max(1u, static_cast<unsigned>(frame.height));
    const Window made = XCreateWindow(display, static_cast<Window>(parentWindow), static_cast<int>(frame.x),
                                      static_cast<int>(frame.y), width, height, 0, depth, InputOutput, visual,
                                      CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    XFreeColormap(display, attributes.colormap); // the window keeps its own reference
    if (made == 0 || trap.failed()) return 0;
    // A 32-bit image of the view's size for presenting software pixels, converted to the window's
    // visual when presented.
    imageBytes.assign(size_t(width) * height * 4, 0);
    // The image points into imageBytes instead of owning its bytes, which is why the destructor
    // clears ximage->data first. A 400 x 300 view gets 480000 bytes.
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                         reinterpret_cast<char*>(imageBytes.data()), width, height, 32, 0);
    return made;
}

// Undoes addToParent's window, watch and retain, but keeps the connection and cursors for the
// destructor.
void NativeView::removeFromSuperview() {
    if (window == 0) return;
    auto* display = static_cast<Display*>(connection->display());
    // The context lets go of the window first: GLX refuses to drop a drawable whose window is gone.
    if (glContext != nullptr) glContext->setNativeWindow(0);
    connection->unwatch(window);
    XDestroyWindow(display, window);
    connection->flush();
    window = 0;
    parent = 0;
    // Sent after window and parent are cleared, so the view sees itself detached.
    send("viewDidMoveToWindow");
    release(); // the parent's reference
}

// Takes its own connection reference for the call and releases it on every path, so it works
// whether or not a view is attached.
void NativeView::resizeParent(uintptr_t parentWindow, float width, float height) {
    X11Connection* joined = X11Connection::acquire();
    if (joined == nullptr || parentWindow == 0) {
        if (joined != nullptr) joined->releaseConnection();
        return;
    }
    {
        X11ErrorTrap trap(joined->display()); // a stale parent must not end the host
        XResizeWindow(static_cast<Display*>(joined->display()), static_cast<Window>(parentWindow),
                      std::max(1u, static_cast<unsigned>(width)),
                      std::max(1u, static_cast<unsigned>(height)));
    }
    joined->releaseConnection();
}

void NativeView::setHidden(bool hide) {
    // Kept even without a window, so a later addToParent maps the window only when the view is not
    // hidden.
    hidden = hide;
    if (window == 0) return;
    auto* display = static_cast<Display*>(connection->display());
    if (hide)
        XUnmapWindow(display, window);
    else
        XMapWindow(display, window);
    connection->flush();
}

void NativeView::setNeedsDisplay() {
    setNeedsDisplayInRect(ViewRect{0.0f, 0.0f, frame.width, frame.height});
}

// Merges requests into one bounding rectangle until display() runs: pending {0, 0, 10, 10} plus
// {20, 5, 10, 10} gives {0, 0, 30, 15}.
void NativeView::setNeedsDisplayInRect(const ViewRect& area) {
    if (!displayWanted) {
        pendingArea = area;
    } else {
        const float left = std::min(pendingArea.x, area.x), top = std::min(pendingArea.y, area.y);
        const float right = std::max(pendingArea.x + pendingArea.width, area.x + area.width);
        const float bottom = std::max(pendingArea.y + pendingArea.height, area.y + area.height);
        pendingArea = ViewRect{left, top, right - left, bottom - top};
    }
    displayWanted = true;
}

// The pending state is cleared before drawRect: is sent, so a redisplay asked for while drawing is
// kept for the next pass.
void NativeView::display() {
    ViewRect area = pendingArea;
    displayWanted = false;
    pendingArea = ViewRect{};
    send("drawRect:", &area);
}

ViewRect NativeView::visibleRect() const {
    return ViewRect{0.0f, 0.0f, frame.width, frame.height};
}

// Kinds outside 1..6 are ignored; a valid kind is remembered even without a window, but reaches
// the X window only while one exists.
void NativeView::setCursor(int32_t kind) {
    if (kind < 1 || kind > 6) return;
    cursorKind = kind;
    if (window == 0) return;
    XDefineCursor(static_cast<Display*>(connection->display()), window, cursors[size_t(kind - 1)]);
    connection->flush();
}

// Copies at most the image's size. rowLength is in pixels, so row y starts y x rowLength x 4 bytes
// into rgba. Alpha is dropped: only red, green and blue are shifted into the visual's masks.
void NativeView::present(const uint8_t* rgba, int32_t rowLength, int32_t width, int32_t height) {
    if (window == 0 || image == nullptr || rgba == nullptr) return;
    auto* ximage = static_cast<XImage*>(image);
    width = std::min(width, ximage->width);
    height = std::min(height, ximage->height);
    // Nothing is drawn for an empty area or for rows shorter than the width.
    if (width <= 0 || height <= 0 || rowLength < width) return;
    const int redShift = shiftOf(ximage->red_mask), greenShift = shiftOf(ximage->green_mask),
              blueShift = shiftOf(ximage->blue_mask);
    // The common visual (32 bits per pixel in the machine's byte order) is written directly; any other
    // goes through Xlib's pixel access.
    const int nativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    const bool direct = ximage->bits_per_pixel == 32 && ximage->byte_order == nativeOrder;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = rgba + size_t(y) * size_t(rowLength) * 4;
        if (direct) {
            auto* target =
                reinterpret_cast<uint32_t*>(ximage->data + size_t(y) * size_t(ximage->bytes_per_line));
            for (int32_t x = 0; x < width; ++x, source += 4)
                target[x] = (uint32_t(source[0]) << redShift) | (uint32_t(source[1]) << greenShift) |
                            (uint32_t(source[2]) << blueShift);
            continue;
        }
        for (int32_t x = 0; x < width; ++x, source += 4) {
            const unsigned long pixel = (static_cast<unsigned long>(source[0]) << redShift) |
                                        (static_cast<unsigned long>(source[1]) << greenShift) |
                                        (static_cast<unsigned long>(source[2]) << blueShift);
            XPutPixel(ximage, x, y, pixel);
        }
    }
    auto* display = static_cast<Display*>(connection->display());
    // Only the copied top-left width x height part is sent to the window.
    XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), ximage, 0, 0, 0, 0,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    connection->flush();
}

void NativeView::handleXEvent(const void* xevent) {
    const XEvent& event = *static_cast<const XEvent*>(xevent);
    // The window's own exposure and size events are handled here; every other event is input for
    // the view.
    switch (event.type) {
        case Expose:
            // X keeps no copy of a window's pixels: an uncovered view draws itself whole again, which the
            // views' reshape asks of the instance.
            if (event.xexpose.count == 0) send("reshape");
            setNeedsDisplay();
            break;
        case ConfigureNotify:
            // Only a real size change updates the frame and asks for a reshape; a move also
            // arrives as ConfigureNotify and changes nothing here.
            if (event.xconfigure.width != static_cast<int>(frame.width) ||
                event.xconfigure.height != static_cast<int>(frame.height)) {
                frame.width = static_cast<float>(event.xconfigure.width);
                frame.height = static_cast<float>(event.xconfigure.height);
                send("reshape");
            }
            break;
        default:
            dispatchInput(xevent);
            break;
    }
}

void NativeView::dispatchInput(const void* xevent) {
    const XEvent& event = *static_cast<const XEvent*>(xevent);
    uint16_t character = 0;
    int32_t count = 0;
    if (event.type == KeyPress) {
        // The character without modifiers, as the desktop's charactersIgnoringModifiers gives it.
        XKeyEvent plain = event.xkey;
        // Keeps only Shift and Lock, so the lookup gives the character without Control or Alt
        // applied.
        plain.state &= ShiftMask | LockMask;
        char text[8] = {};
        KeySym symbol = 0;
        count = XLookupString(&plain, text, sizeof text, &symbol, nullptr);
        if (count > 0) character = static_cast<uint8_t>(text[0]);
        // Text starting with a NUL byte counts as no character.
        if (count > 0 && character == 0) count = 0;
        // Keys without a Latin-1 character (function keys, cursor keys) have one above 127 here, as they
        // have on the desktop, so the view passes them on.
        if (count == 0 && symbol != 0 && symbol != NoSymbol) {
            // The keysym's low byte above 0xF700: the Left key (keysym 0xFF51) gives 0xF751.
            character = static_cast<uint16_t>(0xF700 + (symbol & 0xFF));
            count = 1;
        }
    }
    // The mapper chooses the selector and fills the event; a null selector means the view gets
    // nothing.
    MappedEvent mapped = X11EventMapper::map(xevent, character, count);
    if (mapped.selector != nullptr) send(mapped.selector, &mapped.event);
}

// The base keyDown: of the plain view class: a key reaching it is forwarded to the host's window.
intptr_t NativeView::superKeyDown(RuntimeObject* self, void* argument) {
    if (argument != nullptr) nativeOf(self).passKeyToHost(*static_cast<const ViewEvent*>(argument));
    return 0;
}

void NativeView::passKeyToHost(const ViewEvent& event) {
    // Counted before the checks, so keys that cannot be forwarded are counted too.
    ++keysPassedToHost;
    // Without a window, a parent or a keycode the key is dropped.
    if (window == 0 || parent == 0 || event.keyCode == 0) return;
    auto* display = static_cast<Display*>(connection->display());
    XEvent forwarded{};
    forwarded.xkey.type = KeyPress;
    forwarded.xkey.display = display;
    // The synthetic KeyPress goes to the parent, the host's window, carrying the original keycode
    // and modifier state.
    forwarded.xkey.window = static_cast<Window>(parent);
    forwarded.xkey.root = DefaultRootWindow(display);
    forwarded.xkey.time = CurrentTime;
    forwarded.xkey.same_screen = True;
    forwarded.xkey.keycode = event.keyCode;
    forwarded.xkey.state = event.keyState;
    // With propagate True, X passes the event up to an ancestor when the parent itself does not
    // select key presses.
    XSendEvent(display, static_cast<Window>(parent), True, KeyPressMask, &forwarded);
    connection->flush();
}

} // namespace TESK
