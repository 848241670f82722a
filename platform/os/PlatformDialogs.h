#pragma once

#include <string>
#include <vector>

namespace TESK {

// Alerts and file dialogs. There is no toolkit the engine could rely on inside a Linux host, so an alert is
// written to standard error and returns at once, and a file dialog answers as if the user had cancelled it.
// Any thread.

void showPlatformAlert(const char* title, const char* text);

// The chosen path, or an empty text for a cancelled dialog (always, here).
std::string runPlatformFileDialog(bool saving, const std::string& folder,
                                  const std::vector<std::string>& extensions, const std::string& defaultName);

} // namespace TESK
