/*
 * Filters a name one character at a time, dropping path separators, control characters and any
 * dots that come before the first kept character.
 */
#include "core/os/SafeFileName.h"

#include <string>

namespace TESK {

TextHolder safeFileName(const TextHolder& name) {
    std::string kept;
    for (char character : name.view()) {
        const unsigned char code = static_cast<unsigned char>(character);
        if (character == '/' || character == '\\' || code < 0x20 || code == 0x7F) continue;
        // Only leading dots are dropped: "..x.y" becomes "x.y", and ".." becomes empty.
        if (character == '.' && kept.empty()) continue;
        kept.push_back(character);
    }
    return TextHolder(kept.c_str());
}

} // namespace TESK
