#pragma once

#include "engine/script/ExpressionValueSource.h"

#include <cstdint>
#include <vector>

namespace TESK {

class ParameterEditorInterface;

// Where the expressions of one thread read their values: the parameter editors of the build that thread
// runs, the instance's audio variables (through their pointers, at evaluation time) and the instance's
// script-variable table. The engine keeps one for the GUI workspace and one for the audio workspace and
// points each at its build when it changes.
//
// Reads shared floats with relaxed atomic loads; allocates, locks and logs nothing, so the audio thread may
// use it. An index outside a list answers 0.
class BuildValueSource : public ExpressionValueSource {
public:
    // variables: the script-variable table of variableCount floats. audioVariables: the pointers, which
    // must stay put for the source's lifetime (registered before evaluation starts).
    BuildValueSource(const float* variables, int32_t variableCount,
                     const std::vector<float*>& audioVariables);

    // The editor list the parameter reads go to (null: none).
    void setEditors(const std::vector<ParameterEditorInterface*>* editorList) { editors = editorList; }

    float parameterValue(int32_t index) const override;
    float audioVariableValue(int32_t index) const override;
    float scriptVariableValue(int32_t index) const override;

private:
    const float* variables;
    int32_t variableCount;
    const std::vector<float*>& audioVariables;
    const std::vector<ParameterEditorInterface*>* editors = nullptr;
};

} // namespace TESK
