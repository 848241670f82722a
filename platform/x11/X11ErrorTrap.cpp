/*
 * Swaps in a handler that only sets a flag, and syncs with the server at the start, on failed()
 * and at the end, so only errors from calls made while the trap lives set the flag.
 */
#include "platform/x11/X11ErrorTrap.h"

#include <X11/Xlib.h>

namespace TESK {

namespace {

bool errorSeen = false;

int recordError(Display*, XErrorEvent*) {
    errorSeen = true;
    return 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(void* xdisplay) : display(xdisplay) {
    XSync(static_cast<Display*>(display), False);
    // The sync above hands errors from earlier calls to the previous handler before the flag is
    // reset.
    errorSeen = false;
    previous = reinterpret_cast<void*>(XSetErrorHandler(&recordError));
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(static_cast<Display*>(display), False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous));
}

bool X11ErrorTrap::failed() {
    XSync(static_cast<Display*>(display), False);
    return errorSeen;
}

} // namespace TESK
