#include "engine/vm/ParameterEditorAccess.h"

#include "engine/instance/AutomationParameter.h"
#include "widgets/editors/ParameterEditorInterface.h"

namespace TESK {

float parameterEditorValue(ParameterEditorInterface* editor) {
    if (editor == nullptr) return 0.0f;
    // A host value reaches the audio side on the next block, before the GUI tick hands it to the editor.
    if (const AutomationParameter* automation = editor->automationParameter)
        return editor->denormalizeX(automation->getValue());
    return editor->getValueX();
}

void retainParameterEditor(ParameterEditorInterface* editor) {
    if (editor != nullptr) editor->retain(true);
}

void releaseParameterEditor(ParameterEditorInterface* editor) {
    if (editor != nullptr) editor->release(true);
}

} // namespace TESK
