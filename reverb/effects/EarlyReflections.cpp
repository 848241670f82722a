/*
 * Early reflections are built from two pairs of tapped delay lines, one line per side in each
 * pair. write stores each input sample in all four lines and returns the signed sum of the first
 * pair's taps as the network feed. addReflections adds a decaying signed sum of the second pair's
 * taps to the caller's samples. The tap tables are in multiples of 4 or 8 samples at 44.1 kHz;
 * setSampleRate converts them to whole samples at the current rate and sizes the lines. The
 * constructor sets 44.1 kHz, so the effect is usable immediately.
 */
#include "reverb/effects/EarlyReflections.h"

#include "engine/script/FastMath.h"

namespace TESK {

namespace {

// Tap positions of the first pair in units of 4 samples at 44.1 kHz, and their signs.
constexpr int32_t kTableL1[EarlyReflections::kNetworkTaps] = {
    24,   35,   62,   107,  145,  151,  190,  208,  246,  290,  293,  342,  354,  395,  417,  459,
    468,  500,  528,  573,  599,  628,  643,  690,  697,  737,  782,  796,  823,  866,  888,  916,
    956,  978,  1005, 1034, 1048, 1099, 1122, 1141, 1162, 1209, 1227, 1252, 1298, 1313, 1340, 1391,
    1402, 1447, 1460, 1484, 1529, 1541, 1582, 1620, 1652, 1676, 1698, 1721, 1756, 1793, 1806, 1841};
constexpr int32_t kTableR1[EarlyReflections::kNetworkTaps] = {
    26,   40,   60,   105,  123,  167,  187,  209,  243,  265,  317,  322,  349,  387,  412,  437,
    477,  504,  530,  571,  589,  626,  653,  683,  725,  741,  776,  801,  826,  866,  891,  901,
    943,  975,  1007, 1033, 1061, 1094, 1120, 1141, 1185, 1203, 1240, 1261, 1289, 1317, 1335, 1371,
    1408, 1448, 1469, 1502, 1515, 1541, 1586, 1598, 1643, 1655, 1695, 1736, 1763, 1770, 1811, 1845};
constexpr const char* kSignsL1 = "--+-++-++-++-+--++-++++-++--+++++-+-----+-+---+++-+------++----+";
constexpr const char* kSignsR1 = "++---++++--++++++++++-+-+-+---++-+++--+-+--++++++---++----+-+-+-";

// Tap positions of the second pair in units of 8 samples at 44.1 kHz, and their signs.
constexpr int32_t kTableL2[EarlyReflections::kOutputTaps] = {
    7,   40,  59,  99,  132, 150, 188, 215, 260, 262, 292, 330, 374, 390, 413, 444,
    487, 511, 545, 580, 588, 632, 644, 688, 705, 752, 777, 790, 839, 865, 878, 914};
constexpr int32_t kTableR2[EarlyReflections::kOutputTaps] = {
    6,   51,  68,  110, 124, 158, 175, 207, 236, 269, 296, 335, 352, 397, 415, 450,
    482, 521, 540, 552, 609, 610, 658, 678, 705, 735, 764, 806, 818, 854, 888, 907};
constexpr const char* kSignsL2 = "+++++--+-+---++---+-----+-+-++-+";
constexpr const char* kSignsR2 = "--+-+--++-+--+--+-+-+--+-++--++-";

// Line lengths in seconds: room for the last tap of each pair.
constexpr float kNetworkLineSeconds = 0.34533334f;
constexpr float kOutputLineSeconds = 0.3413333f;

// Reads exactly N characters. '-' gives -1 and any other character gives +1, so text must hold at
// least N characters.
template <int32_t N> void readSigns(const char* text, float (&signs)[N]) {
    for (int32_t k = 0; k < N; ++k) signs[k] = text[k] == '-' ? -1.0f : 1.0f;
}

// The counters run freely as unsigned values. Readers subtract a tap from the newest index, which
// wraps modulo 2^32, and mask the result into the buffer.
inline uint32_t writeSample(EfficientDelayLine& line, float x) {
    const uint32_t newest = line.writeIndex;
    line.buffer[newest & line.mask] = x;
    ++line.writeIndex;
    ++line.readIndex;
    return newest;
}

// The signed sum of n taps behind the newest sample of line.
template <int32_t N>
float tapSum(const EfficientDelayLine& line, const int32_t (&taps)[N], const float (&signs)[N]) {
    // writeIndex has already been advanced, so newest is the sample just written. A tap of 24
    // reads the sample 24 writes back.
    const uint32_t newest = line.writeIndex - 1u;
    float sum = 0.0f;
    for (int32_t k = 0; k < N; ++k)
        sum += signs[k] * line.buffer[(newest - static_cast<uint32_t>(taps[k])) & line.mask];
    return sum;
}

} // namespace

EarlyReflections::EarlyReflections() {
    readSigns(kSignsL1, signL1);
    readSigns(kSignsR1, signR1);
    readSigns(kSignsL2, signL2);
    readSigns(kSignsR2, signR2);
    setSampleRate(44100);
}

void EarlyReflections::setSampleRate(int32_t rate) {
    // A non-positive rate keeps the earlier taps and line sizes.
    if (rate <= 0) return;
    const auto r = static_cast<float>(rate);
    for (EfficientDelayLine* line : {&lineL2, &lineR2}) {
        line->sampleRate = r;
        line->delayTime = kOutputLineSeconds;
        line->resize();
    }
    for (int32_t k = 0; k < kOutputTaps; ++k) {
        // 0.00018140589 is 8 / 44100.
        tapsL2[k] = static_cast<int32_t>(r * 0.00018140589f * static_cast<float>(kTableL2[k]));
        tapsR2[k] = static_cast<int32_t>(r * 0.00018140589f * static_cast<float>(kTableR2[k]));
        // The gain depends only on the tap index: tap 32 gets about 10^-0.75, roughly 0.178
        // (fastPow2 is approximate).
        tapGain[k] = fastPow2(static_cast<float>(k) * -0.07785769f); // 10^(-3k / 128)
    }
    for (EfficientDelayLine* line : {&lineL1, &lineR1}) {
        line->sampleRate = r;
        line->delayTime = kNetworkLineSeconds;
        line->resize();
    }
    for (int32_t k = 0; k < kNetworkTaps; ++k) {
        // 9.0702946e-5 is 4 / 44100.
        tapsL1[k] = static_cast<int32_t>((static_cast<float>(kTableL1[k]) * 9.0702946e-5f + 0.004f) * r);
        tapsR1[k] = static_cast<int32_t>((static_cast<float>(kTableR1[k]) * 9.0702946e-5f + 0.004f) * r);
    }
}

// Call write before addReflections within a sample: both read relative to the newest write.
// Calling addReflections first would read one sample late.
void EarlyReflections::write(float left, float right, float& networkL, float& networkR) {
    writeSample(lineL2, left);
    writeSample(lineL1, left);
    writeSample(lineR2, right);
    writeSample(lineR1, right);
    networkL = tapSum(lineL1, tapsL1, signL1);
    networkR = tapSum(lineR1, tapsR1, signR1);
}

// The result is added to left and right rather than stored, so the caller passes in the signal the
// reflections join.
void EarlyReflections::addReflections(float& left, float& right) const {
    for (int32_t side = 0; side < 2; ++side) {
        const EfficientDelayLine& line = side == 0 ? lineL2 : lineR2;
        const int32_t* taps = side == 0 ? tapsL2 : tapsR2;
        const float* signs = side == 0 ? signL2 : signR2;
        const uint32_t newest = line.writeIndex - 1u;
        // Tap 0 keeps its sign but takes no gain.
        float sum = signs[0] * line.buffer[(newest - static_cast<uint32_t>(taps[0])) & line.mask];
        for (int32_t k = 1; k < kOutputTaps; ++k)
            sum += signs[k] * tapGain[k] * line.buffer[(newest - static_cast<uint32_t>(taps[k])) & line.mask];
        (side == 0 ? left : right) += kOutputGain * sum;
    }
}

// Only the stored samples are cleared; tap positions, signs and gains stay as setSampleRate left
// them.
void EarlyReflections::clear() {
    lineL1.clear();
    lineR1.clear();
    lineL2.clear();
    lineR2.clear();
}

} // namespace TESK
