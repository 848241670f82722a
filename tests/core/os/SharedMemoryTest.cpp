/*
 * Tests the OS layer's shared-memory blocks against the POSIX objects it creates under /dev/shm.
 * Each test forms the expected object name on its own and opens a block through the layer. It then
 * checks the object directly with stat, shm_open and mmap, or from a forked child.
 * expectedObjectName records every name it forms, so TearDown unlinks the object even when a
 * failed assertion ends a test early. The cases cover naming, permissions, page rounding,
 * reopening, never shrinking, survival past the layer's destruction and refusal of bad requests.
 */
#include "core/os/MacOS.h"

#include "core/hash/NameHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TESK {
namespace {

// A block name of exactly `length` characters, unique to this process so parallel test runs never meet.
std::string uniqueName(size_t length) {
    // Pads with 'n' to the exact length, e.g. pid 4321 and length 28 give "t4321_" followed by 22
    // 'n'.
    std::string name = "t" + std::to_string(getpid()) + "_";
    name.resize(length, 'n');
    return name;
}

// Object names start with '/', so plain concatenation gives a path such as "/dev/shm/t4321_nn".
bool objectExists(const std::string& objectName) {
    struct stat info;
    return stat(("/dev/shm" + objectName).c_str(), &info) == 0;
}

// Answers -1 when the object is absent, so a size check also fails when the object was never made.
off_t objectSize(const std::string& objectName) {
    struct stat info;
    return stat(("/dev/shm" + objectName).c_str(), &info) == 0 ? info.st_size : -1;
}

class SharedMemoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Objects a test already removed just make shm_unlink fail, which is ignored.
        for (const std::string& name : created) shm_unlink(name.c_str());
    }
    // The object name the system must use, formed here independently of the layer.
    std::string expectedObjectName(const std::string& name) {
        std::string objectName = "/" + name;
        // The length includes the leading slash. A 28-character name gives 29 and is kept, while
        // 29 characters give 30 and are hashed. The hash is cast to int32_t, so the name can carry
        // a minus sign.
        if (objectName.size() >= 30)
            objectName = "/" + std::to_string(static_cast<int32_t>(nameHash(objectName.c_str()))) + ".tsh";
        created.push_back(objectName);
        return objectName;
    }

    std::vector<std::string> created;
    MacOS os;
};

// A child process opens the block by its object name alone and writes; the parent sees the bytes.
TEST_F(SharedMemoryTest, VisibleAcrossForkUnderItsObjectName) {
    // 28 and 29 sit on either side of the hashing limit, and 60 is well past it.
    for (size_t length : {size_t(28), size_t(29), size_t(60)}) {
        const std::string name = uniqueName(length);
        const std::string objectName = expectedObjectName(name);
        EXPECT_EQ(MacOS::sharedMemoryObjectName(TextHolder(name.c_str())), TextHolder(objectName.c_str()));
        EXPECT_EQ(objectName.find(".tsh") != std::string::npos, length >= 29) << length;

        void* block = nullptr;
        ASSERT_TRUE(os.openSharedMemory(TextHolder(name.c_str()), block, 100));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(objectExists(objectName));
        struct stat info;
        ASSERT_EQ(stat(("/dev/shm" + objectName).c_str(), &info), 0);
        // Only the owner may read and write the object.
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // The child knows only the object name, so its success proves that the system really uses
        // that name.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int descriptor = shm_open(objectName.c_str(), O_RDWR, 0);
            // _exit skips the destructors and atexit handlers the child copied from the parent,
            // and the distinct codes tell which step failed.
            if (descriptor < 0) _exit(2);
            void* mapped = mmap(nullptr, 100, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
            if (mapped == MAP_FAILED) _exit(3);
            // The 21 bytes include the terminator, so EXPECT_STREQ in the parent reads a whole
            // string.
            std::memcpy(mapped, "written by the child", 21);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_STREQ(static_cast<const char*>(block), "written by the child");

        EXPECT_TRUE(os.removeSharedMemory(TextHolder(name.c_str())));
        EXPECT_FALSE(objectExists(objectName));
        // Once unlinked, a second removal reports failure.
        EXPECT_FALSE(os.removeSharedMemory(TextHolder(name.c_str())));
    }
}

TEST_F(SharedMemoryTest, SizesRoundUpPastWholePages) {
    ASSERT_EQ(sysconf(_SC_PAGESIZE), 4096) << "the cases below assume 4096-byte pages";
    struct Case {
        int32_t size, mapped;
    };
    // Sizes below one page keep their length. From one page up, the expected length is the next
    // page boundary strictly above the size: 5000 / 4096 = 1 gives 2 pages (8192), and 8192 gives
    // 3 pages (12288).
    const Case cases[] = {{100, 100}, {4095, 4095}, {4096, 8192}, {5000, 8192}, {8192, 12288}};
    for (const Case& c : cases) {
        // The size suffix keeps each case's name distinct, and 20 characters plus a few digits
        // stay below the hashing limit.
        const std::string name = uniqueName(20) + std::to_string(c.size);
        const std::string objectName = expectedObjectName(name);
        void* block = nullptr;
        ASSERT_TRUE(os.openSharedMemory(TextHolder(name.c_str()), block, c.size)) << c.size;
        EXPECT_EQ(os.mappedLengths[TextHolder(objectName.c_str())], c.mapped) << c.size;
        EXPECT_EQ(objectSize(objectName), c.mapped) << c.size;
        // Writing every mapped byte faults if the mapping is shorter than the layer reports.
        std::memset(block, 0x5A, static_cast<size_t>(c.mapped));
        EXPECT_TRUE(os.removeSharedMemory(TextHolder(name.c_str())));
    }
}

// The first open of 5000 bytes maps 8192. Requests up to 8192 answer the same pointer, and 8193
// fails.
TEST_F(SharedMemoryTest, ReopeningAnswersTheSameBlockButNeverASmallerOne) {
    const std::string name = uniqueName(20);
    expectedObjectName(name);
    void* first = nullptr;
    ASSERT_TRUE(os.openSharedMemory(TextHolder(name.c_str()), first, 5000));
    void* second = nullptr;
    EXPECT_TRUE(os.openSharedMemory(TextHolder(name.c_str()), second, 8192));
    EXPECT_EQ(second, first);
    EXPECT_TRUE(os.openSharedMemory(TextHolder(name.c_str()), second, 1));
    EXPECT_EQ(second, first);
    // Starts non-null, so the check below proves that a failed open clears the block.
    void* larger = &second;
    EXPECT_FALSE(os.openSharedMemory(TextHolder(name.c_str()), larger, 8193));
    EXPECT_EQ(larger, nullptr);
    EXPECT_TRUE(os.removeSharedMemory(TextHolder(name.c_str())));
}

// Another process made the object bigger than we ask for: it keeps its size and its bytes.
TEST_F(SharedMemoryTest, AnExistingObjectIsNeverShrunk) {
    const std::string name = uniqueName(20);
    const std::string objectName = expectedObjectName(name);
    // O_EXCL makes this test the object's creator, at three pages with a marker in its last byte.
    const int descriptor = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, 3 * 4096), 0);
    void* theirs = mmap(nullptr, 3 * 4096, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    ASSERT_NE(theirs, MAP_FAILED);
    // The mapping stays valid after the descriptor is closed.
    close(descriptor);
    static_cast<char*>(theirs)[3 * 4096 - 1] = 'z';

    void* ours = nullptr;
    ASSERT_TRUE(os.openSharedMemory(TextHolder(name.c_str()), ours, 100));
    EXPECT_EQ(objectSize(objectName), 3 * 4096);
    EXPECT_EQ(static_cast<char*>(theirs)[3 * 4096 - 1], 'z'); // would fault if the object had shrunk
    // A write through the layer's mapping shows in the other one, so both map the same object.
    static_cast<char*>(ours)[0] = 'a';
    EXPECT_EQ(static_cast<char*>(theirs)[0], 'a');
    munmap(theirs, 3 * 4096);
    EXPECT_TRUE(os.removeSharedMemory(TextHolder(name.c_str())));
}

// The inner layer's destruction must leave the object and its bytes for a later open.
TEST_F(SharedMemoryTest, DestructionUnmapsButKeepsTheName) {
    const std::string name = uniqueName(20);
    const std::string objectName = expectedObjectName(name);
    {
        MacOS layer;
        void* block = nullptr;
        ASSERT_TRUE(layer.openSharedMemory(TextHolder(name.c_str()), block, 64));
        // The 5 bytes include the terminator for the EXPECT_STREQ below.
        std::memcpy(block, "kept", 5);
    }
    EXPECT_TRUE(objectExists(objectName));
    void* again = nullptr;
    ASSERT_TRUE(os.openSharedMemory(TextHolder(name.c_str()), again, 64));
    EXPECT_STREQ(static_cast<const char*>(again), "kept");
    EXPECT_TRUE(os.removeSharedMemory(TextHolder(name.c_str())));
}

TEST_F(SharedMemoryTest, UnusableRequestsFailWithANullBlock) {
    // Set non-null before each failing call, so the checks show that the layer writes nullptr
    // back.
    void* block = &block;
    EXPECT_FALSE(os.openSharedMemory(TextHolder(uniqueName(20).c_str()), block, 0));
    EXPECT_EQ(block, nullptr);
    block = &block;
    // A slash inside the name is refused, as is a size of 0.
    EXPECT_FALSE(os.openSharedMemory(TextHolder("inner/slash"), block, 64));
    EXPECT_EQ(block, nullptr);
    EXPECT_FALSE(os.removeSharedMemory(TextHolder("never opened")));
}

} // namespace
} // namespace TESK
