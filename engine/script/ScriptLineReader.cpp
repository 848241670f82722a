/*
 * Feeds a script's plain bytes to TextHolder::readLine one line at a time, moving a stored
 * position on by what each call consumed, and skips blanks and "%" lines until a RETURN line or
 * the end stops it for good.
 */
#include "engine/script/ScriptLineReader.h"

#include <climits>

namespace TESK {

ScriptLineReader::ScriptLineReader(const uint8_t* bytes, size_t count)
    : bytes(bytes), count(bytes != nullptr ? count : 0) {}

bool ScriptLineReader::next(TextHolder& line) {
    while (!ended && position < count) {
        const size_t left = count - position;
        // readLine takes an int length, so a longer remainder is offered in INT_MAX pieces over
        // later calls.
        const int window = left > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
        const int consumed = line.readLine(reinterpret_cast<const char*>(bytes + position), window);
        // A call that consumed nothing would loop forever, so it ends the script instead.
        if (consumed <= 0) break;
        position += static_cast<size_t>(consumed);

        line.trim();
        if (line == "RETURN" || line == "return") {
            ended = true;
            break;
        }
        if (line.isEmpty() || line.getText()[0] == '%') continue;
        return true;
    }
    // Once ended, every later call returns false with a cleared line.
    ended = true;
    line.clear();
    return false;
}

} // namespace TESK
