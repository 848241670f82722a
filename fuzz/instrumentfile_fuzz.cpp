// Arbitrary bytes as an instrument file handed over in memory: the header, the zone records, each zone's
// wave image and its state blob. libFuzzer's buffer has exactly the bytes given, so the sanitizers see any
// read beyond them. Bytes from no file have no folder, so no path inside them opens a file. What was read
// must write back to a file that reads again into the same recordings, and every zone must play safely:
// whatever settings a file holds, the voices' output stays finite and within their limit.
#include "instrument/SampleDataHolder.h"
#include "instrument/SampleVoice.h"
#include "instrument/SampledInstrument.h"
#include "instrument/SampledInstrumentFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using namespace TESK;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void discard(SampledInstrument* instrument) {
    instrument->retain(true);
    instrument->release(true);
}

// The recordings in list order, as saving would write them.
std::vector<std::vector<uint8_t>> recordings(const SampledInstrument& instrument) {
    std::vector<std::vector<uint8_t>> images;
    for (const SampleDataHolder* zone : instrument.getZones())
        if (zone->waveImageSize > 0)
            images.emplace_back(zone->waveImage.get(), zone->waveImage.get() + zone->waveImageSize);
    return images;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > size_t(std::numeric_limits<int32_t>::max())) return 0;
    const int32_t length = static_cast<int32_t>(size);
    int32_t consumed = -1;
    SampledInstrument* instrument = loadSampledInstrument(data, length, &consumed);
    if (instrument == nullptr) {
        check(consumed == 0);
        return 0;
    }
    check(consumed >= 16 && consumed <= length);

    std::vector<uint8_t> saved;
    check(writeSampledInstrument(instrument, saved));
    int32_t reconsumed = -1;
    SampledInstrument* again = loadSampledInstrument(saved.data(), int32_t(saved.size()), &reconsumed);
    check(again != nullptr && reconsumed == int32_t(saved.size()));
    check(recordings(*again) == recordings(*instrument));
    discard(again);

    // One note on every zone at once, released half way: nothing is read outside the recordings, and each
    // block stays finite and within what four voices may add.
    constexpr int kVoices = 4;
    for (SampleDataHolder* zone : instrument->getZones()) {
        zone->lowKey = 0.0f;
        zone->highKey = 127.0f;
        zone->lowVelocity = 0.0f;
        zone->highVelocity = 127.0f;
    }
    instrument->setPolyphony(kVoices);
    InstrumentMessage note;
    note.type = InstrumentMessage::kNoteOn;
    note.number = data[size - 1] % 128;
    note.value = 100.0f;
    for (size_t i = 0; i < instrument->getZones().size() && i < kVoices; ++i) instrument->pushMessage(note);
    const float limit = kVoices * SampleVoice::kOutputLimit;
    for (int block = 0; block < 4; ++block) {
        if (block == 2) {
            note.type = InstrumentMessage::kNoteOff;
            instrument->pushMessage(note);
        }
        float left[128] = {}, right[128] = {};
        instrument->render(left, right, 128);
        for (int i = 0; i < 128; ++i)
            check(std::fabs(left[i]) <= limit && std::fabs(right[i]) <= limit); // false for NaN too
    }
    discard(instrument);
    return 0;
}
