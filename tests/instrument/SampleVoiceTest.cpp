/*
 * Tests how SampleVoice plays a zone through SampledInstrument: envelope stage timing, pitch
 * against key and tuning offset, and seamless loops. It also covers loop speed applied only inside
 * the loop, the voice ending at the last frame without a loop, no stuck voices for unplayable
 * zones, precision at huge positions, and output that does not depend on how rendering is split
 * into blocks. Each test builds a zone with the TestZones helpers, adds it to an instrument,
 * pushes note messages and renders with renderInto, mostly measuring the left channel.
 */
#include "instrument/SampleVoice.h"

#include "tests/instrument/TestZones.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TESK {
namespace {

// Plays one held note on the zone through an instrument of two voices and answers the left channel.
std::vector<float> playHeld(SampleDataHolder* zone, const InstrumentMessage& note, int frames) {
    SampledInstrument instrument(2);
    instrument.addZone(zone);
    instrument.pushMessage(note);
    std::vector<float> out;
    renderInto(instrument, out, frames);
    return out;
}

TEST(SampleVoiceTest, EnvelopeTimingFollowsTheZoneSettings) {
    // Linear stages on a constant recording with the band filter bypassed: the output is the envelope
    // times a fixed gain.
    SampleDataHolder* zone = newZone(loopedConstantImage());
    zone->bypassBdf = 1.0f;
    zone->envelope.attackTime = 0.1f;
    zone->envelope.decayTime = 0.2f;
    zone->envelope.sustainLevel = 0.5f;
    zone->envelope.releaseTime = 0.15f;
    zone->envelope.attackCurvature = zone->envelope.decayCurvature = zone->envelope.releaseCurvature = 1.0f;
    SampledInstrument instrument(4);
    instrument.addZone(zone);
    instrument.pushMessage(noteOn(60, 127));
    std::vector<float> out;
    // The fourth argument sets the render block size, so the 22050-frame note-off falls on a block
    // start.
    renderInto(instrument, out, 22050, 16); // note-off after 0.5 s, on a block start
    instrument.pushMessage(noteOff(60));
    renderInto(instrument, out, 22050, 16);

    const float peak = *std::max_element(out.begin(), out.end());
    ASSERT_GT(peak, 0.0f);
    auto firstIndex = [&](size_t from, auto condition) {
        for (size_t i = from; i < out.size(); ++i)
            if (condition(out[i])) return long(i);
        return -1L;
    };
    const long attackEnd = firstIndex(0, [&](float v) { return v >= peak * 0.999f; });
    // Decay ends where the output first reaches the sustain level of half the peak.
    const long decayEnd = firstIndex(size_t(attackEnd), [&](float v) { return v <= peak * 0.5f * 1.001f; });
    const long releaseEnd = firstIndex(22050, [&](float v) { return v <= 0.0f; });
    // Each stage end may be off by one EnvelopeFollower::kSegment.
    EXPECT_NEAR(attackEnd, 4410, EnvelopeFollower::kSegment);
    EXPECT_NEAR(decayEnd, 4410 + 8820, EnvelopeFollower::kSegment);
    // Frame 20000 lies after the decay end at 13230 and before the note-off at 22050.
    EXPECT_NEAR(out[20000], peak * 0.5f, peak * 0.001f) << "sustain";
    EXPECT_NEAR(releaseEnd, 22050 + 6615, EnvelopeFollower::kSegment);
    EXPECT_TRUE(instrument.getActiveVoices().empty() || instrument.getActiveVoices().front()->isIdle());
}

TEST(SampleVoiceTest, PitchFollowsTheKey) {
    // 441 Hz recorded (period 100 frames) at unity note 60.
    struct Case {
        int key;
        bool fixedTuning;
        double expected;
    };
    // The pitch scales by 2^((key - 60) / 12), so key 72 gives 882 Hz; fixed tuning ignores the
    // key.
    const Case cases[] = {{60, false, 441.0},
                          {72, false, 882.0},
                          {55, false, 441.0 * std::pow(2.0, -5.0 / 12.0)},
                          {67, false, 441.0 * std::pow(2.0, 7.0 / 12.0)},
                          {72, true, 441.0}};
    for (const Case& c : cases) {
        SampleDataHolder* zone = newZone(loopedSineImage(100, 40));
        zone->bypassBdf = 1.0f;
        zone->fixedTuning = c.fixedTuning ? 1.0f : 0.0f;
        const std::vector<float> out = playHeld(zone, noteOn(c.key, 100), 44100);
        // The first 4410 frames are skipped before measuring, and the tolerance is 0.2 %.
        EXPECT_NEAR(measuredFrequency(out, 4410, 44100.0), c.expected, c.expected * 0.002) << c.key;
    }
}

TEST(SampleVoiceTest, TheTuningOffsetDetunesBySemitones) {
    SampleDataHolder* zone = newZone(loopedSineImage(100, 40));
    zone->bypassBdf = 1.0f;
    zone->parameterSpeed = 0.001f;
    InstrumentMessage note = noteOn(60, 100);
    // A second value of -12 on the note-on lowers the pitch by an octave, from 441 to 220.5 Hz.
    note.secondValue = -12.0f;
    const std::vector<float> out = playHeld(zone, note, 44100);
    EXPECT_NEAR(measuredFrequency(out, 4410, 44100.0), 220.5, 220.5 * 0.002);
}

TEST(SampleVoiceTest, LoopsPlaySeamlessly) {
    // A detuned key makes every read interpolate, also across the loop point (every 4000 frames).
    for (const bool mono : {true, false}) {
        SampleDataHolder* zone = newZone(loopedSineImage(100, 40, 16000.0));
        // The mono pass runs the band filter with zero dynamics; the other pass bypasses it.
        zone->bypassBdf = mono ? 0.0f : 1.0f;
        zone->minDynamics = 0.0f;
        zone->maxDynamics = 0.0f; // the band filter as a plain pass-through when it runs
        const std::vector<float> out = playHeld(zone, noteOn(61, 127), 44100);
        float peak = 0.0f, largestStep = 0.0f;
        // Starting at frame 2000 leaves the note's onset out of the step measure.
        for (size_t i = 2000; i < out.size(); ++i) {
            peak = std::max(peak, std::fabs(out[i]));
            largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
        }
        // The sine's own steepest step at this pitch: peak x 2 pi x f / rate.
        const double ownSlope = peak * 2.0 * M_PI * 441.0 * std::pow(2.0, 1.0 / 12.0) / 44100.0;
        // A click at the loop seam would step further than the sine's own steepest slope allows.
        EXPECT_LE(largestStep, ownSlope * 1.02) << (mono ? "filtered" : "bypassed");
    }
}

TEST(SampleVoiceTest, LoopSpeedAppliesInsideTheLoopOnly) {
    // Unlooped head of 4000 frames of 441 Hz, then a loop of 4000 frames of the same: Loop Speed 2 doubles
    // the pitch only once the loop is reached.
    std::vector<int16_t> samples;
    for (int i = 0; i < 8000; ++i)
        samples.push_back(int16_t(std::lrint(16000.0 * std::sin(2.0 * M_PI * i / 100.0))));
    SampleDataHolder* zone = newZone(WavBuilder()
                                         .fmt(1, 1, 44100, 2, 16)
                                         .smpl(60, 0, {{4000, 7999, 0}})
                                         .data(WavBuilder::pcm16(samples))
                                         .build());
    zone->bypassBdf = 1.0f;
    zone->loopSpeed = 2.0f;
    const std::vector<float> out = playHeld(zone, noteOn(60, 100), 30000);
    // The first 3900 frames stay inside the unlooped head, which ends at frame 4000.
    const std::vector<float> head(out.begin(), out.begin() + 3900);
    EXPECT_NEAR(measuredFrequency(head, 0, 44100.0), 441.0, 1.0);
    // From frame 4100 onward playback is inside the loop, so Loop Speed 2 doubles 441 Hz to 882
    // Hz.
    EXPECT_NEAR(measuredFrequency(out, 4100, 44100.0), 882.0, 2.0);
}

TEST(SampleVoiceTest, WithoutALoopTheVoiceEndsAtTheLastFrameWhileTheKeyIsHeld) {
    SampleDataHolder* zone = newZone(WavBuilder()
                                         .fmt(1, 1, 44100, 2, 16)
                                         .data(WavBuilder::pcm16(std::vector<int16_t>(1000, 8000)))
                                         .build());
    zone->bypassBdf = 1.0f;
    SampledInstrument instrument(2);
    instrument.addZone(zone);
    instrument.pushMessage(noteOn(60, 100));
    std::vector<float> out;
    renderInto(instrument, out, 2000, 16);
    long last = -1;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f) last = long(i);
    // The 1000-frame recording must end near frame 999 while the key is still held, and by frame
    // 2000 no voice may remain active.
    EXPECT_NEAR(last, 999, 2);
    EXPECT_TRUE(instrument.getActiveVoices().empty());
}

TEST(SampleVoiceTest, ZonesWithoutDataNeverLeaveAStuckVoice) {
    SampleDataHolder* silent =
        newZone(WavBuilder().fmt(2, 1, 44100, 2, 16).data(std::vector<uint8_t>(100)).build());
    SampledInstrument instrument(2);
    instrument.addZone(silent);
    std::vector<float> out;
    for (int note = 0; note < 10; ++note) {
        instrument.pushMessage(noteOn(60 + note, 100));
        renderInto(instrument, out, 64);
    }
    renderInto(instrument, out, 64);
    EXPECT_TRUE(instrument.getActiveVoices().empty());
    // After ten notes on the unplayable zone, both voices must be back in the free list and the
    // output silent.
    EXPECT_EQ(instrument.getFreeVoices().size(), 2u);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
}

TEST(SampleVoiceTest, AHeldLoopOfAHighNoteStaysPreciseForMinutes) {
    // Key 127 on a zone whose unity note is 0 with Loop Speed 10: about 15000 frames per output sample.
    SampleDataHolder* zone = newZone(loopedSineImage(100, 40));
    zone->bypassBdf = 1.0f;
    zone->sampleNote = 0.0f;
    zone->loopSpeed = 10.0f;
    SampledInstrument instrument(1);
    instrument.addZone(zone);
    instrument.pushMessage(noteOn(127, 100));
    std::vector<float> out;
    renderInto(instrument, out, 64);
    SampleVoice* voice = instrument.getActiveVoices().front();
    // The position is set as if the note had played for hours; rendering must fold it back inside
    // the loop, keep the voice running and produce only finite output.
    voice->position = 4.0e15; // as if played for hours
    renderInto(instrument, out, 4096);
    EXPECT_FALSE(voice->isIdle());
    EXPECT_LT(voice->position, 8000.0) << "folded back behind the loop end, not grown";
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
}

TEST(SampleVoiceTest, BlockSplitsGiveTheSameOutput) {
    auto play = [](const std::vector<int>& blocks) {
        SampleDataHolder* zone = newZone(loopedSineImage(100, 40));
        zone->bypassBdf = 1.0f;
        zone->envelope.attackTime = 0.01f;
        zone->envelope.decayTime = 0.02f;
        zone->envelope.sustainLevel = 0.5f;
        SampledInstrument instrument(2);
        instrument.useGain = true;
        instrument.gain = 0.5f;
        instrument.addZone(zone);
        instrument.pushMessage(noteOn(62, 90));
        std::vector<float> out;
        for (int block : blocks) renderInto(instrument, out, block, block);
        return out;
    };
    const std::vector<float> whole = play({3000});
    std::vector<int> single(3000, 1);
    // The same 3000 frames rendered in one block, in single frames, or in uneven blocks (1 + 7 +
    // 64 + 500 + 13 + 1415 + 1000) must match exactly.
    EXPECT_EQ(play(single), whole);
    EXPECT_EQ(play({1, 7, 64, 500, 13, 1415, 1000}), whole);
}

} // namespace
} // namespace TESK
