#pragma once

#include "core/events/ActionImplementer.h"
#include "core/geometry/Rect.h"
#include "core/os/FileStamp.h"
#include "core/os/Log.h"
#include "core/text/TextHolder.h"
#include "core/widget/RetainReleaseObject.h"

#include <cstdint>
#include <exception>
#include <map>
#include <vector>

namespace TESK {

class OSApi;

// The one OS layer of the process (a MacOS), shared by every plug-in instance; null while none exists. Set by
// whoever creates the layer (the module's instance factory); cleared by the layer's destructor. The layer
// is reference counted from 0: every plug-in instance retains it and releases it, so the last instance's
// release deletes it.
extern OSApi* globalOS;

// A thread started by OSApi::createThread: joinable, and joined (and forgotten) by OSApi::joinThread.
using ThreadHandle = void*;
using ThreadRoutine = void (*)(void* userData);

// The operating-system layer: time, sleep, alerts, dialogs, directory listing, file dates, threads, the 27
// numbered critical sections, whole-file loading, shared memory, per-user settings, memory figures and the
// resource folder, each with a portable default here that MacOS overrides; plus services complete in this
// class: three named value maps, settings files of "key = value" lines and text files as lines.
//
// Threads: the critical sections and file loading may be used from any thread (MacOS guards its tables of
// loaded files with section 24). The value maps are not guarded. Nothing here is for the audio thread except
// entering and leaving critical sections where the engine says so.
class OSApi : public ActionImplementer, public RetainReleaseObject {
public:
    // Logs "OS: Creating operating system API...", builds the global sine tables and seeds rand() with the
    // monotonic millisecond clock.
    OSApi();
    // Logs "OS: Destroying operating system API...", frees the global tables, clears globalOS when it points
    // here and frees what the base loader still holds.
    ~OSApi() override;

    // In-memory named values; absent keys answer an empty text, 2147483648.0 and (0, 0, 0, 0) and are not
    // added.
    virtual void setTextValue(const TextHolder& key, const TextHolder& text);
    virtual TextHolder getTextValue(const TextHolder& key);
    virtual void setFloatValue(const TextHolder& key, float value);
    virtual float getFloatValue(const TextHolder& key);
    virtual void setRectValue(const TextHolder& key, const Rect& rect);
    virtual Rect getRectValue(const TextHolder& key);

    // getTimeMs in seconds; also clears the stopwatch.
    virtual double resetTimer();
    virtual void sleepMs(int32_t milliseconds);
    // Milliseconds of a monotonic clock; 0 in the base.
    virtual uint64_t getTimeMs();
    virtual void showExceptionAlert(const std::exception& exception);
    virtual void messageBox(const char* text, const char* title, int style = 0);
    // Opens a document or folder with the application the system chooses.
    virtual void openWithSystem(const char* path);

    virtual int32_t getWindowHeight() { return interfaceHeight; }
    virtual int32_t getWindowWidth() { return interfaceWidth; }
    // The folder of the script and its resources, without a trailing "/".
    TextHolder getResourceFolder() const { return resourceFolder; }

    // Base names (without the extension) of the folder's files whose extension is exactly `extension`, in
    // listing order, without repeats.
    virtual std::vector<TextHolder> listFiles(const TextHolder& folder, const TextHolder& extension);
    // Whether A's content was modified in a later second than B's; false when either cannot be read.
    virtual bool isFileNewer(const char* pathA, const char* pathB);
    // Null when the thread could not be started.
    virtual ThreadHandle createThread(ThreadRoutine routine, void* userData);
    // Waits for the thread to end and forgets the handle; null does nothing.
    virtual void joinThread(ThreadHandle handle);
    // Section n modulo 27 (a negative n is section 0); waits without limit; the holder may enter again and
    // leaves as often as it entered.
    virtual void enterCriticalSection(int32_t n);
    virtual void leaveCriticalSection(int32_t n);
    // The chosen path; an empty text means cancelled.
    virtual TextHolder openFileDialog(const TextHolder& folder, const std::vector<TextHolder>& extensions,
                                      const TextHolder& defaultName);
    virtual TextHolder saveFileDialog(const TextHolder& folder, const std::vector<TextHolder>& extensions,
                                      const TextHolder& defaultName);

    // True when the file opens for reading.
    virtual bool fileExists(const char* path);
    // Loads the file (MacOS: `requested` bytes from `offset`, 0 meaning to the end; the base always loads
    // the whole file) and keeps it under `key` (the path when empty) until releaseWholeFile(key). A key
    // holds one file at a time. False with bytes null and length 0 when the file cannot be read completely,
    // when the key is taken, or when the request is negative or over 2 GiB.
    virtual bool loadWholeFile(const TextHolder& path, const uint8_t*& bytes, int32_t& length,
                               uint32_t offset = 0, int32_t requested = 0,
                               const TextHolder& key = TextHolder());
    virtual bool releaseWholeFile(const TextHolder& key);
    // A named block of memory shared between processes; false with a null block when it cannot be had.
    virtual bool openSharedMemory(const TextHolder& name, void*& block, int32_t size);
    // Unmaps the block and removes its name from the system.
    virtual bool removeSharedMemory(const TextHolder& name);

    // Per-user settings under the bundle identifier. Defaults: -1, nothing, empty text, nothing.
    virtual int32_t getIntSetting(const TextHolder& key);
    virtual void setIntSetting(const TextHolder& key, int32_t value);
    virtual TextHolder getTextSetting(const TextHolder& key);
    virtual void setTextSetting(const TextHolder& key, const TextHolder& value);
    // Content modification date in whole seconds since 1 January 1904; 0 when it cannot be read.
    virtual int64_t getFileDate(const TextHolder& path);
    // What watchers compare: the date above with its nanoseconds and the file's size; all 0 when the file
    // cannot be read. The default knows only the date (getFileDate, nanoseconds and size 0).
    virtual FileStamp getFileStamp(const TextHolder& path);
    // Hooks of the timed-action widget; they do nothing in every OS layer so far.
    virtual void runTextAction(const TextHolder& text, bool flag);
    virtual void runTextValueAction(const TextHolder& text, float value);
    // The names the widget toolkit uses for the two hooks.
    void textHook(const TextHolder& text, bool flag) { runTextAction(text, flag); }
    void textValueHook(const TextHolder& text, float value) { runTextValueAction(text, value); }

    // Settings files: lines of key, " = ", value, "\r\n" and one zero byte. Reading stores every line that
    // splits into exactly two pieces at " = " and stops at a line equal to a non-empty stopLine.
    bool readSettingsFile(const TextHolder& path, std::map<TextHolder, TextHolder>& settings,
                          const TextHolder& stopLine = TextHolder());
    // False, and the file untouched, when it exists and overwrite is false, when it cannot be created, or
    // when an entry would not read back the same (an empty key, CR or LF, or " = " where the reader would
    // split differently).
    bool writeSettingsFile(const TextHolder& path, const std::map<TextHolder, TextHolder>& settings,
                           bool overwrite);
    // Like readSettingsFile on trimmed lines, merging into parallel key and value lists (a known key gets the
    // new value in place; a new key is appended).
    bool readSettingsLists(const TextHolder& path, std::vector<TextHolder>& keys,
                           std::vector<TextHolder>& values, const TextHolder& stopLine = TextHolder());
    // Every line, empty ones included; empty when the file cannot be read.
    std::vector<TextHolder> readTextFileLines(const TextHolder& path);
    // Runs a shell command: never hand it text from a script or a file. Answers its exit status.
    virtual int32_t runCommand(const TextHolder& command);
    virtual uint64_t getTotalMemory();
    virtual uint64_t getFreeMemory();

    // messageBox with a printf-formatted text of at most 1023 characters.
    void showMessage(int style, const char* title, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    std::map<TextHolder, TextHolder> textValues;
    std::map<TextHolder, float> floatValues;
    std::map<TextHolder, Rect> rectValues;
    TextHolder resourceFolder;
    TextHolder displayName;       // read by nothing
    int32_t interfaceWidth = 800; // every plug-in instance writes its interface size here
    int32_t interfaceHeight = 600;
    double stopwatch = 0.0; // cleared by resetTimer; read by nothing yet
    // Every loaded file and open shared-memory block under its key; MacOS guards it with section 24.
    std::map<TextHolder, uint8_t*> loadedFiles;
};

} // namespace TESK
