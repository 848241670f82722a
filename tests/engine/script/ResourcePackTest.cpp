/*
 * Tests the resource pack format: a writer that appends typed, named records and a reader that
 * loads a byte buffer into an indexed list. Records are also laid out here by hand, little-endian
 * field by field, so the writer's output is checked against the format rather than against the
 * reader. Further tests feed truncated, contradictory and hostile lengths to show that the reader
 * keeps only whole records and stops at the first bad one, that the first of two same-named
 * records wins lookup, and that it keeps its own copy of the input.
 */
#include "core/hash/NameHash.h"
#include "engine/script/ResourcePack.h"
#include "engine/script/ResourcePackCommands.h"
#include "engine/script/ResourcePackWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {
namespace {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// One record laid out field by field as the format describes it, independently of the writer.
std::vector<uint8_t> record(uint32_t type, const std::string& name, const std::string& data) {
    std::vector<uint8_t> out;
    put32(out, type);
    // The size counts everything after itself: 4 bytes of name length, the name and its NUL, 4
    // bytes of data length and the data; for "a.png" with "first" that is 4+5+1+4+5 = 19, which is
    // 5+5+9.
    put32(out, static_cast<uint32_t>(name.size() + data.size() + 9));
    // The name length includes the terminating NUL.
    put32(out, static_cast<uint32_t>(name.size() + 1));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string dataOf(const ResourcePack& pack, int32_t i) {
    return std::string(reinterpret_cast<const char*>(pack.data(i)), static_cast<size_t>(pack.dataLength(i)));
}

TEST(ResourcePack, TypeWordsAreTheNameHashes) {
    EXPECT_EQ(bitmapRecordType(), nameHash("Bitmap"));
    EXPECT_EQ(fontRecordType(), nameHash("Font"));
}

TEST(ResourcePack, WriterProducesTheFormatAndReadsBackByteForByte) {
    // The length is given explicitly so the embedded NUL bytes stay in the data.
    const std::string png("\x89PNG\r\n\x1a\n\0\0binary", 16);
    ResourcePackWriter writer;
    ASSERT_TRUE(writer.appendRecord(bitmapRecordType(), TextHolder("knob.png"),
                                    reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(writer.appendRecord(fontRecordType(), TextHolder("fonts/Small.bmp"),
                                    reinterpret_cast<const uint8_t*>("BM"), 2));
    // Empty data is refused, and the expected bytes below show it leaves nothing in the output.
    EXPECT_FALSE(writer.appendRecord(bitmapRecordType(), TextHolder("empty.png"),
                                     reinterpret_cast<const uint8_t*>(""), 0));

    const std::vector<uint8_t> expected = concat(
        {record(bitmapRecordType(), "knob.png", png), record(fontRecordType(), "fonts/Small.bmp", "BM")});
    EXPECT_EQ(writer.bytes(), expected);
    EXPECT_EQ(writer.recordCount(), 2);

    ResourcePack pack;
    ASSERT_TRUE(pack.load(writer.bytes().data(), writer.bytes().size()));
    ASSERT_EQ(pack.recordCount(), 2);
    EXPECT_EQ(pack.name(0), "knob.png");
    EXPECT_EQ(dataOf(pack, 0), png);
    EXPECT_EQ(pack.name(1), "fonts/Small.bmp");
    EXPECT_EQ(dataOf(pack, 1), "BM");
}

TEST(ResourcePack, FirstOfTwoRecordsOfTheSameNameWins) {
    const auto bytes =
        concat({record(1, "a.png", "first"), record(1, "a.png", "second"), record(1, "b.png", "b")});
    ResourcePack pack;
    pack.load(bytes.data(), bytes.size());
    EXPECT_EQ(pack.find(TextHolder("a.png")), 0);
    // Indices count every loaded record, duplicates included, so b.png is 2 even though lookup
    // never returns 1.
    EXPECT_EQ(pack.find(TextHolder("b.png")), 2);
    EXPECT_EQ(pack.find(TextHolder("c.png")), -1);
}

// Cutting a pack anywhere keeps exactly the records that lie wholly before the cut.
TEST(ResourcePack, TruncatedPackKeepsTheWholeRecordsBeforeTheCut) {
    const auto first = record(1, "one.png", "11111");
    const auto second = record(2, "two.png", "2222222");
    const auto bytes = concat({first, second});
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        ResourcePack pack;
        // Any non-empty input loads successfully, even one too short for a single record; only an
        // empty buffer fails.
        EXPECT_EQ(pack.load(bytes.data(), cut), cut > 0);
        // For example, a cut one byte short of the end keeps only the first record.
        const int32_t expected = cut >= bytes.size() ? 2 : cut >= first.size() ? 1 : 0;
        EXPECT_EQ(pack.recordCount(), expected) << "cut at " << cut;
        if (expected >= 1) {
            EXPECT_EQ(dataOf(pack, 0), "11111");
        }
    }
}

TEST(ResourcePack, HostileLengthsEndTheWalk) {
    struct Case {
        const char* what;
        uint32_t nameField;
        uint32_t dataLength;
    };
    const Case cases[] = {
        {"negative name length", 0xFFFFFFF0u, 3},
        {"huge name length", 0x7FFFFFFFu, 3},
        {"negative data length", 4, 0xFFFFFFFFu},
        {"data beyond the end", 4, 1000},
    };
    const auto good = record(1, "ok.png", "ok");
    for (const Case& c : cases) {
        std::vector<uint8_t> bad;
        put32(bad, 1);
        // The size field is zero; the reader does not consult it (see the next test).
        put32(bad, 0);
        // Each case corrupts one length of the middle record; the walk stops there, so the good
        // record after it is lost too and only the first survives.
        put32(bad, c.nameField);
        bad.insert(bad.end(), {'a', 'b', 'c', 0});
        put32(bad, c.dataLength);
        bad.insert(bad.end(), {'x', 'y', 'z'});
        const auto bytes = concat({good, bad, good});
        ResourcePack pack;
        pack.load(bytes.data(), bytes.size());
        EXPECT_EQ(pack.recordCount(), 1) << c.what;
    }
}

TEST(ResourcePack, NameStopsAtItsNulAndIgnoresTypeAndSize) {
    std::vector<uint8_t> bytes;
    // Type and size hold values no valid record would have, yet the record loads, so only the name
    // length, name, data length and data are parsed.
    put32(bytes, 0xDEADBEEF); // type: not read
    put32(bytes, 0xFFFFFFFF); // size: not read
    put32(bytes, 8);
    // The name length says 8, covering "a.p", its NUL and four more bytes; the name ends at the
    // NUL but the walk skips all 8 before reading the data length.
    bytes.insert(bytes.end(), {'a', '.', 'p', 0, 'z', 'z', 'z', 'z'});
    put32(bytes, 2);
    bytes.insert(bytes.end(), {'h', 'i'});
    ResourcePack pack;
    pack.load(bytes.data(), bytes.size());
    ASSERT_EQ(pack.recordCount(), 1);
    EXPECT_EQ(pack.name(0), "a.p");
    EXPECT_EQ(dataOf(pack, 0), "hi");
}

TEST(ResourcePack, KeepsItsOwnCopy) {
    auto bytes = record(1, "x.png", "data");
    ResourcePack pack;
    pack.load(bytes.data(), bytes.size());
    // Zeroing the source after loading shows the pack kept its own copy.
    std::fill(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(dataOf(pack, 0), "data");
    pack.clear();
    EXPECT_EQ(pack.recordCount(), 0);
}

} // namespace
} // namespace TESK
