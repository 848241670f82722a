/*
 * Captures four channels for the oscilloscope with a trigger. An armed buffer triggers on the
 * sample after a first-channel sample at or below 0, or after kLongWait samples. It then fills
 * indices 0 to 1023 and copies them to display on the 1025th sample. It re-arms when the louder
 * input sample exceeds 0.707 of the held peak or the wait runs long.
 */
#include "engine/vm/OscilloscopeBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace TESK {

namespace {

// 0.707, as the float the re-arm test has always compared with.
const float kRearmRatio = std::bit_cast<float>(0x3F34FDF4u);

} // namespace

void OscilloscopeBuffer::write(float a, float b, float c, float d) {
    cleared = false;
    const float m = std::max(a, b);
    if (armed) {
        // A trigger restarts the count at 0 and stores this sample at index 0. The following
        // samples fill indices 1 to 1023.
        if (previous <= 0.0f || count > kLongWait) {
            count = 0;
            armed = false;
            previous = a;
            peak = std::max(peak, m);
            capture[0][0] = a;
            capture[1][0] = b;
            capture[2][0] = c;
            capture[3][0] = d;
            return;
        }
        ++count;
        previous = a;
    } else {
        const int32_t old = count;
        count = old + 1;
        previous = a;
        if (old >= kLength) {
            // old equals kLength exactly once per capture, on the sample after the last stored
            // one, so display is copied once per trigger.
            if (old == kLength) std::memcpy(display, capture, sizeof display);
            if (m > kRearmRatio * peak || old > kLongWait - 1) {
                armed = true;
                peak = m;
            } else {
                peak = std::max(peak, m);
            }
            return;
        }
    }
    peak = std::max(peak, m);
    if (count < kLength) {
        capture[0][count] = a;
        capture[1][count] = b;
        capture[2][count] = c;
        capture[3][count] = d;
    }
}

void OscilloscopeBuffer::clear() {
    std::memset(capture, 0, sizeof capture);
    std::memset(display, 0, sizeof display);
    cleared = true;
}

} // namespace TESK
