/*
 * Checks how SampledInstrument chooses zones and manages voices: round-robin zone choice, voice
 * stealing with a reserve, releases by note-off, by a repeated key and by controllers, monophonic
 * hand-over with portamento, rendering that adds into buffers, pool sizing, and zone
 * announcements. Rig builds an instrument from looped zones covering every key and velocity. It
 * pushes messages, then renders one 64-frame block so they take effect before voices() reads the
 * active list, newest first.
 */
#include "instrument/SampledInstrument.h"

#include "core/events/ActionListener.h"
#include "instrument/InstrumentActionIds.h"
#include "instrument/SampleVoice.h"
#include "tests/instrument/TestZones.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace TESK {
namespace {

// An instrument with `zoneCount` zones on one looped recording covering every key and velocity.
struct Rig {
    explicit Rig(int polyphony, int zoneCount = 1) : instrument(polyphony) {
        for (int i = 0; i < zoneCount; ++i) {
            // Zones are added in order, so a zone's index in zones is its order in the instrument.
            SampleDataHolder* zone = newZone(loopedConstantImage());
            zones.push_back(zone);
            instrument.addZone(zone);
        }
    }
    // Pushed messages are acted on by the render that follows, before the voices are read.
    void play(const std::vector<InstrumentMessage>& messages) {
        for (const InstrumentMessage& m : messages) instrument.pushMessage(m);
        std::vector<float> out;
        renderInto(instrument, out, 64);
    }
    // The keys of the active voices, newest first, with their states.
    std::vector<std::pair<int, int>> voices() const {
        std::vector<std::pair<int, int>> v;
        for (const SampleVoice* voice : instrument.getActiveVoices()) v.push_back({voice->key, voice->state});
        return v;
    }
    SampledInstrument instrument;
    std::vector<SampleDataHolder*> zones;
};

// Short names that keep the expected (key, state) lists readable.
constexpr int S = SampleVoice::kSounding;
constexpr int R = SampleVoice::kReleased;

TEST(SampledInstrumentTest, RoundRobinRotatesAmongMatchingZones) {
    Rig rig(8, 3);
    std::vector<int> chosen;
    for (int note = 0; note < 4; ++note) {
        rig.play({noteOn(60 + note, 100)});
        const SampleDataHolder* zone = rig.instrument.getActiveVoices().front()->zone;
        chosen.push_back(int(std::find(rig.zones.begin(), rig.zones.end(), zone) - rig.zones.begin()));
    }
    // Each note takes the next matching zone and wraps after the third.
    EXPECT_EQ(chosen, (std::vector<int>{0, 1, 2, 0}));
    // A velocity that no zone takes starts nothing and leaves the rotation where it was.
    for (SampleDataHolder* zone : rig.zones) zone->highVelocity = 100.0f;
    rig.play({noteOn(70, 110)});
    EXPECT_EQ(rig.instrument.roundRobin, 4);
    EXPECT_EQ(rig.instrument.getActiveVoices().size(), 4u);
    // A fractional velocity is counted and chosen alike: 100.5 plays as 100.
    rig.play({noteOn(71, 100.5f)});
    EXPECT_EQ(rig.instrument.getActiveVoices().front()->key, 71);
    EXPECT_EQ(rig.instrument.getActiveVoices().front()->velocity, 100);
}

TEST(SampledInstrumentTest, NoteSequencesLeaveTheseVoices) {
    struct Case {
        const char* name;
        int polyphony;
        int stealReserve;
        std::vector<std::vector<InstrumentMessage>> blocks;
        std::vector<std::pair<int, int>> expected; // (key, state), newest first
    };
    // A restarted voice keeps its place in the active list, so key 64 appears last, where the
    // oldest voice 60 stood. With reserve 2 of 8, the voice that fills the pool releases the
    // oldest. When all eight were already active, the two oldest are released and the oldest is
    // restarted. Controllers follow MIDI: 121 resets controllers and releases nothing; 123 is all
    // notes off.
    const std::vector<Case> cases = {
        {"a fifth note on four voices restarts the oldest where it stands",
         4,
         0,
         {{noteOn(60, 100), noteOn(61, 100), noteOn(62, 100), noteOn(63, 100)}, {noteOn(64, 100)}},
         {{63, S}, {62, S}, {61, S}, {64, S}}},
        {"reserve 2 of 8 with seven active releases only the oldest",
         8,
         2,
         {{noteOn(60, 100), noteOn(61, 100), noteOn(62, 100), noteOn(63, 100), noteOn(64, 100),
           noteOn(65, 100), noteOn(66, 100)},
          {noteOn(67, 100)}},
         {{67, S}, {66, S}, {65, S}, {64, S}, {63, S}, {62, S}, {61, S}, {60, R}}},
        {"reserve 2 of 8 with eight active releases positions 7 and 6, then restarts the oldest",
         8,
         2,
         {{noteOn(60, 100), noteOn(61, 100), noteOn(62, 100), noteOn(63, 100), noteOn(64, 100),
           noteOn(65, 100), noteOn(66, 100), noteOn(67, 100)},
          {noteOn(68, 100)}},
         {{67, S}, {66, S}, {65, S}, {64, S}, {63, S}, {62, S}, {61, R}, {68, S}}},
        {"controller 121 releases nothing",
         4,
         0,
         {{noteOn(60, 100), noteOn(62, 100)}, {controller(121)}},
         {{62, S}, {60, S}}},
        {"controller 123 releases every sounding voice",
         4,
         0,
         {{noteOn(60, 100), noteOn(62, 100)}, {controller(123)}},
         {{62, R}, {60, R}}},
        {"a note-off releases its key on every channel",
         4,
         0,
         {{noteOn(60, 100, 0), noteOn(60, 100, 1), noteOn(62, 100)}, {noteOff(60, 5)}},
         {{62, S}, {60, R}, {60, R}}},
        {"the same key on the same channel releases the sounding voice",
         4,
         0,
         {{noteOn(60, 100)}, {noteOn(60, 90)}},
         {{60, S}, {60, R}}},
        {"the same key on another port leaves it sounding",
         4,
         0,
         {{noteOn(60, 100, 0, 0)}, {noteOn(60, 90, 0, 1)}},
         {{60, S}, {60, S}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.polyphony);
        rig.instrument.stealReserve = c.stealReserve;
        for (const auto& block : c.blocks) rig.play(block);
        EXPECT_EQ(rig.voices(), c.expected);
    }
}

TEST(SampledInstrumentTest, SameKeyAndStolenVoicesReleaseIn50Milliseconds) {
    Rig rig(4);
    // Set long so the test can show that same-key releases ignore the zone's release time.
    rig.zones[0]->envelope.releaseTime = 2.0f;
    rig.play({noteOn(60, 100)});
    SampleVoice* first = rig.instrument.getActiveVoices().front();
    rig.play({noteOn(60, 100)});
    EXPECT_FLOAT_EQ(first->envelope.releaseTime, 0.05f);
    std::vector<float> out;
    // 2205 frames are 0.05 s at 44100 Hz; the extra 64 frames let the release finish inside the
    // render.
    renderInto(rig.instrument, out, 2205 + 64);
    EXPECT_TRUE(first->isIdle());
    EXPECT_FALSE(rig.instrument.getActiveVoices().front()->isIdle());
}

TEST(SampledInstrumentTest, RenderingAddsIntoTheBuffers) {
    Rig rig(4);
    std::vector<float> left(64, 0.25f), right(64, -0.25f);
    // With no voice playing, rendering leaves the buffers as they were.
    rig.instrument.render(left.data(), right.data(), 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.25f));
    EXPECT_EQ(right, std::vector<float>(64, -0.25f));
    rig.zones[0]->bypassBdf = 1.0f;
    rig.instrument.pushMessage(noteOn(60, 100));
    rig.instrument.render(left.data(), right.data(), 64);
    // The note adds its output on top of the 0.25 already there.
    EXPECT_GT(left[10], 0.25f);
    EXPECT_GT(right[10], -0.25f);
}

TEST(SampledInstrumentTest, MonophonicGroupsHandOverAndGlide) {
    struct Case {
        const char* name;
        float velocity;
        bool glides;
    };
    const Case cases[] = {{"below the portamento velocity limit", 60, true},
                          {"above the limit: no glide", 120, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(4);
        SampleDataHolder& zone = *rig.zones[0];
        zone.monophonic = 1.0f;
        zone.portamentoVelocityLimit = 100.0f;
        zone.maxPortamentoTime = 0.2f;
        zone.legatoLimitRelease = zone.legatoLimitAttack = 12.0f;
        rig.play({noteOn(60, 100)});
        SampleVoice* old = rig.instrument.getActiveVoices().front();
        rig.play({noteOn(64, c.velocity)});
        SampleVoice* successor = rig.instrument.getActiveVoices().front();
        ASSERT_NE(old, successor);
        EXPECT_EQ(old->mode, SampleVoice::kModeReplacedHandled);
        EXPECT_EQ(old->state, R);
        EXPECT_EQ(successor->mode, SampleVoice::kModeSuccessorHandled);
        EXPECT_EQ(successor->legatoDepth, 1);
        if (c.glides) {
            // The old voice glides up towards the new key, the new one from the old key up to its own.
            const float portamento = (1.0f - c.velocity / 100.0f) * 0.2f;
            EXPECT_FLOAT_EQ(old->glideTarget, 4.0f);
            EXPECT_EQ(old->glideLength, int32_t(44100.0f * std::min(portamento, 0.85f)));
            EXPECT_FLOAT_EQ(successor->glideStart, -4.0f);
            EXPECT_FLOAT_EQ(successor->glideTarget, 0.0f);
            EXPECT_EQ(successor->glideLength, int32_t(44100.0f * portamento));
        } else {
            // Velocity 120 is above the limit of 100, so neither voice glides.
            EXPECT_EQ(old->glideLength, 0);
            EXPECT_EQ(successor->glideLength, 0);
        }
        // A third note hands over again: one legato step deeper.
        rig.play({noteOn(67, c.velocity)});
        EXPECT_EQ(rig.instrument.getActiveVoices().front()->legatoDepth, 2);
    }
}

TEST(SampledInstrumentTest, APortamentoRisesFromTheOldPitchToTheNewOne) {
    // 441 Hz at key 60; key 72 follows legato with a 0.1 s portamento while the old note is cut at once.
    SampleDataHolder* zone = newZone(loopedSineImage(100, 40));
    zone->bypassBdf = 1.0f;
    zone->monophonic = 1.0f;
    zone->portamentoVelocityLimit = 127.0f;
    zone->maxPortamentoTime = 0.1f;
    zone->legatoLimitRelease = zone->legatoLimitAttack = 12.0f;
    zone->mpReleaseTime = 0.001f;
    zone->mpMinAttackTime = zone->mpMaxAttackTime = 0.0f;
    zone->parameterSpeed = 0.001f; // the voice follows each glide step at once
    SampledInstrument instrument(2);
    instrument.addZone(zone);
    instrument.pushMessage(noteOn(60, 100));
    std::vector<float> out;
    renderInto(instrument, out, 4410);
    instrument.pushMessage(noteOn(72, 1));
    out.clear();
    renderInto(instrument, out, 22050);
    auto frequencyIn = [&](size_t from, size_t to) {
        return measuredFrequency(std::vector<float>(out.begin() + long(from), out.begin() + long(to)), 0,
                                 44100.0);
    };
    const double early = frequencyIn(441, 1323);   // 10 to 30 ms: 8 to 11 semitones below the new key
    const double middle = frequencyIn(2646, 3528); // 60 to 80 ms: 2 to 5 semitones below
    const double late = frequencyIn(8820, 22050);  // after the glide
    // Early must already have risen more than half a semitone above 441 Hz but still lie 7.5 or
    // more below 882 Hz. Middle lies between 5.5 and 1.5 below. Late must be within 0.2% of 882
    // Hz, the octave of key 72.
    EXPECT_GT(early, 441.0 * std::pow(2.0, 0.5 / 12.0));
    EXPECT_LT(early, 882.0 * std::pow(2.0, -7.5 / 12.0));
    EXPECT_GT(middle, 882.0 * std::pow(2.0, -5.5 / 12.0));
    EXPECT_LT(middle, 882.0 * std::pow(2.0, -1.5 / 12.0));
    EXPECT_NEAR(late, 882.0, 882.0 * 0.002);
}

TEST(SampledInstrumentTest, TheSuccessorWaitsForTheReleaseDelay) {
    Rig rig(4);
    SampleDataHolder& zone = *rig.zones[0];
    zone.monophonic = 1.0f;
    zone.mpReleaseDelay = 0.5f;
    zone.mpReleaseTime = 0.2f; // the partner's release after it yields
    zone.bypassBdf = 1.0f;
    rig.play({noteOn(60, 100)});
    rig.instrument.pushMessage(noteOn(62, 100));
    // The replaced voice yields first in the render, so the successor sees a release of 0.2 s: it stays
    // silent until its own time passes 0.1 s.
    std::vector<float> out;
    // 44100 / 5 is 8820 frames, 0.2 s.
    renderInto(rig.instrument, out, 44100 / 5, 64);
    const SampleVoice* successor = rig.instrument.getActiveVoices().front();
    EXPECT_EQ(successor->key, 62);
    EXPECT_EQ(successor->mode, SampleVoice::kModeSuccessorHandled);
    EXPECT_GE(successor->voiceTime, 0.1f);
}

TEST(SampledInstrumentTest, HandOverPairsDoNotLeak) {
    // Run under LeakSanitizer: voices that hold each other as partners must still be freed, whether they
    // finished, were silenced or were still sounding when the instrument went.
    for (int variant = 0; variant < 3; ++variant) {
        auto* instrument = new SampledInstrument(4);
        SampleDataHolder* zone = newZone(loopedConstantImage());
        zone->monophonic = 3.0f;
        zone->envelope.releaseTime = 0.01f;
        instrument->addZone(zone);
        for (int key : {60, 62, 64}) instrument->pushMessage(noteOn(key, 100));
        std::vector<float> out;
        renderInto(*instrument, out, 64);
        if (variant == 1) instrument->silenceAll();
        if (variant == 2) {
            instrument->pushMessage(controller(123));
            renderInto(*instrument, out, 44100);
            EXPECT_TRUE(instrument->getActiveVoices().empty());
            // Freed voices must no longer point at a partner.
            for (const SampleVoice* voice : instrument->getFreeVoices()) EXPECT_EQ(voice->partner, nullptr);
        }
        delete instrument;
    }
}

TEST(SampledInstrumentTest, ThePoolIsFilledWhenThePolyphonyIsSet) {
    SampledInstrument instrument(6);
    // The pool holds one free voice for each unit of polyphony, and setPolyphony resizes it.
    EXPECT_EQ(instrument.getFreeVoices().size(), 6u);
    instrument.setPolyphony(2);
    EXPECT_EQ(instrument.getFreeVoices().size(), 2u);
    instrument.setPolyphony(0);
    // With no voices in the pool, a note starts nothing.
    instrument.pushMessage(noteOn(60, 100));
    std::vector<float> out;
    renderInto(instrument, out, 64);
    EXPECT_TRUE(instrument.getActiveVoices().empty());
}

TEST(SampledInstrumentTest, ZonesAreAnnouncedAndRemovedOnRequest) {
    struct Recorder : ActionListener {
        void actionPerformed(const ActionEvent& event) override { ids.push_back(event.type); }
        std::vector<uint32_t> ids;
    } recorder;
    SampledInstrument instrument(2);
    instrument.addListener(&recorder);
    SampleDataHolder* zone = newZone(loopedConstantImage(100));
    instrument.addZone(zone);
    EXPECT_EQ(instrument.totalDataSize, 200);
    // The instrument drops its reference while handling the event, and this one keeps the zone
    // alive through that.
    zone->retain(true); // kept alive to throw the removal request itself
    zone->throwEvent(actionZoneRemoved, 0, 0, nullptr, zone);
    EXPECT_TRUE(instrument.getZones().empty());
    EXPECT_EQ(recorder.ids, (std::vector<uint32_t>{actionZoneAdded, actionZoneRemoved}));
    instrument.removeZone(zone); // no longer held: nothing happens
    // Only the test's reference remains, so removeZone released nothing more; the release below
    // balances the retain.
    EXPECT_EQ(zone->getCount(), 1);
    zone->release(true);
}

} // namespace
} // namespace TESK
