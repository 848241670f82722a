#pragma once

#include "core/text/TextHolder.h"

#include <array>
#include <cstdint>

namespace TESK {

// The MD5 message digest of RFC 1321, carried as the engine's own small module: names become parameter
// indices and file type tags through it (nameHash), and a state container accepts blobs under the hex digest
// of its name. Not for security. Any thread; a context is used by one thread at a time; no allocation
// except for the returned texts.

struct MD5Context {
    uint32_t state[4];
    uint32_t bitCount[2]; // message length in bits: low word, high word
    uint8_t input[64];    // bytes not yet transformed
};

using MD5Digest = std::array<uint8_t, 16>;

void md5Init(MD5Context& context);
void md5Update(MD5Context& context, const void* bytes, uint32_t length);
// Writes the 16 digest bytes in RFC 1321 order and zeroes the context.
void md5Final(uint8_t digest[16], MD5Context& context);

// Digest of the characters of a C string, terminator excluded; null counts as the empty text.
MD5Digest md5Digest(const char* text);
// 32 lower-case hexadecimal digits in digest order.
TextHolder md5HexDigest(const char* text);
// The digest bytes themselves as a text, which ends at the digest's first zero byte (0 to 16 characters).
TextHolder md5DigestText(const char* text);

} // namespace TESK
