#pragma once

#include <cstdint>

namespace TESK {

// How the frames of a wave image are stored, as far as the zones can play them.
enum class WaveSampleFormat : int32_t {
    none,      // refused: the zone plays silence
    unsigned8, // 8-bit integer PCM, offset binary
    signed16,  // 16-bit integer PCM
    signed24,  // 24-bit integer PCM, three bytes
    signed32,  // 32-bit integer PCM
    float32,   // 32-bit IEEE float
};

// What a RIFF WAVE image says about itself, every offset and size checked against the bytes present.
struct WaveImageInfo {
    bool hasFormat = false; // a "fmt " chunk of at least 16 bytes was found
    int32_t formatTag = 0;  // 1 integer PCM, 3 float; the sub-format's code for an extensible image
    int32_t channels = 0;
    int32_t sampleRate = 0;          // frames per second
    int32_t frameSize = 0;           // the block align, bytes per frame
    int32_t bitsPerSample = 0;       // container bits of one sample
    int32_t secondChannelOffset = 0; // byte offset of the last channel inside a frame; 0 for mono
    WaveSampleFormat sampleFormat = WaveSampleFormat::none;

    bool hasData = false;   // a "data" chunk was found
    int32_t dataOffset = 0; // of the data chunk's contents in the image
    int32_t dataSize = 0;   // clamped to the bytes present and cut to whole frames

    bool hasSampler = false;  // a "smpl" chunk of at least 36 bytes was found
    float sampleNote = -1.0f; // unity note plus pitch fraction; -1 without a sampler chunk
    bool hasLoop = false;     // the sampler chunk holds a loop record inside its bytes
    float loopStart = 0.0f;   // frames
    float loopEnd = 0.0f;     // frames, one past the last frame of the loop, with its fraction

    // A format the zones decode, with a data chunk holding at least one frame.
    bool isPlayable() const { return sampleFormat != WaveSampleFormat::none && hasData && dataSize > 0; }
};

// Reads the chunks of a RIFF WAVE image held in memory (all numbers little-endian). Recordings are
// untrusted files, so every size is checked against the `length` bytes given: chunks are walked from offset
// 12 with their pad byte after odd sizes, the walk stops at the first chunk that does not fit or would not
// move forward, the data size is clamped to the bytes there and cut to whole frames, and the sampler chunk's
// loop count is limited to the records inside the chunk (its last such record is the loop). The last chunk
// of a kind wins. The RIFF and WAVE identifiers and the RIFF size are not examined: writers that stream
// leave the size wrong, and the chunks say all that is needed.
//
// Played: integer PCM of 8, 16, 24 and 32 bits and 32-bit float, mono or with more channels (the last
// channel is the right one), as plain tags 1 and 3 or WAVE_FORMAT_EXTENSIBLE with the PCM or float
// sub-format, and fmt chunks of 16, 18 or 40 bytes. Refused (format none): compressed tags (ADPCM, A-law,
// mu-law and every other), 64-bit float, other bit depths, a block align too small for the channels, a
// sample rate of 0 or below, no channels.
//
// Any thread; no state, no allocation. The image must stay valid during the call only.
class WaveImageReader {
public:
    static WaveImageInfo read(const uint8_t* bytes, int32_t length);

    // Bytes of one sample of the format; 0 for none.
    static int32_t bytesPerSample(WaveSampleFormat format);
};

} // namespace TESK
