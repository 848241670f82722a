// A module whose entry answers a record without the interface's magic number: the host must refuse it
// without calling anything in it.

#include "platform/vst/PluginEntry.h"

namespace {
TESK::AEffect notAnEffect{};
} // namespace

TESK_VST_EXPORT TESK::AEffect* VSTPluginMain(TESK::AudioMasterCallback) {
    return &notAnEffect;
}
