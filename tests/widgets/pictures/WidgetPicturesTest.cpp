#include "tests/graphics/buffered/Picture.h"
#include "widgets/controls/Button.h"
#include "widgets/controls/RadioButtonContainer.h"
#include "widgets/controls/TabContainer.h"
#include "widgets/input/KeyboardWidget.h"
#include "widgets/shapes/RectangleWidget.h"
#include "core/widget/Container.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace TESK {
namespace {

using Rgb = std::array<uint8_t, 3>;

TEST(WidgetPictures, KeyboardShowsItsKeysAndSoundingNotes) {
    Picture picture(540, 100);
    KeyboardWidget keyboard(Rect(10, 10, 530, 90), 10, 6, 80, 50, 21, 108);
    picture.canvas.instance.addChild(&keyboard, true);
    keyboard.showNoteOn(60); // middle C marked as sounding
    keyboard.draw(&picture.canvas.instance, picture.canvas.whole());
    picture.save("keyboard.png");
    // Key of note 60: white key 23 (A0 is white key 0), 10 wide from x = 10.
    const int c4 = 10 + 23 * 10;
    EXPECT_EQ(picture.rgb(c4 + 5, 10 + 70), (Rgb{150, 150, 150}));  // sounding: grey, below the black keys
    EXPECT_EQ(picture.rgb(c4 + 15, 10 + 70), (Rgb{255, 255, 255})); // D4: white
    EXPECT_EQ(picture.rgb(c4 + 10, 10 + 20), (Rgb{0, 0, 0}));       // C#4: black, over the boundary
    EXPECT_EQ(picture.rgb(c4, 10 + 70), (Rgb{50, 50, 50}));         // the outline between two keys
    picture.canvas.instance.removeAllChildren();
}

TEST(WidgetPictures, TabContainerShowsOnlyTheSelectedPage) {
    Picture picture(200, 120);
    // The tree the tabs and pages live in; the instance only owns the pixels.
    Container root(Rect(0, 0, 200, 120), nullptr);
    Widget* instance = &picture.canvas.instance;
    Button tab0(Rect(0, 0, 100, 20), nullptr, 1, false), tab1(Rect(100, 0, 200, 20), nullptr, 0, false);
    RectangleWidget page0(Rect(0, 20, 200, 120), Color(200, 0, 0, 255), Color(200, 0, 0, 255));
    RectangleWidget page1(Rect(0, 20, 200, 120), Color(0, 0, 200, 255), Color(0, 0, 200, 255));
    for (Widget* w : std::initializer_list<Widget*>{&tab0, &tab1, &page0, &page1}) root.addChild(w, true);
    TabContainer tabs;
    tabs.addTab(&tab0, &page0);
    tabs.addTab(&tab1, &page1);
    root.draw(instance, picture.canvas.whole());
    EXPECT_EQ(picture.rgb(100, 70), (Rgb{200, 0, 0}));
    tabs.select(1);
    root.draw(instance, picture.canvas.whole());
    picture.save("tabs.png");
    EXPECT_EQ(picture.rgb(100, 70), (Rgb{0, 0, 200}));
    for (Button* b : {&tab0, &tab1}) b->removeListener(tabs.tabs);
    for (Widget* p : std::initializer_list<Widget*>{&page0, &page1}) p->removeListener(tabs.pageRelay);
    root.removeAllChildren();
}

} // namespace
} // namespace TESK
