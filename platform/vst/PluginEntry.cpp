/*
 * Runs the module entry's checks: a host must give a callback and report a nonzero version before
 * the factory runs, and no exception reaches the host.
 */
#include "platform/vst/PluginEntry.h"

#include "platform/vst/AudioEffect.h"

namespace TESK {

AEffect* startEffectInstance(AudioMasterCallback audioMaster, EffectFactory create) {
    if (!audioMaster || !create) return nullptr;
    if (audioMaster(nullptr, HostOpcode::version, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = nullptr;
    try {
        effect = create(audioMaster);
    } catch (...) {
        return nullptr;
    }
    return effect ? effect->getAeffect() : nullptr;
}

} // namespace TESK
