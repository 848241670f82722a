#pragma once

#include "engine/script/ExpressionProgram.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TESK {

class EffectBase;
class ParameterEditorInterface;

// One build of a script as the audio thread runs it: the effects with their paths and idle state, the
// expression bindings with their compiled programs and per-block state, the dependency lists that decide
// which bindings a changed value makes dirty, and the parameter editors whose values the bindings read.
//
// Prepared complete on the GUI thread (every list sized there, so the audio thread never allocates),
// handed to the audio thread, and after that touched by the audio thread only, until it hands the build
// back and the GUI thread releases it. It keeps one reference on each effect and editor it lists, taken by
// retainObjects and given back by releaseObjects, so objects the GUI side let go live on while the audio
// side may still run them.
class AudioBuild {
public:
    static constexpr int32_t kPathCount = 7;

    // Sizes every per-binding and per-effect list for the counts, all entries cleared; every effect idle.
    void resize(int32_t bindingCount, int32_t effectCount, int32_t editorCount, int32_t variableCount,
                int32_t audioVariableCount);
    // GUI thread, lock true.
    void retainObjects();
    void releaseObjects();

    int32_t bindingCount() const { return static_cast<int32_t>(targets.size()); }
    int32_t effectCount() const { return static_cast<int32_t>(effects.size()); }

    // --- Bindings, index-aligned ---
    std::vector<ExpressionProgram> programs;
    std::vector<float*> targets;
    std::vector<float> smoothing;    // as the script gave it
    std::vector<float> coefficients; // converted for the rate the binding runs at
    std::vector<uint8_t> graphicsRate;
    std::vector<uint8_t> dynamic; // reads a parameter, audio variable or script variable
    std::vector<uint8_t> dirty;
    std::vector<int32_t> owningEffects; // -1: none
    std::vector<float> newValues;       // the last evaluated values
    // Audio-rate bindings whose target has not reached its new value, rebuilt every block; the part of it
    // one effect owns. Counted in movingCount and ownedCount, capacity one entry per binding.
    std::vector<int32_t> moving;
    int32_t movingCount = 0;
    std::vector<int32_t> owned;
    int32_t ownedCount = 0;

    // --- Dependencies: for each editor, audio variable and script variable, the bindings reading it ---
    std::vector<std::vector<int32_t>> editorDependents;
    std::vector<std::vector<int32_t>> audioVariableDependents;
    std::vector<std::vector<int32_t>> scriptVariableDependents;

    // --- Parameter editors and script variables, with the values last seen by the audio side ---
    std::vector<ParameterEditorInterface*> editors;
    std::vector<float> editorLastSeen;
    int32_t scriptVariableCount = 0;
    std::vector<float> scriptVariableLastSeen;

    // --- Effects, index-aligned ---
    std::vector<EffectBase*> effects;
    std::vector<int32_t> paths; // 0 to 6
    std::vector<uint8_t> transparent;
    std::vector<float> silenceThresholds;
    std::vector<float> tailTimes;      // seconds
    std::vector<int32_t> tailLengths;  // samples
    std::vector<int32_t> silentInput;  // samples
    std::vector<int32_t> silentOutput; // samples
    std::vector<uint8_t> idle;
    std::vector<int64_t> skipped; // samples the idle effect was not called for
    // Paths with at least one effect.
    std::array<bool, kPathCount> pathUsed{};

    // The rate the effects are sized for (Hz): the GUI side sizes them before it offers the build, so the
    // audio side sizes them again only for a rate the host changed while processing.
    int32_t sampleRate = 0;
    int32_t framesPerUpdate = 64;
    // The GUI's frame rate when the build was made: graphics-rate coefficients are converted for it.
    float frameRate = 60.0f;
};

} // namespace TESK
