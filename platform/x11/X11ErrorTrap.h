#pragma once

namespace TESK {

// Catches the X errors of the calls made while it lives instead of letting Xlib's default handler end the
// host's process (a window id from a host may be stale or not a window at all). The host's own handler is
// put back at the end. GUI thread only; one trap at a time.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(void* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to answer every call so far; true when one of them failed.
    bool failed();

private:
    void* display;
    void* previous; // the handler in place before
};

} // namespace TESK
