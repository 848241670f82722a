#pragma once

#include "dsp/blocks/SimpleDelayLine.h"
#include "reverb/cores/FDNBase.h"

#include <cstdint>

// The classic network cores of fixed line counts: FDNBase with their own default line lengths (samples at
// 44.1 kHz, set after the base construction, gains then recomputed for them). They only make sense
// together, so they share this file.
namespace TESK {

class FDN4 : public FDNBase {
public:
    FDN4();
};

class FDN8 : public FDNBase {
public:
    FDN8();
};

class FDN12 : public FDNBase {
public:
    FDN12();
};

// Also holds two further lines (556 and 441 samples at 44.1 kHz), a value of 0.01, a counter its clear
// resets and 32 floats of state, for a step that would use them.
class FDN16 : public FDNBase {
public:
    FDN16();
    // Resets the counter, then the base clear.
    void clear() override;

    SimpleDelayLine extraLines[2];
    float extraValue = 0.01f;
    int32_t counter = 0;
    float state[32] = {};
};

} // namespace TESK
