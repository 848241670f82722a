#pragma once

namespace TESK {

// Whether the editor view may draw at the screen's full pixel density: while set, the OpenGL host view
// follows the screen's backing scale; while clear the scale stays 1.0. Process-wide, set at load; the
// script command "SetAllowHighResolution" changes it for every instance of the process. GUI thread only.
inline bool allowHighResolution = true;

} // namespace TESK
