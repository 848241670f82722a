/*
 * Gives the portable base of the OS layer. Most virtuals do nothing or answer zero, null, false or
 * empty. The class also keeps three in-memory value maps and a whole-file loader that copies each
 * file into a new[] buffer kept in loadedFiles under a key. The settings and text-file readers are
 * built on fileExists, the virtual loadWholeFile keyed by the path, and releaseWholeFile, so they
 * use whichever loader the subclass provides. A path already loaded under its own path as key
 * makes those readers fail.
 */
#include "core/os/OSApi.h"

#include "core/hash/GlobalTables.h"
#include "platform/os/PlatformClock.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace TESK {

OSApi* globalOS = nullptr;

namespace {

// Lengths are int32 everywhere a loaded file is handed on.
constexpr long kMaxLoadableBytes = INT32_MAX;

// Whether "key = value" reads back as exactly this key and value.
bool settingReadsBack(const TextHolder& key, const TextHolder& value) {
    // CR or LF would start a new line in the file, and an empty key would not read back, so these
    // fail before any splitting.
    if (key.isEmpty() || key.find("\r") >= 0 || key.find("\n") >= 0 || value.find("\r") >= 0 ||
        value.find("\n") >= 0)
        return false;
    TextHolder line(key);
    line.append(" = ");
    line.appendText(value);
    // Splitting the line as it would be written catches separators inside the text. For example,
    // key "a = b" and value "c" give "a = b = c", which splits into three pieces and is refused.
    const std::vector<TextHolder> pieces = line.splitAtText(TextHolder(" = "));
    return pieces.size() == 2 && pieces[0] == key && pieces[1] == value;
}

// Every line of a file held in memory, as TextHolder::readLine cuts them.
std::vector<TextHolder> splitLines(const uint8_t* bytes, int32_t length) {
    std::vector<TextHolder> lines;
    TextHolder line;
    int32_t position = 0;
    while (position < length) {
        const int used = line.readLine(reinterpret_cast<const char*>(bytes) + position, length - position);
        // A read that consumes nothing ends the loop, so malformed input cannot make it spin.
        if (used <= 0) break;
        position += used;
        // The one TextHolder is reused for every line, and push_back stores a copy of each one.
        lines.push_back(line);
    }
    return lines;
}

} // namespace

OSApi::OSApi() {
    logMessage("OS: Creating operating system API...");
    initGlobalData();
    // Seeded from the clock itself, not through the virtual getTimeMs, which answers the base's 0 while this
    // constructor runs.
    std::srand(static_cast<unsigned>(monotonicMilliseconds()));
}

OSApi::~OSApi() {
    logMessage("OS: Destroying operating system API...");
    releaseGlobalData();
    // Clearing the global only when it points here leaves any other layer that has replaced it
    // untouched.
    if (globalOS == this) globalOS = nullptr;
    // A subclass that maps files has released its own entries by now; what is left came from the base loader.
    for (auto& entry : loadedFiles) delete[] entry.second;
    loadedFiles.clear();
}

void OSApi::setTextValue(const TextHolder& key, const TextHolder& text) {
    textValues[key] = text;
}

TextHolder OSApi::getTextValue(const TextHolder& key) {
    const auto found = textValues.find(key);
    return found != textValues.end() ? found->second : TextHolder();
}

void OSApi::setFloatValue(const TextHolder& key, float value) {
    floatValues[key] = value;
}

float OSApi::getFloatValue(const TextHolder& key) {
    const auto found = floatValues.find(key);
    return found != floatValues.end() ? found->second : 2147483648.0f;
}

void OSApi::setRectValue(const TextHolder& key, const Rect& rect) {
    rectValues[key] = rect;
}

Rect OSApi::getRectValue(const TextHolder& key) {
    const auto found = rectValues.find(key);
    return found != rectValues.end() ? found->second : Rect(0.0f, 0.0f, 0.0f, 0.0f);
}

double OSApi::resetTimer() {
    stopwatch = 0.0;
    // The timer gives seconds from the millisecond clock: 1500 ms answers 1.5. With the base
    // getTimeMs it answers 0.0.
    return static_cast<double>(getTimeMs()) * 0.001;
}

// The defaults from here on do nothing or answer a neutral value, so a layer that overrides none
// of them still runs.
void OSApi::sleepMs(int32_t) {}

uint64_t OSApi::getTimeMs() {
    return 0;
}

void OSApi::showExceptionAlert(const std::exception&) {}

void OSApi::messageBox(const char*, const char*, int) {}

void OSApi::openWithSystem(const char*) {}

std::vector<TextHolder> OSApi::listFiles(const TextHolder&, const TextHolder&) {
    return {};
}

bool OSApi::isFileNewer(const char*, const char*) {
    return false;
}

ThreadHandle OSApi::createThread(ThreadRoutine, void*) {
    return nullptr;
}

void OSApi::joinThread(ThreadHandle) {}

void OSApi::enterCriticalSection(int32_t) {}

void OSApi::leaveCriticalSection(int32_t) {}

TextHolder OSApi::openFileDialog(const TextHolder&, const std::vector<TextHolder>&, const TextHolder&) {
    return TextHolder();
}

TextHolder OSApi::saveFileDialog(const TextHolder&, const std::vector<TextHolder>&, const TextHolder&) {
    return TextHolder();
}

bool OSApi::fileExists(const char* path) {
    // A file that exists but cannot be opened for reading also answers false.
    if (path == nullptr) return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool OSApi::loadWholeFile(const TextHolder& path, const uint8_t*& bytes, int32_t& length, uint32_t,
                          int32_t requested, const TextHolder& key) {
    // When no key is given, the path is the key, and releaseWholeFile must later be called with
    // that same text.
    const TextHolder entry = key.isEmpty() ? path : key;
    logMessage("OS: Allocating rudimentary file pointer...");
    // The outputs are cleared first, so every false answer leaves bytes null and length 0.
    bytes = nullptr;
    length = 0;
    // A taken key is refused instead of overwritten, so the buffer it holds is never lost. The
    // offset is ignored here, and `requested` is only checked for sign.
    if (requested < 0 || loadedFiles.count(entry) != 0) return false;
    FILE* file = std::fopen(path.getText(), "rb");
    if (file == nullptr) {
        logMessage("OS: Error! File \"%s\" cannot be found.", path.getText());
        return false;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // ftell answers -1 on failure, and sizes over INT32_MAX cannot be handed on as int32 lengths.
    if (size < 0 || size > kMaxLoadableBytes || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    // An empty file still gets a 1-byte buffer, so success always hands out a non-null pointer. In
    // that case fread reads 0 of 0 bytes and the call answers true with length 0.
    uint8_t* buffer = new uint8_t[size > 0 ? size : 1];
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    // A file that shrank while it was read is not handed out half-filled.
    if (got != static_cast<size_t>(size)) {
        delete[] buffer;
        return false;
    }
    loadedFiles[entry] = buffer;
    bytes = buffer;
    length = static_cast<int32_t>(size);
    return true;
}

bool OSApi::releaseWholeFile(const TextHolder& key) {
    const auto found = loadedFiles.find(key);
    // An unknown key answers false and frees nothing, so a second release of the same key does no
    // harm.
    if (found == loadedFiles.end()) return false;
    logMessage("OS: Releasing rudimentary file pointer...");
    delete[] found->second;
    loadedFiles.erase(found);
    return true;
}

bool OSApi::openSharedMemory(const TextHolder&, void*& block, int32_t) {
    block = nullptr;
    return false;
}

bool OSApi::removeSharedMemory(const TextHolder&) {
    return false;
}

int32_t OSApi::getIntSetting(const TextHolder&) {
    return -1;
}

void OSApi::setIntSetting(const TextHolder&, int32_t) {}

TextHolder OSApi::getTextSetting(const TextHolder&) {
    return TextHolder();
}

void OSApi::setTextSetting(const TextHolder&, const TextHolder&) {}

int64_t OSApi::getFileDate(const TextHolder&) {
    return 0;
}

FileStamp OSApi::getFileStamp(const TextHolder& path) {
    FileStamp stamp;
    // Built on the virtual getFileDate, so a layer that overrides only the date still gives stamps
    // with that date.
    stamp.date = getFileDate(path);
    return stamp;
}

void OSApi::runTextAction(const TextHolder&, bool) {}

void OSApi::runTextValueAction(const TextHolder&, float) {}

bool OSApi::readSettingsFile(const TextHolder& path, std::map<TextHolder, TextHolder>& settings,
                             const TextHolder& stopLine) {
    // Checking first lets a missing file fail without the base loader's "cannot be found" log.
    if (!fileExists(path.getText())) return false;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!loadWholeFile(path, bytes, length)) return false;
    const TextHolder separator(" = ");
    for (const TextHolder& line : splitLines(bytes, length)) {
        const std::vector<TextHolder> pieces = line.splitAtText(separator);
        // Lines with no separator or with more than one are skipped. Later lines overwrite earlier
        // ones with the same key, and entries already in `settings` are kept.
        if (pieces.size() == 2)
            settings[pieces[0]] = pieces[1];
        else if (!stopLine.isEmpty() && line == stopLine)
            break;
    }
    releaseWholeFile(path);
    return true;
}

bool OSApi::writeSettingsFile(const TextHolder& path, const std::map<TextHolder, TextHolder>& settings,
                              bool overwrite) {
    // Every check runs before fopen, because "wb" truncates the file at once.
    if (!overwrite && fileExists(path.getText())) return false;
    for (const auto& entry : settings) {
        if (!settingReadsBack(entry.first, entry.second)) return false;
    }
    FILE* file = std::fopen(path.getText(), "wb");
    if (file == nullptr) return false;
    bool written = true;
    for (const auto& entry : settings) {
        TextHolder line(entry.first);
        line.append(" = ");
        line.appendText(entry.second);
        line.append("\r\n");
        // The line with its terminator: readers skip the zero byte after the line end.
        written = written && std::fwrite(line.getText(), 1, static_cast<size_t>(line.getLength()), file) ==
                                 static_cast<size_t>(line.getLength());
    }
    // fclose runs first, so the file is closed even after a failed write, and a failed flush at
    // close also answers false.
    written = std::fclose(file) == 0 && written;
    return written;
}

bool OSApi::readSettingsLists(const TextHolder& path, std::vector<TextHolder>& keys,
                              std::vector<TextHolder>& values, const TextHolder& stopLine) {
    if (!fileExists(path.getText())) return false;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!loadWholeFile(path, bytes, length)) return false;
    // Values are padded to at least the length of keys, so each known key has a slot to receive
    // its value.
    values.resize(keys.size() > values.size() ? keys.size() : values.size());
    std::map<TextHolder, size_t> positions;
    // When keys repeats a name, the last index wins.
    for (size_t i = 0; i < keys.size(); ++i) positions[keys[i]] = i;
    const TextHolder separator(" = ");
    for (const TextHolder& untrimmed : splitLines(bytes, length)) {
        // Both the split and the stopLine comparison use the trimmed line.
        const TextHolder line = untrimmed.trimmed();
        const std::vector<TextHolder> pieces = line.splitAtText(separator);
        if (pieces.size() == 2) {
            const auto known = positions.find(pieces[0]);
            if (known != positions.end()) {
                values[known->second] = pieces[1];
            } else {
                // A new key is recorded in positions, so a later line with that key updates in
                // place. For example, keys {"a"} with lines "b = 2", "a = 1" and "b = 3" end as
                // keys {a, b} and values {1, 3}.
                positions[pieces[0]] = keys.size();
                keys.push_back(pieces[0]);
                values.resize(keys.size());
                values.back() = pieces[1];
            }
        } else if (!stopLine.isEmpty() && line == stopLine) {
            break;
        }
    }
    releaseWholeFile(path);
    return true;
}

std::vector<TextHolder> OSApi::readTextFileLines(const TextHolder& path) {
    std::vector<TextHolder> lines;
    // A missing file and an empty file both answer an empty list.
    if (!fileExists(path.getText())) return lines;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!loadWholeFile(path, bytes, length)) return lines;
    lines = splitLines(bytes, length);
    releaseWholeFile(path);
    return lines;
}

int32_t OSApi::runCommand(const TextHolder&) {
    return 0;
}

uint64_t OSApi::getTotalMemory() {
    return 0;
}

uint64_t OSApi::getFreeMemory() {
    return 0;
}

void OSApi::showMessage(int style, const char* title, const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts longer output at 1023 characters and always ends the text with a zero byte.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    messageBox(text, title, style);
}

} // namespace TESK
