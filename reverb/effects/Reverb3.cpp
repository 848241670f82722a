/*
 * Runs each stereo sample through optional early reflections, the chosen six-line network and the
 * output stage. Every 64 samples, checkParameters hands the pre-delay, the filter corners and the
 * sanitised band and network settings on, using the last good value for any field that is not
 * finite. A change of networkChoice acts at once in processSample and crossfades by running both
 * networks for kSwitchFade samples. setSampleRate and reset silence both networks and cancel any
 * crossfade.
 */
#include "reverb/effects/Reverb3.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "reverb/cores/ReverbGuards.h"

namespace TESK {

namespace {

// The parameter check runs when the counter's low six bits are 0: once per 64 samples.
constexpr int32_t kCheckMask = 63;

} // namespace

Reverb3::Reverb3() : EffectBase("Reverb3") {
    // The curves below are set before the setSampleRate call, which recalculates both networks.
    output.setDelay(preDelay);
    sixLine.setDelaySpreadCurve(true, 2.2f);
    sixLine.setDecayCurve(true, 1.0f);
    allpassNetwork.setDelaySpreadCurve(true, 1.0f);
    allpassNetwork.setDecayCurve(true, 1.0f);
    setSampleRate(static_cast<float>(sampleRate));
}

Reverb3::~Reverb3() = default;

void Reverb3::setSampleRate(float rate) {
    EffectBase::setSampleRate(rate);
    // The base stores the rate first; a rate not above 0 leaves the lines and networks as they
    // were.
    if (!(rate > 0.0f) || sampleRate <= 0) return;
    const auto r = static_cast<float>(sampleRate);
    sixLine.setSampleRate(true, r);
    sixLine.recalculate();
    sixLine.clear();
    output.setSampleRate(sampleRate, highPassFrequency, lowPassFrequency);
    allpassNetwork.setSampleRate(true, r);
    allpassNetwork.recalculate();
    allpassNetwork.clear();
    // The choice in force is taken without a fade, since both networks were just cleared.
    useAllpass = networkChoice == kAllpassChoice;
    fadeRemaining = 0;
    updateParameters();
}

void Reverb3::updateParameters() {
    early.setSampleRate(sampleRate);
}

void Reverb3::checkParameters() {
    output.setDelay(preDelay);

    const BandSettings bands =
        goodBands.sanitised(decayTime, lowCrossover, lowDecayFactor, highCrossover, highDecayFactor);
    const float choice = reverb::keepFinite(networkChoice, goodChoice);
    const float second = reverb::keepFinite(secondDiffusion, goodSecondDiffusion);
    const float allpasses = reverb::keepFinite(lineAllpasses, goodLineAllpasses);
    EfficientFDN6& n = sixLine;
    // The comparison runs against the tapped-input network's fields only, so the all-pass network
    // receives the same bands at the same moments.
    if (n.bandsDiffer(bands) || allpasses != n.lineAllpasses || second != n.secondDiffusion ||
        choice != n.earlySize) {
        n.lineAllpasses = allpasses;
        n.secondDiffusion = second;
        n.earlySize = choice;
        n.takeBands(bands);
        allpassNetwork.takeBands(bands);
    }
    output.setCorners(highPassFrequency, lowPassFrequency);
}

void Reverb3::runNetwork(bool allpass, float* outL, float* outR, float inL, float inR) {
    if (allpass)
        allpassNetwork.process(outL, outR, inL, inR);
    else
        sixLine.process(outL, outR, inL, inR);
}

void Reverb3::processSample(float* outL, float* outR, float inL, float inR) {
    // The counter is reset to 1 after each check, so the 65th call finds 64 and checks again; the
    // first call checks at once.
    if ((updateCounter & kCheckMask) != 0) {
        ++updateCounter;
    } else {
        checkParameters();
        updateCounter = 1;
    }
    // Non-finite input becomes silence for both the networks and the dry mix.
    const float xL = finiteOrZero(inL);
    const float xR = finiteOrZero(inR);
    const bool reflections = earlyReflections != 0.0f;
    float netL = xL, netR = xR;
    if (reflections) early.write(xL, xR, netL, netR);

    // Compared exactly, with no finite check, so NaN selects the tapped-input network.
    const bool wantAllpass = networkChoice == kAllpassChoice;
    if (wantAllpass != useAllpass) {
        // A network that sat idle holds the tail of long-gone sound: it starts from silence. One that is
        // still fading out takes over from where the fade stands.
        if (fadeRemaining == 0) {
            if (wantAllpass)
                allpassNetwork.silence();
            else
                sixLine.silence();
            fadeRemaining = kSwitchFade;
        } else {
            // Reversing mid-fade keeps the blend: with 100 of 512 samples left, the mix was
            // 412/512 new to 100/512 old. Restarting at 412 gives the same proportions with the
            // roles swapped.
            fadeRemaining = kSwitchFade - fadeRemaining;
        }
        useAllpass = wantAllpass;
    }
    float wetL = 0.0f, wetR = 0.0f;
    runNetwork(useAllpass, &wetL, &wetR, netL, netR);
    if (fadeRemaining > 0) {
        float oldL = 0.0f, oldR = 0.0f;
        // The outgoing network keeps receiving input, so its tail stays continuous while it fades.
        runNetwork(!useAllpass, &oldL, &oldR, netL, netR);
        // On the first faded sample the share is 1, all old network; halfway it is 0.5; after the
        // last, only the new network is heard.
        const float share = static_cast<float>(fadeRemaining) / static_cast<float>(kSwitchFade);
        wetL += (oldL - wetL) * share;
        wetR += (oldR - wetR) * share;
        --fadeRemaining;
    }

    if (reflections) early.addReflections(wetL, wetR);
    output.mix(outL, outR, xL, xR, wetL, wetR, dry, wet);
}

void Reverb3::reset() {
    // Everything that holds audio is emptied, the networks' all-passes, diffusers and modulators and the
    // lines in front of them included: kept, they would replay audio from before the transport start.
    sixLine.silence();
    allpassNetwork.silence();
    early.clear();
    output.clear();
    // No crossfade follows a reset; the current choice runs alone from silence.
    useAllpass = networkChoice == kAllpassChoice;
    fadeRemaining = 0;
}

bool Reverb3::isTransparent() {
    return wet == 0.0f && dry == 1.0f;
}

float* Reverb3::argumentField(int32_t position) {
    float* const fields[kArgumentCount] = {
        &decayTime,        &lowCrossover,      &lowDecayFactor,   &highCrossover, &highDecayFactor,
        &preDelay,         &highPassFrequency, &lowPassFrequency, &dry,           &wet,
        &earlyReflections, &networkChoice,     &secondDiffusion,  &lineAllpasses};
    return position >= 0 && position < kArgumentCount ? fields[position] : nullptr;
}

int32_t Reverb3::argumentCount() const {
    return kArgumentCount;
}

} // namespace TESK
