#pragma once

#include "platform/x11/ViewEvent.h"

namespace TESK {

class GLContextFactory;

// The arguments of an OpenGL view's initWithFrame:pixelFormat:.
struct OpenGLViewInit {
    ViewRect frame;
    GLContextFactory* pixelFormat = nullptr;
};

} // namespace TESK
