#pragma once

#include "engine/script/ScriptCommandTable.h"

namespace TESK {

// Registers "Variable" and "AudioVariable" (a script variable bound at audio rate) and "GraphicsVariable"
// (bound at the GUI's frame rate), each with a name and an expression.
void registerVariableCommands(ScriptCommandTable& table);

} // namespace TESK
