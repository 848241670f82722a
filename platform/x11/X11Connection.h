#pragma once

#include <cstdint>
#include <map>

namespace TESK {

class NativeView;

// The module's own connection to the X server the host shows its windows on (the DISPLAY of the
// process), shared by every editor of the process: opened by the first view or graphics layer that needs
// it and kept until the process ends (the module is never unloaded, see engine/module). It reads the
// events of the editors' windows and hands each to its view.
//
// GUI thread only (the host's editor calls). The connection allocates inside Xlib, once.
class X11Connection {
public:
    // The shared connection with one more user, or null when no X server can be reached.
    static X11Connection* acquire();
    // One user fewer; the connection stays open for the next.
    void releaseConnection();
    // The open shared connection, or null; adds no user.
    static X11Connection* existing();

    void* display() const { return xdisplay; } // Display*

    void watch(unsigned long window, NativeView* view);
    void unwatch(unsigned long window);
    // Reads every waiting event and hands it to the view of its window.
    void pump();
    // Sends drawRect: to every shown view that waits for a redisplay.
    void displayPending();
    void flush();

private:
    explicit X11Connection(void* display);

    void* xdisplay; // Display*
    int32_t users = 0;
    std::map<unsigned long, NativeView*> views;
};

} // namespace TESK
