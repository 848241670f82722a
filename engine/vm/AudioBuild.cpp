/*
 * Sizes the build's parallel lists in one pass so that index i means the same binding or effect in
 * each, and pairs a retain with a release over the effects and editors it lists.
 */
#include "engine/vm/AudioBuild.h"

#include "dsp/effects/EffectBase.h"
#include "engine/vm/ParameterEditorAccess.h"

namespace TESK {

void AudioBuild::resize(int32_t bindingCount, int32_t effectCount, int32_t editorCount, int32_t variableCount,
                        int32_t audioVariableCount) {
    const auto b = static_cast<size_t>(bindingCount);
    // assign replaces both size and content, so a reused build keeps nothing from an earlier
    // script: each binding starts with no target, no owning effect and not dirty.
    programs.assign(b, ExpressionProgram());
    targets.assign(b, nullptr);
    smoothing.assign(b, 0.0f);
    coefficients.assign(b, 0.0f);
    graphicsRate.assign(b, 0);
    dynamic.assign(b, 0);
    dirty.assign(b, 0);
    owningEffects.assign(b, -1);
    newValues.assign(b, 0.0f);
    moving.assign(b, 0);
    // The counts restart at 0 with their lists; moving and owned keep one slot per binding, so the
    // audio side fills them without growing them.
    movingCount = 0;
    owned.assign(b, 0);
    ownedCount = 0;

    editorDependents.assign(static_cast<size_t>(editorCount), {});
    audioVariableDependents.assign(static_cast<size_t>(audioVariableCount), {});
    scriptVariableDependents.assign(static_cast<size_t>(variableCount), {});
    editors.assign(static_cast<size_t>(editorCount), nullptr);
    editorLastSeen.assign(static_cast<size_t>(editorCount), 0.0f);
    scriptVariableCount = variableCount;
    scriptVariableLastSeen.assign(static_cast<size_t>(variableCount), 0.0f);

    const auto e = static_cast<size_t>(effectCount);
    effects.assign(e, nullptr);
    paths.assign(e, 0);
    transparent.assign(e, 0);
    silenceThresholds.assign(e, 0.0f);
    tailTimes.assign(e, 0.0f);
    tailLengths.assign(e, 0);
    silentInput.assign(e, 0);
    silentOutput.assign(e, 0);
    // A new effect is not called until its input carries a sample above its threshold.
    idle.assign(e, 1);
    skipped.assign(e, 0);
    pathUsed.fill(false);
}

void AudioBuild::retainObjects() {
    for (ParameterEditorInterface* editor : editors) retainParameterEditor(editor);
    // Each effect entry is dereferenced, so every effect slot must be filled before this is
    // called.
    for (EffectBase* effect : effects) effect->retain(true);
}

void AudioBuild::releaseObjects() {
    for (ParameterEditorInterface* editor : editors) releaseParameterEditor(editor);
    for (EffectBase* effect : effects) effect->release(true);
    // Clearing after the release means a second call gives nothing back twice; effectCount then
    // reads 0 until the next resize.
    editors.clear();
    effects.clear();
}

} // namespace TESK
