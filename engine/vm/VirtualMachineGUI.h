#pragma once

#include "core/events/ActionEvent.h"
#include "core/events/ActionEventQueue.h"
#include "core/text/TextHolder.h"
#include "engine/instance/PluginInterface.h"
#include "engine/script/ExpressionBindingList.h"
#include "engine/script/ExpressionProgram.h"
#include "engine/script/ExpressionWorkspace.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

class AudioBuild;
class BuildValueSource;
class EffectBase;
class OscilloscopeBuffer;
class ParameterEditorInterface;
class ScriptAudioEngine;
class Widget;

// The plug-in object a script builds: a PluginInterface whose widgets, parameter editors, effects and
// expression bindings come from its script, rebuilt whenever the script file changes while the host runs.
//
// Three generations of the script's objects:
// - the pending build: what the interpreter's last run produced (ScriptInterpreter::pending);
// - the live build: what the GUI side uses (widgets, compiled programs, graphics-rate bindings), replaced
//   by reloadScript on the GUI thread;
// - the audio build: an immutable copy of the live build prepared by reloadScript on the GUI thread and
//   offered to the audio thread, which takes it at the start of its next call. The audio thread only swaps
//   pointers: it never allocates, frees, locks or logs; the build it replaced goes back to the GUI side,
//   which releases its effects and editors on the next tick. So an effect the GUI side has let go stays
//   alive until the audio side no longer uses it.
//
// Threads:
// - GUI thread: construction, reloadScript, timerTick, updateFrame, draw, actionPerformed, destruction.
// - Audio thread (one at a time): processAudio and everything below it, drainAudioQueue,
//   settleAudioBindings. While this instance rebuilds its script, processAudio writes silence (replacing)
//   or leaves the outputs as they are (accumulating) and touches nothing else; a rebuild starts only once an
//   audio call in progress has left.
// - sampleRateChanged and transportStarted may come from any host thread. A transport start, and a rate
//   change while processing, only leave a request that the next audio call carries out, so the effects
//   never see a change in the middle of a sample; a rate change while processing is off is carried out at
//   once behind the rebuild gate.
// - stateApplied (host's dispatcher thread) asks for a frame update that the next GUI tick runs, so frame
//   updates never run on two threads at once.
//
// Values shared between the threads (script variables, built-in audio variables, expression targets) are
// single floats read and written with relaxed atomic access: a reader sees the old or the new value.
//
// Limits: 2048 expression bindings, 2048 script variables, 512 effects per build; lines beyond them are
// refused one by one (with one log line per run). Frames per update 1 to 512.
class VirtualMachineGUI : public PluginInterface, public ScriptInstanceCore {
public:
    static constexpr int32_t kEffectPathCount = 7;
    static constexpr int32_t kMaxFramesPerUpdate = 512;
    static constexpr int32_t kMaxEffects = 512;
    static constexpr int32_t kMaxBindings = ExpressionBindingList::kMaxBindings;
    static constexpr int32_t kMaxVariables = 2048;
    // Passes settleAudioBindings makes at most.
    static constexpr int32_t kMaxSettlePasses = 20;

    // script with scriptLength > 0: scrambled script bytes embedded in the module (with the resource pack
    // that goes with them, packLength 0 for none); both must outlive the instance. Otherwise script is the
    // path of the script file (".tvm" scrambled, ".txt" plain and converted on every run). Builds the
    // instance and runs the script once: isScriptLoaded tells whether it could be read. GUI thread.
    VirtualMachineGUI(const char* script, int32_t scriptLength, const uint8_t* pack, int32_t packLength);
    ~VirtualMachineGUI() override;

    VirtualMachineGUI(const VirtualMachineGUI&) = delete;
    VirtualMachineGUI& operator=(const VirtualMachineGUI&) = delete;

    // --- Script (GUI thread) ---

    // Whether any run could read the script; without it there is no plug-in.
    bool isScriptLoaded() const { return script.scriptLoaded; }
    // The interpreter: its settings hold the identity the script declares ("SetVSTSettings").
    ScriptInterpreter& getScript() { return script; }
    const ScriptInterpreter& getScript() const { return script; }
    // When the script changed: runs it and installs the result as the live build, compiles and evaluates
    // every binding once, and offers the audio thread a copy. A run that does not happen (unchanged or
    // unreadable file) leaves every build as it was. The next audio call always installs the new build
    // before it evaluates anything, so what the run deleted (host parameters) is never reached through the
    // build it replaced; that build's effects and editors are released on a later tick.
    void reloadScript();
    // Makes name an audio variable that expressions read through value at evaluation time. Only before
    // audio processing starts (the constructor registers the built-in ones).
    void registerAudioVariable(const char* name, float* value);

    // --- GUI side (GUI thread) ---

    // PluginInterface::timerTick, releasing what the audio side let go, reloadScript, then updateFrame.
    void timerTick() override;
    // Re-evaluates the graphics-rate bindings that read anything changeable and moves their targets, with
    // smoothing while the window is open; then lets the live widgets see their watched values.
    void updateFrame();
    void draw(Widget* root, const Rect& clip) override;
    // Parameter-change events of the editors stop here (the audio side reads the editors itself); every
    // other event goes to PluginInterface::actionPerformed.
    void actionPerformed(const ActionEvent& event) override;
    // Any thread. Restored values reach the graphics bindings with the next frame update (the next GUI tick,
    // and opening the window runs one), never on the host's thread, which would race the GUI thread's.
    void stateApplied() override;
    void windowOpened() override;
    void windowClosed() override;

    // --- Audio side (audio thread) ---

    void processAudio(float** inputs, int32_t inputCount, float** outputs, int32_t outputCount,
                      int32_t frames, double tempo, double songPosition, bool replacing) override;
    // Installs the build the GUI side offered, when event is the rebuild announcement (actionValueWatched)
    // and a build is waiting; any other event does nothing.
    virtual void installRebuiltScript(const ActionEvent& event);
    // Takes every event off the GUI-to-audio queue, then installs a waiting build.
    void drainAudioQueue();
    // Evaluates the dynamic audio-rate bindings and writes their targets directly, until a pass changes no
    // target (at most kMaxSettlePasses passes).
    void settleAudioBindings();

    // --- Host hooks (any host thread) ---

    // Processing off and on, as the host adapter reports it.
    void suspended() override;
    void resumed() override;
    // Sets the process-wide "sample_rate". While processing is off (hosts change the rate only then) the
    // effects and the smoothing follow at once, on the calling thread, which may allocate and waits for an
    // audio call in progress; while processing they follow at the next audio call.
    void sampleRateChanged(int32_t rate) override;
    // The next audio call settles the audio bindings and resets every effect.
    void transportStarted() override;

    // --- ScriptInstanceCore (GUI thread, during a run) ---

    void setContainerName(const TextHolder& name) override;
    void setInterfaceRect(const Rect& rect) override;
    void setInterfaceScale(float scale) override;
    void clearScriptRegistrations() override;

    // --- Smoothing ---

    // c raised to 44100 / rate through the fast approximations: the per-frame (rate = frames per second) or
    // per-sample (rate = sample rate) factor of a per-44100-Hz-sample factor c. 0 when c is not above 0.
    static float frameSmoothingCoefficient(float rate, float c);

    // --- Oscilloscope ---

    // Set by the oscilloscope view's script line: processAudio then captures the dry input and the output.
    std::atomic<bool> oscilloscopeCapture{false};
    // Written by the audio thread while the window is open; the display half is what the view shows.
    OscilloscopeBuffer& getOscilloscope();

    // --- Live build, for the GUI side and tests (GUI thread) ---

    int32_t getLiveBindingCount() const { return liveBindings.size(); }
    const ExpressionBindingList& getLiveBindings() const { return liveBindings; }
    bool isLiveBindingDynamic(int32_t index) const;
    const std::vector<Widget*>& getLiveWidgets() const { return liveWidgets; }
    const std::vector<EffectBase*>& getLiveEffects() const { return liveEffects; }
    const std::vector<int32_t>& getLiveEffectPaths() const { return liveEffectPaths; }
    const std::vector<TextHolder>& getAudioVariableNames() const { return audioVariableNames; }
    // The value of script variable `index` (0 outside the table).
    float getVariableValue(int32_t index) const;

    // Whether a rebuild is in progress (audio calls write silence meanwhile).
    bool isRebuilding() const { return rebuilding.load(std::memory_order_relaxed) > 0; }

    // --- Audio build, for tests (audio thread, or while no audio call runs) ---

    ScriptAudioEngine& getAudioEngine() { return *audioEngine; }

private:
    class GuiNames;

    // Copies the instance rectangle into the "left", "top", "right", "bottom" audio variables.
    void publishInstanceRect();
    // The live build from the pending one; reloadScript steps under the script lock.
    void takeDownLiveBuild();
    void installLiveBuild();
    void compileLiveBindings();
    void offerAudioBuild();
    // Releases the audio builds the audio side handed back.
    void collectRetiredBuilds();
    // The rebuild gate: raised before a run, lowered after; waits for an audio call in progress.
    void beginRebuild();
    void endRebuild();

    ScriptInterpreter script{*this};

    // Live build.
    std::vector<Widget*> liveWidgets;
    std::vector<ParameterEditorInterface*> liveEditors;
    std::vector<TextHolder> liveParameterNames;
    std::vector<EffectBase*> liveEffects;
    std::vector<int32_t> liveEffectPaths;
    std::vector<float> liveTailTimes;
    std::vector<float> liveSilenceThresholds;
    ExpressionBindingList liveBindings;
    std::vector<uint8_t> liveDynamic;
    std::vector<ExpressionProgram> guiPrograms;
    std::vector<TextHolder> liveVariableNames;
    std::vector<int32_t> liveDeclarationBindings;
    // For each live editor, audio variable and script variable: the bindings whose expression reads it.
    std::vector<std::vector<int32_t>> editorDependents;
    std::vector<std::vector<int32_t>> audioVariableDependents;
    std::vector<std::vector<int32_t>> scriptVariableDependents;

    ExpressionWorkspace guiWorkspace;
    std::unique_ptr<GuiNames> guiNames;
    std::unique_ptr<BuildValueSource> guiValues;

    // Audio variables, index-aligned; registered before audio starts.
    std::vector<TextHolder> audioVariableNames;
    std::vector<float*> audioVariablePointers;
    // The instance rectangle as the audio side may read it.
    float publishedRect[4] = {};

    uint64_t lastFrameTime = 0; // ms of the OS clock
    // The window state as the audio thread may read it.
    std::atomic<bool> windowShown{false};

    // The rebuild gate (how many hold it) and the audio call it waits for.
    std::atomic<int32_t> rebuilding{0};
    std::atomic<bool> audioInside{false};
    // Between the host's resume and suspend; off until the first resume.
    std::atomic<bool> processing{false};

    // GUI to audio (editor parameter changes, dropped by the audio side) and audio to GUI (drained by
    // updateFrame; nothing pushes into it). Rebuilds are announced by the offered build itself, which no
    // number of queued events can push out.
    std::unique_ptr<ActionEventQueue> guiToAudio;
    std::unique_ptr<ActionEventQueue> audioToGui;
    ActionEvent audioQueueRecord;    // audio thread
    ActionEvent rebuildAnnouncement; // audio thread
    ActionEvent guiQueueRecord;      // GUI thread

    std::unique_ptr<ScriptAudioEngine> audioEngine;
};

} // namespace TESK
