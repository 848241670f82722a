/*
 * Computes MD5 digests in three calls: md5Init sets the starting state, md5Update buffers bytes in
 * the context and runs transform on each full 64-byte block, and md5Final pads, appends the bit
 * length and writes the digest. Between calls the context carries the four state words, a 64-bit
 * bit count split over two words, and the bytes of an unfinished block. md5Digest, md5HexDigest
 * and md5DigestText wrap the three calls for one C string.
 */
#include "core/hash/MD5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace TESK {

namespace {

// Per-step constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSineConstants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left rotations: four per round, repeated for the round's sixteen steps.
constexpr int kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t rotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

uint32_t loadLittleEndian(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
           (uint32_t(bytes[3]) << 24);
}

void storeLittleEndian(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t words[16];
    // Message words are read little-endian whatever the machine's byte order, so digests match
    // across platforms.
    for (int i = 0; i < 16; ++i) words[i] = loadLittleEndian(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t mixed;
        int wordIndex;
        // Each sixteen-step round has its own mixing function and order of message words; step 20,
        // for example, takes word (5*20+1) mod 16 = 5.
        switch (round) {
            case 0:
                mixed = (b & c) | (~b & d);
                wordIndex = step;
                break;
            case 1:
                mixed = (b & d) | (c & ~d);
                wordIndex = (5 * step + 1) % 16;
                break;
            case 2:
                mixed = b ^ c ^ d;
                wordIndex = (3 * step + 5) % 16;
                break;
            default:
                mixed = c ^ (b | ~d);
                wordIndex = (7 * step) % 16;
                break;
        }
        const uint32_t rotated =
            rotateLeft(a + mixed + words[wordIndex] + kSineConstants[step], kRotations[round][step % 4]);
        // Shifts the registers so that the next step mixes the value just produced.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // Adding the block's result to the state, rather than replacing it, chains every block into
    // the next.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void md5Init(MD5Context& context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.bitCount[0] = 0;
    context.bitCount[1] = 0;
    std::memset(context.input, 0, sizeof(context.input));
}

void md5Update(MD5Context& context, const void* bytes, uint32_t length) {
    const auto* source = static_cast<const uint8_t*>(bytes);
    // Counts the bytes already waiting in context.input, taken from the count before this call's
    // length is added.
    uint32_t held = (context.bitCount[0] >> 3) & 63;

    // length<<3 drops the top three bits of length, so length>>29 adds them to the high word, and
    // a wrap of the low word carries one more: length 0x20000000 adds 0 low and 1 high.
    const uint32_t addedBits = length << 3;
    context.bitCount[0] += addedBits;
    if (context.bitCount[0] < addedBits) ++context.bitCount[1];
    context.bitCount[1] += length >> 29;

    while (length > 0) {
        const uint32_t take = std::min<uint32_t>(64 - held, length);
        std::memcpy(context.input + held, source, take);
        held += take;
        source += take;
        length -= take;
        // A full block is transformed at once and the buffer reused, so input never holds 64 bytes
        // between calls.
        if (held == 64) {
            transform(context.state, context.input);
            held = 0;
        }
    }
}

void md5Final(uint8_t digest[16], MD5Context& context) {
    uint8_t lengthBytes[8];
    // The length is taken before padding, since the two md5Update calls below raise the count.
    storeLittleEndian(lengthBytes, context.bitCount[0]);
    storeLittleEndian(lengthBytes + 4, context.bitCount[1]);

    // Pad with 0x80 and zeros to 56 bytes modulo 64, then the length.
    static const uint8_t padding[64] = {0x80};
    const uint32_t held = (context.bitCount[0] >> 3) & 63;
    // Example: 10 held bytes get 46 padding bytes and 60 held bytes get 60, so the 8 length bytes
    // always end a block.
    const uint32_t padLength = held < 56 ? 56 - held : 120 - held;
    md5Update(context, padding, padLength);
    md5Update(context, lengthBytes, 8);

    for (int i = 0; i < 4; ++i) storeLittleEndian(digest + 4 * i, context.state[i]);
    // The context must pass through md5Init again before any further use.
    std::memset(&context, 0, sizeof(context));
}

MD5Digest md5Digest(const char* text) {
    if (text == nullptr) text = "";
    MD5Context context;
    md5Init(context);
    md5Update(context, text, static_cast<uint32_t>(std::strlen(text)));
    MD5Digest digest;
    md5Final(digest.data(), context);
    return digest;
}

TextHolder md5HexDigest(const char* text) {
    const MD5Digest digest = md5Digest(text);
    char hex[33];
    // Each call writes two digits and a terminator, the last one landing in hex[32].
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return TextHolder(hex);
}

TextHolder md5DigestText(const char* text) {
    const MD5Digest digest = md5Digest(text);
    char bytes[17];
    std::memcpy(bytes, digest.data(), 16);
    bytes[16] = 0;
    return TextHolder(bytes);
}

} // namespace TESK
