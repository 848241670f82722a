#pragma once

#include "platform/vst/VstAbi.h"

namespace TESK {

class AudioEffect;
class GraphicsAPI;
class OSApi;

// How start-up makes the two process-wide layers when they are missing. The module uses MacOS and the
// headless graphics layer (the GraphicsAPI base: it needs no display, and its window operations show
// nothing), or the software backend (BufferedGraphicsMac64) when the environment variable
// kGraphicsVariable is kSoftwareGraphics; tests put in their own, including ones that fail.
struct StartupLayerFactories {
    OSApi* (*createOS)();
    GraphicsAPI* (*createGraphics)();
};
StartupLayerFactories defaultStartupLayers();

// Makes one plug-in instance for a host: the host adapter (a GenericVSTSynth) around an engine built from
// the first ".tvm" script of the bundle's resource folder, or null when there is no plug-in to give (a host
// answering version 0, a layer that cannot be made, no script or one that cannot be read, a std::exception
// on the way).
//
// A missing OS layer and a missing graphics layer are each made here, and the first instance after they
// were made sets the frame rate to 60 and loads "Fonts.dat". No instance is ever built without both. While
// it works, start-up holds its own reference to both layers, so whatever way it ends, a layer it made and
// nobody else kept is destroyed again, and the next call starts clean.
//
// The host's instantiation thread; the host serialises instance creation (the layer pointers are not
// guarded). Allocates the engine, its script and the adapter.
AudioEffect* createEffectInstance(AudioMasterCallback audioMaster);
AudioEffect* createEffectInstance(AudioMasterCallback audioMaster, const StartupLayerFactories& layers);

// The module's termination (run when the host unloads it or the process ends): the exit hook, then the log
// file is closed.
void unloadModule();

} // namespace TESK
