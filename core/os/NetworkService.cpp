/*
 * Runs the plug-in's network presence thread. networkServiceThread holds one reference to its
 * NetworkService while it works. It opens a non-blocking UDP socket on a port the system picks,
 * announces that port through the service's virtual announce, and then polls the socket and the
 * registration's responder descriptor until `running` is cleared. Every way out of the thread
 * closes what it opened and drops its reference, so the service may be deleted by the thread's
 * last release.
 */
#include "core/os/NetworkService.h"

#include "platform/os/PlatformClock.h"
#include "platform/os/ServiceRegistration.h"

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TESK {

namespace {

constexpr int kBindAttempts = 10;
constexpr int32_t kRetryDelayMs = 250;
// The responder descriptor is checked once every this many passes of the receive loop. When the
// loop is idle, each pass sleeps 1 ms, so 1000 passes take at least a second.
constexpr int kPassesPerResponderPoll = 1000;
constexpr size_t kMaxDatagramBytes = 512;

// A UDP socket on any local address, at a port the system chooses; -1 when it cannot be bound.
int bindUdpSocket(int descriptor) {
    // Non-blocking, so recvfrom returns at once when nothing has arrived and the loop keeps seeing
    // changes to `running` and `paused`.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL, 0) | O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose a free port, which the thread reads back after binding.
    address.sin_port = 0;
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return descriptor;
    }
    return -1;
}

bool isReadable(int descriptor) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(descriptor, &readable);
    // A zero timeout makes select a poll that answers at once.
    timeval noWait{0, 0};
    return select(descriptor + 1, &readable, nullptr, nullptr, &noWait) > 0 &&
           FD_ISSET(descriptor, &readable);
}

} // namespace

NetworkService::NetworkService(const TextHolder& serviceName) : serviceName(serviceName) {}

NetworkService::~NetworkService() = default;

int32_t NetworkService::retain() {
    return ++refCount;
}

int32_t NetworkService::release() {
    const int32_t count = --refCount;
    // The object deletes itself, so the caller must not touch it after a release that answers 0.
    if (count == 0) delete this;
    return count;
}

std::unique_ptr<ServiceRegistration> NetworkService::announce(uint16_t port) {
    // The service type is fixed; only the instance name comes from the service.
    return registerDnsService(std::string(serviceName.view()), "_tesk._udp", port, nullptr);
}

void networkServiceThread(void* argument) {
    auto* service = static_cast<NetworkService*>(argument);
    for (;;) {
        // Taken on every attempt; each exit path and each retry below gives it back.
        service->retain();
        int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
        // Socket creation is retried every 250 ms for as long as `running` stays set.
        while (descriptor < 0) {
            sleepMilliseconds(kRetryDelayMs);
            if (!service->running) {
                service->release();
                return;
            }
            descriptor = socket(AF_INET, SOCK_DGRAM, 0);
        }
        if (bindUdpSocket(descriptor) < 0) {
            close(descriptor);
            sleepMilliseconds(kRetryDelayMs);
            // Start over only while somebody else still holds the service.
            if (service->release() > 0) continue;
            return;
        }
        sockaddr_in bound{};
        socklen_t boundLength = sizeof(bound);
        // The bound address holds the port the system chose, in network byte order.
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &boundLength);
        const uint16_t port = ntohs(bound.sin_port);
        service->boundPort = port;

        std::unique_ptr<ServiceRegistration> registration = service->announce(port);
        if (registration == nullptr) {
            close(descriptor);
            service->release();
            return;
        }
        const int responder = registration->socketDescriptor();
        if (responder < 0) {
            std::printf("Unable to register with mDNS responder (%d)\n", 0);
            close(descriptor);
            registration.reset();
            service->release();
            return;
        }

        char datagram[kMaxDatagramBytes];
        // `pass` also advances on paused passes, because `continue` still runs the increment.
        for (int64_t pass = 0; service->running; ++pass) {
            if (service->paused) {
                sleepMilliseconds(10);
                continue;
            }
            if (pass % kPassesPerResponderPoll == 0 && isReadable(responder)) registration->processResult();
            // Nothing is done with what arrives: the socket only has to exist and be announced.
            if (recvfrom(descriptor, datagram, sizeof(datagram), 0, nullptr, nullptr) >= 0)
                ++service->droppedDatagrams;
            else
                sleepMilliseconds(1);
        }
        // The reference is released last, because that release may delete the service the earlier
        // steps still use.
        close(descriptor);
        registration.reset();
        service->release();
        return;
    }
}

} // namespace TESK
