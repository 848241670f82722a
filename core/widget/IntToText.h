#pragma once

#include <cstddef>

namespace TESK {

// Prints value in decimal ("%d") into the caller's buffer of `size` bytes, cut to fit and always
// terminated when size > 0; answers 0. Any thread; allocates nothing.
int intToText(char* buffer, size_t size, int value);

} // namespace TESK
