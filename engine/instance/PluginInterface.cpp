/*
 * Implements the per-instance core: construction and destruction register the instance in
 * pluginInstances, hold the OS and graphics layers and run the graphics layer's per-instance and
 * process-wide init and exit, all under the InstanceLifetimeLock. The GUI-thread methods wrap the
 * Container's dispatch with cursor and redraw handling and run the timer tick. Host parameters
 * live twice: the GUI thread's list, and an immutable snapshot published through an atomic pointer
 * that host calls read while counted in hostCallsInProgress. Replaced snapshots and parameters
 * wait until that count is zero. State goes through `packages`: build, size, write, or read and
 * apply.
 */
#include "engine/instance/PluginInterface.h"

#include "core/os/Log.h"
#include "core/os/OSApi.h"
#include "core/params/PresetPackage.h"
#include "core/widget/OsServices.h"
#include "engine/instance/AutomationParameter.h"
#include "engine/instance/InstanceLifetimeLock.h"
#include "graphics/GraphicsAPI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>

namespace TESK {

// Changed here by the constructor and destructor, each under the InstanceLifetimeLock.
std::vector<PluginInterface*> pluginInstances;

namespace {

// Sizes and coordinates come from scripts; keep their conversion to int defined whatever they hold.
int32_t truncatedInt(float x) {
    // x == x is false only for NaN, which becomes 0.
    if (!(x == x)) return 0;
    // 2147483520 is the largest float below 2^31; from it upward the result is clamped, so the
    // cast below never meets a value out of int32 range, where it would be undefined.
    if (x >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    // Truncates toward zero: 3.9f gives 3, -3.9f gives -3.
    return static_cast<int32_t>(x);
}

// Position of the last "/" or "\\", -1 when there is none.
int lastSeparator(const char* path) {
    // Both separator kinds count, and the last one wins: "a/b\\c.txt" gives 3; "" gives -1.
    int found = -1;
    for (int i = 0; path[i] != 0; ++i) {
        if (path[i] == '/' || path[i] == '\\') found = i;
    }
    return found;
}

} // namespace

PluginInterface::PluginInterface(const Rect& rect, const char* name)
    : ParameterDistributorSaveContainer(Rect(), nullptr), creationRect(rect) {
    // Taken in the body, after the base is built; the mutex is recursive, so this nests inside
    // createEffectInstance's own hold.
    const InstanceLifetimeLock lifetime;
    // The list's size before this instance joins it. With two instances live, the new one is
    // number 2; after an earlier one is destroyed, a number can come round again.
    instanceNumber = static_cast<int32_t>(pluginInstances.size());
    logMessage("PluginInterface %d: Creating PluginInterface...", instanceNumber);
    // Only the layers that exist now are retained, and the destructor releases exactly these.
    if (globalGraphics != nullptr) {
        retainedGraphics = globalGraphics;
        retainedGraphics->retain(true);
    }
    if (globalOS != nullptr) {
        retainedOS = globalOS;
        retainedOS->retain(true);
    }
    setName(name);

    // E.g. a rect of (10, 20, 410, 320) becomes (0, 0, 400, 300); creationRect keeps the original.
    Rect atOrigin(rect);
    atOrigin.offset(-rect.left, -rect.top);
    setRect(atOrigin);
    const float width = this->rect.getWidth();
    const float height = this->rect.getHeight();
    // The OS layer keeps one interface size for the process, so the last instance built sets it.
    if (globalOS != nullptr) {
        globalOS->interfaceWidth = truncatedInt(width);
        globalOS->interfaceHeight = truncatedInt(height);
    }
    // Entry 0 covers the whole interface, so the first drawing repaints everything.
    dirtyRects[0] = Rect(0.0f, 0.0f, width, height);

    pluginInstances.push_back(this);
    // Runs again whenever the list grows from empty, so a new first instance after all were
    // destroyed seeds and initialises afresh.
    if (pluginInstances.size() == 1) {
        seedRandom();
        if (globalGraphics != nullptr) globalGraphics->globalInit(nullptr);
    }
    // After the push, so the graphics layer already finds this instance in pluginInstances.
    if (globalGraphics != nullptr) globalGraphics->instanceInit(this);
}

PluginInterface::~PluginInterface() {
    const InstanceLifetimeLock lifetime;
    logMessage("Plug-in %d: Killing plug-in interface...", instanceNumber);
    // No host call runs any more. The animation list goes with the base and is not walked again, so the
    // parameters are let go without taking them off it one by one; one whose editor still lives goes with
    // the editor.
    for (AutomationParameter* parameter : hostParameters) retiredHostParameters.push_back(parameter);
    hostParameters.clear();
    delete publishedHostParameters.exchange(nullptr);
    retiredHostLists.clear();
    for (AutomationParameter* parameter : retiredHostParameters)
        AutomationParameter::releaseFromHost(parameter);
    retiredHostParameters.clear();

    // Searched, so an instance that is not listed is simply skipped.
    const auto listed = std::find(pluginInstances.begin(), pluginInstances.end(), this);
    if (listed != pluginInstances.end()) {
        logMessage("Plug-in %d: Erasing plug-in from instance vector...", instanceNumber);
        pluginInstances.erase(listed);
    }
    logMessage("Plug-in %d: Plug-in interface requests instance exit...", instanceNumber);
    // Every instance gets instanceExit; the one whose removal empties the list also triggers
    // globalExit, after its own instanceExit.
    if (globalGraphics != nullptr) globalGraphics->instanceExit(this);
    if (pluginInstances.empty()) {
        logMessage("Plug-in %d: Final plug-in interface requests global exit...", instanceNumber);
        if (globalGraphics != nullptr) globalGraphics->globalExit(nullptr);
    }
    // Exactly what the constructor retained, graphics first: the graphics layer releases the OS layer too.
    if (retainedGraphics != nullptr) retainedGraphics->release(true);
    if (retainedOS != nullptr) retainedOS->release(true);
}

// --- Widget-tree root ---

void PluginInterface::actionPerformed(const ActionEvent& event) {
    // Animation requests are handled here; refresh and redraw go to the view while the window is
    // open, and everything else, including those two while it is closed, goes to the base.
    switch (event.type) {
        case actionAddAnimation:
            // event.a is passed on, and any non-zero event.b counts as true.
            if (event.data != nullptr) addAnimation(static_cast<Widget*>(event.data), event.a, event.b != 0);
            return;
        case actionRemoveAnimation:
            if (event.data != nullptr) removeAnimation(static_cast<Widget*>(event.data));
            return;
        case actionRefresh:
        case actionRedrawRect:
            if (windowOpen) {
                invalidateView(event);
                return;
            }
            break;
        default:
            break;
    }
    ParameterDistributorSaveContainer::actionPerformed(event);
}

void PluginInterface::invalidateView(const ActionEvent& event) {
    float left = 0.0f;
    float top = 0.0f;
    // Truncated to whole units, so a width of 400.7 redraws up to 400.
    float right = static_cast<float>(truncatedInt(rect.getWidth()));
    float bottom = static_cast<float>(truncatedInt(rect.getHeight()));
    int32_t index = 0;
    if (event.type == actionRedrawRect && event.data != nullptr) {
        const Rect& requested = *static_cast<const Rect*>(event.data);
        left = requested.left;
        top = requested.top;
        right = requested.right;
        bottom = requested.bottom;
        // A negative index keeps redraw index 0.
        if (event.a >= 0) index = event.a;
    }
    // The start values are the unmapped edges, so the box covers both the original and the mapped
    // corners; floor and ceil round outward, e.g. a mapped x range of 20.4 to 39.6 gives 20 to 40.
    if (transformed && (scale != 1.0f || rotation != 0.0f)) {
        const Point corners[4] = {Point(left, top), Point(right, top), Point(left, bottom),
                                  Point(right, bottom)};
        float minX = left, minY = top, maxX = right, maxY = bottom;
        for (const Point& corner : corners) {
            const Point mapped = toParentCoordinates(corner);
            minX = std::min(minX, mapped.x);
            minY = std::min(minY, mapped.y);
            maxX = std::max(maxX, mapped.x);
            maxY = std::max(maxY, mapped.y);
        }
        left = std::floor(minX);
        top = std::floor(minY);
        right = std::ceil(maxX);
        bottom = std::ceil(maxY);
    }
    if (globalGraphics != nullptr) {
        // index & 31 keeps the index within the 32 dirtyRects: 37 becomes 5.
        globalGraphics->invalidateViewRect(truncatedInt(left), truncatedInt(top), truncatedInt(right),
                                           truncatedInt(bottom), parentView, index & 31, this);
    }
}

void PluginInterface::draw(Widget* root, const Rect& clip) {
    if (windowOpen) ParameterDistributorSaveContainer::draw(root, clip);
}

bool PluginInterface::mouseButton(Point& position, int button, int released, Widget* root, const Rect&) {
    // Read once, so the reset and the update act on the same layer even if the global changes
    // meanwhile.
    GraphicsAPI* graphics = globalGraphics;
    if (graphics != nullptr) graphics->resetCursorRequest();
    const Rect area = getAbsoluteRect();
    // Dispatch gets a copy; lastMousePoint receives the caller's unchanged view coordinates.
    Point local = position;
    const bool taken = ParameterDistributorSaveContainer::mouseButton(local, button, released, root, area);
    if (graphics != nullptr) {
        graphics->updateMouseCursor();
        graphics->lastMousePoint = position;
    }
    return taken;
}

bool PluginInterface::mouseMove(Point& position, int button, Widget* root, const Rect&) {
    GraphicsAPI* graphics = globalGraphics;
    if (graphics != nullptr) graphics->resetCursorRequest();
    const Rect area = getAbsoluteRect();
    Point local = position;
    const bool taken = ParameterDistributorSaveContainer::mouseMove(local, button, root, area);
    if (graphics != nullptr) {
        graphics->updateMouseCursor();
        graphics->lastMousePoint = position;
    }
    return taken;
}

bool PluginInterface::mouseWheel(Point& position, int flag, Widget* root, const Rect&, float delta) {
    GraphicsAPI* graphics = globalGraphics;
    if (graphics != nullptr) graphics->resetCursorRequest();
    const Rect area = getAbsoluteRect();
    Point local = position;
    const bool taken = ParameterDistributorSaveContainer::mouseWheel(local, flag, root, area, delta);
    if (graphics != nullptr) {
        graphics->updateMouseCursor();
        graphics->lastMousePoint = position;
    }
    return taken;
}

bool PluginInterface::keyPressed(Point& position, int8_t character, Widget* root) {
    if (!keyboardEnabled) return false;
    Point local = position;
    return ParameterDistributorSaveContainer::keyPressed(local, character, root);
}

void PluginInterface::timerTick() {
    OSApi* os = globalOS;
    // With kWatchInterval 20, files are checked on ticks 0, 20, 40 and so on.
    if (!watchedPaths.empty() && tickCount % kWatchInterval == 0 && os != nullptr) {
        // By index: a handler may watch further files.
        for (size_t i = 0; i < watchedPaths.size(); ++i) {
            // Copied, not referenced: a handler that calls watchFile can reallocate watchedPaths.
            const TextHolder path = watchedPaths[i];
            if (!os->fileExists(path.getText())) continue;
            const int64_t date = os->getFileDate(path);
            const auto now = static_cast<int64_t>(os->getTimeMs());
            const int64_t distance = date > now ? date - now : now - date;
            // Reported only when newer than the stored date and more than 1000 away from the
            // clock, so a file changed within the last 1000 ms waits for a later check; the stored
            // date then rises so it is reported once.
            if (date > watchedDates[i] && distance > 1000) {
                watchedDates[i] = date;
                watchedFileChanged(path, date);
            }
        }
    }
    // Deferred releases come before the animation tick, which then runs only the current
    // parameters.
    reclaimHostParameters();
    releaseAttachedObjects();
    tickAnimations();
    // Wraps to 0 instead of overflowing a signed int, and the watch schedule restarts with it.
    tickCount = tickCount == std::numeric_limits<int32_t>::max() ? 0 : tickCount + 1;
}

void PluginInterface::watchedFileChanged(const TextHolder&, int64_t) {}

void PluginInterface::watchFile(const char* path, bool noDate) {
    const TextHolder watched(path);
    OSApi* os = globalOS;
    watchedPaths.push_back(watched);
    // A stored 0 means the first check reports any existing file with a later date.
    watchedDates.push_back(noDate || os == nullptr ? 0 : os->getFileDate(watched));
}

void PluginInterface::loadBitmap(const char* fileName, const char* bitmapName) {
    const char* shown = fileName != nullptr ? fileName : "";
    if (globalOS == nullptr) {
        logMessage("PluginInterface: Error, cannot load bitmap: %s because OS == 0", shown);
        return;
    }
    if (globalGraphics == nullptr) {
        logMessage("PluginInterface: Error, cannot load bitmap: %s because Graphics == 0", shown);
        return;
    }
    TextHolder path = globalOS->getResourceFolder();
    path.append("/");
    path.append(shown);
    // The resource folder is read per call; an empty fileName still joins to the folder plus "/".
    globalGraphics->loadBitmapFile(path.getText(), bitmapName);
}

void PluginInterface::hostParameterChanged(int32_t, float) {}

template <class Operation> void PluginInterface::guardWindowOperation(Operation operation) {
    try {
        operation();
    } catch (const std::exception& exception) {
        if (globalOS != nullptr) globalOS->showExceptionAlert(exception);
        // The original type and message are not carried on; exceptions not derived from
        // std::exception pass through untouched.
        throw std::exception();
    }
}

void PluginInterface::openWindow(void* hostParentView, int32_t x, int32_t y) {
    if (windowOpen) return;
    logMessage("Plug-in %d: Creating window...", instanceNumber);
    show(true);
    // Set before the window is made: the tick's and refresh's redraw requests reach invalidateView
    // only while windowOpen is true.
    windowOpen = true;
    bool created = false;
    try {
        guardWindowOperation([&] {
            if (globalGraphics != nullptr)
                globalGraphics->createWindow(hostParentView, this, &parentView, x, y);
            // Set only after createWindow returns, so a throw from createWindow leaves no view to
            // destroy.
            created = true;
            timerTick();
            refresh();
        });
    } catch (...) {
        // A window that did not open completely is not left half open: the editor can be opened again, and
        // closing it later does not destroy a view that never existed.
        if (created && globalGraphics != nullptr) {
            try {
                // Its own exception is swallowed so the original one is what propagates.
                globalGraphics->destroyWindow(parentView, this);
            } catch (const std::exception&) {
            }
        }
        windowOpen = false;
        hide(false);
        throw;
    }
    // Runs only when opening succeeded.
    windowOpened();
}

void PluginInterface::closeWindow() {
    if (!windowOpen) return;
    logMessage("%d, Closing window...", instanceNumber);
    // State is reset before destroyWindow, so a throw still leaves the window closed; windowClosed
    // then does not run.
    hide(false);
    windowOpen = false;
    guardWindowOperation([&] {
        if (globalGraphics != nullptr) globalGraphics->destroyWindow(parentView, this);
    });
    windowClosed();
}

void PluginInterface::forwardToGraphics(void* argument) {
    if (globalGraphics != nullptr) globalGraphics->handleForwardedCall(this, argument);
}

void PluginInterface::windowOpened() {}

void PluginInterface::windowClosed() {}

void PluginInterface::reservedHook() {}

void PluginInterface::idleThrottled() {
    OSApi* os = globalOS;
    GraphicsAPI* graphics = globalGraphics;
    if (os == nullptr || graphics == nullptr || graphics->getFrameRate() <= 0) return;
    const double now = os->resetTimer();
    if (now >= nextIdleTime) {
        timerTick();
        // nextIdleTime is in seconds: a tick at now = 1.0 allows the next at about 1.00833.
        nextIdleTime = now + 1.0 / 120.0;
    }
}

void PluginInterface::setInterfaceScale(float newScale) {
    // !(x > 0) also rejects NaN; infinity is rejected separately. With interface 1.5 and display
    // 2, the widget scale is 3.
    if (!(newScale > 0.0f) || !std::isfinite(newScale)) return;
    interfaceScale = newScale;
    scale = newScale * displayScale;
}

void PluginInterface::setDisplayScale(float newScale) {
    if (!(newScale > 0.0f) || !std::isfinite(newScale)) return;
    displayScale = newScale;
    scale = newScale * interfaceScale;
}

void PluginInterface::updateWidgetScale() {
    scale = displayScale * interfaceScale;
}

void PluginInterface::adjustCoordinate(Widget*, float*) {}

void PluginInterface::seedRandom() {
    // The millisecond clock is truncated to unsigned for srand.
    std::srand(static_cast<unsigned>(osTimeMs()));
}

// --- Processing ---

void PluginInterface::processAccumulating(float** inputs, int32_t inputCount, float** outputs,
                                          int32_t outputCount, int32_t frames, double tempo,
                                          double songPosition) {
    // false selects accumulating, true replacing, in processAudio.
    processAudio(inputs, inputCount, outputs, outputCount, frames, tempo, songPosition, false);
}

void PluginInterface::processReplacing(float** inputs, int32_t inputCount, float** outputs,
                                       int32_t outputCount, int32_t frames, double tempo,
                                       double songPosition) {
    processAudio(inputs, inputCount, outputs, outputCount, frames, tempo, songPosition, true);
}

void PluginInterface::processAudio(float**, int32_t, float**, int32_t, int32_t, double, double, bool) {}

void PluginInterface::receiveMidi(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void PluginInterface::processMidiMessage(const MidiMessage& message, double) {
    // message.time is truncated to int32 and arrives as deltaFrames.
    receiveMidi(message.statusByte(), message.dataByte1(), message.dataByte2(), message.dataByte3(),
                static_cast<int32_t>(message.time));
}

// --- Host parameters ---

class PluginInterface::HostCall {
public:
    // The count goes up before the snapshot is read: reclaimHostParameters, which reads the count after
    // publishing a new snapshot, then either sees this call or this call sees the new snapshot.
    explicit HostCall(const PluginInterface& instance) : instance(instance) {
        instance.hostCallsInProgress.fetch_add(1, std::memory_order_seq_cst);
        list = instance.publishedHostParameters.load(std::memory_order_seq_cst);
    }
    // Once every call has ended, the next reclaim may free the snapshots this call could have
    // read.
    ~HostCall() { instance.hostCallsInProgress.fetch_sub(1, std::memory_order_seq_cst); }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

    // Before the first publication the pointer is null and the host sees no parameters.
    int32_t count() const { return list != nullptr ? static_cast<int32_t>(list->parameters.size()) : 0; }
    AutomationParameter* at(int32_t index) const {
        if (index < 0 || index >= count()) return nullptr;
        return list->parameters[static_cast<size_t>(index)];
    }

private:
    const PluginInterface& instance;
    const HostParameterList* list;
};

void PluginInterface::publishHostParameters() {
    auto fresh = std::make_unique<HostParameterList>();
    // A copy: later changes to the GUI list do not touch what host calls read.
    fresh->parameters = hostParameters;
    HostParameterList* replaced =
        publishedHostParameters.exchange(fresh.release(), std::memory_order_seq_cst);
    // The replaced snapshot may still be read by a running host call, so it is kept until
    // reclaimed.
    if (replaced != nullptr) retiredHostLists.emplace_back(replaced);
    reclaimHostParameters();
}

void PluginInterface::reclaimHostParameters() {
    // Nothing waits: no atomic read needed.
    if (retiredHostLists.empty() && retiredHostParameters.empty()) return;
    // A host call that started before the last publication may still hold a replaced snapshot.
    if (hostCallsInProgress.load(std::memory_order_seq_cst) != 0) return;
    retiredHostLists.clear();
    std::vector<AutomationParameter*> released;
    // Moved out first, so the member list is empty while the releases run.
    released.swap(retiredHostParameters);
    for (AutomationParameter* parameter : released) AutomationParameter::releaseFromHost(parameter);
}

AutomationParameter* PluginInterface::addAutomationParameter(uint32_t kind, uint32_t index,
                                                             ParameterEditorInterface* editor,
                                                             const TextHolder& name, const TextHolder& label,
                                                             const TextHolder& displayFormat) {
    // Host index = position: the third parameter added gets index 2.
    auto* parameter = new AutomationParameter(static_cast<int32_t>(hostParameters.size()), kind, index,
                                              editor, name, label, displayFormat);
    // The reference hostParameters holds; releaseFromHost gives it back.
    parameter->retainForHost();
    hostParameters.push_back(parameter);
    parameter->addListener(this);
    addAnimation(parameter, 0, false);
    // The new parameter is visible to host calls only after this publication.
    publishHostParameters();
    return parameter;
}

void PluginInterface::removeAutomationParameters() {
    for (AutomationParameter* parameter : hostParameters) {
        removeAnimation(parameter);
        parameter->removeListener(this);
        // Not released here: a running host call may still reach it through the old snapshot.
        retiredHostParameters.push_back(parameter);
    }
    hostParameters.clear();
    publishHostParameters();
}

int32_t PluginInterface::getParameterCount() const {
    // Counts the published snapshot, which can briefly differ from hostParameters.
    const HostCall call(*this);
    return call.count();
}

AutomationParameter* PluginInterface::getAutomationParameter(int32_t index) const {
    // Reads the GUI thread's list directly, without a HostCall.
    if (index < 0 || index >= static_cast<int32_t>(hostParameters.size())) return nullptr;
    return hostParameters[static_cast<size_t>(index)];
}

void PluginInterface::setParameter(int32_t index, float value) {
    const HostCall call(*this);
    AutomationParameter* parameter = call.at(index);
    if (parameter == nullptr) return;
    parameter->setHostValue(value);
    // Runs after the value is set, while the snapshot is still held.
    hostParameterChanged(index, value);
}

float PluginInterface::getParameter(int32_t index) {
    const HostCall call(*this);
    AutomationParameter* parameter = call.at(index);
    // -1.0 marks an index outside the snapshot.
    return parameter != nullptr ? parameter->getHostValue() : -1.0f;
}

TextHolder PluginInterface::getParameterName(int32_t index) const {
    const HostCall call(*this);
    const AutomationParameter* parameter = call.at(index);
    return parameter != nullptr ? TextHolder(parameter->getName()) : TextHolder();
}

TextHolder PluginInterface::getParameterLabel(int32_t index) const {
    const HostCall call(*this);
    const AutomationParameter* parameter = call.at(index);
    return parameter != nullptr ? parameter->label : TextHolder();
}

TextHolder PluginInterface::getParameterDisplay(int32_t index) const {
    const HostCall call(*this);
    const AutomationParameter* parameter = call.at(index);
    return parameter != nullptr ? parameter->displayFormat : TextHolder();
}

// --- State ---

void PluginInterface::buildStatePackages() {
    packages.clear();
    // Version package first, then this instance's save container under kStatePackageTag.
    packages.addVersion(kStateVersion);
    packages.addSaveContainer(kStatePackageTag, *this);
}

uint32_t PluginInterface::stateBlobSize() {
    // No buffer: writeAll only measures.
    return packages.writeAll(nullptr, 0);
}

uint32_t PluginInterface::writeStateBlob(uint8_t* buffer, uint32_t capacity) {
    if (buffer == nullptr) return 0;
    return packages.writeAll(buffer, capacity);
}

bool PluginInterface::loadStateBlob(const uint8_t* bytes, int32_t length) {
    packages.readAll(bytes, length);
    // True when at least one package was read, whatever its content.
    return packages.getPackageCount() > 0;
}

bool PluginInterface::applyStatePackages() {
    bool accepted = false;
    // By index: the state is read into the whole tree, which must not be able to pull the list away.
    for (int i = 0; i < packages.getPackageCount(); ++i) {
        const PresetPackage& package = packages.getPackages()[static_cast<size_t>(i)];
        // Packages with another tag or no payload are skipped.
        if (package.getTag() != kStatePackageTag || package.getLength() <= 0) continue;
        // The first package readState scores above kStateRefused ends the search.
        if (readState(package.getPayload(), package.getLength()) > kStateRefused) {
            accepted = true;
            break;
        }
    }
    // Runs even when nothing was accepted.
    refresh();
    stateApplied();
    return accepted;
}

void PluginInterface::stateApplied() {}

bool PluginInterface::loadStateFile(const char* path) {
    if (path == nullptr || *path == 0) return false;
    // Held until the function returns, across the whole read.
    ScopedOsSection guard(2);
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::vector<uint8_t> bytes;
    // 64 KiB on the stack, reused for each read.
    uint8_t chunk[65536];
    bool complete = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got > 0) {
            // loadStateBlob takes an int32 length, so anything beyond INT32_MAX bytes is refused
            // as incomplete.
            if (bytes.size() + got > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
                complete = false;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        // A short read ends the loop: a 100000-byte file reads 65536 then 34464; a file of exactly
        // 65536 bytes needs a second read returning 0. ferror tells end of file from a failure.
        if (got < sizeof chunk) {
            complete = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    // A partial read is not passed on, so `packages` stays as it was.
    if (!complete) return false;
    return loadStateBlob(bytes.data(), static_cast<int32_t>(bytes.size()));
}

bool PluginInterface::saveStateFile(const char* path) {
    if (path == nullptr || *path == 0) return false;
    ScopedOsSection guard(2);
    FILE* file = std::fopen(path, "wb");
    bool written = file != nullptr;
    if (written) {
        std::vector<uint8_t> bytes(stateBlobSize());
        const uint32_t size =
            bytes.empty() ? 0 : writeStateBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
        written = std::fwrite(bytes.data(), 1, size, file) == size;
        // A full disk shows up at the latest when the file is closed.
        written = std::fclose(file) == 0 && written;
    }
    if (!written) {
        logMessage("File:\n\n%s\n\n could not be written!\n\nMake sure that you have permissions to write to "
                   "this directory",
                   path);
        return false;
    }
    // Folder and name are remembered only after a successful write.
    setStateDirectory(path);
    setStateFileName(path);
    return true;
}

void PluginInterface::setStateDirectory(const char* path) {
    if (path == nullptr || *path == 0) return;
    const int separator = lastSeparator(path);
    // The characters before the separator: "C:\\x\\s.fxp" gives "C:\\x"; "/s" gives an empty
    // folder.
    if (separator >= 0) stateDirectory.assign(path, separator);
}

void PluginInterface::setStateFileName(const char* path) {
    if (path == nullptr) return;
    const int separator = lastSeparator(path);
    // The characters after the separator: "dir/" gives an empty name.
    if (separator >= 0) stateFileName.assign(path + separator + 1);
}

// --- Host values and lifecycle ---

void PluginInterface::setSampleRate(int32_t rate) {
    sampleRate = rate;
    // The field is already updated when the hook runs.
    sampleRateChanged(rate);
}

void PluginInterface::suspended() {}

void PluginInterface::resumed() {}

void PluginInterface::sampleRateChanged(int32_t) {}

void PluginInterface::transportStarted() {}

void PluginInterface::transportStopped() {}

void PluginInterface::recordingStarted() {}

void PluginInterface::recordingStopped() {}

void PluginInterface::setTempo(float beatsPerMinute) {
    // Stored only; no hook is called.
    tempo = beatsPerMinute;
}

void PluginInterface::setSongPosition(float quarterNotes) {
    songPosition = quarterNotes;
}

} // namespace TESK
