#pragma once

#include "core/os/FileStamp.h"
#include "core/text/TextHolder.h"
#include "engine/script/PendingBuild.h"
#include "engine/script/ResourcePack.h"
#include "engine/script/ResourcePackWriter.h"
#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptRunSettings.h"
#include "engine/script/ScriptSettings.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace TESK {

class EffectBase;

// Reads a plug-in script and runs its lines into a pending build. The plug-in instance owns one, points it
// at its script (a file, or scrambled bytes embedded in the module) and calls runScript whenever
// scriptFileChanged says so; after a run that answers true it installs `pending`.
//
// A script file whose extension is "tvm" is scrambled (ScriptKeystream); a "txt" file is plain and each run
// also converts it: its accepted lines (each + NUL + LF, scrambled as a whole) go to a ".tvm" copy beside it,
// renamed after "SetExportFilename" when the script gives one, and the image files its "RegisterBitmap" and
// "RegisterFont" lines read go to a ".bin" resource pack beside the copy. Any other extension is read plain.
// Embedded scripts are scrambled and run once.
//
// Commands are the handlers of `commands()`. The constructor registers the settings, variable and resource
// pack commands; the parts of the engine that build editors, widgets and effects register their own, and
// may add hooks that run at the start and at the end of every run.
//
// GUI thread. runScript holds OS critical section 17 (the lock under which the engine also swaps builds) for
// the whole run and needs the OS layer: without one it answers false. The embedded bytes are the caller's
// and must outlive the interpreter. Not copyable: bindings point into variableValues.
class ScriptInterpreter {
public:
    static constexpr int32_t kScriptLock = 17;
    // Longest script path (without extension) a converted copy is written for.
    static constexpr int32_t kMaxOutputPathCharacters = 2047;

    using RunHook = std::function<void(ScriptInterpreter& script)>;
    // Sees each accepted line (trimmed, comments and blank lines left out) just before it is dispatched.
    using LineObserver = std::function<void(ScriptInterpreter& script, const TextHolder& line)>;
    // The stored stamp before the first run, so that the first run always reads the file.
    static constexpr FileStamp kNeverRead{-1, 0, 0};

    // The instance receives what the commands set on it and must outlive the interpreter.
    explicit ScriptInterpreter(ScriptInstanceCore& instance);
    ScriptInterpreter(const ScriptInterpreter&) = delete;
    ScriptInterpreter& operator=(const ScriptInterpreter&) = delete;

    // A script file; it is read on the next run, whatever its date.
    void setScriptPath(const TextHolder& path);
    // Scrambled script bytes (a length above 0 makes the script embedded; the path is then not read) and
    // the resource pack that goes with them (length 0: the ".bin" beside the script path instead).
    void setEmbeddedScript(const uint8_t* script, int32_t length, const uint8_t* pack, int32_t packLength);
    const TextHolder& getScriptPath() const { return scriptPath; }
    bool isEmbedded() const { return embeddedScriptLength > 0; }
    // The folder that file arguments are relative to: the script path without its last component.
    TextHolder scriptFolder() const;

    // Embedded: true until the first run. File: whether its stamp (modification time to the nanosecond, and
    // size) differs from the last run's.
    bool scriptFileChanged() const;
    // One interpretation: false, and the pending build untouched, when the file is unchanged, unreadable
    // or empty (the next call tries again); true when the lines were run, whatever they did.
    bool runScript();

    ScriptCommandTable& commands() { return commandTable; }
    const ScriptCommandTable& commands() const { return commandTable; }
    // Hooks of every run: start hooks after the pending build was cleared and before the first line, end
    // hooks after the last line, in the order they were added.
    void addRunStartHook(RunHook hook);
    void addRunEndHook(RunHook hook);
    // Tools that explain a script watch its lines go by; the run itself is unchanged. Empty: none.
    void setLineObserver(LineObserver observer) { lineObserver = std::move(observer); }
    // Where a converting run puts its copy and pack; empty (the default) means beside the script.
    void setConversionFolder(const TextHolder& folder) { conversionFolder = folder; }

    // --- For command handlers ---

    ScriptInstanceCore& instance() { return instanceCore; }
    // Registers an expression binding on the target with the run's current smoothing and the owning effect
    // (the position the effect under construction will take, or -1). The text is trimmed, not compiled.
    // False, with one log line per run, when the build already holds the maximum number of bindings.
    bool bindExpression(float* target, const TextHolder& text, bool graphicsRate);
    // Declares a script variable, or binds one more expression to an existing one of the same name. Does
    // nothing once 2048 variables exist, or when no binding can be registered any more.
    void declareVariable(const TextHolder& name, const TextHolder& text, bool graphicsRate);
    int32_t bindingsLeft() const { return ExpressionBindingList::kMaxBindings - pending.bindings.size(); }

    // The resource pack of the run: loaded at most once per run, from the embedded pack or from the ".bin"
    // beside the script ("SetExportFilename" asks for it). Freed when the run ends.
    void loadResourcePack();
    bool isResourcePackLoaded() const { return resourcePackLoaded; }
    const ResourcePack& resourcePack() const { return loadedPack; }
    // The record for a command's file argument: the first of exactly that name, else the first named like
    // its last path component; -1 when there is none.
    int32_t findResource(const TextHolder& fileArgument) const;

    // Whether the current run writes a converted copy.
    bool isConverting() const { return conversionFile != nullptr; }
    // The file a command's file argument names: script folder + "/" + argument, or the empty text for an
    // argument that would leave the folder (absolute, or with a ".." component).
    TextHolder resolveScriptFile(const TextHolder& fileArgument) const;
    // While converting: reads the file the argument names and appends it to the pack being written under
    // the argument as written. False when not converting or when nothing could be read.
    bool collectResourceFile(uint32_t recordType, const TextHolder& fileArgument);
    const ResourcePackWriter& packBeingWritten() const { return packWriter; }

    // Where the last converting run left its copy and its pack (empty when it wrote none).
    const TextHolder& lastConvertedPath() const { return convertedPath; }
    const TextHolder& lastPackPath() const { return packPath; }

    // --- State ---

    ScriptSettings settings; // kept between runs
    ScriptRunSettings run;   // reset by every run
    PendingBuild pending;    // refilled by every run
    // Values of the script variables by index; zero at construction and never cleared, so a variable keeps
    // its value across a rebuild until its new binding is evaluated. Bindings point into it.
    std::array<float, PendingBuild::kMaxVariables> variableValues{};
    // The effect the current line is building; set and cleared by the effect commands.
    EffectBase* effectUnderConstruction = nullptr;
    // Printed in log lines ("Plug-in %d: ...").
    int32_t instanceNumber = 0;
    // The script file's stamp taken before the last run read it (date -1: never read), and whether any run
    // obtained the bytes.
    FileStamp storedFileStamp = kNeverRead;
    bool scriptLoaded = false;

private:
    struct FileCloser {
        void operator()(FILE* file) const;
    };

    void beginConversion();
    void finishConversion();
    // One log line per run when bindings are refused.
    void noteBindingOverflow();

    ScriptInstanceCore& instanceCore;
    ScriptCommandTable commandTable;
    std::vector<RunHook> runStartHooks;
    std::vector<RunHook> runEndHooks;

    TextHolder scriptPath;
    const uint8_t* embeddedScript = nullptr;
    int32_t embeddedScriptLength = 0;
    const uint8_t* embeddedPack = nullptr;
    int32_t embeddedPackLength = 0;

    // The run's private plain copy of the script.
    std::vector<uint8_t> scriptBytes;

    ResourcePack loadedPack;
    bool resourcePackLoaded = false;
    bool bindingOverflowLogged = false;

    std::unique_ptr<FILE, FileCloser> conversionFile;
    TextHolder conversionPath;         // the temporary file the copy is written to
    TextHolder conversionTarget;       // the copy's name when the script names no export
    TextHolder conversionFolder;       // as set; empty: beside the script
    TextHolder conversionOutputFolder; // the folder of the run being converted
    LineObserver lineObserver;
    std::vector<uint8_t> conversionBytes;
    ResourcePackWriter packWriter;
    TextHolder convertedPath;
    TextHolder packPath;
};

} // namespace TESK
