// Arbitrary bytes as a dropped-in recording: the RIFF WAVE reader, then a zone that loads them and reads
// frames anywhere a voice could ask for one (inside the data, around the loop, far past its end and before
// its start), then a note on that zone played through an instrument. libFuzzer's buffer has exactly the
// bytes given, so the sanitizers see any read beyond them; the zone's own copy is checked the same way by
// its heap bounds.
#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"
#include "instrument/WaveImageReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace TESK;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkFrame(const SampleDataHolder::Frame& f) {
    // Integer samples decode into [-1, 1]; float samples are played as stored, but never NaN.
    check(f.left == f.left && f.right == f.right);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > size_t(std::numeric_limits<int32_t>::max())) return 0;
    const int32_t length = static_cast<int32_t>(size);
    const WaveImageInfo info = WaveImageReader::read(data, length);
    if (info.hasData) {
        check(info.dataOffset >= 0 && info.dataSize >= 0);
        check(int64_t(info.dataOffset) + info.dataSize <= length);
    }
    if (info.sampleFormat != WaveSampleFormat::none)
        check(info.secondChannelOffset + WaveImageReader::bytesPerSample(info.sampleFormat) <=
              info.frameSize);

    SampleDataHolder* zone = new SampleDataHolder();
    zone->setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex, data, length, true);
    check(zone->waveImageSize == uint32_t(size));
    check(size == 0 || std::memcmp(zone->waveImage.get(), data, size) == 0); // the image stays as given
    const int64_t frames = zone->frameCount();
    const int64_t start = zone->loopStartFrame();
    const int64_t end = zone->loopEndFrame();
    const int64_t probes[] = {-3,
                              -1,
                              0,
                              1,
                              frames - 3,
                              frames - 2,
                              frames - 1,
                              frames,
                              frames + 5,
                              start - 1,
                              start,
                              end - 2,
                              end - 1,
                              end,
                              end + 5,
                              int64_t(1) << 40,
                              std::numeric_limits<int64_t>::max() / 4};
    for (int64_t n : probes) {
        checkFrame(zone->readFrame(n, n + 1, 0.5f));
        checkFrame(zone->readFrameMono(n, n + 1, 0.25f));
    }
    for (int64_t n = 0; n < frames && n < 64; ++n) checkFrame(zone->readFrame(n, n + 1, 0.0f));
    zone->computeLoopSpeed(false);

    // A note with a key and velocity from the input, released half way; the output must stay finite and
    // the voice must not outlive a long release.
    zone->lowKey = 0.0f;
    zone->highKey = 127.0f;
    zone->bypassBdf = size > 0 && (data[size - 1] & 1) ? 1.0f : 0.0f;
    SampledInstrument instrument(2);
    instrument.addZone(zone);
    InstrumentMessage note;
    note.type = InstrumentMessage::kNoteOn;
    note.number = size > 1 ? data[size - 2] % 128 : 60;
    note.value = size > 2 ? float(data[size - 3] % 128) : 100.0f;
    instrument.pushMessage(note);
    float left[256] = {}, right[256] = {};
    for (int block = 0; block < 8; ++block) {
        if (block == 4) {
            note.type = InstrumentMessage::kNoteOff;
            instrument.pushMessage(note);
        }
        instrument.render(left, right, 256);
    }
    for (int i = 0; i < 256; ++i) check(std::isfinite(left[i]) && std::isfinite(right[i]));
    return 0;
}
