/*
 * The GUI-side host of a script-built plug-in instance. It runs the script, adopts the pending
 * widgets, editors, effects and bindings as the live build, and compiles each binding once against
 * the live build's names. It then packs copies into an AudioBuild and offers that build to the
 * ScriptAudioEngine. The GUI timer collects builds the audio side retired, reloads a changed
 * script and steps graphics-rate bindings toward their values each frame. On the audio thread,
 * processAudio publishes tempo and song position, installs any offered build, carries out rate and
 * transport requests and passes stereo calls to the engine. A counted rebuilding gate, paired with
 * the audioInside flag, keeps audio calls out while a rebuild or an immediate rate change runs.
 */
#include "engine/vm/VirtualMachineGUI.h"

#include "core/os/OSApi.h"
#include "core/params/ParameterDistributorContainer.h"
#include "core/widget/OsServices.h"
#include "dsp/effects/EffectBase.h"
#include "engine/commands/EditorCommands.h"
#include "engine/commands/ImageCommands.h"
#include "engine/commands/ShapeWidgetCommands.h"
#include "engine/controls/ControlCommands.h"
#include "engine/instance/AutomationParameter.h"
#include "engine/script/ExpressionCompiler.h"
#include "engine/script/ExpressionEvaluator.h"
#include "engine/script/ExpressionNameResolver.h"
#include "engine/vm/AudioBuild.h"
#include "engine/vm/BindingSmoothing.h"
#include "engine/vm/BuildValueSource.h"
#include "engine/vm/EffectCommands.h"
#include "engine/vm/ParameterEditorAccess.h"
#include "engine/vm/ScriptAudioEngine.h"
#include "engine/vm/SharedFloat.h"
#include "graphics/GraphicsAPI.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace TESK {

namespace {

// Thrown by a parameter editor when its value changed: a = parameter index, b = kind, x = value.
constexpr uint32_t kParameterChangedAction = 0x6CEA1661;

// Values behind the process-wide audio variables: the rate the host last set on any instance, and pi.
float processSampleRate = 44100.0f;
float processPi = std::bit_cast<float>(0x40490FDBu);

// Linear search that answers the first matching position, or -1 when the name is absent, which the
// resolver passes on for an unknown name.
int32_t indexOfName(const std::vector<TextHolder>& names, const TextHolder& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// Indices outside the list, such as the -1 of an unknown name, are dropped, so a reference to
// nothing records no dependent.
void appendDependent(std::vector<std::vector<int32_t>>& lists, int32_t index, int32_t binding) {
    if (index >= 0 && index < static_cast<int32_t>(lists.size()))
        lists[static_cast<size_t>(index)].push_back(binding);
}

} // namespace

// Names as the live build knows them, for compiling its bindings.
class VirtualMachineGUI::GuiNames : public ExpressionNameResolver {
public:
    // Keeps a reference to its owner and reads the owner's current name lists on every lookup, so
    // compiling after installLiveBuild resolves against the new build's names.
    explicit GuiNames(const VirtualMachineGUI& owner) : owner(owner) {}
    int32_t findScriptVariable(const TextHolder& name) const override {
        return indexOfName(owner.liveVariableNames, name);
    }
    int32_t findAudioVariable(const TextHolder& name) const override {
        return indexOfName(owner.audioVariableNames, name);
    }
    int32_t findParameter(const TextHolder& name) const override {
        return indexOfName(owner.liveParameterNames, name);
    }

private:
    const VirtualMachineGUI& owner;
};

VirtualMachineGUI::VirtualMachineGUI(const char* scriptSource, int32_t scriptLength, const uint8_t* pack,
                                     int32_t packLength)
    : PluginInterface(Rect(0.0f, 0.0f, 740.0f, 400.0f), "Unnamed plugin") {
    keyboardEnabled = false;
    script.instanceNumber = instanceNumber;
    if (scriptLength > 0 && scriptSource != nullptr)
        script.setEmbeddedScript(reinterpret_cast<const uint8_t*>(scriptSource), scriptLength, pack,
                                 packLength);
    else
        script.setScriptPath(TextHolder(scriptSource));

    // The engine keeps a reference to audioVariablePointers rather than a copy, so it also sees
    // the registrations made below, after its construction.
    audioEngine = std::make_unique<ScriptAudioEngine>(script.variableValues.data(), kMaxVariables,
                                                      audioVariablePointers);
    guiNames = std::make_unique<GuiNames>(*this);
    guiValues = std::make_unique<BuildValueSource>(script.variableValues.data(), kMaxVariables,
                                                   audioVariablePointers);

    // Their positions are their indices in compiled programs.
    registerAudioVariable("BPM", &tempo);
    // processSampleRate and processPi are file-wide, so sample_rate reads the same float in every
    // instance, written by whichever instance's host set a rate last.
    registerAudioVariable("sample_rate", &processSampleRate);
    registerAudioVariable("PI", &processPi);
    // Both names point at one float but take two indices, so a program may read either.
    registerAudioVariable("pi", &processPi);
    registerAudioVariable("input_level", &audioEngine->inputLevel);
    registerAudioVariable("output_level", &audioEngine->outputLevel);
    registerAudioVariable("time_seconds", &audioEngine->timeSeconds);
    registerAudioVariable("ppqPos", &songPosition);
    registerAudioVariable("left", &publishedRect[0]);
    registerAudioVariable("top", &publishedRect[1]);
    registerAudioVariable("right", &publishedRect[2]);
    registerAudioVariable("bottom", &publishedRect[3]);
    // Fills left, top, right and bottom before the engine records the audio variables' current
    // values.
    publishInstanceRect();
    // Must come after the last registerAudioVariable and before any audio call.
    audioEngine->audioVariablesRegistered();
    // Seeds the requested rate, which offerAudioBuild reads to size the first build's effects.
    audioEngine->requestSampleRate(sampleRate);

    guiToAudio = std::make_unique<ActionEventQueue>(0);
    audioToGui = std::make_unique<ActionEventQueue>(0);
    // A prebuilt record of the one type installRebuiltScript acts on, so drainAudioQueue can
    // trigger an install without pushing to a queue.
    rebuildAnnouncement = ActionEvent(actionValueWatched);

    // Effect commands see the requested rate, which can be ahead of the rate the audio side has
    // applied.
    registerEffectCommands(script,
                           [this] { return static_cast<float>(audioEngine->getRequestedSampleRate()); });
    registerImageCommands(script.commands());
    registerShapeWidgetCommands(script.commands());
    registerEditorCommands(script);
    registerControlCommands(*this);

    // Does nothing unless scriptFileChanged reports a change.
    reloadScript();
    refresh();
}

VirtualMachineGUI::~VirtualMachineGUI() {
    {
        ScopedOsSection lock(ScriptInterpreter::kScriptLock);
        // Every build the engine holds (installed, offered or retired) drops the retains taken in
        // offerAudioBuild before it is deleted, all under the script lock and before the live
        // build is taken down.
        for (AudioBuild* build : audioEngine->takeAllBuilds()) {
            build->releaseObjects();
            delete build;
        }
        takeDownLiveBuild();
    }
    guiToAudio.reset();
    audioToGui.reset();
}

// Both vectors are pushed together, so a variable's index is the same in each; compiled programs
// store that index.
void VirtualMachineGUI::registerAudioVariable(const char* name, float* value) {
    audioVariableNames.emplace_back(name);
    audioVariablePointers.push_back(value);
}

// --- Rebuild (GUI thread) ---

void VirtualMachineGUI::beginRebuild() {
    // Together with processAudio's flag this is a handshake: once both are set, the audio call that sees
    // the gate writes silence and leaves, and an audio call already inside finishes before the run starts.
    // Counted: a rate change on the host's thread may raise it while the GUI thread holds it too.
    rebuilding.fetch_add(1, std::memory_order_seq_cst);
    while (audioInside.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

// Once the count drops back to zero, audio calls process again.
void VirtualMachineGUI::endRebuild() {
    rebuilding.fetch_sub(1, std::memory_order_seq_cst);
}

// Holds the gate for the whole run, so no audio call processes while the script runs or the build
// is swapped. The retired build is collected first, so the engine can retire the installed one
// when it takes the new offer. When runScript fails, the previous live and installed builds stay.
void VirtualMachineGUI::reloadScript() {
    if (!script.scriptFileChanged()) return;
    beginRebuild();
    collectRetiredBuilds();
    if (script.runScript()) {
        // The script lock keeps sampleRateChanged's immediate path, which takes the same lock,
        // from resizing effects while the build is swapped and offered.
        ScopedOsSection lock(ScriptInterpreter::kScriptLock);
        hide(false);
        takeDownLiveBuild();
        installLiveBuild();
        offerAudioBuild();
    }
    endRebuild();
}

// Each widget leaves the same way installLiveBuild added it: as a parameter child when it is a
// ParameterDistributorContainer, otherwise as a plain child. Every release(true) balances a
// retain(true) taken at install; the AudioBuild holds its own retains.
void VirtualMachineGUI::takeDownLiveBuild() {
    for (Widget* widget : liveWidgets) {
        if (auto* child = dynamic_cast<ParameterDistributorContainer*>(widget))
            removeParameterChild(child);
        else
            removeChild(widget);
        removeAnimation(widget);
        widget->release(true);
    }
    liveWidgets.clear();
    for (EffectBase* effect : liveEffects) effect->release(true);
    liveEffects.clear();
    liveEffectPaths.clear();
    for (ParameterEditorInterface* editor : liveEditors) releaseParameterEditor(editor);
    liveEditors.clear();
}

// Copies the pending lists, then retains every widget, editor and effect, so the live build keeps
// them alive until takeDownLiveBuild.
void VirtualMachineGUI::installLiveBuild() {
    const PendingBuild& pending = script.pending;
    liveWidgets = pending.widgets;
    liveEditors = pending.parameterEditors;
    liveParameterNames = pending.parameterNames;
    liveEffects = pending.effects;
    liveEffectPaths = pending.effectPaths;
    // Every effect of a run starts with the run's defaults; no line changes them.
    liveTailTimes.assign(liveEffects.size(), script.run.defaultTailTime);
    liveSilenceThresholds.assign(liveEffects.size(), script.run.defaultSilenceThreshold);
    liveBindings = pending.bindings;
    liveVariableNames = pending.variableNames;
    liveDeclarationBindings = pending.declarationBindings;
    publishInstanceRect();

    // Every binding is evaluated and its target written here, so targets hold their first values
    // before the widgets are added below.
    compileLiveBindings();

    for (Widget* widget : liveWidgets) {
        widget->retain(true);
        if (auto* child = dynamic_cast<ParameterDistributorContainer*>(widget))
            addParameterChild(child, true);
        else
            addChild(widget, true);
        addAnimation(widget, 0, false);
    }
    for (ParameterEditorInterface* editor : liveEditors) retainParameterEditor(editor);
    for (EffectBase* effect : liveEffects) effect->retain(true);
    show(false);
    invalidate(-1);
}

// Each dependent list is reset to the new build's counts before filling, so no index from the
// previous build survives. For each editor, audio variable and script variable, the lists name the
// bindings that read it.
void VirtualMachineGUI::compileLiveBindings() {
    const int32_t count = liveBindings.size();
    guiPrograms.assign(static_cast<size_t>(count), ExpressionProgram());
    liveDynamic.assign(static_cast<size_t>(count), 0);
    editorDependents.assign(liveEditors.size(), {});
    audioVariableDependents.assign(audioVariableNames.size(), {});
    scriptVariableDependents.assign(liveVariableNames.size(), {});
    // Points at the member vector, so the value source follows liveEditors; set before the loop
    // evaluates anything.
    guiValues->setEditors(&liveEditors);

    // In registration order: a binding reading a variable whose own binding comes later sees the value the
    // variable had before the rebuild.
    for (int32_t i = 0; i < count; ++i) {
        const auto b = static_cast<size_t>(i);
        compileExpression(guiWorkspace, liveBindings.texts[b], *guiNames);
        guiPrograms[b] = guiWorkspace.output;
        const float v = evaluateExpression(guiWorkspace, guiPrograms[b], *guiValues);
        liveBindings.lastValues[b] = v;
        if (liveBindings.targets[b] != nullptr) storeShared(liveBindings.targets[b], v);
        // A binding whose program reads no value is constant: updateFrame never re-evaluates it,
        // and the audio build carries the flag as dynamic.
        liveDynamic[b] = guiWorkspace.readAnyValue() ? 1 : 0;
        for (int32_t index : guiWorkspace.editorReferences) appendDependent(editorDependents, index, i);
        for (int32_t index : guiWorkspace.audioVariableReferences)
            appendDependent(audioVariableDependents, index, i);
        for (int32_t index : guiWorkspace.scriptVariableReferences)
            appendDependent(scriptVariableDependents, index, i);
    }
}

// Copies the live build into a fresh AudioBuild. Target pointers are shared, while programs,
// dependents and settings are copies. newValues starts from each binding's compiled value.
void VirtualMachineGUI::offerAudioBuild() {
    auto build = std::make_unique<AudioBuild>();
    const int32_t bindings = liveBindings.size();
    build->resize(bindings, static_cast<int32_t>(liveEffects.size()),
                  static_cast<int32_t>(liveEditors.size()), static_cast<int32_t>(liveVariableNames.size()),
                  static_cast<int32_t>(audioVariableNames.size()));
    for (int32_t i = 0; i < bindings; ++i) {
        const auto b = static_cast<size_t>(i);
        build->programs[b] = guiPrograms[b];
        build->targets[b] = liveBindings.targets[b];
        build->smoothing[b] = liveBindings.smoothing[b];
        // A nonzero rate marks a graphics-rate binding, the kind updateFrame evaluates on the GUI
        // thread.
        build->graphicsRate[b] = liveBindings.rates[b] != 0.0f ? 1 : 0;
        build->dynamic[b] = liveDynamic[b];
        build->owningEffects[b] = liveBindings.owningEffects[b];
        build->newValues[b] = liveBindings.lastValues[b];
    }
    build->editorDependents = editorDependents;
    build->audioVariableDependents = audioVariableDependents;
    build->scriptVariableDependents = scriptVariableDependents;
    build->editors = liveEditors;
    for (size_t k = 0; k < liveEffects.size(); ++k) {
        // Out-of-range paths are clamped: -2 goes to path 0, and a path past the last goes to the
        // last.
        const int32_t path = std::clamp(liveEffectPaths[k], 0, kEffectPathCount - 1);
        build->effects[k] = liveEffects[k];
        build->paths[k] = path;
        build->silenceThresholds[k] = liveSilenceThresholds[k];
        build->tailTimes[k] = liveTailTimes[k];
        // Only paths that receive an effect are marked used; the engine neither fills nor sums the
        // others.
        build->pathUsed[static_cast<size_t>(path)] = true;
    }
    // Sized here, on the GUI thread, for the rate the audio side will run them at: an effect made before a
    // rate change of this run, or one that sizes itself lazily, would otherwise do it on the audio thread.
    const int32_t rate = audioEngine->getRequestedSampleRate();
    for (EffectBase* effect : liveEffects) {
        if (effect->sampleRate != rate) effect->setSampleRate(static_cast<float>(rate));
    }
    build->sampleRate = rate;
    // Clamped to at least 1 and at most kMaxFramesPerUpdate, so a setting of 0 runs one frame per
    // update.
    build->framesPerUpdate = std::clamp(script.settings.framesPerUpdate, 1, kMaxFramesPerUpdate);
    const int32_t frameRate = globalGraphics != nullptr ? globalGraphics->getFrameRate() : 0;
    // Falls back to 60 when there is no graphics object or it reports no rate.
    build->frameRate = frameRate > 0 ? static_cast<float>(frameRate) : 60.0f;
    // The build takes its own references to its objects, so it outlives takeDownLiveBuild; each
    // delete of a build is preceded by releaseObjects.
    build->retainObjects();

    // Ownership passes to the engine; what comes back is an earlier offer the audio side never
    // installed.
    AudioBuild* neverInstalled = audioEngine->offer(build.release());
    if (neverInstalled != nullptr) {
        neverInstalled->releaseObjects();
        delete neverInstalled;
    }
}

// The engine installs no further offer until the replaced build is collected, so this runs on
// every tick and before each rebuild.
void VirtualMachineGUI::collectRetiredBuilds() {
    AudioBuild* retired = audioEngine->takeRetired();
    if (retired == nullptr) return;
    retired->releaseObjects();
    delete retired;
}

// --- GUI side ---

void VirtualMachineGUI::timerTick() {
    // Collecting first lets a pending offer install on the next audio call; the reload then
    // replaces the offer, and only then are the bindings stepped.
    PluginInterface::timerTick();
    collectRetiredBuilds();
    reloadScript();
    updateFrame();
}

// Relaxed atomic stores, so an audio-side read of left, top, right or bottom never sees a torn
// value.
void VirtualMachineGUI::publishInstanceRect() {
    storeShared(&publishedRect[0], rect.left);
    storeShared(&publishedRect[1], rect.top);
    storeShared(&publishedRect[2], rect.right);
    storeShared(&publishedRect[3], rect.bottom);
}

// Measures the frame rate from the time since the last call: 16 ms gives 62.5. With no elapsed
// time it takes the graphics frame rate instead.
void VirtualMachineGUI::updateFrame() {
    const uint64_t now = osTimeMs();
    float frameRate = 0.0f;
    if (now != lastFrameTime) {
        frameRate = 1000.0f / static_cast<float>(now - lastFrameTime);
    } else if (globalGraphics != nullptr) {
        frameRate = static_cast<float>(globalGraphics->getFrameRate());
    }
    // Written as a negated test so that NaN also falls back to 60.
    if (!(frameRate > 0.0f)) frameRate = 60.0f;
    // Smoothing runs only while the window is open; otherwise targets jump straight to their
    // values.
    const bool smoothing = isWindowOpen();

    while (audioToGui->pop(guiQueueRecord)) actionPerformed(guiQueueRecord);
    publishInstanceRect();

    for (int32_t i = 0; i < liveBindings.size(); ++i) {
        const auto b = static_cast<size_t>(i);
        // Only dynamic graphics-rate bindings are stepped here.
        if (liveBindings.rates[b] == 0.0f || !liveDynamic[b]) continue;
        const float v = evaluateExpression(guiWorkspace, guiPrograms[b], *guiValues);
        liveBindings.lastValues[b] = v;
        float* target = liveBindings.targets[b];
        if (target == nullptr) continue;
        if (!smoothing) {
            storeShared(target, v);
            continue;
        }
        const float x = loadShared(target);
        // Nothing to do when the target already holds the value; a NaN value leaves the target as
        // it is.
        if (x == v || v != v) continue;
        if (x != x) {
            // A target that once took a NaN could never move towards anything again: it takes the value.
            storeShared(target, v);
            continue;
        }
        // The sign of c picks the coefficient. For example, c = -30 at 60 fps gives g = -0.5, a
        // positive c goes through frameSmoothingCoefficient, and zero gives 0.
        const float c = liveBindings.smoothing[b];
        float g = 0.0f;
        if (c < 0.0f)
            g = c / frameRate;
        else if (c > 0.0f)
            g = frameSmoothingCoefficient(frameRate, c);
        storeShared(target, frameStep(x, v, g));
    }

    // Widgets check their watched values after the targets have moved, so they see this frame's
    // values.
    for (Widget* widget : liveWidgets) widget->checkWatchedValues();
    lastFrameTime = now;
}

float VirtualMachineGUI::frameSmoothingCoefficient(float rate, float c) {
    return TESK::frameSmoothingCoefficient(rate, c);
}

// Both draw and timerTick call updateFrame, and each measures the frame rate from whichever call
// ran last. Drawing is skipped while the window is closed or hidden.
void VirtualMachineGUI::draw(Widget* root, const Rect& clip) {
    updateFrame();
    if (windowOpen && isVisible()) PluginInterface::draw(root, clip);
}

void VirtualMachineGUI::actionPerformed(const ActionEvent& event) {
    if (event.type == kParameterChangedAction) {
        // Only the numbers travel: the audio side drops these records, and copying a text there would
        // allocate. A full queue drops the record.
        guiToAudio->push(ActionEvent(event.type, event.a, event.b, nullptr, nullptr, event.x, event.y));
        return;
    }
    // Every other event takes the base handling.
    PluginInterface::actionPerformed(event);
}

void VirtualMachineGUI::stateApplied() {}

void VirtualMachineGUI::windowOpened() {
    // Relaxed: processAudio only reads this to decide whether the oscilloscope captures.
    windowShown.store(true, std::memory_order_relaxed);
}

void VirtualMachineGUI::windowClosed() {
    windowShown.store(false, std::memory_order_relaxed);
}

// Out-of-range indices answer false rather than failing.
bool VirtualMachineGUI::isLiveBindingDynamic(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(liveDynamic.size()) &&
           liveDynamic[static_cast<size_t>(index)];
}

float VirtualMachineGUI::getVariableValue(int32_t index) const {
    // Indices outside 0 to kMaxVariables - 1 read 0.
    if (index < 0 || index >= kMaxVariables) return 0.0f;
    return loadShared(&script.variableValues[static_cast<size_t>(index)]);
}

OscilloscopeBuffer& VirtualMachineGUI::getOscilloscope() {
    return audioEngine->oscilloscope;
}

// --- Audio side ---

void VirtualMachineGUI::processAudio(float** inputs, int32_t inputCount, float** outputs, int32_t outputCount,
                                     int32_t frames, double hostTempo, double hostSongPosition,
                                     bool replacing) {
    // Stored before the gate is read, and both sides use seq_cst. Either beginRebuild sees this
    // flag and waits, or this call sees the gate and leaves.
    audioInside.store(true, std::memory_order_seq_cst);
    // What the outputs carry when there is nothing to process: silence in replacing mode, where the host
    // would otherwise play whatever its buffers held; nothing added in accumulating mode.
    auto silenceOutputs = [&] {
        // No-op in accumulating mode, without outputs, or for zero frames.
        if (!replacing || outputs == nullptr || frames <= 0) return;
        for (int32_t c = 0; c < outputCount; ++c) {
            if (outputs[c] != nullptr)
                std::memset(outputs[c], 0, static_cast<size_t>(frames) * sizeof(float));
        }
    };
    if (rebuilding.load(std::memory_order_seq_cst) > 0) {
        silenceOutputs();
        audioInside.store(false, std::memory_order_release);
        return;
    }

    // Non-positive host values are replaced: a song position of -1.5 becomes 0, and a tempo of 0
    // becomes 120.
    storeShared(&songPosition, hostSongPosition > 0.0 ? static_cast<float>(hostSongPosition) : 0.0f);
    storeShared(&tempo, hostTempo > 0.0 ? static_cast<float>(hostTempo) : 120.0f);
    // Runs before applyRequests, so a build installed now is in place when the rate and transport
    // requests are carried out.
    drainAudioQueue();
    audioEngine->applyRequests();

    // Only exactly two inputs and two outputs, all non-null, are processed; any other layout gets
    // the silence rule above.
    const bool stereo = inputCount == 2 && outputCount == 2 && inputs != nullptr && outputs != nullptr &&
                        inputs[0] != nullptr && inputs[1] != nullptr && outputs[0] != nullptr &&
                        outputs[1] != nullptr;
    if (!stereo) {
        silenceOutputs();
    } else if (frames > 0) {
        ScriptAudioEngine::Call call;
        call.inL = inputs[0];
        call.inR = inputs[1];
        call.outL = outputs[0];
        call.outR = outputs[1];
        call.frames = frames;
        // An in-place buffer is replaced too, because adding to it would put the result on top of
        // the input it was read from.
        call.copyOut = replacing || outputs[0] == inputs[0];
        call.windowOpen = windowShown.load(std::memory_order_relaxed);
        call.captureScope = oscilloscopeCapture.load(std::memory_order_relaxed);
        call.tempo = loadShared(&tempo);
        // The engine advances this position by the frames it processes.
        call.songPosition = &songPosition;
        audioEngine->process(call);
    }
    audioInside.store(false, std::memory_order_release);
}

void VirtualMachineGUI::drainAudioQueue() {
    while (guiToAudio->pop(audioQueueRecord)) installRebuiltScript(audioQueueRecord);
    if (audioEngine->hasOffer()) installRebuiltScript(rebuildAnnouncement);
}

void VirtualMachineGUI::installRebuiltScript(const ActionEvent& event) {
    if (event.type != actionValueWatched) return;
    // May decline while the previous retired build is uncollected; the offer then waits for a
    // later call.
    audioEngine->installOffered();
}

void VirtualMachineGUI::settleAudioBindings() {
    // Audio thread only, one call at a time, like the engine's other audio-side operations.
    audioEngine->settleBindings();
}

// --- Host hooks ---

void VirtualMachineGUI::suspended() {
    // Cleared while suspended, so sampleRateChanged resizes effects at once instead of leaving it
    // to an audio call.
    processing.store(false, std::memory_order_seq_cst);
}

void VirtualMachineGUI::resumed() {
    processing.store(true, std::memory_order_seq_cst);
}

void VirtualMachineGUI::sampleRateChanged(int32_t rate) {
    // Published on both paths, so sample_rate follows the host at once.
    storeShared(&processSampleRate, static_cast<float>(rate));
    if (processing.load(std::memory_order_seq_cst)) {
        // While processing, the next audio call brings the effects and the smoothing to the new
        // rate.
        audioEngine->requestSampleRate(rate);
        return;
    }
    // Processing is off, as hosts have it when they change the rate: the effects re-size here, where they
    // may take their time and allocate, not in the first audio call. The script lock keeps a rebuild from
    // offering a build meanwhile; the gate holds out an audio call that a host makes all the same.
    ScopedOsSection lock(ScriptInterpreter::kScriptLock);
    beginRebuild();
    audioEngine->applySampleRateNow(rate);
    endRebuild();
}

void VirtualMachineGUI::transportStarted() {
    // Carried out by the next audio call's applyRequests.
    audioEngine->requestTransportReset();
}

// --- ScriptInstanceCore ---

void VirtualMachineGUI::setContainerName(const TextHolder& name) {
    setName(name.getText());
}

void VirtualMachineGUI::setInterfaceRect(const Rect& newRect) {
    setRect(newRect);
}

void VirtualMachineGUI::setInterfaceScale(float newScale) {
    PluginInterface::setInterfaceScale(newScale);
}

void VirtualMachineGUI::clearScriptRegistrations() {
    // Also removes the automation parameters the script registered.
    clearRegistrations();
    removeAutomationParameters();
}

} // namespace TESK
