// The offline host's WAV reader on arbitrary bytes: it must refuse or read, never read outside the input,
// and whatever it reads must write and read back unchanged in size.

#include "tools/host/wav/WavFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TESK::WavFile wav;
    std::string error;
    if (!TESK::WavFile::parse(data, size, wav, error)) return 0;
    std::vector<std::uint8_t> image;
    if (!wav.serialize(image, error)) std::abort();
    TESK::WavFile back;
    if (!TESK::WavFile::parse(image.data(), image.size(), back, error) || back.frames() != wav.frames() ||
        back.channels != wav.channels || back.sampleRate != wav.sampleRate)
        std::abort();
    return 0;
}
