#include "core/os/Log.h"

#include "core/os/SafeFileName.h"
#include "platform/os/PlatformUser.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace TESK {

namespace {

struct LogState {
    std::mutex lock;
    FILE* file = nullptr;
    std::vector<TextHolder> heldLogLines;
    size_t heldBytes = 0;
    // Lines that found the hold full, and their text bytes.
    uint32_t droppedLines = 0;
    size_t droppedBytes = 0;
};

// Never destroyed: static destructors of other objects (a module being unloaded) may still log. It lives in
// the module's own storage rather than on the heap, so a host that loads and unloads the module again and
// again (a plug-in scanner) does not lose a block each time.
LogState& logState() {
    alignas(LogState) static unsigned char storage[sizeof(LogState)];
    static LogState* state = new (storage) LogState;
    return *state;
}

void writeStamp(FILE* file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(file, "[%04d-%02d-%02d %02d:%02d:%02d] ", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// The whole formatted text, however long.
TextHolder formatAll(const char* format, va_list arguments) {
    char line[2048];
    va_list copy;
    va_copy(copy, arguments);
    const int needed = std::vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    if (needed < 0) return TextHolder();
    if (static_cast<size_t>(needed) < sizeof(line)) return TextHolder(line);
    std::string longLine(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(longLine.data(), longLine.size(), format, arguments);
    return TextHolder(longLine.c_str());
}

// Caller holds the lock.
void writeLineLocked(LogState& state, const char* format, va_list arguments) {
    writeStamp(state.file);
    std::vfprintf(state.file, format, arguments);
    std::fputc('\n', state.file);
    std::fflush(state.file);
}

// Caller holds the lock.
void logLockedV(LogState& state, const char* format, va_list arguments) {
    if (state.file != nullptr) {
        writeLineLocked(state, format, arguments);
        return;
    }
    TextHolder line = formatAll(format, arguments);
    const auto bytes = static_cast<size_t>(line.getCharCount());
    // Counted with what holding a line costs besides its text, so a flood of short lines is bounded too.
    const size_t cost = bytes + 1 + sizeof(TextHolder);
    if (cost > kHeldLogBytes - state.heldBytes) {
        if (state.droppedLines < UINT32_MAX) ++state.droppedLines;
        state.droppedBytes += bytes;
        return;
    }
    state.heldBytes += cost;
    state.heldLogLines.push_back(std::move(line));
}

void logLocked(LogState& state, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logLocked(LogState& state, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    logLockedV(state, format, arguments);
    va_end(arguments);
}

} // namespace

void logMessage(const char* format, ...) {
    LogState& state = logState();
    std::lock_guard<std::mutex> guard(state.lock);
    va_list arguments;
    va_start(arguments, format);
    logLockedV(state, format, arguments);
    va_end(arguments);
}

void logMessageRaw(const char* format, ...) {
    LogState& state = logState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.file == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(state.file, format, arguments);
    va_end(arguments);
}

void openLogFile(const TextHolder& path) {
    LogState& state = logState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.file == nullptr) {
        state.file = std::fopen(path.getText(), "w");
        logLocked(state, "OS: Initiated log: %s", path.getText());
        if (state.file == nullptr) return;
    }
    // Held lines are text now, never formats again: a "%d" in one is written as it is.
    for (const TextHolder& line : state.heldLogLines) logLocked(state, "%s", line.getText());
    // Their memory too: it would outlive an unloaded module.
    std::vector<TextHolder>().swap(state.heldLogLines);
    state.heldBytes = 0;
    if (state.droppedLines > 0) {
        logLocked(state, "OS: Dropped %u log lines (%zu bytes) held while no log file was open",
                  state.droppedLines, state.droppedBytes);
        state.droppedLines = 0;
        state.droppedBytes = 0;
    }
}

void closeLogFile() {
    LogState& state = logState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.file == nullptr) return;
    logLocked(state, "OS: Closing log file...");
    std::fclose(state.file);
    state.file = nullptr;
}

void initLogFileName(const TextHolder& name) {
    if (isLogFileOpen()) return;
    const std::string logs = userLibraryFolder() + "/Logs";
    std::error_code ignored;
    std::filesystem::create_directories(logs, ignored);
    TextHolder path((logs + "/").c_str());
    path.appendText(safeFileName(name));
    if (path.find(" ") >= 0) path.append(" ");
    path.append("64.log");
    openLogFile(path);
}

void moduleExitHook() {}

bool isLogFileOpen() {
    LogState& state = logState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.file != nullptr;
}

} // namespace TESK
