#pragma once

#include "core/events/ActionEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace TESK {

// Carries ActionEvent records from exactly one producer thread to exactly one consumer thread, in order,
// without a lock and without waiting (the GUI-to-audio and audio-to-GUI queues of each script engine).
//
// The ring is allocated once, at construction. push and pop copy the record into or out of a slot; a slot
// keeps its text buffer, so records without text never allocate and short texts stop allocating once each
// slot has held one. Use pop(ActionEvent&) on the audio thread to reuse the caller's record the same way.
//
// A full ring refuses the record (push answers false) rather than overwriting records the consumer has not
// read yet; what to drop is the producer's decision.
class ActionEventQueue {
public:
    static constexpr int kDefaultCapacity = 16384;

    // 0 gives 16384 slots; anything else the smallest power of two not below it (1 for 1 or less).
    // firstRecordNumber is where both counters start; tests use it to cross the 2^32 wrap.
    explicit ActionEventQueue(int requestedCapacity = 0, uint32_t firstRecordNumber = 0);
    virtual ~ActionEventQueue();

    ActionEventQueue(const ActionEventQueue&) = delete;
    ActionEventQueue& operator=(const ActionEventQueue&) = delete;

    // Producer only. Copies the record (text included) into the next slot; false when the ring is full.
    bool push(const ActionEvent& event);
    // Consumer only. The oldest unread record, or an actionNone record when the queue is empty.
    ActionEvent pop();
    // Consumer only. Copies the oldest unread record into `into` and answers true; false (and `into`
    // untouched) when the queue is empty.
    bool pop(ActionEvent& into);

    // Doubles the capacity keeping the unread records in order. Only while neither side uses the queue.
    void grow();

    int getCapacity() const { return capacity; }
    // Unread records as seen by the calling side; exact only when the other side is idle.
    uint32_t getUnreadCount() const;

private:
    // Each counter is written by one side only; separate cache lines keep the two sides from contending.
    alignas(64) std::atomic<uint32_t> readCount;
    alignas(64) std::atomic<uint32_t> writeCount;
    alignas(64) std::unique_ptr<ActionEvent[]> records;
    int32_t capacity = 1;
    int32_t mask = 0;
};

} // namespace TESK
