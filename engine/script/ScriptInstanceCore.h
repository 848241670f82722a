#pragma once

#include "core/geometry/Rect.h"
#include "core/text/TextHolder.h"

namespace TESK {

// What a script run changes on the plug-in instance that runs it, rather than in its own build: the
// instance's name, its interface size and scale, and the registrations a run starts by removing. The
// plug-in instance implements it; InstanceCoreRecord keeps the values for tools and tests that run a script
// without an instance. Called by the interpreter on its thread (the GUI thread), under the script lock.
class ScriptInstanceCore {
public:
    virtual ~ScriptInstanceCore() = default;

    // "SetExportFilename": the instance (container) name, after which the log file is named.
    virtual void setContainerName(const TextHolder& name) = 0;
    // "SetInterfaceSize": the editor's rectangle before scaling, (0, 0, width, height).
    virtual void setInterfaceRect(const Rect& rect) = 0;
    // "SetInterfaceScale": a scale of 0 or less changes nothing.
    virtual void setInterfaceScale(float scale) = 0;
    // At the start of every run: forget the values registered for saving and remove every host parameter,
    // so the lines of the run register them anew.
    virtual void clearScriptRegistrations() = 0;
};

// A ScriptInstanceCore that only records, with the values a new plug-in instance starts with.
class InstanceCoreRecord : public ScriptInstanceCore {
public:
    void setContainerName(const TextHolder& name) override { containerName = name; }
    void setInterfaceRect(const Rect& rect) override { interfaceRect = rect; }
    void setInterfaceScale(float scale) override {
        if (scale > 0.0f) interfaceScale = scale;
    }
    void clearScriptRegistrations() override { ++registrationClears; }

    TextHolder containerName{"Unnamed plugin"};
    Rect interfaceRect{0.0f, 0.0f, 740.0f, 400.0f};
    float interfaceScale = 1.0f;
    int32_t registrationClears = 0;
};

} // namespace TESK
