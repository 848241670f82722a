/*
 * Derives bandwidth from q and sizes the zeroed noise buffer by doubling from 1: at 44100 Hz, 4410
 * samples round up to 8192, mask 8191.
 */
#include "dsp/blocks/AddNoiseProcessor.h"

namespace TESK {

AddNoiseProcessor::AddNoiseProcessor(void* ownerObject) : owner(ownerObject) {
    bandwidth = static_cast<float>(qToBandwidth(q));
    noiseBufferSize = 1;
    while (noiseBufferSize < 0.1 * sampleRate) noiseBufferSize <<= 1;
    noiseBufferMask = noiseBufferSize - 1;
    noiseBuffer.assign(noiseBufferSize, 0.0f);
}

} // namespace TESK
