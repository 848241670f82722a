/*
 * Moves audio between files and the interleaved-float AudioFile through libsndfile. load opens a
 * file and refuses channel counts, rates and lengths outside the class limits. It then reads every
 * frame as float into a fresh object and moves that into out only on success. save writes WAV in
 * the chosen format, leaving float output to the library but converting integers itself with
 * toInteger and a shift into 32-bit integers. The SoundFile handle closes the library's file on
 * every early return.
 */
#include "tools/host/audio/AudioFile.h"

#include <sndfile.h>

#include <cmath>
#include <memory>

namespace TESK {

namespace {

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, FileCloser>;

AudioFile::Format formatOf(int sndfileFormat) {
    // Only the subformat bits decide: 8-bit files widen to pcm16, since save writes no 8-bit
    // format, and every other encoding, compressed ones included, becomes float32.
    switch (sndfileFormat & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
            return AudioFile::Format::pcm16;
        case SF_FORMAT_PCM_24:
            return AudioFile::Format::pcm24;
        default:
            return AudioFile::Format::float32;
    }
}

// A float sample as an integer of the given full scale, rounded and clipped; 0 for NaN and infinities.
std::int32_t toInteger(float sample, double fullScale) {
    if (!std::isfinite(sample)) return 0;
    const double scaled = std::nearbyint(static_cast<double>(sample) * fullScale);
    // Worked at 16 bits: 1.0 scales to 32768 and is clipped to 32767, -1.0 stays -32768, and 0.5
    // gives 16384; the top stops one short of fullScale while the bottom reaches it.
    if (scaled >= fullScale - 1.0) return static_cast<std::int32_t>(fullScale - 1.0);
    if (scaled <= -fullScale) return static_cast<std::int32_t>(-fullScale);
    return static_cast<std::int32_t>(scaled);
}

} // namespace

bool AudioFile::load(const std::string& path, AudioFile& out, std::string& error) {
    SF_INFO info{};
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // When the open fails there is no handle, so the library's reason for the last failed open
        // is fetched with a null file.
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels) {
        error = path + " has " + std::to_string(info.channels) + " channels; at most " +
                std::to_string(kMaxChannels) + " are read";
        return false;
    }
    if (info.samplerate < 1 || static_cast<std::uint32_t>(info.samplerate) > kMaxSampleRate) {
        error = path + " claims a sample rate of " + std::to_string(info.samplerate) + " Hz";
        return false;
    }
    // Multiplied in 64 bits so a huge frame count cannot wrap before the comparison; 2 channels of
    // 300 million frames make 600 million samples, over the 2^29 limit.
    if (info.frames < 0 ||
        static_cast<std::uint64_t>(info.frames) * static_cast<std::uint64_t>(info.channels) > kMaxSamples) {
        error = path + " is too long to be held in memory";
        return false;
    }
    AudioFile loaded;
    loaded.sampleRate = static_cast<std::uint32_t>(info.samplerate);
    loaded.channels = info.channels;
    loaded.format = formatOf(info.format);
    // Sized from the header's frame count; zero frames leaves it empty and the read is skipped,
    // giving an empty file with got as 0.
    loaded.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    // Integers arrive scaled by 1/32768 (or 1/2^31 before a 24-bit value's low byte), exactly.
    const sf_count_t got =
        loaded.samples.empty() ? 0 : sf_readf_float(file.get(), loaded.samples.data(), info.frames);
    // A negative count, or a short read with a library error, fails; a short read without an error
    // is accepted and trimmed below.
    if (got < 0 || (got != info.frames && sf_error(file.get()) != SF_ERR_NO_ERROR)) {
        error = "cannot read " + path + ": " + sf_strerror(file.get());
        return false;
    }
    // A file that ends early keeps the frames it has.
    loaded.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
    // out changes only here, after every check has passed.
    out = std::move(loaded);
    return true;
}

bool AudioFile::save(const std::string& path, std::string& error) const {
    // Checked again here because the fields are public, and render or any caller can set them to
    // anything.
    if (channels < 1 || channels > kMaxChannels || sampleRate < 1 || sampleRate > kMaxSampleRate) {
        error = "cannot write " + path + ": " + std::to_string(channels) + " channel(s) at " +
                std::to_string(sampleRate) + " Hz";
        return false;
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (format == Format::pcm16   ? SF_FORMAT_PCM_16
                                   : format == Format::pcm24 ? SF_FORMAT_PCM_24
                                                             : SF_FORMAT_FLOAT);
    SoundFile file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto frameCount = static_cast<sf_count_t>(frames());
    sf_count_t written = 0;
    if (format == Format::float32) {
        // Floats are written as they are, NaN and infinities included.
        written = sf_writef_float(file.get(), samples.data(), frameCount);
    } else {
        // Our own conversion: the library's scales differ between reading and writing, which would change
        // the loudest samples of a file passed through unchanged.
        const double fullScale = format == Format::pcm16 ? 32768.0 : 8388608.0;
        const int shift = format == Format::pcm16 ? 16 : 8; // into the 32-bit integers the library takes
        std::vector<int> integers(samples.size());
        // Through uint32 so negative values shift without sign trouble: -1 at 16 bits becomes
        // 0xFFFF0000, that is -65536, the same sample at full 32-bit scale.
        for (std::size_t i = 0; i < samples.size(); ++i)
            integers[i] =
                static_cast<int>(static_cast<std::uint32_t>(toInteger(samples[i], fullScale)) << shift);
        written = sf_writef_int(file.get(), integers.data(), frameCount);
    }
    if (written != frameCount) {
        error = "cannot write " + path + ": " + sf_strerror(file.get());
        return false;
    }
    // Released from the guard so the close result can be checked; the file is closed once either
    // way.
    if (sf_close(file.release()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace TESK
