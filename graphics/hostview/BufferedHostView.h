#pragma once

#include "platform/x11/ViewEvent.h"

#include <cstdint>

namespace TESK {

class NativeView;
class PluginInterface;
class RuntimeObject;
struct RuntimeClass;

// The arguments of initWithFrame:andPluginInterface:.
struct BufferedHostViewInit {
    ViewRect frame;
    PluginInterface* plugin = nullptr;
};

// The editor's view of the software backend in the host's window: an "NSView" subclass built at run time.
// Its timer ticks the instance at the frame rate; each drawing draws the dirty rectangles into the pixel
// buffer and puts the whole buffer into the window (XPutImage), row 0 at the top. Rows are read at the
// drawing's own row length, so a fractional interface size times the scale does not shear the image.
//
// GUI thread only. Made by BufferedGraphicsMac64::createWindow; the class is built once per process.
class BufferedHostView {
public:
    static void buildHostViewClass();
    static RuntimeClass* hostViewClass();
    static NativeView* create(const BufferedHostViewInit& init);

private:
    static intptr_t initialise(RuntimeObject* self, void* argument);
    static intptr_t viewDidMoveToWindow(RuntimeObject* self, void* argument);
    static intptr_t drawRect(RuntimeObject* self, void* argument);
    static intptr_t reshape(RuntimeObject* self, void* argument);
};

} // namespace TESK
