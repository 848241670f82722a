#pragma once

#include <cstdint>

namespace TESK {

// What a file watcher compares to tell that a file was saved again: its content modification time to the
// nanosecond and its size. Dates alone come in whole seconds, so two saves within one second would look
// the same; the size also tells saves apart on file systems whose times are coarser still.
struct FileStamp {
    int64_t date = 0;        // whole seconds since 1 January 1904, as OSApi::getFileDate gives them
    int32_t nanoseconds = 0; // 0 to 999999999 into that second
    int64_t size = 0;        // bytes

    bool operator==(const FileStamp&) const = default;
};

} // namespace TESK
