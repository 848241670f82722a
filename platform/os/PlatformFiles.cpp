/*
 * Reads file times and sizes through stat, shifting seconds from the 1970 epoch to 1904, and
 * creates exclusive files beside a target.
 */
#include "platform/os/PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TESK {

bool fileModificationSeconds1904(const char* path, int64_t* seconds) {
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0) return false;
    *seconds = static_cast<int64_t>(info.st_mtim.tv_sec) + kSecondsFrom1904To1970;
    return true;
}

bool fileModificationStamp(const char* path, int64_t* seconds1904, int32_t* nanoseconds, int64_t* size) {
    struct stat info;
    if (path == nullptr || stat(path, &info) != 0) return false;
    *seconds1904 = static_cast<int64_t>(info.st_mtim.tv_sec) + kSecondsFrom1904To1970;
    *nanoseconds = static_cast<int32_t>(info.st_mtim.tv_nsec);
    *size = static_cast<int64_t>(info.st_size);
    return true;
}

int createFileBeside(const char* path, const char* ending, std::string& created) {
    static std::atomic<uint32_t> serial{0};
    if (path == nullptr || *path == '\0') return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        // The process id keeps processes apart and the atomic serial keeps threads apart. For
        // example, path "/a/set", ending ".tmp", process 4321 and serial 0 give
        // "/a/set.4321-0.tmp".
        std::snprintf(suffix, sizeof(suffix), ".%ld-%u", static_cast<long>(getpid()), serial.fetch_add(1));
        created = std::string(path) + suffix + (ending != nullptr ? ending : "");
        const int descriptor = open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken moves on to the next serial. Any other failure returns -1 at
        // once, leaving the tried name in created.
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

} // namespace TESK
