/*
 * Runs the installed script build on the audio thread. Each host call is split into update blocks.
 * Each block offsets the dry input and copies it into the used parallel paths, marks and
 * re-evaluates the bindings whose inputs changed, and smooths their targets. It then runs the
 * effects of paths 0 to 5, sums those paths into the sum path, runs its effects, and writes or
 * adds the result to the outputs. Builds pass between threads through two atomic slots: the GUI
 * offers a build, and the audio thread installs it only when the retired slot is empty, parking
 * the replaced build there for the GUI to take. Rate and reset requests wait in atomics until
 * applyRequests runs.
 */
#include "engine/vm/ScriptAudioEngine.h"

#include "dsp/effects/EffectBase.h"
#include "engine/script/ExpressionEvaluator.h"
#include "engine/vm/AudioBuild.h"
#include "engine/vm/BindingSmoothing.h"
#include "engine/vm/ParameterEditorAccess.h"
#include "engine/vm/SharedFloat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace TESK {

namespace {

// Whether no sample of the block rises above the threshold (NaN never does). Branch-free, so it vectorises.
bool isSilentBlock(const float* left, const float* right, int32_t frames, float threshold) {
    int above = 0;
    for (int32_t j = 0; j < frames; ++j)
        above |= static_cast<int>(std::fabs(left[j]) > threshold) |
                 static_cast<int>(std::fabs(right[j]) > threshold);
    return above == 0;
}

// Counts samples without ever wrapping: an effect may stay silent for days.
void addSamples(int32_t& count, int32_t frames) {
    // The comparison is arranged so the addition itself can never overflow. For example, a count
    // of max minus 10 plus 64 frames stays at the maximum.
    count = count > std::numeric_limits<int32_t>::max() - frames ? std::numeric_limits<int32_t>::max()
                                                                 : count + frames;
}

// Plain loops over distinct arrays, kept apart so the compiler vectorises them without overlap checks
// between the path buffers of one object.
void addInto(float* __restrict sum, const float* __restrict x, int32_t n) {
    for (int32_t j = 0; j < n; ++j) sum[j] += x[j];
}

void addToZero(float* __restrict sum, const float* __restrict x, int32_t n) {
    for (int32_t j = 0; j < n; ++j) sum[j] = 0.0f + x[j];
}

// The offset is antiDenormal, whose sign process flips on every call.
void addOffset(float* __restrict out, const float* __restrict in, float offset, int32_t n) {
    for (int32_t j = 0; j < n; ++j) out[j] = in[j] + offset;
}

// The negated test also catches NaN and turns it into 0 samples. For example, a rate of 48000 and
// 0.5 seconds give 24000 samples, and products at or above 2^31 − 1 give the int32_t maximum.
int32_t samplesFor(float rate, float seconds) {
    const double samples = static_cast<double>(rate) * static_cast<double>(seconds);
    if (!(samples > 0.0)) return 0;
    if (samples >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(samples);
}

} // namespace

// The value source reads the same variable table and pointer list as the engine.
ScriptAudioEngine::ScriptAudioEngine(const float* variableTable, int32_t tableSize,
                                     const std::vector<float*>& audioVariablePointers)
    : variables(variableTable), variableCount(tableSize), audioVariables(audioVariablePointers),
      values(variableTable, tableSize, audioVariablePointers) {}

ScriptAudioEngine::~ScriptAudioEngine() = default;

// --- GUI thread ---

void ScriptAudioEngine::audioVariablesRegistered() {
    // Each last-seen value starts 0.001 away from the current value, so the first
    // markDirtyBindings sees a change and marks every dependent. Null pointers keep 0 and are
    // skipped there.
    audioVariableLastSeen.assign(audioVariables.size(), 0.0f);
    for (size_t a = 0; a < audioVariables.size(); ++a) {
        if (audioVariables[a] != nullptr) audioVariableLastSeen[a] = loadShared(audioVariables[a]) + 0.001f;
    }
}

AudioBuild* ScriptAudioEngine::offer(AudioBuild* build) {
    // The returned build is the one that was still waiting in the slot, which the audio thread
    // never installed; the caller gets it back.
    return offered.exchange(build, std::memory_order_acq_rel);
}

// Taking the retired build also empties the slot that installOffered waits on before it installs.
AudioBuild* ScriptAudioEngine::takeRetired() {
    return retired.exchange(nullptr, std::memory_order_acq_rel);
}

std::vector<AudioBuild*> ScriptAudioEngine::takeAllBuilds() {
    std::vector<AudioBuild*> builds;
    // Builds are gathered from all three places. installed is then cleared and the value source
    // loses its editor list, so afterwards the engine holds no build.
    for (AudioBuild* build : {offered.exchange(nullptr), retired.exchange(nullptr), installed}) {
        if (build != nullptr) builds.push_back(build);
    }
    installed = nullptr;
    values.setEditors(nullptr);
    return builds;
}

void ScriptAudioEngine::applySampleRateNow(int32_t rate) {
    // A rate of 0 or less is ignored. Requested and applied rates are set together, so
    // applyRequests sees no change afterwards.
    if (rate <= 0) return;
    requestedRate.store(rate, std::memory_order_relaxed);
    appliedRate = rate;
    for (AudioBuild* build : {installed, offered.load(std::memory_order_acquire)}) {
        if (build == nullptr) continue;
        // A build already at this rate keeps its effects as they are, but its coefficients are
        // converted again either way.
        if (build->sampleRate != rate) {
            for (EffectBase* effect : build->effects) effect->setSampleRate(static_cast<float>(rate));
            build->sampleRate = rate;
        }
        convertCoefficients(*build);
    }
}

// --- Any thread ---

void ScriptAudioEngine::requestSampleRate(int32_t rate) {
    // A rate of 0 or less would turn the time and every coefficient into infinities: the last valid stays.
    if (rate > 0) requestedRate.store(rate, std::memory_order_relaxed);
}

void ScriptAudioEngine::requestTransportReset() {
    // applyRequests exchanges the flag back to false, so several requests before one block
    // collapse into a single reset.
    transportResetRequested.store(true, std::memory_order_relaxed);
}

// --- Audio thread ---

int32_t ScriptAudioEngine::framesPerUpdate() const {
    // With no build installed, 64 frames are used. The clamp keeps every block within the engine's
    // block buffers.
    const int32_t frames = installed != nullptr ? installed->framesPerUpdate : 64;
    return std::clamp(frames, 1, kBlockCapacity);
}

bool ScriptAudioEngine::installOffered() {
    if (offered.load(std::memory_order_acquire) == nullptr) return false;
    // The replaced build needs a free slot to go back through; the GUI side empties it on every tick.
    if (retired.load(std::memory_order_acquire) != nullptr) return false;
    // The exchange takes whatever sits in the slot at that moment, so the null test is repeated.
    AudioBuild* build = offered.exchange(nullptr, std::memory_order_acq_rel);
    if (build == nullptr) return false;
    // The previous build, which may be null, goes to the retired slot for the GUI to take and
    // dispose of.
    retired.store(installed, std::memory_order_release);
    installed = build;
    values.setEditors(&build->editors);

    appliedRate = requestedRate.load(std::memory_order_relaxed);
    const float rate = static_cast<float>(appliedRate);
    // Sized on the GUI side already, unless the host changed the rate while processing since.
    const bool resize = build->sampleRate != appliedRate;
    build->sampleRate = appliedRate;
    // Bindings that read an editor or a script variable are evaluated on the first block.
    for (size_t e = 0; e < build->editors.size(); ++e)
        build->editorLastSeen[e] = parameterEditorValue(build->editors[e]) + 0.0001f;
    // Only variables within both the build's count and the engine's table are read.
    for (int32_t v = 0; v < build->scriptVariableCount && v < variableCount; ++v)
        build->scriptVariableLastSeen[static_cast<size_t>(v)] = loadShared(&variables[v]) + 0.001f;
    for (int32_t k = 0; k < build->effectCount(); ++k) {
        // Clearing the flags keeps a stale transparent mark from resetting an effect later.
        // resetEffects below resets every effect of the new build before its first block.
        build->transparent[static_cast<size_t>(k)] = 0;
        if (resize) build->effects[static_cast<size_t>(k)]->setSampleRate(rate);
    }
    convertCoefficients(*build);
    // The targets start from the values the rebuild computed. Graphics-rate targets belong to the GUI side,
    // which set them already.
    for (int32_t i = 0; i < build->bindingCount(); ++i) {
        if (!build->graphicsRate[static_cast<size_t>(i)] && build->targets[static_cast<size_t>(i)] != nullptr)
            storeShared(build->targets[static_cast<size_t>(i)], build->newValues[static_cast<size_t>(i)]);
    }
    resetEffects();
    return true;
}

void ScriptAudioEngine::convertCoefficients(AudioBuild& build) {
    const float rate = static_cast<float>(appliedRate);
    for (int32_t i = 0; i < build.bindingCount(); ++i) {
        const auto b = static_cast<size_t>(i);
        // Graphics-rate bindings convert with the build's frame rate; all the others convert with
        // the audio rate.
        build.coefficients[b] =
            convertSmoothingCoefficient(build.smoothing[b], build.graphicsRate[b] ? build.frameRate : rate);
    }
}

void ScriptAudioEngine::applyRequests() {
    const int32_t rate = requestedRate.load(std::memory_order_relaxed);
    // The rate changes only on a new request, and then every installed effect is re-rated and the
    // coefficients are converted again.
    if (rate != appliedRate) {
        appliedRate = rate;
        if (installed != nullptr) {
            for (EffectBase* effect : installed->effects) effect->setSampleRate(static_cast<float>(rate));
            installed->sampleRate = rate;
            convertCoefficients(*installed);
        }
    }
    if (transportResetRequested.exchange(false, std::memory_order_relaxed)) {
        // The bindings are settled before the reset, so the effects restart with their fields
        // already on the expression values.
        settleBindings();
        resetEffects();
    }
}

void ScriptAudioEngine::resetEffects() {
    if (installed == nullptr) return;
    for (EffectBase* effect : installed->effects) effect->reset();
}

void ScriptAudioEngine::settleBindings() {
    AudioBuild* build = installed;
    if (build == nullptr) return;
    // Dynamic audio-rate targets jump straight to their values without smoothing. Passes repeat
    // until one changes no target, with kMaxSettlePasses as the upper bound.
    for (int32_t pass = 0; pass < kMaxSettlePasses; ++pass) {
        bool changed = false;
        for (int32_t i = 0; i < build->bindingCount(); ++i) {
            const auto b = static_cast<size_t>(i);
            if (build->graphicsRate[b] || !build->dynamic[b] || build->targets[b] == nullptr) continue;
            const float v = evaluateExpression(workspace, build->programs[b], values);
            build->newValues[b] = v;
            const float x = loadShared(build->targets[b]);
            // Both comparisons are false when either value is NaN, so a NaN result never counts as
            // a change and cannot keep the passes going.
            if (x < v || x > v) changed = true;
            storeShared(build->targets[b], v);
        }
        if (!changed) break;
    }
}

void ScriptAudioEngine::markDirtyBindings(AudioBuild& build) {
    auto markAll = [&build](const std::vector<int32_t>& dependents) {
        for (int32_t i : dependents) build.dirty[static_cast<size_t>(i)] = 1;
    };
    // Sizes and pointers held locally: the byte stores of markAll could alias any vector's fields, which
    // would make the compiler reload them for each of the dozen variables of every block.
    float* const* pointers = audioVariables.data();
    // These pointers are read once, so the loop below works on raw arrays.
    float* lastSeen = audioVariableLastSeen.data();
    const size_t count = std::min(audioVariables.size(), audioVariableLastSeen.size());
    const size_t withDependents = build.audioVariableDependents.size();
    for (size_t a = 0; a < count; ++a) {
        if (pointers[a] == nullptr) continue;
        const float value = loadShared(pointers[a]);
        // The comparison is an exact float compare: a variable written again with the same value
        // marks nothing.
        if (value == lastSeen[a]) continue;
        lastSeen[a] = value;
        // A variable beyond the build's dependents list only updates its last-seen value.
        if (a < withDependents) markAll(build.audioVariableDependents[a]);
    }
    for (int32_t v = 0; v < build.scriptVariableCount && v < variableCount; ++v) {
        const auto s = static_cast<size_t>(v);
        const float value = loadShared(&variables[v]);
        if (value == build.scriptVariableLastSeen[s]) continue;
        build.scriptVariableLastSeen[s] = value;
        markAll(build.scriptVariableDependents[s]);
    }
    for (size_t e = 0; e < build.editors.size(); ++e) {
        const float value = parameterEditorValue(build.editors[e]);
        if (value == build.editorLastSeen[e]) continue;
        build.editorLastSeen[e] = value;
        markAll(build.editorDependents[e]);
    }
}

void ScriptAudioEngine::evaluateDirtyBindings(AudioBuild& build) {
    for (int32_t i = 0; i < build.bindingCount(); ++i) {
        const auto b = static_cast<size_t>(i);
        // Only dirty audio-rate bindings are evaluated here. Graphics-rate results stay as the GUI
        // side left them.
        if (build.dirty[b] && !build.graphicsRate[b])
            build.newValues[b] = evaluateExpression(workspace, build.programs[b], values);
    }
}

void ScriptAudioEngine::collectMovingBindings(AudioBuild& build) {
    // The moving list is rebuilt on every block from the current targets.
    build.movingCount = 0;
    for (int32_t i = 0; i < build.bindingCount(); ++i) {
        const auto b = static_cast<size_t>(i);
        float* target = build.targets[b];
        if (build.graphicsRate[b] || target == nullptr) continue;
        const float x = loadShared(target);
        const float v = build.newValues[b];
        // A target already on its value, or a NaN result (v != v), is left out, so a NaN
        // expression leaves its target where it was.
        if (x == v || v != v) continue;
        if (x != x) {
            // A target that once took a NaN could never move towards anything again: it takes the value.
            storeShared(target, v);
            continue;
        }
        const float c = build.coefficients[b];
        // When one smoothing step can no longer change x in float, the target takes v directly.
        // For example, with x 1.0, v the next float above 1.0 and c 0.999, the step rounds back to
        // 1.0. The binding still joins the moving list for this block.
        if (c >= 0.0f && c != 1.0f && (1.0f - c) * v + c * x == x) storeShared(target, v);
        build.moving[static_cast<size_t>(build.movingCount++)] = i;
    }
}

void ScriptAudioEngine::smoothUnownedBindings(AudioBuild& build, int32_t frames) {
    const int32_t effectCount = build.effectCount();
    for (int32_t m = 0; m < build.movingCount; ++m) {
        const auto b = static_cast<size_t>(build.moving[static_cast<size_t>(m)]);
        const int32_t owner = build.owningEffects[b];
        // Bindings owned by an effect are smoothed per sample in runEffectPerSample. Unowned ones,
        // such as an owner of -1, take one step covering the whole block.
        if (owner >= 0 && owner < effectCount) continue;
        float* target = build.targets[b];
        storeShared(target, smoothingStep(loadShared(target), build.newValues[b], build.coefficients[b],
                                          static_cast<float>(frames)));
    }
}

void ScriptAudioEngine::runEffect(AudioBuild& build, int32_t k, int32_t frames) {
    const auto e = static_cast<size_t>(k);
    const int32_t path = build.paths[e];
    float* left = pathLeft[path];
    float* right = pathRight[path];
    const float threshold = build.silenceThresholds[e];
    const bool parallel = path != kSumPath;

    // The moving bindings that this effect owns are collected here; they decide between block and
    // per-sample processing.
    build.ownedCount = 0;
    for (int32_t m = 0; m < build.movingCount; ++m) {
        const int32_t i = build.moving[static_cast<size_t>(m)];
        if (build.owningEffects[static_cast<size_t>(i)] == k)
            build.owned[static_cast<size_t>(build.ownedCount++)] = i;
    }

    // The previous effect's output test on this path may have answered for this threshold already.
    const bool silentIn = (parallel && pathSilent[path]) ||
                          (loudAbove[path] != threshold && isSilentBlock(left, right, frames, threshold));
    // loudAbove keeps the threshold at which the path was last found loud, so the next effect with
    // the same threshold can skip its input test. On paths 0 to 5, a silent output from the
    // previous effect also answers for this effect's input.
    loudAbove[path] = silentIn ? kUnknownLevel : threshold;
    if (silentIn) {
        addSamples(build.silentInput[e], frames);
    } else {
        // Any loud input block restarts the silence count and wakes the effect.
        build.silentInput[e] = 0;
        build.idle[e] = 0;
    }
    if (parallel) pathSilent[path] = silentIn;
    if (build.idle[e]) {
        // skipped counts the frames an idle effect missed, so its next per-sample step can catch
        // its targets up.
        build.skipped[e] += frames;
        return;
    }

    // Block processing runs only when no owned binding moves during the block.
    if (blockSteps && build.ownedCount == 0)
        runEffectBlock(build, k, left, right, frames);
    else
        runEffectPerSample(build, k, left, right, frames);

    const bool silentOut = isSilentBlock(left, right, frames, threshold);
    loudAbove[path] = silentOut ? kUnknownLevel : threshold;
    if (!silentOut) {
        build.silentOutput[e] = 0;
        build.idle[e] = 0;
        if (parallel) pathSilent[path] = false;
        return;
    }
    addSamples(build.silentOutput[e], frames);
    if (parallel) pathSilent[path] = true;
    const int32_t tail = build.tailLengths[e];
    // An effect goes idle only when both its input and its output have stayed silent for at least
    // its tail. The counts are then held at the tail length.
    if (build.silentInput[e] >= tail && build.silentOutput[e] >= tail) {
        build.idle[e] = 1;
        build.silentInput[e] = tail;
        build.silentOutput[e] = tail;
    }
}

void ScriptAudioEngine::runEffectPerSample(AudioBuild& build, int32_t k, float* left, float* right,
                                           int32_t frames) {
    const auto e = static_cast<size_t>(k);
    EffectBase* effect = build.effects[e];
    for (int32_t j = 0; j < frames; ++j) {
        // After an idle stretch, the first sample takes skipped + 1 steps at once. For example,
        // 256 skipped frames give 257 steps, which puts the target where continuous smoothing
        // would have left it.
        const auto steps = static_cast<float>(build.skipped[e] + 1);
        build.skipped[e] = 0;
        bool moving = false;
        for (int32_t o = 0; o < build.ownedCount; ++o) {
            const auto b = static_cast<size_t>(build.owned[static_cast<size_t>(o)]);
            float* target = build.targets[b];
            const float x =
                smoothingStep(loadShared(target), build.newValues[b], build.coefficients[b], steps);
            storeShared(target, x);
            moving = moving || x != build.newValues[b];
        }
        // A transparent effect is not processed and the sample passes through unchanged. The flag
        // makes the effect reset before it next processes.
        if (effect->isTransparent()) {
            build.transparent[e] = 1;
        } else {
            if (build.transparent[e]) {
                effect->reset();
                build.transparent[e] = 0;
            }
            effect->processSample(&left[j], &right[j], left[j], right[j]);
        }
        // A target on its new value takes no further steps: the fields rest for the rest of the block.
        if (!moving && blockSteps && j + 1 < frames) {
            runEffectBlock(build, k, left + j + 1, right + j + 1, frames - j - 1);
            return;
        }
    }
}

// With no owned binding moving, the fields cannot change inside the block: the transparency asked once
// holds until processing changes the effect's state, which the block step watches itself.
void ScriptAudioEngine::runEffectBlock(AudioBuild& build, int32_t k, float* left, float* right,
                                       int32_t frames) {
    const auto e = static_cast<size_t>(k);
    EffectBase* effect = build.effects[e];
    build.skipped[e] = 0;
    if (effect->isTransparent()) {
        build.transparent[e] = 1;
        return;
    }
    if (build.transparent[e]) {
        effect->reset();
        build.transparent[e] = 0;
    }
    // Fewer processed frames than requested means the effect turned transparent within the block,
    // so it is flagged for a reset before it next runs.
    if (effect->processUntilTransparent(left, right, frames) < frames) build.transparent[e] = 1;
}

void ScriptAudioEngine::process(const Call& call) {
    // The offset added to the dry input alternates in sign from one call to the next.
    antiDenormal = -antiDenormal;
    const float rate = static_cast<float>(appliedRate);
    if (meterRate != appliedRate) {
        meterRate = appliedRate;
        // The factors are recomputed only when the rate changes, keeping the fall per second
        // fixed. For example, at 88200 the slow factor is 0.9999^0.5 per sample, which falls as
        // far in one second as 0.9999 does at 44100.
        slowMeterFactor = ::powf(0.9999f, 44100.0f / rate);
        fastMeterFactor = ::powf(0.99f, 44100.0f / rate);
    }
    if (installed != nullptr) {
        for (int32_t k = 0; k < installed->effectCount(); ++k) {
            const auto e = static_cast<size_t>(k);
            // Tail lengths are recomputed on every call from the tail times. For example, 2 s at
            // 48000 gives 96000 samples.
            installed->tailLengths[e] = samplesFor(rate, installed->tailTimes[e]);
        }
    }
    const int32_t blockFrames = framesPerUpdate();
    // For example, 300 frames with 64 frames per update run as four blocks of 64 and one of 44.
    for (int32_t start = 0; start < call.frames; start += blockFrames)
        processBlock(call, start, std::min(blockFrames, call.frames - start));
}

// The sum of the used paths 0 to 5 into sumLeft and sumRight. The first one is added to zero rather than
// copied, so a -0 sample comes out as +0, as in a sum.
void ScriptAudioEngine::sumPaths(const AudioBuild* build, float* sumLeft, float* sumRight, int32_t n) {
    bool first = true;
    for (int32_t p = 0; build != nullptr && p < kSumPath; ++p) {
        if (!build->pathUsed[static_cast<size_t>(p)]) continue;
        if (first) {
            addToZero(sumLeft, pathLeft[p], n);
            addToZero(sumRight, pathRight[p], n);
        } else {
            addInto(sumLeft, pathLeft[p], n);
            addInto(sumRight, pathRight[p], n);
        }
        first = false;
    }
    // When no path is in use, or there is no build, the sum is silence.
    if (first) {
        std::memset(sumLeft, 0, static_cast<size_t>(n) * sizeof(float));
        std::memset(sumRight, 0, static_cast<size_t>(n) * sizeof(float));
    }
}

void ScriptAudioEngine::processBlock(const Call& call, int32_t start, int32_t n) {
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    const float offset = antiDenormal;
    const float* inL = call.inL + start;
    const float* inR = call.inR + start;
    // The dry buffers also feed the input meters and the oscilloscope.
    addOffset(dryLeft, inL, offset, n);
    addOffset(dryRight, inR, offset, n);

    AudioBuild* build = installed;
    if (build != nullptr) {
        // Only paths with effects reach the sum; the others need no copy.
        std::fill(std::begin(loudAbove), std::end(loudAbove), kUnknownLevel);
        for (int32_t p = 0; p < kSumPath; ++p) {
            // The path silence flags are cleared for every path, used or not, at the start of each
            // block.
            pathSilent[p] = false;
            if (!build->pathUsed[static_cast<size_t>(p)]) continue;
            std::memcpy(pathLeft[p], dryLeft, bytes);
            std::memcpy(pathRight[p], dryRight, bytes);
        }
        // Dirty flags live for one block only: they are cleared, then set again from the inputs
        // that changed.
        std::fill(build->dirty.begin(), build->dirty.end(), uint8_t{0});
        markDirtyBindings(*build);
        evaluateDirtyBindings(*build);
        collectMovingBindings(*build);
        // Paths 0 to 5 in parallel, their sum into path 6, then path 6.
        smoothUnownedBindings(*build, n);
        for (int32_t k = 0; k < build->effectCount(); ++k) {
            if (build->paths[static_cast<size_t>(k)] != kSumPath) runEffect(*build, k, n);
        }
    }
    float* outL = call.outL + start;
    float* outR = call.outR + start;
    const bool sumPathUsed = build != nullptr && build->pathUsed[kSumPath];
    if (call.copyOut && !sumPathUsed && call.outL != call.outR) {
        // Nothing runs on the sum: it goes straight to the outputs (unless a host hands one buffer for both).
        sumPaths(build, outL, outR, n);
    } else {
        float* sumLeft = pathLeft[kSumPath];
        float* sumRight = pathRight[kSumPath];
        sumPaths(build, sumLeft, sumRight, n);
        // The sum holds new content, so no earlier loudness result on the sum path applies to it.
        loudAbove[kSumPath] = kUnknownLevel;
        for (int32_t k = 0; sumPathUsed && k < build->effectCount(); ++k) {
            if (build->paths[static_cast<size_t>(k)] == kSumPath) runEffect(*build, k, n);
        }
        if (call.copyOut) {
            std::memcpy(outL, sumLeft, bytes);
            std::memcpy(outR, sumRight, bytes);
        } else {
            // Without copyOut, the result is added to what the host buffers already hold instead
            // of replacing it.
            addInto(outL, sumLeft, n);
            addInto(outR, sumRight, n);
        }
    }
    // Nothing reads the input level between the effects and here: both meters run in one pass.
    meters.run(dryLeft, dryRight, outL, outR, n, slowMeterFactor, fastMeterFactor);
    // Each published level is the larger of the two channel meters.
    storeShared(&inputLevel,
                std::max(meters.levels[PeakMeters::inputLeft], meters.levels[PeakMeters::inputRight]));
    storeShared(&outputLevel,
                std::max(meters.levels[PeakMeters::outputLeft], meters.levels[PeakMeters::outputRight]));

    if (call.captureScope) {
        if (call.windowOpen) {
            for (int32_t j = 0; j < n; ++j) oscilloscope.write(dryLeft[j], dryRight[j], outL[j], outR[j]);
        } else if (!oscilloscope.cleared) {
            oscilloscope.clear();
        }
    }

    sampleCounter += static_cast<uint64_t>(n);
    const double rate = static_cast<double>(appliedRate);
    // For example, 96000 samples counted at 48000 give 2.0 s. The 64-bit counter keeps time exact
    // over long sessions.
    storeShared(&timeSeconds, static_cast<float>(static_cast<double>(sampleCounter) / rate));
    if (call.songPosition != nullptr) {
        // The position advances by tempo/60 beats per second over n/rate seconds. For example, a
        // tempo of 120, 64 frames and a rate of 48000 add about 0.00267 beats.
        const double position = static_cast<double>(loadShared(call.songPosition)) +
                                static_cast<double>(call.tempo) / 60.0 * static_cast<double>(n) / rate;
        storeShared(call.songPosition, static_cast<float>(position));
    }
}

} // namespace TESK
