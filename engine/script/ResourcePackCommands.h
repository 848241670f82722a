#pragma once

#include "engine/script/ScriptCommandTable.h"

#include <cstdint>

namespace TESK {

// Record types of the resource pack: nameHash of "Bitmap" and of "Font".
uint32_t bitmapRecordType();
uint32_t fontRecordType();

// Registers the part of "RegisterBitmap" (2 arguments: file, name) and "RegisterFont" (10 arguments, the
// file first) that a converting run needs: the file the line names is added to the resource pack being
// written. The commands' registration with the graphics layer is not part of these handlers; a handler that
// replaces them must begin with the same ScriptInterpreter::collectResourceFile call.
void registerResourcePackCommands(ScriptCommandTable& table);

} // namespace TESK
