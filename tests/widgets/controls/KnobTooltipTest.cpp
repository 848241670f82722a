/*
 * Checks that installing the tooltip widgets as the editor tooltip factory gives a knob a bubble
 * that follows the value while it is dragged and fades on a timed curve after release. The test
 * resets the global appearance and drives time with a manual clock. It restores the previous
 * factory at the end, because the factory is global state shared with other tests.
 */
#include "widgets/controls/TooltipWidget.h"

#include "widgets/controls/TooltipAppearance.h"
#include "widgets/editors/KnobEditor.h"
#include "core/widget/Container.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

// A knob built with the tooltip widgets installed: its bubble shows the formatted value from the start of
// an edit, stays while the knob is dragged, then stays 0.5 s and fades out over 1.5 s.
TEST(KnobTooltip, ShowsTheFormattedValueWhileEditedAndFadesAfterRelease) {
    // Appearance is global, so it is reset to defaults to keep the timings below independent of
    // earlier tests.
    tooltipAppearance = TooltipAppearance();
    ScopedManualClockOS os(10000);
    ScopedRecordingGraphics g;
    uint8_t pixels[40 * 40 * 4] = {};
    g->registerBitmap("knob", pixels, sizeof pixels, 40, 40, 4, 0);
    // Saved so that the last line can put it back.
    const EditorTooltipFactory before = getEditorTooltipFactory();
    TooltipWidget::installAsEditorTooltips();

    Container root(Rect(0, 0, 500, 500), nullptr);
    auto* knob = new KnobEditor(TextHolder("knob"), Point(100, 100), 0xEF9D8E66u, 77, 2, 0.0f, 100.0f, 1.0f,
                                50.0f, 0.1f, 0.0f, 1.0f, 10, false);
    root.addChild(knob, true);
    // The installed factory created this tooltip with the knob, and it starts fully transparent.
    auto* tooltip = dynamic_cast<TooltipWidget*>(knob->axis(ParameterEditorInterface::kAxisX).tooltip);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->opacity, 0.0f);

    const Rect clip(0, 0, 500, 500);
    Point p(120, 120);
    root.mouseButton(p, 1, 0, &root, clip);
    // Three 2-unit moves, 100 ms apart, take the value from 50 to 53.
    for (float y : {118.0f, 116.0f, 114.0f}) {
        os->advance(100);
        p = Point(120, y);
        root.mouseMove(p, 1, &root, clip);
    }
    EXPECT_EQ(knob->getValueX(), 53.0f);
    EXPECT_EQ(tooltip->text, "53.0 %");
    EXPECT_TRUE(tooltip->held);
    // While the knob is held, even a long wait does not start the fade.
    os->advance(5000);
    knob->update(60, os->now);
    EXPECT_EQ(tooltip->opacity, 1.0f);

    p = Point(120, 114);
    root.mouseButton(p, 1, 1, &root, clip);
    p = Point(400, 400);
    // Moving away after release drops the hold but keeps the last text.
    root.mouseMove(p, 0, &root, clip);
    EXPECT_FALSE(tooltip->held);
    EXPECT_EQ(tooltip->text, "53.0 %");
    struct Step {
        uint64_t after;
        float opacity;
    };
    // Counting from release: still opaque after 500 ms, half faded at 1250 ms and gone at 2000 ms,
    // which is a linear fade over 1.5 s after the 0.5 s hold.
    for (const Step& s : {Step{500, 1.0f}, Step{750, 0.5f}, Step{750, 0.0f}}) {
        os->advance(s.after);
        knob->update(60, os->now);
        EXPECT_NEAR(tooltip->opacity, s.opacity, 1e-5f);
    }

    root.removeAllChildren();
    delete knob;
    setEditorTooltipFactory(before);
}

} // namespace
} // namespace TESK
