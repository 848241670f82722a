/*
 * Writes alerts to standard error and answers every file dialog as cancelled.
 */
#include "platform/os/PlatformDialogs.h"

#include <cstdio>

namespace TESK {

void showPlatformAlert(const char* title, const char* text) {
    // A null title or text prints as empty.
    std::fprintf(stderr, "%s: %s\n", title != nullptr ? title : "", text != nullptr ? text : "");
    std::fflush(stderr);
}

std::string runPlatformFileDialog(bool, const std::string&, const std::vector<std::string>&,
                                  const std::string&) {
    return std::string();
}

} // namespace TESK
