#include "engine/vm/ParameterEditorAccess.h"

#include "widgets/editors/EditorAutomation.h"
#include "widgets/editors/ParameterEditorInterface.h"

namespace TESK {

float parameterEditorValue(ParameterEditorInterface* editor) {
    if (editor == nullptr) return 0.0f;
    // A host value reaches the audio side on the next block, before the GUI tick hands it to the editor.
    if (const EditorAutomation* automation = editor->automationParameter)
        return editor->denormalizeX(automation->getAutomatedValue());
    return editor->getValueX();
}

void retainParameterEditor(ParameterEditorInterface* editor) {
    if (editor != nullptr) editor->retain(true);
}

void releaseParameterEditor(ParameterEditorInterface* editor) {
    if (editor != nullptr) editor->release(true);
}

} // namespace TESK
