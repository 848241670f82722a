#pragma once

#include "core/params/ParameterDistributorContainer.h"
#include "widgets/input/AnimationItem.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TESK {

// Plays a timeline of keyframed items (AnimationItem) over a time range, once or in a loop: each item draws
// its bitmap and/or places and draws its widget during its own window, with position, colour and scale
// taken from its keys under its own easing. Time advances by tick: from the clock, or by an explicit step
// (the frame tick record's x, in seconds). Stopped widgets draw nothing; children are never drawn.
//
// Owns its items; item widgets belong to others and must outlive the widget. GUI thread only.
class AnimationWidget : public ParameterDistributorContainer {
public:
    AnimationWidget(const Rect& rect, bool loop);
    ~AnimationWidget() override;

    // Takes ownership of the item.
    void addItem(std::unique_ptr<AnimationItem> item);
    // Plays from start to end (ms; end 0 = the timeline's length) and ticks once.
    void play(int32_t start, int32_t end);
    // step in seconds; 0 takes the time from the clock. Non-finite steps are ignored.
    void tick(float step);

    // Eased progress for curvature c.
    static float ease(float u, float c);

    // A frame tick record advances the timeline by its x; answers false to every record and passes none on.
    bool handleEvent(const ActionEvent& event) override;
    void draw(Widget* root, const Rect& clip) override;

    std::vector<std::unique_ptr<AnimationItem>> items;
    double playPosition = 0.0; // ms
    int32_t endTime = 0;
    int32_t startTime = 0;
    bool playing = false;
    // Clock time of the previous clock-driven tick; -1 = none. A tick with an explicit step sets it back to
    // -1, so a later clock tick starts counting from its own time instead of jumping by the clock's value.
    int64_t lastTickTime = -1;
    bool loop;
    int32_t length = 0; // the largest startTime + duration over the items

private:
    void updateLength();
    void drawItem(AnimationItem& item, Widget* root, const Rect& area, const Rect& clip);
};

} // namespace TESK
