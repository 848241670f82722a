/*
 * Moves records between one producer and one consumer through a ring of power-of-two size. Two
 * free-running 32-bit counters index it through the mask, and their wrapping difference is the
 * unread count. push fills a slot before publishing the write count with release, and pop acquires
 * that count before copying out, so it never reads a half-written slot. grow repacks the ring and
 * restarts both counters.
 */
#include "core/events/ActionEventQueue.h"

namespace TESK {

namespace {

// Rounds up to a power of two so that masking can replace a modulo: 100 gives 128, and any value
// of 1 or less other than 0 gives 1.
int32_t capacityFor(int requested) {
    if (requested == 0) return ActionEventQueue::kDefaultCapacity;
    int32_t capacity = 1;
    // Stops at 2^30: no queue needs more, and doubling further would overflow.
    while (capacity < requested && capacity < (1 << 30)) capacity *= 2;
    return capacity;
}

} // namespace

ActionEventQueue::ActionEventQueue(int requestedCapacity, uint32_t firstRecordNumber)
    : readCount(firstRecordNumber), writeCount(firstRecordNumber),
      records(new ActionEvent[static_cast<size_t>(capacityFor(requestedCapacity))]),
      capacity(capacityFor(requestedCapacity)), mask(capacity - 1) {}

ActionEventQueue::~ActionEventQueue() = default;

bool ActionEventQueue::push(const ActionEvent& event) {
    const uint32_t written = writeCount.load(std::memory_order_relaxed);
    // Acquire pairs with the consumer's release: its copy out of the slot is finished before we reuse it.
    const uint32_t read = readCount.load(std::memory_order_acquire);
    // Unsigned subtraction stays right across the 2^32 wrap: written 2 and read 0xFFFFFFFE differ
    // by 4.
    if (written - read >= static_cast<uint32_t>(capacity)) return false;
    records[written & static_cast<uint32_t>(mask)] = event;
    writeCount.store(written + 1, std::memory_order_release);
    return true;
}

bool ActionEventQueue::pop(ActionEvent& into) {
    const uint32_t read = readCount.load(std::memory_order_relaxed);
    if (read == writeCount.load(std::memory_order_acquire)) return false;
    into = records[read & static_cast<uint32_t>(mask)];
    readCount.store(read + 1, std::memory_order_release);
    return true;
}

ActionEvent ActionEventQueue::pop() {
    ActionEvent event;
    pop(event);
    return event;
}

void ActionEventQueue::grow() {
    const uint32_t read = readCount.load(std::memory_order_acquire);
    const uint32_t unread = writeCount.load(std::memory_order_acquire) - read;
    const int32_t grown = capacity * 2;
    std::unique_ptr<ActionEvent[]> fresh(new ActionEvent[static_cast<size_t>(grown)]);
    // Unread records move to the front in order, which is why the counters can restart at 0 and
    // unread.
    for (uint32_t k = 0; k < unread; ++k)
        fresh[k] = std::move(records[(read + k) & static_cast<uint32_t>(mask)]);
    records = std::move(fresh);
    capacity = grown;
    mask = grown - 1;
    readCount.store(0, std::memory_order_release);
    writeCount.store(unread, std::memory_order_release);
}

uint32_t ActionEventQueue::getUnreadCount() const {
    return writeCount.load(std::memory_order_acquire) - readCount.load(std::memory_order_acquire);
}

} // namespace TESK
