#pragma once

#include <string>
#include <vector>

namespace TESK {

// Starting other programs without a shell: every argument reaches the program as it is, so quotes, "$()" or
// backticks in a path cannot run anything. The calling thread waits for the program to end, which for the
// desktop opener is as soon as it has handed the document on.

// Runs arguments[0] (looked up in PATH) with the arguments; answers its exit status, or -1 when it could
// not be started or did not end normally.
int runProgram(const std::vector<std::string>& arguments);

// Opens a document or folder with the application the desktop chooses ("xdg-open").
int openWithDesktop(const std::string& path);

} // namespace TESK
