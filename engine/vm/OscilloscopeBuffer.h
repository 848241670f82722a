#pragma once

#include <cstdint>

namespace TESK {

// The oscilloscope capture of a script-built plug-in: four channels (dry input left and right, output left
// and right) written one sample at a time by the audio thread. It waits for a trigger (a sample after a
// first-channel sample at or below 0, or a long wait), captures 1024 samples and publishes them to
// `display` with the next sample; then it re-arms when the louder input channel comes near the held peak.
//
// Audio thread writes; the oscilloscope view reads `display` on the GUI thread without a lock and may show
// a frame that is being replaced. No allocation; about 32 KB.
class OscilloscopeBuffer {
public:
    static constexpr int32_t kChannels = 4;
    static constexpr int32_t kLength = 1024;
    // Samples after which an armed buffer triggers, and a waiting one re-arms, whatever the signal.
    static constexpr int32_t kLongWait = 4096;

    virtual ~OscilloscopeBuffer() = default;

    // One sample of the four channels.
    void write(float a, float b, float c, float d);
    // Zeroes capture and display and marks them cleared (the window closed).
    void clear();

    bool armed = false;
    float peak = 0.0f;     // peak of the louder input channel, for the re-arm test
    float previous = 0.0f; // the first channel's previous sample
    int32_t count = 0;     // samples since the last trigger
    float capture[kChannels][kLength] = {};
    bool cleared = true;
    float display[kChannels][kLength] = {};
};

} // namespace TESK
