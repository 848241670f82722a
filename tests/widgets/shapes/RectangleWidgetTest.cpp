/*
 * Checks RectangleWidget and CircleWidget through the calls logged by RecordingGraphics. A
 * rectangle fills and then frames its absolute rectangle before its children draw, scales about
 * its centre, and draws nothing when both colours have alpha 0. A circle fills and outlines an
 * ellipse with fixed alphas whatever alphas it stores.
 */
#include "widgets/shapes/RectangleWidget.h"

#include "widgets/shapes/CircleWidget.h"
#include "core/widget/Container.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// A panel at (10, 20) inside a parent at (100, 200) is drawn at (110, 220), 20 x 40. The second
// constructor colour fills the rectangle and the first frames it. The clip passes through
// unchanged.
TEST(RectangleWidget, FillsThenFramesItsAbsoluteRectangleThenDrawsChildren) {
    ScopedRecordingGraphics g;
    Container parent(Rect(100, 200, 400, 400), nullptr);
    RectangleWidget panel(Rect(10, 20, 30, 60), Color(1, 2, 3, 4), Color(5, 6, 7, 8));
    parent.addChild(&panel, true);
    Widget child(Rect(1, 1, 5, 5), nullptr);
    child.drawCallback = [&](Widget*, const Rect&) { g->mark("child"); };
    panel.addChild(&child, true);

    panel.draw(&parent, Rect(0, 0, 1000, 1000));
    EXPECT_EQ(g->lines(), (std::vector<std::string>{"fillRect 110 220 20 40 5 6 7 8",
                                                    "drawRect 1 0 110 220 20 40 1 2 3 4", "child"}));
    EXPECT_EQ(g->calls[0].clip.right, 1000.0f);
    panel.removeAllChildren();
    parent.removeAllChildren();
}

// Scaling by s about the centre (20, 40) gives a size of 20s x 40s. At 0.5 the rectangle is 10 x
// 20 at (15, 30), and at 0 it collapses to the centre. A scale of -1 gives a negative size drawn
// from (30, 60). Each draw makes exactly two calls.
TEST(RectangleWidget, ScalesAboutItsCentre) {
    ScopedRecordingGraphics g;
    RectangleWidget panel(Rect(10, 20, 30, 60), Color(0, 0, 0, 255), Color(0, 0, 0, 0));
    struct Case {
        float scale;
        const char* fill;
    };
    const Case cases[] = {{2.0f, "fillRect 0 0 40 80 0 0 0 0"},
                          {0.5f, "fillRect 15 30 10 20 0 0 0 0"},
                          {0.0f, "fillRect 20 40 0 0 0 0 0 0"},
                          {-1.0f, "fillRect 30 60 -20 -40 0 0 0 0"}};
    for (const Case& c : cases) {
        g->clear();
        panel.scale = c.scale;
        panel.draw(nullptr, Rect(0, 0, 100, 100));
        ASSERT_EQ(g->calls.size(), 2u);
        EXPECT_EQ(g->lines()[0], c.fill) << "scale " << c.scale;
    }
}

// Both alphas exactly 0 draw nothing, children included; one visible colour is enough to draw both.
TEST(RectangleWidget, TransparentColoursDrawNothing) {
    ScopedRecordingGraphics g;
    RectangleWidget panel(Rect(0, 0, 10, 10), Color(0, 0, 0, 0), Color(255, 255, 255, 0));
    Widget child(Rect(1, 1, 5, 5), nullptr);
    child.drawCallback = [&](Widget*, const Rect&) { g->mark("child"); };
    panel.addChild(&child, true);
    panel.draw(nullptr, Rect(0, 0, 100, 100));
    EXPECT_TRUE(g->calls.empty());

    // Any nonzero alpha, even 0.5 on the fill alone, is enough to draw the fill, the frame and the
    // child.
    panel.setFillColour(Color(1, 2, 3, 0.5f));
    panel.draw(nullptr, Rect(0, 0, 100, 100));
    EXPECT_EQ(g->names(), (std::vector<std::string>{"fillRect", "drawRect", "child"}));

    panel.setFrameColour(Color(9, 8, 7, 6));
    EXPECT_EQ(panel.frameColour.red, 9.0f);
    EXPECT_EQ(panel.frameColour.alpha, 6.0f);
    panel.removeAllChildren();
}

TEST(CircleWidget, FillsTranslucentAndOutlinesOpaqueWhateverTheStoredAlphas) {
    ScopedRecordingGraphics g;
    Container parent(Rect(50, 60, 400, 400), nullptr);
    CircleWidget circle(Rect(10, 20, 40, 30), Color(1, 2, 3, 0), Color(4, 5, 6, 0));
    parent.addChild(&circle, true);
    // The ellipse's top-left is (50 + 10, 60 + 20) = (60, 80), and its size is 30 x 10. The fill
    // takes the second colour with alpha 200 and the outline the first colour with alpha 255,
    // although both stored alphas are 0.
    circle.draw(&parent, Rect(0, 0, 500, 500));
    EXPECT_EQ(g->lines(), (std::vector<std::string>{"fillEllipse 60 80 30 10 4 5 6 200",
                                                    "drawEllipse 1 1 60 80 30 10 1 2 3 255"}));
    // The setters store the given alphas as they are, even though drawing replaces them.
    circle.setOutlineColour(Color(7, 8, 9, 10));
    circle.setFillColour(Color(11, 12, 13, 14));
    EXPECT_EQ(circle.outlineColour.blue, 9.0f);
    EXPECT_EQ(circle.fillColour.alpha, 14.0f);
    parent.removeAllChildren();
}

} // namespace
} // namespace TESK
