/*
 * Attaches a host view to the host's parent window, hands the view's single reference to that
 * window, and records the view in the caller's list of open views. Removal undoes this while
 * holding a temporary reference, so stopAnimation can still reach the view. The list is what
 * showCursor walks.
 */
#include "graphics/hostview/HostViewPlacement.h"

#include "engine/instance/PluginInterface.h"
#include "platform/x11/NativeView.h"

#include <algorithm>
#include <stdexcept>

namespace TESK {

void HostViewPlacement::place(NativeView* view, PluginInterface& instance, uintptr_t parentWindow,
                              std::vector<NativeView*>& openViews) {
    instance.hostView = view;
    // On failure the caller's reference is released here rather than after a successful add, so
    // either path drops it exactly once. The timer is stopped before the release.
    if (!view->addToParent(parentWindow)) {
        view->send("stopAnimation");
        view->release();
        instance.hostView = nullptr;
        instance.parentView = nullptr;
        throw std::runtime_error("The editor window could not be made in the host's window");
    }
    view->release(); // the parent window holds it now
    view->setHidden(false);
    openViews.push_back(view);
}

void HostViewPlacement::remove(PluginInterface& instance, std::vector<NativeView*>& openViews) {
    if (auto* view = static_cast<NativeView*>(instance.hostView)) {
        openViews.erase(std::remove(openViews.begin(), openViews.end(), view), openViews.end());
        view->retain(); // alive for stopAnimation, as the timer keeps it on the desktop
        view->removeFromSuperview();
        view->send("stopAnimation");
        view->release();
    }
    instance.hostView = nullptr;
    instance.parentView = nullptr;
}

void HostViewPlacement::showCursor(const std::vector<NativeView*>& openViews, int32_t kind) {
    if (kind < 1 || kind > 6) return;
    for (NativeView* view : openViews) view->setCursor(kind);
}

} // namespace TESK
