#pragma once

#include <cstdint>

namespace TESK {

class PluginInterface;
struct EditorPixels;

// Stands in for the host view when there is no display: ticks the instance as the view's timer would,
// draws the dirty rectangles into the pixel buffer as the view's drawing would, and copies the buffer
// out for a host that asked for the editor's pixels. GUI thread; allocates nothing of its own.
class OfflineEditorFrame {
public:
    // Runs request.ticks ticks, each followed by drawing what changed, then fills in the size and, when
    // request.pixels holds width x height x 4 bytes, the pixels (RGBA, rows from the top). Nothing is filled
    // in while the instance has no pixel buffer.
    static void deliver(PluginInterface& instance, EditorPixels& request);
    // Clears every dirty rectangle of the instance to the editor background and draws it, in list order,
    // then empties them all.
    static void drawDirty(PluginInterface& instance);
};

} // namespace TESK
