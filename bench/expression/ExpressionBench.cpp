#include "core/text/TextHolder.h"
#include "engine/script/ExpressionCompiler.h"
#include "engine/script/ExpressionEvaluator.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace TESK;

// Names and values the way the engine keeps them: plain arrays read through the source interface.
class BenchNames : public ExpressionNameResolver, public ExpressionValueSource {
public:
    int32_t findScriptVariable(const TextHolder& name) const override { return name == "depth" ? 0 : -1; }
    int32_t findAudioVariable(const TextHolder& name) const override { return name == "BPM" ? 0 : -1; }
    int32_t findParameter(const TextHolder& name) const override {
        if (name == "Gain") return 0;
        return name == "Mix" ? 1 : -1;
    }
    float parameterValue(int32_t index) const override { return index < 2 ? parameters[index] : 0.0f; }
    float audioVariableValue(int32_t index) const override {
        return index < 1 ? audioVariables[index] : 0.0f;
    }
    float scriptVariableValue(int32_t index) const override {
        return index < 1 ? scriptVariables[index] : 0.0f;
    }

    float parameters[2] = {-6.0f, 0.3f};
    float audioVariables[1] = {120.0f};
    float scriptVariables[1] = {0.5f};
};

ExpressionProgram compile(const char* text, const BenchNames& names) {
    ExpressionWorkspace workspace;
    compileExpression(workspace, TextHolder(text), names);
    return workspace.output;
}

void evaluateRepeatedly(benchmark::State& state, const char* text) {
    BenchNames names;
    const ExpressionProgram program = compile(text, names);
    static ExpressionWorkspace workspace; // 12 KB: the engine keeps it as a member
    for (auto _ : state) {
        names.parameters[0] += 1e-7f; // a changed input, as when a binding is re-evaluated
        benchmark::DoNotOptimize(evaluateExpression(workspace, program, names));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["words"] = static_cast<double>(program.size());
}

// About ten operations, three of them value reads: a gain binding of an effect.
void BM_ExpressionEvaluator_typicalBinding(benchmark::State& state) {
    evaluateRepeatedly(state, "fromdb(Gain) * (1 - Mix) + max(depth, 0.1) * BPM / 120");
}

// A curve over a parameter, the other common shape.
void BM_ExpressionEvaluator_parameterMapper(benchmark::State& state) {
    evaluateRepeatedly(state, "ParameterMapper(Mix, 0, 20, 0.5, 800, 1, 18000)");
}

void BM_ExpressionCompiler_typicalBinding(benchmark::State& state) {
    BenchNames names;
    ExpressionWorkspace workspace;
    const TextHolder text("fromdb(Gain) * (1 - Mix) + max(depth, 0.1) * BPM / 120");
    for (auto _ : state) {
        compileExpression(workspace, text, names);
        benchmark::DoNotOptimize(workspace.output.data());
    }
}

BENCHMARK(BM_ExpressionEvaluator_typicalBinding);
BENCHMARK(BM_ExpressionEvaluator_parameterMapper);
BENCHMARK(BM_ExpressionCompiler_typicalBinding);

} // namespace
