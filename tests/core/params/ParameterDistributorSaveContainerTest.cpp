/*
 * Drives a save container through its whole state-blob cycle on small parameter trees and checks
 * the exact bytes of each write. The blob is the container's name with its zero byte, a 4-byte
 * size field, then one record per registered value and one per registered block. Values are
 * written before blocks, each in registration order. Loading first checks the name and every size,
 * then applies defaults and records, and applies nothing if any check fails. Writing, file saving
 * and loading, and the visitors are checked against the same fixture tree, and corrupt or
 * truncated blobs are read from exact heap copies.
 */
#include "core/params/ParameterDistributorSaveContainer.h"

#include "core/hash/MD5.h"
#include "core/hash/NameHash.h"
#include "core/params/ParameterAddress.h"
#include "tests/core/params/ParameterHolder.h"
#include "tests/support/ManualClockOS.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace TESK {
namespace {

using Bytes = std::vector<uint8_t>;

// A kind other than the named kinds; its record is written with the placeholder index, so the
// fixture's value 2.0 for it is never restored.
constexpr uint32_t kPrivateKind = 0x00001234u;
constexpr uint32_t kGain = 0x04030201u;
// Registered by the fixture but held by no node, so its record goes out unanswered.
constexpr uint32_t kMissing = 0x0A0B0C0Du;
constexpr uint32_t kPath = 0x11223344u;

// A plug-in-like root: a save container whose registered addresses are held by its subtree.
class SaveRoot : public ParameterDistributorSaveContainer {
public:
    // The root starts with the name "Unnamed", as the expected blobs show.
    SaveRoot() : ParameterDistributorSaveContainer(Rect(), nullptr) {}
    // Children are separate objects. FixtureTree declares its holder before its root, so the
    // holder is still alive when the root detaches it here.
    ~SaveRoot() override { removeAllChildren(); }
};

// The tree of the layout fixture: one holder below the root with a named value, a private value, a
// named block and an empty block; registrations also name a value and a block that nobody holds.
struct FixtureTree {
    // Registration order fixes record order within values and within blocks. Value records come to
    // 3 × 12 bytes and block records to 15 + 12 bytes, so with the 12-byte head the blob is 75
    // bytes.
    FixtureTree() {
        holder.holdValue(kNamedParameterKind, kGain, 0.5f);
        holder.holdValue(kPrivateKind, 7, 2.0f);
        holder.holdBlock(kNamedDataKind, kPath, {0xAA, 0xBB, 0xCC});
        holder.holdBlock(kNamedDataKind, 5, {});
        root.addParameterChild(&holder, true);
        // Registrations live on the root, while the answers come from the holder below it.
        root.registerValue(kNamedParameterKind, kGain);
        root.registerValue(kPrivateKind, 7);
        root.registerValue(kNamedParameterKind, kMissing);
        root.registerDataBlock(kNamedDataKind, kPath);
        root.registerDataBlock(kNamedDataKind, 5);
        root.registerDataBlock(kNamedDataKind, 6);
    }
    ParameterHolder holder;
    SaveRoot root;
};

// The blob of FixtureTree, byte by byte.
const Bytes kFixtureBlob = {
    'U',  'n',  'n',  'a',  'm',  'e',  'd',  0x00,                         // name and its zero byte
    0x4B, 0x00, 0x00, 0x00,                                                 // total size 75
    0x66, 0x8E, 0x9D, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x3F, // named value, 0.5
    0x34, 0x12, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, // private kind: placeholder
    0x66, 0x8E, 0x9D, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xBF, // unanswered: -1.0
    0x78, 0xF6, 0x36, 0x49, 0x44, 0x33, 0x22, 0x11, 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, // block
    0x78, 0xF6, 0x36, 0x49, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                   // empty block
};

// Uses the growing-vector overload of writeState, which sizes the blob itself.
Bytes writeBlob(ParameterDistributorSaveContainer& container) {
    Bytes blob;
    container.writeState(blob);
    return blob;
}

// Writes the word little-endian: 75 at offset 8 gives 4B 00 00 00, the fixture's size field.
void putWord(Bytes& bytes, size_t offset, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(word >> (8 * i));
}

TEST(StateBlob, EmptyContainerWritesItsNameAndSize) {
    SaveRoot root;
    // Eight bytes of name plus the 4-byte size field: 12, the least any blob can be.
    const Bytes expected = {'U', 'n', 'n', 'a', 'm', 'e', 'd', 0x00, 0x0C, 0x00, 0x00, 0x00};
    EXPECT_EQ(root.getStateSize(), 12);
    EXPECT_EQ(writeBlob(root), expected);
}

TEST(StateBlob, LayoutMatchesTheFixtureByteForByte) {
    FixtureTree tree;
    EXPECT_EQ(tree.root.getStateSize(), 75);
    EXPECT_EQ(writeBlob(tree.root), kFixtureBlob);

    // The buffer is 5 bytes larger than needed and prefilled with 0xEE, so any write past the 75
    // reported bytes would show at index 75.
    Bytes buffer(80, 0xEE);
    EXPECT_EQ(tree.root.writeState(buffer.data(), 75), 75);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 75), kFixtureBlob);
    EXPECT_EQ(buffer[75], 0xEE);
}

TEST(StateBlob, FixtureLoadsIntoAFreshTree) {
    FixtureTree tree;
    // Holding other values first makes each restore visible; the holder keeps only the latest hold
    // per address.
    tree.holder.holdValue(kNamedParameterKind, kGain, 0.0f);
    tree.holder.holdValue(kPrivateKind, 7, 9.0f);
    tree.holder.holdBlock(kNamedDataKind, kPath, {});
    tree.holder.holdBlock(kNamedDataKind, 5, {1, 2});

    EXPECT_EQ(tree.root.readState(kFixtureBlob.data(), static_cast<int32_t>(kFixtureBlob.size())), 75);
    EXPECT_EQ(tree.holder.value(kNamedParameterKind, kGain), 0.5f);
    EXPECT_EQ(tree.holder.value(kPrivateKind, 7), 9.0f); // placeholders are not restored
    EXPECT_EQ(tree.holder.block(kNamedDataKind, kPath), Bytes({0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(tree.holder.block(kNamedDataKind, 5), Bytes({1, 2})); // an empty record sets nothing
    // Only the gain record sets a value: the private record and the unanswered kMissing record
    // both carry the placeholder index. The one block call is for kPath, because index 5 has an
    // empty record.
    EXPECT_EQ(tree.holder.setCalls, 1);
    EXPECT_EQ(tree.holder.setDataCalls, 1);
    // Loading passes notify = true to the tree.
    EXPECT_TRUE(tree.holder.lastNotify);
}

// Values spread over a nested child and a sibling, and blocks are held on different nodes, so the
// load must route each record through the tree by address, not by position.
TEST(StateBlob, RoundTripRestoresEveryValueAndBlockOfANestedTree) {
    struct Tree {
        Tree() {
            root.addParameterChild(&panel, true);
            root.addParameterChild(&effect, true);
            panel.addParameterChild(&knob, true);
        }
        ParameterHolder knob, panel, effect;
        SaveRoot root;
    };
    const char* names[] = {"Gain", "Mix", "Decay", "Size", "Tone"};
    const uint32_t pathKey = nameHash("Impulse path");
    const uint32_t tableKey = nameHash("Curve table");

    Tree saved, loaded;
    for (Tree* tree : {&saved, &loaded}) {
        // The saved tree gets 0.1, 0.3, … and the loaded tree gets -3.0, -2.8, …, so every key
        // starts with a different value before the load.
        float v = tree == &saved ? 0.1f : -3.0f;
        for (const char* name : names) {
            ParameterHolder& holder = (name[0] == 'G' || name[0] == 'M') ? tree->knob : tree->effect;
            holder.holdValue(kNamedParameterKind, nameHash(name), v);
            tree->root.registerValue(kNamedParameterKind, nameHash(name));
            v += 0.2f;
        }
        tree->root.registerDataBlock(kNamedDataKind, pathKey);
        tree->root.registerDataBlock(kNamedDataKind, tableKey);
    }
    saved.panel.holdBlock(kNamedDataKind, pathKey, Bytes{'/', 'a', '.', 'w', 'a', 'v', 0});
    Bytes table(1000);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
    saved.effect.holdBlock(kNamedDataKind, tableKey, table);
    loaded.panel.holdBlock(kNamedDataKind, pathKey, {});
    loaded.effect.holdBlock(kNamedDataKind, tableKey, {});

    const Bytes blob = writeBlob(saved.root);
    // getStateSize must agree with what writeState really produces, including the 1000-byte table.
    EXPECT_EQ(static_cast<int32_t>(blob.size()), saved.root.getStateSize());
    EXPECT_EQ(loaded.root.readState(blob.data(), static_cast<int32_t>(blob.size())),
              static_cast<int32_t>(blob.size()));
    EXPECT_EQ(loaded.knob.values, saved.knob.values);
    EXPECT_EQ(loaded.effect.values, saved.effect.values);
    EXPECT_EQ(loaded.panel.blocks, saved.panel.blocks);
    EXPECT_EQ(loaded.effect.blocks, saved.effect.blocks);
}

TEST(StateBlob, NamesDecideWhoseBlobItIs) {
    FixtureTree tree;
    tree.root.registerDefaultValue(kNamedParameterKind, kGain, 0.875f);
    tree.holder.holdValue(kNamedParameterKind, kGain, 0.0f);

    SaveRoot other;
    // A different name makes the blob belong to another container.
    other.setName("Reverb");
    EXPECT_STREQ(other.getName(), "Reverb");
    const Bytes foreign = writeBlob(other);
    // A name mismatch answers 0, not the refused code, and stops the load before even the
    // registered defaults reach the tree.
    EXPECT_EQ(tree.root.readState(foreign.data(), static_cast<int32_t>(foreign.size())), 0);
    EXPECT_EQ(tree.holder.setCalls, 0); // not even the defaults

    // A blob under the hex digest of the name is accepted.
    Bytes hashed(kFixtureBlob.begin() + 8, kFixtureBlob.end());
    const TextHolder digest = md5HexDigest("Unnamed");
    // The container keeps the hex digest of its own name, and a blob headed by that digest counts
    // as its own.
    EXPECT_EQ(digest, tree.root.getHashedName());
    hashed.insert(hashed.begin(), digest.getText(), digest.getText() + digest.getLength());
    // The longer name moves the size field to offset 33, and the field must hold the new total, or
    // the size checks refuse the blob.
    putWord(hashed, 33, static_cast<uint32_t>(hashed.size()));
    EXPECT_EQ(tree.root.readState(hashed.data(), static_cast<int32_t>(hashed.size())),
              static_cast<int32_t>(hashed.size()));
    EXPECT_EQ(tree.holder.value(kNamedParameterKind, kGain), 0.5f);
}

TEST(StateBlob, DefaultsComeFirstAndRecordsOverrideThem) {
    FixtureTree tree;
    tree.holder.holdValue(kNamedParameterKind, kMissing, 0.0f); // absent from the blob as a value
    // Defaults are registered values with a value to use when the blob gives none.
    tree.root.registerDefaultValue(kNamedParameterKind, kGain, 0.125f);
    tree.root.registerDefaultValue(kNamedParameterKind, kMissing, 0.25f);
    tree.holder.holdValue(kNamedParameterKind, kGain, 0.0f);
    ASSERT_GT(tree.root.readState(kFixtureBlob.data(), static_cast<int32_t>(kFixtureBlob.size())), 1);
    // The gain default 0.125 is applied first, then the blob's record 0.5 overrides it.
    EXPECT_EQ(tree.holder.value(kNamedParameterKind, kGain), 0.5f);
    // kMissing's record in the blob is a placeholder, so the default 0.25 stays.
    EXPECT_EQ(tree.holder.value(kNamedParameterKind, kMissing), 0.25f);

    tree.root.clearRegistrations();
    EXPECT_TRUE(tree.root.getSavedValues().empty());
    EXPECT_TRUE(tree.root.getSavedDataBlocks().empty());
    // With every registration gone, the blob shrinks back to the 12-byte head.
    EXPECT_EQ(tree.root.getStateSize(), 12);
}

class RefusingRoot : public SaveRoot {
public:
    // Refuses any loaded value whose index is kGain; other values and all blocks pass.
    bool acceptLoadedValue(uint32_t, uint32_t index, float) override { return index != kGain; }
};

TEST(StateBlob, LoadedValuesPassTheAcceptanceHook) {
    ParameterHolder holder;
    RefusingRoot root;
    holder.holdValue(kNamedParameterKind, kGain, 0.0f);
    holder.holdBlock(kNamedDataKind, kPath, {});
    root.addParameterChild(&holder, true);
    // The blob is still read in full, even though this root registered nothing.
    EXPECT_EQ(root.readState(kFixtureBlob.data(), static_cast<int32_t>(kFixtureBlob.size())), 75);
    EXPECT_EQ(holder.value(kNamedParameterKind, kGain), 0.0f);
    // The hook covers values only: the block record is still applied.
    EXPECT_EQ(holder.block(kNamedDataKind, kPath), Bytes({0xAA, 0xBB, 0xCC}));
}

TEST(StateBlob, SizeLimitIsOneHundredMillionBytes) {
    SaveRoot root;
    // Accepted at exactly the limit: one placeholder block record fills the blob.
    Bytes large(100000000u, 0);
    std::memcpy(large.data(), "Unnamed", 8);
    putWord(large, 8, 100000000u);
    putWord(large, 12, kNamedDataKind);
    putWord(large, 16, kPlaceholderIndex);
    putWord(large, 20, 100000000u - 24u);
    // The placeholder index makes the loader step over the block's 99999976 bytes without
    // delivering them.
    EXPECT_EQ(root.readState(large.data(), static_cast<int32_t>(large.size())), 100000000);

    // One byte over the limit is refused, even though the size is checked before the bytes given
    // are.
    putWord(large, 8, 100000001u);
    EXPECT_EQ(root.readState(large.data(), static_cast<int32_t>(large.size())),
              ParameterDistributorSaveContainer::kStateRefused);
}

// Untrusted blobs: a copy of exactly `available` bytes is read, so any read beyond is caught by ASan.
TEST(StateBlob, CorruptBlobsApplyNothing) {
    struct Case {
        const char* what;
        // Zero works as "unchanged" because offset 0 holds the name, which no case rewrites.
        size_t wordOffset; // 0: no word changed
        uint32_t word;
        int32_t available; // -1: the whole blob
        // Either the refused code or the exact answer readState must give for this case.
        int32_t answer;
    };
    const int32_t refused = ParameterDistributorSaveContainer::kStateRefused;
    const Case cases[] = {
        {"intact", 0, 0, -1, 75},
        {"truncated by one byte", 0, 0, 74, refused},
        {"size beyond the bytes given", 8, 200, -1, refused},
        {"size above the limit", 8, 100000001u, -1, refused},
        {"size smaller than its own head", 8, 5, -1, refused},
        {"size cutting the last record head", 8, 74, -1, refused},
        {"size cutting a block's bytes", 8, 60, -1, refused},
        {"negative block length", 56, static_cast<uint32_t>(-12), -1, refused},
        {"block length beyond the blob", 56, 1000, -1, refused},
        {"block length past the size field", 56, 16, -1, refused},
        {"name without its zero byte", 0, 0, 7, 0},
        {"name without a size field", 0, 0, 10, refused},
        {"nothing given", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree;
        // A default and prior values on every touched address let the checks below tell "nothing
        // applied" from "applied".
        tree.root.registerDefaultValue(kNamedParameterKind, kMissing, 0.25f);
        tree.holder.holdValue(kNamedParameterKind, kMissing, 0.0f);
        tree.holder.holdValue(kNamedParameterKind, kGain, 0.0f);
        tree.holder.holdBlock(kNamedDataKind, kPath, {});
        Bytes blob = kFixtureBlob;
        if (c.wordOffset != 0) putWord(blob, c.wordOffset, c.word);
        const size_t available = c.available < 0 ? blob.size() : static_cast<size_t>(c.available);
        // The exact-size copy, with its spare capacity dropped, puts the end of the heap block
        // right at the last byte given.
        Bytes exact(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(available));
        exact.shrink_to_fit();
        EXPECT_EQ(
            tree.root.readState(exact.empty() ? nullptr : exact.data(), static_cast<int32_t>(available)),
            c.answer);
        // The three checks after this follow from whether the answer is above the refused code.
        const bool applied = c.answer > refused;
        // The value record ahead of a corrupt one is not applied either: a load is all or nothing.
        EXPECT_EQ(tree.holder.value(kNamedParameterKind, kGain), applied ? 0.5f : 0.0f);
        EXPECT_EQ(tree.holder.value(kNamedParameterKind, kMissing), applied ? 0.25f : 0.0f);
        EXPECT_EQ(tree.holder.block(kNamedDataKind, kPath).size(), applied ? 3u : 0u);
    }
}

TEST(StateBlob, PlaceholderRecordsAreSkippedAndTheRestApplied) {
    // A placeholder block of the second data kind carries bytes that look like a value record: they are
    // stepped over with the record, never read as one.
    ParameterHolder savedHolder;
    SaveRoot saved;
    // These 12 bytes have the shape of a value record. Read as one, they would set an index that
    // no one registered.
    const Bytes disguised = {0x66, 0x8E, 0x9D, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x10, 0x41};
    savedHolder.holdBlock(kSecondDataKind, 1, disguised);
    savedHolder.holdValue(kNamedParameterKind, kPath, 0.75f);
    saved.addParameterChild(&savedHolder, true);
    // Registered first, so it becomes the first value record: the placeholder index with -1.0.
    saved.registerValue(kNamedParameterKind, kMissing); // nobody answers: placeholder with -1.0
    // Written after both value records, since blocks always follow values.
    saved.registerDataBlock(kSecondDataKind, 1);
    saved.registerValue(kNamedParameterKind, kPath);
    const Bytes blob = writeBlob(saved);
    // Name 8 + size 4 + two value records of 12 + one block of 12 head bytes and 12 data bytes.
    ASSERT_EQ(blob.size(), 8u + 4u + 12u + 12u + 24u);
    // Bytes 40–43 are the block's index field (36 bytes of head and values, then 4 bytes of kind),
    // written as the placeholder.
    EXPECT_EQ(Bytes(blob.begin() + 40, blob.begin() + 44), Bytes({0xFF, 0xFF, 0xFF, 0xFF})); // block index

    ParameterHolder loadedHolder;
    SaveRoot loaded;
    // Gain is absent from this blob, so a load must leave its 0.5 alone.
    loadedHolder.holdValue(kNamedParameterKind, kGain, 0.5f);
    loadedHolder.holdValue(kNamedParameterKind, kPath, 0.0f);
    loadedHolder.holdValue(kNamedParameterKind, kMissing, 0.0f);
    loaded.addParameterChild(&loadedHolder, true);
    EXPECT_EQ(loaded.readState(blob.data(), static_cast<int32_t>(blob.size())),
              static_cast<int32_t>(blob.size()));
    EXPECT_EQ(loadedHolder.value(kNamedParameterKind, kGain), 0.5f);
    // The placeholder record for kMissing is skipped, so its 0.0 is kept.
    EXPECT_EQ(loadedHolder.value(kNamedParameterKind, kMissing), 0.0f);
    EXPECT_EQ(loadedHolder.value(kNamedParameterKind, kPath), 0.75f);
}

// A holder whose block grows every time it is asked, as a block changed by another thread would between
// sizing a buffer and filling it.
class GrowingBlockHolder : public ParameterHolder {
public:
    void getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                          bool& valid) override {
        // Adds one byte before each answer, so every call to getParameterData sees a block one
        // byte longer than the call before.
        blocks[{kind, index}].push_back(0x5A);
        ParameterHolder::getParameterData(kind, index, bytes, length, valid);
    }
};

TEST(StateBlob, WritingWithACapacityNeverOverflows) {
    GrowingBlockHolder holder;
    SaveRoot root;
    holder.holdBlock(kNamedDataKind, kPath, Bytes(10, 1));
    root.addParameterChild(&holder, true);
    root.registerDataBlock(kNamedDataKind, kPath);
    // Sizing saw 11 bytes: 12 head + 12 block head + 11 = 35.
    const int32_t sized = root.getStateSize();
    Bytes buffer(static_cast<size_t>(sized) + 8, 0xEE);
    // The write sees 12 bytes, one more than the capacity holds, so it answers 0 and the next
    // check finds every byte of the buffer unchanged.
    EXPECT_EQ(root.writeState(buffer.data(), sized), 0);
    EXPECT_EQ(buffer, Bytes(static_cast<size_t>(sized) + 8, 0xEE));

    // With room, the size field describes exactly what was written.
    EXPECT_EQ(root.writeState(buffer.data(), static_cast<int32_t>(buffer.size())), sized + 2);
    // The low byte of the size field at offset 8 matches what was actually written, not the
    // earlier sizing.
    EXPECT_EQ(buffer[8], static_cast<uint8_t>(sized + 2));
    // A null buffer writes nothing and answers 0 whatever capacity is claimed.
    EXPECT_EQ(root.writeState(nullptr, 100), 0);
}

TEST(StateBlob, VisitorsCopyTheAnsweredRegistrations) {
    FixtureTree tree;
    ParameterHolder target;
    target.holdValue(kNamedParameterKind, kGain, 0.0f);
    target.holdValue(kPrivateKind, 7, 0.0f);
    target.holdBlock(kNamedDataKind, kPath, {});
    tree.root.visitValues(&target);
    tree.root.visitDataBlocks(&target);
    // A null target is accepted and changes nothing checked here.
    tree.root.visitValues(nullptr);
    EXPECT_EQ(target.value(kNamedParameterKind, kGain), 0.5f);
    // The visitor copies the answered private value, 2.0, even though its blob record is a
    // placeholder.
    EXPECT_EQ(target.value(kPrivateKind, 7), 2.0f);
    EXPECT_EQ(target.block(kNamedDataKind, kPath), Bytes({0xAA, 0xBB, 0xCC}));
    // Gain and the private value are passed; kMissing has no answer.
    EXPECT_EQ(target.setCalls, 2);     // the unanswered value is not passed on
    // The path block and the empty block 5 are passed; block 6 has no answer. Block 5 still counts
    // as a call even though the target holds nothing at 5.
    EXPECT_EQ(target.setDataCalls, 2); // the empty block is
}

TEST(StateBlob, StateFilesRoundTripAndRefusedFilesAreNoSuccess) {
    ScopedManualClockOS os;
    const std::string path = testing::TempDir() + "h9_state_blob.bin";
    FixtureTree saved;
    ASSERT_TRUE(saved.root.saveStateToFile(path.c_str()));

    FixtureTree loaded;
    loaded.holder.holdValue(kNamedParameterKind, kGain, 0.0f);
    EXPECT_TRUE(loaded.root.loadStateFromFile(path.c_str()));
    EXPECT_EQ(loaded.holder.value(kNamedParameterKind, kGain), 0.5f);
    EXPECT_TRUE(loaded.root.loadStateFromFile(path.c_str())); // the file was released after the first load

    Bytes corrupt = kFixtureBlob;
    // Offset 56 is the length field of the first block record. A negative length makes the file
    // unreadable as a blob.
    putWord(corrupt, 56, static_cast<uint32_t>(-12));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(corrupt.data(), 1, corrupt.size(), file);
    std::fclose(file);
    // A refused blob makes the file load report failure.
    EXPECT_FALSE(loaded.root.loadStateFromFile(path.c_str()));
    std::remove(path.c_str());
    // A removed file fails, as does saving into a folder that does not exist.
    EXPECT_FALSE(loaded.root.loadStateFromFile(path.c_str()));
    EXPECT_FALSE(saved.root.saveStateToFile((testing::TempDir() + "no/such/folder/x.bin").c_str()));
}

} // namespace
} // namespace TESK
