#pragma once

#include <cstdint>

namespace TESK {

// How a host without a display looks at the engine's editor: an agreement between this engine's module and
// a host that knows it (the offline host), on top of the plain VST 2.4 interface.
//
// 1. Before the module makes its first instance, the host sets the environment variable kGraphicsVariable
//    to kSoftwareGraphics; the module then draws with its software backend, which needs no display.
// 2. The host opens the editor with a null parent window (effEditOpen).
// 3. The host sends effVendorSpecific with index kEditorPixelsCall and ptr pointing at an EditorPixels
//    record. The plug-in runs `ticks` GUI ticks (each followed by drawing what changed), sets width and
//    height, and copies the editor's pixels when capacity holds width x height x 4 bytes. The call
//    answers 1 when the record was filled in, 0 when the plug-in cannot give pixels (no editor open, or a
//    graphics layer that keeps none).
constexpr const char* kGraphicsVariable = "TESK_GRAPHICS";
constexpr const char* kSoftwareGraphics = "software";
constexpr std::int32_t kEditorPixelsCall = 0x546B5078; // 'TkPx'

struct EditorPixels {
    std::int32_t recordSize = sizeof(EditorPixels); // set by the host; a record of another size is refused
    std::int32_t ticks = 0;                         // GUI ticks to run before the copy, 0 or more
    std::uint8_t* pixels = nullptr;                 // the host's buffer, or null to learn the size only
    std::int64_t capacity = 0;                      // bytes at pixels
    std::int32_t width = 0;                         // set by the plug-in: pixels per row
    std::int32_t height = 0;                        // set by the plug-in: rows, from the top
    std::int32_t copied = 0;   // set by the plug-in: 1 when the pixels were copied (RGBA)
    std::int32_t answered = 0; // set by the plug-in: 1 when it filled in the record
};

} // namespace TESK
