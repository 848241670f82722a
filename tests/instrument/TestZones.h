#pragma once

#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"
#include "tests/instrument/WavBuilder.h"

#include <cmath>
#include <vector>

namespace TESK {

// A zone on the heap, as the instrument keeps them: retained by whoever adds it.
inline SampleDataHolder* newZone(const std::vector<uint8_t>& image) {
    SampleDataHolder* zone = new SampleDataHolder();
    zone->setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex, image.data(),
                           int32_t(image.size()), true);
    zone->lowKey = 0.0f;
    zone->highKey = 127.0f;
    return zone;
}

// Mono 16-bit, 44100 Hz, unity note 60: `periods` periods of a sine of `period` frames, looped whole.
inline std::vector<uint8_t> loopedSineImage(int period, int periods, double amplitude = 16000.0) {
    std::vector<int16_t> samples;
    for (int i = 0; i < period * periods; ++i)
        samples.push_back(int16_t(std::lrint(amplitude * std::sin(2.0 * M_PI * i / period))));
    return WavBuilder()
        .fmt(1, 1, 44100, 2, 16)
        .smpl(60, 0, {{0, period * periods - 1, 0}})
        .data(WavBuilder::pcm16(samples))
        .build();
}

// Mono 16-bit constant 0.5, looped whole: the output follows the envelope.
inline std::vector<uint8_t> loopedConstantImage(int frames = 1000) {
    return WavBuilder()
        .fmt(1, 1, 44100, 2, 16)
        .smpl(60, 0, {{0, frames - 1, 0}})
        .data(WavBuilder::pcm16(std::vector<int16_t>(size_t(frames), 16384)))
        .build();
}

inline InstrumentMessage noteOn(int key, float velocity, int channel = 0, int port = 0) {
    InstrumentMessage m;
    m.type = InstrumentMessage::kNoteOn;
    m.number = key;
    m.value = velocity;
    m.channel = channel;
    m.port = port;
    return m;
}

inline InstrumentMessage noteOff(int key, int channel = 0) {
    InstrumentMessage m;
    m.type = InstrumentMessage::kNoteOff;
    m.number = key;
    m.channel = channel;
    return m;
}

inline InstrumentMessage controller(int number) {
    InstrumentMessage m;
    m.type = InstrumentMessage::kController;
    m.number = number;
    m.value = 0.0f;
    return m;
}

// Renders `frames` frames in blocks of `block`, appending the left channel to `out`.
inline void renderInto(SampledInstrument& instrument, std::vector<float>& out, int frames, int block = 64) {
    const size_t size = static_cast<size_t>(block);
    std::vector<float> left(size), right(size);
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        instrument.render(left.data(), right.data(), n);
        out.insert(out.end(), left.begin(), left.begin() + n);
    }
}

// Frequency from the upward zero crossings between `from` and the end, each crossing placed by linear
// interpolation: an estimate independent of how the voice resamples.
inline double measuredFrequency(const std::vector<float>& x, size_t from, double rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

} // namespace TESK
