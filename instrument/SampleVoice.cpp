#include "instrument/SampleVoice.h"

#include "instrument/ApproxMath.h"
#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"

#include <algorithm>
#include <cmath>

namespace TESK {
namespace {

// Frames from seconds of the zone's rate; start times from settings may be negative or NaN and must never
// place a read before the data.
double startFrames(double rate, float seconds) {
    const double frames = rate * static_cast<double>(seconds);
    return frames > 0.0 ? std::min(frames, 4.0e15) : 0.0;
}

float clampf(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

SampleVoice::SampleVoice(SampledInstrument* instrument) : instrument(instrument) {
    smoothing = std::exp(-1.0f / (44100.0f * 0.03f));
}

SampleVoice::~SampleVoice() {
    state = kIdle;
    if (zone != nullptr) zone->release(true);
    dropPartner();
}

void SampleVoice::setPartner(SampleVoice* voice) {
    if (voice != nullptr) voice->retain(true);
    dropPartner();
    partner = voice;
}

void SampleVoice::dropPartner() {
    SampleVoice* previous = partner;
    partner = nullptr;
    if (previous != nullptr) previous->release(true);
}

void SampleVoice::yieldTo(SampleVoice* newVoice, int32_t noteVelocity) {
    mode = kModeReplaced;
    handOverVelocity = noteVelocity;
    setPartner(newVoice);
}

void SampleVoice::handOver(SampleVoice* previous, int32_t noteVelocity) {
    mode = kModeLegatoSuccessor;
    handOverVelocity = noteVelocity;
    setPartner(previous);
    legatoDepth = (previous != nullptr ? previous->legatoDepth : 0) + 1;
}

void SampleVoice::noteOff() {
    if (state == kSounding) state = kReleased;
    if (envelope.held) envelope.noteOff();
    filter.countdown = 1; // re-target, ramped, on the next sample
}

void SampleVoice::releaseWithin(float time) {
    if (state == kSounding) state = kReleased;
    envelope.release(time, -1.0f);
    filter.countdown = 1;
}

void SampleVoice::start(SampleDataHolder* newZone, int32_t newKey, int32_t newVelocity, int32_t rate) {
    if (newZone != nullptr) newZone->retain(true);
    if (zone != nullptr) zone->release(true);
    zone = newZone;
    if (zone != nullptr) {
        key = newKey;
        velocity = newVelocity;
        outputRate = rate > 0 ? rate : 44100;
        const SampleDataHolder& z = *zone;
        envelope.copySettings(z.envelope);
        envelope.releaseAfterAttack = z.envelope.releaseAfterAttack;
        envelope.halted = false;

        const float l = static_cast<float>(127 - velocity) / 127.0f;
        envelope.attackTime = z.envelope.attackTime + z.attackVelocity * approxPower(l, z.attackCoefficient);
        envelope.held = true;
        envelope.inAttack = true;
        envelope.stageTime = 0.0f;
        envelope.level = envelope.attackTime <= 0.0f ? 1.0f : 0.0f;
        envelope.countdown = -1;

        float ratio =
            z.fixedTuning != 0.0f ? 1.0f : approxPow2((static_cast<float>(key) - z.sampleNote) / 12.0f);
        // Absurd unity notes from a zone's settings give absurd ratios; keep the step finite.
        ratio = std::isfinite(ratio) ? clampf(ratio, 0.0f, 65536.0f) : 1.0f;
        increment = static_cast<double>(z.waveSampleRate) * ratio / outputRate;
        position = startFrames(z.waveSampleRate, z.defaultStartTime + z.startTimeVelocityDependence * l);

        if (ratio > 1.0f && z.crossfadeUp != 0.0f)
            crossfadeDb = z.crossfadeUp * (z.sampleNote - static_cast<float>(key));
        else if (ratio >= 1.0f)
            crossfadeDb = 0.0f;
        else
            crossfadeDb =
                z.crossfadeDown != 0.0f ? z.crossfadeDown * (static_cast<float>(key) - z.sampleNote) : 0.0f;
        state = kSounding;

        const float frequency = z.pitch * 440.0f * approxPow2((static_cast<float>(key) - 69.0f) / 12.0f);
        filter.frequency = frequency;
        filter.q = z.frequencyQFactor > 0.0f ? frequency * z.frequencyQFactor : z.q;
        filter.rate = static_cast<float>(outputRate);
        filter.lowpassPosition =
            approxPower((1.0f - static_cast<float>(velocity) / 127.0f) * z.lpFactorMax, z.lpCurve);
        filter.gainDb = 0.0f; // replaced at the first render
        resetFilter();
        zone->lastVelocity = velocity;
        zone->lastFilterFrequency = frequency;

        const float s = std::exp(-1.0f / (static_cast<float>(outputRate) * z.parameterSpeed));
        smoothing = s >= 0.0f && s < 1.0f ? s : 0.0f;
        tuneCurrent = 1.0f;
        tuneTarget = 1.0f;
    }
    voiceGain = instrument != nullptr ? instrument->gain : 1.0f;
    glideLength = 0;
    glidePosition = 0;
    legatoDepth = 0;
    voiceTime = 0.0f;
    fresh = true;
}

void SampleVoice::resetFilter() {
    std::fill(std::begin(filter.leftState), std::end(filter.leftState), 0.0);
    std::fill(std::begin(filter.rightState), std::end(filter.rightState), 0.0);
    std::fill(std::begin(filter.lowpassState), std::end(filter.lowpassState), 0.0);
    filter.fadeOut = false;
    filter.design(true);
}

void SampleVoice::updateFilterSettings(float level, bool fixedRule) {
    const SampleDataHolder& z = *zone;
    const bool useGain = instrument != nullptr && instrument->useGain;
    if (!useGain) voiceGain = 1.0f;
    const float vf =
        instrument != nullptr && instrument->ignoreVelocity ? 1.0f : static_cast<float>(velocity) / 127.0f;
    const float vr = z.velocityRange;
    const float dyn = (voiceGain * vr + 1.0f - vr) * (vf * vr + 1.0f - vr) * level;
    filter.gainDb = crossfadeDb - z.minDynamics + dyn * (z.minDynamics - z.maxDynamics);
    const float frequency = fixedRule && z.fixedTuning != 0.0f
                                ? z.pitch * 440.0f
                                : z.pitch * 440.0f * approxPow2((static_cast<float>(key) - 69.0f) / 12.0f);
    filter.frequency = frequency;
    filter.q = z.frequencyQFactor > 0.0f ? frequency * z.frequencyQFactor : z.q;
    filter.rate = static_cast<float>(outputRate);
    filter.compensation = z.dynamics;
    filter.lowpassPosition = approxPower((1.0f - dyn) * z.lpFactorMax, z.lpCurve);
}

bool SampleVoice::handleHandOver() {
    const SampleDataHolder& z = *zone;
    const float v = static_cast<float>(handOverVelocity);
    const float limit = z.portamentoVelocityLimit;
    float portaTime = 0.0f;
    if (!(v > limit) && limit > 0.0f)
        portaTime = (1.0f - v / limit) * z.maxPortamentoTime + (v / limit) * z.minPortamentoTime;
    const int32_t partnerKey = partner != nullptr ? partner->key : 0;

    if (mode == kModeReplaced) {
        mode = kModeReplacedHandled;
        const float releaseTime = z.mpReleaseTimeVelocity * (127.0f - v) / 127.0f + z.mpReleaseTime;
        const float g = std::min(portaTime, releaseTime);
        const float llr = z.legatoLimitRelease;
        if (g > 0.0f && state == kSounding && releaseTime > 0.0f && llr > 0.0f && partnerKey >= 1 &&
            partnerKey != key) {
            const float d = clampf(static_cast<float>(partnerKey - key), -llr, llr);
            glideTarget = v <= limit ? d : 0.0f;
            glideStart = 0.0f;
            glidePosition = 0;
            glideLength = static_cast<int32_t>(std::min(static_cast<float>(outputRate) * g, 2.0e9f));
        }
        if (state == kSounding) state = kReleased;
        envelope.release(releaseTime, z.mpReleaseCurvature);
        filter.countdown = 1;
    } else if (mode == kModeLegatoSuccessor) {
        if (partner != nullptr) portaTime = std::min(portaTime, partner->envelope.releaseTime);
        if (z.mpReleaseDelay > 0.0f && partner != nullptr &&
            partner->envelope.releaseTime * z.mpReleaseDelay > voiceTime)
            return false;
        mode = kModeSuccessorHandled;
        envelope.attackTime =
            z.mpMinAttackTime + (z.mpMaxAttackTime - z.mpMinAttackTime) *
                                    approxPower((127.0f - v) / 127.0f, z.mpAttackCoefficient);
        envelope.attackCurvature = z.mpAttackCurvature;
        const double rate = z.waveSampleRate;
        const float lla = z.legatoLimitAttack;
        if (portaTime > 0.0f && lla > 0.0f && partnerKey >= 1 && partnerKey != key) {
            const float d = clampf(static_cast<float>(partnerKey - key), -lla, lla);
            // The successor starts at the partner's pitch (within the legato limit) and glides to its own, as
            // a played portamento sounds; the replaced voice meanwhile glides towards this one.
            glideStart = v > limit ? 0.0f : d;
            glideTarget = 0.0f;
            glidePosition = 0;
            glideLength = static_cast<int32_t>(std::min(static_cast<float>(outputRate) * portaTime, 2.0e9f));
            position = startFrames(rate, z.mpPortamentoStartTime);
        } else {
            position = startFrames(rate, z.mpStartTime);
        }
        const bool alternate = z.mpAltStartTime > 0.0f && (legatoDepth & 1) != 0;
        if (velocity <= 126 && v <= limit)
            position = startFrames(rate, z.defaultStartTime);
        else if (v > limit && velocity <= 0) {
            if (alternate) position = startFrames(rate, z.mpAltStartTime);
        } else if (v >= z.legatoVelocityLimit)
            position = startFrames(rate, z.mpLegatoStartTime);
        else if (alternate)
            position = startFrames(rate, z.mpAltStartTime);
    }
    return true;
}

void SampleVoice::render(float* left, float* right, int32_t frames) {
    if (state == kIdle) return;
    voiceTime += static_cast<float>(frames) / static_cast<float>(outputRate);
    // A zone without playable data would otherwise hold its voice for ever.
    if (zone == nullptr || zone->sampleData == nullptr) {
        finish();
        return;
    }
    const SampleDataHolder& z = *zone;
    if (z.monophonic != 0.0f && !handleHandOver()) return;

    const int64_t dataFrames = z.frameCount();
    float gainLin = approxPow2(z.gain * 0.1660964f);
    float tune = tuneTarget;
    if (glideLength > 0 && glidePosition <= glideLength) {
        const float x = static_cast<float>(glidePosition) / static_cast<float>(glideLength);
        const float c = std::min(1.0f, approxPower(x, z.portamentoCurve));
        tune *= approxPow2((c * glideTarget + (1.0f - c) * glideStart) / 12.0f);
        glidePosition = static_cast<int32_t>(std::min<int64_t>(int64_t(glidePosition) + frames, glideLength));
    } else {
        glideLength = 0;
    }

    if (z.fixedTuning == 0.0f) {
        const float k = static_cast<float>(key);
        const float n = z.sampleNote;
        if (k > n) {
            if (z.crossfadeUp != 0.0f) crossfadeDb = (n - k) * z.crossfadeUp;
            if (z.rawCrossfadeUp != 0.0f && k <= z.highKey && z.highKey > n)
                gainLin *= approxPower((n - k) / (z.highKey + 1.0f - n) + 1.0f, z.rawCrossfadeUp);
        } else if (k == n) {
            crossfadeDb = 0.0f;
        } else {
            if (z.crossfadeDown != 0.0f) crossfadeDb = (k - n) * z.crossfadeDown;
            if (z.rawCrossfadeDown != 0.0f && k >= z.lowKey && z.lowKey < n)
                gainLin *= approxPower((k - n) / (1.0f - z.lowKey + n) + 1.0f, z.rawCrossfadeDown);
        }
    }

    updateFilterSettings(envelope.level, true);
    const bool useGain = instrument != nullptr && instrument->useGain;
    const float instrumentGain = instrument != nullptr ? instrument->gain : 1.0f;
    if (fresh) {
        resetFilter();
        if (useGain) voiceGain = instrumentGain;
        tuneCurrent = tune;
    }

    const bool looped = z.hasLoop();
    const int64_t loopStart = z.loopStartFrame();
    const int64_t loopEnd = looped ? std::min(z.loopEndFrame(), dataFrames) : 0;
    const double loopLength = static_cast<double>(loopEnd - loopStart);
    if (looped && position >= static_cast<double>(loopStart)) envelope.holdForLoop = 0.0f;

    const bool variantS = z.isStereo() || z.bypassBdf != 0.0f;
    const float bypassGain = approxPow2(
        (z.maxDynamics * 0.0125f - 1.5f + static_cast<float>(velocity) * 1.5f / 127.0f) * 3.321928f);
    const float s = smoothing;
    for (int32_t i = 0; i < frames; ++i) {
        const EnvelopeFollower::Step step = envelope.step();
        if (!step.active || (!looped && position >= static_cast<double>(dataFrames))) {
            finish();
            return;
        }
        const float level = step.level;
        if (useGain && state == kSounding) voiceGain = s * voiceGain + (1.0f - s) * instrumentGain;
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
            left[i] += g * f.left;
            right[i] += g * f.right;
        } else {
            if ((i & 15) == 0) updateFilterSettings(level, true);
            const float x = z.readFrameMono(n, n + 1, fraction).left;
            const float y = filter.processMono(x) * gainLin * level;
            left[i] += y;
            right[i] += y;
        }
        const bool inLoop = looped && position >= static_cast<double>(loopStart);
        position += static_cast<double>(tuneCurrent) * increment * (inLoop ? z.loopSpeed : 1.0f);
        // Past the loop end the position is taken back by whole loop lengths, staying past the end so the
        // reader keeps folding every point the same way: a note held for hours keeps its precision.
        if (inLoop && position >= static_cast<double>(loopEnd) + loopLength)
            position -= loopLength * std::floor((position - static_cast<double>(loopEnd)) / loopLength);
        if (!(position >= 0.0) || !(position < 4.0e15)) position = 0.0; // NaN or absurd speeds from settings
        if (tuneCurrent != tune) tuneCurrent = s * tuneCurrent + (1.0f - s) * tune;
    }
    fresh = false;
}

void SampleVoice::finish() {
    state = kIdle;
    SampleDataHolder* played = zone;
    zone = nullptr;
    if (played != nullptr) played->release(true);
    // A finished voice lets go of its hand-over partner, or the two would keep each other alive.
    dropPartner();
    throwEvent(actionVoiceFinished);
    fresh = false;
}

} // namespace TESK
