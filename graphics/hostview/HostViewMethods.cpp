/*
 * Turns a host view's events into calls on its instance, which the view's pPluginInterface ivar
 * names. Button and move handlers pass the event's point with a code derived from the modifiers.
 * keyDown hands plain ASCII characters to the instance and passes the rest to the superclass, and
 * scrollWheel forwards the vertical delta. The animationTimer ivar holds a repeating timer that
 * sends idle, which ticks the instance. startAnimation stops any earlier timer before making its
 * own, and stopAnimation clears the ivar before invalidating the timer.
 */
#include "graphics/hostview/HostViewMethods.h"

#include "engine/instance/PluginInterface.h"
#include "graphics/GraphicsAPI.h"
#include "platform/runtime/RuntimeObject.h"
#include "platform/x11/EditorRunLoop.h"
#include "platform/x11/NativeView.h"
#include "platform/x11/ViewEvent.h"

namespace TESK {

namespace {

// Shift turns a click into code 4 but does not keep a key from the instance; only the other three
// modifiers do.
constexpr uint32_t kAnyModifier = kShiftKeyMask | kControlKeyMask | kAlternateKeyMask | kCommandKeyMask;
constexpr uint32_t kCommandModifiers = kControlKeyMask | kAlternateKeyMask | kCommandKeyMask;

const ViewEvent& eventOf(void* argument) {
    return *static_cast<const ViewEvent*>(argument);
}

Point pointOf(const ViewEvent& event) {
    return Point(event.x, event.y);
}

// The instance's mouseButton with the view's event; the answer is not used.
intptr_t button(RuntimeObject* self, void* argument, int code, int released) {
    if (argument == nullptr) return 0;
    PluginInterface* plugin = HostViewMethods::pluginOf(self);
    Point point = pointOf(eventOf(argument));
    plugin->mouseButton(point, code, released, plugin, Rect(0.0f, 0.0f, 0.0f, 0.0f));
    return 0;
}

intptr_t move(RuntimeObject* self, void* argument, int code) {
    if (argument == nullptr) return 0;
    PluginInterface* plugin = HostViewMethods::pluginOf(self);
    Point point = pointOf(eventOf(argument));
    plugin->mouseMove(point, code, plugin, Rect(0.0f, 0.0f, 0.0f, 0.0f));
    return 0;
}

} // namespace

PluginInterface* HostViewMethods::pluginOf(RuntimeObject* self) {
    return self->getIvar<PluginInterface*>("pPluginInterface");
}

bool HostViewMethods::hasModifier(uint32_t modifierFlags) {
    return (modifierFlags & kAnyModifier) != 0;
}

int32_t HostViewMethods::buttonCode(uint32_t modifierFlags) {
    return hasModifier(modifierFlags) ? 4 : 1;
}

intptr_t HostViewMethods::interfaceVersion(RuntimeObject*, void*) {
    return 0;
}

intptr_t HostViewMethods::dealloc(RuntimeObject* self, void*) {
    self->send("stopAnimation");
    return self->sendSuper(self->getClass(), "dealloc");
}

intptr_t HostViewMethods::update(RuntimeObject* self, void*) {
    return self->sendSuper(self->getClass(), "update");
}

intptr_t HostViewMethods::idle(RuntimeObject* self, void*) {
    pluginOf(self)->timerTick();
    return 0;
}

intptr_t HostViewMethods::mouseDown(RuntimeObject* self, void* argument) {
    return argument != nullptr ? button(self, argument, buttonCode(eventOf(argument).modifierFlags), 0) : 0;
}

intptr_t HostViewMethods::mouseUp(RuntimeObject* self, void* argument) {
    if (argument == nullptr) return 0;
    const ViewEvent& event = eventOf(argument);
    // A release also counts as code 4 when the event's buttonNumber is 2 or more, so releasing
    // button 2 with no modifier held still reports 4.
    const int code = hasModifier(event.modifierFlags) || event.buttonNumber >= 2 ? 4 : 1;
    return button(self, argument, code, 1);
}

intptr_t HostViewMethods::mouseMoved(RuntimeObject* self, void* argument) {
    return move(self, argument, 0);
}

intptr_t HostViewMethods::mouseDragged(RuntimeObject* self, void* argument) {
    // A drag uses the same code rule as a press, so a shift-drag moves with code 4.
    return argument != nullptr ? move(self, argument, buttonCode(eventOf(argument).modifierFlags)) : 0;
}

intptr_t HostViewMethods::rightMouseDown(RuntimeObject* self, void* argument) {
    return button(self, argument, 4, 0);
}

intptr_t HostViewMethods::rightMouseUp(RuntimeObject* self, void* argument) {
    return button(self, argument, 4, 1);
}

intptr_t HostViewMethods::rightMouseMoved(RuntimeObject* self, void* argument) {
    // Right-button motion with no button held reports code 0, as mouseMoved does.
    return move(self, argument, 0);
}

intptr_t HostViewMethods::rightMouseDragged(RuntimeObject* self, void* argument) {
    return move(self, argument, 4);
}

intptr_t HostViewMethods::keyDown(RuntimeObject* self, void* argument) {
    if (argument == nullptr) return 0;
    const ViewEvent& event = eventOf(argument);
    // A key without a character is not read at all: it goes to the host like any key the widgets do not take.
    if (event.characterCount > 0 && event.character >= 1 && event.character <= 127 &&
        (event.modifierFlags & kCommandModifiers) == 0) {
        PluginInterface* plugin = pluginOf(self);
        // 127 (ASCII delete) is passed as 8 (backspace); any other character, such as 65, passes
        // unchanged.
        const int8_t character = event.character == 127 ? 8 : static_cast<int8_t>(event.character);
        // The key carries the last mouse point the global graphics recorded, or a default Point
        // when there is no global graphics.
        Point point = globalGraphics != nullptr ? globalGraphics->lastMousePoint : Point();
        // A true answer means the instance took the key; otherwise the event falls through to the
        // superclass.
        if (plugin->keyPressed(point, character, plugin)) return 0;
    }
    return self->sendSuper(self->getClass(), "keyDown:", argument);
}

intptr_t HostViewMethods::scrollWheel(RuntimeObject* self, void* argument) {
    if (argument == nullptr) return 0;
    const ViewEvent& event = eventOf(argument);
    if (event.deltaY == 0.0f) return 0;
    PluginInterface* plugin = pluginOf(self);
    Point point = pointOf(event);
    // Any modifier turns the wheel's code from 0 to 1; the delta goes through unchanged.
    plugin->mouseWheel(point, hasModifier(event.modifierFlags) ? 1 : 0, plugin, Rect(0.0f, 0.0f, 0.0f, 0.0f),
                       event.deltaY);
    return 0;
}

intptr_t HostViewMethods::yes(RuntimeObject*, void*) {
    return 1;
}

intptr_t HostViewMethods::changedWindow(RuntimeObject*, void*) {
    return 0;
}

intptr_t HostViewMethods::startAnimation(RuntimeObject* self, void*) {
    // Stopping first means a second startAnimation replaces the timer instead of leaving two
    // timers sending idle.
    self->send("stopAnimation");
    const int32_t rate = globalGraphics != nullptr ? globalGraphics->getFrameRate() : 60;
    // The interval is computed in single precision and then widened: at 60 frames per second it is
    // 1/60 as a float, about 0.016667 seconds.
    const double interval = static_cast<double>(1.0f / static_cast<float>(rate));
    EditorRunLoop& loop = EditorRunLoop::current();
    RunLoopTimer* timer = loop.scheduleTimer(interval, self, "idle", true);
    loop.addTimerForCommonModes(timer);
    // This ivar is the only way stopAnimation finds the timer again.
    self->setIvar<RunLoopTimer*>("animationTimer", timer);
    return 0;
}

intptr_t HostViewMethods::stopAnimation(RuntimeObject* self, void*) {
    // Cleared first: the timer may hold the last reference to the view.
    auto* timer = self->getIvar<RunLoopTimer*>("animationTimer");
    self->setIvar<RunLoopTimer*>("animationTimer", nullptr);
    if (timer != nullptr) timer->invalidate();
    return 0;
}

bool HostViewMethods::hasDirtyRect(const PluginInterface& plugin) {
    // The OpenGL view's drawRect does nothing while this answers false.
    for (const Rect& entry : plugin.dirtyRects)
        if (!entry.isEmpty()) return true;
    return false;
}

void HostViewMethods::finishInitialisation(RuntimeObject* self) {
    self->send("startAnimation");
    static_cast<NativeView*>(self)->setNeedsDisplay();
}

} // namespace TESK
