/*
 * Checks TextBox through the drawText calls logged by RecordingGraphics and through fitToText
 * measured with a registered font. The tests cover the default values, the order of constructor
 * arguments, and placement by alignment. They also cover the shadow being drawn before the text
 * and the draw hook, the widget skipping a clip that only touches it, and fitToText, which only
 * ever shrinks the box and reports a move only when its centred box moves.
 */
#include "widgets/shapes/TextBox.h"

#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// A font whose "a" is 10 wide, "b" 12 and blank 4, 16 high.
void registerFont(RecordingGraphics& g, const char* name) {
    // Glyphs sit side by side in one strip, so each starts where the previous one ends: 0, 10 and
    // 22. The font is 3 glyphs, "ab ", with a height of 16.
    uint8_t pixels[4] = {};
    const int32_t xs[] = {0, 10, 22};
    const int32_t widths[] = {10, 12, 4};
    g.registerFont(name, pixels, 4, 1, 1, 4, xs, nullptr, widths, nullptr, "ab ", 3, 16, 0, 0);
}

TEST(TextBox, DefaultsAndConstruction) {
    // A default box has empty text and font, white text and shadow colours, scale 1 and an empty
    // rectangle.
    const TextBox empty;
    EXPECT_TRUE(empty.text.isEmpty());
    EXPECT_TRUE(empty.font.isEmpty());
    EXPECT_EQ(empty.alignment, 0);
    EXPECT_EQ(empty.textColour.toRGBA32(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.shadowColour.toRGBA32(), 0xFFFFFFFFu);
    EXPECT_FALSE(empty.shadow);
    EXPECT_EQ(empty.letterSpacing, 0.0f);
    EXPECT_EQ(empty.textScale, 1.0f);
    EXPECT_EQ(empty.rotation, 0.0f);
    EXPECT_EQ(empty.shadowOffset.x, 0.0f);
    EXPECT_TRUE(empty.rect.isEmpty());

    // The argument order is rectangle, text, colour, alignment, shadow flag, letter spacing,
    // shadow colour, shadow offset and font. textScale is not among them, so it stays at 1.
    TextBox box(Rect(1, 2, 3, 4), TextHolder("hi"), Color(1, 2, 3, 4), 2, true, 1.5f, Color(5, 6, 7, 8),
                Point(2, 3), TextHolder("Small"));
    EXPECT_EQ(box.text, "hi");
    EXPECT_EQ(box.font, "Small");
    EXPECT_EQ(box.alignment, 2);
    EXPECT_TRUE(box.shadow);
    EXPECT_EQ(box.letterSpacing, 1.5f);
    EXPECT_EQ(box.shadowColour.green, 6.0f);
    EXPECT_EQ(box.shadowOffset.y, 3.0f);
    EXPECT_EQ(box.textScale, 1.0f);
}

// The left edge 10 in a parent at 100 gives 110, and the top 220.7 is drawn at 220. Right
// alignment uses the right edge, 100 + 111 = 211. An unknown alignment such as 7 falls back to
// left, drawn as 0. After the colour, each line gives spacing 2, scale 1.5, the alignment and
// rotation 30.
TEST(TextBox, AlignmentPlacesTheTextInTheBox) {
    ScopedRecordingGraphics g;
    Container parent(Rect(100, 200, 600, 600), nullptr);
    TextBox box(Rect(10, 20.7f, 111, 40), TextHolder("ab"), Color(1, 2, 3, 4), 0, false, 2.0f, Color(),
                Point(1, 1), TextHolder("F"));
    parent.addChild(&box, true);
    box.textScale = 1.5f;
    box.rotation = 30.0f;
    struct Case {
        int32_t alignment;
        const char* line;
    };
    // The box is 101 wide: centred text sits 50 to the right of its left side.
    const Case cases[] = {{0, "drawText F ab 110 220 1 2 3 4 2 1.5 0 30"},
                          {1, "drawText F ab 211 220 1 2 3 4 2 1.5 1 30"},
                          {2, "drawText F ab 160 220 1 2 3 4 2 1.5 2 30"},
                          {7, "drawText F ab 110 220 1 2 3 4 2 1.5 0 30"}};
    for (const Case& c : cases) {
        g->clear();
        box.alignment = c.alignment;
        box.draw(&parent, Rect(0, 0, 1000, 1000));
        ASSERT_EQ(g->calls.size(), 1u);
        EXPECT_EQ(g->lines()[0], c.line) << "alignment " << c.alignment;
    }
    parent.removeAllChildren();
}

// The shadow is drawn first at the text position plus the offset: the left 10.9 is drawn at 10, so
// the shadow lands at (12, 19). The text follows at (10, 20), then the hook. The child's mark
// never appears. A clip that meets the box only at its right edge x = 50 produces no calls, not
// even the hook.
TEST(TextBox, ShadowFirstThenTextThenHookAndNothingOutsideTheClip) {
    ScopedRecordingGraphics g;
    TextBox box(Rect(10.9f, 20, 50, 40), TextHolder("ab"), Color(1, 2, 3, 4), 0, true, 0.0f,
                Color(9, 9, 9, 9), Point(2, -1), TextHolder("F"));
    box.drawCallback = [&](Widget*, const Rect&) { g->mark("hook"); };
    Widget child(Rect(0, 0, 5, 5), nullptr);
    child.drawCallback = [&](Widget*, const Rect&) { g->mark("child"); };
    box.addChild(&child, true);

    box.draw(nullptr, Rect(0, 0, 100, 100));
    EXPECT_EQ(g->lines(), (std::vector<std::string>{"drawText F ab 12 19 9 9 9 9 0 1 0 0",
                                                    "drawText F ab 10 20 1 2 3 4 0 1 0 0", "hook"}));
    g->clear();
    box.draw(nullptr, Rect(50, 0, 100, 100)); // touches the right edge only
    EXPECT_TRUE(g->calls.empty());
    box.removeAllChildren();
}

// The text measures 24 x 16. Left alignment keeps the left and top edges. Right alignment keeps
// the right edge, so left becomes 100 - 24 = 76. Centring splits the spare 76 into 38 each side,
// and a spare 77 also moves the box by 38. Only the centred cases that change send
// actionWidgetMoved. A box smaller than the text, or only fractions larger than it (24.9 x 16.9),
// keeps its rectangle.
TEST(TextBox, FitToTextOnlyShrinks) {
    ScopedRecordingGraphics g;
    registerFont(*g, "F");
    struct Case {
        int32_t alignment;
        Rect before;
        Rect after;
        bool moved;
    };
    // "ab" with spacing 1 measures 10 + 1 + 12 + 1 = 24.
    const Case cases[] = {
        {0, Rect(0, 0, 100, 50), Rect(0, 0, 24, 16), false},
        {1, Rect(0, 0, 100, 50), Rect(76, 0, 100, 16), false},
        {2, Rect(0, 0, 100, 50), Rect(38, 0, 62, 16), true},
        {2, Rect(0, 0, 101, 50), Rect(38, 0, 62, 16), true}, // 77 spare: moved by 38
        {0, Rect(5, 5, 20, 10), Rect(5, 5, 20, 10), false},  // narrower and lower than the text
        {2, Rect(0, 0, 24.9f, 16.9f), Rect(0, 0, 24.9f, 16.9f), false},
    };
    for (const Case& c : cases) {
        EventRecorder heard;
        TextBox box(c.before, TextHolder("ab"), Color(), c.alignment, false, 1.0f, Color(), Point(),
                    TextHolder("F"));
        box.addListener(&heard);
        box.fitToText();
        EXPECT_EQ(box.rect.left, c.after.left) << "alignment " << c.alignment << " width " << c.before.right;
        EXPECT_EQ(box.rect.top, c.after.top);
        EXPECT_EQ(box.rect.right, c.after.right)
            << "alignment " << c.alignment << " width " << c.before.right;
        EXPECT_EQ(box.rect.bottom, c.after.bottom);
        EXPECT_EQ(heard.count(actionWidgetMoved), c.moved ? 1 : 0);
    }
}

} // namespace
} // namespace TESK
