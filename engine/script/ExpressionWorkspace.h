#pragma once

#include "engine/script/ExpressionProgram.h"

#include <cstdint>
#include <vector>

namespace TESK {

// Scratch state of the expression compiler and evaluator. The engine keeps one per thread: the GUI
// workspace (compiling, GUI-side evaluation) and the audio workspace (evaluation on the audio thread);
// sharing one between threads corrupts both results. Evaluation touches only the fixed arrays and the
// flags, so it never allocates; compiling fills the lists and may allocate.
// About 12 KB, mostly the fixed arrays: keep it a member, not a local of an audio callback.
class ExpressionWorkspace {
public:
    static constexpr int32_t kMaxCurvePoints = 1024;
    // Values the evaluation stack holds; a push beyond it is dropped.
    static constexpr int32_t kStackCapacity = 512;

    // "ParameterMapper" points of the last call, in the order the evaluator took them off the stack: the
    // last pair written in the text first.
    float curveX[kMaxCurvePoints] = {};
    float curveY[kMaxCurvePoints] = {};
    int32_t curvePointCount = 0;

    float stack[kStackCapacity] = {};
    int32_t stackSize = 0;

    // What the last evaluation read; together they tell whether a binding can ever change.
    bool parameterRead = false;
    bool audioVariableRead = false;
    bool scriptVariableRead = false;

    // Indices named by the last compiled text, one entry per occurrence, in text order.
    std::vector<int32_t> editorReferences;
    std::vector<int32_t> audioVariableReferences;
    std::vector<int32_t> scriptVariableReferences;

    // The compiler's operator stack, holding codes and open-parenthesis markers.
    std::vector<float> operatorStack;
    // The program of the last compilation.
    ExpressionProgram output;

    bool readAnyValue() const { return parameterRead || audioVariableRead || scriptVariableRead; }

    // The "ParameterMapper" curve over the current point table: piecewise linear through the points
    // (expected in increasing x as written), flat beyond the first and last point; the input itself when
    // the table is empty. NaN gives the first point's y. No allocation; any thread owning the workspace.
    float mapParameterCurve(float a) const;
};

} // namespace TESK
