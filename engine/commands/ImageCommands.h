#pragma once

namespace TESK {

class ScriptCommandTable;

// The script commands that register the images of an editor with the process-wide graphics layer:
//
//   "RegisterBitmap"(file, name)
//   "RegisterFont"(file, name, characters, lineHeight, unused, minimumWidth, maximumWidth, spaceWidth,
//                  tabWidth, fontHeight)
//
// Each line first adds the file to the resource pack being written when the run converts a plain script,
// then forgets whatever is registered under the name, registers the file when it lies in the script's
// folder, and otherwise the record of that name in the run's resource pack. So the file beside the script
// wins over the pack, and a name whose file has gone (and that the pack does not hold) is unregistered at
// the next rebuild.
//
// File arguments are read only inside the script's folder (an absolute path or a ".." component finds no
// file); a script without a path (embedded) reads no files and takes its images from its pack alone.
// Replaces the pack-only handlers the interpreter starts with. Lines with another argument count, or run
// without a graphics layer, register nothing. GUI thread, during a run.
void registerImageCommands(ScriptCommandTable& table);

} // namespace TESK
