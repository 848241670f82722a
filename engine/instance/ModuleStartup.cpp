#include "engine/instance/ModuleStartup.h"

#include "core/os/Log.h"
#include "core/os/MacOS.h"
#include "core/os/OSApi.h"
#include "engine/instance/InstanceLifetimeLock.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "engine/vst/GenericVSTSynth.h"
#include "graphics/GraphicsAPI.h"
#include "graphics/buffered/BufferedGraphicsMac64.h"
#include "graphics/opengl/OpenGLMacCocoaSoftwareGraphics.h"
#include "graphics/RendererPreference.h"
#include "platform/vst/OfflineEditor.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

namespace TESK {

namespace {

constexpr int32_t kFrameRate = 60;
constexpr int32_t kPins = 2; // stereo in, stereo out

OSApi* createMacOS() {
    return new MacOS();
}

// The software layer when the environment asks for it (a host without a display that wants the editor's
// pixels, or a user whose OpenGL misbehaves), else the OpenGL layer on the host's display; where there is
// no display or no OpenGL, the headless layer, so the plug-in still loads and processes audio.
GraphicsAPI* createDefaultGraphics() {
    const char* choice = std::getenv(kGraphicsVariable);
    if (choice != nullptr && std::strcmp(choice, kSoftwareGraphics) == 0) return new BufferedGraphicsMac64();
    auto* openGL = new OpenGLMacCocoaSoftwareGraphics();
    if (openGL->isUsable()) return openGL;
    logMessage("Graphics: no OpenGL display (%s), the editor shows nothing", openGL->rendererName.getText());
    openGL->retain(true);
    openGL->release(true); // the reference counts delete it
    return new GraphicsAPI(kFrameRate);
}

// Start-up's own reference to the layers: released when start-up ends, however it ends, after the new
// instance (if any) has taken its own.
class LayerHold {
public:
    LayerHold() = default;
    LayerHold(const LayerHold&) = delete;
    LayerHold& operator=(const LayerHold&) = delete;
    ~LayerHold() {
        if (graphics != nullptr) graphics->release(true);
        if (os != nullptr) os->release(true);
    }
    void holdOS(OSApi* layer) {
        os = layer;
        os->retain(true);
    }
    void holdGraphics(GraphicsAPI* layer) {
        graphics = layer;
        graphics->retain(true);
    }

private:
    OSApi* os = nullptr;
    GraphicsAPI* graphics = nullptr;
};

// The script the bundle holds: resource folder + "/" + the first "tvm" name in listing order; empty when
// there is none (or no resource folder, which must not send the listing to the working folder).
TextHolder findScriptPath(OSApi& os) {
    const TextHolder folder = os.getResourceFolder();
    if (folder.isEmpty()) return TextHolder();
    const std::vector<TextHolder> names = os.listFiles(folder, TextHolder("tvm"));
    if (names.empty()) return TextHolder();
    TextHolder path(folder);
    path.append("/");
    path.appendText(names.front());
    path.append(".tvm");
    return path;
}

} // namespace

StartupLayerFactories defaultStartupLayers() {
    return StartupLayerFactories{&createMacOS, &createDefaultGraphics};
}

AudioEffect* createEffectInstance(AudioMasterCallback audioMaster) {
    return createEffectInstance(audioMaster, defaultStartupLayers());
}

AudioEffect* createEffectInstance(AudioMasterCallback audioMaster, const StartupLayerFactories& layers) {
    if (audioMaster == nullptr) return nullptr;
    if (audioMaster(nullptr, HostOpcode::version, 0, 0, nullptr, 0.0f) == 0) return nullptr;

    InstanceLifetimeLock lifetime; // first: the hold below is released inside it
    LayerHold hold;                // declared before the engine: released after it on every way out
    VirtualMachineGUI* engine = nullptr;
    try {
        if (globalOS == nullptr && layers.createOS != nullptr) globalOS = layers.createOS();
        if (globalOS == nullptr) return nullptr;
        hold.holdOS(globalOS);

        bool madeGraphics = false;
        if (globalGraphics == nullptr && layers.createGraphics != nullptr) {
            preferHardwareRenderer = true;
            globalGraphics = layers.createGraphics();
            madeGraphics = globalGraphics != nullptr;
        }
        if (globalGraphics == nullptr) return nullptr;
        hold.holdGraphics(globalGraphics);
        if (madeGraphics) {
            globalGraphics->setFrameRate(kFrameRate);
            globalGraphics->loadFontPack("Fonts.dat", 0);
        }

        const TextHolder scriptPath = findScriptPath(*globalOS);
        engine = new VirtualMachineGUI(scriptPath.getText(), 0, nullptr, 0);
        if (!engine->isScriptLoaded()) {
            delete engine;
            return nullptr;
        }
        initLogFileName(TextHolder(engine->getContainerName()));

        const ScriptSettings& identity = engine->getScript().settings;
        auto* synth = new GenericVSTSynth(audioMaster, engine, identity.pluginName, identity.shortName,
                                          identity.vendor, identity.vendorVersion, kPins, kPins,
                                          identity.uniqueId, identity.isSynth ? 2 : 1, true);
        engine = nullptr; // the adapter owns it now
        return synth;
    } catch (const std::exception&) {
        delete engine;
        return nullptr;
    }
}

void unloadModule() {
    moduleExitHook();
    closeLogFile();
}

} // namespace TESK
