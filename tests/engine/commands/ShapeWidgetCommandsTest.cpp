/*
 * Tests the script lines that build shape widgets. Each test runs script text through the command
 * fixture and then checks the widgets and expression bindings left in script.pending. Bound fields
 * are moved by setting bindings.parameter and calling bindings.evaluate(), which writes each
 * result through its target pointer into a widget field. drawAll then draws the pending widgets
 * into the recording graphics layer, and the test compares the recorded call lines. Lines with a
 * wrong argument count add no widget and no binding, which the widget counts confirm.
 */
#include "engine/commands/ShapeWidgetCommands.h"

#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/engine/commands/CommandTestSupport.h"
#include "tests/graphics/ResourceBytes.h"
#include "tests/support/EventRecorder.h"
#include "widgets/shapes/BitmapWidget.h"
#include "widgets/shapes/RectangleWidget.h"
#include "widgets/shapes/TextBox.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace TESK {
namespace {

using bytes::Bytes;

class ShapeWidgetCommands : public testing::CommandFixture {
protected:
    // Registers a blank 4-byte-per-pixel image of the given size. Widgets size themselves from it:
    // a 40 x 30 "knob" placed at (10.5, 20) gets right 50.5 and bottom 50.
    void registerBitmap(const char* name, int32_t width, int32_t height) {
        const std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0);
        graphics->registerBitmap(name, pixels.data(), static_cast<int32_t>(pixels.size()), width, height, 4,
                                 0);
    }
    // Draws every pending widget as the instance root would (root coordinates) and answers the calls.
    std::vector<std::string> drawAll() {
        // The layer is cleared first, so only the calls of this pass are returned.
        graphics->clear();
        for (Widget* widget : script.pending.widgets) widget->draw(nullptr, Rect(0, 0, 1000, 1000));
        return graphics->lines();
    }
    std::vector<std::string> bindingTexts() const {
        std::vector<std::string> texts;
        // Texts come in the order the commands appended them, so index i matches targets[i] and
        // rates[i].
        for (const TextHolder& text : script.pending.bindings.texts) texts.emplace_back(text.getText());
        return texts;
    }
};

TEST_F(ShapeWidgetCommands, BitmapWidgetBindsOpacityScaleAndRotation) {
    registerBitmap("knob", 40, 30);
    // SetDirtyIndex sets the redraw index carried by widgets created after it; the three
    // expressions bind opacity, scale and rotation in that order.
    ASSERT_TRUE(run("SetDirtyIndex(3)\nBitmapWidget(knob, 10.5, 20, p * 2, 1 + p, p * 90)\n"));
    auto* bitmap = widget<BitmapWidget>(0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->rect.left, 10.5f);
    EXPECT_EQ(bitmap->rect.right, 50.5f);
    EXPECT_EQ(bitmap->rect.bottom, 50.0f);
    EXPECT_EQ(bitmap->redrawIndex, 3);
    EXPECT_EQ(bitmap->tint.toRGBA32(), 0xFFFFFFFFu);
    EXPECT_EQ(bindingTexts(), (std::vector<std::string>{"p * 2", "1 + p", "p * 90"}));
    const ExpressionBindingList& b = script.pending.bindings;
    EXPECT_EQ(b.targets, (std::vector<float*>{&bitmap->opacityFactor, &bitmap->scale, &bitmap->rotation}));
    EXPECT_EQ(b.rates, (std::vector<float>{1.0f, 1.0f, 1.0f}));

    // With p = 0.25: opacity 0.5 draws with alpha 127.5 (0.5 x 255), scale 1.25 and rotation 22.5.
    // With p = 1 an opacity of 2 still draws with alpha 255.
    bindings.parameter = 0.25f;
    bindings.evaluate();
    EXPECT_EQ(drawAll(), std::vector<std::string>{"drawBitmap knob 0 3 10.5 20 1.25 255 255 255 127.5 22.5"});
    bindings.parameter = 1.0f;
    bindings.evaluate();
    EXPECT_EQ(drawAll(), std::vector<std::string>{"drawBitmap knob 0 3 10.5 20 2 255 255 255 255 90"});
}

// A bound value that changes makes the widget ask for a redraw at its next update, with its dirty index;
// an unchanged one does not.
TEST_F(ShapeWidgetCommands, AChangedBoundValueRequestsARedraw) {
    // Bitmap "b" is never registered. Each widget has at least one expression; only the plain
    // BitmapWidget's are all constants, so it alone never reports a change.
    ASSERT_TRUE(run("SetDirtyIndex(5)\nRectangleWidget(0, 0, 10, 10, p, 0, 0, 255)\n"
                    "TextBox(0, 0, 10, 10, 0, 0, 0, 255, hi, F, 1 + p, 0, 0)\n"
                    "BitmapWidget(b, 0, 0, 1, 1, 0)\nMultiBitmapWidget(b, 0, 0, 1, 1, 0, p, f, 4)\n"));
    ASSERT_EQ(script.pending.widgets.size(), 4u);
    bindings.evaluate();
    std::vector<EventRecorder> heard(4);
    for (size_t i = 0; i < 4; ++i) {
        script.pending.widgets[i]->addListener(&heard[i]);
        // The first update after evaluation may already see values that differ from the initial
        // ones. Clearing the recorder afterwards keeps that out of the counts below.
        script.pending.widgets[i]->update(60, 0); // the first look after the bindings ran
        heard[i].clear();
    }
    for (int frame = 0; frame < 2; ++frame) {
        bindings.parameter = 0.5f; // changes on the first frame only
        bindings.evaluate();
        for (size_t i = 0; i < 4; ++i) {
            script.pending.widgets[i]->update(60, 0);
            const bool bound = i != 2; // the plain bitmap's expressions are constants
            EXPECT_EQ(heard[i].count(actionRedrawRect), frame == 0 && bound ? 1 : 0) << "widget " << i;
            if (heard[i].count(actionRedrawRect) > 0) {
                // The redraw event carries the dirty index set before the widgets were made.
                EXPECT_EQ(heard[i].last(actionRedrawRect).event.a, 5);
            }
            heard[i].clear();
        }
    }
    for (size_t i = 0; i < 4; ++i) script.pending.widgets[i]->removeListener(&heard[i]);
}

TEST_F(ShapeWidgetCommands, MultiBitmapWidgetNamesItsFramesAndFollowsItsSelector) {
    registerBitmap("size", 16, 8);
    // Only the counts 12 and 1 create widgets. A count of 0, a count of 1000 and a missing count
    // each add nothing.
    ASSERT_TRUE(run("MultiBitmapWidget(size, 0, 0, 1, 1, 0, p, frame, 12)\n"
                    "MultiBitmapWidget(size, 0, 0, 1, 1, 0, p, one, 1)\n"
                    "MultiBitmapWidget(size, 0, 0, 1, 1, 0, p, none, 0)\n"
                    "MultiBitmapWidget(size, 0, 0, 1, 1, 0, p, many, 1000)\n"
                    "MultiBitmapWidget(size, 0, 0, 1, 1, 0, p, frame)\n"));
    ASSERT_EQ(script.pending.widgets.size(), 2u);
    auto* twelve = widget<BitmapWidget>(0);
    ASSERT_EQ(twelve->frames.size(), 12u);
    // Frame names are the given prefix followed by a 1-based index.
    EXPECT_EQ(twelve->frames[0], "frame1");
    EXPECT_EQ(twelve->frames[11], "frame12");
    EXPECT_EQ(twelve->rect.right, 16.0f);
    EXPECT_EQ(twelve->rect.bottom, 8.0f);
    // The first widget's opacity, scale and rotation take targets 0 to 2, so its selector binding
    // is the fourth.
    EXPECT_EQ(script.pending.bindings.targets[3], &twelve->framePosition);
    ASSERT_EQ(widget<BitmapWidget>(1)->frames.size(), 1u);
    EXPECT_EQ(widget<BitmapWidget>(1)->frames[0], "one1");

    struct Case {
        float selector;
        const char* frame;
    };
    // A selector of 0 picks the first frame and 1 picks the twelfth; 0.5 lands on the sixth.
    const Case cases[] = {{0.0f, "frame1"}, {0.5f, "frame6"}, {1.0f, "frame12"}};
    for (const Case& c : cases) {
        bindings.parameter = c.selector;
        bindings.evaluate();
        const std::vector<std::string> lines = drawAll();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string("drawBitmap ") + c.frame + " 0 3 0 0 1 255 255 255 255 0");
        EXPECT_EQ(lines[1], "drawBitmap one1 0 3 0 0 1 255 255 255 255 0");
        // Each frame is clipped to the size of the first name.
        EXPECT_EQ(graphics->calls[0].clip.right, 16.0f);
    }
    // A selector that is not a number still draws a frame that exists.
    bindings.parameter = std::numeric_limits<float>::quiet_NaN();
    // A NaN selector falls back to the first frame instead of indexing outside the list.
    bindings.evaluate();
    EXPECT_EQ(drawAll()[0], "drawBitmap frame1 0 3 0 0 1 255 255 255 255 0");
}

TEST_F(ShapeWidgetCommands, RectangleWidgetFillsWithItsBoundColour) {
    // The second line has seven arguments, one short, so only the first builds a widget. Its four
    // colour expressions bind the fill's red, green, blue and alpha.
    ASSERT_TRUE(run("SetDirtyIndex(2)\nRectangleWidget(10, 20, 110, 70, 255 * p, 128, 0, p * 100)\n"
                    "RectangleWidget(0, 0, 5, 5, 1, 2, 3)\n"));
    ASSERT_EQ(script.pending.widgets.size(), 1u);
    auto* panel = widget<RectangleWidget>(0);
    EXPECT_EQ(panel->redrawIndex, 2);
    EXPECT_EQ(panel->frameColour.alpha, 0.0f);
    EXPECT_EQ(panel->fillColour.toRGBA32(), 0xFFFFFFFFu); // until the bindings run
    EXPECT_EQ(script.pending.bindings.targets,
              (std::vector<float*>{&panel->fillColour.red, &panel->fillColour.green, &panel->fillColour.blue,
                                   &panel->fillColour.alpha}));

    bindings.parameter = 0.5f;
    bindings.evaluate();
    // With p = 0.5: red is 255 x 0.5 = 127.5 and alpha is 0.5 x 100 = 50. The rect is 100 x 50,
    // from (10, 20) to (110, 70).
    EXPECT_EQ(drawAll(), (std::vector<std::string>{"fillRect 10 20 100 50 127.5 128 0 50",
                                                   "drawRect 1 0 10 20 100 50 0 0 0 0"}));
    bindings.parameter = 0.0f; // fill alpha 0 and a transparent frame: nothing at all
    bindings.evaluate();
    EXPECT_TRUE(drawAll().empty());
}

TEST_F(ShapeWidgetCommands, TextBoxDrawsItsTextWithTheBoundColourScaleAndRotation) {
    // The second TextBox has twelve arguments instead of thirteen and adds nothing. The thirteenth
    // argument of the first becomes the letter spacing.
    ASSERT_TRUE(run("SetDirtyIndex(4)\n"
                    "TextBox(10, 20, 210, 40, 255, 255 * p, 0, 200, Level: %s %n, Big, 1 + p, p * 10, 1.5)\n"
                    "TextBox(10, 20, 210, 40, 255, 255, 0, 200, text, font, 1, 0)\n"));
    ASSERT_EQ(script.pending.widgets.size(), 1u);
    auto* box = widget<TextBox>(0);
    EXPECT_EQ(box->redrawIndex, 4);
    EXPECT_EQ(box->text, "Level: %s %n"); // shown as it is, never used as a format
    EXPECT_EQ(box->font, "Big");
    EXPECT_EQ(box->alignment, 0);
    EXPECT_FALSE(box->shadow);
    EXPECT_EQ(box->shadowOffset.x, 1.0f);
    EXPECT_EQ(box->shadowOffset.y, 1.0f);
    EXPECT_EQ(box->shadowColour.toRGBA32(), 0x000000FFu);
    EXPECT_EQ(box->textColour.toRGBA32(), 0x000000FFu); // until the bindings run
    EXPECT_EQ(box->letterSpacing, 1.5f);
    // Six bindings in order: four text-colour channels, then scale and rotation. The letter
    // spacing is stored as a plain value.
    EXPECT_EQ(bindingTexts(), (std::vector<std::string>{"255", "255 * p", "0", "200", "1 + p", "p * 10"}));

    bindings.parameter = 1.0f;
    bindings.evaluate();
    // At p = 1 green becomes 255, scale 2 and rotation 10, and the text is passed through
    // untouched.
    EXPECT_EQ(drawAll(),
              std::vector<std::string>{"drawText Big Level: %s %n 10 20 255 255 0 200 1.5 2 0 10"});
}

// "DebugRectangle" outlines the widget the run created last; before any widget it does nothing.
TEST_F(ShapeWidgetCommands, DebugRectangleOutlinesTheLastWidget) {
    // The first DebugRectangle comes before any widget and adds nothing. The second one ignores
    // its arguments and outlines the text box.
    ASSERT_TRUE(
        run("SetDirtyIndex(6)\nDebugRectangle()\nTextBox(10, 20, 210, 40, 0, 0, 0, 255, t, F, 1, 0, 0)\n"
            "DebugRectangle(whatever, 1, 2)\n"));
    ASSERT_EQ(script.pending.widgets.size(), 2u);
    auto* outline = widget<RectangleWidget>(1);
    ASSERT_NE(outline, nullptr);
    // The outline keeps index 0 even though SetDirtyIndex(6) ran earlier.
    EXPECT_EQ(outline->redrawIndex, 0);
    EXPECT_EQ(script.pending.bindings.size(), 6); // the text box's only
    graphics->clear();
    outline->draw(nullptr, Rect(0, 0, 1000, 1000));
    // The outline covers the text box's 200 x 20 rect, with a red fill at alpha 50 and an opaque
    // red frame.
    EXPECT_EQ(graphics->lines(), (std::vector<std::string>{"fillRect 10 20 200 20 255 0 0 50",
                                                           "drawRect 1 0 10 20 200 20 255 0 0 255"}));
}

} // namespace
} // namespace TESK
