/*
 * Keeps a list of widgets to update, each at its own rate. addAnimation appends an entry,
 * tickAnimations walks the list once per tick and updates each due widget, and removeAnimation
 * clears entries. While a walk runs, walkDepth is above 0, so a removal made inside an update only
 * nulls the entry's widget pointer. Nulled entries are erased when the outermost walk ends, which
 * keeps indices valid during the walk.
 */
#include "core/widget/AnimationVectorHolder.h"

#include "core/widget/OsServices.h"
#include "core/widget/Widget.h"

#include <algorithm>
#include <cstdio>

namespace TESK {

void AnimationVectorHolder::addAnimation(Widget* widget, int32_t framesPerSecond, bool visibleOnly) {
    animations.push_back(Entry{widget, framesPerSecond, 0, visibleOnly});
}

void AnimationVectorHolder::removeAnimation(Widget* widget) {
    std::printf("%d, ", getAnimationCount());
    for (Entry& entry : animations) {
        if (entry.widget == widget) entry.widget = nullptr;
    }
    if (walkDepth == 0) dropRemovedEntries();
    std::printf("%d\n", getAnimationCount());
}

int AnimationVectorHolder::getAnimationCount() const {
    return static_cast<int>(std::count_if(animations.begin(), animations.end(),
                                          [](const Entry& e) { return e.widget != nullptr; }));
}

void AnimationVectorHolder::dropRemovedEntries() {
    std::erase_if(animations, [](const Entry& e) { return e.widget == nullptr; });
}

void AnimationVectorHolder::tickAnimations() {
    if (animations.empty()) return;
    const uint64_t now = osTimeMs();
    ++walkDepth;
    // Indices stay valid while updates run: removals only clear entries and additions append.
    size_t i = 0;
    while (i < animations.size()) {
        // next skips the run of neighbouring entries of the same widget: with entries A, A, B only
        // the first A is considered, and i then jumps to B.
        size_t next = i + 1;
        Widget* const widget = animations[i].widget;
        while (widget != nullptr && next < animations.size() && animations[next].widget == widget) ++next;
        const Entry entry = animations[i];
        bool due = widget != nullptr && (entry.framesPerSecond <= 0 || entry.dueTime <= now);
        if (due && entry.visibleOnly)
            due = widget->isVisible() && (widget->parent == nullptr || widget->parent->isVisible());
        if (due) {
            widget->update(entry.framesPerSecond, now);
            // The update may have removed the entry (widget cleared) or grown the list (reallocated).
            Entry& after = animations[i];
            // A removal during the update nulls the entry, so it is not rescheduled. At 30 frames
            // per second the next update is due 1000 / 30 = 33 ms after now.
            if (after.widget == widget && after.framesPerSecond > 0)
                after.dueTime = now + static_cast<uint64_t>(1000 / after.framesPerSecond);
        }
        i = next;
    }
    if (--walkDepth == 0) dropRemovedEntries();
}

} // namespace TESK
