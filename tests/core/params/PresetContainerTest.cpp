/*
 * Builds and parses preset chunks: a sequence of packages, each a 12-byte head of marker word, tag
 * and payload length, followed by its payload. A version package carries a 4-byte number. A state
 * package carries a save container's blob, which a root reads back with readState. writeAll sizes
 * with a null buffer and writes only when the whole chunk fits. readAll stops at the first package
 * it cannot read and answers the bytes of the packages it took.
 */
#include "core/params/PresetContainer.h"

#include "core/hash/NameHash.h"
#include "core/params/ParameterAddress.h"
#include "core/params/ParameterDistributorSaveContainer.h"
#include "tests/core/params/ParameterHolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace TESK {
namespace {

using Bytes = std::vector<uint8_t>;

class SaveRoot : public ParameterDistributorSaveContainer {
public:
    SaveRoot() : ParameterDistributorSaveContainer(Rect(), nullptr) {}
    ~SaveRoot() override { removeAllChildren(); }
};

// The null call gives the size, then the second call must write exactly that many bytes.
Bytes writeAll(const PresetContainer& packages) {
    Bytes out(packages.writeAll(nullptr, 0));
    EXPECT_EQ(packages.writeAll(out.data(), static_cast<uint32_t>(out.size())), out.size());
    return out;
}

// Reads from a heap copy of exactly the bytes given, so ASan reports any read beyond them.
uint32_t readExactly(PresetContainer& packages, const Bytes& bytes, size_t count) {
    // A count of zero passes null, since there are no bytes to copy.
    if (count == 0) return packages.readAll(nullptr, 0);
    auto copy = std::make_unique<uint8_t[]>(count);
    std::memcpy(copy.get(), bytes.data(), count);
    return packages.readAll(copy.get(), static_cast<int32_t>(count));
}

// A chunk as the plug-in instance writes it: version 52054, then the state package with the 12-byte blob of
// an empty container named "Unnamed", byte by byte.
const Bytes kInstanceChunk = {
    0x52, 0x31, 0x5D, 0xA2, 0x5D, 0x82, 0x9B, 0x41, 0x04, 0x00, 0x00, 0x00, 0x56, 0xCB,
    0x00, 0x00, 0x52, 0x31, 0x5D, 0xA2, 0xD2, 0xEA, 0x15, 0x49, 0x0C, 0x00, 0x00, 0x00,
    'U',  'n',  'n',  'a',  'm',  'e',  'd',  0x00, 0x0C, 0x00, 0x00, 0x00,
};

TEST(PresetContainer, SizesOfEmptyAndVersionOnlyContainers) {
    PresetContainer packages;
    EXPECT_EQ(packages.writeAll(nullptr, 0), 0u);
    packages.addVersion(52054);
    // Twelve head bytes plus a 4-byte version number.
    EXPECT_EQ(packages.writeAll(nullptr, 0), 16u);
    EXPECT_EQ(packages.findVersion(), 52054);
    packages.clear();
    // -2 is the answer when no version package is present.
    EXPECT_EQ(packages.findVersion(), -2);
}

TEST(PresetContainer, InstanceChunkLayoutIsExactAndReadsBack) {
    SaveRoot root;
    PresetContainer packages;
    packages.addVersion(52054);
    // The state package's payload is the container's blob at the time of writing: here the 12-byte
    // empty blob.
    packages.addSaveContainer(kStatePackageTag, root);
    EXPECT_EQ(writeAll(packages), kInstanceChunk);

    PresetContainer read;
    // 16 bytes of version package plus 12 of state head plus 12 of blob.
    EXPECT_EQ(readExactly(read, kInstanceChunk, kInstanceChunk.size()), 40u);
    ASSERT_EQ(read.getPackageCount(), 2);
    EXPECT_EQ(read.getPackages()[0].getTag(), kVersionPackageTag);
    EXPECT_EQ(read.getPackages()[0].getVersion(), 52054);
    EXPECT_EQ(read.findVersion(), 52054);
    const PresetPackage& state = read.getPackages()[1];
    EXPECT_EQ(state.getTag(), kStatePackageTag);
    EXPECT_EQ(Bytes(state.getPayload(), state.getPayload() + state.getLength()),
              Bytes(kInstanceChunk.begin() + 28, kInstanceChunk.end()));
    // A package that is not a version package has no version number, so it answers -2.
    EXPECT_EQ(state.getVersion(), -2);
    // A read chunk writes back byte for byte.
    EXPECT_EQ(writeAll(read), kInstanceChunk);
}

TEST(PresetContainer, StateRoundTripsThroughTheChunkIntoAFreshTree) {
    const uint32_t mix = nameHash("Mix");
    const uint32_t impulse = nameHash("Impulse");
    ParameterHolder savedHolder, loadedHolder;
    SaveRoot saved, loaded;
    savedHolder.holdValue(kNamedParameterKind, mix, 0.625f);
    savedHolder.holdBlock(kNamedDataKind, impulse, Bytes{1, 2, 3, 4, 5});
    loadedHolder.holdValue(kNamedParameterKind, mix, 0.0f);
    loadedHolder.holdBlock(kNamedDataKind, impulse, {});
    saved.addParameterChild(&savedHolder, true);
    loaded.addParameterChild(&loadedHolder, true);
    for (SaveRoot* root : {&saved, &loaded}) {
        root->setName("Hall");
        root->registerValue(kNamedParameterKind, mix);
        root->registerDataBlock(kNamedDataKind, impulse);
    }

    PresetContainer out;
    out.addVersion(52054);
    out.addSaveContainer(kStatePackageTag, saved);
    const Bytes chunk = writeAll(out);

    PresetContainer in;
    ASSERT_EQ(readExactly(in, chunk, chunk.size()), chunk.size());
    for (const PresetPackage& package : in.getPackages()) {
        if (package.getTag() == kStatePackageTag) {
            // Only the state package's payload goes to readState; the version package is passed
            // over.
            EXPECT_GT(loaded.readState(package.getPayload(), package.getLength()), 1);
        }
    }
    EXPECT_EQ(loadedHolder.values, savedHolder.values);
    EXPECT_EQ(loadedHolder.blocks, savedHolder.blocks);
}

TEST(PresetContainer, StatePackageIsFoundAmongForeignPackages) {
    SaveRoot root;
    PresetContainer ours;
    ours.addVersion(52054);
    ours.addSaveContainer(kStatePackageTag, root);
    const Bytes chunk = writeAll(ours);

    // A package of another format (foreign marker), then one of ours under a tag nobody knows.
    Bytes mixed = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0x05, 0x00, 0x00, 0x00, 9,    9, 9, 9,
                   9,    0x52, 0x31, 0x5D, 0xA2, 0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 0x00, 0x00, 7, 7};
    mixed.insert(mixed.end(), chunk.begin(), chunk.end());
    PresetContainer read;
    // The 17-byte package with the other marker is passed over and not counted. The count covers
    // the 14-byte unknown-tag package and the 40-byte chunk.
    EXPECT_EQ(readExactly(read, mixed, mixed.size()), 14u + 40u);
    // The unknown tag is kept as a package, ahead of the version and state packages.
    ASSERT_EQ(read.getPackageCount(), 3);
    EXPECT_EQ(read.getPackages()[0].getTag(), 0x12345678u);
    EXPECT_EQ(read.getPackages()[2].getTag(), kStatePackageTag);
    EXPECT_EQ(read.findVersion(), 52054);
}

TEST(PresetContainer, ReadingStopsAtTheFirstUnreadablePackage) {
    PresetContainer version;
    version.addVersion(7);
    const Bytes first = writeAll(version);
    struct Case {
        const char* what;
        Bytes second;
    };
    const Case cases[] = {
        {"zero length", {0x52, 0x31, 0x5D, 0xA2, 0xD2, 0xEA, 0x15, 0x49, 0, 0, 0, 0}},
        {"negative length", {0x52, 0x31, 0x5D, 0xA2, 0xD2, 0xEA, 0x15, 0x49, 0xF4, 0xFF, 0xFF, 0xFF, 1, 2}},
        {"length beyond the bytes left",
         {0x52, 0x31, 0x5D, 0xA2, 0xD2, 0xEA, 0x15, 0x49, 100, 0, 0, 0, 1, 2}},
        {"length above the reader's limit", {0x52, 0x31, 0x5D, 0xA2, 0xD2, 0xEA, 0x15, 0x49, 0, 0, 0, 4, 1}},
        {"largest length, few bytes",
         {0x52, 0x31, 0x5D, 0xA2, 0xD2, 0xEA, 0x15, 0x49, 0xFF, 0xFF, 0xFF, 3, 1}},
        {"untagged", {0x52, 0x31, 0x5D, 0xA2, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1}},
        {"marker word 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xD2, 0xEA, 0x15, 0x49, 1, 0, 0, 0, 1}},
        {"head cut off", {0x52, 0x31, 0x5D, 0xA2, 0xD2, 0xEA, 0x15, 0x49, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case appends a bad second package after a good version package and ends with
        // another good one.
        Bytes bytes = first;
        bytes.insert(bytes.end(), c.second.begin(), c.second.end());
        bytes.insert(bytes.end(), first.begin(), first.end()); // never reached
        PresetContainer read;
        // Reading stops after the first 16 bytes, so the trailing version package is not read.
        EXPECT_EQ(readExactly(read, bytes, bytes.size()), 16u);
        EXPECT_EQ(read.getPackageCount(), 1);
        EXPECT_EQ(read.findVersion(), 7);
    }
}

TEST(PresetContainer, EveryTruncationOfAChunkReadsWithinItsBytes) {
    ParameterHolder holder;
    SaveRoot root;
    holder.holdValue(kNamedParameterKind, 1, 0.5f);
    root.addParameterChild(&holder, true);
    root.registerValue(kNamedParameterKind, 1);
    PresetContainer packages;
    packages.addVersion(52054);
    packages.addSaveContainer(kStatePackageTag, root);
    const Bytes chunk = writeAll(packages);
    for (size_t count = 0; count <= chunk.size(); ++count) {
        SCOPED_TRACE(count);
        PresetContainer read;
        // Under 16 bytes not even the version package is whole. Any shorter full chunk keeps only
        // it, and only the full chunk reads entirely.
        const uint32_t expected = count < 16 ? 0u : count < chunk.size() ? 16u : static_cast<uint32_t>(count);
        EXPECT_EQ(readExactly(read, chunk, count), expected);
    }
    PresetContainer read;
    // A negative length reads nothing.
    EXPECT_EQ(read.readAll(chunk.data(), -5), 0u);
}

TEST(PresetPackage, VersionsAndUntaggedPackages) {
    PresetPackage package;
    EXPECT_EQ(package.getTag(), kNoPackageTag);
    // A new package is untagged and has no version.
    EXPECT_EQ(package.getVersion(), -2);
    package.setVersion(52054);
    EXPECT_EQ(package.getVersion(), 52054);

    // A version package whose payload is too short to hold a number.
    const Bytes shortVersion = {0x52, 0x31, 0x5D, 0xA2, 0x5D, 0x82, 0x9B, 0x41, 2, 0, 0, 0, 0x56, 0xCB};
    // The package itself reads as 14 bytes, but its 2-byte payload cannot hold a version, so the
    // version stays -2.
    EXPECT_EQ(package.read(shortVersion.data(), static_cast<int32_t>(shortVersion.size())), 14);
    EXPECT_EQ(package.getVersion(), -2);
    // One byte short of the stated payload fails and leaves the package untagged.
    EXPECT_EQ(package.read(shortVersion.data(), 13), 0);
    EXPECT_EQ(package.getTag(), kNoPackageTag);
    EXPECT_EQ(package.read(nullptr, 100), 0);

    PresetPackage first, second;
    first.setNameHashVersion(TextHolder("Product A"));
    second.setNameHashVersion(TextHolder("Product B"));
    // The version of such a package is the name's hash, read as signed.
    EXPECT_EQ(first.getVersion(), static_cast<int32_t>(nameHash("Product A")));
    EXPECT_EQ(second.getVersion(), first.getVersion());

    // An untagged package is written like any other but ends the reading.
    PresetContainer packages;
    packages.addPackageBytes("abc", 3);
    packages.addVersion(1);
    const Bytes bytes = writeAll(packages);
    // The untagged package is 12 + 3 bytes, followed by the 16-byte version package.
    ASSERT_EQ(bytes.size(), 15u + 16u);
    // Bytes 4–7, the tag field, hold 0xFFFFFFFF for the untagged package.
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 8), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    PresetContainer read;
    // The untagged package comes first and ends the reading, so the version package after it is
    // never reached.
    EXPECT_EQ(readExactly(read, bytes, bytes.size()), 0u);
    EXPECT_EQ(read.getPackageCount(), 0);

    // Too small an output buffer: nothing written.
    Bytes small(bytes.size() - 1, 0xEE);
    // One byte short of the chunk: writeAll answers 0 and leaves the buffer as it was.
    EXPECT_EQ(packages.writeAll(small.data(), static_cast<uint32_t>(small.size())), 0u);
    EXPECT_EQ(small, Bytes(bytes.size() - 1, 0xEE));
    // The version package needs 16 bytes, so 15 are too few.
    EXPECT_EQ(first.write(small.data(), 15), 0);
}

} // namespace
} // namespace TESK
