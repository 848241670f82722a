/*
 * Turns a name into a 32-bit number taken from its MD5 digest.
 */
#include "core/hash/NameHash.h"
#include "core/hash/MD5.h"

namespace TESK {

uint32_t nameHash(const char* text) {
    const MD5Digest digest = md5Digest(text);
    return uint32_t(digest[0]) | (uint32_t(digest[1]) << 8) | (uint32_t(digest[2]) << 16) |
           (uint32_t(digest[3]) << 24);
}

} // namespace TESK
