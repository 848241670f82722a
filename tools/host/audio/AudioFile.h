#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TESK {

// An audio file held as interleaved floats, read and written through libsndfile: the offline host reads
// its input with it (WAV, AIFF, FLAC, Ogg and whatever else the library reads) and writes its output as WAV.
// Integer samples are scaled by 1/32768 (16-bit) or 1/8388608 (24-bit) on the way in and converted back
// exactly on the way out, rounded and clipped, so a file passed through unchanged stays bit for bit the
// same. Any thread; allocates the sample memory; no global state.
class AudioFile {
public:
    enum class Format { pcm16, pcm24, float32 };

    static constexpr int kMaxChannels = 64;
    static constexpr std::uint32_t kMaxSampleRate = 1000000;
    // More samples than this (2 GiB of floats) are refused rather than allocated.
    static constexpr std::uint64_t kMaxSamples = 1ull << 29;

    std::uint32_t sampleRate = 44100; // frames per second, 1..kMaxSampleRate
    int channels = 1;                 // 1..kMaxChannels
    Format format = Format::float32;  // of the file read; what save writes
    std::vector<float> samples;       // interleaved, channels per frame

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }

    // On failure returns false with the reason in error and leaves out alone. The format becomes the
    // nearest of the three: 8- and 16-bit integers pcm16, 24-bit pcm24, everything else float32.
    static bool load(const std::string& path, AudioFile& out, std::string& error);
    // A WAV file in `format`. Integer formats write non-finite samples as 0; float keeps them as they are.
    bool save(const std::string& path, std::string& error) const;
};

} // namespace TESK
