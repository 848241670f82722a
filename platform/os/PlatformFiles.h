#pragma once

#include <cstdint>
#include <string>

namespace TESK {

// Seconds between 1 January 1904 and 1 January 1970: file dates are kept in the 1904 epoch, as stored by
// earlier versions of the engine.
constexpr int64_t kSecondsFrom1904To1970 = 2082844800;

// The content modification time of a file in whole seconds since 1904; false when the file cannot be read.
// Any thread.
bool fileModificationSeconds1904(const char* path, int64_t* seconds);

// The same time with the nanoseconds into its second, and the file's size in bytes; false when the file
// cannot be read. Any thread.
bool fileModificationStamp(const char* path, int64_t* seconds1904, int32_t* nanoseconds, int64_t* size);

} // namespace TESK
