#include "engine/script/ScriptArguments.h"

namespace TESK {

namespace {

// One piece of the list: trimmed, then stripped of one enclosing pair of braces.
TextHolder argumentFrom(const char* start, int count) {
    TextHolder argument(start, count);
    argument.trim();
    const int characters = argument.getCharCount();
    const char* text = argument.getText();
    if (characters >= 2 && text[0] == '{' && text[characters - 1] == '}')
        return TextHolder(text + 1, characters - 2);
    return argument;
}

} // namespace

std::vector<TextHolder> splitArguments(const TextHolder& line) {
    std::vector<TextHolder> arguments;
    const int open = line.indexOfNth('(', 0);
    // Counting from the line's first character, as the closing search always has: a ")" before the first
    // "(" leaves the count below zero and usually means no list at all.
    const int close = line.findClosing('(', ')', 0);
    if (open < 0 || close < 0 || close <= open) return arguments;

    const char* inner = line.getText() + open + 1;
    const int innerLength = close - open - 1;
    int depth = 0;
    int pieceStart = 0;
    for (int i = 0; i < innerLength; ++i) {
        const char character = inner[i];
        if (character == ',' && depth == 0) {
            arguments.push_back(argumentFrom(inner + pieceStart, i - pieceStart));
            pieceStart = i + 1;
        } else if (character == '(' || character == '[' || character == '{') {
            ++depth;
        } else if (character == ')' || character == ']' || character == '}') {
            --depth;
        }
    }
    arguments.push_back(argumentFrom(inner + pieceStart, innerLength - pieceStart));
    return arguments;
}

} // namespace TESK
