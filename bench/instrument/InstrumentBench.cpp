#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"
#include "tests/instrument/WavBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Cost of the sampled instrument's voices, rendered in 256-frame blocks. "perVoiceSample" is the time one
// voice takes for one stereo output sample.

namespace {

constexpr int kBlock = 256;

// Two seconds of a looped 16-bit recording at 44100 Hz, mono or stereo, unity note 60.
std::vector<uint8_t> recording(int channels) {
    std::vector<uint8_t> data;
    const int frames = 88200;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            TESK::WavBuilder::put16(data, uint16_t(int16_t(12000.0 * std::sin(0.05 * i + c))));
    return TESK::WavBuilder()
        .fmt(1, uint16_t(channels), 44100, uint16_t(2 * channels), 16)
        .smpl(60, 0, {{1000, frames - 1, 0}})
        .data(data)
        .build();
}

// Holds `voices` notes of one zone for the benchmark's whole run.
void renderVoices(benchmark::State& state, int channels, bool bypass, int voices) {
    const std::vector<uint8_t> image = recording(channels);
    TESK::SampleDataHolder* zone = new TESK::SampleDataHolder();
    zone->setParameterData(TESK::SampleDataHolder::kDataKind, TESK::SampleDataHolder::kWaveDataIndex,
                           image.data(), int32_t(image.size()), true);
    zone->lowKey = 0.0f;
    zone->highKey = 127.0f;
    zone->bypassBdf = bypass ? 1.0f : 0.0f;
    zone->envelope.decayTime = 1000.0f; // a sustained chord
    TESK::SampledInstrument instrument(voices);
    instrument.addZone(zone);
    for (int v = 0; v < voices; ++v) {
        TESK::InstrumentMessage note;
        note.type = TESK::InstrumentMessage::kNoteOn;
        note.number = 30 + v % 64;
        note.channel = v / 64;
        note.value = 100.0f;
        instrument.pushMessage(note);
    }
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        instrument.render(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * voices);
    state.counters["perVoiceSample"] = benchmark::Counter(
        double(kBlock) * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Mono zone through the band filter (the filter's mono path).
void BM_SampleVoice_monoFiltered(benchmark::State& state) {
    renderVoices(state, 1, false, 1);
}
// Stereo zone through the band filter.
void BM_SampleVoice_stereoFiltered(benchmark::State& state) {
    renderVoices(state, 2, false, 1);
}
// Stereo zone with the filter bypassed (velocity gain only).
void BM_SampleVoice_stereoBypassed(benchmark::State& state) {
    renderVoices(state, 2, true, 1);
}
// A 64-voice chord on a stereo zone through the filter.
void BM_SampledInstrument_chord64(benchmark::State& state) {
    renderVoices(state, 2, false, 64);
}

} // namespace

BENCHMARK(BM_SampleVoice_monoFiltered);
BENCHMARK(BM_SampleVoice_stereoFiltered);
BENCHMARK(BM_SampleVoice_stereoBypassed);
BENCHMARK(BM_SampledInstrument_chord64);
