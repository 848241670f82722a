#pragma once

#include "core/os/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace TESK {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesk-test-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        folder = made != nullptr ? made : "";
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return folder; }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

// Points HOME at a temporary folder (or a given one) for its scope: the log, the user Library folder and
// the per-user settings all hang off it.
class ScopedHome {
public:
    ScopedHome() : ScopedHome(std::string()) {}
    explicit ScopedHome(const std::string& home) {
        const char* old = std::getenv("HOME");
        hadHome = old != nullptr;
        if (hadHome) previous = old;
        setenv("HOME", home.empty() ? folder.path().c_str() : home.c_str(), 1);
    }
    ~ScopedHome() {
        if (hadHome)
            setenv("HOME", previous.c_str(), 1);
        else
            unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    std::string path() const { return std::getenv("HOME"); }

private:
    TemporaryFolder folder;
    std::string previous;
    bool hadHome = false;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sends the process log into a file of its own for its scope, so a test can read what was logged. Any log
// open before is closed first (the log is process-wide); lines held from earlier tests are written first
// and are not part of text().
class LogCapture {
public:
    LogCapture() {
        closeLogFile();
        logPath = folder / "capture.log";
        openLogFile(TextHolder(logPath.c_str()));
        logMessage("%s", kStart);
    }
    ~LogCapture() { closeLogFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The whole file, held lines of earlier tests included.
    std::string wholeFile() const { return readWholeFile(logPath); }
    // Everything logged since the capture began.
    std::string text() const {
        const std::string all = readWholeFile(logPath);
        const size_t start = all.find(kStart);
        return start == std::string::npos ? all : all.substr(start + std::char_traits<char>::length(kStart));
    }
    size_t count(const std::string& needle) const {
        const std::string all = text();
        size_t found = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size()))
            ++found;
        return found;
    }

private:
    static constexpr const char* kStart = "-- capture starts here --";
    TemporaryFolder folder;
    std::string logPath;
};

} // namespace TESK
