// Expression texts come from a script a person edits while the plug-in runs. Compiles the bytes as a
// text and evaluates the program, then evaluates the bytes read as a program of float words: neither may
// crash, hang, read outside the workspace or ask the value source for an index it never gave out.
#include "core/text/TextHolder.h"
#include "engine/script/ExpressionCompiler.h"
#include "engine/script/ExpressionEvaluator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace TESK;

// A few names per list, some holding awkward values.
class FuzzNames : public ExpressionNameResolver, public ExpressionValueSource {
public:
    int32_t findScriptVariable(const TextHolder& name) const override { return find(name, scriptNames, 3); }
    int32_t findAudioVariable(const TextHolder& name) const override { return find(name, audioNames, 3); }
    int32_t findParameter(const TextHolder& name) const override { return find(name, parameterNames, 2); }

    float parameterValue(int32_t index) const override { return value(index, 2); }
    float audioVariableValue(int32_t index) const override { return value(index, 3); }
    float scriptVariableValue(int32_t index) const override { return value(index, 3); }

    // Programs made of raw bytes may name any index; compiled ones only the ones above.
    bool compiledProgram = true;

private:
    static int32_t find(const TextHolder& name, const char* const* names, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (name == names[i]) return i;
        return -1;
    }
    float value(int32_t index, int32_t count) const {
        if (index < 0 || (compiledProgram && index >= count)) std::abort();
        static const float values[] = {0.5f, std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity()};
        return index < count ? values[index % 3] : 0.0f;
    }
    static constexpr const char* scriptNames[3] = {"a", "min", "x"};
    static constexpr const char* audioNames[3] = {"BPM", "pi", "a"};
    static constexpr const char* parameterNames[2] = {"Gain", "Mix"};
};

void checkStack(const ExpressionWorkspace& workspace) {
    if (workspace.stackSize < 0 || workspace.stackSize >= ExpressionWorkspace::kStackCapacity) std::abort();
    if (workspace.curvePointCount < 0 || workspace.curvePointCount > ExpressionWorkspace::kMaxCurvePoints)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ExpressionWorkspace workspace;
    FuzzNames names;

    const int length = size > 60000 ? 60000 : static_cast<int>(size);
    compileExpression(workspace, TextHolder(reinterpret_cast<const char*>(data), length), names);
    if (workspace.output.size() > 2 * size) std::abort();
    // Only whole codes the compiler emits, every push followed by its operand, no parenthesis marker.
    const std::vector<float>& program = workspace.output;
    for (size_t i = 0; i < program.size(); ++i) {
        const float code = program[i];
        if (code == 0.0f || code == 38.0f || code == 39.0f || code == 40.0f) {
            if (++i >= program.size()) std::abort();
        } else if (!(code >= 2.0f && code <= 34.0f) || code == 7.0f ||
                   code != static_cast<float>(static_cast<int>(code))) {
            std::abort();
        }
    }
    evaluateExpression(workspace, workspace.output, names);
    checkStack(workspace);

    std::vector<float> words(size / sizeof(float));
    if (!words.empty()) std::memcpy(words.data(), data, words.size() * sizeof(float));
    names.compiledProgram = false;
    evaluateExpression(workspace, words, names);
    checkStack(workspace);
    return 0;
}
