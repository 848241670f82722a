#pragma once

#include "core/text/TextHolder.h"

#include <cstddef>
#include <cstdint>

namespace TESK {

// Walks the plain (unscrambled) bytes of a script and hands out its accepted lines. A line ends at the
// first CR or LF and its text at its first NUL; the CRs, then LFs, then NULs after it are skipped, so CR LF,
// LF and the NUL LF of a converted script each end one line. Each line is trimmed; "%" lines and empty lines
// are skipped; a line that is exactly "RETURN" or "return" ends the script.
//
// Reads only the `count` bytes it is given, which must outlive it; every line advances by at least one
// byte, so any input ends in time linear in its length. A line's text is cut at 49999 characters, the rest
// of that line is still consumed. One thread.
class ScriptLineReader {
public:
    ScriptLineReader(const uint8_t* bytes, size_t count);

    // The next accepted line, trimmed; false at the end of the bytes or at "RETURN".
    bool next(TextHolder& line);

private:
    const uint8_t* bytes;
    size_t count;
    size_t position = 0;
    bool ended = false;
};

} // namespace TESK
