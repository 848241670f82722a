// The entry point of the loadable plug-in module, and its only exported symbol. Everything else in the
// module is hidden (hidden visibility, -Wl,--exclude-libs,ALL), so two copies of the engine loaded into one
// host never share, or fight over, their process-wide state.
#include "engine/instance/ModuleStartup.h"
#include "platform/vst/AudioEffect.h"
#include "platform/vst/PluginEntry.h"

namespace {

TESK::AudioEffect* createInstance(TESK::AudioMasterCallback audioMaster) {
    return TESK::createEffectInstance(audioMaster);
}

// Runs when the host unloads the module, or at the end of the process.
__attribute__((destructor)) void onModuleUnload() {
    TESK::unloadModule();
}

} // namespace

TESK_VST_EXPORT TESK::AEffect* VSTPluginMain(TESK::AudioMasterCallback audioMaster) {
    return TESK::startEffectInstance(audioMaster, &createInstance);
}
