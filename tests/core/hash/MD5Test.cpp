/*
 * Checks MD5 against the RFC 1321 test suite through md5HexDigest, md5Digest and nameHash, where
 * nameHash must equal the first four digest bytes read as a little-endian word. Incremental
 * hashing with md5Init, md5Update and md5Final must match a one-shot digest for piece and total
 * sizes around the block and padding edges, and md5Final must clear the context. Fixed nameHash
 * values used by the file formats are listed, and md5DigestText is checked to stop at the first
 * zero byte of the digest.
 */
#include "core/hash/MD5.h"
#include "core/hash/NameHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace TESK;

namespace {

// The test suite of RFC 1321, appendix A.5.
struct Vector {
    std::string message;
    const char* hex;
};
const Vector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Two lowercase hex digits per byte, high nibble first.
std::string hexOf(const uint8_t* digest) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 16; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// The first four digest bytes, little-endian, read straight from a reference hex digest.
uint32_t littleEndianPrefix(const char* hex) {
    uint32_t value = 0;
    // Reading bytes 3 down to 0 puts byte 0 lowest: "d41d8cd9" becomes 0xD98C1DD4, the hash of the
    // empty name below.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::strtoul(std::string(hex + 2 * i, 2).c_str(), nullptr, 16);
    return value;
}

} // namespace

TEST(MD5, MatchesTheRfcTestSuite) {
    for (const auto& v : kRfcVectors) {
        SCOPED_TRACE(v.message);
        EXPECT_STREQ(md5HexDigest(v.message.c_str()).getText(), v.hex);
        EXPECT_EQ(hexOf(md5Digest(v.message.c_str()).data()), v.hex);
        EXPECT_EQ(nameHash(v.message.c_str()), littleEndianPrefix(v.hex));
    }
}

TEST(MD5, PiecewiseUpdatesEqualOneUpdate) {
    // Piece sizes chosen to straddle the 64-byte block and the 56-byte padding boundary.
    std::string message;
    for (int i = 0; i < 300; ++i) message += static_cast<char>('a' + i % 26);
    for (const uint32_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 300u}) {
        for (const uint32_t total : {55u, 56u, 64u, 119u, 120u, 300u}) {
            MD5Context context;
            md5Init(context);
            // The last piece is shortened to what remains of total, so sizes need not divide
            // evenly.
            for (uint32_t done = 0; done < total; done += piece)
                md5Update(context, message.data() + done, std::min(piece, total - done));
            uint8_t digest[16];
            md5Final(digest, context);
            EXPECT_EQ(hexOf(digest), md5HexDigest(message.substr(0, total).c_str()).getText())
                << "piece " << piece << ", total " << total;
            EXPECT_EQ(context.state[0], 0u); // zeroed after the final step
        }
    }

    // The well-known million-a digest crosses the low bit-count word many times over.
    MD5Context context;
    md5Init(context);
    const std::string thousand(1000, 'a');
    // 1000 updates of 1000 bytes hash one million 'a' characters.
    for (int i = 0; i < 1000; ++i) md5Update(context, thousand.data(), 1000);
    uint8_t digest[16];
    md5Final(digest, context);
    EXPECT_EQ(hexOf(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(NameHash, KnownNamesOfTheFileFormats) {
    EXPECT_EQ(nameHash("abc"), 0x98500190u);
    // The top bit is set, so the hash is negative as a signed 32-bit value.
    EXPECT_LT(static_cast<int32_t>(nameHash("abc")), 0);
    EXPECT_EQ(nameHash(""), 0xD98C1DD4u);
    // nullptr hashes like the empty string.
    EXPECT_EQ(nameHash(nullptr), 0xD98C1DD4u);
    const struct {
        const char* name;
        uint32_t hash;
    } names[] = {{"kSampledInstrument20110330", 0x6ED8849E},
                 {"SampleDataHolderWaveData", 0x8D379B0F},
                 {"SampleDataHolderPath", 0x74504719},
                 {"Bitmap", 0xBA74EE86},
                 {"Font", 0x94534F19}};
    for (const auto& n : names) EXPECT_EQ(nameHash(n.name), n.hash) << n.name;
    // Hashing is case-sensitive.
    EXPECT_NE(nameHash("Gain"), nameHash("gain"));
}

TEST(MD5, DigestTextEndsAtTheFirstZeroByte) {
    for (const auto& v : kRfcVectors) {
        const MD5Digest digest = md5Digest(v.message.c_str());
        size_t expected = 0;
        while (expected < 16 && digest[expected] != 0) ++expected;
        const TextHolder text = md5DigestText(v.message.c_str());
        ASSERT_EQ(static_cast<size_t>(text.getCharCount()), expected);
        EXPECT_EQ(0, std::memcmp(text.getText(), digest.data(), expected));
    }
}
