#pragma once

#include "core/events/ActionImplementer.h"
#include "core/geometry/Point.h"
#include "core/geometry/Rect.h"
#include "core/os/OSApi.h"
#include "core/text/TextHolder.h"
#include "core/widget/HelpDisplayer.h"
#include "core/widget/RetainReleaseObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace TESK {

class ActionTimerContainer;

// The base of every element of the GUI tree and of the objects that live in the tree without drawing (the
// graphics layer, the plug-in instance, host-automation parameters, effects). It listens and throws (by
// default it relays what it hears to its listeners, so events bubble to the root), turns double clicks into
// help, and is reference counted.
//
// The rectangle is relative to the parent's top-left corner; points given to the input operations and
// rectangles of redraw requests are absolute view coordinates. Redraw requests (invalidate, refresh) are not
// thrown but handed to the widget's own actionPerformed, so a subclass can intercept them; the relay then
// passes them to the listeners, normally the parent container, and so up to the plug-in instance.
//
// The first argument of draw and of the input operations is the root of the tree being drawn or fed (the
// plug-in instance), passed down unchanged; the graphics layer is reached through globalGraphics.
//
// Threads: GUI thread, except queueRelease, queueDelete, releaseAttachedObjects and joinThreads, which any
// thread may call: they hold the OS layer's critical section 19 (inside 17, outside 8). Destroying a widget
// neither removes it from its parent nor from the throwers it listens to: its owner does that first.
class Widget : public ActionImplementer, public HelpDisplayer, public RetainReleaseObject {
public:
    // Called by the base draw with the root being drawn and the clip region.
    using DrawCallback = std::function<void(Widget* root, const Rect& clip)>;
    // Called by update with frames per second, the time in ms and the widget.
    using UpdateCallback = std::function<void(int32_t framesPerSecond, uint64_t timeMs, Widget* widget)>;

    // rect is copied (with its chain); a non-null listener hears the widget's events from the start.
    Widget(const Rect& rect, ActionListener* listener);
    // In order: releaseAttachedObjects, release releasedObjects, free ownedBlocks, join threads (while an OS
    // layer exists), delete the timers.
    ~Widget() override;

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void setName(const char* text);
    virtual const char* getName() const;
    // Stores a non-empty getDescription as the graphics layer's description text.
    virtual void showDescription();
    // Sets hasHelp when the text is not empty; an empty text leaves hasHelp as it was.
    virtual void setHelpText(const char* text);
    // Throws actionHelpText with the help text, when there is one.
    virtual void showHelp();
    // The parent's answer; true without a parent (the plug-in instance answers its window state).
    virtual bool isWindowOpen();
    // The updateCallback, then a redraw request when redrawOnUpdate is set, else checkWatchedValues.
    virtual void update(int32_t framesPerSecond, uint64_t timeMs);
    // How often the object occurs as parent, deferred release or delete, released object, owned block, timer
    // or listener of this widget. Objects compare by the address of their complete object (any base
    // pointer of the same object matches); owned blocks by their address.
    virtual int countReferences(const void* object) const;
    // A timer owned by this widget, first due interval seconds from now; see ActionTimerContainer.
    virtual ActionTimerContainer* addTimer(int32_t timerId, int32_t repeats, int32_t actionId,
                                           float interval);
    // Released once when the widget is destroyed (no lock on the list).
    virtual void addReleasedObject(RetainReleaseObject* object);
    virtual void removeReleasedObject(RetainReleaseObject* object);
    // A block from std::malloc, returned with std::free when the widget is destroyed; no destructor runs.
    // Objects that need their destructor belong in queueDelete or addReleasedObject instead.
    virtual void addOwnedBlock(void* block);
    // Takes every entry of the block out of the list; the block is not freed.
    virtual void removeOwnedBlock(void* block);
    // Joined when the widget is destroyed; null and repeated handles are accepted. Answers the handle.
    virtual ThreadHandle addThread(ThreadHandle handle);
    // Takes every entry of the handle out of the list; the thread is neither joined nor stopped.
    virtual void removeThread(ThreadHandle handle);
    // Under section 19: joins and forgets the oldest threads until at most `maximum` remain. Nothing
    // without an OS layer.
    virtual void joinThreads(int maximum);
    // Redraw request for getScreenRect; -1 means redrawIndex.
    virtual void invalidate(int32_t redrawIndex);
    // Redraw request for a copy of rect (absolute coordinates).
    virtual void invalidateRect(const Rect& rect, int32_t redrawIndex);
    virtual Rect getScreenRect();
    // Hands an actionRefresh record to this widget's own actionPerformed.
    virtual void refresh();
    virtual bool isVisible();
    virtual bool shouldDraw();
    // Hides (onHide, then a redraw request when notify is set); nothing when already hidden.
    virtual void hide(bool notify);
    // Shows (onShow, then a redraw request when notify is set); nothing when already visible.
    virtual void show(bool notify);
    // Throw actionWidgetHidden / actionWidgetShown.
    virtual void onHide(bool notify);
    virtual void onShow(bool notify);
    // Stores a rectangle whose first rectangle differs and throws actionWidgetMoved with the old one.
    virtual void setRect(const Rect& newRect);
    // rect moved by the parent's absolute top-left corner (only the first rectangle of the chain moves).
    virtual Rect getAbsoluteRect();
    // A copy of the name.
    virtual TextHolder getDescription();
    // Nothing here; buttons, displays, editors and effects override them.
    virtual void activate();
    virtual void deactivate();
    // Constant answers (0 and 0.0) that nothing overrides or calls yet.
    virtual int32_t integerQuery();
    virtual float firstFloatQuery();
    virtual float secondFloatQuery();
    virtual float thirdFloatQuery();
    // Calls drawCallback when the clip meets getAbsoluteRect; the caller has tested visibility.
    virtual void draw(Widget* root, const Rect& clip);
    // Input: position in absolute coordinates (a container writes its mapped position back), button 1 or
    // 4, released 0 for a press and 1 for a release. Each answers whether it consumed the event.
    // A widget with help runs the double-click detection on presses inside it; otherwise the position is
    // remembered in lastMousePosition.
    virtual bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip);
    // Remembers the position; answers false.
    virtual bool mouseMove(Point& position, int button, Widget* root, const Rect& clip);
    // flag: 1 while a modifier is held; delta: vertical wheel delta, never 0.
    virtual bool mouseWheel(Point& position, int flag, Widget* root, const Rect& clip, float delta);
    virtual bool keyPressed(Point& position, int8_t character, Widget* root);
    // Records sent down the tree: actionTick runs the due timers, then update(x as fps, a as time). Always
    // answers false, so a container passes a tick to every child.
    virtual bool handleEvent(const ActionEvent& event);

    void onDoubleClick(int x, int y) override;
    void onSecondaryDoubleClick(int x, int y) override;
    void displayHelp() override;

    // Under section 19: retains the object (locked) and releases it at the next releaseAttachedObjects.
    void queueRelease(RetainReleaseObject* object);
    // Under section 19: deletes the object at the next releaseAttachedObjects.
    template <class T> void queueDelete(T* object) {
        static_assert(std::has_virtual_destructor_v<T>, "deferred deletes go through a virtual destructor");
        if (object != nullptr)
            appendDeferredDelete(DeferredDelete{dynamic_cast<const void*>(object), object, &deleteAs<T>});
    }
    // Under section 19 (when an OS layer exists): releases the deferred releases, then deletes the deferred
    // deletes. Objects queued meanwhile (by those destructors) are handled in the same call.
    void releaseAttachedObjects();
    // Registers a float checked by checkWatchedValues; id 0 makes a change only request a redraw.
    void watchValue(float* value, int32_t watchId);
    // For each watched float that differs from its last seen value: stores it and, for a non-zero id, throws
    // actionValueWatched with a = id; then one redraw request when anything changed. A NaN is never a
    // change; a number after a NaN is.
    void checkWatchedValues();
    // Sum of the top-left corners of this widget and all its ancestors.
    Point absolutePosition();

    int getTimerCount() const { return static_cast<int>(timers.size()); }
    int getThreadCount() const { return static_cast<int>(threads.size()); }
    int getDeferredCount() const;

    Widget* parent = nullptr; // the container holding this widget; set and cleared by it
    bool visible = true;
    bool inputDisabled = false; // a container passes no pointer, key or tick input while set
    Rect rect;                  // relative to the parent's top-left corner
    bool captureButton = false; // set on the widget and its ancestors to get the next button event
    bool captureMove = false;   // the same for pointer moves
    TextHolder helpText;
    bool hasHelp = false;    // never cleared once a non-empty help text was set
    int32_t redrawIndex = 0; // dirty-region index used for redraw requests given -1
    Point lastMousePosition;
    TextHolder name;
    DrawCallback drawCallback;
    bool redrawOnUpdate = false;
    UpdateCallback updateCallback;

private:
    struct DeferredDelete {
        const void* identity; // the complete object's address, for countReferences
        void* object;
        void (*destroy)(void* object);
    };
    template <class T> static void deleteAs(void* object) { delete static_cast<T*>(object); }

    void appendDeferredDelete(const DeferredDelete& entry);
    void runDueTimers();
    void deliverRedrawRequest(Rect& area, int32_t index);

    // Guarded by critical section 19.
    std::vector<RetainReleaseObject*> deferredReleases;
    std::vector<DeferredDelete> deferredDeletes;
    std::vector<RetainReleaseObject*> releasedObjects;
    std::vector<void*> ownedBlocks;
    std::vector<ThreadHandle> threads;
    std::vector<std::unique_ptr<ActionTimerContainer>> timers;
    std::vector<float*> watchedValues;
    std::vector<float> watchedLastValues;
    std::vector<int32_t> watchedIds;
};

} // namespace TESK
