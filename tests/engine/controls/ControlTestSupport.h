#pragma once

#include "core/hash/NameHash.h"
#include "core/params/ParameterAddress.h"
#include "engine/script/ScriptInterpreter.h"
#include "widgets/editors/ParameterEditorInterface.h"
#include "widgets/editors/ValueWidget.h"

#include <vector>

namespace TESK::testing {

// A stand-in for the editor line, for tests of the lines that attach to the last editor:
//   "ParameterEditorInterface"(name, left, top, right, bottom)
// builds a panel over the rectangle whose X value editor covers it, with the range 0 to 10 in steps of 1
// (fine step 0.1, 2 pixels per step) starting at 5, and appends it to the run's editors and widgets the
// way the engine's own line does.
inline void registerStandInEditorLine(ScriptInterpreter& script) {
    script.commands().setHandler(
        "ParameterEditorInterface",
        [](ScriptInterpreter& s, const std::vector<TextHolder>& a, const TextHolder&) {
            if (a.size() != 5) return;
            auto* editor = new ParameterEditorInterface();
            const Rect rect(static_cast<float>(a[1].toInt()), static_cast<float>(a[2].toInt()),
                            static_cast<float>(a[3].toInt()), static_cast<float>(a[4].toInt()));
            editor->setRect(rect);
            auto* valueWidget = new ValueWidget(Rect(0, 0, rect.getWidth(), rect.getHeight()), 2, false, 0.0f,
                                                10.0f, 1.0f, 5.0f, 0.1f);
            ParameterEditorInterface::Axis& x = editor->axis(ParameterEditorInterface::kAxisX);
            x.valueWidget = valueWidget;
            x.index = nameHash(a[0].getText());
            x.kind = kNamedParameterKind;
            editor->addParameterChild(valueWidget, true);
            valueWidget->retain(true);
            editor->addReleasedObject(valueWidget);
            s.pending.parameterEditors.push_back(editor);
            s.pending.parameterNames.push_back(a[0]);
            s.pending.widgets.push_back(editor);
        });
}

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
