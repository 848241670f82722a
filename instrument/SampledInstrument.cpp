/*
 * Keeps the instrument's zone list and voice pool and turns queued messages into sounding voices.
 * render drains the message queue through handleEvent, moves idle voices back to the free pool,
 * then adds at most activeCount voices into the buffers. A note-on releases voices of the same key
 * and channel, picks a matching zone by roundRobin, steals, takes a free voice or restarts the
 * oldest active one, hands monophonic groups over and links a stream for streamed zones.
 * activeVoices is kept newest first, which stealing, restarting and hand-over rely on.
 */
#include "instrument/SampledInstrument.h"

#include "instrument/ApproxMath.h"
#include "instrument/InstrumentActionIds.h"
#include "instrument/SampleDataHolder.h"
#include "instrument/SampleVoice.h"
#include "instrument/VoiceStream.h"

#include <algorithm>
#include <cmath>

namespace TESK {
namespace {

constexpr int32_t kMaxPolyphony = 4096;

// A velocity or key from a message as the whole number the voices take; NaN and absurd values are bounded.
int32_t wholeNumber(float value) {
    // NaN fails the first test and gives 0, while -inf or -2e6 give -1000000; the cast truncates
    // toward zero, so 64.7 becomes 64 and -0.5 becomes 0.
    if (!(value > -1.0e6f)) return value != value ? 0 : -1000000;
    return value < 1.0e6f ? static_cast<int32_t>(value) : 1000000;
}

// All bounds are inclusive, and a NaN bound or velocity fails its comparison, so such a zone holds
// no note.
bool holdsNote(const SampleDataHolder& zone, int32_t key, float velocity) {
    const float k = static_cast<float>(key);
    return zone.lowKey <= k && k <= zone.highKey && zone.lowVelocity <= velocity &&
           velocity <= zone.highVelocity;
}

} // namespace

SampledInstrument::SampledInstrument(int32_t voices) {
    setPolyphony(voices);
}

SampledInstrument::~SampledInstrument() {
    // Hand-over pairs hold each other; break them so that every voice's last reference is the pool's.
    for (SampleVoice* voice : activeVoices) voice->dropPartner();
    for (SampleVoice* voice : freeVoices) voice->dropPartner();
    for (SampleVoice* voice : activeVoices) releaseVoice(voice);
    for (SampleVoice* voice : freeVoices) releaseVoice(voice);
    activeVoices.clear();
    freeVoices.clear();
    streamThreadRunning = false;
    if (streamThread != nullptr && globalOS != nullptr) globalOS->joinThread(streamThread);
    // Each zone stops being listened to before its reference is dropped.
    for (SampleDataHolder* zone : zones) {
        zone->removeListener(this);
        zone->release(true);
    }
    zones.clear();
    // The links hold their voice and zone; nothing else refers to them any more.
    for (VoiceStream* stream : streams) stream->release(true);
    streams.clear();
}

void SampledInstrument::releaseVoice(SampleVoice* voice) {
    voice->removeListener(this);
    voice->release(true);
}

void SampledInstrument::setPolyphony(int32_t voices) {
    polyphony = std::clamp(voices, 0, kMaxPolyphony);
    // Only free voices are released here, so with 6 playing and 2 free, shrinking from 8 to 4
    // releases both free voices and leaves a pool of 6.
    while (!freeVoices.empty() && int32_t(freeVoices.size() + activeVoices.size()) > polyphony) {
        releaseVoice(freeVoices.back());
        freeVoices.pop_back();
    }
    freeVoices.reserve(size_t(polyphony));
    activeVoices.reserve(size_t(std::max<size_t>(size_t(polyphony), activeVoices.size())));
    while (int32_t(freeVoices.size() + activeVoices.size()) < polyphony) {
        SampleVoice* voice = new SampleVoice(this);
        // The pool owns one reference per voice; releaseVoice gives it back.
        voice->retain(true);
        voice->addListener(this);
        freeVoices.push_back(voice);
    }
}

void SampledInstrument::addZone(SampleDataHolder* zone) {
    if (zone == nullptr) return;
    zone->retain(true);
    zones.push_back(zone);
    zone->refreshRows(-1);
    zone->addListener(this);
    recomputeDataSize();
    throwEvent(actionZoneAdded, 0, 0, nullptr, zone);
}

SampleDataHolder* SampledInstrument::addZoneFromFile(const TextHolder& path, int32_t lowKey, int32_t highKey,
                                                     int32_t lowVelocity, int32_t highVelocity) {
    SampleDataHolder* zone = new SampleDataHolder();
    zone->retain(true);
    zone->loadWaveFile(path);
    zone->lowKey = static_cast<float>(lowKey);
    zone->highKey = static_cast<float>(highKey);
    zone->lowVelocity = static_cast<float>(lowVelocity);
    zone->highVelocity = static_cast<float>(highVelocity);
    zones.push_back(zone);
    zone->refreshRows(-1);
    zone->addListener(this);
    throwEvent(actionZoneAdded, 0, 0, nullptr, zone);
    recomputeDataSize();
    return zone;
}

void SampledInstrument::removeZone(SampleDataHolder* zone) {
    // std::remove gathers every copy of the zone, and each copy was retained once when added, so a
    // zone added twice gives held 2 and two releases; the event is thrown while those references
    // still keep the zone alive.
    const auto end = std::remove(zones.begin(), zones.end(), zone);
    if (end == zones.end()) return;
    const size_t held = size_t(zones.end() - end);
    zones.erase(end, zones.end());
    zone->removeListener(this);
    throwEvent(actionZoneRemoved, 0, 0, nullptr, zone);
    for (size_t i = 0; i < held; ++i) zone->release(true);
    recomputeDataSize();
}

void SampledInstrument::actionPerformed(const ActionEvent& event) {
    // A finished voice's own event stops here; one without a sender is relayed.
    if (event.type == actionVoiceFinished && event.sender != nullptr) return;
    if (event.type == actionZoneRemoved) {
        removeZone(static_cast<SampleDataHolder*>(event.data));
        return;
    }
    ActionImplementer::actionPerformed(event);
}

bool SampledInstrument::pushMessage(const InstrumentMessage& message) {
    return midiQueue.push(message);
}

void SampledInstrument::render(float* left, float* right, int32_t frames) {
    InstrumentMessage message;
    while (midiQueue.pop(message)) handleEvent(message);
    // Finished voices go back to the front of the free pool (most recently used first).
    for (size_t i = 0; i < activeVoices.size();) {
        SampleVoice* voice = activeVoices[i];
        // i is not advanced after the erase because the next voice has shifted into slot i.
        if (voice->isIdle()) {
            activeVoices.erase(activeVoices.begin() + long(i));
            freeVoices.insert(freeVoices.begin(), voice);
        } else {
            ++i;
        }
    }
    // Messages are still handled and idle voices recycled when there is nothing to render into.
    if (left == nullptr || right == nullptr || frames <= 0) return;
    int32_t rendered = 0;
    for (SampleVoice* voice : activeVoices) {
        // With activeCount 3 and only two voices still sounding, rendered ends at 2 and
        // activeCount drops to 2.
        if (rendered >= activeCount) break;
        if (voice->isIdle()) continue;
        voice->render(left, right, frames);
        ++rendered;
    }
    activeCount = std::min(activeCount, rendered);
}

void SampledInstrument::releaseVoices(int32_t key, int32_t extendedChannel, bool allKeys) {
    for (SampleVoice* voice : activeVoices) {
        if (voice->isIdle()) continue;
        if (!allKeys && (voice->key != key || voice->channel != extendedChannel)) continue;
        voice->releaseWithin(stealReleaseTime);
    }
}

void SampledInstrument::handleEvent(const InstrumentMessage& message) {
    switch (message.type) {
        case InstrumentMessage::kNoteOff:
            // Note-off matches the key only, whatever the channel.
            for (SampleVoice* voice : activeVoices)
                if (voice->state == SampleVoice::kSounding && voice->key == message.number) voice->noteOff();
            break;
        case InstrumentMessage::kController:
            // These are the MIDI all-sound-off, all-notes-off and mono-on controllers; they only
            // release held voices and return without recounting or updating lastEventTime.
            if (message.number == 120 || message.number == 123 || message.number == 126)
                for (SampleVoice* voice : activeVoices)
                    if (voice->state == SampleVoice::kSounding) voice->noteOff();
            return;
        case InstrumentMessage::kNoteOn:
            startNote(message);
            break;
        default:
            return;
    }
    recountActive();
    lastEventTime = message.time;
}

SampleDataHolder* SampledInstrument::chooseZone(int32_t key, float velocity, int32_t matches) const {
    // matches must be above 0, which startNote checks; with roundRobin 5 and 3 matches, wanted is
    // 2, the third matching zone in list order.
    const int32_t wanted = roundRobin % matches;
    int32_t i = 0;
    for (SampleDataHolder* zone : zones) {
        if (!holdsNote(*zone, key, velocity)) continue;
        if (i == wanted) return zone;
        ++i;
    }
    return nullptr;
}

void SampledInstrument::startNote(const InstrumentMessage& message) {
    const int32_t key = message.number;
    const int32_t velocity = wholeNumber(message.value);
    if (releaseSameKey)
        for (SampleVoice* voice : activeVoices)
            if (!voice->isIdle() && voice->key == key && voice->channel == message.extendedChannel())
                voice->releaseWithin(stealReleaseTime);

    // Zones are counted and chosen with the same whole-number velocity, so a counted zone is always found.
    const float v = static_cast<float>(velocity);
    const int32_t matches = countMatchingZones(key, velocity);
    // Returning here leaves roundRobin unchanged, so a note without a zone does not turn the
    // rotation.
    if (matches <= 0 || zones.empty()) return;
    SampleDataHolder* zone = chooseZone(key, v, matches);
    if (zone == nullptr) return;

    // Stealing runs before the new voice is inserted, so position 0 is still the previous newest
    // voice.
    stealVoices();
    SampleVoice* voice = nullptr;
    if (!freeVoices.empty()) {
        voice = freeVoices.front();
        freeVoices.erase(freeVoices.begin());
        // Inserting at the front keeps activeVoices newest first; a restarted oldest voice stays
        // at the back.
        activeVoices.insert(activeVoices.begin(), voice);
    } else if (!activeVoices.empty()) {
        voice = activeVoices.back(); // the oldest, restarted where it stands
    } else {
        return;
    }
    voice->channel = message.extendedChannel();
    voice->start(zone, key, velocity, static_cast<int32_t>(sampleRate));
    // secondValue is in semitones: 12 gives a factor of 2 and -12 gives 0.5, approximated by
    // approxPow2.
    voice->tuneTarget = approxPow2(message.secondValue / 12.0f);
    if (zone->monophonic != 0.0f) handOverMonophonic(voice, zone, velocity);
    attachStream(voice, zone);
    ++roundRobin;
}

void SampledInstrument::stealVoices() {
    if (stealReserve <= 0) return;
    const int32_t n = static_cast<int32_t>(activeVoices.size());
    const int32_t keep = polyphony - stealReserve;
    // With polyphony 8, stealReserve 2 and 8 active voices, keep is 6 and positions 7 and 6, the
    // two oldest, are released; position 0 is never released here.
    if (n - 1 <= 0 || n - 1 < keep) return;
    for (int32_t position = n - 1; position >= std::max(keep, 1); --position)
        activeVoices[size_t(position)]->releaseWithin(stealReleaseTime);
}

void SampledInstrument::handOverMonophonic(SampleVoice* voice, SampleDataHolder* zone, int32_t velocity) {
    SampleVoice* last = nullptr;
    // Every sounding voice of the same monophonic value yields; in newest-first order the last
    // match is the oldest one, which becomes the partner.
    for (SampleVoice* other : activeVoices) {
        if (other == voice || other->state != SampleVoice::kSounding || other->zone == nullptr) continue;
        if (other->zone->monophonic != zone->monophonic) continue;
        other->yieldTo(voice, velocity);
        last = other;
    }
    // The new voice glides from the old note only when the key differs, and the partner's zone is
    // tested again after yieldTo.
    if (last != nullptr && last->key != voice->key && last->zone != nullptr &&
        last->zone->monophonic == zone->monophonic)
        voice->handOver(last, velocity);
}

int32_t SampledInstrument::countMatchingZones(int32_t key, int32_t velocity) const {
    const float v = static_cast<float>(velocity);
    return static_cast<int32_t>(std::count_if(
        zones.begin(), zones.end(), [&](const SampleDataHolder* z) { return holdsNote(*z, key, v); }));
}

void SampledInstrument::silenceAll() {
    for (SampleVoice* voice : activeVoices) {
        // The state is set directly, skipping envelope and release, and the voices join the back
        // of the free list, so they are taken last.
        voice->state = SampleVoice::kIdle;
        voice->dropPartner();
        freeVoices.push_back(voice);
    }
    activeVoices.clear();
    activeCount = 0;
}

void SampledInstrument::attachStream(SampleVoice* voice, SampleDataHolder* zone) {
    // A stream is made only for streamed zones; the instrument keeps one reference to each stream
    // until its destructor.
    if (voice == nullptr || zone == nullptr || !zone->streamed) return;
    VoiceStream* stream = new VoiceStream(voice, zone);
    stream->retain(true);
    OSApi* os = globalOS;
    if (os != nullptr) os->enterCriticalSection(9);
    streams.push_back(stream);
    if (os != nullptr) os->leaveCriticalSection(9);
}

void SampledInstrument::recountActive() {
    activeCount = static_cast<int32_t>(std::count_if(activeVoices.begin(), activeVoices.end(),
                                                     [](const SampleVoice* v) { return !v->isIdle(); }));
}

void SampledInstrument::recomputeDataSize() {
    totalDataSize = 0;
    // dataSize values are summed as 64-bit, so large zones together do not overflow an int32.
    for (const SampleDataHolder* zone : zones) totalDataSize += zone->dataSize;
}

} // namespace TESK
