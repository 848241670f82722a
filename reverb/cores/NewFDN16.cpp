/*
 * Runs a sixteen-line feedback delay network in blocks of 64 samples. setSampleRate sizes every
 * ring and then calls rebuildDelays, which turns the public parameters into line lengths, per-line
 * gains, shelf designs, tap offsets and modulator depths. Each per-sample call stores one input
 * frame and hands out one precomputed output pair. When blockPosition reaches 64, directBlock or
 * tappedBlock moves every line by a whole block, and mixBlock mixes the rows and fills
 * blockOutputs for the next 64 calls. processRun does the same work as a run of per-sample calls
 * that starts no block, and a block with non-finite output resets the network.
 */
#include "reverb/cores/NewFDN16.h"

#include "dsp/blocks/FiniteOrZero.h"
#include "engine/script/FastMath.h"
#include "reverb/cores/NewFDN16Parameters.h"
#include "reverb/cores/ReservedRing.h"
#include "reverb/cores/ReverbGuards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace TESK {

namespace {

// Two fixed sets of per-line lengths in seconds, none above 0.08; rebuildDelays scales them by
// size and caps them at kMaxLineSeconds.
constexpr float kTables[2][NewFDN16::kLines] = {
    {0.049433f, 0.068662f, 0.073469f, 0.020045f, 0.021769f, 0.063946f, 0.03619f, 0.057506f, 0.08f, 0.0361f,
     0.050884f, 0.075556f, 0.028299f, 0.075828f, 0.08f, 0.028662f},
    {0.078005f, 0.08f, 0.079728f, 0.020771f, 0.064127f, 0.077007f, 0.021224f, 0.020136f, 0.020045f, 0.020136f,
     0.036281f, 0.08f, 0.044354f, 0.021134f, 0.079909f, 0.075646f},
};

// Random lengths round up to these; the count is that of the primes up to the largest.
constexpr int32_t kLargestPrime = 19993;
constexpr int32_t kPrimeCount = 2261;

// A sieve of Eratosthenes evaluated at compile time; kPrimes is sorted ascending, which
// primeAtLeast needs for lower_bound.
constexpr std::array<int32_t, kPrimeCount> makePrimes() {
    std::array<bool, kLargestPrime + 1> composite{};
    std::array<int32_t, kPrimeCount> primes{};
    int32_t count = 0;
    for (int32_t n = 2; n <= kLargestPrime; ++n) {
        if (composite[static_cast<size_t>(n)]) continue;
        primes[static_cast<size_t>(count++)] = n;
        // Marking starts at n * n because smaller multiples were already marked by smaller primes;
        // 19993 squared still fits in int32_t.
        for (int32_t m = n * n; m <= kLargestPrime; m += n) composite[static_cast<size_t>(m)] = true;
    }
    return primes;
}

constexpr std::array<int32_t, kPrimeCount> kPrimes = makePrimes();
// If kPrimeCount is too small, the sieve writes past the array and constant evaluation fails; if
// it is too large, the trailing entries stay 0 and this assertion fails.
static_assert(kPrimes[kPrimeCount - 1] == kLargestPrime);

// Shortest random line in samples: the block reads 64 samples behind the write position plus the margin a
// fractional read needs.
constexpr double kShortestRandomLine = 66.0;

// 10^z as the reverbs compute it.
float tenToThe(double z) {
    // 3.321928 is log2 10, so 2^(z · log2 10) = 10^z; for example z = -3 gives about 0.001, a fall
    // of 60 dB.
    return fastPow2(static_cast<float>(z * 3.321928));
}

// x^e for x > 0 as the reverbs compute it.
float powerOf(float x, float e) {
    // Goes through log2, so x must be above 0; callers check their factors first.
    return fastPow2(fastLog2(x) * e);
}

// n floats from src into the ring from index `at` on, in at most two runs.
void writeRing(EfficientDelayLine& line, uint32_t at, const float* src, uint32_t n) {
    // The index wraps by the mask, and n must not exceed the ring size. Example: size 1024, at
    // 1020, n 64 copies 4 floats to the end and the other 60 from index 0; with no wrap, the
    // second copy moves 0 bytes.
    const uint32_t start = at & line.mask;
    const uint32_t first = std::min(n, line.size - start);
    std::memcpy(line.buffer.get() + start, src, first * sizeof(float));
    std::memcpy(line.buffer.get(), src + first, (n - first) * sizeof(float));
}

// Mirrors writeRing; a read position that went below zero in unsigned arithmetic still lands in
// the ring through the mask.
void readRing(const EfficientDelayLine& line, uint32_t at, float* dst, uint32_t n) {
    const uint32_t start = at & line.mask;
    const uint32_t first = std::min(n, line.size - start);
    std::memcpy(dst, line.buffer.get() + start, first * sizeof(float));
    std::memcpy(dst + first, line.buffer.get(), (n - first) * sizeof(float));
}

// The line delays exactly `samples` from now on, its ring kept at ringSize floats.
void setLineSamples(EfficientDelayLine& line, uint32_t ringSize, float seconds, uint32_t samples) {
    line.delayTime = seconds;
    reverb::resizeWithinRing(line, ringSize);
    line.delaySamples = samples;
    // Unsigned subtraction places the read exactly `samples` behind the write position even when
    // writeIndex is smaller than samples.
    line.readIndex = line.writeIndex - samples;
}

// One line-filter pass over a block: ε flips before every step whose position in the counter's 64-cycle
// is not 0, and the counter moves on by the block.
template <bool kLow> void shelfBlock(OnePoleFilter& f, float* x) {
    const float a = f.a0;
    const float b = f.b1;
    const float m1 = f.mixGain - 1.0f;
    // The filter's second memory holds the state here; shelfStep callers use memories 1 and 2 for
    // the input's two channels.
    float state = f.memories[1];
    float eps = f.denormalOffset;
    const uint32_t counter = static_cast<uint32_t>(f.sampleCounter);
    for (uint32_t j = 0; j < NewFDN16::kBlock; ++j) {
        if (((counter + j) & 63u) != 0) eps = -eps;
        const float y = a * (x[j] + eps) - b * state;
        state = y;
        // y follows the filter's band. The low form x + (m - 1)·y scales the low band by mixGain,
        // and the high form scales x - y; with mixGain 1 both leave x unchanged.
        x[j] = kLow ? x[j] + m1 * y : x[j] + m1 * (x[j] - y);
    }
    f.memories[1] = state;
    f.denormalOffset = eps;
    // The counter is advanced in unsigned arithmetic and cast back, so wrapping cannot overflow a
    // signed value.
    f.sampleCounter = static_cast<int32_t>(counter + NewFDN16::kBlock);
}

// Per-sample form of shelfBlock with a caller-chosen memory, so one designed filter can serve left
// and right; the caller steps the denormal offset once per frame.
template <bool kLow> float shelfStep(const OnePoleFilter& f, float x, float& memory) {
    const float y = f.process(x, memory);
    const float m1 = f.mixGain - 1.0f;
    return kLow ? x + m1 * y : x + m1 * (x - y);
}

} // namespace

// Registers the fifteen network fields with parameterWatch, then allocates every ring at 44.1 kHz,
// builds, and zeroes the buffers.
NewFDN16::NewFDN16() : EffectBase("Unnamed effect") {
    for (int32_t k = 0; k < reverb::kNetworkParameterCount; ++k)
        addWatchedParameter(parameterWatch, reverb::networkParameter(*this, k));
    setSampleRate(44100.0f);
    reset();
}

NewFDN16::~NewFDN16() = default;

void NewFDN16::rebuildIfChanged() {
    // Cheap when nothing changed, so it can be called before every block.
    if (watchParametersChanged(parameterWatch)) rebuildDelays();
}

int32_t NewFDN16::primeAtLeast(int32_t n) {
    // For every n up to 19993, lower_bound finds an element because the last prime is 19993. Any n
    // up to 2, negatives included, gives 2; for example 100 gives 101.
    if (n > kLargestPrime) return n;
    return *std::lower_bound(kPrimes.begin(), kPrimes.end(), n);
}

float NewFDN16::tableDelay(int32_t table, int32_t line) {
    return kTables[table & 1][line & (kLines - 1)];
}

void NewFDN16::setSampleRate(float rate) {
    // The negated comparison also rejects NaN.
    if (!(rate > 0.0f)) return;
    EffectBase::setSampleRate(std::min(rate, kMaxSampleRate));
    const auto r = static_cast<float>(sampleRate);
    // The same effective rate keeps the rings and the last build.
    if (r == lastBuiltRate) return;
    lastBuiltRate = r;
    // Each ring holds the longest line plus the block the lines run ahead and behind by.
    lineRing = reverb::ringSizeFor(static_cast<double>(kMaxLineSeconds) * r + 2.0 * kBlock);
    // A modulator re-sizes its line whenever its depth moves; with half the ring as margin every length
    // from no depth to both depths at their cap lands in the same power of two, so that never allocates.
    const uint32_t modulatorRing =
        reverb::ringSizeFor(2.0 * (6.0 + 2.0 * static_cast<double>(kMaxModulationDepth) * r));
    for (int32_t i = 0; i < kLines; ++i) {
        lines[i].sampleRate = r;
        reverb::resizeWithinRing(lines[i], lineRing);
        highShelf[i].setSampleRate(r);
        lowShelf[i].setSampleRate(r);
        modulators[i].line.margin = modulatorRing / 2;
        modulators[i].setSampleRate(r);
    }
    inputHighShelf.setSampleRate(r);
    inputLowShelf.setSampleRate(r);
    // The input lines use the same ring size as the lines; rebuildDelays later fits their length
    // within it.
    inputRingSize = lineRing;
    for (EfficientDelayLine* line : {&inputLineLeft, &inputLineRight}) {
        line->sampleRate = r;
        reverb::resizeWithinRing(*line, inputRingSize);
    }
    // Lengths in samples, filter designs and depths all depend on the rate.
    rebuildDelays();
}

void NewFDN16::rebuildDelays() {
    const auto rate = static_cast<float>(sampleRate);
    const double r = rate;
    uint32_t state = 0;
    // The seed, wrapped to 32 bits, is the starting state of the draws; randomSeed records it.
    reverb::wrapToState(static_cast<double>(seed), state);
    randomSeed = static_cast<int32_t>(state);
    const double scale = reverb::clampedLength(size, kMaxSize);
    // Whole samples of the longest line, e.g. 13230 at 44.1 kHz.
    const double longest = std::floor(static_cast<double>(kMaxLineSeconds) * r);

    float delay[kLines];
    if (seed == 0.0f || seed == 1.0f) {
        const int32_t table = seed == 0.0f ? 0 : 1;
        for (int32_t i = 0; i < kLines; ++i) {
            const float seconds = std::min(kTables[table][i] * static_cast<float>(scale), kMaxLineSeconds);
            delay[i] = seconds;
            // Truncated to whole samples: 0.049433 s at 44.1 kHz with size 1 gives 2179.99, so
            // 2179.
            setLineSamples(lines[i], lineRing, seconds, static_cast<uint32_t>(seconds * rate));
        }
    } else {
        const double floor = kShortestRandomLine / r;
        const double lo = std::min<double>(
            std::max<double>(reverb::clampedLength(minDelay, kMaxLineSeconds), floor), kMaxLineSeconds);
        const double hi = std::min<double>(
            std::max<double>(reverb::clampedLength(maxDelay, kMaxLineSeconds), floor), kMaxLineSeconds);
        const double step = (hi - lo) * 0.0625;
        for (int32_t i = 0; i < kLines; ++i) {
            // The draw is taken before the state steps, from bits 16 .. 30, giving 0 .. 32767 over
            // 32767.
            const double draw = static_cast<double>((state >> 16) & 0x7fffu) / 32767.0;
            state = state * 214013u + 2531011u;
            const double target =
                std::clamp(std::trunc(((draw + i) * step + lo) * (scale * r)), 0.0, longest);
            // Rounded up to a prime and then capped at longest, which need not be prime. Example:
            // 0.03 s at 44.1 kHz is 1323 samples, which becomes 1327.
            const int32_t p =
                std::min(primeAtLeast(static_cast<int32_t>(target)), static_cast<int32_t>(longest));
            delay[i] = static_cast<float>(p) / rate;
            setLineSamples(lines[i], lineRing, delay[i], static_cast<uint32_t>(p));
        }
    }

    for (int32_t i = 0; i < kLines; ++i) {
        const double d = delay[i];
        // 10^(-3d/T) is the per-pass gain that falls 60 dB in T seconds. The quarter offsets the
        // factor 4 in the mix. Example: d 0.05, T 2 gives 10^-0.075 ≈ 0.841, so 0.210. A decayTime
        // of 0 or less, or NaN, gives 0.
        lineGain[i] =
            decayTime > 0.0f ? 0.25f * reverb::cappedLineGain(tenToThe(-3.0 * d / decayTime)) : 0.0f;
    }

    double dmin = 0.000001, dmax = 0.000001;
    for (float d : delay) {
        dmin = std::min<double>(dmin, d);
        dmax = std::max<double>(dmax, d);
    }
    // The offset in samples grows with the line's delay above dmin, two samples at least and never
    // below 1.
    for (int32_t i = 0; i < kLines; ++i)
        tapOffsets[i] = std::max(1, static_cast<int32_t>((2.0 / r + (delay[i] - dmin)) * r));
    const auto inputSeconds = static_cast<float>(4.0 / r + (dmax - dmin));
    for (EfficientDelayLine* line : {&inputLineLeft, &inputLineRight}) {
        line->delayTime = inputSeconds;
        reverb::resizeWithinRing(*line, inputRingSize);
    }

    // A band decays with G^(1 / F) per pass, F times longer; it never sustains or grows past the loop cap.
    auto bandMix = [](float g, float factor) {
        if (!(factor > 0.0f)) return 0.0f;
        // Returned relative to g because the shelf scales a band of a signal the line gain scales
        // again. Example: g 0.84 and F 2 give 0.84^0.5 ≈ 0.9165, and 0.9165 / 0.84 ≈ 1.091.
        return std::min(powerOf(g, 1.0f / factor), reverb::kMaxLineGain) / g;
    };
    for (int32_t i = 0; i < kLines; ++i) {
        for (auto [filter, cutoff] :
             {std::pair{&highShelf[i], highCrossover}, std::pair{&lowShelf[i], lowCrossover}}) {
            // Coefficients are redesigned only when the cutoff or rate moved.
            if (filter->cutoff != cutoff || filter->sampleRate != rate) {
                filter->cutoff = cutoff;
                filter->sampleRate = rate;
                filter->design();
            }
        }
        // Undoes the quarter, giving the per-pass gain that bandMix needs.
        const float g = 4.0f * lineGain[i];
        lowShelf[i].mixGain = g > 0.0f ? bandMix(g, lowDecayFactor) : 0.0f;
        highShelf[i].mixGain = g > 0.0f ? bandMix(g, highDecayFactor) : 0.0f;
    }
    for (auto [filter, cutoff] :
         {std::pair{&inputLowShelf, lowCrossover}, std::pair{&inputHighShelf, highCrossover}}) {
        filter->cutoff = cutoff;
        filter->sampleRate = rate;
        filter->design();
    }
    // The mix is (1/F)^compensation, e.g. F 2 and compensation 1 give 0.5. A factor of 0 or less
    // leaves the previous mix.
    if (lowDecayFactor > 0.0f)
        inputLowShelf.mixGain = finiteOrZero(powerOf(1.0f / lowDecayFactor, lowInputCompensation));
    if (highDecayFactor > 0.0f)
        inputHighShelf.mixGain = finiteOrZero(powerOf(1.0f / highDecayFactor, highInputCompensation));

    auto depth = [](float semitones, float hz) {
        const float d = (fastPow2(semitones / 12.0f) - 1.0f) / hz;
        // Semitones of 0 or less give 0, and so does NaN, including 0 semitones at 0 Hz. A
        // positive depth at 0 Hz is infinite and takes the cap. Example: 0.1 semitone at 3 Hz
        // gives (1.00579 - 1)/3 ≈ 0.0019 s.
        return d > 0.0f ? std::min(d, kMaxModulationDepth) : 0.0f;
    };
    for (Modulator2& m : modulators) {
        m.depth1 = depth(modSemitones1, modRate1);
        m.update();
        m.depth2 = depth(modSemitones2, modRate2);
        m.update();
        m.rate1 = modRate1;
        m.update();
        m.rate2 = modRate2;
        m.update();
    }
}

// blockPosition is not touched, so the block cycle keeps its phase.
void NewFDN16::reset() {
    std::memset(inputRing, 0, sizeof(inputRing));
    std::memset(lineOutputs, 0, sizeof(lineOutputs));
    std::memset(tappedInputs, 0, sizeof(tappedInputs));
    std::memset(blockOutputs, 0, sizeof(blockOutputs));
    for (EfficientDelayLine& line : lines) line.clear();
    inputLineLeft.clear();
    inputLineRight.clear();
}

void NewFDN16::inputShelves(float& left, float& right) {
    // The conditions match those hoisted in processRun; a factor of 1 or a compensation of 0
    // leaves the input as it is.
    if (lowDecayFactor != 1.0f && lowInputCompensation != 0.0f) {
        left = shelfStep<true>(inputLowShelf, left, inputLowShelf.memories[1]);
        right = shelfStep<true>(inputLowShelf, right, inputLowShelf.memories[2]);
        inputLowShelf.stepDenormalOffset();
    }
    if (highDecayFactor != 1.0f && highInputCompensation != 0.0f) {
        left = shelfStep<false>(inputHighShelf, left, inputHighShelf.memories[1]);
        right = shelfStep<false>(inputHighShelf, right, inputHighShelf.memories[2]);
        inputHighShelf.stepDenormalOffset();
    }
}

void NewFDN16::shapeLineBlock(int32_t i, float* block) {
    // The order is high shelf, low shelf, then modulation, each skipped at its default.
    if (highDecayFactor != 1.0f) shelfBlock<false>(highShelf[i], block);
    if (lowDecayFactor != 1.0f) shelfBlock<true>(lowShelf[i], block);
    if (modSemitones1 > 0.0f || modSemitones2 > 0.0f)
        for (int32_t j = 0; j < kBlock; ++j) block[j] = modulators[i].processLinear(block[j]);
}

namespace {

// The mix 4 (H x H) of the 64 rows of x (x[line][row]) in place, each value then multiplied by its line's
// gain when gains is not null. When outL is not null it gets each row's output pair before the mix.
void mixBlock(float (*x)[NewFDN16::kBlock], const float* gains, float* outL, float* outR) {
    constexpr int32_t n = NewFDN16::kBlock;
    float c[4][n], s[4][n], t[n];
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t e = 0; e < n; ++e) c[k][e] = (x[k][e] + x[4 + k][e]) + (x[8 + k][e] + x[12 + k][e]);
    for (int32_t g = 0; g < 4; ++g)
        for (int32_t e = 0; e < n; ++e)
            s[g][e] = (x[4 * g][e] + x[4 * g + 1][e]) + (x[4 * g + 2][e] + x[4 * g + 3][e]);
    for (int32_t e = 0; e < n; ++e) t[e] = (c[0][e] + c[1][e]) + (c[2][e] + c[3][e]);
    if (outL != nullptr) {
        // This gives left 0.25(c0 - c1 + c2 - c3) and right 0.25(-c0 + c1 + c2 - c3), taken before
        // the in-place mix overwrites x.
        for (int32_t e = 0; e < n; ++e) outL[e] = 0.25f * (t[e] - 2.0f * c[1][e] - 2.0f * c[3][e]);
        for (int32_t e = 0; e < n; ++e) outR[e] = 0.25f * (t[e] - 2.0f * c[0][e] - 2.0f * c[3][e]);
    }
    for (int32_t g = 0; g < 4; ++g) {
        for (int32_t k = 0; k < 4; ++k) {
            float* v = x[4 * g + k];
            const float* sg = s[g];
            const float* ck = c[k];
            if (gains != nullptr) {
                const float gain = gains[4 * g + k];
                for (int32_t e = 0; e < n; ++e)
                    v[e] = (4.0f * v[e] - 2.0f * sg[e] - 2.0f * ck[e] + t[e]) * gain;
            } else {
                for (int32_t e = 0; e < n; ++e) v[e] = 4.0f * v[e] - 2.0f * sg[e] - 2.0f * ck[e] + t[e];
            }
        }
    }
}

} // namespace

void NewFDN16::mixRows(bool gained) {
    mixBlock(lineOutputs, gained ? lineGain : nullptr, blockOutputs[0], blockOutputs[1]);
    recoverIfNotFinite();
}

void NewFDN16::recoverIfNotFinite() {
    // Any value that is not finite in the rows reaches every output of its row as NaN or infinity.
    float probe = 0.0f;
    for (int32_t e = 0; e < kBlock; ++e) probe += (blockOutputs[0][e] + blockOutputs[1][e]) * 0.0f;
    for (int32_t e = 0; e < kBlock; ++e) probe += lineOutputs[0][e] * 0.0f;
    if (probe == 0.0f) return;
    // reset also zeroes blockOutputs, so the next 64 outputs are silence.
    reset();
}

void NewFDN16::directBlock() {
    // The frames of the block, oldest first: the current sample sits at position 63 of the cycle.
    float input[2][kBlock];
    for (int32_t c = 0; c < 2; ++c) {
        // Positions 1 .. 63 hold the earlier frames of the cycle and position 0 the current one,
        // so this rotation puts them oldest first.
        std::memcpy(input[c], inputRing[c] + 1, (kBlock - 1) * sizeof(float));
        input[c][kBlock - 1] = inputRing[c][0];
    }
    float block[kBlock];
    for (int32_t i = 0; i < kLines; ++i) {
        EfficientDelayLine& line = lines[i];
        float* rows = lineOutputs[i];
        // Even lines take the left input, odd lines the right.
        const float* x = input[i & 1];
        // The row holds last block's mixed feedback, so input and feedback enter the line
        // together.
        for (int32_t j = 0; j < kBlock; ++j) block[j] = x[j] + rows[j];
        writeRing(line, line.writeIndex, block, kBlock);
        readRing(line, line.readIndex, rows, kBlock);
        shapeLineBlock(i, rows);
        // Direct mode applies the negated line gain here and mixes without gains; tappedBlock does
        // the reverse.
        const float g = -lineGain[i];
        for (int32_t j = 0; j < kBlock; ++j) rows[j] *= g;
        // Moving both indexes by the block keeps the delay in samples unchanged.
        line.writeIndex += kBlock;
        line.readIndex += kBlock;
    }
    mixRows(false);
}

void NewFDN16::tappedBlock() {
    for (int32_t i = 0; i < kLines; ++i) {
        const EfficientDelayLine& input = (i & 1) == 0 ? inputLineLeft : inputLineRight;
        // The window ends tapOffsets[i] - 1 samples before the newest input sample: never ahead of it.
        readRing(input, input.writeIndex - static_cast<uint32_t>(tapOffsets[i]) - (kBlock - 1),
                 tappedInputs[i], kBlock);
    }
    // The tapped input passes through the same gained mix as the feedback before it joins the
    // rows.
    mixBlock(tappedInputs, lineGain, nullptr, nullptr);
    float block[kBlock];
    for (int32_t i = 0; i < kLines; ++i) {
        EfficientDelayLine& line = lines[i];
        float* rows = lineOutputs[i];
        const float* tapped = tappedInputs[i];
        for (int32_t j = 0; j < kBlock; ++j) block[j] = tapped[j] + rows[j];
        writeRing(line, line.writeIndex, block, kBlock);
        readRing(line, line.readIndex, rows, kBlock);
        shapeLineBlock(i, rows);
        line.writeIndex += kBlock;
        line.readIndex += kBlock;
    }
    mixRows(true);
}

void NewFDN16::processSample(float* outL, float* outR, float inL, float inR) {
    float left = finiteOrZero(inL);
    float right = finiteOrZero(inR);
    inputShelves(left, right);
    const int32_t at = blockPosition & (kBlock - 1);
    inputRing[0][at] = left;
    inputRing[1][at] = right;
    // blockPosition is 64 exactly on the first sample of each cycle; that frame, stored at
    // position 0, is part of the block run now. The first call after construction runs a block on
    // zeros.
    if (blockPosition >= kBlock) {
        directBlock();
        blockPosition = 0;
    }
    *outL = blockOutputs[0][blockPosition];
    *outR = blockOutputs[1][blockPosition];
    ++blockPosition;
}

void NewFDN16::tappedInputProcessSample(float* outL, float* outR, float inL, float inR) {
    float left = finiteOrZero(inL);
    float right = finiteOrZero(inR);
    inputShelves(left, right);
    for (auto [line, x] : {std::pair{&inputLineLeft, left}, std::pair{&inputLineRight, right}}) {
        // Each sample is written through the mask; readIndex moves too, although tappedBlock reads
        // relative to writeIndex.
        line->buffer[line->writeIndex++ & line->mask] = x;
        ++line->readIndex;
    }
    if (blockPosition >= kBlock) {
        tappedBlock();
        blockPosition = 0;
    }
    *outL = blockOutputs[0][blockPosition];
    *outR = blockOutputs[1][blockPosition];
    ++blockPosition;
}

void NewFDN16::processRun(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                          bool tapped) {
    // n ≤ samplesBeforeBlock keeps p + n ≤ 64, which the 64-float locals and the ring copies rely
    // on.
    const int32_t p = blockPosition;
    float left[kBlock], right[kBlock];
    for (int32_t j = 0; j < n; ++j) {
        left[j] = finiteOrZero(inL[j]);
        right[j] = finiteOrZero(inR[j]);
    }
    // The shelf conditions are checked once for the run rather than per sample.
    if ((lowDecayFactor != 1.0f && lowInputCompensation != 0.0f) ||
        (highDecayFactor != 1.0f && highInputCompensation != 0.0f))
        for (int32_t j = 0; j < n; ++j) inputShelves(left[j], right[j]);
    if (tapped) {
        const auto count = static_cast<uint32_t>(n);
        writeRing(inputLineLeft, inputLineLeft.writeIndex, left, count);
        writeRing(inputLineRight, inputLineRight.writeIndex, right, count);
        for (EfficientDelayLine* line : {&inputLineLeft, &inputLineRight}) {
            line->writeIndex += count;
            line->readIndex += count;
        }
    } else {
        // Since p < 64, position p is where processSample would put the frame (p & 63).
        std::memcpy(&inputRing[0][p], left, static_cast<size_t>(n) * sizeof(float));
        std::memcpy(&inputRing[1][p], right, static_cast<size_t>(n) * sizeof(float));
    }
    std::memcpy(outL, &blockOutputs[0][p], static_cast<size_t>(n) * sizeof(float));
    std::memcpy(outR, &blockOutputs[1][p], static_cast<size_t>(n) * sizeof(float));
    // blockPosition stays at most 64, and the next per-sample call at 64 starts the block.
    blockPosition = p + n;
}

} // namespace TESK
