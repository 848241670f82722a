/*
 * Checks moveWidgetBy: a zero offset does nothing, while any nonzero offset shifts only the first
 * rectangle of a region and throws actionWidgetMoved carrying the rectangle as it was before the
 * move.
 */
#include "core/widget/WidgetMove.h"

#include "core/events/ActionIds.h"
#include "core/widget/Widget.h"
#include "tests/support/EventRecorder.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

TEST(WidgetMove, OffsetsTheRectangleAndReportsWhereItWas) {
    EventRecorder heard;
    Widget widget(Rect(10, 20, 30, 50), &heard);
    widget.rect.next = new Rect(100, 100, 110, 110); // a region: only the first rectangle moves

    // Both offsets zero: no move and no event.
    moveWidgetBy(widget, 0, 0);
    EXPECT_TRUE(heard.events.empty());

    moveWidgetBy(widget, 5, -7);
    EXPECT_EQ(widget.rect.left, 15.0f);
    EXPECT_EQ(widget.rect.top, 13.0f);
    EXPECT_EQ(widget.rect.right, 35.0f);
    EXPECT_EQ(widget.rect.bottom, 43.0f);
    EXPECT_EQ(widget.rect.next->left, 100.0f);

    ASSERT_EQ(heard.events.size(), 1u);
    const EventRecorder::Heard& moved = heard.events[0];
    EXPECT_EQ(moved.event.type, actionWidgetMoved);
    EXPECT_EQ(moved.event.a, 0);
    EXPECT_EQ(moved.event.b, 0);
    EXPECT_TRUE(moved.event.text.isEmpty());
    // The event itself has a and b at 0 and no text; the old rectangle arrives alongside it in the
    // recorder's rect.
    EXPECT_EQ(moved.event.sender, static_cast<ActionThrower*>(&widget));
    EXPECT_EQ(moved.rect.left, 10.0f);
    EXPECT_EQ(moved.rect.top, 20.0f);
    EXPECT_EQ(moved.rect.right, 30.0f);
    EXPECT_EQ(moved.rect.bottom, 50.0f);

    // A change on a single axis still moves the widget and throws a second event.
    moveWidgetBy(widget, 0, 1); // one axis is enough
    EXPECT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(widget.rect.top, 14.0f);
}

} // namespace
} // namespace TESK
