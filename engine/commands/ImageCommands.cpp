/*
 * Handles the two image lines of a script. Each line records its file argument for the resource
 * pack and drops whatever is registered under the given name. It then registers the image from the
 * file found beside the script, and falls back to the run's pack record for that file argument
 * only when the name is still unregistered. existingScriptFile turns a file argument into a
 * readable path, or an empty text when nothing may be read.
 */
#include "engine/commands/ImageCommands.h"

#include "core/os/OSApi.h"
#include "engine/script/ResourcePackCommands.h"
#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptInterpreter.h"
#include "graphics/FontRegistration.h"
#include "graphics/GraphicsAPI.h"

#include <array>
#include <vector>

namespace TESK {

namespace {

// The file a line names, when it may be read: inside the folder of a script that has one, and present.
TextHolder existingScriptFile(const ScriptInterpreter& script, const TextHolder& fileArgument) {
    OSApi* os = globalOS;
    // Without an OS layer or a script path no file is read, so an embedded script gets its images
    // from its pack alone.
    if (os == nullptr || script.getScriptPath().isEmpty()) return TextHolder();
    TextHolder path = script.resolveScriptFile(fileArgument);
    if (path.isEmpty() || !os->fileExists(path.getText())) return TextHolder();
    return path;
}

void registerBitmapLine(ScriptInterpreter& script, const std::vector<TextHolder>& a, const TextHolder&) {
    if (a.size() != 2) return;
    script.collectResourceFile(bitmapRecordType(), a[0]);
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const char* name = a[1].getText();
    // Unregistering first means a name whose file and pack record are both gone ends with nothing
    // registered, not the previous image.
    graphics->unregisterBitmap(name);
    const TextHolder path = existingScriptFile(script, a[0]);
    if (!path.isEmpty()) graphics->loadBitmapFile(path.getText(), name);
    const int32_t record = script.findResource(a[0]);
    // The hasBitmap test lets a file that loaded win over the pack; the pack record is used when
    // no file was found or loading it registered nothing.
    if (record >= 0 && !graphics->hasBitmap(name)) {
        const ResourcePack& pack = script.resourcePack();
        graphics->decodeBitmap(name, pack.data(record), pack.dataLength(record), 0);
    }
}

void registerFontLine(ScriptInterpreter& script, const std::vector<TextHolder>& a, const TextHolder&) {
    if (a.size() != 10) return;
    script.collectResourceFile(fontRecordType(), a[0]);
    GraphicsAPI* graphics = globalGraphics;
    if (graphics == nullptr) return;
    const char* name = a[1].getText();
    const char* characters = a[2].getText();
    // Glyph detection numbers in argument order (the second is read but not used).
    std::array<int32_t, 7> n{};
    for (size_t i = 0; i < n.size(); ++i) n[i] = a[3 + i].toInt();
    graphics->unregisterFont(name);
    const TextHolder path = existingScriptFile(script, a[0]);
    if (!path.isEmpty())
        registerFontFromFile(*graphics, path, name, characters, n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
    const int32_t record = script.findResource(a[0]);
    // Same precedence as for bitmaps: pack data is decoded only when the file did not register the
    // font.
    if (record >= 0 && !graphics->hasFont(name)) {
        const ResourcePack& pack = script.resourcePack();
        registerFontFromData(*graphics, name, pack.data(record), pack.dataLength(record), characters, n[0],
                             n[1], n[2], n[3], n[4], n[5], n[6]);
    }
}

} // namespace

void registerImageCommands(ScriptCommandTable& table) {
    table.setHandler("RegisterBitmap", registerBitmapLine);
    table.setHandler("RegisterFont", registerFontLine);
}

} // namespace TESK
