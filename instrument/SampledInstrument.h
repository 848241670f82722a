#pragma once

#include "core/events/ActionImplementer.h"
#include "core/os/OSApi.h"
#include "core/widget/RetainReleaseObject.h"
#include "instrument/InstrumentMessageQueue.h"

#include <cstdint>
#include <vector>

namespace TESK {

class SampleDataHolder;
class SampleVoice;
class VoiceStream;

// A playable multi-zone sampler: an ordered list of zones, a fixed pool of voices and a queue of note
// and controller messages that it turns into voices at the start of every rendered block. A note picks one
// zone by key and velocity (rotating among equal candidates), takes a free voice or restarts the oldest,
// hands monophonic groups over from the sounding voice to the new one, and every sounding voice is then
// added into the two output buffers.
//
// Threads: zones are added and removed and the polyphony set on the owner's (GUI) thread, never while
// render runs; pushMessage and render run on the caller's audio thread (or are serialised by the caller).
// The pool is filled by the constructor and setPolyphony, so render never allocates; the voice lists are
// reserved to the polyphony. Reference counts take lock 8; the stream links lock 9.
// Lives by its reference count (0 after construction).
class SampledInstrument : public RetainReleaseObject, public ActionImplementer {
public:
    explicit SampledInstrument(int32_t polyphony);
    ~SampledInstrument() override;

    SampledInstrument(const SampledInstrument&) = delete;
    SampledInstrument& operator=(const SampledInstrument&) = delete;

    // Retains the zone, appends it, refreshes its editor rows, listens to it and throws actionZoneAdded.
    void addZone(SampleDataHolder* zone);
    // A new zone loaded from the file, with its key and velocity ranges, added like addZone.
    SampleDataHolder* addZoneFromFile(const TextHolder& path, int32_t lowKey, int32_t highKey,
                                      int32_t lowVelocity, int32_t highVelocity);
    // Takes every occurrence of the zone out of the list, throws actionZoneRemoved and releases it; a zone
    // that is not in the list is left alone. Voices still playing it hold their own reference.
    void removeZone(SampleDataHolder* zone);
    // actionVoiceFinished from a voice is consumed; actionZoneRemoved removes the zone; the rest is relayed.
    void actionPerformed(const ActionEvent& event) override;

    // Voices kept (free and playing together). Fills or shrinks the pool; owner's thread only.
    void setPolyphony(int32_t voices);
    // Queues a message for the next render; false when the queue is full.
    bool pushMessage(const InstrumentMessage& message);
    // Handles the queued messages, then adds every sounding voice into the buffers (never cleared).
    void render(float* left, float* right, int32_t frames);
    // One message at once.
    void handleEvent(const InstrumentMessage& message);
    // Zones whose key and velocity ranges hold the note.
    int32_t countMatchingZones(int32_t key, int32_t velocity) const;
    // Every playing voice goes idle at once, without release.
    void silenceAll();
    // Links the voice to a streamed zone under critical section 9; nothing for zones played from memory.
    void attachStream(SampleVoice* voice, SampleDataHolder* zone);

    // Writes the instrument file (SampledInstrumentFile.h) of every zone that holds a recording. The file is
    // written beside `path` under a name of its own and renamed over it once it is complete, so a failed
    // save leaves an earlier file as it was. 0 when the file is in place; -1 when the instrument is null,
    // when the file could not be created, written, flushed, closed or renamed, or when no reader would
    // accept it. Logs nothing. GUI thread; allocates the whole file in memory.
    static int32_t save(SampledInstrument* instrument, const TextHolder& path);

    const std::vector<SampleDataHolder*>& getZones() const { return zones; }
    const std::vector<SampleVoice*>& getActiveVoices() const { return activeVoices; }
    const std::vector<SampleVoice*>& getFreeVoices() const { return freeVoices; }

    int32_t polyphony = 0;
    float sampleRate = 44100.0f;    // output rate handed to the voices
    int32_t activeCount = 0;        // voices not idle after the last note event; bounds those rendered
    int64_t totalDataSize = 0;      // bytes of sample data in all zones
    bool releaseSameKey = true;     // a new note first releases the voices of its key and channel
    float stealReleaseTime = 0.05f; // seconds: the release of voices released by a new note or stolen
    int32_t stealReserve = 0;    // above 0: a new note releases all but the newest polyphony - reserve voices
    float gain = 1.0f;           // followed by the voices when useGain is on
    bool ignoreVelocity = false; // the filter dynamics take full velocity
    bool useGain = false;
    int64_t lastEventTime = 0;           // time of the last note message handled
    int32_t roundRobin = 0;              // counts started notes; rotates among matching zones
    ThreadHandle streamThread = nullptr; // joined at destruction; no stream thread is started so far
    bool streamThreadRunning = true;

private:
    // Sounding voices (of `key` and extended channel unless -1) are released.
    void releaseVoices(int32_t key, int32_t extendedChannel, bool allKeys);
    void startNote(const InstrumentMessage& message);
    // The zone for the note, rotating among matches; null when none matches.
    SampleDataHolder* chooseZone(int32_t key, float velocity, int32_t matches) const;
    void stealVoices();
    void handOverMonophonic(SampleVoice* voice, SampleDataHolder* zone, int32_t velocity);
    void recountActive();
    void recomputeDataSize();
    void releaseVoice(SampleVoice* voice);

    std::vector<SampleVoice*> freeVoices;   // idle voices; the front is taken first
    std::vector<SampleVoice*> activeVoices; // newest at the front, oldest at the back
    std::vector<VoiceStream*> streams;      // under critical section 9
    std::vector<SampleDataHolder*> zones;   // each retained once
    InstrumentMessageQueue midiQueue;
};

} // namespace TESK
