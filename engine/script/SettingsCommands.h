#pragma once

#include "engine/script/ScriptCommandTable.h"

namespace TESK {

// Registers the commands that give a plug-in its identity and steer the engine: export names, the
// "SetVSTSettings" identity, smoothing time, frames per update, effect path, interface size and scale,
// texture limits, the value-widget flags, the tooltip font, spacing and appearance, the redraw index and the
// high-resolution flag, and the commands kept only for scripts written for other targets (no effect).
void registerSettingsCommands(ScriptCommandTable& table);

} // namespace TESK
