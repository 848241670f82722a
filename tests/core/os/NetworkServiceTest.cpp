#include "core/os/NetworkService.h"

#include "core/os/MacOS.h"
#include "platform/os/ServiceRegistration.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace TESK {
namespace {

using namespace std::chrono_literals;

// Waits until the condition holds; gives up after a generous deadline so a broken routine fails the test
// instead of hanging it.
template <typename Condition> bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Stands in for the responder: its "socket" is the read end of a pipe the test writes to.
class FakeRegistration : public ServiceRegistration {
public:
    FakeRegistration(int descriptor, std::atomic<int>* processed)
        : descriptor(descriptor), processed(processed) {}
    int socketDescriptor() const override { return descriptor; }
    void processResult() override {
        char byte = 0;
        if (read(descriptor, &byte, 1) == 1) ++*processed;
    }

private:
    int descriptor;
    std::atomic<int>* processed;
};

class FakeService : public NetworkService {
public:
    FakeService(int responderDescriptor, std::atomic<bool>* destroyed)
        : NetworkService(TextHolder("Test service")), responder(responderDescriptor), destroyed(destroyed) {}
    ~FakeService() override { *destroyed = true; }
    std::unique_ptr<ServiceRegistration> announce(uint16_t port) override {
        announcedPort = port;
        return std::make_unique<FakeRegistration>(responder, &processed);
    }
    int responder;
    std::atomic<bool>* destroyed;
    std::atomic<int> announcedPort{-1};
    std::atomic<int> processed{0};
};

void sendToLoopback(uint16_t port, const char* text) {
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(port);
    ASSERT_GT(
        sendto(sender, text, strlen(text), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)), 0);
    close(sender);
}

TEST(NetworkService, DropsDatagramsUntilStopped) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::atomic<bool> destroyed{false};
    auto* service = new FakeService(pipeEnds[0], &destroyed);
    service->retain(); // the owner's reference
    MacOS os;
    ThreadHandle thread = os.createThread(networkServiceThread, service);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(eventually([&] { return service->announcedPort.load() > 0; }));
    const uint16_t port = static_cast<uint16_t>(service->announcedPort.load());
    EXPECT_EQ(service->boundPort.load(), port);
    EXPECT_EQ(service->refCount.load(), 2); // the thread holds one while it runs

    sendToLoopback(port, "first");
    sendToLoopback(port, "second");
    EXPECT_TRUE(eventually([&] { return service->droppedDatagrams.load() == 2; }));

    // The responder's answers are handled when its socket is readable.
    ASSERT_EQ(write(pipeEnds[1], "r", 1), 1);
    EXPECT_TRUE(eventually([&] { return service->processed.load() == 1; }));

    // Paused: nothing is read; resumed: the waiting datagram is taken.
    service->paused = true;
    std::this_thread::sleep_for(300ms); // the thread looks at the flag at least every few milliseconds
    sendToLoopback(port, "while paused");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(service->droppedDatagrams.load(), 2);
    service->paused = false;
    EXPECT_TRUE(eventually([&] { return service->droppedDatagrams.load() == 3; }));

    service->running = false;
    os.joinThread(thread);
    EXPECT_EQ(service->refCount.load(), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(service->release(), 0);
    EXPECT_TRUE(destroyed);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(NetworkService, RegistrationWithoutASocketEndsWithAMessage) {
    std::atomic<bool> destroyed{false};
    auto* service = new FakeService(-1, &destroyed);
    service->retain();
    MacOS os;
    ::testing::internal::CaptureStdout();
    ThreadHandle thread = os.createThread(networkServiceThread, service);
    os.joinThread(thread);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unable to register with mDNS responder (0)\n");
    EXPECT_EQ(service->refCount.load(), 1);
    service->release();
    EXPECT_TRUE(destroyed);
}

// The real DNS-SD interface with no responder running: the announcement fails and the routine ends quietly,
// closing its socket and letting go of the service. Skipped where a responder could be reached, so a test
// run never announces anything on a network.
TEST(NetworkService, RealResponderAbsentEndsQuietly) {
    struct stat info;
    for (const char* socketPath : {"/run/avahi-daemon/socket", "/var/run/avahi-daemon/socket",
                                   "/run/dbus/system_bus_socket", "/var/run/dbus/system_bus_socket"}) {
        if (stat(socketPath, &info) == 0)
            GTEST_SKIP() << "a responder may be reachable through " << socketPath;
    }
    auto* service = new NetworkService(TextHolder("Absent responder"));
    service->retain();
    MacOS os;
    ThreadHandle thread = os.createThread(networkServiceThread, service);
    os.joinThread(thread);
    EXPECT_EQ(service->refCount.load(), 1);
    EXPECT_GT(service->boundPort.load(), 0);
    EXPECT_EQ(service->release(), 0);
}

} // namespace
} // namespace TESK
