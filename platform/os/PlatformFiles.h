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

// Creates a new, empty file named `path` + ".<process id>-<serial>" + `ending` for writing, to be renamed
// over `path` once whole: exclusively, so no existing file is ever written through, and with mode 0666 under
// the process's umask, the mode any new file gets (not mkstemp's 0600: bundles and installs are read by other
// users' hosts). A name already taken is passed over for the next serial. Returns the descriptor (closed on
// exec) with its name in `created`, or -1 when no file can be made there. Any thread.
int createFileBeside(const char* path, const char* ending, std::string& created);

} // namespace TESK
