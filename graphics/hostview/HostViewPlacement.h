#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

class NativeView;
class PluginInterface;

// How both window sides put a new host view into the host's parent window and take it out again, and keep
// the list of open views their cursor changes go to. GUI thread only.
class HostViewPlacement {
public:
    // Adds the view (one reference, the window side's, which it gives up) to the parent window as the
    // instance's host view, shown, and lists it. Throws std::runtime_error, with the view gone and the
    // instance's parent and host views null, when its window cannot be made.
    static void place(NativeView* view, PluginInterface& instance, uintptr_t parentWindow,
                      std::vector<NativeView*>& openViews);
    // Removes the instance's host view from its parent and stops its timer (which may let it go), then
    // forgets the instance's host and parent views.
    static void remove(PluginInterface& instance, std::vector<NativeView*>& openViews);
    // Shows cursor kind 1..6 over every open view; other kinds change nothing.
    static void showCursor(const std::vector<NativeView*>& openViews, int32_t kind);
};

} // namespace TESK
