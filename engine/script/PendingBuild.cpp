/*
 * Empties every list of a pending build and answers variable and parameter lookups by scanning the
 * matching name list for the first exact match.
 */
#include "engine/script/PendingBuild.h"

namespace TESK {

namespace {

// Uses TextHolder's ==, so the match is whatever that comparison accepts. A name listed twice
// answers its first position, and an empty list answers -1.
int32_t findName(const std::vector<TextHolder>& names, const TextHolder& name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

} // namespace

void PendingBuild::clear() {
    widgets.clear();
    parameterEditors.clear();
    parameterNames.clear();
    effects.clear();
    effectPaths.clear();
    bindings.clear();
    variableNames.clear();
    declarationBindings.clear();
}

int32_t PendingBuild::findVariable(const TextHolder& name) const {
    return findName(variableNames, name);
}

int32_t PendingBuild::findParameter(const TextHolder& name) const {
    return findName(parameterNames, name);
}

} // namespace TESK
