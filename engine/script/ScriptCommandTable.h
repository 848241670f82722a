#pragma once

#include "core/text/TextHolder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace TESK {

class ScriptInterpreter;

// What one command does with an accepted line: the interpreter it writes into, the line's arguments
// (splitArguments of the line) and the line itself. A handler checks the argument count itself and does
// nothing when it is wrong; the script language reports no errors.
using ScriptCommandHandler = std::function<void(
    ScriptInterpreter& script, const std::vector<TextHolder>& arguments, const TextHolder& line)>;

// Every keyword of the script language, in the order in which a line is tested against them, and the
// handler that each part of the engine registers for its own keywords. A line selects the first keyword
// it begins with (case-sensitive prefix at position 0: "Gain1xyz(0)" is a "Gain1" line); no keyword is a
// prefix of another, so the order decides nothing today, but it is kept. A keyword without a handler, like
// a line that begins with no keyword, has no effect.
//
// The keyword list is fixed: handlers can only be attached to the keywords below, so a misspelt
// registration fails at once instead of never matching. Registration happens while the interpreter is set
// up, on its thread; matching allocates nothing, the handler call splits the arguments.
class ScriptCommandTable {
public:
    static constexpr int32_t kKeywordCount = 98;
    static const std::array<std::string_view, kKeywordCount>& keywords();

    ScriptCommandTable();

    // Attaches (or replaces) the handler of a keyword; false, and nothing changed, for a text that is not
    // a keyword of the language. An empty handler detaches.
    bool setHandler(std::string_view keyword, ScriptCommandHandler handler);
    bool hasHandler(std::string_view keyword) const;

    // Position in keywords() of the keyword the line begins with, -1 for none.
    int32_t match(const TextHolder& line) const;
    // Runs the handler of the line's keyword with the line's arguments; false when the line begins with no
    // keyword or its keyword has no handler.
    bool dispatch(ScriptInterpreter& script, const TextHolder& line) const;

private:
    static int32_t indexOf(std::string_view keyword);

    std::array<ScriptCommandHandler, kKeywordCount> handlers;
    // Keyword positions by their first byte, in test order, so a line is compared only with candidates.
    std::array<std::vector<int32_t>, 256> byFirstByte;
};

} // namespace TESK
