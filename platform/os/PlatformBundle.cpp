#include "platform/os/PlatformBundle.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <limits.h>
#include <sys/stat.h>

namespace TESK {

namespace {

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Leading and trailing blanks, tabs and line ends are not part of a value: the file may come from any editor.
std::string trimmedText(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

std::string modulePathContaining(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
    // The host may have loaded us through a relative path; resolve it now, before anything changes the
    // working folder.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) != nullptr) return std::string(resolved);
    return std::string(info.dli_fname);
}

PlatformBundle readPlatformBundle(const std::string& bundleFolder) {
    PlatformBundle bundle;
    const std::string contents = bundleFolder + "/Contents";
    if (bundleFolder.empty() || !isFolder(contents)) return bundle;
    bundle.resourcePath = contents + "/Resources";
    std::ifstream info(contents + "/Info.txt", std::ios::binary);
    std::string line;
    while (std::getline(info, line)) {
        const size_t separator = line.find(" = ");
        if (separator == std::string::npos) continue;
        if (trimmedText(line.substr(0, separator)) == "BundleIdentifier") {
            bundle.identifier = trimmedText(line.substr(separator + 3));
            break;
        }
    }
    return bundle;
}

} // namespace TESK
