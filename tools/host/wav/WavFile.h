#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// A mono or stereo RIFF/WAVE file of 16-bit integer or 32-bit float samples, held as interleaved floats
// (16-bit samples scaled by 1/32768). The offline host reads its input and writes its output with it.
// Files are outside input: every size and count in them is checked against the bytes actually there, and
// a file that does not hold what it says is refused with a reason. Any thread; allocates the sample
// memory; no global state.
class WavFile {
public:
    enum class Format { pcm16, float32 };

    // Largest file load() reads, and largest data serialize() writes (the RIFF size field is 32 bits).
    static constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFull;

    std::uint32_t sampleRate = 44100; // frames per second, 1..1000000
    int channels = 1;                 // 1 or 2
    Format format = Format::float32;
    std::vector<float> samples; // interleaved, channels per frame

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }

    // Reads a file image of size bytes. Chunks other than "fmt " and "data" are skipped; a trailing
    // partial frame is dropped. On failure returns false with the reason in error and leaves out alone.
    static bool parse(const std::uint8_t* bytes, std::size_t size, WavFile& out, std::string& error);
    // The file image: "fmt " (18 bytes and a "fact" chunk for float) and "data". 16-bit output rounds, clips
    // to the integer range and writes non-finite samples as 0. False when the file would pass the RIFF limit.
    bool serialize(std::vector<std::uint8_t>& image, std::string& error) const;

    static bool load(const std::string& path, WavFile& out, std::string& error);
    bool save(const std::string& path, std::string& error) const;
};

} // namespace TESK
