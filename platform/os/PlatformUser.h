#pragma once

#include <string>

namespace TESK {

// The current user's folders and name. Any thread; reads the environment and the password database.

// $HOME, or the password database's home folder when HOME is not set; empty when neither is known.
std::string userHomeFolder();

// The folder the log lives under ("<home>/Library", so the log is "<home>/Library/Logs/<name>64.log").
std::string userLibraryFolder();

// The folder that holds the per-user settings files ("<home>/.config").
std::string userConfigFolder();

// The login name of the user running the process; empty when the password database has no entry.
std::string currentUserName();

} // namespace TESK
