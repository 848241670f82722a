/*
 * Checks that an output path can be written, giving a reason when it cannot. Also tells whether
 * two paths name one file by comparing device and inode, so links and other spellings of the same
 * file match.
 */
#include "tools/host/OutputPaths.h"

#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace TESK {

bool OutputPaths::canWrite(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) {
        error = path + " is a folder, not a file";
        return false;
    }
    fs::path folder = fs::path(path).parent_path();
    // A bare name such as 'out.wav' has no parent, so the current folder is checked.
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ignored)) {
        error = "cannot create " + path + ": the folder " + folder.string() + " does not exist";
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0 || (fs::exists(path, ignored) && access(path.c_str(), W_OK) != 0)) {
        error = "cannot write " + path + ": no permission";
        return false;
    }
    return true;
}

bool OutputPaths::sameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // If either path cannot be stat-ed, as with an output that does not exist yet, the answer is
    // false.
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace TESK
