/*
 * Answers an expression's reads of parameters, audio variables and script variables from the
 * build's tables, returning 0 for any index outside a table or a missing entry.
 */
#include "engine/vm/BuildValueSource.h"

#include "engine/vm/ParameterEditorAccess.h"
#include "engine/vm/SharedFloat.h"

namespace TESK {

BuildValueSource::BuildValueSource(const float* variableTable, int32_t tableSize,
                                   const std::vector<float*>& audioVariablePointers)
    : variables(variableTable), variableCount(tableSize), audioVariables(audioVariablePointers) {}

float BuildValueSource::parameterValue(int32_t index) const {
    // While editors is null, every parameter reads 0.
    if (editors == nullptr || index < 0 || index >= static_cast<int32_t>(editors->size())) return 0.0f;
    return parameterEditorValue((*editors)[static_cast<size_t>(index)]);
}

float BuildValueSource::audioVariableValue(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(audioVariables.size())) return 0.0f;
    const float* value = audioVariables[static_cast<size_t>(index)];
    // A slot with no variable behind it reads 0; the others are read through loadShared, as the
    // script variables are.
    return value != nullptr ? loadShared(value) : 0.0f;
}

float BuildValueSource::scriptVariableValue(int32_t index) const {
    if (index < 0 || index >= variableCount) return 0.0f;
    return loadShared(&variables[index]);
}

} // namespace TESK
