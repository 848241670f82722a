#pragma once

#include <cstdint>
#include <vector>

namespace TESK {

class Widget;

// A list of widgets that want Widget::update at their own rate: the plug-in instance keeps one (every
// host-automation parameter runs at each GUI tick) and so does the graphics layer (timer widgets). Widgets
// are not owned; whoever adds one removes it before destroying it.
//
// tickAnimations reads the clock once and updates each due entry with (its rate, now); rate 0 (or less)
// means every tick, otherwise the next update is due 1000 / rate ms later (whole milliseconds). An update
// may add and remove entries, its own included: removed entries are skipped from then on, added ones are
// handled in the same tick when the walk reaches them.
//
// GUI thread only, no lock. Allocates when the list grows.
class AnimationVectorHolder {
public:
    struct Entry {
        Widget* widget = nullptr;    // null: removed during a walk, dropped when the walk ends
        int32_t framesPerSecond = 0; // 0 or less: at every tick
        uint64_t dueTime = 0;        // ms of the OS clock; 0 makes a new entry due at once
        bool visibleOnly = false;    // only while the widget and its direct parent are visible
    };

    virtual ~AnimationVectorHolder() = default;

    // Appends an entry due at once; a widget may be added more than once.
    void addAnimation(Widget* widget, int32_t framesPerSecond, bool visibleOnly);
    // Removes every entry of the widget. Prints the number of entries before and after to standard output
    // ("%d, %d\n").
    void removeAnimation(Widget* widget);
    // Of several neighbouring entries of one widget only the first is handled in a tick.
    void tickAnimations();

    // Entries still in the list (removed ones awaiting the end of a walk not counted).
    int getAnimationCount() const;
    const std::vector<Entry>& getAnimations() const { return animations; }

private:
    void dropRemovedEntries();

    std::vector<Entry> animations;
    int walkDepth = 0; // > 0 while tickAnimations runs: removals only clear the widget pointer
};

} // namespace TESK
