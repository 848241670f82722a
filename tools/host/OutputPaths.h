#pragma once

#include <string>

namespace TESK {

// Checks made before anything is loaded or rendered, so a long render never ends in a file it cannot write.
struct OutputPaths {
    // The file can be created or replaced: its folder exists and is writable, and it is not a folder.
    static bool canWrite(const std::string& path, std::string& error);
    // Both name one existing file (through links and different spellings).
    static bool sameFile(const std::string& a, const std::string& b);
};

} // namespace TESK
