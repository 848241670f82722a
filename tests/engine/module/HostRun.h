#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TESK {

// Runs the offline host tesk-host (TESK_HOST_BINARY) as a user would, with a home of its own in
// folder / "home" (for the log file), and keeps what it printed on standard output and standard error in
// `printed`. Answers its exit status, -1 when it did not exit normally.
inline int runHost(std::vector<std::string> args, const std::filesystem::path& folder, std::string& printed) {
    args.insert(args.begin(), TESK_HOST_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::filesystem::path outPath = folder / "printed.txt";
    const std::string home = (folder / "home").string();
    std::filesystem::create_directories(home);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(127);
        setenv("HOME", home.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
    std::ifstream in(outPath, std::ios::binary);
    printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return exited ? WEXITSTATUS(status) : -1;
}

} // namespace TESK
