#pragma once

#include "core/geometry/Rect.h"
#include "core/params/ParameterDistributorSaveContainer.h"
#include "core/params/PresetContainer.h"
#include "core/text/TextHolder.h"
#include "core/widget/AnimationVectorHolder.h"
#include "engine/midi/MidiMessage.h"
#include "engine/midi/MidiMessageQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

class AutomationParameter;
class GraphicsAPI;
class OSApi;
class ParameterEditorInterface;
class PluginInterface;

// The instance reports a new latency to the host adapter (which passes `latency` on to the host).
inline constexpr uint32_t actionLatencyChanged = 0x85BF8F88;

// The process-wide list of live plug-in instances in creation order. Changed by construction and destruction,
// under the InstanceLifetimeLock.
extern std::vector<PluginInterface*> pluginInstances;

// The per-instance core of the plug-in: root of the instance's widget tree (its Container part, whose scale
// is the widget scale) and of its parameter tree (its save-container part, whose name is the instance name),
// holder of the host-parameter list, the state packages, the window state and the host's musical time, and
// the set of virtual hooks through which the host adapter and the host view drive the instance. The script
// engine derives from it.
//
// Lifetime: construction registers the instance in pluginInstances (its number is the list's size before)
// and retains the OS and graphics layers that exist then; the first instance of the process also seeds
// rand() and calls GraphicsAPI::globalInit. Destruction releases exactly the layers it retained, graphics
// first, so the last instance's destruction deletes them and the next instance's creator builds new ones.
//
// Threads: construction and destruction on any of the host's instantiation threads, each under the
// InstanceLifetimeLock; window, drawing, input and the timer tick on the GUI thread; host parameters, state,
// processing and transport hooks on the host's dispatcher or audio thread as noted. Nothing else here takes
// a lock except the state files (OS section 2).
class PluginInterface : public ParameterDistributorSaveContainer, public AnimationVectorHolder {
public:
    // The chunk's version package.
    static constexpr uint32_t kStateVersion = 52054;
    // The watched files are tested on every this-many-th timer tick.
    static constexpr int32_t kWatchInterval = 20;
    static constexpr int kDirtyRectCount = 32;

    // rect is the interface rectangle; the instance's own rectangle is rect moved to the origin.
    PluginInterface(const Rect& rect, const char* name);
    ~PluginInterface() override;

    // --- Widget-tree root: window, drawing, input (GUI thread) ---

    void actionPerformed(const ActionEvent& event) override;
    bool isWindowOpen() override { return windowOpen; }
    // Draws the tree only while the window is open.
    void draw(Widget* root, const Rect& clip) override;
    // In view coordinates from the host view. Each resets the cursor request, dispatches through the
    // Container with the instance's own absolute rectangle (the clip given is not used), shows the cursor
    // the widgets asked for and stores the point as the graphics layer's last mouse point.
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;
    bool mouseWheel(Point& position, int flag, Widget* root, const Rect& clip, float delta) override;
    // Refused (false, so the host keeps the key) unless keyboardEnabled is set.
    bool keyPressed(Point& position, int8_t character, Widget* root) override;

    // One GUI tick: watched files (every kWatchInterval-th tick), deferred releases, the animation list
    // (every host parameter runs here), then the tick count.
    virtual void timerTick();
    virtual void watchedFileChanged(const TextHolder& path, int64_t date);
    // Loads resource folder + "/" + fileName as a bitmap registered under bitmapName; logs instead when a
    // layer is missing. The name is joined as given: callers with names from scripts check them first.
    virtual void loadBitmap(const char* fileName, const char* bitmapName);
    virtual void hostParameterChanged(int32_t index, float value);
    // Opens the editor in the host's parent view: shows the tree, has the graphics layer create the view,
    // runs one tick and one full redraw, then windowOpened. Nothing when already open. A std::exception on
    // the way is shown in an alert and thrown on as a plain std::exception; the window then counts as
    // closed (the tree hidden again, a view already created destroyed again), so the editor can be opened
    // again and a later close destroys nothing.
    virtual void openWindow(void* hostParentView, int32_t x, int32_t y);
    // Nothing unless open. A std::exception from the graphics layer is handled as in openWindow; the window
    // counts as closed whatever happens.
    virtual void closeWindow();
    // Passes (this instance, argument) to the graphics layer.
    virtual void forwardToGraphics(void* argument);
    virtual void windowOpened();
    virtual void windowClosed();
    // An empty hook that nothing calls.
    virtual void reservedHook();

    // --- Processing (audio thread) ---

    // inputs and outputs are arrays of per-channel sample arrays; tempo in beats per minute, songPosition
    // in quarter notes.
    virtual void processAccumulating(float** inputs, int32_t inputCount, float** outputs, int32_t outputCount,
                                     int32_t frames, double tempo, double songPosition);
    virtual void processReplacing(float** inputs, int32_t inputCount, float** outputs, int32_t outputCount,
                                  int32_t frames, double tempo, double songPosition);
    // Empty here; the script engine processes its effect paths.
    virtual void processAudio(float** inputs, int32_t inputCount, float** outputs, int32_t outputCount,
                              int32_t frames, double tempo, double songPosition, bool replacing);
    // MIDI from the host as bytes; empty, so MIDI has no effect.
    virtual void receiveMidi(int32_t status, int32_t data1, int32_t data2, int32_t data3,
                             int32_t deltaFrames);
    // Splits the message into its bytes for receiveMidi; the song position is not used.
    virtual void processMidiMessage(const MidiMessage& message, double songPosition);

    // --- State (host's dispatcher thread) ---

    // Reads every state package of `packages` in order into the parameter tree until one is accepted,
    // then refreshes the tree and calls stateApplied (also when none was accepted). Answers whether one
    // was accepted, so a host's restore of a corrupt chunk can be reported as failed.
    virtual bool applyStatePackages();
    // packages = a version package (kStateVersion) and the state package holding this instance's blob.
    virtual void buildStatePackages();
    // Replaces `packages` with those read from length bytes; true when at least one was read. Nothing is
    // applied yet.
    virtual bool loadStateBlob(const uint8_t* bytes, int32_t length);
    // The byte size of `packages`: sum of (payload + 12).
    virtual uint32_t stateBlobSize();
    // Writes `packages` into buffer, which holds capacity bytes; answers the bytes written, 0 when they do
    // not fit.
    virtual uint32_t writeStateBlob(uint8_t* buffer, uint32_t capacity);
    // Reads the file's packages into `packages` (not applied); false for an empty path or a file that does
    // not open or read. Under OS section 2.
    virtual bool loadStateFile(const char* path);
    // Writes `packages` as they are (they are not rebuilt) to the file and remembers its folder and name;
    // false, with a log line, when it cannot be written. Under OS section 2.
    virtual bool saveStateFile(const char* path);
    virtual void stateApplied();

    // --- Host lifecycle and transport hooks (host's threads) ---

    virtual void suspended();
    virtual void resumed();
    virtual void sampleRateChanged(int32_t rate);
    virtual void transportStarted();
    virtual void transportStopped();
    virtual void recordingStarted();
    virtual void recordingStopped();
    virtual void setTempo(float beatsPerMinute);
    virtual void setSongPosition(float quarterNotes);
    // srand with the OS layer's millisecond clock.
    virtual void seedRandom();

    // --- Host parameters ---
    //
    // The GUI thread changes the list (a script run empties and refills it) while the host's threads call
    // setParameter, getParameter and the name queries at any time. Host calls read an immutable snapshot of
    // the list; every change publishes a new snapshot, and the replaced snapshots and parameters are let go
    // only once no host call is in progress (checked on each change and each timer tick), so a host call
    // never meets a freed parameter or editor.

    // Appends a host parameter (host index = its position) for the address (kind, index) of the editor's X
    // parameter, listened to by the instance and ticked on every GUI tick. The editor may be null (a
    // parameter without an editor only keeps the host's value). GUI thread.
    AutomationParameter* addAutomationParameter(uint32_t kind, uint32_t index,
                                                ParameterEditorInterface* editor, const TextHolder& name,
                                                const TextHolder& label, const TextHolder& displayFormat);
    // Takes every host parameter off the animation list, stops listening to it and empties the list; the
    // parameters themselves go once no host call can reach them. GUI thread.
    void removeAutomationParameters();
    // Lets go of the replaced snapshots and parameters when no host call is in progress. GUI thread.
    void reclaimHostParameters();
    // Any thread.
    int32_t getParameterCount() const;
    // The GUI thread's list; null outside it. GUI thread.
    AutomationParameter* getAutomationParameter(int32_t index) const;
    // The host's calls (any thread); an index outside 0..count-1 does nothing, answers -1.0 or an empty
    // text.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    TextHolder getParameterName(int32_t index) const;
    TextHolder getParameterLabel(int32_t index) const;
    TextHolder getParameterDisplay(int32_t index) const;
    // How many replaced snapshots wait for the host calls to end (tests).
    int32_t getRetiredHostListCount() const { return static_cast<int32_t>(retiredHostLists.size()); }
    // The parameter-tree operations stay reachable beside the host ones.
    using ParameterDistributorContainer::getParameter;
    using ParameterDistributorContainer::setParameter;

    // --- Host values ---

    void setSampleRate(int32_t rate);
    // The folder before the last "/" or "\\" of the path; unchanged when it has none.
    void setStateDirectory(const char* path);
    // The name after the last "/" or "\\" of the path; unchanged when it has none.
    void setStateFileName(const char* path);

    // --- GUI helpers ---

    // Watches a file for changes: its date is stored now (0 with noDate, so any date counts as a change).
    void watchFile(const char* path, bool noDate);
    // timerTick at most 120 times a second, when the OS and graphics layers exist and the frame rate is
    // positive. Nothing calls it.
    void idleThrottled();
    // Scales: only values above 0 are taken; the widget scale (the Container scale) is their product.
    void setInterfaceScale(float newScale);
    void setDisplayScale(float newScale);
    void updateWidgetScale();
    float getWidgetScale() const { return scale; }
    // Hook the graphics layer calls on rectangle edges; leaves the coordinate unchanged.
    void adjustCoordinate(Widget* instance, float* coordinate);

    // --- Fields ---

    bool playing = false;      // host transport, kept by the host adapter
    bool recording = false;    // host recording flag
    float tempo = 120.0f;      // beats per minute
    float songPosition = 0.0f; // quarter notes

    // Window data, owned by the graphics layer; the block starts at parentView, whose address is what
    // GraphicsAPI::createWindow receives. All null or 0 while no window exists.
    void* parentView = nullptr; // host-view handle given to destroyWindow and invalidateViewRect
    void* hostView = nullptr;
    void* pixelBuffer = nullptr; // software backend
    int32_t pixelBufferSize = 0; // bytes
    // Regions of the graphics backends, empty at first.
    Rect visibleRect;
    Rect clipRect;
    Rect backendRegions[2];
    // One region per redraw index; the graphics layer unites requests into them and empties them after
    // drawing. Entry 0 starts as the whole interface.
    std::array<Rect, kDirtyRectCount> dirtyRects;

    Rect creationRect; // as given to the constructor
    int32_t instanceNumber = 0;
    bool windowOpen = false;
    int32_t sampleRate = 44100;
    int32_t latency = 0; // samples, reported to the host
    float interfaceScale = 1.0f;
    float displayScale = 1.0f;
    float backingScale = 1.0f; // pixels per view point of the OpenGL host view; not part of the widget scale
    bool keyboardEnabled = false;
    PresetContainer packages;
    MidiMessageQueue midiOut; // sent to the host after each processing call
    TextHolder stateDirectory;
    TextHolder stateFileName;
    int32_t tickCount = 0;
    std::vector<TextHolder> watchedPaths;
    std::vector<int64_t> watchedDates; // index-aligned with watchedPaths
    double nextIdleTime = 0.0;         // seconds
    std::vector<AutomationParameter*>
        hostParameters; // GUI thread's list, one reference each; position = host index

private:
    // An immutable snapshot of the host parameters, as host calls see it.
    struct HostParameterList {
        std::vector<AutomationParameter*> parameters;
    };
    // Holds a snapshot for the duration of one host call.
    class HostCall;

    // Makes the GUI thread's list the one host calls see; the replaced snapshot waits for reclaiming.
    void publishHostParameters();

    // Maps a redraw rectangle through the root's own transform and hands it to the graphics layer.
    void invalidateView(const ActionEvent& event);
    // Runs a window operation of the graphics layer; a std::exception is shown and thrown on as a plain one.
    template <class Operation> void guardWindowOperation(Operation operation);

    OSApi* retainedOS = nullptr;
    GraphicsAPI* retainedGraphics = nullptr;

    std::atomic<HostParameterList*> publishedHostParameters{nullptr};
    mutable std::atomic<int32_t> hostCallsInProgress{0};
    // GUI thread: snapshots and parameters no longer published, let go by reclaimHostParameters.
    std::vector<std::unique_ptr<HostParameterList>> retiredHostLists;
    std::vector<AutomationParameter*> retiredHostParameters;
};

} // namespace TESK
