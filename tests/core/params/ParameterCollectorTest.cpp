/*
 * Tests ParameterCollector, which keeps local copies of values and data blocks registered by kind
 * and index. It answers get and set calls on them, copies them from one distributor with fetchFrom
 * and pushes them to another with sendTo. writeState and readState turn them into a byte blob and
 * back. ParameterHolder targets record what reaches them. The last test checks that DataContainer
 * copies own their bytes.
 */
#include "core/params/ParameterCollector.h"

#include "core/params/ParameterAddress.h"
#include "tests/core/params/ParameterHolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace TESK {
namespace {

using Bytes = std::vector<uint8_t>;

// Arbitrary distinct indices for the tests.
constexpr uint32_t kCutoff = 0x100u;
constexpr uint32_t kResonance = 0x200u;
constexpr uint32_t kPathKey = 0x300u;

// Registering one address twice keeps two entries. A get answers from the first (1.0), and a set
// writes both.
TEST(ParameterCollector, AnAddressRegisteredTwiceIsSetTwiceAndAnsweredOnce) {
    ParameterCollector collector;
    collector.registerValue(kNamedParameterKind, kCutoff, 1.0f);
    collector.registerValue(kNamedParameterKind, kCutoff, 2.0f);
    float value = 0.0f;
    bool valid = false;
    collector.getParameter(kNamedParameterKind, kCutoff, value, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(value, 1.0f);

    collector.setParameter(kNamedParameterKind, kCutoff, false, 5.0f);
    EXPECT_EQ(collector.getLocalValues()[0].value, 5.0f);
    EXPECT_EQ(collector.getLocalValues()[1].value, 5.0f);

    valid = false;
    value = -1.0f;
    // An unregistered address leaves both outputs as they were.
    collector.getParameter(kNamedParameterKind, kResonance, value, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(value, -1.0f);
}

TEST(ParameterCollector, FetchTakesWhatTheSourceHoldsAndKeepsTheRest) {
    ParameterCollector collector;
    collector.registerValue(kNamedParameterKind, kCutoff, 1.0f);
    collector.registerValue(kNamedParameterKind, kResonance, 2.0f);
    collector.registerDataBlock(kNamedDataKind, kPathKey, "old", 3);

    ParameterHolder zone;
    zone.holdValue(kNamedParameterKind, kCutoff, 440.0f);
    zone.holdBlock(kNamedDataKind, kPathKey, Bytes{'n', 'e', 'w', '!'});
    // Only the addresses the source holds are copied, so the resonance keeps 2.0. A null source is
    // ignored.
    collector.fetchFrom(&zone);
    collector.fetchFrom(nullptr);
    EXPECT_EQ(collector.getLocalValues()[0].value, 440.0f);
    EXPECT_EQ(collector.getLocalValues()[1].value, 2.0f);
    const DataContainer& block = collector.getLocalDataBlocks()[0];
    // The fetched 4-byte block replaces the 3-byte one.
    EXPECT_EQ(Bytes(block.getBytes(), block.getBytes() + block.getLength()), Bytes({'n', 'e', 'w', '!'}));
    EXPECT_FALSE(collector.isBusy());
}

// A target that reports every change back to the collector, as an editor hearing its own change would.
class EchoingTarget : public ParameterHolder {
public:
    // Calls back into the collector during the collector's own sendTo, with a changed value and a
    // different block.
    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override {
        ParameterHolder::setParameter(kind, index, notify, value);
        collector->setParameter(kind, index, notify, value + 100.0f);
        collector->setParameterData(kNamedDataKind, kPathKey, "echo", 4, notify);
    }
    ParameterCollector* collector = nullptr;
};

TEST(ParameterCollector, SendPushesValuesAndFilledBlocksAndIgnoresEchoes) {
    ParameterCollector collector;
    collector.registerValue(kNamedParameterKind, kCutoff, 1.0f);
    collector.registerValue(kNamedParameterKind, kResonance, 2.0f);
    collector.registerDataBlock(kNamedDataKind, kPathKey, "abc", 3);
    // Registered with no bytes, this entry is skipped by sendTo and by getParameterData.
    collector.registerDataBlock(kNamedDataKind, kPathKey + 1, nullptr, 0);

    EchoingTarget target;
    target.collector = &collector;
    target.holdValue(kNamedParameterKind, kCutoff, 0.0f);
    target.holdValue(kNamedParameterKind, kResonance, 0.0f);
    target.holdBlock(kNamedDataKind, kPathKey, {});
    target.holdBlock(kNamedDataKind, kPathKey + 1, {9});
    // The notify flag passed here reaches the target, as lastNotify shows.
    collector.sendTo(&target, true);
    collector.sendTo(nullptr, true);

    EXPECT_EQ(target.value(kNamedParameterKind, kCutoff), 1.0f);
    EXPECT_EQ(target.value(kNamedParameterKind, kResonance), 2.0f);
    EXPECT_TRUE(target.lastNotify);
    EXPECT_EQ(target.block(kNamedDataKind, kPathKey), Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(target.setDataCalls, 1); // the empty entry is not pushed
    // The target keeps its own {9} because the empty entry was not pushed.
    EXPECT_EQ(target.block(kNamedDataKind, kPathKey + 1), Bytes({9}));
    // The echoes arrived while busy and changed nothing.
    EXPECT_EQ(collector.getLocalValues()[0].value, 1.0f);
    EXPECT_EQ(collector.getLocalDataBlocks()[0].getLength(), 3);

    // The empty entry answers nothing; the filled one answers its own copy.
    const void* bytes = nullptr;
    int32_t length = 0;
    bool valid = false;
    collector.getParameterData(kNamedDataKind, kPathKey + 1, bytes, length, valid);
    EXPECT_FALSE(valid);
    collector.getParameterData(kNamedDataKind, kPathKey, bytes, length, valid);
    EXPECT_TRUE(valid);
    // The answer points into the collector's own storage, not into a copy.
    EXPECT_EQ(bytes, collector.getLocalDataBlocks()[0].getBytes());
}

// The bytes come from the first entry's storage and are then set into both entries. Every entry
// must still end up holding "path", even though the first entry's storage is the source.
TEST(ParameterCollector, BlockSetFromItsOwnBytesKeepsThemInEveryEntry) {
    ParameterCollector collector;
    collector.registerDataBlock(kNamedDataKind, kPathKey, "path", 4);
    collector.registerDataBlock(kNamedDataKind, kPathKey, "other", 5);
    const void* bytes = nullptr;
    int32_t length = 0;
    bool valid = false;
    collector.getParameterData(kNamedDataKind, kPathKey, bytes, length, valid);
    ASSERT_TRUE(valid);
    collector.setParameterData(kNamedDataKind, kPathKey, bytes, length, false);
    for (const DataContainer& entry : collector.getLocalDataBlocks())
        EXPECT_EQ(Bytes(entry.getBytes(), entry.getBytes() + entry.getLength()), Bytes({'p', 'a', 't', 'h'}));
}

// A blob written by one collector restores the values and blocks of another registered at the same
// addresses.
TEST(ParameterCollector, ItsOwnBlobRestoresTheSnapshot) {
    ParameterCollector saved;
    saved.registerValue(kNamedParameterKind, kCutoff, 0.3f);
    saved.registerValue(kNamedParameterKind, kResonance, 0.7f);
    saved.registerDataBlock(kNamedDataKind, kPathKey, "zone.wav", 9);
    std::vector<uint8_t> blob;
    saved.writeState(blob);

    ParameterCollector loaded;
    loaded.registerValue(kNamedParameterKind, kCutoff, 0.0f);
    loaded.registerValue(kNamedParameterKind, kResonance, 0.0f);
    loaded.registerDataBlock(kNamedDataKind, kPathKey, "x", 1);
    // readState returns the number of bytes it consumed, here the whole blob.
    EXPECT_EQ(loaded.readState(blob.data(), static_cast<int32_t>(blob.size())),
              static_cast<int32_t>(blob.size()));
    EXPECT_EQ(loaded.getLocalValues()[0].value, 0.3f);
    EXPECT_EQ(loaded.getLocalValues()[1].value, 0.7f);
    // The 9 registered bytes include the terminator, so EXPECT_STREQ can read the block.
    EXPECT_STREQ(reinterpret_cast<const char*>(loaded.getLocalDataBlocks()[0].getBytes()), "zone.wav");

    // Clearing empties the saved values as well as the local ones.
    loaded.clearRegistrations();
    EXPECT_TRUE(loaded.getLocalValues().empty());
    EXPECT_TRUE(loaded.getLocalDataBlocks().empty());
    EXPECT_TRUE(loaded.getSavedValues().empty());
}

TEST(DataContainer, CopiesOwnTheirBytes) {
    DataContainer original(kNamedDataKind, 1, "abc", 3);
    DataContainer copy(original);
    // Changing the original afterwards must not reach the copy's bytes or index.
    original.set(kNamedDataKind, 2, "xy", 2);
    EXPECT_EQ(copy.index, 1u);
    EXPECT_EQ(Bytes(copy.getBytes(), copy.getBytes() + copy.getLength()), Bytes({'a', 'b', 'c'}));
    copy = original;
    EXPECT_EQ(copy.getLength(), 2);
    // Assignment also gives the copy separate storage.
    EXPECT_NE(copy.getBytes(), original.getBytes());
    struct Case {
        const void* bytes;
        int32_t length;
    };
    // Null bytes, zero length and negative length each leave the container empty.
    for (const Case& c : {Case{nullptr, 5}, Case{"abc", 0}, Case{"abc", -1}}) {
        copy.set(1, 2, c.bytes, c.length);
        EXPECT_EQ(copy.getBytes(), nullptr);
        EXPECT_EQ(copy.getLength(), 0);
        EXPECT_FALSE(copy.holdsBytes());
    }
}

} // namespace
} // namespace TESK
