#include "engine/vst/GenericVSTEditor.h"

#include "core/os/Log.h"
#include "engine/instance/PluginInterface.h"
#include "platform/vst/AudioEffect.h"
#include "platform/x11/EditorRunLoop.h"

#include <cmath>
#include <exception>

namespace TESK {

namespace {

// The host's rectangle holds 16-bit edges; a script may ask for any size, NaN included.
int16_t editorEdge(float interfaceSize, float scale) {
    if (!std::isfinite(interfaceSize) || !std::isfinite(scale)) return 0;
    const float whole = std::trunc(interfaceSize);
    const float scaled = std::trunc(whole * scale);
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 32767.0f) return 32767;
    return static_cast<int16_t>(scaled);
}

} // namespace

GenericVSTEditor::GenericVSTEditor(AudioEffect* effect, PluginInterface* plugin)
    : AEffEditor(effect), plugin(plugin) {
    logMessage("Editor %p: Creating VST editor...", static_cast<void*>(this));
    if (effect != nullptr) effect->setEditor(this);
    const Rect interfaceRect = plugin->rect;
    const float scale = plugin->getWidgetScale();
    rect.top = 0;
    rect.left = 0;
    rect.right = editorEdge(interfaceRect.getWidth(), scale);
    rect.bottom = editorEdge(interfaceRect.getHeight(), scale);
}

GenericVSTEditor::~GenericVSTEditor() {
    logMessage("Editor %p: Killing VST editor...", static_cast<void*>(this));
}

bool GenericVSTEditor::getRect(ERect** out) {
    if (!rectLogged) {
        logMessage("Editor %p: Host fetching editor ERect**...", static_cast<void*>(this));
        rectLogged = true;
    }
    if (out != nullptr) *out = &rect;
    return true;
}

bool GenericVSTEditor::open(void* parentView) {
    systemWindow = parentView;
    try {
        plugin->openWindow(parentView, rect.left, rect.top);
    } catch (const std::exception&) {
        // The instance has shown the alert and left the window closed; the host only needs to know.
        systemWindow = nullptr;
        return false;
    }
    return true;
}

void GenericVSTEditor::close() {
    systemWindow = nullptr;
    try {
        plugin->closeWindow();
    } catch (const std::exception&) {
        // Shown by the instance, and the window counts as closed whatever happened.
    }
}

void GenericVSTEditor::idle() {
    EditorRunLoop::current().runOnce();
}

void GenericVSTEditor::forwardToPlugin(void* argument) {
    plugin->forwardToGraphics(argument);
}

} // namespace TESK
