// tesk-convert <script.txt>...
//
// Runs each plain script once through the engine's interpreter, which writes the scrambled copy beside it
// (named after the script's "SetExportFilename" line when it has one, else after the script) and, when the
// script registers bitmaps or fonts that exist beside it, the resource pack. Prints what it wrote. Exit
// status: 0 when every script was converted, 1 when one was not, 2 for a wrong command line.
#include "core/os/MacOS.h"
#include "core/text/TextHolder.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"
#include "engine/script/ScriptPaths.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace TESK;

bool convert(const char* path) {
    const TextHolder scriptPath(path);
    if (std::strlen(path) > static_cast<size_t>(TextHolder::kMaxTextLength) ||
        scriptPathExtension(scriptPath) != "txt") {
        std::fprintf(stderr, "tesk-convert: %s: only plain scripts with the extension .txt are converted\n",
                     path);
        return false;
    }
    InstanceCoreRecord instance;
    ScriptInterpreter interpreter(instance);
    interpreter.setScriptPath(scriptPath);
    if (!interpreter.runScript()) {
        std::fprintf(stderr, "tesk-convert: %s: cannot read the script, or it is empty\n", path);
        return false;
    }
    if (interpreter.lastConvertedPath().isEmpty()) {
        std::fprintf(stderr, "tesk-convert: %s: cannot write the converted script beside it\n", path);
        return false;
    }
    std::printf("%s\n", interpreter.lastConvertedPath().getText());
    if (!interpreter.lastPackPath().isEmpty()) std::printf("%s\n", interpreter.lastPackPath().getText());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(
            argc < 2 ? stderr : stdout,
            "usage: tesk-convert <script.txt>...\n"
            "Writes each plain script's scrambled copy (.tvm) and its resource pack (.bin) beside it.\n");
        return argc < 2 ? 2 : 0;
    }
    // The interpreter reads files, dates and locks through the OS layer, as inside a plug-in.
    globalOS = new MacOS;
    globalOS->retain(true);
    bool allConverted = true;
    for (int i = 1; i < argc; ++i) allConverted = convert(argv[i]) && allConverted;
    globalOS->release(true);
    return allConverted ? 0 : 1;
}
