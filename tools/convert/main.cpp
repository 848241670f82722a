// tesk-convert [--check] [--out <folder>] <script.txt>...
//
// Runs each plain script once through the engine's interpreter, which writes the scrambled copy (named after
// the script's "SetExportFilename" line when it has one, else after the script) and, when the script
// registers bitmaps or fonts that exist beside it, the resource pack: beside the script, or into the folder
// given with --out. Prints what it wrote, what the engine will make of the script (identity, host
// parameters, effect chain) and, on standard error, every line the engine would ignore or misread.
// With --check nothing is written. Exit status: 0 when every script was converted (with --check: when no
// script has a finding), 1 when one was not (has one), 2 for a wrong command line.
#include "core/os/MacOS.h"
#include "core/text/TextHolder.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"
#include "engine/script/ScriptPaths.h"
#include "tools/convert/check/ScriptChecker.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace TESK;

// Prints the summary and the findings; answers whether there was any finding.
bool explain(const char* path) {
    const ScriptChecker::Report report = ScriptChecker::check(path);
    for (const std::string& line : report.summary) std::printf("%s\n", line.c_str());
    for (const ScriptChecker::Finding& finding : report.findings) {
        if (finding.line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", path, finding.line, finding.message.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", path, finding.message.c_str());
    }
    return !report.findings.empty();
}

bool isPlainScript(const char* path) {
    return std::strlen(path) <= static_cast<size_t>(TextHolder::kMaxTextLength) &&
           scriptPathExtension(TextHolder(path)) == "txt";
}

bool convert(const char* path, const std::string& outFolder) {
    InstanceCoreRecord instance;
    ScriptInterpreter interpreter(instance);
    interpreter.setScriptPath(TextHolder(path));
    if (!outFolder.empty()) interpreter.setConversionFolder(TextHolder(outFolder.c_str()));
    if (!interpreter.runScript()) {
        std::fprintf(stderr, "tesk-convert: %s: cannot read the script, or it is empty\n", path);
        return false;
    }
    if (interpreter.lastConvertedPath().isEmpty()) {
        std::fprintf(stderr, "tesk-convert: %s: cannot write the converted script\n", path);
        return false;
    }
    std::printf("%s\n", interpreter.lastConvertedPath().getText());
    if (!interpreter.lastPackPath().isEmpty()) std::printf("%s\n", interpreter.lastPackPath().getText());
    return true;
}

int usage(bool error) {
    std::fprintf(
        error ? stderr : stdout,
        "usage: tesk-convert [--check] [--out <folder>] <script.txt>...\n"
        "Writes each plain script's scrambled copy (.tvm) and its resource pack (.bin) beside it, or\n"
        "into <folder>, and says what the engine will make of it: the plug-in's identity, host\n"
        "parameters and effect chain, and every line it would ignore or misread (by line number).\n"
        "--check  only check: write nothing; exit 1 when any script has a line the engine would\n"
        "         ignore or misread.\n");
    return error ? 2 : 0;
}

} // namespace

int main(int argc, char** argv) {
    bool checkOnly = false;
    std::string outFolder;
    std::vector<const char*> scripts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return usage(false);
        if (std::strcmp(argv[i], "--check") == 0) {
            checkOnly = true;
        } else if (std::strcmp(argv[i], "--out") == 0) {
            if (i + 1 >= argc) return usage(true);
            outFolder = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "tesk-convert: unknown option %s\n", argv[i]);
            return usage(true);
        } else {
            scripts.push_back(argv[i]);
        }
    }
    if (scripts.empty()) return usage(true);
    if (!outFolder.empty()) {
        struct stat info {};
        if (stat(outFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "tesk-convert: %s is not a folder\n", outFolder.c_str());
            return 2;
        }
    }
    bool allGood = true;
    for (const char* path : scripts) {
        if (!isPlainScript(path)) {
            std::fprintf(
                stderr, "tesk-convert: %s: only plain scripts with the extension .txt are converted\n", path);
            allGood = false;
            continue;
        }
        if (checkOnly) {
            allGood = !explain(path) && allGood;
            continue;
        }
        // The interpreter reads files, dates and locks through the OS layer, as inside a plug-in.
        globalOS = new MacOS;
        globalOS->retain(true);
        const bool converted = convert(path, outFolder);
        globalOS->release(true);
        if (converted) explain(path);
        allGood = converted && allGood;
    }
    return allGood ? 0 : 1;
}
