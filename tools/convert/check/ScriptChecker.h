#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// Explains a plain script (".txt") the way the engine will take it: it builds the plug-in from the script
// in this process, exactly as a host would get it, while watching each line, and reports by line number
// what the engine would silently ignore or misread: unknown keywords (with the nearest known one), keywords
// the engine does not act on, wrong argument counts, text after the argument list, expressions that do not
// parse or name nothing known, bitmap or font files that are not there, font images whose glyphs do not
// match their characters, and font or bitmap names that nothing registers before the line that uses them.
// It also summarises the plug-in: identity, host parameters and the effect chain of each path.
//
// Needs no OS or graphics layer of its own: it creates and releases both. Writes no file. One thread.
class ScriptChecker {
public:
    struct Finding {
        int32_t line; // 1-based line of the script file; 0 for the file as a whole
        std::string message;
    };
    struct Report {
        bool readable = false;
        std::vector<Finding> findings;
        std::vector<std::string> summary; // lines to print as they are
    };

    static Report check(const std::string& scriptPath);
};

} // namespace TESK
