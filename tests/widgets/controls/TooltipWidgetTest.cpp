/*
 * Checks TooltipWidget against a manual clock, recording graphics and an event recorder. The tests
 * cover how opacity fades from the last start over showTime and fadeTime, and how hold, release
 * and edit or button events freeze or restart that fade. They also check what draw emits at a
 * given opacity, and how the constructor, the process-wide tooltipAppearance and the editor
 * tooltip factory shape a new widget. Tests that touch tooltipAppearance or the installed factory
 * put them back before they end, so no test depends on another's order. Widgets are made with new
 * and deleted by the test, and those added to a Container are removed with removeAllChildren
 * before deletion.
 */
#include "widgets/controls/TooltipWidget.h"

#include "widgets/controls/TooltipAppearance.h"
#include "widgets/editors/EditorActionIds.h"
#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// The process-wide appearance is restored to its start values around each test that changes it.
struct AppearanceGuard {
    // Resetting on entry as well as on exit means a test starts from the defaults even if an
    // earlier one left changes behind.
    AppearanceGuard() { tooltipAppearance = TooltipAppearance(); }
    ~AppearanceGuard() { tooltipAppearance = TooltipAppearance(); }
};

// The tests compare against these constructor values: text (210, 210, 210, 255), text shadow (1,
// 2, 3, 40), fill alpha 200, frame (90, 90, 90, 255), letter spacing 0.5, shadow line (4, 5, 6,
// 80), text offset (0, 4) and font SmallFont.
TooltipWidget* makeTooltip(float showTime, float fadeTime, const Rect& rect = Rect(10, 20, 110, 40)) {
    return new TooltipWidget(rect, Color(210, 210, 210, 255), Color(1, 2, 3, 40), Color(0, 0, 0, 200),
                             Color(90, 90, 90, 255), showTime, fadeTime, 0.5f, Color(4, 5, 6, 80),
                             Point(0, 4), "SmallFont");
}

TEST(TooltipWidget, FadesFromTheLastStartOverShowAndFadeTimes) {
    AppearanceGuard guard;
    ScopedManualClockOS os(5000);
    struct Case {
        float showTime, fadeTime;
        uint64_t elapsed;
        float opacity;
    };
    // Opacity stays 1 until showTime, then falls linearly to 0 over fadeTime. For example, show
    // 0.5 and fade 1.5 after 1250 ms give 1 - (1.25 - 0.5) / 1.5 = 0.5. A fade time of zero or
    // below drops straight to 0 at the show time.
    const Case cases[] = {
        // The values "AddTooltip" gives: a 150 ms linear fade straight after the start.
        {0.0f, 0.15f, 0, 1.0f},
        {0.0f, 0.15f, 75, 0.5f},
        {0.0f, 0.15f, 120, 0.2f},
        {0.0f, 0.15f, 150, 0.0f},
        // The constructor's defaults: half a second full, then 1.5 s of fade.
        {0.5f, 1.5f, 499, 1.0f},
        {0.5f, 1.5f, 1250, 0.5f},
        {0.5f, 1.5f, 2000, 0.0f},
        // No fade: gone right after the show time.
        {0.5f, 0.0f, 499, 1.0f},
        {0.5f, 0.0f, 500, 0.0f},
        {0.5f, -1.0f, 499, 1.0f},
        {0.5f, -1.0f, 500, 0.0f},
    };
    for (const Case& c : cases) {
        // setText is what starts a showing: it sets opacity to 1 and startTime to the clock's now,
        // and both are checked before the clock moves.
        TooltipWidget* tooltip = makeTooltip(c.showTime, c.fadeTime);
        tooltip->setText("1.5 dB");
        EXPECT_EQ(tooltip->opacity, 1.0f);
        EXPECT_EQ(tooltip->startTime, os->now);
        os->advance(c.elapsed);
        tooltip->updateFade(false);
        EXPECT_NEAR(tooltip->opacity, c.opacity, 1e-5f)
            << "show " << c.showTime << " fade " << c.fadeTime << " after " << c.elapsed;
        delete tooltip;
    }
}

TEST(TooltipWidget, HeldBubbleStaysAndFadesFromTheLastStartOnRelease) {
    AppearanceGuard guard;
    ScopedManualClockOS os(1000);
    Container root(Rect(0, 0, 500, 500), nullptr);
    TooltipWidget* tooltip = makeTooltip(0.0f, 0.15f);
    root.addChild(tooltip, true);
    EventRecorder redraws;
    tooltip->addListener(&redraws);

    // While the value is dragged the bubble stays fully visible, however long, and asks for no redraws.
    tooltip->setText("0.5");
    tooltip->hold();
    os->advance(10000);
    redraws.clear();
    tooltip->update(60, os->now);
    EXPECT_EQ(tooltip->opacity, 1.0f);
    EXPECT_EQ(redraws.count(actionRedrawRect), 0);

    // Released without a new start: the fade ran out long ago.
    tooltip->release();
    tooltip->update(60, os->now);
    EXPECT_EQ(tooltip->opacity, 0.0f);
    // The drop to 0 is the one change here that asks for a redraw.
    EXPECT_EQ(redraws.count(actionRedrawRect), 1);

    // Invisible: updates do nothing, no redraw either.
    tooltip->update(60, os->now);
    EXPECT_EQ(redraws.count(actionRedrawRect), 1);
    root.removeAllChildren();
    delete tooltip;
}

TEST(TooltipWidget, ChangeTextNeitherRestartsTheFadeNorRedrawsTheSameText) {
    AppearanceGuard guard;
    ScopedManualClockOS os(1000);
    TooltipWidget* tooltip = makeTooltip(0.0f, 0.2f);
    EventRecorder redraws;
    tooltip->addListener(&redraws);
    tooltip->setText("a");
    os->advance(100);
    redraws.clear();
    // changeText with the text already shown returns before anything is redrawn.
    tooltip->changeText("a");
    EXPECT_EQ(redraws.count(actionRedrawRect), 0);
    tooltip->changeText("b");
    EXPECT_EQ(redraws.count(actionRedrawRect), 1);
    EXPECT_EQ(tooltip->text, "b");
    // The start time is still the one setText gave, so the fade runs from 1000: 100 ms into a 200
    // ms fade gives opacity 0.5.
    EXPECT_EQ(tooltip->startTime, 1000u);
    tooltip->updateFade(false);
    EXPECT_NEAR(tooltip->opacity, 0.5f, 1e-5f);
    delete tooltip;
}

TEST(TooltipWidget, EditAndButtonEventsStartHoldAndReleaseThenPassOn) {
    AppearanceGuard guard;
    ScopedManualClockOS os(1000);
    TooltipWidget* tooltip = makeTooltip(0.0f, 0.15f);
    EventRecorder heard;
    tooltip->addListener(&heard);
    struct Case {
        uint32_t type;
        bool held;
    };
    const Case cases[] = {{actionEditorEditBegin, true},
                          {actionEditorEditEnd, false},
                          {actionButtonPressed, true},
                          {actionButtonReleased, false}};
    // Each event is sent from the opposite held state with opacity at 0, so the checks show that
    // it both sets held and restarts the showing at the current time.
    for (const Case& c : cases) {
        os->advance(1000);
        tooltip->opacity = 0.0f;
        tooltip->held = !c.held;
        heard.clear();
        tooltip->actionPerformed(ActionEvent(c.type, 7, 8));
        EXPECT_EQ(tooltip->held, c.held);
        EXPECT_EQ(tooltip->opacity, 1.0f);
        EXPECT_EQ(tooltip->startTime, os->now);
        // A redraw request, then the event itself relayed.
        EXPECT_EQ(heard.types(), (std::vector<uint32_t>{actionRedrawRect, c.type}));
    }
    heard.clear();
    // Events other than the four above are relayed unchanged and leave the bubble as it is.
    tooltip->actionPerformed(ActionEvent(actionButtonClicked));
    EXPECT_EQ(heard.types(), (std::vector<uint32_t>{actionButtonClicked}));
    delete tooltip;
}

TEST(TooltipWidget, DrawsBoxFrameShadowLinesAndShadowedTextFadedByOpacity) {
    AppearanceGuard guard;
    ScopedManualClockOS os(1000);
    ScopedRecordingGraphics g;
    uint8_t pixels[4] = {};
    const int32_t xs[] = {0};
    const int32_t widths[] = {6};
    g->registerFont("SmallFont", pixels, 4, 1, 1, 4, xs, nullptr, widths, nullptr, "a", 1, 9, 0, 0);
    Container root(Rect(100, 100, 500, 500), nullptr);
    TooltipWidget* tooltip = makeTooltip(0.0f, 0.2f);
    root.addChild(tooltip, true);
    tooltip->setText("aa");
    os->advance(50); // a quarter through the fade
    tooltip->draw(&root, Rect(0, 0, 1000, 1000));
    // Absolute box (110, 120)-(210, 140); text at (159, 129 - 4 + 4).
    EXPECT_EQ(g->lines(), (std::vector<std::string>{
                              "fillRect 111 121 97 17 0 0 0 150",
                              "drawRect 1 0 110 120 99 19 90 90 90 191.25",
                              "drawLine 1 0 111 139 209 139 4 5 6 60",
                              "drawLine 1 0 209 121 209 139 4 5 6 60",
                              "drawText SmallFont aa 160 130 1 2 3 30 0.5 1 2 0",
                              "drawText SmallFont aa 159 129 210 210 210 191.25 0.5 1 2 0",
                          }));
    EXPECT_EQ(tooltip->opacity, 0.75f);

    // A clip that misses the box draws nothing and leaves the fade alone.
    g->clear();
    os->advance(50);
    tooltip->draw(&root, Rect(0, 0, 100, 100));
    EXPECT_TRUE(g->calls.empty());
    EXPECT_EQ(tooltip->opacity, 0.75f);

    // A bitmap bubble: only the bitmap, faded the same way.
    tooltip->setBitmap("bubble", false);
    // The fade moves on again here: 100 of 200 ms gives 0.5, so the bitmap alpha is 255 * 0.5 =
    // 127.5.
    tooltip->draw(&root, Rect(0, 0, 1000, 1000));
    EXPECT_EQ(g->lines(), (std::vector<std::string>{"drawBitmap bubble 0 0 110 120 1 255 255 255 127.5 0"}));
    root.removeAllChildren();
    delete tooltip;
}

TEST(TooltipWidget, SetBitmapResizesToTheBitmapOnlyWhenAsked) {
    AppearanceGuard guard;
    ScopedRecordingGraphics g;
    uint8_t pixels[40 * 12 * 4] = {};
    g->registerBitmap("bubble", pixels, sizeof pixels, 40, 12, 4, 0);
    TooltipWidget* tooltip = makeTooltip(0.0f, 0.2f);
    EventRecorder heard;
    tooltip->addListener(&heard);
    // Without resize the rect keeps its width even though the bitmap is 40 wide.
    tooltip->setBitmap("bubble", false);
    EXPECT_EQ(tooltip->rect.right, 110.0f);
    // With resize the top-left stays put and the size becomes the bitmap's: 10 + 40 = 50 and 20 +
    // 12 = 32.
    tooltip->setBitmap("bubble", true);
    EXPECT_EQ(tooltip->rect.left, 10.0f);
    EXPECT_EQ(tooltip->rect.right, 50.0f);
    EXPECT_EQ(tooltip->rect.bottom, 32.0f);
    EXPECT_EQ(tooltip->bitmapName, "bubble");
    // Neither call sends a redraw or any other event.
    EXPECT_TRUE(heard.events.empty());
    delete tooltip;
}

TEST(TooltipWidget, StartsInvisibleWithTheConstructorsValues) {
    AppearanceGuard guard;
    TooltipWidget* tooltip = makeTooltip(0.5f, 1.5f);
    // A new widget is hidden until setText or an edit or button event starts it.
    EXPECT_EQ(tooltip->opacity, 0.0f);
    EXPECT_FALSE(tooltip->held);
    EXPECT_EQ(tooltip->textScale, 1.0f);
    EXPECT_EQ(tooltip->font, "SmallFont");
    EXPECT_EQ(tooltip->rect.left, 10.0f);
    EXPECT_EQ(tooltip->textOffset.y, 4.0f);
    EXPECT_EQ(tooltip->showTime, 0.5f);
    EXPECT_EQ(tooltip->fadeTime, 1.5f);
    EXPECT_EQ(tooltip->getLetterSpacing(), 0.5f);
    EXPECT_TRUE(tooltip->text.isEmpty());
    delete tooltip;
}

TEST(TooltipWidget, AppliesTheProcessWideAppearance) {
    AppearanceGuard guard;
    TooltipAppearance& a = tooltipAppearance;
    a.font.assign("Big");
    a.growth = Point(2, 3);
    a.textOffset = Point(1, -1);
    a.placement = Point(5.9f, -2.7f);
    a.textColor = Color(11, 12, 13, 14);
    a.textShadowColor = Color(0, 0, 0, 0); // all four 0: keeps the constructor's
    a.fillColor = Color(0, 0, 0, 1);       // one component set is enough
    a.frameColor = Color(21, 0, 0, 0);
    a.shadowLineColor = Color(0, 0, 0, 0);
    a.showTime = 0.0f;
    a.fadeTime = -0.5f; // below 0: keeps the constructor's

    // The appearance is set before construction, because it is applied when the widget is built.
    TooltipWidget* tooltip = makeTooltip(0.5f, 1.5f);
    EXPECT_EQ(tooltip->font, "Big");
    // Grown by (2, 3) on each side, then moved by the whole parts (5, -2).
    EXPECT_EQ(tooltip->rect.left, 13.0f);
    EXPECT_EQ(tooltip->rect.right, 117.0f);
    EXPECT_EQ(tooltip->rect.top, 15.0f);
    EXPECT_EQ(tooltip->rect.bottom, 41.0f);
    // The appearance offset is added to the constructor's (0, 4), giving (0 + 1, 4 - 1).
    EXPECT_EQ(tooltip->textOffset.x, 1.0f);
    EXPECT_EQ(tooltip->textOffset.y, 3.0f);
    EXPECT_EQ(tooltip->textColour.toRGBA32(), Color(11, 12, 13, 14).toRGBA32());
    EXPECT_EQ(tooltip->textShadowColour.toRGBA32(), Color(1, 2, 3, 40).toRGBA32());
    EXPECT_EQ(tooltip->fillColour.toRGBA32(), Color(0, 0, 0, 1).toRGBA32());
    EXPECT_EQ(tooltip->frameColour.toRGBA32(), Color(21, 0, 0, 0).toRGBA32());
    EXPECT_EQ(tooltip->shadowLineColour.toRGBA32(), Color(4, 5, 6, 80).toRGBA32());
    EXPECT_EQ(tooltip->showTime, 0.0f);
    EXPECT_EQ(tooltip->fadeTime, 1.5f);
    EXPECT_EQ(tooltip->getLetterSpacing(), 0.5f); // the appearance has no letter spacing
    delete tooltip;

    // Tooltips built after a reset see none of it.
    tooltipAppearance = TooltipAppearance();
    tooltip = makeTooltip(0.5f, 1.5f);
    EXPECT_EQ(tooltip->font, "SmallFont");
    EXPECT_EQ(tooltip->rect.left, 10.0f);
    delete tooltip;
}

// A factory that builds nothing, used only to tell whether installing replaces a factory that is
// already set.
EditorTooltip* buildNoTooltip(const EditorTooltipStyle&) {
    return nullptr;
}

TEST(TooltipWidget, EditorsBuildTooltipWidgetsOnceInstalled) {
    AppearanceGuard guard;
    // The installed factory is process-wide, so it is saved here and put back at the end.
    const EditorTooltipFactory before = getEditorTooltipFactory();
    // A factory already installed stays.
    setEditorTooltipFactory(&buildNoTooltip);
    TooltipWidget::installAsEditorTooltips();
    EXPECT_EQ(getEditorTooltipFactory(), &buildNoTooltip);
    setEditorTooltipFactory(nullptr);
    // With no factory set, installing makes makeEditorTooltip build TooltipWidgets from the
    // style's fields.
    TooltipWidget::installAsEditorTooltips();
    EditorTooltipStyle style;
    style.rect = Rect(1, 2, 30, 14);
    style.textColor = Color(7, 7, 7, 255);
    style.showTime = 0.25f;
    style.fadeTime = 0.75f;
    style.letterSpacing = 2.0f;
    style.textOffset = Point(0, 3);
    style.font.assign("Knob");
    EditorTooltip* built = makeEditorTooltip(style);
    // The cast fails, and the test stops, unless the factory really built a TooltipWidget.
    auto* tooltip = dynamic_cast<TooltipWidget*>(built);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->rect.right, 30.0f);
    EXPECT_EQ(tooltip->font, "Knob");
    EXPECT_EQ(tooltip->showTime, 0.25f);
    EXPECT_EQ(tooltip->fadeTime, 0.75f);
    EXPECT_EQ(tooltip->getLetterSpacing(), 2.0f);
    EXPECT_EQ(tooltip->textColour.red, 7.0f);
    delete built;
    setEditorTooltipFactory(before);
}

} // namespace
} // namespace TESK
