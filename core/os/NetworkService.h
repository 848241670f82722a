#pragma once

#include "core/text/TextHolder.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace TESK {

class ServiceRegistration;

// The plug-in's presence on the local network: a thread (networkServiceThread) opens a UDP socket on a port
// the system chooses, announces it through DNS service discovery as serviceName of type "_tesk._udp", and
// reads and drops whatever datagrams arrive until `running` is cleared. Nothing in the engine starts it; an
// owner would create the service, retain it, start the thread with OSApi::createThread, and later clear
// `running`, join the thread and release the service.
//
// The fields are atomic: the owner's thread and the service thread change them concurrently.
class NetworkService {
public:
    explicit NetworkService(const TextHolder& serviceName);
    virtual ~NetworkService();
    NetworkService(const NetworkService&) = delete;
    NetworkService& operator=(const NetworkService&) = delete;

    int32_t retain();
    // Deletes the service when the count reaches 0; answers the new count.
    int32_t release();

    // Announces the service at the bound port (host byte order); null when the announcement failed. The
    // default asks the system's DNS-SD responder.
    virtual std::unique_ptr<ServiceRegistration> announce(uint16_t port);

    TextHolder serviceName;
    std::atomic<bool> running{true}; // the thread works while set
    std::atomic<bool> paused{false}; // while set the thread only sleeps
    std::atomic<int32_t> refCount{0};
    std::atomic<int32_t> boundPort{0};        // the UDP port once bound, for whoever wants to reach it
    std::atomic<int64_t> droppedDatagrams{0}; // datagrams received and dropped so far
};

// The routine of the network presence thread; its argument is the NetworkService. Returns when `running` is
// cleared or the service cannot be announced, holding one reference to the service while it runs.
void networkServiceThread(void* service);

} // namespace TESK
