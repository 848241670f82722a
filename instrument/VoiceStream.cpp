/*
 * Keeps the voice and the zone alive while the link lives: the constructor retains each non-null
 * one, and the destructor releases them and any buffer stored later.
 */
#include "instrument/VoiceStream.h"

#include "instrument/SampleDataHolder.h"
#include "instrument/SampleVoice.h"

namespace TESK {

VoiceStream::VoiceStream(SampleVoice* voice, SampleDataHolder* zone) : voice(voice), zone(zone) {
    if (voice != nullptr) voice->retain(true);
    if (zone != nullptr) zone->retain(true);
}

VoiceStream::~VoiceStream() {
    if (voice != nullptr) voice->release(true);
    if (buffer != nullptr) buffer->release(true);
    if (zone != nullptr) zone->release(true);
}

} // namespace TESK
