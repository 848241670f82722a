#pragma once

#include "core/text/TextHolder.h"
#include "engine/script/ExpressionBindingList.h"

#include <cstdint>
#include <vector>

namespace TESK {

class EffectBase;
class ParameterEditorInterface;
class Widget;

// What one run of a script produced, before it is installed: the widgets, the parameter editors with the
// names of their parameters, the effects with the effect path each joined, the expression bindings and the
// script-variable names with the binding each declaration line registered. Every run starts by clearing it;
// the engine copies it into its live build after a successful run and leaves it as it is until the next run.
//
// Holds plain pointers and no references: the objects are reference counted by the live build the engine
// copies them into. Lists in parallel (editors and names, effects and paths) have equal lengths.
// GUI thread, under the script lock; appending allocates.
class PendingBuild {
public:
    static constexpr int32_t kMaxVariables = 2048;
    // The engine's per-effect arrays hold this many.
    static constexpr int32_t kMaxEffects = 512;

    void clear();

    // Position of the first entry of that exact name, -1 when there is none.
    int32_t findVariable(const TextHolder& name) const;
    int32_t findParameter(const TextHolder& name) const;

    std::vector<Widget*> widgets;
    std::vector<ParameterEditorInterface*> parameterEditors;
    std::vector<TextHolder> parameterNames;
    std::vector<EffectBase*> effects;
    std::vector<int32_t> effectPaths; // 0 to 6

    ExpressionBindingList bindings;

    // A variable's position is its index in the engine's table of values.
    std::vector<TextHolder> variableNames;
    // For each accepted declaration line, in order, the position of the binding it registered.
    std::vector<int32_t> declarationBindings;
};

} // namespace TESK
