/*
 * Fixed ring of messages: push writes at writeIndex and pop reads at readIndex, each masked by
 * capacity - 1.
 */
#include "instrument/InstrumentMessageQueue.h"

namespace TESK {

// Doubling stops at 2^24 even for larger requests; 1000 gives 1024, and 0 or a negative request
// gives 2.
InstrumentMessageQueue::InstrumentMessageQueue(int32_t requested) : capacity(2) {
    while (capacity < requested && capacity < (1 << 24)) capacity *= 2;
    slots = std::make_unique<InstrumentMessage[]>(size_t(capacity));
}

bool InstrumentMessageQueue::push(const InstrumentMessage& message) {
    // Unsigned subtraction gives the right count even after the indices wrap.
    if (getCount() >= capacity) return false;
    slots[writeIndex & uint32_t(capacity - 1)] = message;
    ++writeIndex;
    return true;
}

bool InstrumentMessageQueue::pop(InstrumentMessage& message) {
    if (isEmpty()) return false;
    message = slots[readIndex & uint32_t(capacity - 1)];
    ++readIndex;
    return true;
}

} // namespace TESK
