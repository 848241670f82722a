#pragma once

#include <string>

namespace TESK {

class PluginHost;

// The editor of a plug-in of this engine as a picture, on a machine without a display. The module draws it
// with its software backend: requestSoftwareEditor must run before the module makes its first instance.
// Then saveEditorPicture opens the editor with no parent window, runs the GUI ticks (each drawing what
// changed), copies the pixels out through the engine's vendor-specific call, closes the editor and writes
// the pixels as an RGB PNG. A plug-in that is not of this engine, or that has no editor, is an error.
void requestSoftwareEditor();
bool saveEditorPicture(PluginHost& host, const std::string& path, int ticks, int& width, int& height,
                       std::string& error);

} // namespace TESK
