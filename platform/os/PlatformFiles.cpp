#include "platform/os/PlatformFiles.h"

#include <sys/stat.h>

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

} // namespace TESK
