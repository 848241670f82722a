#pragma once

#include "core/text/TextHolder.h"

#include <vector>

namespace TESK {

// The argument list of a script line "Keyword(a, b, {c, d})": the text between the first "(" and the ")"
// that closes it, cut at the commas outside any (), [] or {} (the three kinds nest together; quotes mean
// nothing), each piece trimmed, and one outer pair of braces taken off a piece written "{...}" (the rest is
// kept as it is, so "{ a, b }" gives " a, b "). "()" gives one empty argument; a line without "(" or
// without its closing ")" gives none, so every command rejects it by its count.
//
// Any thread; allocates the pieces. Linear in the line's length, which TextHolder caps at 49999 characters.
std::vector<TextHolder> splitArguments(const TextHolder& line);

} // namespace TESK
