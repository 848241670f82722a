#pragma once

#include "engine/instance/PluginInterface.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace TESK {

// The OS layer for instance tests: the settable clock, plus file dates and existence the test decides,
// and a record of the exception alerts shown.
class InstanceTestOS : public ManualClockOS {
public:
    bool fileExists(const char* path) override { return path != nullptr && fileDates.count(path) > 0; }
    int64_t getFileDate(const TextHolder& path) override {
        const auto found = fileDates.find(path.getText());
        return found != fileDates.end() ? found->second : 0;
    }
    void showExceptionAlert(const std::exception& exception) override { alerts.push_back(exception.what()); }

    std::map<std::string, int64_t> fileDates; // the files that exist, with their dates
    std::vector<std::string> alerts;
    bool* destroyed = nullptr; // set when the layer is deleted
    ~InstanceTestOS() override {
        if (destroyed != nullptr) *destroyed = true;
    }
};

// The graphics layer for instance tests: records the instance hooks, window operations, cursor calls and
// forwarded calls (with the argument they were given) beside the drawing calls of RecordingGraphics, and
// can be told to fail a window operation.
class HookGraphics : public RecordingGraphics {
public:
    struct Hook {
        std::string name;
        void* argument;
    };

    void globalInit(void* argument) override { hook("globalInit", argument); }
    void globalExit(void* argument) override { hook("globalExit", argument); }
    void instanceInit(void* argument) override { hook("instanceInit", argument); }
    void instanceExit(void* argument) override { hook("instanceExit", argument); }
    void createWindow(void* parent, Widget* instance, void** windowData, int32_t left, int32_t top) override {
        hook("createWindow " + std::to_string(left) + " " + std::to_string(top), parent);
        createdFor = instance;
        if (failCreate) throw std::runtime_error("no view");
        *windowData = &viewHandle;
    }
    void destroyWindow(void* view, Widget*) override {
        hook("destroyWindow", view);
        if (failDestroy) throw std::runtime_error("view stuck");
    }
    void invalidateViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom, void* view,
                            int32_t index, Widget* instance) override {
        RecordingGraphics::invalidateViewRect(left, top, right, bottom, view, index, instance);
        lastInvalidatedView = view;
        lastInvalidatedInstance = instance;
    }
    void resetCursorRequest() override {
        RecordingGraphics::resetCursorRequest();
        mark("resetCursorRequest");
    }
    void handleForwardedCall(Widget* instance, void* argument) override {
        hook("forwarded", argument);
        createdFor = instance;
    }
    void loadBitmapFile(const char* path, const char* bitmapName) override {
        mark(std::string("loadBitmapFile ") + path + " " + bitmapName);
    }

    // The hooks by name, in order.
    std::vector<std::string> hookNames() const {
        std::vector<std::string> names;
        for (const Hook& h : hooks) names.push_back(h.name);
        return names;
    }

    std::vector<Hook> hooks;
    int viewHandle = 0; // its address is the host-view handle createWindow stores
    bool failCreate = false;
    bool failDestroy = false;
    Widget* createdFor = nullptr;
    void* lastInvalidatedView = nullptr;
    Widget* lastInvalidatedInstance = nullptr;
    bool* destroyed = nullptr;
    ~HookGraphics() override {
        if (destroyed != nullptr) *destroyed = true;
    }

private:
    void hook(const std::string& name, void* argument) { hooks.push_back(Hook{name, argument}); }
};

// Creates the two process-wide layers the way start-up does (OS first, then graphics, counts at 0) and,
// with keepAlive, retains them itself so that they outlive the instances of a test.
class TestLayers {
public:
    explicit TestLayers(bool keepAlive = true) : kept(keepAlive) {
        os = new InstanceTestOS();
        globalOS = os;
        graphics = new HookGraphics();
        globalGraphics = graphics;
        if (kept) {
            os->retain(true);
            graphics->retain(true);
        }
    }
    ~TestLayers() {
        if (kept) {
            graphics->release(true);
            os->release(true);
        }
    }
    TestLayers(const TestLayers&) = delete;
    TestLayers& operator=(const TestLayers&) = delete;

    InstanceTestOS* os;
    HookGraphics* graphics;

private:
    bool kept;
};

// An instance that records its hooks in `calls`.
class RecordingInstance : public PluginInterface {
public:
    explicit RecordingInstance(const char* name = "Test instance", const Rect& rect = Rect(0, 0, 740, 400))
        : PluginInterface(rect, name) {}

    void watchedFileChanged(const TextHolder& path, int64_t date) override {
        calls.push_back("watchedFileChanged " + std::string(path.getText()) + " " + std::to_string(date));
    }
    void hostParameterChanged(int32_t index, float value) override {
        calls.push_back("hostParameterChanged " + std::to_string(index) + " " + std::to_string(value));
    }
    void windowOpened() override { calls.push_back("windowOpened"); }
    void windowClosed() override { calls.push_back("windowClosed"); }
    void processAudio(float**, int32_t inputCount, float**, int32_t outputCount, int32_t frames,
                      double tempoNow, double position, bool replacing) override {
        calls.push_back("processAudio " + std::to_string(inputCount) + " " + std::to_string(outputCount) +
                        " " + std::to_string(frames) + " " + std::to_string(tempoNow) + " " +
                        std::to_string(position) + (replacing ? " replacing" : " accumulating"));
    }
    void receiveMidi(int32_t status, int32_t data1, int32_t data2, int32_t data3,
                     int32_t deltaFrames) override {
        calls.push_back("receiveMidi " + std::to_string(status) + " " + std::to_string(data1) + " " +
                        std::to_string(data2) + " " + std::to_string(data3) + " " +
                        std::to_string(deltaFrames));
    }
    void stateApplied() override { calls.push_back("stateApplied"); }
    void sampleRateChanged(int32_t rate) override {
        calls.push_back("sampleRateChanged " + std::to_string(rate));
    }

    std::vector<std::string> calls;
};

} // namespace TESK
