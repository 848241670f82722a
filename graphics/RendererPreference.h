#pragma once

namespace TESK {

// Whether the graphics layer should try a hardware-accelerated pixel format before the software renderer
// when it makes its views. False at load; start-up sets it just before it constructs the graphics layer.
// Process-wide; written and read on the host's instantiation and GUI threads only.
inline bool preferHardwareRenderer = false;

} // namespace TESK
