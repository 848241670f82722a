#include "platform/x11/X11Connection.h"

#include "platform/x11/NativeView.h"

#include <X11/Xlib.h>

#include <vector>

namespace TESK {

namespace {

X11Connection* shared = nullptr;

} // namespace

X11Connection::X11Connection(void* display) : xdisplay(display) {}

X11Connection* X11Connection::acquire() {
    if (shared == nullptr) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return nullptr;
        shared = new X11Connection(display);
    }
    ++shared->users;
    return shared;
}

void X11Connection::releaseConnection() {
    // The connection stays open when the last user goes: Mesa's GLX keeps driver state per connection that
    // closing it does not give back, so a connection per editor opening would leak a little each time.
    if (users > 0) --users;
}

X11Connection* X11Connection::existing() {
    return shared;
}

void X11Connection::watch(unsigned long window, NativeView* view) {
    views[window] = view;
}

void X11Connection::unwatch(unsigned long window) {
    views.erase(window);
}

void X11Connection::pump() {
    auto* display = static_cast<Display*>(xdisplay);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        const auto found = views.find(event.xany.window);
        if (found == views.end()) continue;
        // A handler may close the editor: the view stays alive until its message returns.
        NativeView* view = found->second;
        view->retain();
        view->handleXEvent(&event);
        view->release();
    }
}

void X11Connection::displayPending() {
    std::vector<unsigned long> windows;
    windows.reserve(views.size());
    for (const auto& entry : views) windows.push_back(entry.first);
    for (unsigned long window : windows) {
        const auto found = views.find(window);
        if (found == views.end()) continue; // closed by an earlier drawing
        NativeView* view = found->second;
        if (!view->needsDisplay() || view->isHidden()) continue;
        view->retain();
        view->display();
        view->release();
    }
    flush();
}

void X11Connection::flush() {
    XFlush(static_cast<Display*>(xdisplay));
}

} // namespace TESK
