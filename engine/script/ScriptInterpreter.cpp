/*
 * Runs a plug-in script into a pending build. runScript obtains the bytes from the embedded buffer
 * or the file and resets the per-run state. It unscrambles the bytes when needed and feeds each
 * line from ScriptLineReader to the command table. For a plain ".txt" file, beginConversion opens
 * a temporary file first. While the lines run, each one is appended to conversionBytes, and the
 * command handlers add image files to packWriter through collectResourceFile. After the end hooks,
 * finishConversion scrambles the copy, renames it into place and writes the pack beside it. The
 * whole run, conversion included, happens under kScriptLock.
 */
#include "engine/script/ScriptInterpreter.h"

#include "core/os/Log.h"
#include "core/os/OSApi.h"
#include "core/os/SafeFileName.h"
#include "core/widget/OsServices.h"
#include "engine/script/ResourcePackCommands.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/script/ScriptLineReader.h"
#include "engine/script/ScriptPaths.h"
#include "engine/script/SettingsCommands.h"
#include "engine/script/VariableCommands.h"
#include "platform/os/PlatformFiles.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace TESK {

void ScriptInterpreter::FileCloser::operator()(FILE* file) const {
    if (file != nullptr) std::fclose(file);
}

// Each register call attaches handlers through setHandler. A later registration of the same
// keyword replaces an earlier one.
ScriptInterpreter::ScriptInterpreter(ScriptInstanceCore& instance) : instanceCore(instance) {
    registerSettingsCommands(commandTable);
    registerVariableCommands(commandTable);
    registerResourcePackCommands(commandTable);
}

void ScriptInterpreter::setScriptPath(const TextHolder& path) {
    scriptPath = path;
    // Clearing the embedded length makes isEmbedded false, so the next run reads this path.
    embeddedScript = nullptr;
    embeddedScriptLength = 0;
    // Another file: its stamp says nothing about the one read before.
    storedFileStamp = kNeverRead;
}

void ScriptInterpreter::setEmbeddedScript(const uint8_t* script, int32_t length, const uint8_t* pack,
                                          int32_t packLength) {
    embeddedScript = script;
    // A null pointer or a length of 0 or less leaves the script not embedded.
    embeddedScriptLength = script != nullptr && length > 0 ? length : 0;
    embeddedPack = pack;
    // A non-null pack keeps its length even when negative. loadResourcePack then loads nothing and
    // does not look for a ".bin" file either.
    embeddedPackLength = pack != nullptr ? packLength : 0;
}

TextHolder ScriptInterpreter::scriptFolder() const {
    return scriptPathFolder(scriptPath);
}

bool ScriptInterpreter::scriptFileChanged() const {
    // Embedded bytes never change, so they count as changed only until a run has taken them.
    if (isEmbedded()) return !scriptLoaded;
    OSApi* os = globalOS;
    return os != nullptr && os->getFileStamp(scriptPath) != storedFileStamp;
}

void ScriptInterpreter::addRunStartHook(RunHook hook) {
    // Empty hooks are dropped so the run loops can call each one without a test.
    if (hook) runStartHooks.push_back(std::move(hook));
}

void ScriptInterpreter::addRunEndHook(RunHook hook) {
    if (hook) runEndHooks.push_back(std::move(hook));
}

bool ScriptInterpreter::runScript() {
    OSApi* os = globalOS;
    if (os == nullptr) return false;
    ScopedOsSection lock(kScriptLock);

    const bool embedded = isEmbedded();
    // Taken before the bytes are read: a save that lands while they are read then shows as a change on the
    // next tick, rather than being stamped as read.
    FileStamp stamp;
    if (embedded) {
        scriptBytes.assign(embeddedScript, embeddedScript + embeddedScriptLength);
    } else {
        stamp = os->getFileStamp(scriptPath);
        // Returns before anything is reset, so the pending build of the last run stays intact.
        if (stamp == storedFileStamp) return false;
        const uint8_t* bytes = nullptr;
        int32_t length = 0;
        // The stamp is not stored on these early returns, so the next call reads the file again.
        if (!os->loadWholeFile(scriptPath, bytes, length)) return false;
        // An empty file must not stay registered under the path, or no later load could take the key.
        if (bytes != nullptr && length > 0) scriptBytes.assign(bytes, bytes + length);
        os->releaseWholeFile(scriptPath);
        if (bytes == nullptr || length <= 0) return false;
    }
    scriptLoaded = true;

    // The reset runs only once bytes are in hand. The stamp is stored only then, and the start
    // hooks run after it, on a cleared build.
    run.reset();
    beginConversion();
    pending.clear();
    effectUnderConstruction = nullptr;
    instanceCore.clearScriptRegistrations();
    loadedPack.clear();
    resourcePackLoaded = false;
    bindingOverflowLogged = false;
    if (!embedded) storedFileStamp = stamp;
    for (const RunHook& hook : runStartHooks) hook(*this);

    // Unscrambled once for the whole run; nothing but this private copy ever holds the plain text.
    if (embedded || scriptPathExtension(scriptPath) == "tvm")
        ScriptKeystream::apply(scriptBytes.data(), scriptBytes.size());
    ScriptLineReader reader(scriptBytes.data(), scriptBytes.size());
    TextHolder line;
    while (reader.next(line)) {
        // Each line is recorded as its characters plus NUL plus LF, so "Gain1(0)" adds 10 bytes.
        if (isConverting()) {
            const char* text = line.getText();
            conversionBytes.insert(conversionBytes.end(), text, text + line.getCharCount());
            conversionBytes.push_back(0);
            conversionBytes.push_back('\n');
        }
        if (lineObserver) lineObserver(*this, line);
        // The result is ignored: lines that match no handled keyword simply have no effect.
        commandTable.dispatch(*this, line);
    }
    // An effect command left unfinished by the last line does not stay marked after the run.
    effectUnderConstruction = nullptr;

    // End hooks still see the loaded pack and the run settings, because both are cleared only
    // after them.
    for (const RunHook& hook : runEndHooks) hook(*this);
    scriptBytes.clear();
    // The plain text is freed as soon as the lines are done, capacity included.
    scriptBytes.shrink_to_fit();
    loadedPack.clear();
    resourcePackLoaded = false;
    finishConversion();
    return true;
}

// Clearing the output paths first means lastConvertedPath and lastPackPath stay empty unless this
// run writes them.
void ScriptInterpreter::beginConversion() {
    conversionFile.reset();
    conversionBytes.clear();
    packWriter.clear();
    convertedPath.clear();
    packPath.clear();
    // Only a plain ".txt" file on disk is converted. Embedded and scrambled scripts are not.
    if (isEmbedded() || scriptPathExtension(scriptPath) != "txt") return;
    const TextHolder folder = conversionFolder.isEmpty() ? scriptFolder() : conversionFolder;
    TextHolder base = pathInsideFolder(folder, scriptPathWithoutExtension(scriptPath).fileName());
    // A longer path would have to be cut, and a cut path names some other file.
    if (base.isEmpty() || base.getCharCount() > kMaxOutputPathCharacters) return;
    TextHolder output(base);
    output.append(".tvm");
    // Keeps the copy from replacing the script it is made from.
    if (output == scriptPath) return;
    // The copy is written under a name of its own and renamed into place once it is whole: neither a file
    // of the same name that belongs to something else nor a good earlier copy is touched before then.
    std::string temporary;
    const int descriptor = createFileBeside(output.getText(), "", temporary);
    // When no temporary file can be made, the run continues without converting.
    if (descriptor < 0) return;
    conversionFile.reset(fdopen(descriptor, "wb"));
    if (conversionFile == nullptr) {
        close(descriptor);
        // The descriptor is closed directly because no FILE took it over, and the empty temporary
        // file is removed.
        std::remove(temporary.c_str());
        return;
    }
    conversionPath = TextHolder(temporary.c_str());
    conversionTarget = output;
    conversionOutputFolder = folder;
}

void ScriptInterpreter::finishConversion() {
    if (!isConverting()) return;
    // The keystream restarts at byte 0, so the whole copy forms one stream, as a later run over
    // the ".tvm" file unscrambles it.
    ScriptKeystream::apply(conversionBytes.data(), conversionBytes.size());
    // An empty buffer counts as written, since there is nothing to fail.
    const bool written =
        conversionBytes.empty() || std::fwrite(conversionBytes.data(), 1, conversionBytes.size(),
                                               conversionFile.get()) == conversionBytes.size();
    // release empties the pointer, so isConverting is false from here on. A failing close (for
    // example an unflushed write) counts as a failed copy.
    const bool closed = std::fclose(conversionFile.release()) == 0;
    conversionBytes.clear();
    conversionBytes.shrink_to_fit();
    // On failure the temporary file is removed and the collected pack is dropped, so no pack is
    // written without its copy.
    if (!written || !closed) {
        logMessage("Plug-in %d: Cannot write the converted script %s", instanceNumber,
                   conversionTarget.getText());
        std::remove(conversionPath.getText());
        packWriter.clear();
        return;
    }

    TextHolder output(conversionTarget);
    if (!run.exportFilename.isEmpty()) {
        // The export name is a file name in the output folder, never a path: separators and leading dots
        // are dropped, so a script cannot place its copy anywhere else.
        const TextHolder exportName = safeFileName(run.exportFilename);
        if (!exportName.isEmpty()) {
            TextHolder renamed = pathInsideFolder(conversionOutputFolder, exportName);
            renamed.append(".tvm");
            if (!renamed.isEmpty() && renamed != scriptPath) output = renamed;
        }
    }
    // On POSIX, rename replaces an existing file of that name in one step, so a reader sees either
    // the old copy or the new one.
    if (std::rename(conversionPath.getText(), output.getText()) != 0) {
        logMessage("Plug-in %d: Cannot write the converted script %s", instanceNumber, output.getText());
        std::remove(conversionPath.getText());
        packWriter.clear();
        return;
    }
    convertedPath = output;

    if (packWriter.recordCount() > 0) {
        // The pack takes the copy's name, so "out/My.tvm" gets "out/My.bin", the file
        // loadResourcePack later looks for.
        TextHolder pack = scriptPathWithoutExtension(output);
        pack.append(".bin");
        if (pack != output && packWriter.writeTo(pack)) packPath = pack;
    }
    // The pack is dropped whether or not it was written, so nothing carries over to the next run.
    packWriter.clear();
}

bool ScriptInterpreter::bindExpression(float* target, const TextHolder& text, bool graphicsRate) {
    // The effect under construction is not yet in pending.effects, so with two effects already
    // pending the owner is 2, the position it will take.
    const int32_t owningEffect =
        effectUnderConstruction != nullptr ? static_cast<int32_t>(pending.effects.size()) : -1;
    const float rate =
        graphicsRate ? ExpressionBindingList::kGraphicsRate : ExpressionBindingList::kAudioRate;
    if (pending.bindings.append(text.trimmed(), target, run.smoothingCoefficient, rate, owningEffect))
        return true;
    noteBindingOverflow();
    return false;
}

void ScriptInterpreter::noteBindingOverflow() {
    // The flag is cleared by every run, so each run logs at most one overflow line.
    if (bindingOverflowLogged) return;
    logMessage("Plug-in %d: Script holds more than %d expression bindings; the rest are ignored",
               instanceNumber, ExpressionBindingList::kMaxBindings);
    bindingOverflowLogged = true;
}

void ScriptInterpreter::declareVariable(const TextHolder& name, const TextHolder& text, bool graphicsRate) {
    // Past the variable limit the declaration is dropped without a log line.
    if (static_cast<int32_t>(pending.variableNames.size()) >= PendingBuild::kMaxVariables) return;
    // A declaration without its binding would leave a variable nothing ever writes.
    if (pending.bindings.isFull()) {
        noteBindingOverflow();
        return;
    }
    // Records the position the coming binding will take; isFull was just checked, so the binding
    // goes to that position.
    pending.declarationBindings.push_back(pending.bindings.size());
    int32_t index = pending.findVariable(name);
    if (index < 0) {
        index = static_cast<int32_t>(pending.variableNames.size());
        pending.variableNames.push_back(name);
    }
    // The target is a slot of a member array, which stays put because the interpreter cannot be
    // copied. A repeated name binds a second expression to the same slot.
    bindExpression(&variableValues[static_cast<size_t>(index)], text, graphicsRate);
}

void ScriptInterpreter::loadResourcePack() {
    // A failed load leaves the flag false, so a later command of the same run tries again.
    if (resourcePackLoaded) return;
    if (embeddedPackLength != 0) {
        if (embeddedPackLength > 0)
            resourcePackLoaded = loadedPack.load(embeddedPack, static_cast<size_t>(embeddedPackLength));
        return;
    }
    OSApi* os = globalOS;
    if (os == nullptr || scriptPath.isEmpty()) return;
    // A script "dir/Synth.tvm" looks for "dir/Synth.bin".
    TextHolder path = scriptPathWithoutExtension(scriptPath);
    path.append(".bin");
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!os->loadWholeFile(path, bytes, length)) return;
    if (bytes != nullptr && length > 0)
        resourcePackLoaded = loadedPack.load(bytes, static_cast<size_t>(length));
    // The file is released after load has returned, whether or not the load succeeded.
    os->releaseWholeFile(path);
}

int32_t ScriptInterpreter::findResource(const TextHolder& fileArgument) const {
    const int32_t exact = loadedPack.find(fileArgument);
    // The exact argument is tried first because collectResourceFile stores records under the
    // argument as written.
    return exact >= 0 ? exact : loadedPack.find(fileArgument.fileName());
}

TextHolder ScriptInterpreter::resolveScriptFile(const TextHolder& fileArgument) const {
    return pathInsideFolder(scriptFolder(), fileArgument);
}

bool ScriptInterpreter::collectResourceFile(uint32_t recordType, const TextHolder& fileArgument) {
    OSApi* os = globalOS;
    if (!isConverting() || os == nullptr) return false;
    const TextHolder path = resolveScriptFile(fileArgument);
    // An argument that would leave the script folder resolves to empty and is not read.
    if (path.isEmpty()) return false;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (!os->loadWholeFile(path, bytes, length)) return false;
    const bool appended =
        bytes != nullptr && length > 0 &&
        packWriter.appendRecord(recordType, fileArgument, bytes, static_cast<size_t>(length));
    // Released on every path once the file was loaded, appended or not.
    os->releaseWholeFile(path);
    return appended;
}

} // namespace TESK
