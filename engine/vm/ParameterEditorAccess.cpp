#include "engine/vm/ParameterEditorAccess.h"

namespace TESK {

// The editor widgets replace these bodies when they join the engine.

float parameterEditorValue(ParameterEditorInterface*) {
    return 0.0f;
}

void retainParameterEditor(ParameterEditorInterface*) {}

void releaseParameterEditor(ParameterEditorInterface*) {}

} // namespace TESK
