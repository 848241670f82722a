#pragma once

#include "core/text/TextHolder.h"

#include <string>
#include <vector>

namespace TESK {

// Why the font of a "RegisterFont" line (its 10 arguments) would stay unregistered, read from its image file
// at `path` by the engine's own decoding and glyph detection: an image that does not decode, one without an
// alpha channel, or glyphs that do not match the characters. The engine only prints a line on standard output
// then, which a host's console may never show. Empty when the font registers.
//
// Needs the process-wide OS layer (to read the file) and graphics layer (the detection registers the font
// there when it matches). One thread; allocates the decoded image while it runs.
std::string fontImageProblem(const TextHolder& path, const std::vector<TextHolder>& arguments);

} // namespace TESK
