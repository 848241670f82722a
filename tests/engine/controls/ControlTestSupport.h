#pragma once

#include "engine/script/ScriptInterpreter.h"
#include "widgets/editors/ParameterEditorInterface.h"

#include <vector>

namespace TESK::testing {

// Keeps what a run built alive the way an installed build does (one reference per list entry) and lets
// go of it at the end of its scope.
class PendingKeeper {
public:
    explicit PendingKeeper(ScriptInterpreter& script) : script(script) {}
    ~PendingKeeper() { releaseAll(); }
    // Takes the pending widgets and editors of the last run (a run that did not happen leaves them as they
    // were: they are then kept on).
    void keep() {
        const std::vector<Widget*> newWidgets = script.pending.widgets;
        const std::vector<ParameterEditorInterface*> newEditors = script.pending.parameterEditors;
        for (Widget* widget : newWidgets) widget->retain(true);
        for (ParameterEditorInterface* editor : newEditors) editor->retain(true);
        releaseAll();
        widgets = newWidgets;
        editors = newEditors;
    }
    void releaseAll() {
        for (ParameterEditorInterface* editor : editors) editor->release(true);
        for (Widget* widget : widgets) widget->release(true);
        editors.clear();
        widgets.clear();
    }

private:
    ScriptInterpreter& script;
    std::vector<Widget*> widgets;
    std::vector<ParameterEditorInterface*> editors;
};

} // namespace TESK::testing
