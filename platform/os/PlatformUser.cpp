/*
 * Finds the user's home folder, from HOME or else the password database, and builds the library
 * and config folders under it. The login name comes from the same database entry.
 */
#include "platform/os/PlatformUser.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace TESK {

namespace {

// getpwuid is not reentrant and hosts run many threads; use the reentrant form with a local buffer.
bool readOwnPasswordEntry(std::string* home, std::string* name) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no limit, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a zero result with found null, which is treated as failure.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (home != nullptr && found->pw_dir != nullptr) *home = found->pw_dir;
    if (name != nullptr && found->pw_name != nullptr) *name = found->pw_name;
    return true;
}

} // namespace

std::string userHomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset.
    if (home != nullptr && home[0] != 0) return std::string(home);
    std::string fromDatabase;
    readOwnPasswordEntry(&fromDatabase, nullptr);
    return fromDatabase;
}

std::string userLibraryFolder() {
    return userHomeFolder() + "/Library";
}

std::string userConfigFolder() {
    return userHomeFolder() + "/.config";
}

std::string currentUserName() {
    std::string name;
    readOwnPasswordEntry(nullptr, &name);
    return name;
}

} // namespace TESK
