/*
 * Implements the OS layer over POSIX calls and platform helpers, most methods handing straight on
 * to them with a log line. Whole-file loads and shared memory blocks share two maps, loadedFiles
 * (entry name to block) and mappedLengths (entry name to byte length), which are touched only
 * under critical section kLoadedFilesSection. The destructor releases whatever is still in them.
 * Settings live in one file per bundle identifier, read whole and rewritten whole under
 * settingsLock.
 */
#include "core/os/MacOS.h"

#include "core/hash/NameHash.h"
#include "core/os/SafeFileName.h"
#include "platform/os/PlatformBundle.h"
#include "platform/os/PlatformClock.h"
#include "platform/os/PlatformDialogs.h"
#include "platform/os/PlatformFiles.h"
#include "platform/os/PlatformLaunch.h"
#include "platform/os/PlatformMemory.h"
#include "platform/os/PlatformUser.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TESK {

namespace {

// Index of the critical section that guards loadedFiles and mappedLengths for the loading,
// shared-memory and destructor code.
constexpr int32_t kLoadedFilesSection = 24;

// The longest path openWithSystem hands on: the command "open \"<path>\"" had to fit 3998 characters.
constexpr size_t kMaxOpenPathLength = 3998 - 7;

// Answers of getTextSetting are cut here, as the preferences store of the desktop did.
constexpr int kMaxSettingLength = 511;

// Lies in this module, whichever executable or shared object that is.
const int moduleAnchor = 0;

// Heap handle behind a ThreadHandle: createThread allocates it and joinThread joins and deletes
// it.
struct JoinableThread {
    std::thread thread;
    int32_t number = 0;
};

// Counter for the numbers shown in the join log line; the first thread gets 1.
std::atomic<int32_t> threadsStarted{0};

long pageSize() {
    const long size = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when the size is unknown, and 4096 is used then.
    return size > 0 ? size : 4096;
}

// Reads exactly `count` bytes from `offset`; false when the file ends early (it shrank) or cannot be read.
bool readExactly(int descriptor, uint8_t* into, size_t count, off_t offset) {
    size_t got = 0;
    while (got < count) {
        const ssize_t now = pread(descriptor, into + got, count - got, offset + static_cast<off_t>(got));
        // A read broken by a signal is retried; a zero-byte read means the file ended before count
        // bytes.
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) return false;
        got += static_cast<size_t>(now);
    }
    return true;
}

} // namespace

MacOS::MacOS() {
    displayName = "TESK 64-bit";
    logMessage("Mac OS: Creating critical sections...");
    // <bundle>/Contents/<arch folder>/<module>.so: three components up is the bundle.
    TextHolder bundleFolder(modulePathContaining(&moduleAnchor).c_str());
    // Example: <bundle>/Contents/<arch>/<module>.so loses the module, the arch folder and
    // Contents, leaving <bundle>.
    for (int i = 0; i < 3; ++i) bundleFolder = bundleFolder.directory();
    const PlatformBundle bundle = readPlatformBundle(bundleFolder.getText());
    resourceFolder = bundle.resourcePath.c_str();
    bundleIdentifier = bundle.identifier.c_str();
}

MacOS::~MacOS() {
    // Nobody may reach a half-destroyed layer through the global pointer.
    if (globalOS == this) globalOS = nullptr;
    logMessage("Mac OS: Killing OS...");
    std::lock_guard<std::recursive_mutex> guard(criticalRegions[kLoadedFilesSection]);
    // Each pass removes the first entry, whether it was loaded from a file or opened as shared
    // memory; shared memory objects are unmapped here but not unlinked.
    while (!loadedFiles.empty()) {
        const TextHolder key = loadedFiles.begin()->first;
        // An entry that does not unmap is dropped all the same, or this loop would never end.
        if (!releaseWholeFile(key)) {
            loadedFiles.erase(key);
            mappedLengths.erase(key);
        }
    }
}

void MacOS::sleepMs(int32_t milliseconds) {
    sleepMilliseconds(milliseconds);
}

uint64_t MacOS::getTimeMs() {
    return monotonicMilliseconds();
}

void MacOS::showExceptionAlert(const std::exception& exception) {
    logMessage("Mac OS: Exception: %s", exception.what());
    showPlatformAlert("Exception", exception.what());
}

void MacOS::messageBox(const char* text, const char* title, int) {
    logMessage("Mac OS: Message Box: %s, %s", title != nullptr ? title : "", text != nullptr ? text : "");
    showPlatformAlert(title, text);
}

void MacOS::openWithSystem(const char* path) {
    // A null or overlong path is dropped without a message.
    if (path == nullptr || std::strlen(path) > kMaxOpenPathLength) return;
    openWithDesktop(path);
}

std::vector<TextHolder> MacOS::listFiles(const TextHolder& folder, const TextHolder& extension) {
    std::vector<TextHolder> names;
    DIR* listing = opendir(folder.getText());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name(entry->d_name);
        const size_t lastDot = name.rfind('.');
        // The extension is the text after the last dot, at most 63 characters, so a name without a
        // dot never matches.
        const std::string entryExtension =
            lastDot == std::string::npos ? std::string() : name.substr(lastDot + 1, 63);
        const std::string cut = name.substr(0, 255);
        const size_t cutDot = cut.rfind('.');
        // The base comes from the first 255 characters only: "a.b.tesk" lists as "a.b", and
        // ".tesk" is skipped because its base is empty.
        const std::string baseName = cutDot == std::string::npos ? std::string() : cut.substr(0, cutDot);
        if (extension.isEmpty() || baseName.empty() || entryExtension != extension.view()) continue;
        const TextHolder base(baseName.c_str());
        bool listed = false;
        // A linear duplicate check, so each base name appears once, in the order readdir met it.
        for (const TextHolder& earlier : names) listed = listed || earlier == base;
        if (!listed) names.push_back(base);
    }
    closedir(listing);
    return names;
}

bool MacOS::isFileNewer(const char* pathA, const char* pathB) {
    int64_t dateA = 0;
    int64_t dateB = 0;
    // Either date failing makes the answer false, and so do equal dates.
    if (!fileModificationSeconds1904(pathA, &dateA) || !fileModificationSeconds1904(pathB, &dateB))
        return false;
    return dateA > dateB;
}

int64_t MacOS::getFileDate(const TextHolder& path) {
    int64_t date = 0;
    return fileModificationSeconds1904(path.getText(), &date) ? date : 0;
}

FileStamp MacOS::getFileStamp(const TextHolder& path) {
    FileStamp stamp;
    // A failed query returns a default stamp rather than partly filled fields.
    if (!fileModificationStamp(path.getText(), &stamp.date, &stamp.nanoseconds, &stamp.size))
        return FileStamp();
    return stamp;
}

ThreadHandle MacOS::createThread(ThreadRoutine routine, void* userData) {
    if (routine == nullptr) return nullptr;
    auto* handle = new JoinableThread;
    // The number is taken before the start is tried, so a failed start still uses one up.
    handle->number = ++threadsStarted;
    try {
        handle->thread = std::thread(routine, userData);
    } catch (const std::system_error&) {
        delete handle;
        return nullptr;
    }
    // Ownership passes to the caller, who must hand the handle to joinThread exactly once.
    return handle;
}

void MacOS::joinThread(ThreadHandle handle) {
    auto* joinable = static_cast<JoinableThread*>(handle);
    // A null handle is logged as thread 0 before returning.
    logMessage("Mac OS: Joining thread %d...", joinable != nullptr ? joinable->number : 0);
    if (joinable == nullptr) return;
    if (joinable->thread.joinable()) joinable->thread.join();
    delete joinable;
}

void MacOS::enterCriticalSection(int32_t n) {
    // Out-of-range numbers are folded rather than rejected: negatives use section 0, and n and n +
    // kCriticalSectionCount share one lock.
    criticalRegions[n < 0 ? 0 : n % kCriticalSectionCount].lock();
}

void MacOS::leaveCriticalSection(int32_t n) {
    criticalRegions[n < 0 ? 0 : n % kCriticalSectionCount].unlock();
}

namespace {

std::vector<std::string> plainTexts(const std::vector<TextHolder>& texts) {
    std::vector<std::string> plain;
    for (const TextHolder& text : texts) plain.emplace_back(text.view());
    return plain;
}

} // namespace

TextHolder MacOS::openFileDialog(const TextHolder& folder, const std::vector<TextHolder>& extensions,
                                 const TextHolder& defaultName) {
    logMessage("Mac OS: Running open file dialog...");
    const std::string chosen = runPlatformFileDialog(false, std::string(folder.view()),
                                                     plainTexts(extensions), std::string(defaultName.view()));
    return TextHolder(chosen.c_str());
}

TextHolder MacOS::saveFileDialog(const TextHolder& folder, const std::vector<TextHolder>& extensions,
                                 const TextHolder& defaultName) {
    logMessage("Mac OS: Running save file dialog...");
    const std::string chosen = runPlatformFileDialog(true, std::string(folder.view()), plainTexts(extensions),
                                                     std::string(defaultName.view()));
    return TextHolder(chosen.c_str());
}

bool MacOS::loadWholeFile(const TextHolder& path, const uint8_t*& bytes, int32_t& length, uint32_t offset,
                          int32_t requested, const TextHolder& key) {
    // An empty key files the block under its path, and releaseWholeFile must later be given that
    // same entry name.
    const TextHolder entry = key.isEmpty() ? path : key;
    std::lock_guard<std::recursive_mutex> guard(criticalRegions[kLoadedFilesSection]);
    bytes = nullptr;
    length = 0;
    if (requested < 0) return false;
    const auto held = loadedFiles.find(entry);
    // An entry that already holds a block is refused rather than loaded twice; release it first.
    if (held != loadedFiles.end() && held->second != nullptr) return false;
    const int descriptor = open(path.getText(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || static_cast<uint64_t>(info.st_size) <= offset) {
        close(descriptor);
        return false;
    }
    const uint64_t available = static_cast<uint64_t>(info.st_size) - offset;
    // Example: a 100-byte file read from offset 40 yields 60 bytes when requested is 0 or anything
    // above 60, and 20 bytes when requested is 20.
    const uint64_t wanted = requested == 0 ? available : std::min<uint64_t>(available, requested);
    // length is an int32_t, so larger reads are refused.
    if (wanted > static_cast<uint64_t>(INT32_MAX)) {
        close(descriptor);
        return false;
    }
    // Private memory, not a mapping of the file: a mapping faults (SIGBUS) when the file shrinks under it,
    // and scripts are rewritten by editors while the engine watches them.
    void* block = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        close(descriptor);
        return false;
    }
    const bool complete =
        readExactly(descriptor, static_cast<uint8_t*>(block), wanted, static_cast<off_t>(offset));
    close(descriptor);
    if (!complete) {
        munmap(block, wanted);
        return false;
    }
    // The block becomes read-only once filled, and the caller's pointer stays valid until
    // releaseWholeFile of this entry.
    mprotect(block, wanted, PROT_READ);
    loadedFiles[entry] = static_cast<uint8_t*>(block);
    mappedLengths[entry] = static_cast<int32_t>(wanted);
    bytes = static_cast<const uint8_t*>(block);
    length = static_cast<int32_t>(wanted);
    return true;
}

bool MacOS::releaseWholeFile(const TextHolder& key) {
    std::lock_guard<std::recursive_mutex> guard(criticalRegions[kLoadedFilesSection]);
    const auto found = loadedFiles.find(key);
    if (found == loadedFiles.end()) return false;
    const auto size = mappedLengths.find(key);
    const size_t mapped = size != mappedLengths.end() ? static_cast<size_t>(size->second) : 0;
    // A failed unmap leaves the entry in both maps and reports false.
    if (munmap(found->second, mapped) != 0) return false;
    loadedFiles.erase(found);
    mappedLengths.erase(key);
    return true;
}

TextHolder MacOS::sharedMemoryObjectName(const TextHolder& name) {
    TextHolder objectName("/");
    objectName.appendText(name);
    // Names of 30 or more characters, slash included, become "/" + signed nameHash + ".tsh", so
    // every process asking with the same name reaches the same object.
    if (objectName.getCharCount() >= 30) {
        const int32_t hash = static_cast<int32_t>(nameHash(objectName.getText()));
        objectName.format("/%d.tsh", hash);
    }
    return objectName;
}

bool MacOS::openSharedMemory(const TextHolder& name, void*& block, int32_t size) {
    std::lock_guard<std::recursive_mutex> guard(criticalRegions[kLoadedFilesSection]);
    const TextHolder callerName(name);
    const TextHolder objectName = sharedMemoryObjectName(name);
    block = nullptr;
    const auto held = loadedFiles.find(objectName);
    // A block this process already mapped under the name is handed out again, unchanged, when it
    // is large enough.
    if (held != loadedFiles.end() && held->second != nullptr) {
        const auto mapped = mappedLengths.find(objectName);
        // Handing out a smaller block than asked for would let the caller write past its end.
        if (mapped == mappedLengths.end() || mapped->second < size) {
            logMessage("Mac OS: Shared memory %s holds %d bytes, %d asked for", objectName.getText(),
                       mapped != mappedLengths.end() ? mapped->second : 0, size);
            return false;
        }
        block = held->second;
        return true;
    }
    const long page = pageSize();
    int64_t length = size;
    // Requests of a page or more are raised to the next whole number of pages above them, so 5000
    // bytes with 4096-byte pages map 8192; smaller requests keep their size.
    if (length >= page) length = (length / page + 1) * page;
    if (length <= 0 || length > INT32_MAX) {
        logMessage("Mac OS: Could not create shared memory pointer (mmap == MAP_FAILED) %s, %s, errno: %d",
                   objectName.getText(), callerName.getText(), EINVAL);
        return false;
    }
    // O_EXCL tells whether this call created the object; an object that already exists is opened
    // as it is.
    int descriptor = shm_open(objectName.getText(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool created = descriptor >= 0;
    if (!created && errno == EEXIST) descriptor = shm_open(objectName.getText(), O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        logMessage("Mac OS: Could not create shared memory pointer (shm_open == -1) %s, %s, errno: %d",
                   objectName.getText(), callerName.getText(), errno);
        return false;
    }
    // Another process may have the object mapped: it may grow, never shrink under it.
    struct stat info;
    bool sized = fstat(descriptor, &info) == 0;
    if (sized && (created || info.st_size < length))
        sized = ftruncate(descriptor, static_cast<off_t>(length)) == 0;
    void* mapping =
        sized ? mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0)
              : MAP_FAILED;
    // Saved before close, which may change errno.
    const int mappingError = errno;
    close(descriptor);
    if (mapping == MAP_FAILED) {
        logMessage("Mac OS: Could not create shared memory pointer (mmap == MAP_FAILED) %s, %s, errno: %d",
                   objectName.getText(), callerName.getText(), mappingError);
        return false;
    }
    // Recorded under the object name, which removeSharedMemory and the destructor look up.
    loadedFiles[objectName] = static_cast<uint8_t*>(mapping);
    mappedLengths[objectName] = static_cast<int32_t>(length);
    block = mapping;
    return true;
}

bool MacOS::removeSharedMemory(const TextHolder& name) {
    std::lock_guard<std::recursive_mutex> guard(criticalRegions[kLoadedFilesSection]);
    const TextHolder objectName = sharedMemoryObjectName(name);
    const auto found = loadedFiles.find(objectName);
    if (found == loadedFiles.end()) return false;
    const auto size = mappedLengths.find(objectName);
    const size_t mapped = size != mappedLengths.end() ? static_cast<size_t>(size->second) : 0;
    // The name is unlinked before unmapping, so it goes even when munmap fails and the entry
    // stays.
    shm_unlink(objectName.getText());
    if (munmap(found->second, mapped) != 0) return false;
    loadedFiles.erase(found);
    mappedLengths.erase(objectName);
    return true;
}

TextHolder MacOS::userSettingsPath() const {
    const TextHolder fileName = safeFileName(bundleIdentifier);
    // A bundle identifier that leaves no usable file name means there is no settings path, and
    // both setting calls then only log a warning.
    if (fileName.isEmpty()) return TextHolder();
    TextHolder path((userConfigFolder() + "/").c_str());
    path.appendText(fileName);
    path.append(".settings");
    return path;
}

TextHolder MacOS::getTextSetting(const TextHolder& key) {
    TextHolder result;
    const TextHolder path = userSettingsPath();
    if (path.isEmpty()) {
        logMessage("WARNING! getTextSetting: %s, without bundle ID", key.getText());
        return result;
    }
    std::map<TextHolder, TextHolder> settings;
    {
        std::lock_guard<std::mutex> guard(settingsLock);
        // Only the file read needs the lock; the lookup works on this call's own copy of the map.
        readSettingsFile(path, settings);
    }
    const auto found = settings.find(key);
    // Values longer than 511 characters come back cut to that length; a missing key leaves the
    // result empty.
    if (found != settings.end()) result.assign(found->second.getText(), kMaxSettingLength);
    logMessage("Mac OS: Returning setting %s = %s", key.getText(), result.getText());
    return result;
}

void MacOS::setTextSetting(const TextHolder& key, const TextHolder& value) {
    logMessage("Mac OS: Saving setting %s = %s", key.getText(), value.getText());
    const TextHolder path = userSettingsPath();
    if (path.isEmpty()) {
        logMessage("WARNING! setTextSetting: %s, without bundle ID", key.getText());
        return;
    }
    // Reading, changing and writing run under one lock, so two concurrent sets in this process
    // cannot drop each other's key.
    std::lock_guard<std::mutex> guard(settingsLock);
    std::error_code ignored;
    std::filesystem::create_directories(userConfigFolder(), ignored);
    std::map<TextHolder, TextHolder> settings;
    readSettingsFile(path, settings);
    settings[key] = value;
    // Written beside the old file and renamed over it, so a failure never leaves half a settings file.
    TextHolder fresh(path);
    fresh.append(".new");
    if (!writeSettingsFile(fresh, settings, true) || std::rename(fresh.getText(), path.getText()) != 0) {
        std::remove(fresh.getText());
        logMessage("Mac OS: Setting %s did not synchronize...", key.getText());
    }
}

int32_t MacOS::getIntSetting(const TextHolder& key) {
    return getTextSetting(key).toInt();
}

void MacOS::setIntSetting(const TextHolder& key, int32_t value) {
    TextHolder text;
    text.format("%d", value);
    setTextSetting(key, text);
}

int32_t MacOS::runCommand(const TextHolder& command) {
    const int status = std::system(command.getText());
    // -1 covers both a shell that failed to start and a command that did not exit normally, such
    // as one killed by a signal.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint64_t MacOS::getTotalMemory() {
    return totalMemoryBytes();
}

uint64_t MacOS::getFreeMemory() {
    return freeMemoryBytes();
}

TextHolder consoleUserName() {
    return TextHolder(currentUserName().c_str());
}

void unmapRecord(MappingRecord* record) {
    if (record == nullptr) return;
    // A record without a start address is only deleted; otherwise its length bytes are unmapped
    // first.
    if (record->start != nullptr) munmap(record->start, record->length);
    delete record;
}

} // namespace TESK
