#pragma once

#include "core/text/TextHolder.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace TESK {

// The font and bitmap names of a script's lines, held against what is registered when each line runs: the
// fonts of the font pack every bundle carries, and the names that earlier "RegisterFont" and "RegisterBitmap"
// lines register. The graphics layer draws nothing for a name it does not know and says nothing, so a typo
// or a registration written after its use gives an editor with holes in it.
//
// A registering line counts whether or not its image loads: a missing or unreadable image is reported on
// that line itself. One thread; allocates the names it has seen.
class ResourceNames {
public:
    ResourceNames(); // knows the font pack's fonts

    // One line the engine acts on, with the argument count it accepts, in script order. Answers one
    // sentence per name that nothing registered before the line; registers the name of a registering line.
    std::vector<std::string> take(std::string_view keyword, const std::vector<TextHolder>& arguments);

private:
    std::set<std::string> fonts, bitmaps;
};

} // namespace TESK
