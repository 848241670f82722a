#pragma once

#include "engine/script/ExpressionWorkspace.h"
#include "engine/vm/BuildValueSource.h"
#include "engine/vm/OscilloscopeBuffer.h"
#include "engine/vm/PeakMeters.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace TESK {

class AudioBuild;

// The audio half of a script-built plug-in: runs the installed AudioBuild on the host's stereo audio in
// blocks of the script's frames per update (at most 512): marks the bindings whose inputs changed, evaluates
// them, smooths their targets, runs the effects of paths 0 to 5 in parallel, sums them into path 6, runs
// the effects of path 6 on the sum and writes the result; keeps the level meters, the musical time and the
// oscilloscope capture. Effects whose input and output stay below their threshold for their tail are not
// called; their bindings catch up in one step when they wake. Once none of an effect's bindings moves any
// more in a block, the effect runs the rest of the block in one call (EffectBase::processUntilTransparent),
// with the samples the per-sample steps give; paths without effects are neither filled nor summed.
//
// Hand-over: the GUI thread offers a complete build; the audio thread installs it at the start of its next
// call by swapping pointers and hands the replaced one back, which the GUI thread collects and releases.
// An offer that was never installed is returned to the GUI side by the next offer. The audio thread waits
// for nothing: if the GUI side has not collected the previous replaced build yet, the install waits for
// the next call.
//
// Threads: the GUI-side operations on the GUI thread, request operations on any thread, the rest on the
// audio thread, one call at a time. Processing allocates, locks and logs nothing. About 70 KB (path
// buffers, the oscilloscope, the audio expression workspace): allocate it, don't put it on a stack.
class ScriptAudioEngine {
public:
    static constexpr int32_t kPathCount = 7;
    static constexpr int32_t kSumPath = 6;
    static constexpr int32_t kBlockCapacity = 512;
    static constexpr int32_t kMaxSettlePasses = 20;

    // One host call as the engine sees it: the two input and output channels (outputs may be the inputs),
    // whether the result replaces the outputs or is added to them, and the host's musical time.
    struct Call {
        const float* inL;
        const float* inR;
        float* outL;
        float* outR;
        int32_t frames;
        bool copyOut;
        bool windowOpen;     // the oscilloscope captures only while it can be seen
        bool captureScope;   // the script has an oscilloscope view
        float tempo;         // beats per minute
        float* songPosition; // quarter notes; advanced by the frames processed
    };

    // variables: the instance's script-variable table; audioVariables: the pointers behind the audio
    // variables, all registered before the first call.
    ScriptAudioEngine(const float* variables, int32_t variableCount,
                      const std::vector<float*>& audioVariables);
    ~ScriptAudioEngine();
    ScriptAudioEngine(const ScriptAudioEngine&) = delete;
    ScriptAudioEngine& operator=(const ScriptAudioEngine&) = delete;

    // --- GUI thread ---

    // Takes the audio variables' current values as last seen (plus a little, so bindings reading them are
    // evaluated on the first block). After registering them, before audio starts.
    void audioVariablesRegistered();
    // Offers a complete build; answers the offer it replaced if the audio side never took it (the caller
    // releases it), else null.
    AudioBuild* offer(AudioBuild* build);
    // The build the audio side replaced, once; null when there is none.
    AudioBuild* takeRetired();
    // Every build the engine holds, for destruction while no audio call runs.
    std::vector<AudioBuild*> takeAllBuilds();
    // Brings the effects of the installed and the offered build, the smoothing and the clock to the rate at
    // once, so the next audio call finds them ready. Only while no audio call runs and no build is offered
    // meanwhile (the caller holds both out); the effects may allocate here.
    void applySampleRateNow(int32_t rate);

    // --- Any thread ---

    // The rate the next audio call brings the effects and the smoothing to (a host that changes the rate
    // while processing).
    void requestSampleRate(int32_t rate);
    int32_t getRequestedSampleRate() const { return requestedRate.load(std::memory_order_relaxed); }
    // The next audio call settles the bindings and resets every effect.
    void requestTransportReset();
    bool hasOffer() const { return offered.load(std::memory_order_acquire) != nullptr; }

    // --- Audio thread ---

    // Installs the offered build when there is one and the previous replaced one was collected.
    bool installOffered();
    // Carries out the sample-rate and transport requests.
    void applyRequests();
    void process(const Call& call);
    // Up to kMaxSettlePasses passes over the dynamic audio-rate bindings, writing their targets directly.
    void settleBindings();
    void resetEffects();
    // Off: every effect takes the per-sample steps in every block, the reference its block step must
    // match. On by default.
    void setBlockSteps(bool on) { blockSteps = on; }

    // The installed build (audio thread, or while no audio call runs).
    AudioBuild* installedBuild() const { return installed; }
    int32_t framesPerUpdate() const;
    float sampleRate() const { return static_cast<float>(appliedRate); }

    // Meters and time, read by expressions through audio variables.
    float inputLevel = 0.0f;
    float outputLevel = 0.0f;
    float timeSeconds = 0.0f;
    uint64_t sampleCounter = 0;
    PeakMeters meters;
    // Added to the input copies with alternating sign on every call, so recursive filters never decay into
    // denormals; the host's buffers are not written.
    float antiDenormal = 1.0e-18f;

    OscilloscopeBuffer oscilloscope;

private:
    void convertCoefficients(AudioBuild& build);
    void markDirtyBindings(AudioBuild& build);
    void evaluateDirtyBindings(AudioBuild& build);
    void collectMovingBindings(AudioBuild& build);
    void smoothUnownedBindings(AudioBuild& build, int32_t frames);
    void runEffect(AudioBuild& build, int32_t effect, int32_t frames);
    void runEffectPerSample(AudioBuild& build, int32_t effect, float* left, float* right, int32_t frames);
    void runEffectBlock(AudioBuild& build, int32_t effect, float* left, float* right, int32_t frames);
    void sumPaths(const AudioBuild* build, float* sumLeft, float* sumRight, int32_t frames);
    void processBlock(const Call& call, int32_t start, int32_t frames);

    const float* variables;
    int32_t variableCount;
    const std::vector<float*>& audioVariables;
    std::vector<float> audioVariableLastSeen;

    ExpressionWorkspace workspace;
    BuildValueSource values;

    AudioBuild* installed = nullptr;
    std::atomic<AudioBuild*> offered{nullptr};
    std::atomic<AudioBuild*> retired{nullptr};

    std::atomic<int32_t> requestedRate{44100};
    int32_t appliedRate = 44100;
    std::atomic<bool> transportResetRequested{false};
    bool blockSteps = true;

    // The meters' release factors per sample, for meterRate.
    int32_t meterRate = 0;
    float slowMeterFactor = 0.0f;
    float fastMeterFactor = 0.0f;

    alignas(64) float pathLeft[kPathCount][kBlockCapacity] = {};
    alignas(64) float pathRight[kPathCount][kBlockCapacity] = {};
    float dryLeft[kBlockCapacity] = {};
    float dryRight[kBlockCapacity] = {};
    bool pathSilent[kPathCount] = {};
    // Per path: a threshold some sample of the path's block, as it is now, is known to rise above; NaN when
    // nothing is known. Saves the input test of an effect that follows another on its path.
    static constexpr float kUnknownLevel = std::numeric_limits<float>::quiet_NaN();
    float loudAbove[kPathCount] = {kUnknownLevel, kUnknownLevel, kUnknownLevel, kUnknownLevel,
                                   kUnknownLevel, kUnknownLevel, kUnknownLevel};
};

} // namespace TESK
