/*
 * Plays one zone's sample data as a voice and mixes it into left and right buffers. start() takes
 * a reference on the zone and derives the pitch step, start position, envelope, crossfade and
 * filter from its settings, each held inside its editor range by the kHeld table. render() then
 * steps a fractional read position through the data frame by frame, with envelope, filter and loop
 * folding, and calls finish() when the envelope ends or the data runs out. For monophonic zones,
 * yieldTo() and handOver() pair a replaced voice with its successor, each retaining its partner,
 * and a later render applies the hand-over in handleHandOver(). finish() releases the zone and the
 * partner, then throws actionVoiceFinished.
 */
#include "instrument/SampleVoice.h"

#include "core/hash/NameHash.h"
#include "instrument/ApproxMath.h"
#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TESK {
namespace {

// Frames from seconds of the zone's rate; start times from settings may be negative or NaN and must never
// place a read before the data.
double startFrames(double rate, float seconds) {
    // A rate of 48000 and 0.25 seconds give 12000. A negative product gives 0, and so does NaN
    // because the comparison fails. The 4e15 cap keeps whole frame counts exact in a double.
    const double frames = rate * static_cast<double>(seconds);
    return frames > 0.0 ? std::min(frames, 4.0e15) : 0.0;
}

// A NaN x passes through unchanged, since both comparisons fail; held() catches NaN before calling
// this.
float clampf(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// A setting's editor range and default, the values a voice plays a setting at.
struct HeldRange {
    float minimum, maximum, fallback;
};

HeldRange heldRange(const char* name) {
    // The setting table is searched by the hash of the display name, so each name here must match
    // a setting's name exactly.
    const int position = SampleDataHolder::findSetting(nameHash(name));
    if (position < 0) std::abort(); // a misspelt name; every test binary would stop here at load
    const SampleDataHolder::SettingInfo& info = SampleDataHolder::setting(position);
    return {info.minimum, info.maximum, info.defaultValue};
}

// Files and pastes store settings as given, so a zone may hold any float. The voice plays every amount
// inside its editor range (NaN as the default), which leaves what an editor can make untouched and keeps
// gains, times and filter inputs finite. Key and velocity ranges, loop points and the switches tested
// against 0 are read as the instrument and the zone read them; every value of theirs is playable.
struct HeldRanges {
    // Each member runs heldRange when constructed, so one wrong name aborts while kHeld is built.
    HeldRange sampleNote = heldRange("Sample Note");
    HeldRange loopSpeed = heldRange("Loop Speed");
    HeldRange gain = heldRange("Gain");
    HeldRange crossfadeUp = heldRange("Crossfade Up");
    HeldRange crossfadeDown = heldRange("Crossfade Down");
    HeldRange rawCrossfadeUp = heldRange("Raw Crossfade Up");
    HeldRange rawCrossfadeDown = heldRange("Raw Crossfade Down");
    HeldRange attackVelocity = heldRange("Attack Velocity");
    HeldRange attackCoefficient = heldRange("Attack Coefficient");
    HeldRange mpReleaseTime = heldRange("MP Release Time");
    HeldRange mpReleaseTimeVelocity = heldRange("MP Release Time (Velocity)");
    HeldRange mpReleaseCurvature = heldRange("MP Release Curvature");
    HeldRange legatoLimitRelease = heldRange("Legato Limit Release");
    HeldRange legatoLimitAttack = heldRange("Legato Limit Attack");
    HeldRange minPortamentoTime = heldRange("Min Portamento Time");
    HeldRange maxPortamentoTime = heldRange("Max Portamento Time");
    HeldRange mpStartTime = heldRange("MP Start Time");
    HeldRange mpPortamentoStartTime = heldRange("MP Portamento Start Time");
    HeldRange mpMinAttackTime = heldRange("MP Min Attack Time");
    HeldRange mpMaxAttackTime = heldRange("MP Max Attack Time");
    HeldRange mpAttackCurvature = heldRange("MP Attack Curvature");
    HeldRange mpAttackCoefficient = heldRange("MP Attack Coefficient");
    HeldRange portamentoVelocityLimit = heldRange("Portamento Velocity Limit");
    HeldRange portamentoCurve = heldRange("Portamento Curve");
    HeldRange mpReleaseDelay = heldRange("MP Release Delay");
    HeldRange mpAltStartTime = heldRange("MP Alt. Start Time");
    HeldRange mpLegatoStartTime = heldRange("MP Legato Start Time");
    HeldRange legatoVelocityLimit = heldRange("Legato Velocity Limit");
    HeldRange defaultStartTime = heldRange("Default Start Time");
    HeldRange parameterSpeed = heldRange("Parameter Speed");
    HeldRange startTimeVelocityDependence = heldRange("Start Time Velocity Dependence");
    HeldRange attackTime = heldRange("Attack Time");
    HeldRange decayTime = heldRange("Decay Time");
    HeldRange sustainLevel = heldRange("Sustain Level");
    HeldRange releaseTime = heldRange("Release Time");
    HeldRange attackCurvature = heldRange("Attack Curvature");
    HeldRange decayCurvature = heldRange("Decay Curvature");
    HeldRange releaseCurvature = heldRange("Release Curvature");
    HeldRange q = heldRange("Q");
    HeldRange minDynamics = heldRange("Min Dynamics");
    HeldRange velocityRange = heldRange("Velocity Range");
    HeldRange maxDynamics = heldRange("Max Dynamics");
    HeldRange pitch = heldRange("Pitch");
    HeldRange dynamics = heldRange("Dynamics");
    HeldRange lpFactorMax = heldRange("LP Factor Max");
    HeldRange lpCurve = heldRange("LP Curve");
    HeldRange frequencyQFactor = heldRange("Frequency Q Factor");
};

// Built when the library loads, so the audio thread never meets a first-use guard.
const HeldRanges kHeld;

// For a range of 0..10 with default 1, 15 gives 10, -3 gives 0 and NaN gives 1.
float held(float value, const HeldRange& range) {
    return value != value ? range.fallback : clampf(value, range.minimum, range.maximum);
}

// In-range settings can still combine a filter boost and a compensation cut into gains past 1e30; such a
// voice is held at the limit, and a NaN adds nothing.
float limited(float x) {
    // Applied to each sample before it is added to the buffers.
    return x != x ? 0.0f : clampf(x, -SampleVoice::kOutputLimit, SampleVoice::kOutputLimit);
}

} // namespace

SampleVoice::SampleVoice(SampledInstrument* instrument) : instrument(instrument) {
    // Starts as a 30 ms one-pole coefficient at 44100 Hz, about 0.99924. start() replaces it using
    // the zone's Parameter Speed.
    smoothing = std::exp(-1.0f / (44100.0f * 0.03f));
}

SampleVoice::~SampleVoice() {
    // The voice reads as idle before it lets go of its zone and partner.
    state = kIdle;
    if (zone != nullptr) zone->release(true);
    dropPartner();
}

// The new partner is retained before the old one is released, so passing the current partner again
// never drops its count to zero in between.
void SampleVoice::setPartner(SampleVoice* voice) {
    if (voice != nullptr) voice->retain(true);
    dropPartner();
    partner = voice;
}

void SampleVoice::dropPartner() {
    // The field is cleared before the release, so anything the release runs already sees this
    // voice without a partner.
    SampleVoice* previous = partner;
    partner = nullptr;
    if (previous != nullptr) previous->release(true);
}

void SampleVoice::yieldTo(SampleVoice* newVoice, int32_t noteVelocity) {
    // Only marks the voice. The release and the glide towards the new voice's key happen in
    // handleHandOver() on a later render, and only for a monophonic zone.
    mode = kModeReplaced;
    handOverVelocity = noteVelocity;
    setPartner(newVoice);
}

void SampleVoice::handOver(SampleVoice* previous, int32_t noteVelocity) {
    mode = kModeLegatoSuccessor;
    handOverVelocity = noteVelocity;
    setPartner(previous);
    // Counts the chain of legato successors: a predecessor at depth 2 gives 3, and odd depths may
    // use the alt. start time. start() sets the depth back to 0, so this has to follow start().
    legatoDepth = (previous != nullptr ? previous->legatoDepth : 0) + 1;
}

void SampleVoice::noteOff() {
    // Only a sounding voice becomes released, and the envelope gets its note-off only while still
    // held, so a repeated call changes nothing more there.
    if (state == kSounding) state = kReleased;
    if (envelope.held) envelope.noteOff();
    filter.countdown = 1; // re-target, ramped, on the next sample
}

void SampleVoice::releaseWithin(float time) {
    if (state == kSounding) state = kReleased;
    // Releases over the given time whether or not the note is still held, passing -1 as the
    // curvature.
    envelope.release(time, -1.0f);
    filter.countdown = 1;
}

void SampleVoice::start(SampleDataHolder* newZone, int32_t newKey, int32_t newVelocity, int32_t rate) {
    // Retaining before releasing means restarting with the same zone never frees it. A null zone
    // only drops the old one and resets the fields after the if block, leaving state as it was.
    if (newZone != nullptr) newZone->retain(true);
    if (zone != nullptr) zone->release(true);
    zone = newZone;
    if (zone != nullptr) {
        key = newKey;
        velocity = newVelocity;
        outputRate = rate > 0 ? rate : 44100;
        const SampleDataHolder& z = *zone;
        envelope.copySettings(z.envelope);
        // The zone's envelope is copied and each amount is then held inside its range; the attack
        // time is rebuilt below from velocity.
        envelope.decayTime = held(envelope.decayTime, kHeld.decayTime);
        envelope.sustainLevel = held(envelope.sustainLevel, kHeld.sustainLevel);
        envelope.releaseTime = held(envelope.releaseTime, kHeld.releaseTime);
        envelope.attackCurvature = held(envelope.attackCurvature, kHeld.attackCurvature);
        envelope.decayCurvature = held(envelope.decayCurvature, kHeld.decayCurvature);
        envelope.releaseCurvature = held(envelope.releaseCurvature, kHeld.releaseCurvature);
        envelope.releaseAfterAttack = z.envelope.releaseAfterAttack;
        envelope.halted = false;

        // l is how far the velocity lies below 127: 127 gives 0 and 0 gives 1. With Attack Time
        // 0.01, Attack Velocity 0.2 and a coefficient of 1, velocity 0 gets 0.21.
        const float l = static_cast<float>(127 - velocity) / 127.0f;
        envelope.attackTime = held(z.envelope.attackTime, kHeld.attackTime) +
                              held(z.attackVelocity, kHeld.attackVelocity) *
                                  approxPower(l, held(z.attackCoefficient, kHeld.attackCoefficient));
        envelope.held = true;
        envelope.inAttack = true;
        envelope.stageTime = 0.0f;
        // A zero or negative attack time starts the envelope at full level, since there is no
        // attack to climb.
        envelope.level = envelope.attackTime <= 0.0f ? 1.0f : 0.0f;
        envelope.countdown = -1;

        const float sampleNote = held(z.sampleNote, kHeld.sampleNote);
        // Converts the semitones from the sample note into a ratio: key 72 on a note-60 sample
        // gives 2. Fixed tuning plays every key at ratio 1.
        float ratio =
            z.fixedTuning != 0.0f ? 1.0f : approxPow2((static_cast<float>(key) - sampleNote) / 12.0f);
        // Absurd unity notes from a zone's settings give absurd ratios; keep the step finite.
        ratio = std::isfinite(ratio) ? clampf(ratio, 0.0f, 65536.0f) : 1.0f;
        // The step in source frames per output frame: a 44100 Hz sample at ratio 2 into 48000 Hz
        // steps 1.8375.
        increment = static_cast<double>(z.waveSampleRate) * ratio / outputRate;
        position = startFrames(
            z.waveSampleRate, held(z.defaultStartTime, kHeld.defaultStartTime) +
                                  held(z.startTimeVelocityDependence, kHeld.startTimeVelocityDependence) * l);

        const float crossfadeUp = held(z.crossfadeUp, kHeld.crossfadeUp);
        const float crossfadeDown = held(z.crossfadeDown, kHeld.crossfadeDown);
        // Crossfade in dB from the distance to the sample note: Crossfade Up 0.5 with key 72 on
        // note 60 gives -6. Below the note, Crossfade Down works the same way on key - note. At
        // the note, under fixed tuning or with a factor of 0, it is 0.
        if (ratio > 1.0f && crossfadeUp != 0.0f)
            crossfadeDb = crossfadeUp * (sampleNote - static_cast<float>(key));
        else if (ratio >= 1.0f)
            crossfadeDb = 0.0f;
        else
            crossfadeDb =
                crossfadeDown != 0.0f ? crossfadeDown * (static_cast<float>(key) - sampleNote) : 0.0f;
        state = kSounding;

        // Key 81 with Pitch 1 gives 880 Hz. With a positive Frequency Q Factor, the Q follows that
        // frequency.
        const float frequency =
            held(z.pitch, kHeld.pitch) * 440.0f * approxPow2((static_cast<float>(key) - 69.0f) / 12.0f);
        const float qFactor = held(z.frequencyQFactor, kHeld.frequencyQFactor);
        filter.frequency = frequency;
        filter.q = qFactor > 0.0f ? frequency * qFactor : held(z.q, kHeld.q);
        filter.rate = static_cast<float>(outputRate);
        // The base (1 - velocity/127) * LP Factor Max is 0 at velocity 127 and equals LP Factor
        // Max at velocity 0; it is then raised to LP Curve.
        filter.lowpassPosition = approxPower((1.0f - static_cast<float>(velocity) / 127.0f) *
                                                 held(z.lpFactorMax, kHeld.lpFactorMax),
                                             held(z.lpCurve, kHeld.lpCurve));
        filter.gainDb = 0.0f; // replaced at the first render
        resetFilter();
        // The zone records the last velocity, which its filter panel highlights.
        zone->lastVelocity = velocity;
        zone->lastFilterFrequency = frequency;

        // Parameter Speed in seconds sets a per-frame one-pole coefficient. A result outside [0,
        // 1), as a negative speed gives, turns smoothing off with 0.
        const float s =
            std::exp(-1.0f / (static_cast<float>(outputRate) * held(z.parameterSpeed, kHeld.parameterSpeed)));
        smoothing = s >= 0.0f && s < 1.0f ? s : 0.0f;
        tuneCurrent = 1.0f;
        tuneTarget = 1.0f;
    }
    // These reset on every start, even with a null zone.
    voiceGain = instrument != nullptr ? instrument->gain : 1.0f;
    glideLength = 0;
    glidePosition = 0;
    legatoDepth = 0;
    voiceTime = 0.0f;
    fresh = true;
}

// Clears all filter state so a new note does not ring with the previous one's signal, then
// redesigns the filter from its current settings.
void SampleVoice::resetFilter() {
    std::fill(std::begin(filter.leftState), std::end(filter.leftState), 0.0);
    std::fill(std::begin(filter.rightState), std::end(filter.rightState), 0.0);
    std::fill(std::begin(filter.lowpassState), std::end(filter.lowpassState), 0.0);
    filter.fadeOut = false;
    filter.design(true);
}

void SampleVoice::updateFilterSettings(float level, bool fixedRule) {
    const SampleDataHolder& z = *zone;
    // Without the instrument's gain switch, the voice gain is pinned at 1.
    const bool useGain = instrument != nullptr && instrument->useGain;
    if (!useGain) voiceGain = 1.0f;
    const float vf =
        instrument != nullptr && instrument->ignoreVelocity ? 1.0f : static_cast<float>(velocity) / 127.0f;
    const float vr = held(z.velocityRange, kHeld.velocityRange);
    // Velocity Range blends the voice gain and the velocity towards 1. At 0 both factors are 1 and
    // dyn is the envelope level alone; at 1, dyn = voiceGain * velocity/127 * level.
    const float dyn = (voiceGain * vr + 1.0f - vr) * (vf * vr + 1.0f - vr) * level;
    const float minDynamics = held(z.minDynamics, kHeld.minDynamics);
    // With no crossfade, Min Dynamics 0, Max Dynamics 12 and dyn 0.5, the filter gain is -6 dB.
    filter.gainDb = crossfadeDb - minDynamics + dyn * (minDynamics - held(z.maxDynamics, kHeld.maxDynamics));
    const float pitch = held(z.pitch, kHeld.pitch);
    // With fixedRule under fixed tuning, the filter stays at Pitch * 440 Hz whatever the key.
    // Otherwise it follows the key as in start().
    const float frequency = fixedRule && z.fixedTuning != 0.0f
                                ? pitch * 440.0f
                                : pitch * 440.0f * approxPow2((static_cast<float>(key) - 69.0f) / 12.0f);
    const float qFactor = held(z.frequencyQFactor, kHeld.frequencyQFactor);
    filter.frequency = frequency;
    filter.q = qFactor > 0.0f ? frequency * qFactor : held(z.q, kHeld.q);
    filter.rate = static_cast<float>(outputRate);
    filter.compensation = held(z.dynamics, kHeld.dynamics);
    filter.lowpassPosition =
        approxPower((1.0f - dyn) * held(z.lpFactorMax, kHeld.lpFactorMax), held(z.lpCurve, kHeld.lpCurve));
}

bool SampleVoice::handleHandOver() {
    const SampleDataHolder& z = *zone;
    // v is the velocity passed with the hand-over, not this voice's own velocity.
    const float v = static_cast<float>(handOverVelocity);
    const float limit = held(z.portamentoVelocityLimit, kHeld.portamentoVelocityLimit);
    float portaTime = 0.0f;
    // Glide time falls linearly from Max Portamento Time at velocity 0 to Min Portamento Time at
    // the limit: with a limit of 100, velocity 50 gets the mean of the two. Above the limit, or
    // with a limit of 0 or less, there is no glide.
    if (!(v > limit) && limit > 0.0f)
        portaTime = (1.0f - v / limit) * held(z.maxPortamentoTime, kHeld.maxPortamentoTime) +
                    (v / limit) * held(z.minPortamentoTime, kHeld.minPortamentoTime);
    const int32_t partnerKey = partner != nullptr ? partner->key : 0;

    if (mode == kModeReplaced) {
        // Marking the mode as handled first makes this branch run only once.
        mode = kModeReplacedHandled;
        const float releaseTime =
            held(z.mpReleaseTimeVelocity, kHeld.mpReleaseTimeVelocity) * (127.0f - v) / 127.0f +
            held(z.mpReleaseTime, kHeld.mpReleaseTime);
        // The glide lasts no longer than the portamento or the release, whichever is shorter.
        const float g = std::min(portaTime, releaseTime);
        const float llr = held(z.legatoLimitRelease, kHeld.legatoLimitRelease);
        if (g > 0.0f && state == kSounding && releaseTime > 0.0f && llr > 0.0f && partnerKey >= 1 &&
            partnerKey != key) {
            // The replaced voice glides by the key distance, clamped to Legato Limit Release: key
            // 60 replaced by 67 with a limit of 5 glides +5 semitones.
            const float d = clampf(static_cast<float>(partnerKey - key), -llr, llr);
            glideTarget = v <= limit ? d : 0.0f;
            glideStart = 0.0f;
            glidePosition = 0;
            // Counted in frames and capped at 2e9 so the int32_t conversion stays in range.
            glideLength = static_cast<int32_t>(std::min(static_cast<float>(outputRate) * g, 2.0e9f));
        }
        if (state == kSounding) state = kReleased;
        envelope.release(releaseTime, held(z.mpReleaseCurvature, kHeld.mpReleaseCurvature));
        filter.countdown = 1;
    } else if (mode == kModeLegatoSuccessor) {
        // The successor's glide is no longer than the partner's release time.
        if (partner != nullptr) portaTime = std::min(portaTime, partner->envelope.releaseTime);
        const float releaseDelay = held(z.mpReleaseDelay, kHeld.mpReleaseDelay);
        // With a positive MP Release Delay, the successor stays silent until its own time reaches
        // that fraction of the partner's release time. Returning false skips the render, and since
        // the mode is unchanged the check repeats on each render.
        if (releaseDelay > 0.0f && partner != nullptr &&
            partner->envelope.releaseTime * releaseDelay > voiceTime)
            return false;
        mode = kModeSuccessorHandled;
        const float minAttack = held(z.mpMinAttackTime, kHeld.mpMinAttackTime);
        // Attack time runs from MP Max Attack Time at velocity 0 to MP Min Attack Time at 127,
        // shaped by MP Attack Coefficient.
        envelope.attackTime =
            minAttack +
            (held(z.mpMaxAttackTime, kHeld.mpMaxAttackTime) - minAttack) *
                approxPower((127.0f - v) / 127.0f, held(z.mpAttackCoefficient, kHeld.mpAttackCoefficient));
        envelope.attackCurvature = held(z.mpAttackCurvature, kHeld.mpAttackCurvature);
        const double rate = z.waveSampleRate;
        const float lla = held(z.legatoLimitAttack, kHeld.legatoLimitAttack);
        if (portaTime > 0.0f && lla > 0.0f && partnerKey >= 1 && partnerKey != key) {
            const float d = clampf(static_cast<float>(partnerKey - key), -lla, lla);
            // The successor starts at the partner's pitch (within the legato limit) and glides to its own, as
            // a played portamento sounds; the replaced voice meanwhile glides towards this one.
            glideStart = v > limit ? 0.0f : d;
            glideTarget = 0.0f;
            glidePosition = 0;
            glideLength = static_cast<int32_t>(std::min(static_cast<float>(outputRate) * portaTime, 2.0e9f));
            position = startFrames(rate, held(z.mpPortamentoStartTime, kHeld.mpPortamentoStartTime));
        } else {
            position = startFrames(rate, held(z.mpStartTime, kHeld.mpStartTime));
        }
        const float altStart = held(z.mpAltStartTime, kHeld.mpAltStartTime);
        // Odd legato depths switch to MP Alt. Start Time when it is positive.
        const bool alternate = altStart > 0.0f && (legatoDepth & 1) != 0;
        // Each branch here replaces the position chosen above. Under the velocity limit, with this
        // voice's velocity at most 126, the default start time is used. Above the limit with
        // velocity 0, only the alternate start applies. Otherwise a hand-over velocity at or over
        // Legato Velocity Limit picks MP Legato Start Time, or else the alternate start if it is
        // due.
        if (velocity <= 126 && v <= limit)
            position = startFrames(rate, held(z.defaultStartTime, kHeld.defaultStartTime));
        else if (v > limit && velocity <= 0) {
            if (alternate) position = startFrames(rate, altStart);
        } else if (v >= held(z.legatoVelocityLimit, kHeld.legatoVelocityLimit))
            position = startFrames(rate, held(z.mpLegatoStartTime, kHeld.mpLegatoStartTime));
        else if (alternate)
            position = startFrames(rate, altStart);
    }
    return true;
}

void SampleVoice::render(float* left, float* right, int32_t frames) {
    if (state == kIdle) return;
    // Time advances before the hand-over check, so a successor waiting on MP Release Delay still
    // counts down.
    voiceTime += static_cast<float>(frames) / static_cast<float>(outputRate);
    // A zone without playable data would otherwise hold its voice for ever.
    if (zone == nullptr || zone->sampleData == nullptr) {
        finish();
        return;
    }
    const SampleDataHolder& z = *zone;
    // A successor that is still waiting returns here, adding nothing to the buffers.
    if (z.monophonic != 0.0f && !handleHandOver()) return;

    const int64_t dataFrames = z.frameCount();
    // Converts gain from dB to linear: 0.1660964 is log2(10)/20, so 6 dB gives about 1.995.
    float gainLin = approxPow2(held(z.gain, kHeld.gain) * 0.1660964f);
    float tune = tuneTarget;
    // Glide progress is taken once per block: c goes from 0 to 1 along x^Portamento Curve, moving
    // the pitch from glideStart to glideTarget semitones. glidePosition stops at glideLength, so
    // once the glide is done the target offset stays applied.
    if (glideLength > 0 && glidePosition <= glideLength) {
        const float x = static_cast<float>(glidePosition) / static_cast<float>(glideLength);
        const float c = std::min(1.0f, approxPower(x, held(z.portamentoCurve, kHeld.portamentoCurve)));
        tune *= approxPow2((c * glideTarget + (1.0f - c) * glideStart) / 12.0f);
        glidePosition = static_cast<int32_t>(std::min<int64_t>(int64_t(glidePosition) + frames, glideLength));
    } else {
        glideLength = 0;
    }

    // Per-block key crossfade. The dB crossfade is recomputed as in start(), and the raw crossfade
    // scales the gain across the key range. With note 60, High Key 71 and key 66, the base is
    // -6/12 + 1 = 0.5, raised to Raw Crossfade Up; at key 71 the base is 1/12.
    if (z.fixedTuning == 0.0f) {
        const float k = static_cast<float>(key);
        const float n = held(z.sampleNote, kHeld.sampleNote);
        if (k > n) {
            const float up = held(z.crossfadeUp, kHeld.crossfadeUp);
            const float rawUp = held(z.rawCrossfadeUp, kHeld.rawCrossfadeUp);
            if (up != 0.0f) crossfadeDb = (n - k) * up;
            if (rawUp != 0.0f && k <= z.highKey && z.highKey > n)
                gainLin *= approxPower((n - k) / (z.highKey + 1.0f - n) + 1.0f, rawUp);
        } else if (k == n) {
            crossfadeDb = 0.0f;
        } else {
            const float down = held(z.crossfadeDown, kHeld.crossfadeDown);
            const float rawDown = held(z.rawCrossfadeDown, kHeld.rawCrossfadeDown);
            if (down != 0.0f) crossfadeDb = (k - n) * down;
            if (rawDown != 0.0f && k >= z.lowKey && z.lowKey < n)
                gainLin *= approxPower((k - n) / (1.0f - z.lowKey + n) + 1.0f, rawDown);
        }
    }

    // Filter settings take the envelope level at the start of the block before the fresh-voice
    // reset, so the reset designs from current values.
    updateFilterSettings(envelope.level, true);
    const bool useGain = instrument != nullptr && instrument->useGain;
    const float instrumentGain = instrument != nullptr ? instrument->gain : 1.0f;
    // On the first block the filter starts clean, and the voice gain jumps to the instrument's
    // gain and the pitch to the glide's value, with no smoothing from start()'s defaults.
    if (fresh) {
        resetFilter();
        if (useGain) voiceGain = instrumentGain;
        tuneCurrent = tune;
    }

    const bool looped = z.hasLoop();
    const int64_t loopStart = z.loopStartFrame();
    // The loop end never passes the end of the data.
    const int64_t loopEnd = looped ? std::min(z.loopEndFrame(), dataFrames) : 0;
    const double loopLength = static_cast<double>(loopEnd - loopStart);
    if (looped && position >= static_cast<double>(loopStart)) envelope.holdForLoop = 0.0f;

    // Stereo data, or a bypassed filter, takes the per-frame stereo path; mono data through the
    // filter takes the other path.
    const bool variantS = z.isStereo() || z.bypassBdf != 0.0f;
    // 3.321928 is log2(10), so this is 10^(Max Dynamics/80 - 1.5 + 1.5 * velocity/127). Max
    // Dynamics 0 gives 1 at velocity 127 and about 0.032 at velocity 0.
    const float bypassGain = approxPow2((held(z.maxDynamics, kHeld.maxDynamics) * 0.0125f - 1.5f +
                                         static_cast<float>(velocity) * 1.5f / 127.0f) *
                                        3.321928f);
    const float loopSpeed = held(z.loopSpeed, kHeld.loopSpeed);
    const float s = smoothing;
    for (int32_t i = 0; i < frames; ++i) {
        const EnvelopeFollower::Step step = envelope.step();
        // The voice ends when the envelope has finished or when a read without a loop runs past
        // the last frame; looped reads are folded instead.
        if (!step.active || (!looped && position >= static_cast<double>(dataFrames))) {
            finish();
            return;
        }
        const float level = step.level;
        // While sounding, the voice gain eases towards the instrument's gain by the smoothing
        // coefficient each frame.
        if (useGain && state == kSounding) voiceGain = s * voiceGain + (1.0f - s) * instrumentGain;
        // n and fraction select the frame pair and the blend between them: position 10.25 reads
        // frames 10 and 11 at 0.25.
        const int64_t n = static_cast<int64_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(n));
        if (variantS) {
            // The bypassed filter is never run, so its settings need no refresh.
            if ((i & 8) == 0 && z.bypassBdf == 0.0f) updateFilterSettings(level, false);
            SampleDataHolder::Frame f = z.readFrame(n, n + 1, fraction);
            if (z.bypassBdf != 0.0f) {
                f.left *= bypassGain;
                f.right *= bypassGain;
            } else {
                filter.processStereo(f.left, f.right);
            }
            const float g = level * gainLin * voiceGain;
            left[i] += limited(g * f.left);
            right[i] += limited(g * f.right);
        } else {
            // The mono path refreshes filter settings on every 16th frame. Its output leaves out
            // voiceGain, which reaches it only through the filter's dynamics.
            if ((i & 15) == 0) updateFilterSettings(level, true);
            const float x = z.readFrameMono(n, n + 1, fraction).left;
            const float y = limited(filter.processMono(x) * gainLin * level);
            left[i] += y;
            right[i] += y;
        }
        const bool inLoop = looped && position >= static_cast<double>(loopStart);
        // Loop Speed scales the step only inside the loop. With a loop of 1000..3000 (length
        // 2000), position 5500 loses 2000 * floor(2500/2000) = 2000 and becomes 3500.
        position += static_cast<double>(tuneCurrent) * increment * (inLoop ? loopSpeed : 1.0f);
        // Past the loop end the position is taken back by whole loop lengths, staying past the end so the
        // reader keeps folding every point the same way: a note held for hours keeps its precision.
        if (inLoop && position >= static_cast<double>(loopEnd) + loopLength)
            position -= loopLength * std::floor((position - static_cast<double>(loopEnd)) / loopLength);
        if (!(position >= 0.0) || !(position < 4.0e15)) position = 0.0; // NaN or absurd speeds from settings
        // tuneCurrent eases towards the block's tune each frame, smoothing pitch changes between
        // blocks.
        if (tuneCurrent != tune) tuneCurrent = s * tuneCurrent + (1.0f - s) * tune;
    }
    // The voice stops counting as fresh only after a full block has been rendered.
    fresh = false;
}

void SampleVoice::finish() {
    // The zone field is cleared before the release, so nothing the release runs sees a zone that
    // may be gone. Being idle, the voice makes later renders return at once.
    state = kIdle;
    SampleDataHolder* played = zone;
    zone = nullptr;
    if (played != nullptr) played->release(true);
    // A finished voice lets go of its hand-over partner, or the two would keep each other alive.
    dropPartner();
    // Listeners hear of the end only after the voice has let go of its zone and partner.
    throwEvent(actionVoiceFinished);
    fresh = false;
}

} // namespace TESK
