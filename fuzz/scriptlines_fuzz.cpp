// A script is text a person edits while the plug-in runs, and a scrambled script may be damaged. Reads the
// bytes as a plain script (lines, arguments, keyword matching), then runs them as an embedded script through
// the interpreter with its standard commands: nothing may crash, hang or leave a build beyond its limits.
#include "core/os/MacOS.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/script/ScriptLineReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace TESK;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void readAsPlainScript(const uint8_t* data, size_t size) {
    static const ScriptCommandTable table;
    ScriptLineReader reader(data, size);
    TextHolder line;
    size_t lines = 0;
    while (reader.next(line)) {
        check(++lines <= size);
        check(!line.isEmpty() && line.getText()[0] != '%');
        const std::vector<TextHolder> arguments = splitArguments(line);
        check(arguments.size() <= static_cast<size_t>(line.getCharCount()));
        for (const TextHolder& argument : arguments) check(argument.getCharCount() <= line.getCharCount());
        const int32_t keyword = table.match(line);
        check(keyword >= -1 && keyword < ScriptCommandTable::kKeywordCount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAsPlainScript(data, size);

    // One OS layer for the whole session, as inside a host.
    static bool osReady = [] {
        globalOS = new MacOS;
        globalOS->retain(true);
        return true;
    }();
    (void)osReady;

    std::vector<uint8_t> embedded(data, data + size);
    ScriptKeystream::apply(embedded.data(), embedded.size());
    InstanceCoreRecord instance;
    ScriptInterpreter script(instance);
    script.setEmbeddedScript(embedded.data(), static_cast<int32_t>(embedded.size()), nullptr, 0);
    script.runScript();
    check(script.pending.bindings.size() <= ExpressionBindingList::kMaxBindings);
    check(script.pending.variableNames.size() <= static_cast<size_t>(PendingBuild::kMaxVariables));
    check(script.pending.declarationBindings.size() >= script.pending.variableNames.size());
    for (int32_t binding : script.pending.declarationBindings)
        check(binding >= 0 && binding < script.pending.bindings.size());
    check(script.settings.framesPerUpdate >= 1 && script.settings.framesPerUpdate <= 512);
    check(script.run.currentEffectPath >= 0 && script.run.currentEffectPath <= 6);
    for (float* target : script.pending.bindings.targets)
        check(target >= script.variableValues.data() &&
              target < script.variableValues.data() + script.variableValues.size());
    return 0;
}
