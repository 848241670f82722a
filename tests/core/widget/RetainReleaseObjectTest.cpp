#include "core/widget/RetainReleaseObject.h"

#include "core/os/OSApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// An OS layer that records which critical sections are entered and left, and how deep section 8 is held.
class RecordingOS : public OSApi {
public:
    void enterCriticalSection(int32_t n) override {
        calls.push_back("enter " + std::to_string(n));
        if (n == 8) ++countLockDepth;
    }
    void leaveCriticalSection(int32_t n) override {
        calls.push_back("leave " + std::to_string(n));
        if (n == 8) --countLockDepth;
    }
    std::vector<std::string> calls;
    int countLockDepth = 0;
};

// Records the hook's arguments, whether the count lock was held during the hook, and its own deletion.
class Probe : public RetainReleaseObject {
public:
    explicit Probe(bool* deleted, const RecordingOS* os = nullptr) : deleted(deleted), os(os) {}
    ~Probe() override {
        *deleted = true;
        if (os != nullptr) lockHeldAtDeletion = os->countLockDepth;
    }
    void countChanged(int32_t previousCount) override {
        previousCounts.push_back(previousCount);
        if (os != nullptr) lockHeldInHook.push_back(os->countLockDepth);
    }
    std::vector<int32_t> previousCounts;
    std::vector<int> lockHeldInHook;
    static inline int lockHeldAtDeletion = -1;

private:
    bool* deleted;
    const RecordingOS* os;
};

TEST(RetainReleaseObject, CountsFromZeroAndDeletesAtZero) {
    ASSERT_EQ(globalOS, nullptr);
    bool deleted = false;
    Probe* probe = new Probe(&deleted);
    EXPECT_EQ(probe->getCount(), 0);
    EXPECT_EQ(probe->retain(true), 1);
    EXPECT_EQ(probe->retain(true), 2);
    EXPECT_EQ(probe->release(true), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(probe->getCount(), 1);
    EXPECT_EQ(probe->previousCounts, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(probe->release(false), 0);
    EXPECT_TRUE(deleted);
}

TEST(RetainReleaseObject, ReleaseOfAnUnretainedObjectDoesNotDelete) {
    bool deleted = false;
    Probe* probe = new Probe(&deleted);
    EXPECT_EQ(probe->release(true), -1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(probe->previousCounts, (std::vector<int32_t>{0}));
    // Back to 0 by a retain: a count reached by retaining never deletes.
    EXPECT_EQ(probe->retain(true), 0);
    EXPECT_FALSE(deleted);
    delete probe;
}

TEST(RetainReleaseObject, LockedCountingUsesSectionEightAroundTheHookAndDeletesOutsideIt) {
    RecordingOS* os = new RecordingOS;
    globalOS = os;
    bool deleted = false;
    Probe* probe = new Probe(&deleted, os);
    probe->retain(true);
    probe->retain(false);
    probe->release(true);
    EXPECT_EQ(os->calls, (std::vector<std::string>{"enter 8", "leave 8", "enter 8", "leave 8"}));
    EXPECT_EQ(probe->lockHeldInHook, (std::vector<int>{1, 0, 1}));
    probe->release(true);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Probe::lockHeldAtDeletion, 0);

    // The layer counts itself: its last release enters and leaves its own section 8, then deletes it, and
    // its destructor clears the global pointer.
    os->calls.clear();
    os->retain(true);
    EXPECT_EQ(os->release(true), 0);
    EXPECT_EQ(globalOS, nullptr);
}

} // namespace
} // namespace TESK
