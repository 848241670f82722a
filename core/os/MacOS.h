#pragma once

#include "core/os/OSApi.h"

#include <cstddef>
#include <map>
#include <mutex>

namespace TESK {

// The OS layer of the engine, and the only one: the class keeps the name and behaviour it has on the desktop
// it was first written for, over Linux stand-ins (platform/os). Created by the first plug-in instance of the
// process and destroyed with the last one (see OSApi and globalOS).
//
// Construction finds the bundle from the module's own path (<bundle>/Contents/<arch>/<module>.so), takes its
// resource folder and bundle identifier, and creates the 27 critical sections (recursive mutexes, valid for
// the whole life of the object). Files are loaded by reading them into private memory, so a script rewritten
// while it is being read can never fault the host. Shared memory is POSIX shared memory ("/name", or
// "/<nameHash>.tsh" for long names). Per-user settings live in "<home>/.config/<bundle identifier>.settings"
// in the settings-file format. Alerts go to the log and standard error without blocking; file dialogs
// answer as cancelled.
//
// Threads: any thread may use the critical sections, file loading and shared memory (section 24 guards
// loadedFiles and mappedLengths); alerts and dialogs are for the GUI thread.
class MacOS : public OSApi {
public:
    MacOS();
    ~MacOS() override;

    void sleepMs(int32_t milliseconds) override;
    uint64_t getTimeMs() override;
    void showExceptionAlert(const std::exception& exception) override;
    void messageBox(const char* text, const char* title, int style = 0) override;
    // Starts the desktop's opener with the path as its only argument, without a shell; nothing for paths
    // over 3991 characters.
    void openWithSystem(const char* path) override;
    std::vector<TextHolder> listFiles(const TextHolder& folder, const TextHolder& extension) override;
    bool isFileNewer(const char* pathA, const char* pathB) override;
    ThreadHandle createThread(ThreadRoutine routine, void* userData) override;
    void joinThread(ThreadHandle handle) override;
    void enterCriticalSection(int32_t n) override;
    void leaveCriticalSection(int32_t n) override;
    TextHolder openFileDialog(const TextHolder& folder, const std::vector<TextHolder>& extensions,
                              const TextHolder& defaultName) override;
    TextHolder saveFileDialog(const TextHolder& folder, const std::vector<TextHolder>& extensions,
                              const TextHolder& defaultName) override;
    bool loadWholeFile(const TextHolder& path, const uint8_t*& bytes, int32_t& length, uint32_t offset = 0,
                       int32_t requested = 0, const TextHolder& key = TextHolder()) override;
    bool releaseWholeFile(const TextHolder& key) override;
    // The block of at least `size` bytes under the name, created with permissions 0600 when new. A size of
    // one page or more is rounded up to the next multiple of the page above it. A name already open in this
    // layer answers the same block, or false when it is smaller than asked for. An object that exists in the
    // system is grown when too small and never shrunk.
    bool openSharedMemory(const TextHolder& name, void*& block, int32_t size) override;
    bool removeSharedMemory(const TextHolder& name) override;
    int32_t getIntSetting(const TextHolder& key) override;
    void setIntSetting(const TextHolder& key, int32_t value) override;
    // At most 511 characters; logs the answer. Without a bundle identifier: a warning and the empty text.
    TextHolder getTextSetting(const TextHolder& key) override;
    // Logs, then stores and writes the file at once. Without a bundle identifier: a warning and nothing.
    void setTextSetting(const TextHolder& key, const TextHolder& value) override;
    int64_t getFileDate(const TextHolder& path) override;
    FileStamp getFileStamp(const TextHolder& path) override;
    int32_t runCommand(const TextHolder& command) override;
    uint64_t getTotalMemory() override;
    uint64_t getFreeMemory() override;

    // The POSIX object name of a shared-memory block: "/" + name, or "/%d.tsh" of nameHash("/" + name)
    // when "/" + name has 30 characters or more. Also its key in loadedFiles.
    static TextHolder sharedMemoryObjectName(const TextHolder& name);
    // Where the per-user settings of this bundle are kept; empty without a usable bundle identifier.
    TextHolder userSettingsPath() const;

    TextHolder bundleIdentifier;
    // Byte length of every entry of loadedFiles.
    std::map<TextHolder, int32_t> mappedLengths;

private:
    static constexpr int kCriticalSectionCount = 27;
    std::recursive_mutex criticalRegions[kCriticalSectionCount];
    // Serialises the read-modify-write of the per-user settings file between host threads.
    std::mutex settingsLock;
};

// The name of the user running the process; empty when unknown. Nothing in the engine asks for it.
TextHolder consoleUserName();

// A mapping handed out as a record of its start and length.
struct MappingRecord {
    void* start = nullptr;
    size_t length = 0;
};
// Unmaps the range and frees the record; null does nothing. Nothing in the engine calls it.
void unmapRecord(MappingRecord* record);

} // namespace TESK
