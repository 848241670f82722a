#pragma once

#include <string>

namespace TESK {

// Where the loaded module lies and what its bundle says about itself. A bundle on Linux is laid out as
//   <name>.vst/Contents/<arch folder>/<name>.so
//   <name>.vst/Contents/Resources/...
//   <name>.vst/Contents/Info.txt        lines "key = value"; the key "BundleIdentifier" names the bundle
// so removing three path components from the module's own path gives the bundle folder. Any thread; reads
// the file system, allocates.

// The absolute path of the loaded object (executable or shared library) that holds the given address; empty
// when the dynamic linker does not know it.
std::string modulePathContaining(const void* address);

struct PlatformBundle {
    std::string resourcePath; // "<bundle>/Contents/Resources"; empty when the folder is no bundle
    std::string identifier;   // empty when the bundle has no info file or no identifier line
};

// Reads the bundle at the given folder. A folder without a "Contents" folder is no bundle and gives two
// empty texts.
PlatformBundle readPlatformBundle(const std::string& bundleFolder);

} // namespace TESK
