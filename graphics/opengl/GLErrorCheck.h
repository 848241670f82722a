#pragma once

#include <cstdint>

namespace TESK {

// The code of the last OpenGL error the backend saw; 0 until one happens. Process-wide, GUI thread.
extern int32_t lastGLError;

// Reads glGetError; when it reports an error, stores the code in lastGLError and logs
// "<code>: <GLU error text>, <call>", call naming the GL call and the operation ("glBindTexture in
// drawText"). Never throws: a GL error must not stop a drawing operation or reach the host. Needs a
// current context.
void checkGLError(const char* call);

} // namespace TESK
