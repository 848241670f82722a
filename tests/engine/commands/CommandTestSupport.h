#pragma once

#include "engine/commands/ImageCommands.h"
#include "engine/commands/ShapeWidgetCommands.h"
#include "engine/script/ExpressionCompiler.h"
#include "engine/script/ExpressionEvaluator.h"
#include "engine/script/ExpressionNameResolver.h"
#include "engine/script/ExpressionValueSource.h"
#include "engine/script/ExpressionWorkspace.h"
#include "tests/engine/script/ScriptTestSupport.h"
#include "tests/support/RecordingGraphics.h"

#include <memory>
#include <string>
#include <vector>

namespace TESK::testing {

// What the engine does with a run's bindings, reduced to what these tests need: every expression compiled
// against the run's script variables and one parameter named "p" whose value the test sets, then
// evaluated in order and written into its target (twice, so values flow through variables declared
// later).
class BindingEvaluator : public ExpressionNameResolver, public ExpressionValueSource {
public:
    explicit BindingEvaluator(ScriptInterpreter& script) : script(script) {}

    void evaluate() {
        const ExpressionBindingList& bindings = script.pending.bindings;
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t i = 0; i < bindings.size(); ++i) {
                compileExpression(*workspace, bindings.texts[static_cast<size_t>(i)], *this);
                const ExpressionProgram program = workspace->output;
                *bindings.targets[static_cast<size_t>(i)] = evaluateExpression(*workspace, program, *this);
            }
        }
    }

    int32_t findScriptVariable(const TextHolder& name) const override {
        return script.pending.findVariable(name);
    }
    int32_t findAudioVariable(const TextHolder&) const override { return -1; }
    int32_t findParameter(const TextHolder& name) const override { return name == "p" ? 0 : -1; }
    float parameterValue(int32_t index) const override { return index == 0 ? parameter : 0.0f; }
    float audioVariableValue(int32_t) const override { return 0.0f; }
    float scriptVariableValue(int32_t index) const override {
        return index >= 0 && index < PendingBuild::kMaxVariables ? script.variableValues[size_t(index)]
                                                                 : 0.0f;
    }

    float parameter = 0.0f;

private:
    ScriptInterpreter& script;
    std::unique_ptr<ExpressionWorkspace> workspace = std::make_unique<ExpressionWorkspace>();
};

// An interpreter with the image and widget commands, an OS layer, a recording graphics layer and a folder
// of its own. The widgets a run leaves in the pending build are the test's: they are deleted before each
// new run and at the end, as an installed build would release them.
class CommandFixture : public ScriptFixture {
protected:
    CommandFixture() {
        registerImageCommands(script.commands());
        registerShapeWidgetCommands(script.commands());
    }
    ~CommandFixture() override { deleteWidgets(); }

    bool run(std::string_view text) {
        deleteWidgets();
        return runEmbedded(text);
    }
    bool runFile() {
        deleteWidgets();
        return script.runScript();
    }
    void deleteWidgets() {
        for (Widget* widget : script.pending.widgets) delete widget;
        script.pending.widgets.clear();
    }
    template <class T> T* widget(size_t index) {
        if (index >= script.pending.widgets.size()) return nullptr;
        return dynamic_cast<T*>(script.pending.widgets[index]);
    }

    ScopedRecordingGraphics graphics;
    BindingEvaluator bindings{script};
};

} // namespace TESK::testing
