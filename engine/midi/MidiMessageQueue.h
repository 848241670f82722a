#pragma once

#include "engine/midi/MidiMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

// A first-in first-out ring of MidiMessage records whose capacity is a power of two (8 at first) and
// doubles when it fills, keeping the order. For a queue sorted by time it also sorts, shifts and quantises
// times, searches by time, answers note and controller queries per channel key (port x 16 + channel), and
// analyses notes: their lengths and the legato transitions between successive notes of a channel.
//
// One thread at a time, no lock (the instance's midiOut is filled and emptied on the audio thread).
// Slots are allocated up front and reused; only growing allocates. collectNotes and analyseLegato
// allocate their results and working lists and belong off the audio thread.
//
// Indices run on from 0; message k (0 = oldest) lives at index readIndex + k, in slot index & mask.
// Pointers into the queue stay valid until it grows.
class MidiMessageQueue {
public:
    static constexpr int kFirstCapacity = 8;
    static constexpr int kMaxCapacity = 1 << 30;

    MidiMessageQueue();
    virtual ~MidiMessageQueue();

    MidiMessageQueue(const MidiMessageQueue&) = delete;
    MidiMessageQueue& operator=(const MidiMessageQueue&) = delete;

    // Parses the bytes into the next slot (no running status); grows when the queue is then full.
    void push(int status, int data1, int data2, int64_t time);
    // Copies the message into the next slot; grows when the queue is then full.
    void pushMessage(const MidiMessage& message);
    // Doubles the capacity; the messages move to slots 0, 1, ... in order.
    void grow();
    // At least n slots (the next power of two, at least 2); nothing when there are enough already or when
    // n is beyond kMaxCapacity.
    void reserve(int n);

    // The oldest message, which leaves the queue. On an empty queue: an invalid message, and the queue
    // stays as it is.
    MidiMessage* pop();
    // The oldest message (its slot; an invalid message's slot when the queue is empty).
    MidiMessage* front();
    // Message k, 0 = oldest. k must be below getCount().
    MidiMessage* at(int k);
    const MidiMessage* at(int k) const;
    MidiMessage copyAt(int k) const { return *at(k); }
    // The newest message's time, or -1 for an empty queue.
    int lastTime() const;
    // Replaces the contents with copies of other's messages, oldest first. Copying a queue onto itself
    // changes nothing.
    void copyFrom(const MidiMessageQueue& other);

    int getCount() const { return writeIndex - readIndex; }
    bool isEmpty() const { return writeIndex == readIndex; }
    int getCapacity() const { return capacity; }
    int getReadIndex() const { return readIndex; }
    int getWriteIndex() const { return writeIndex; }

    // Stable: equal times keep their order. Linear on a sorted queue, quadratic at worst.
    void sortByTime();
    // Subtracts delta from every time.
    void shiftTimes(int delta);
    // Every time to the nearest multiple of step, halves up; a step of 0 changes nothing.
    void quantizeTimes(unsigned step);
    // Bisection over a sorted queue: the index (counted like readIndex, not k) of the first message at or
    // after time, or the newest one when all are earlier; toLastEqual then moves on over the messages at
    // exactly that time. -1 for an empty queue.
    int searchTime(int time, bool toLastEqual) const;

    // Note ons of key with low <= number <= high, scanning from the oldest up to the first message later
    // than untilTime.
    int countNotes(int untilTime, int key, int low, int high) const;
    // The same, counting only numbers above `above`.
    int countNotesAbove(int untilTime, int key, int above, int low, int high) const;
    // Copies of what countNotes counts, in queue order.
    std::vector<MidiMessage> collectNotes(int untilTime, int key, int low, int high) const;
    // Time of the first note on (off) of key at or after fromTime with that number (-1: any); -1 if none.
    int findNoteOnTime(int key, int number, int fromTime) const;
    int findNoteOffTime(int key, int number, int fromTime) const;
    // Time of the first controller message of key at or after fromTime with that controller number and,
    // unless value is -1, that value; -1 if none.
    int findControllerTime(int key, int controller, int value, int fromTime) const;
    // The first such controller message up to the first message later than untilTime; null if none.
    MidiMessage* findController(int key, int controller, int untilTime, int value);
    // Note on / note off pairs of key (and number unless -1), each part within `window` frames of the
    // start, which begins at fromTime and moves to every note on that opens a pair. Answers the time of
    // the last closing note off (-1 if none) and stores the number of pairs in *pairs when given.
    int findNotePairs(int key, int number, int window, int fromTime, int* pairs) const;
    // The n-th note (0 = first) of the first chord of key (and number unless -1) in [fromTime, toTime];
    // its last note when n is beyond its size; the invalid message when there is none.
    MidiMessage findChordNote(int key, int number, int fromTime, int toTime, int n) const;

    // -1, or the size in semitones of a legato step from first to next; timeScale is the span in time
    // units against which the tolerances are measured.
    static float legatoScore(const MidiMessage& first, const MidiMessage& next, float timeScale);
    // Fills in length, the legato flags, glideInterval and endVelocity of the queued notes and clears
    // every secondValue. The queue must be sorted by time.
    void analyseLegato(int timeScale);

private:
    int slotOf(int index) const { return (index + capacity) & mask; }
    const MidiMessage& atIndex(int index) const { return slots[slotOf(index)]; }
    void moveTo(int newCapacity);
    // Both indices back below capacity, so that they never overflow in a queue used for ever.
    void rebase();

    int32_t capacity = kFirstCapacity;
    int32_t mask = kFirstCapacity - 1;
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
    std::unique_ptr<MidiMessage[]> slots;
    MidiMessage emptyAnswer; // what pop and front hand out for an empty queue
};

} // namespace TESK
