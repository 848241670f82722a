#pragma once

#include "core/widget/RetainReleaseObject.h"

namespace TESK {

class SampleDataHolder;
class SampleVoice;

// The link between a voice and the zone it plays from a stream, with the stream's buffer object: each
// retained while the link lives. Only zones marked streamed get one, and nothing marks a zone so yet; the
// instrument keeps its links under critical section 9. Any thread that holds section 9.
class VoiceStream : public RetainReleaseObject {
public:
    VoiceStream(SampleVoice* voice, SampleDataHolder* zone);
    ~VoiceStream() override;

    SampleVoice* voice;
    RetainReleaseObject* buffer = nullptr;
    SampleDataHolder* zone;
};

} // namespace TESK
