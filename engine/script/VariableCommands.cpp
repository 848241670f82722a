/*
 * Maps the three variable keywords onto one handler factory that differs only in the rate flag it
 * passes to the interpreter's declareVariable.
 */
#include "engine/script/VariableCommands.h"

#include "engine/script/ScriptInterpreter.h"

namespace TESK {

namespace {

ScriptCommandHandler declaration(bool graphicsRate) {
    return [graphicsRate](ScriptInterpreter& script, const std::vector<TextHolder>& arguments,
                          const TextHolder&) {
        // A line with any other number of arguments is ignored without a message.
        if (arguments.size() == 2) script.declareVariable(arguments[0], arguments[1], graphicsRate);
    };
}

} // namespace

void registerVariableCommands(ScriptCommandTable& table) {
    table.setHandler("Variable", declaration(false));
    // Declared exactly as "Variable", with the graphics-rate flag false.
    table.setHandler("AudioVariable", declaration(false));
    table.setHandler("GraphicsVariable", declaration(true));
}

} // namespace TESK
