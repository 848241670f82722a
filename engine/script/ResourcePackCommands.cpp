/*
 * Adds RegisterBitmap and RegisterFont handlers to a command table. Each one passes the file a
 * line names to the interpreter, tagged with its record type, which is a nameHash computed once.
 */
#include "engine/script/ResourcePackCommands.h"

#include "core/hash/NameHash.h"
#include "engine/script/ScriptInterpreter.h"

namespace TESK {

// Hashed on the first call and kept in a function-local static.
uint32_t bitmapRecordType() {
    static const uint32_t type = nameHash("Bitmap");
    return type;
}

uint32_t fontRecordType() {
    static const uint32_t type = nameHash("Font");
    return type;
}

void registerResourcePackCommands(ScriptCommandTable& table) {
    table.setHandler("RegisterBitmap", [](ScriptInterpreter& script, const std::vector<TextHolder>& arguments,
                                          const TextHolder&) {
        // Only the two-argument form collects; arguments[0] is the file.
        if (arguments.size() == 2) script.collectResourceFile(bitmapRecordType(), arguments[0]);
    });
    table.setHandler("RegisterFont", [](ScriptInterpreter& script, const std::vector<TextHolder>& arguments,
                                        const TextHolder&) {
        if (arguments.size() == 10) script.collectResourceFile(fontRecordType(), arguments[0]);
    });
}

} // namespace TESK
