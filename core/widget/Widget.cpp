/*
 * Implements the base widget: a rectangle relative to the parent, name and help text, and lists of
 * what the widget owns or has deferred (releases and deletes under critical section 19, released
 * objects, malloc blocks, thread handles, timers, watched floats). Redraw, refresh and timer
 * records are built here and handed to the widget's own actionPerformed, while hide, show and
 * setRect throw events to the listeners. A tick record arriving through handleEvent first fires
 * the due timers and then calls update, which either requests a redraw or polls the watched
 * floats. Destruction works the deferred lists off before the other lists are released, freed or
 * joined.
 */
#include "core/widget/Widget.h"

#include "core/events/ActionIds.h"
#include "core/widget/ActionTimerContainer.h"
#include "core/widget/OsServices.h"
#include "graphics/GraphicsAPI.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TESK {

namespace {

// Guards every widget's deferred release and delete lists and its thread joining.
constexpr int32_t kDeferredListSection = 19;

// dynamic_cast to const void* gives the address of the most-derived object, so pointers to
// different bases of one object compare equal; null stays null.
const void* completeObject(const RetainReleaseObject* object) {
    return object != nullptr ? dynamic_cast<const void*>(object) : nullptr;
}

// Float to int without undefined behaviour for NaN or out-of-range values (NaN gives 0).
int32_t toInt32(float value) {
    // NaN is the only value unequal to itself. Examples: 3e9f gives INT32_MAX, and -1.7f truncates
    // toward zero to -1.
    if (!(value == value)) return 0;
    // As a float the literal becomes 2147483648 (2^31), so this catches exactly the values too big
    // for int32_t; the largest float below it, 2147483520, converts exactly.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

Widget::Widget(const Rect& rect, ActionListener* listener) : rect(rect) {
    if (listener != nullptr) addListener(listener);
}

Widget::~Widget() {
    // Deferred releases and deletes run first, while the widget's other lists and threads are
    // still in place.
    releaseAttachedObjects();
    // Taken out of the member first, so an object whose release reaches back into this widget finds an
    // empty list rather than one being walked.
    std::vector<RetainReleaseObject*> toRelease;
    toRelease.swap(releasedObjects);
    for (RetainReleaseObject* object : toRelease) {
        if (object != nullptr) object->release(true);
    }
    for (void* block : ownedBlocks) std::free(block);
    ownedBlocks.clear();
    // Without an OS layer the handles are dropped unjoined.
    if (OSApi* os = globalOS) {
        for (ThreadHandle handle : threads) {
            if (handle != nullptr) os->joinThread(handle);
        }
    }
    threads.clear();
    // Each unique_ptr deletes its timer container here, last of all.
    timers.clear();
}

void Widget::setName(const char* text) {
    name.assign(text);
}

const char* Widget::getName() const {
    return name.getText();
}

void Widget::showDescription() {
    TextHolder description = getDescription();
    // An empty description leaves the graphics layer's previous text in place.
    if (!description.isEmpty() && globalGraphics != nullptr) globalGraphics->descriptionText = description;
}

void Widget::setHelpText(const char* text) {
    helpText.assign(text);
    // Only ever set here, so clearing the help text later keeps hasHelp true.
    if (!helpText.isEmpty()) hasHelp = true;
}

void Widget::showHelp() {
    if (!helpText.isEmpty()) throwEvent(actionHelpText, 0, 0, helpText.getText());
}

bool Widget::isWindowOpen() {
    return parent != nullptr ? parent->isWindowOpen() : true;
}

void Widget::update(int32_t framesPerSecond, uint64_t timeMs) {
    if (updateCallback) updateCallback(framesPerSecond, timeMs, this);
    // A full redraw replaces the watched-value poll, so while redrawOnUpdate is set no
    // actionValueWatched is thrown from here.
    if (redrawOnUpdate)
        invalidate(-1);
    else
        checkWatchedValues();
}

int Widget::countReferences(const void* object) const {
    int count = 0;
    // The parent is compared by its complete-object address too.
    if (parent != nullptr && dynamic_cast<const void*>(parent) == object) ++count;
    {
        // Only the two deferred lists are read under section 19; the other lists are read
        // unlocked.
        ScopedOsSection section(kDeferredListSection);
        for (RetainReleaseObject* entry : deferredReleases) count += completeObject(entry) == object ? 1 : 0;
        for (const DeferredDelete& entry : deferredDeletes) count += entry.identity == object ? 1 : 0;
    }
    for (RetainReleaseObject* entry : releasedObjects) count += completeObject(entry) == object ? 1 : 0;
    for (void* block : ownedBlocks) count += block == object ? 1 : 0;
    for (const std::unique_ptr<ActionTimerContainer>& timer : timers)
        count += dynamic_cast<const void*>(timer.get()) == object ? 1 : 0;
    // Listeners are unique in the list. Only the address is compared: a listener is found when its listener
    // part starts its object, which holds for every widget.
    if (hasListener(static_cast<const ActionListener*>(object))) ++count;
    // Example: an object that is both the parent and a listener counts 2.
    return count;
}

ActionTimerContainer* Widget::addTimer(int32_t timerId, int32_t repeats, int32_t actionId, float interval) {
    // The widget owns the container; the returned pointer stays valid until runDueTimers erases
    // the timer or the widget is destroyed.
    auto timer = std::make_unique<ActionTimerContainer>();
    timer->interval = interval;
    timer->timerId = timerId;
    timer->repeats = repeats;
    timer->actionId = actionId;
    const uint64_t now = osTimeMs();
    // Both times start from now, so the first firing comes one interval after the timer is added.
    timer->lastFireTime = now;
    timer->dueTime = now + timer->intervalMs();
    ActionTimerContainer* result = timer.get();
    timers.push_back(std::move(timer));
    return result;
}

void Widget::addReleasedObject(RetainReleaseObject* object) {
    // No duplicate check: an object added twice is released twice at destruction.
    releasedObjects.push_back(object);
}

void Widget::removeReleasedObject(RetainReleaseObject* object) {
    // std::erase removes every occurrence, so one call undoes repeated adds.
    std::erase(releasedObjects, object);
}

void Widget::addOwnedBlock(void* block) {
    ownedBlocks.push_back(block);
}

void Widget::removeOwnedBlock(void* block) {
    std::erase(ownedBlocks, block);
}

ThreadHandle Widget::addThread(ThreadHandle handle) {
    threads.push_back(handle);
    return handle;
}

void Widget::removeThread(ThreadHandle handle) {
    std::erase(threads, handle);
}

void Widget::joinThreads(int maximum) {
    OSApi* os = globalOS;
    if (os == nullptr) return;
    ScopedOsSection section(kDeferredListSection);
    // Zero or a negative maximum joins every thread. Example: five handles and maximum 2 join the
    // first three, in the order they were added.
    const size_t keep = maximum > 0 ? static_cast<size_t>(maximum) : 0;
    while (threads.size() > keep) {
        ThreadHandle oldest = threads.front();
        threads.erase(threads.begin());
        if (oldest != nullptr) os->joinThread(oldest);
    }
}

void Widget::deliverRedrawRequest(Rect& area, int32_t index) {
    // An index of -1 stands for redrawIndex; the area travels as a pointer in the record, with
    // this widget as its thrower.
    const ActionEvent event(actionRedrawRect, index == -1 ? redrawIndex : index, 0, nullptr, &area, 0.0f,
                            0.0f, static_cast<ActionThrower*>(this));
    actionPerformed(event);
}

void Widget::invalidate(int32_t index) {
    Rect area = getScreenRect();
    deliverRedrawRequest(area, index);
}

void Widget::invalidateRect(const Rect& area, int32_t index) {
    // A copy, so the record's non-const pointer never reaches the caller's rectangle.
    Rect copy(area);
    deliverRedrawRequest(copy, index);
}

Rect Widget::getScreenRect() {
    return getAbsoluteRect();
}

void Widget::refresh() {
    const ActionEvent event(actionRefresh, 0, 0, nullptr, nullptr, 0.0f, 0.0f,
                            static_cast<ActionThrower*>(this));
    actionPerformed(event);
}

bool Widget::isVisible() {
    return visible;
}

bool Widget::shouldDraw() {
    return isVisible();
}

void Widget::hide(bool notify) {
    // Hiding an already hidden widget throws nothing and requests no redraw.
    if (!visible) return;
    visible = false;
    // onHide runs whatever notify says; notify only decides the redraw request.
    onHide(notify);
    if (notify) invalidate(-1);
}

void Widget::show(bool notify) {
    if (visible) return;
    visible = true;
    onShow(notify);
    if (notify) invalidate(-1);
}

void Widget::onHide(bool) {
    throwEvent(actionWidgetHidden);
}

void Widget::onShow(bool) {
    throwEvent(actionWidgetShown);
}

void Widget::setRect(const Rect& newRect) {
    // Only the four edges of the stored rectangle are compared; an equal rectangle throws nothing.
    if (newRect.left == rect.left && newRect.top == rect.top && newRect.right == rect.right &&
        newRect.bottom == rect.bottom)
        return;
    // Copied before the assign so the event carries the old rectangle; the pointer is valid only
    // while the event is delivered.
    Rect previous(rect);
    rect.assign(newRect);
    throwEvent(actionWidgetMoved, 0, 0, nullptr, &previous);
}

Rect Widget::getAbsoluteRect() {
    Rect result(rect);
    if (parent != nullptr) {
        // Recursive: the parent's absolute rectangle already includes every ancestor. Example:
        // root at (5,5), parent at (10,20) inside it and this rect's left 3 give an absolute left
        // of 18.
        const Rect parentRect = parent->getAbsoluteRect();
        result.offset(parentRect.left, parentRect.top);
    }
    return result;
}

TextHolder Widget::getDescription() {
    return name;
}

void Widget::activate() {}

void Widget::deactivate() {}

int32_t Widget::integerQuery() {
    return 0;
}

float Widget::firstFloatQuery() {
    return 0.0f;
}

float Widget::secondFloatQuery() {
    return 0.0f;
}

float Widget::thirdFloatQuery() {
    return 0.0f;
}

void Widget::draw(Widget* root, const Rect& clip) {
    // No visibility test here, and nothing is drawn without a drawCallback.
    if (drawCallback && clip.intersects(getAbsoluteRect())) drawCallback(root, clip);
}

bool Widget::mouseButton(Point& position, int button, int released, Widget*, const Rect&) {
    // Only a widget with help, and only for a position inside it, passes the click to the
    // double-click detection with truncated integer coordinates; that branch leaves
    // lastMousePosition unchanged.
    if (hasHelp && getAbsoluteRect().containsPoint(position))
        return handleClick(toInt32(position.x), toInt32(position.y), button, released);
    lastMousePosition = position;
    return false;
}

bool Widget::mouseMove(Point& position, int, Widget*, const Rect&) {
    lastMousePosition = position;
    return false;
}

bool Widget::mouseWheel(Point&, int, Widget*, const Rect&, float) {
    return false;
}

bool Widget::keyPressed(Point&, int8_t, Widget*) {
    return false;
}

bool Widget::handleEvent(const ActionEvent& event) {
    if (event.type == actionTick) {
        // Timers fire before update, so the update callback runs after this tick's timer records
        // were delivered.
        runDueTimers();
        // x carries the frame rate and a the time; a is read as unsigned 32 bits and widened, so a
        // = -1 becomes 4294967295 ms.
        update(toInt32(event.x), static_cast<uint64_t>(static_cast<uint32_t>(event.a)));
    }
    return false;
}

void Widget::onDoubleClick(int x, int y) {
    // The base detection runs before actionHelpShow is thrown with the click position.
    HelpDisplayer::onDoubleClick(x, y);
    throwEvent(actionHelpShow, x, y);
}

void Widget::onSecondaryDoubleClick(int x, int y) {
    throwEvent(actionHelpHide, x, y);
}

void Widget::displayHelp() {
    showHelp();
}

void Widget::queueRelease(RetainReleaseObject* object) {
    if (object == nullptr) return;
    // The retain happens under the same lock as the push, so the object is held from the moment it
    // is queued until releaseAttachedObjects releases it.
    ScopedOsSection section(kDeferredListSection);
    object->retain(true);
    deferredReleases.push_back(object);
}

void Widget::appendDeferredDelete(const DeferredDelete& entry) {
    ScopedOsSection section(kDeferredListSection);
    deferredDeletes.push_back(entry);
}

int Widget::getDeferredCount() const {
    ScopedOsSection section(kDeferredListSection);
    return static_cast<int>(deferredReleases.size() + deferredDeletes.size());
}

void Widget::releaseAttachedObjects() {
    ScopedOsSection section(kDeferredListSection);
    // The lists are taken out before they are worked off, so a release or destructor that queues more
    // objects on this widget appends to a fresh list instead of one being walked; those are done next round.
    while (!deferredReleases.empty() || !deferredDeletes.empty()) {
        std::vector<RetainReleaseObject*> releases;
        releases.swap(deferredReleases);
        std::vector<DeferredDelete> deletes;
        deletes.swap(deferredDeletes);
        // Within each round every release comes before any delete.
        for (RetainReleaseObject* object : releases) object->release(true);
        for (const DeferredDelete& entry : deletes) entry.destroy(entry.object);
    }
}

void Widget::watchValue(float* value, int32_t watchId) {
    // A null pointer is ignored; the three watch vectors grow together, so one index addresses a
    // value, its last seen value and its id.
    if (value == nullptr) return;
    watchedValues.push_back(value);
    // The current value is the starting point, so the first check reports a change only if the
    // float moved after registration.
    watchedLastValues.push_back(*value);
    watchedIds.push_back(watchId);
}

void Widget::checkWatchedValues() {
    bool changed = false;
    // By index: a listener of actionValueWatched may watch further values meanwhile.
    for (size_t i = 0; i < watchedValues.size(); ++i) {
        const float current = *watchedValues[i];
        const float last = watchedLastValues[i];
        // A NaN is skipped without being stored, so the last real value stays the reference.
        if (std::isnan(current)) continue;
        // A stored NaN can only come from watchValue's snapshot; then any number counts as a
        // change. Example: last 0.5 and current 0.5 is skipped; last NaN and current 0.5 is stored
        // as a change.
        if (!std::isnan(last) && current == last) continue;
        watchedLastValues[i] = current;
        changed = true;
        if (watchedIds[i] != 0) throwEvent(actionValueWatched, watchedIds[i]);
    }
    // One redraw request covers every change of this pass.
    if (changed) invalidate(-1);
}

Point Widget::absolutePosition() {
    // Sums rect.left and rect.top up the chain directly, without the virtual getAbsoluteRect.
    Point position(rect.left, rect.top);
    for (Widget* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
        position.x += ancestor->rect.left;
        position.y += ancestor->rect.top;
    }
    return position;
}

void Widget::runDueTimers() {
    const uint64_t now = osTimeMs();
    // By index, and without starting over after a removal: each timer fires at most once per tick, and a
    // timer added by a listener meanwhile is looked at in the same walk.
    size_t i = 0;
    while (i < timers.size()) {
        ActionTimerContainer* timer = timers[i].get();
        if (now < timer->dueTime) {
            ++i;
            continue;
        }
        const bool forever = timer->repeats == kTimerForever;
        // A negative repeats other than kTimerForever does not fire; such a timer is erased below.
        if (timer->repeats >= 0 || forever) {
            const ActionEvent event(actionTimerFired, timer->timerId, timer->repeats, nullptr, timer,
                                    timer->interval, 0.0f, nullptr);
            // The record points at the timer's heap container, which stays put even if a listener
            // adds timers and the vector reallocates.
            actionPerformed(event);
        }
        // Example: repeats 2 fires with 2, then 1, then 0 and is erased after that third firing; a
        // zero or negative interval erases the timer after its first firing.
        if ((timer->repeats > 0 || forever) && timer->interval > 0.0f) {
            // The next due time counts from the previous due time, not from now, so the schedule
            // does not drift; a timer several intervals late catches up one firing per tick.
            timer->lastFireTime = timer->dueTime;
            timer->dueTime += timer->intervalMs();
            if (!forever) --timer->repeats;
            ++i;
        } else {
            // i stays, since the next timer has moved into this slot.
            timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

} // namespace TESK
