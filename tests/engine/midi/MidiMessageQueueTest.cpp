/*
 * Exercises MidiMessageQueue, a ring buffer of MIDI messages whose capacity is a power of two
 * starting at 8. The tests cover pushing and popping, growth and reserve, copying, and the time
 * edits (stable sort, shift, quantize). They also cover binary search by time, note and controller
 * queries matched by channel key, and legato analysis that fills in note lengths, flags, glide
 * intervals and end velocities. Helpers build messages from a key, number, time and value, and
 * timesOf reads a queue's times oldest first. Several tests draw random input from a fixed seed
 * and compare against standard algorithms on the same data.
 */
#include "engine/midi/MidiMessageQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace TESK;

namespace {

// key is the channel key that the queries match on; velocity defaults to 100, and a note off
// always carries 0.
MidiMessage noteOn(int key, int number, int64_t time, float velocity = 100.0f) {
    return MidiMessage(key, MidiMessage::kNoteOn, number, 0, time, velocity, 0.0f);
}

MidiMessage noteOff(int key, int number, int64_t time) {
    return MidiMessage(key, MidiMessage::kNoteOff, number, 0, time, 0.0f, 0.0f);
}

MidiMessage controller(int key, int number, int64_t time, float value) {
    return MidiMessage(key, MidiMessage::kController, number, 0, time, value, 0.0f);
}

MidiMessageQueue& fill(MidiMessageQueue& queue, const std::vector<MidiMessage>& messages) {
    for (const MidiMessage& m : messages) queue.pushMessage(m);
    return queue;
}

std::vector<int64_t> timesOf(const MidiMessageQueue& queue) {
    std::vector<int64_t> times;
    for (int k = 0; k < queue.getCount(); ++k) times.push_back(queue.at(k)->time);
    return times;
}

} // namespace

// The capacity doubles when the count reaches it, so a queue of 8 holds 7 before growing; after
// growing, the oldest message sits at read index 0 with the order intact.
TEST(MidiMessageQueue, GrowsWhenTheEighthMessageArrivesAndKeepsTheOrder) {
    MidiMessageQueue queue;
    EXPECT_EQ(queue.getCapacity(), 8);
    for (int i = 0; i < 7; ++i) queue.push(0x90, 60 + i, 100, i * 10);
    EXPECT_EQ(queue.getCapacity(), 8);
    queue.push(0x90, 67, 100, 70);
    EXPECT_EQ(queue.getCapacity(), 16);
    EXPECT_EQ(queue.getReadIndex(), 0);
    EXPECT_EQ(queue.getCount(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(queue.at(k)->number, 60 + k);
        EXPECT_EQ(queue.at(k)->time, k * 10);
    }
}

// Five pops move the read index to 5, so the next pushes wrap past the end; the count then reaches
// 8 and 16, growing the queue to 16 and then 32, and every message still comes out in push order.
TEST(MidiMessageQueue, GrowingAWrappedRingKeepsTheOrder) {
    MidiMessageQueue queue;
    int nextIn = 0;
    int nextOut = 0;
    for (int i = 0; i < 6; ++i) queue.pushMessage(noteOn(0, 0, nextIn++));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(queue.pop()->time, nextOut++);
    for (int i = 0; i < 20; ++i) queue.pushMessage(noteOn(0, 0, nextIn++)); // wraps, then grows twice
    EXPECT_EQ(queue.getCapacity(), 32);
    while (!queue.isEmpty()) EXPECT_EQ(queue.pop()->time, nextOut++);
    EXPECT_EQ(nextOut, nextIn);
}

// reserve rounds up to a power of two and never goes below 8; a negative request or one above
// kMaxCapacity leaves 8. Each case pops one message first, so the survivor sits at read index 1
// and must be kept through the resize.
TEST(MidiMessageQueue, ReserveRoundsUpToAPowerOfTwo) {
    const struct Case {
        int request, capacity;
    } cases[] = {
        {5, 8}, {8, 8}, {9, 16}, {16, 16}, {100, 128}, {-4, 8}, {MidiMessageQueue::kMaxCapacity + 1, 8}};
    for (const Case& c : cases) {
        MidiMessageQueue queue;
        queue.pushMessage(noteOn(0, 1, 5));
        queue.pushMessage(noteOn(0, 2, 6));
        queue.pop();
        queue.reserve(c.request);
        EXPECT_EQ(queue.getCapacity(), c.capacity) << c.request;
        ASSERT_EQ(queue.getCount(), 1);
        EXPECT_EQ(queue.front()->number, 2);
    }
}

// An empty queue reports lastTime -1 and returns an invalid message, not null, from pop and front;
// popping it moves neither index.
TEST(MidiMessageQueue, EmptyQueueHandsOutAnInvalidMessageAndStaysEmpty) {
    MidiMessageQueue queue;
    EXPECT_EQ(queue.lastTime(), -1);
    EXPECT_EQ(queue.pop()->type, MidiMessage::kInvalid);
    EXPECT_EQ(queue.front()->type, MidiMessage::kInvalid);
    EXPECT_EQ(queue.getReadIndex(), 0);
    EXPECT_EQ(queue.getWriteIndex(), 0);

    // push takes the status byte, number, value and time; lastTime is the time of the newest
    // message.
    queue.push(0xB0, 7, 100, 40);
    queue.push(0x80, 60, 0, 45);
    EXPECT_EQ(queue.lastTime(), 45);
    EXPECT_EQ(queue.front()->number, 7);
    EXPECT_EQ(queue.pop()->number, 7);
    EXPECT_EQ(queue.pop()->type, MidiMessage::kNoteOff);
    EXPECT_EQ(queue.pop()->type, MidiMessage::kInvalid);
    EXPECT_EQ(queue.getCount(), 0);

    queue.push(0x90, 61, 1, 50); // an emptied queue takes messages again
    EXPECT_EQ(queue.pop()->number, 61);
}

// push rebuilds the whole message, clearing length and flags that an earlier analysed copy left in
// the slot; status 0x92 gives channel key 2.
TEST(MidiMessageQueue, PushOverwritesTheWholeSlot) {
    MidiMessageQueue queue;
    MidiMessage analysed = noteOn(17, 60, 0);
    analysed.length = 99;
    analysed.flags |= MidiMessage::kLegato;
    for (int i = 0; i < 7; ++i) {
        queue.pushMessage(analysed);
        queue.pop();
    }
    queue.push(0x92, 61, 50, 3); // lands in a slot that held an analysed note
    const MidiMessage* m = queue.front();
    EXPECT_EQ(m->length, 0);
    EXPECT_EQ(m->flags, 0u);
    EXPECT_EQ(m->channelKey(), 2);
}

// Two pushes and two pops per round keep the count at 2, so the capacity stays 8, and the write
// index stays within twice the capacity instead of counting up through 200000 pushes.
TEST(MidiMessageQueue, IndicesStayBoundedInAQueueUsedForEver) {
    MidiMessageQueue queue;
    for (int i = 0; i < 100000; ++i) {
        queue.push(0x90, i & 0x7F, 1, i);
        queue.push(0x80, i & 0x7F, 0, i);
        ASSERT_EQ(queue.pop()->time, i);
        ASSERT_EQ(queue.pop()->time, i);
    }
    EXPECT_EQ(queue.getCapacity(), 8);
    EXPECT_LE(queue.getWriteIndex(), 2 * queue.getCapacity());
}

// copyFrom drops the target's own message and takes the source's 11 in order, starting from the
// source's read index; copying a queue onto itself leaves it unchanged.
TEST(MidiMessageQueue, CopyFromReplacesTheContents) {
    MidiMessageQueue source;
    MidiMessageQueue target;
    for (int i = 0; i < 12; ++i) source.pushMessage(noteOn(0, i, i));
    source.pop();
    target.pushMessage(noteOn(0, 99, 99));
    target.copyFrom(source);
    EXPECT_EQ(timesOf(target), timesOf(source));
    EXPECT_EQ(target.getCount(), 11);

    target.copyFrom(target);
    EXPECT_EQ(timesOf(target), timesOf(source));
}

// Messages with equal times keep their push order: the two at time 3 stay numbered 2 then 3. The
// random rounds compare against std::stable_sort on the same messages and print the seed on
// failure.
TEST(MidiMessageQueue, SortByTimeIsStable) {
    MidiMessageQueue queue;
    fill(queue, {noteOn(0, 1, 5), noteOn(0, 2, 3), noteOn(0, 3, 3), noteOn(0, 4, 1)});
    queue.sortByTime();
    EXPECT_EQ(timesOf(queue), (std::vector<int64_t>{1, 3, 3, 5}));
    EXPECT_EQ(queue.at(1)->number, 2);
    EXPECT_EQ(queue.at(2)->number, 3);

    const unsigned seed = 20240611;
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        MidiMessageQueue shuffled;
        std::vector<MidiMessage> reference;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) reference.push_back(noteOn(0, i, random() % 10));
        shuffled.pop(); // start the ring somewhere other than slot 0
        fill(shuffled, reference);
        shuffled.sortByTime();
        std::stable_sort(reference.begin(), reference.end(),
                         [](const MidiMessage& a, const MidiMessage& b) { return a.time < b.time; });
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(shuffled.at(k)->number, reference[k].number) << "seed " << seed;
    }
}

// quantizeTimes rounds each time to the nearest multiple of the step, with halves going up: at
// step 10, 14 becomes 10, 15 becomes 20 and 25 becomes 30; at step 4, 2 becomes 4 and 6 becomes 8.
TEST(MidiMessageQueue, ShiftAndQuantizeTimes) {
    const struct Case {
        unsigned step;
        std::vector<int64_t> in, out;
    } cases[] = {
        {10, {14, 15, 25, 0}, {10, 20, 30, 0}},
        {1, {14, 15, 25, 3}, {14, 15, 25, 3}},
        {0, {14, 15, 25, 3}, {14, 15, 25, 3}}, // no step: nothing to round to
        {4, {1, 2, 5, 6}, {0, 4, 4, 8}},
    };
    for (const Case& c : cases) {
        MidiMessageQueue queue;
        for (int64_t t : c.in) queue.pushMessage(noteOn(0, 60, t));
        queue.quantizeTimes(c.step);
        EXPECT_EQ(timesOf(queue), c.out) << "step " << c.step;
    }

    MidiMessageQueue queue;
    fill(queue, {noteOn(0, 60, 100), noteOn(0, 60, 250)});
    // shiftTimes subtracts its argument: 100 - 64 = 36, and a shift of -4 adds 4 back.
    queue.shiftTimes(64);
    EXPECT_EQ(timesOf(queue), (std::vector<int64_t>{36, 186}));
    queue.shiftTimes(-4);
    EXPECT_EQ(timesOf(queue), (std::vector<int64_t>{40, 190}));
}

// searchTime returns a slot index offset by the read index, hence the subtraction of base, and -1
// on an empty queue. Without the flag it finds the first message at or after the time, clamped to
// the last message; with the flag, a run of equal times resolves to its last member. For times 0,
// 1, 1, 3: probe 1 gives 1 or 2, probe 2 gives 3, and probe 5 gives 3.
TEST(MidiMessageQueue, SearchTimeFindsTheFirstMessageAtOrAfterATime) {
    MidiMessageQueue empty;
    EXPECT_EQ(empty.searchTime(5, false), -1);

    const unsigned seed = 77;
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
        MidiMessageQueue queue;
        const int skipped = static_cast<int>(random() % 5);
        for (int i = 0; i < skipped; ++i) queue.pushMessage(noteOn(0, 0, -1000));
        for (int i = 0; i < skipped; ++i) queue.pop();
        std::vector<int64_t> times;
        const int count = 1 + static_cast<int>(random() % 300);
        int64_t t = 0;
        for (int i = 0; i < count; ++i) {
            t += random() % 3; // repeated times included
            times.push_back(t);
            queue.pushMessage(noteOn(0, 0, t));
        }
        const int base = queue.getReadIndex();
        for (int probe = -2; probe <= t + 2; ++probe) {
            const auto firstAtOrAfter = std::lower_bound(times.begin(), times.end(), probe) - times.begin();
            const auto firstAfter = std::upper_bound(times.begin(), times.end(), probe) - times.begin();
            const int expected = static_cast<int>(std::min<long>(firstAtOrAfter, count - 1));
            int expectedLast = expected;
            if (firstAfter > firstAtOrAfter) expectedLast = static_cast<int>(firstAfter - 1);
            ASSERT_EQ(queue.searchTime(probe, false) - base, expected)
                << "seed " << seed << " round " << round << " time " << probe;
            ASSERT_EQ(queue.searchTime(probe, true) - base, expectedLast)
                << "seed " << seed << " round " << round << " time " << probe;
        }
    }
}

TEST(MidiMessageQueue, NoteAndControllerQueriesMatchTheChannelKey) {
    const int key = 16 + 2; // port 1, channel 2
    MidiMessageQueue queue;
    fill(queue, {
                    noteOn(2, 60, 0),                                  // channel 2 on port 0: another key
                    noteOn(key, 48, 10),                               //
                    noteOn(key, 64, 10),                               //
                    controller(key, 7, 15, 90), noteOff(key, 48, 20),  //
                    noteOn(key, 72, 30),                               //
                    controller(key, 7, 35, 100), noteOff(key, 64, 40), //
                    noteOn(key, 76, 50),                               //
                });
    // countNotes counts the key's note ons at or before the time with numbers in the inclusive
    // range: by 30 it finds 48, 64 and 72, by 29 only the two at 10. countNotesAbove keeps only
    // numbers above the given one, which here are 72 and 76.
    EXPECT_EQ(queue.countNotes(30, key, 0, 127), 3);
    EXPECT_EQ(queue.countNotes(29, key, 0, 127), 2);
    EXPECT_EQ(queue.countNotes(1000, key, 60, 72), 2);
    EXPECT_EQ(queue.countNotes(1000, 2, 0, 127), 1);
    EXPECT_EQ(queue.countNotesAbove(1000, key, 64, 0, 127), 2);
    EXPECT_EQ(queue.countNotesAbove(1000, key, 64, 0, 72), 1);

    // collectNotes applies the same time and range test, so it drops 48, which is below 50, and
    // 76, which comes after 30.
    const std::vector<MidiMessage> collected = queue.collectNotes(30, key, 50, 127);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[0].number, 64);
    EXPECT_EQ(collected[1].number, 72);

    // The find methods search forward from the given time for the key, with -1 matching any number
    // or value, and return the message's time or -1; from 11, findNoteOnTime passes the notes at
    // 10 and finds 30.
    EXPECT_EQ(queue.findNoteOnTime(key, -1, 0), 10);
    EXPECT_EQ(queue.findNoteOnTime(key, -1, 11), 30);
    EXPECT_EQ(queue.findNoteOnTime(key, 76, 0), 50);
    EXPECT_EQ(queue.findNoteOnTime(key, 60, 0), -1);
    EXPECT_EQ(queue.findNoteOnTime(2, 60, 0), 0);
    EXPECT_EQ(queue.findNoteOffTime(key, -1, 21), 40);
    EXPECT_EQ(queue.findNoteOffTime(key, 48, 0), 20);
    EXPECT_EQ(queue.findNoteOffTime(key, 72, 0), -1);

    EXPECT_EQ(queue.findControllerTime(key, 7, -1, 0), 15);
    EXPECT_EQ(queue.findControllerTime(key, 7, 100, 0), 35);
    EXPECT_EQ(queue.findControllerTime(key, 7, -1, 16), 35);
    EXPECT_EQ(queue.findControllerTime(key, 8, -1, 0), -1);
    // findController returns a matching controller message at or before the given time, or null:
    // by 1000 it finds the value 100 at 35, and by 34 it finds nothing.
    ASSERT_NE(queue.findController(key, 7, 1000, 100), nullptr);
    EXPECT_EQ(queue.findController(key, 7, 1000, 100)->time, 35);
    EXPECT_EQ(queue.findController(key, 7, 34, 100), nullptr);
    EXPECT_EQ(queue.findController(2, 7, 1000, -1), nullptr);
}

TEST(MidiMessageQueue, NotePairsRestartTheirWindowAtEveryNoteOn) {
    MidiMessageQueue queue;
    fill(queue, {
                    noteOn(0, 60, 0), noteOff(0, 60, 50),    // pair 1, within 100 of 0
                    noteOn(0, 62, 80), noteOff(0, 62, 170),  // pair 2, within 100 of 80
                    noteOn(1, 60, 175), noteOff(1, 60, 176), // another key
                    noteOn(0, 64, 200), noteOff(0, 64, 400), // after the window of 80 to 180
                });
    int pairs = -1;
    // findNotePairs counts the key's on and off pairs from the start time and returns the off time
    // of the last pair, 170 here, storing the count through the optional pointer. With number 60
    // only the first pair matches; with a window of 300, the note held from 200 to 400 qualifies.
    EXPECT_EQ(queue.findNotePairs(0, -1, 100, 0, &pairs), 170);
    EXPECT_EQ(pairs, 2);
    EXPECT_EQ(queue.findNotePairs(0, 60, 100, 0, &pairs), 50);
    EXPECT_EQ(pairs, 1);
    EXPECT_EQ(queue.findNotePairs(0, 64, 100, 150, &pairs), -1); // its note off is 200 after the on
    EXPECT_EQ(pairs, 0);
    EXPECT_EQ(queue.findNotePairs(0, 64, 300, 150, nullptr), 400);
}

TEST(MidiMessageQueue, ChordNoteCountsNotesOfTheFirstChordInTheRange) {
    MidiMessageQueue queue;
    fill(queue, {
                    noteOn(0, 40, 50),
                    noteOn(1, 50, 100), // other key
                    noteOn(0, 60, 100),
                    noteOn(0, 64, 100),
                    noteOn(0, 67, 100),
                    noteOff(0, 40, 100),
                    noteOn(0, 72, 150),
                });
    const struct Case {
        int number, from, to, n, expectedNumber;
    } cases[] = {
        {-1, 60, 200, 0, 60},  {-1, 60, 200, 1, 64},  {-1, 60, 200, 2, 67}, {-1, 60, 200, 5, 67},
        {-1, 0, 200, 0, 40},   {-1, 0, 200, 3, 40},   {64, 0, 200, 0, 64},  {-1, 101, 200, 0, 72},
        {-1, 101, 149, 0, -1}, {-1, 300, 400, 0, -1}, {72, 0, 120, 0, -1},
    };
    for (const Case& c : cases) {
        // findChordNote takes the first note on in the inclusive range for the key, and for the
        // number when one is given, then returns the n-th note on at that same time, or the last
        // one when n runs past the chord. From 60, the chord at 100 is 60, 64, 67, so n = 5 gives
        // 67; the range 101 to 149 holds nothing and gives an invalid message.
        const MidiMessage m = queue.findChordNote(0, c.number, c.from, c.to, c.n);
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to << " n " << c.n);
        if (c.expectedNumber < 0) {
            EXPECT_EQ(m.type, MidiMessage::kInvalid);
        } else {
            EXPECT_EQ(m.type, MidiMessage::kNoteOn);
            EXPECT_EQ(m.number, c.expectedNumber);
        }
    }
    MidiMessageQueue empty;
    EXPECT_EQ(empty.findChordNote(0, -1, 0, 100, 0).type, MidiMessage::kInvalid);
}

// legatoScore returns the absolute step in note numbers from a to b when b is a later note on of
// the same key that starts close enough to a's end; it returns 0 for a repeated note and -1
// otherwise. With lengths of 100, a gap of 50 still scores and a gap of 150 does not.
TEST(MidiMessageQueue, LegatoScoreMeasuresTheStepBetweenConnectedNotes) {
    auto note = [](int key, int number, int64_t time, int64_t length) {
        MidiMessage m = noteOn(key, number, time);
        m.length = length;
        return m;
    };
    const float T = 1000.0f;
    const struct Case {
        const char* what;
        MidiMessage a, b;
        float score;
    } cases[] = {
        {"touching", note(0, 60, 0, 100), note(0, 64, 100, 100), 4.0f},
        {"downwards", note(0, 64, 0, 100), note(0, 57, 100, 100), 7.0f},
        {"repeated note", note(0, 60, 0, 100), note(0, 60, 100, 100), 0.0f},
        {"small gap", note(0, 60, 0, 100), note(0, 62, 150, 100), 2.0f},
        {"gap beyond a tenth and a quarter of both", note(0, 60, 0, 100), note(0, 62, 250, 100), -1.0f},
        {"gap within a quarter of both", note(0, 60, 0, 1000), note(0, 63, 1200, 1000), 3.0f},
        {"end too far from the next start", note(0, 60, 0, 2000), note(0, 62, 1000, 2000), -1.0f},
        {"overlap, both well outside it", note(0, 60, 0, 200), note(0, 62, 150, 200), 2.0f},
        {"next mostly inside the overlap", note(0, 60, 0, 200), note(0, 62, 150, 52), -1.0f},
        {"same start", note(0, 60, 100, 100), note(0, 62, 100, 100), -1.0f},
        {"other key", note(0, 60, 0, 100), note(16, 62, 100, 100), -1.0f},
        {"next is no note on", note(0, 60, 0, 100), noteOff(0, 62, 100), -1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(MidiMessageQueue::legatoScore(c.a, c.b, T), c.score) << c.what;
}

TEST(MidiMessageQueue, NoteAnalysisMarksLegatoTransitions) {
    MidiMessageQueue queue;
    fill(queue, {noteOn(0, 60, 0, 90), noteOff(0, 60, 1000), noteOn(0, 64, 1000, 70), noteOff(0, 64, 2000)});
    // A nonzero secondValue is set beforehand so that the analysis can be seen clearing it on
    // every message.
    queue.at(2)->secondValue = 2.0f;
    // Each note on's length runs to its note off, 1000 here. The first note is marked legato with
    // a glide of 4 and takes the next note's velocity 70 as its end velocity; the second is the
    // target and is detached because nothing follows it.
    queue.analyseLegato(44100);
    const MidiMessage& first = *queue.at(0);
    const MidiMessage& second = *queue.at(2);
    EXPECT_EQ(first.length, 1000);
    EXPECT_EQ(second.length, 1000);
    EXPECT_TRUE(first.flags & MidiMessage::kLegato);
    EXPECT_FALSE(first.flags & MidiMessage::kDetached);
    EXPECT_EQ(first.glideInterval(), 4);
    EXPECT_EQ(first.endVelocity, 70);
    EXPECT_TRUE(second.flags & MidiMessage::kLegatoTarget);
    EXPECT_TRUE(second.flags & MidiMessage::kDetached);
    EXPECT_FALSE(second.flags & MidiMessage::kLegato);
    for (int k = 0; k < queue.getCount(); ++k) EXPECT_EQ(queue.at(k)->secondValue, 0.0f);
}

TEST(MidiMessageQueue, RepeatedNotesAreNeverLegatoButCarryTheirEndVelocity) {
    MidiMessageQueue queue;
    fill(queue, {noteOn(0, 60, 0, 100), noteOff(0, 60, 100), noteOn(0, 60, 200, 50), noteOff(0, 60, 300)});
    // A repeated note scores 0 and is not joined, so both notes stay detached.
    queue.analyseLegato(10000);
    const MidiMessage& first = *queue.at(0);
    EXPECT_FALSE(first.flags & MidiMessage::kLegato);
    EXPECT_TRUE(first.flags & MidiMessage::kDetached);
    EXPECT_EQ(first.length, 100);
    // Halfway from the note's start to the next one's: 100 + (50 - 100) x 100 / 200.
    EXPECT_EQ(first.endVelocity, 75);
    EXPECT_FALSE(queue.at(2)->flags & MidiMessage::kLegatoTarget);
}

TEST(MidiMessageQueue, NoteAnalysisExtendsAShortNoteIntoALegatoRun) {
    // 60 ends 50 before 62 starts: too far for the forward tolerance (25), close enough for the backward
    // one (75) because 62 glides on into 64.
    MidiMessageQueue queue;
    fill(queue, {noteOn(0, 60, 0, 80), noteOff(0, 60, 100), noteOn(0, 62, 150, 60), noteOff(0, 62, 300),
                 noteOn(0, 64, 300, 40), noteOff(0, 64, 500)});
    queue.analyseLegato(1000);
    const MidiMessage& a = *queue.at(0);
    const MidiMessage& b = *queue.at(2);
    const MidiMessage& c = *queue.at(4);
    EXPECT_TRUE(a.flags & MidiMessage::kLegato);
    // The first note is lengthened from 100 to 150 so that it reaches the start of 62.
    EXPECT_EQ(a.length, 150);
    EXPECT_EQ(a.glideInterval(), 2);
    EXPECT_EQ(a.endVelocity, 60);
    EXPECT_TRUE(b.flags & MidiMessage::kLegato);
    EXPECT_TRUE(b.flags & MidiMessage::kLegatoTarget);
    EXPECT_EQ(b.glideInterval(), 2);
    EXPECT_EQ(b.endVelocity, 40);
    EXPECT_TRUE(c.flags & MidiMessage::kLegatoTarget);
    EXPECT_FALSE(c.flags & MidiMessage::kLegato);
    // The last note of the run keeps its own length of 200 and is only a target.
    EXPECT_EQ(c.length, 200);
}

TEST(MidiMessageQueue, NoteAnalysisGivesANoteToItsClosestPredecessor) {
    // 60 and 65 both lead into 66; the smaller step (65 -> 66) wins and 60 is left without a successor.
    MidiMessageQueue queue;
    fill(queue, {noteOn(0, 60, 0), noteOn(0, 65, 10), noteOff(0, 60, 1000), noteOff(0, 65, 1000),
                 noteOn(0, 66, 1000), noteOff(0, 66, 2000)});
    queue.analyseLegato(44100);
    EXPECT_FALSE(queue.at(0)->flags & MidiMessage::kLegato);
    EXPECT_TRUE(queue.at(1)->flags & MidiMessage::kLegato);
    EXPECT_EQ(queue.at(1)->glideInterval(), 1);
    EXPECT_TRUE(queue.at(4)->flags & MidiMessage::kLegatoTarget);
    // The note left without a successor ends with velocity 0.
    EXPECT_EQ(queue.at(0)->endVelocity, 0);
}
