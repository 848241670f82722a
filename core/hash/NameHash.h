#pragma once

#include <cstdint>

namespace TESK {

// A name as a 32-bit number: the first four bytes of the MD5 digest of its characters, read little-endian.
// Parameter indices, data keys, resource record types and instrument file tags are these numbers, so the
// result is part of every saved state and file format and must never change. Compared as an unsigned
// pattern; print it as signed where a format wants that. Any thread; one MD5 of the text per call, so
// hash names when they are registered, never per sample. Null counts as the empty text.
uint32_t nameHash(const char* text);

} // namespace TESK
