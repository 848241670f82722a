#pragma once

#include "core/text/TextHolder.h"

namespace TESK {

// Path arithmetic of the script code. Separators are "/" and backslash, as TextHolder's path helpers see
// them; the extension is what follows the last "." of the last path component only, so a dot in a folder
// name is never taken for one. Any thread.

// "txt" for ".../name.txt"; empty when the file name holds no ".".
TextHolder scriptPathExtension(const TextHolder& path);
// The path without its extension and its ".", unchanged when the file name has none.
TextHolder scriptPathWithoutExtension(const TextHolder& path);
// The folder part without the trailing separator: "." for a bare file name, "/" for a file in the root.
TextHolder scriptPathFolder(const TextHolder& path);
// folder + "/" + relative when the relative path stays inside the folder: not empty, not absolute, no ".."
// component. Otherwise the empty text. A file argument of a script never reaches outside its folder.
TextHolder pathInsideFolder(const TextHolder& folder, const TextHolder& relative);

} // namespace TESK
