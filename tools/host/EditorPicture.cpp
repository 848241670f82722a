/*
 * Saves a plug-in's editor as a PNG through two vendor-specific calls. The first runs the ticks
 * and reports the size; the second copies the pixels into a buffer of that size. A guard closes
 * the editor on every return after a successful open.
 */
#include "tools/host/EditorPicture.h"

#include "platform/vst/OfflineEditor.h"
#include "tools/host/PluginHost.h"

#include <lodepng.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace TESK {

namespace {

// Closes the editor however the picture ends.
class OpenEditor {
public:
    explicit OpenEditor(PluginHost& host) : host(host) {}
    // Sends editClose only when editOpen succeeded, so a failed open is never followed by a close.
    ~OpenEditor() {
        if (open) host.dispatch(EffectOpcode::editClose);
    }
    bool openWithoutWindow() {
        // A null parent asks for the editor without a window; any non-zero answer counts as open.
        open = host.dispatch(EffectOpcode::editOpen, 0, 0, nullptr) != 0;
        return open;
    }

private:
    PluginHost& host;
    bool open = false;
};

} // namespace

void requestSoftwareEditor() {
    // The last argument, 1, replaces any value already set.
    setenv(kGraphicsVariable, kSoftwareGraphics, 1);
}

bool saveEditorPicture(PluginHost& host, const std::string& path, int ticks, int& width, int& height,
                       std::string& error) {
    if ((host.effect().flags & EffectFlag::hasEditor) == 0) {
        error = "the plug-in has no editor";
        return false;
    }
    OpenEditor editor(host);
    if (!editor.openWithoutWindow()) {
        error = "the plug-in's editor did not open";
        return false;
    }
    EditorPixels request;
    request.ticks = ticks;
    if (host.dispatch(EffectOpcode::vendorSpecific, kEditorPixelsCall, 0, &request) != 1 ||
        request.width <= 0 || request.height <= 0) {
        error = "the plug-in gives no editor pixels (not a plug-in of this engine, or its editor is empty)";
        return false;
    }
    // Four bytes per pixel: 400 by 300 pixels need 480000 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(request.width) * request.height * 4);
    request.ticks = 0;
    request.pixels = pixels.data();
    // The capacity tells the plug-in how much it may write; the copy counts only when the plug-in
    // sets copied to 1.
    request.capacity = static_cast<std::int64_t>(pixels.size());
    if (host.dispatch(EffectOpcode::vendorSpecific, kEditorPixelsCall, 0, &request) != 1 ||
        request.copied != 1) {
        error = "the plug-in did not copy its editor pixels";
        return false;
    }
    width = request.width;
    height = request.height;
    // The fourth byte of the engine's pixels is no alpha (it stays as allocated): keep red, green, blue.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() / 4 * 3);
    // Each four bytes give three, so the 480000 bytes become 360000.
    for (std::size_t i = 0; i < pixels.size(); i += 4) rgb.insert(rgb.end(), &pixels[i], &pixels[i] + 3);
    const unsigned failure =
        lodepng::encode(path, rgb, static_cast<unsigned>(width), static_cast<unsigned>(height), LCT_RGB, 8);
    if (failure != 0) {
        error = "cannot write " + path + ": " + lodepng_error_text(failure);
        return false;
    }
    return true;
}

} // namespace TESK
