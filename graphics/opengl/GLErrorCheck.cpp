/*
 * Reads at most one pending OpenGL error per call, keeping its code and logging it with the GLU
 * text and the caller's label.
 */
#include "graphics/opengl/GLErrorCheck.h"

#include "core/os/Log.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace TESK {

int32_t lastGLError = 0;

void checkGLError(const char* call) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    lastGLError = static_cast<int32_t>(error);
    // gluErrorString gives null for codes it does not know; those are logged with empty text.
    const GLubyte* text = gluErrorString(error);
    logMessage("%d: %s, %s", static_cast<int>(error),
               text != nullptr ? reinterpret_cast<const char*>(text) : "", call);
}

} // namespace TESK
