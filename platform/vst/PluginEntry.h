#pragma once

#include "platform/vst/VstAbi.h"

namespace TESK {

class AudioEffect;

// The module's entry point. A module defines the one exported symbol itself, so that static linking keeps
// it and the linker hides everything else (link with -Wl,--exclude-libs,ALL and hidden visibility):
//
//   TESK_VST_EXPORT AEffect* VSTPluginMain(AudioMasterCallback audioMaster) {
//       return startEffectInstance(audioMaster, createMyEffect);
//   }
#define TESK_VST_EXPORT extern "C" __attribute__((visibility("default")))

// Makes one plug-in object for a host. The factory returns a new object or null.
using EffectFactory = AudioEffect* (*)(AudioMasterCallback audioMaster);

// Asks the host for its version; a host without a callback or answering 0 gets no plug-in. Otherwise runs
// the factory and answers the new object's record, or null when the factory gave none or threw (nothing
// thrown reaches the host). Called on the host's thread; allocates what the factory allocates.
AEffect* startEffectInstance(AudioMasterCallback audioMaster, EffectFactory create);

} // namespace TESK
