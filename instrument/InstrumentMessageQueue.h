#pragma once

#include "instrument/InstrumentMessage.h"

#include <cstdint>
#include <memory>

namespace TESK {

// First-in first-out ring of instrument messages with a capacity fixed at construction, so that pushing on
// the audio thread never allocates. One thread at a time, no lock: the caller pushes and renders from the
// same thread, or serialises the two.
class InstrumentMessageQueue {
public:
    static constexpr int32_t kDefaultCapacity = 1024; // far more than a block of host events holds

    // Capacity rounded up to a power of two, at least 2.
    explicit InstrumentMessageQueue(int32_t capacity = kDefaultCapacity);

    // False, and the message not queued, when the queue is full.
    bool push(const InstrumentMessage& message);
    // The oldest message into `message`; false when the queue is empty.
    bool pop(InstrumentMessage& message);
    int32_t getCount() const { return static_cast<int32_t>(writeIndex - readIndex); }
    int32_t getCapacity() const { return capacity; }
    bool isEmpty() const { return writeIndex == readIndex; }

private:
    int32_t capacity;
    uint32_t readIndex = 0; // wraps freely; slots are index & (capacity - 1)
    uint32_t writeIndex = 0;
    std::unique_ptr<InstrumentMessage[]> slots;
};

} // namespace TESK
