/*
 * Keeps MIDI messages in a growable ring of MidiMessage slots, addressed by a read index and a
 * write index that only grow until rebase pulls both back by one capacity. push and pushMessage
 * write at the write index and double the array as soon as it is full, so a free slot is always
 * left. pop and front hand out pointers into the slots, or into a member reset to the invalid
 * message when the queue is empty. The time queries stop at the first message past their limit and
 * searchTime bisects, so they expect time order, which sortByTime establishes. analyseLegato then
 * fills in each note on's length, legato flags, glide interval and end velocity from the notes
 * around it.
 */
#include "engine/midi/MidiMessageQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace TESK {

namespace {

// Above any real legato score, which is a semitone distance, so the first valid pairing always
// beats it.
constexpr float kNoScore = 10000000.0f;

int8_t velocityByte(float x) {
    if (!(x == x)) return 0;
    // Clamping in float first keeps the int conversion in range: 130.5 gives 127 and -200 gives
    // -128.
    return static_cast<int8_t>(std::clamp(static_cast<int>(std::clamp(x, -128.0f, 127.0f)), -128, 127));
}

} // namespace

MidiMessageQueue::MidiMessageQueue() : slots(new MidiMessage[kFirstCapacity]) {}

MidiMessageQueue::~MidiMessageQueue() = default;

void MidiMessageQueue::push(int status, int data1, int data2, int64_t time) {
    MidiMessage& slot = slots[slotOf(writeIndex)];
    ++writeIndex;
    // Reset before parse, which leaves flags, length and velocities untouched and would otherwise
    // keep what an earlier message left in this slot.
    slot = MidiMessage();
    slot.parse(status, data1, data2, time);
    // Growing once the count reaches capacity, after the write, means the next push always finds a
    // free slot.
    if (getCount() >= capacity) grow();
    rebase();
}

void MidiMessageQueue::pushMessage(const MidiMessage& message) {
    slots[slotOf(writeIndex)] = message;
    ++writeIndex;
    if (getCount() >= capacity) grow();
    rebase();
}

void MidiMessageQueue::rebase() {
    // Taking a whole capacity off both keeps the count and stops the indices from growing without
    // end; waiting until both exceed capacity keeps both positive.
    if (readIndex > capacity && writeIndex > capacity) {
        readIndex -= capacity;
        writeIndex -= capacity;
    }
}

void MidiMessageQueue::moveTo(int newCapacity) {
    std::unique_ptr<MidiMessage[]> moved(new MidiMessage[newCapacity]);
    const int count = getCount();
    // Copies oldest first into slots 0 to count - 1, which unwraps the ring; pointers handed out
    // earlier by pop, front, at or findController point into the freed array afterwards.
    for (int k = 0; k < count; ++k) moved[k] = atIndex(readIndex + k);
    slots = std::move(moved);
    capacity = newCapacity;
    mask = newCapacity - 1;
    readIndex = 0;
    writeIndex = count;
}

void MidiMessageQueue::grow() {
    moveTo(capacity * 2);
}

void MidiMessageQueue::reserve(int n) {
    // Does nothing if the queue is already big enough or the request exceeds kMaxCapacity.
    if (capacity >= n || n > kMaxCapacity) return;
    // Rounds up to a power of two: 100 gives 128.
    int newCapacity = 2;
    while (newCapacity < n) newCapacity *= 2;
    moveTo(newCapacity);
}

MidiMessage* MidiMessageQueue::pop() {
    if (isEmpty()) {
        // Reset on each call, so changes a caller made through an earlier empty answer do not show
        // up.
        emptyAnswer = MidiMessage();
        return &emptyAnswer;
    }
    MidiMessage* oldest = &slots[slotOf(readIndex)];
    ++readIndex;
    // The slot is released but not cleared, so the message stays readable until a later push
    // writes over it or the array moves.
    return oldest;
}

MidiMessage* MidiMessageQueue::front() {
    if (isEmpty()) {
        emptyAnswer = MidiMessage();
        return &emptyAnswer;
    }
    return &slots[slotOf(readIndex)];
}

MidiMessage* MidiMessageQueue::at(int k) {
    // k counts from the oldest message and must lie below getCount(); nothing here checks it.
    return &slots[slotOf(readIndex + k)];
}

const MidiMessage* MidiMessageQueue::at(int k) const {
    return &slots[slotOf(readIndex + k)];
}

int MidiMessageQueue::lastTime() const {
    // -1 when empty; otherwise the newest message's time, narrowed to int.
    if (isEmpty()) return -1;
    return static_cast<int>(atIndex(writeIndex - 1).time);
}

void MidiMessageQueue::copyFrom(const MidiMessageQueue& other) {
    // Without this check the reset below would empty the source before copying.
    if (&other == this) return;
    readIndex = 0;
    writeIndex = 0;
    // The capacity is kept and pushMessage grows it as needed; the copied messages keep their
    // order.
    const int count = other.getCount();
    for (int k = 0; k < count; ++k) pushMessage(*other.at(k));
}

void MidiMessageQueue::sortByTime() {
    const int count = getCount();
    int p = 0;
    // Sorts by neighbouring swaps: after a swap p steps back one, but not below 0, so the message
    // that moved down meets its new predecessor. Times 3, 1, 2 become 1, 3, 2 and then 1, 2, 3.
    // Only strictly later messages move, so equal times keep their order.
    while (p < count - 1) {
        MidiMessage& here = *at(p);
        MidiMessage& next = *at(p + 1);
        if (here.isLaterThan(next)) {
            std::swap(here, next);
            p = std::max(p - 2, -1) + 1;
        } else {
            ++p;
        }
    }
}

void MidiMessageQueue::shiftTimes(int delta) {
    const int count = getCount();
    // Subtracts: shiftTimes(100) moves a message at 150 to 50.
    for (int k = 0; k < count; ++k) at(k)->time -= delta;
}

void MidiMessageQueue::quantizeTimes(unsigned step) {
    if (step == 0) return;
    const int64_t wideStep = step;
    const int count = getCount();
    for (int k = 0; k < count; ++k) {
        // Adding half a step and cutting back to a multiple rounds non-negative times to the
        // nearest multiple: with step 10, 14 gives 10 and 15 gives 20.
        const int64_t t = at(k)->time + wideStep / 2;
        at(k)->time = t - t % wideStep;
    }
}

// Works on absolute indices from readIndex to writeIndex - 1 and returns one, to be read through
// atIndex rather than at. In a time-ordered queue the result is the first message at or after
// time, or the last message when all are earlier. Times 0, 10, 10, 20 searched for 10 give the
// first 10, and with toLastEqual the second.
int MidiMessageQueue::searchTime(int time, bool toLastEqual) const {
    if (isEmpty()) return -1;
    const int first = readIndex;
    const int last = writeIndex - 1;
    int step = getCount() / 2;
    int x = first + step;
    auto timeAt = [this](int index) { return atIndex(index).time; };
    // The loop ends after at most 100 rounds even if no break is reached.
    for (int round = 0; round < 100; ++round) {
        step = step < 2 ? 1 : step / 2;
        if (timeAt(x) >= time) {
            // x is the first message at or after time: either it is the first message or its
            // predecessor is earlier.
            if (x == first) break;
            if (timeAt(x - 1) < time) break;
        }
        if (x > first && timeAt(x - 1) >= time) {
            x = std::max(first, x - step);
        } else if (x < last && timeAt(x + 1) < time) {
            x = std::min(last, x + step);
        } else if (x < last && timeAt(x) < time) {
            // Between two messages: the later one is the first at or after time. Without this step the
            // search would stay on the earlier one.
            ++x;
            break;
        }
        // At either end no further step can move closer.
        if (x == first || x == last) break;
    }
    if (toLastEqual) {
        while (x < last && timeAt(x + 1) <= time) ++x;
    }
    return x;
}

int MidiMessageQueue::countNotes(int untilTime, int key, int low, int high) const {
    int found = 0;
    const int count = getCount();
    for (int k = 0; k < count; ++k) {
        const MidiMessage& m = *at(k);
        // Stops at the first message past untilTime, relying on time order.
        if (m.time > untilTime) break;
        // Only note ons count; key is port x 16 + channel, and low and high are inclusive.
        if (m.type == MidiMessage::kNoteOn && m.channelKey() == key && m.number >= low && m.number <= high)
            ++found;
    }
    return found;
}

int MidiMessageQueue::countNotesAbove(int untilTime, int key, int above, int low, int high) const {
    int found = 0;
    const int count = getCount();
    for (int k = 0; k < count; ++k) {
        const MidiMessage& m = *at(k);
        if (m.time > untilTime) break;
        if (m.type == MidiMessage::kNoteOn && m.channelKey() == key && m.number >= low && m.number <= high &&
            m.number > above)
            ++found;
    }
    return found;
}

std::vector<MidiMessage> MidiMessageQueue::collectNotes(int untilTime, int key, int low, int high) const {
    std::vector<MidiMessage> notes;
    const int count = getCount();
    for (int k = 0; k < count; ++k) {
        const MidiMessage& m = *at(k);
        if (m.time > untilTime) break;
        if (m.type == MidiMessage::kNoteOn && m.channelKey() == key && m.number >= low && m.number <= high)
            notes.push_back(m);
    }
    return notes;
}

namespace {

// Scans the whole queue without stopping early and returns the time of the first match at or after
// fromTime; number -1 matches any note, and -1 means none was found.
template <typename Queue> int firstNoteTime(const Queue& queue, int type, int key, int number, int fromTime) {
    const int count = queue.getCount();
    for (int k = 0; k < count; ++k) {
        const MidiMessage& m = *queue.at(k);
        if (m.type == type && m.channelKey() == key && m.time >= fromTime &&
            (number == -1 || m.number == number))
            return static_cast<int>(m.time);
    }
    return -1;
}

bool isController(const MidiMessage& m, int key, int controller, int value) {
    // value -1 matches any value; otherwise value must equal it exactly as a float.
    return m.type == MidiMessage::kController && m.channelKey() == key && m.number == controller &&
           (value == -1 || m.value == static_cast<float>(value));
}

} // namespace

int MidiMessageQueue::findNoteOnTime(int key, int number, int fromTime) const {
    return firstNoteTime(*this, MidiMessage::kNoteOn, key, number, fromTime);
}

int MidiMessageQueue::findNoteOffTime(int key, int number, int fromTime) const {
    return firstNoteTime(*this, MidiMessage::kNoteOff, key, number, fromTime);
}

int MidiMessageQueue::findControllerTime(int key, int controller, int value, int fromTime) const {
    const int count = getCount();
    for (int k = 0; k < count; ++k) {
        const MidiMessage& m = *at(k);
        if (m.time >= fromTime && isController(m, key, controller, value)) return static_cast<int>(m.time);
    }
    return -1;
}

MidiMessage* MidiMessageQueue::findController(int key, int controller, int untilTime, int value) {
    const int count = getCount();
    for (int k = 0; k < count; ++k) {
        MidiMessage& m = *at(k);
        if (m.time > untilTime) break;
        // The pointer leads into the slot, so a caller may change the message in place.
        if (isController(m, key, controller, value)) return &m;
    }
    return nullptr;
}

// Alternates between looking for a note on and looking for its closing note off, within a window
// that starts at fromTime and moves to each accepted note on. With window 100 and fromTime 0, an
// on at 10, off at 50, on at 90 and off at 150 give two pairs and return 150; -1 means no pair
// closed.
int MidiMessageQueue::findNotePairs(int key, int number, int window, int fromTime, int* pairs) const {
    int64_t start = fromTime;
    bool lookingForNoteOn = true;
    int lastClosing = -1;
    int pairCount = 0;
    const int count = getCount();
    for (int k = 0; k < count; ++k) {
        const MidiMessage& m = *at(k);
        // Messages outside the window are skipped and the scan goes on.
        if (m.channelKey() != key || m.time < start || m.time > start + window) continue;
        if (number != -1 && m.number != number) continue;
        if (lookingForNoteOn && m.type == MidiMessage::kNoteOn) {
            start = m.time;
            lookingForNoteOn = false;
        } else if (!lookingForNoteOn && m.type == MidiMessage::kNoteOff) {
            ++pairCount;
            lastClosing = static_cast<int>(m.time);
            lookingForNoteOn = true;
        }
    }
    // pairs may be null when only the time is wanted.
    if (pairs) *pairs = pairCount;
    return lastClosing;
}

// Returns the n-th note on, counted from 0, among those sharing the time of the first matching
// note on in fromTime..toTime; a chord with fewer notes gives its last one, and no match gives the
// invalid message. searchTime narrows the index range, so this relies on time order.
MidiMessage MidiMessageQueue::findChordNote(int key, int number, int fromTime, int toTime, int n) const {
    if (isEmpty()) return MidiMessage();
    const int firstIndex = searchTime(fromTime, false);
    const int lastIndex = searchTime(toTime, true);
    MidiMessage remembered;
    int rememberedCount = 0;
    for (int index = firstIndex; index <= lastIndex; ++index) {
        const MidiMessage& m = atIndex(index);
        // Once a note is remembered, a later time ends the chord.
        if (rememberedCount > 0 && m.time > remembered.time) break;
        if (m.time < fromTime || m.time > toTime) continue;
        if (m.type != MidiMessage::kNoteOn || m.channelKey() != key) continue;
        if (number != -1 && m.number != number) continue;
        if (rememberedCount >= n) return m;
        remembered = m;
        ++rememberedCount;
    }
    return remembered;
}

// -1 means no legato; otherwise the score is the semitone distance, and lower is better. b must be
// a later note on with the same key. Overlap runs from b's start to the earlier of the two ends; a
// negative overlap is a gap.
float MidiMessageQueue::legatoScore(const MidiMessage& a, const MidiMessage& b, float timeScale) {
    if (b.type != MidiMessage::kNoteOn || b.channelKey() != a.channelKey() || b.time <= a.time) return -1.0f;
    const int64_t aEnd = a.time + a.length;
    const int64_t overlap = std::min(aEnd, b.time + b.length) - b.time;
    const float aLength = static_cast<float>(a.length);
    const float bLength = static_cast<float>(b.length);
    if (overlap > 0) {
        // Overlapping notes are legato unless one of them lies mostly inside the overlap.
        const float ra = aLength / static_cast<float>(overlap);
        const float rb = bLength / static_cast<float>(overlap);
        // Both notes must reach past the overlap by more than 5%, and one of them by at least 25%:
        // lengths 100 and 100 with overlap 20 give ratios of 5 and pass, while a b that ends
        // inside a gives b a ratio of 1 and fails.
        if (!(ra > 1.05f && rb > 1.05f && (ra >= 1.25f || rb >= 1.25f))) return -1.0f;
    } else {
        const float gap = static_cast<float>(-overlap);
        // A gap passes if it is within a tenth of timeScale or within a quarter of both lengths.
        if (!(0.1f * timeScale >= gap || (0.25f * aLength >= gap && 0.25f * bLength >= gap))) return -1.0f;
    }
    // a's end and b's start must also lie within a quarter of timeScale of each other: with
    // timeScale 1000, a ending at 400 and b starting at 450 give 0.05 and pass.
    if (std::fabs(static_cast<float>(aEnd - b.time)) / timeScale > 0.25f) return -1.0f;
    return static_cast<float>(std::abs(a.number - b.number));
}

// Fractions of timeScale set every tolerance below in frames; indices are positions counted from
// the oldest message.
void MidiMessageQueue::analyseLegato(int timeScale) {
    const float scale = static_cast<float>(timeScale);
    const int count = getCount();
    auto isNoteOn = [this](int k) { return at(k)->type == MidiMessage::kNoteOn; };

    // 1. Note lengths from the matching note offs.
    for (int i = 0; i < count; ++i) {
        // A note without a later matching note off keeps its previous length, and the later passes
        // skip notes of length 0 or less.
        if (!isNoteOn(i)) continue;
        MidiMessage& note = *at(i);
        for (int j = i + 1; j < count; ++j) {
            const MidiMessage& m = *at(j);
            if (m.type == MidiMessage::kNoteOff && m.channelKey() == note.channelKey() &&
                m.number == note.number && m.time > note.time) {
                note.length = m.time - note.time;
                break;
            }
        }
    }

    // 2. Each note's best successor: the smallest legato step, taken from a worse predecessor. Every change
    // lowers some note's predecessor score, so the passes end.
    std::vector<int> successor(count, -1);
    // Pairings are kept in both directions so that a successor can drop its old predecessor when a
    // lower score arrives.
    std::vector<int> predecessor(count, -1);
    std::vector<float> successorScore(count, kNoScore);
    std::vector<float> predecessorScore(count, kNoScore);
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < count; ++i) {
            // Only notes without a successor search again, so a repeat pass revisits just the
            // notes that lost theirs.
            if (!isNoteOn(i) || successor[i] != -1) continue;
            const MidiMessage& note = *at(i);
            for (int j = i + 1; j < count; ++j) {
                const MidiMessage& next = *at(j);
                if (next.type != MidiMessage::kNoteOn || next.channelKey() != note.channelKey()) continue;
                const float score = legatoScore(note, next, scale);
                // A non-legato candidate that starts after this note has ended stops the search,
                // since in time order later candidates start later still.
                if (score == -1.0f && next.time > note.time + note.length) break;
                // The score must be strictly lower than both the note's current best and the
                // candidate's current predecessor score, so ties keep the earlier pairing.
                if (score >= 0.0f && score < successorScore[i] && score < predecessorScore[j]) {
                    const int previous = predecessor[j];
                    // The displaced predecessor loses its link and searches again on the next
                    // pass.
                    if (previous != -1 && previous != i) {
                        successor[previous] = -1;
                        successorScore[previous] = kNoScore;
                        changed = true;
                    }
                    successor[i] = j;
                    predecessor[j] = i;
                    successorScore[i] = score;
                    predecessorScore[j] = score;
                }
            }
        }
    }

    // The successor must have a different note number and start no later than this note's end plus
    // the tolerance, cut to whole frames: an end at 400 with tolerance 40 allows starts up to 440.
    auto reachesSuccessor = [](const MidiMessage& note, const MidiMessage& next, float tolerance) {
        const float end = static_cast<float>(note.time + note.length) + tolerance;
        return next.number != note.number && static_cast<double>(next.time) <= std::trunc(double(end));
    };
    // Sets legato and clears detached, marks the successor as a legato target, stretches or trims
    // the length to end exactly where the successor starts, and stores the interval limited to
    // -15..15.
    auto markLegato = [](MidiMessage& note, MidiMessage& next) {
        note.flags = (note.flags | MidiMessage::kLegato) & ~MidiMessage::kDetached;
        next.flags |= MidiMessage::kLegatoTarget;
        note.length = next.time - note.time;
        note.setGlideInterval(next.number - note.number);
    };

    // 3. Forward: a note reaching its successor within the tolerance glides into it.
    for (int i = 0; i < count; ++i) {
        MidiMessage& note = *at(i);
        if (note.type != MidiMessage::kNoteOn || note.length <= 0) continue;
        // Every note with a length starts detached with no glide, which clears legato marks from
        // an earlier analysis.
        note.flags = (note.flags | MidiMessage::kDetached) & ~MidiMessage::kLegato;
        note.setGlideInterval(0);
        if (successor[i] == -1) continue;
        // The floor is 2.5% of timeScale, raised to 7.5% after a legato predecessor shorter than
        // five timeScales; the predecessor sits at a lower index, so its flag already comes from
        // this pass.
        float floor = 0.025f * scale;
        if (predecessor[i] != -1) {
            const MidiMessage& before = *at(predecessor[i]);
            if ((before.flags & MidiMessage::kLegato) && static_cast<float>(before.length) < 5.0f * scale)
                floor = 0.075f * scale;
        }
        const float lengthTenth = 0.1f * static_cast<float>(note.length);
        // A tenth of the note's length, at most a tenth of timeScale and at least the floor: with
        // timeScale 1000, a 400-frame note gets 40 and a 100-frame note gets the floor of 25.
        const float tolerance = std::max(std::min(lengthTenth, 0.1f * scale), floor);
        MidiMessage& next = *at(successor[i]);
        if (reachesSuccessor(note, next, tolerance)) markLegato(note, next);
    }

    // 4. Backward: a short note leading into a legato run joins it with the wider tolerance.
    for (int i = count - 1; i >= 0; --i) {
        MidiMessage& note = *at(i);
        if (note.type != MidiMessage::kNoteOn || note.length <= 0 || (note.flags & MidiMessage::kLegato))
            continue;
        if (successor[i] == -1) continue;
        MidiMessage& next = *at(successor[i]);
        // Only a successor that is itself legato is joined, and only by a note shorter than five
        // timeScales.
        if (!(next.flags & MidiMessage::kLegato) || static_cast<float>(note.length) >= 5.0f * scale) continue;
        const float lengthTenth = 0.1f * static_cast<float>(note.length);
        const float tolerance = std::max(std::min(lengthTenth, 0.1f * scale), 0.075f * scale);
        if (reachesSuccessor(note, next, tolerance)) markLegato(note, next);
    }

    // 5. End velocities towards the successor's velocity.
    for (int i = 0; i < count; ++i) {
        MidiMessage& note = *at(i);
        // Cleared for every message; startVelocity is not set again here.
        note.endVelocity = 0;
        note.startVelocity = 0;
        if (note.type != MidiMessage::kNoteOn || note.length <= 0 || successor[i] == -1) continue;
        const MidiMessage& next = *at(successor[i]);
        if (next.time > note.time + note.length) {
            // With a gap, the velocity is interpolated to the point where the note ends: velocity
            // 100, next 60, length 400 and a next start at 500 give f 0.8 and 68.
            const float f = static_cast<float>(note.length) / static_cast<float>(next.time - note.time);
            note.endVelocity = velocityByte(note.value + (next.value - note.value) * f);
        } else {
            // Touching or overlapping notes take the successor's velocity unchanged.
            note.endVelocity = velocityByte(next.value);
        }
    }

    // 6. The analysis leaves no second values behind, pitch bends included.
    for (int i = 0; i < count; ++i) at(i)->secondValue = 0.0f;
}

} // namespace TESK
