#include "instrument/SampleDataHolder.h"
#include "instrument/ZoneSwitches.h"
#include "tests/graphics/buffered/Picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace TESK {
namespace {

using Rgb = std::array<uint8_t, 3>;

// The whole view of a zone with rows: the grid, the buttons along the top and the two panels, the rows
// drawn over them. No font is loaded, so rows and buttons show without their texts.
TEST(ZonePictures, AZoneShowsItsRowsButtonsAndPanels) {
    const bool light = lightweightZones;
    lightweightZones = false;
    Picture picture(SampleDataHolder::kViewWidth, SampleDataHolder::kViewHeight);
    auto* zone = new SampleDataHolder();
    zone->retain(true);
    lightweightZones = light;
    zone->envelope.sustainLevel = 0.5f;
    zone->lastVelocity = 16; // puts the orange curve near y 290, below the rows of the last column
    picture.canvas.instance.addChild(zone, true);
    zone->draw(&picture.canvas.instance, picture.canvas.whole());
    picture.save("zone.png");

    const Rgb white{255, 255, 255}, black{0, 0, 0}, row{148, 148, 148}, button{100, 100, 100};
    EXPECT_EQ(picture.rgb(60, 20), row);                  // "High Key", over the white page
    EXPECT_EQ(picture.rgb(662, 20), row);                 // "Q", the sixth column
    EXPECT_EQ(picture.rgb(10, 160), white);               // below the six rows of the first column
    EXPECT_EQ(picture.rgb(430, 7), button);               // "LoopSpd"
    EXPECT_EQ(picture.rgb(485, 7), button);               // "Copy"
    EXPECT_EQ(picture.rgb(592, 7), button);               // "X"
    EXPECT_EQ(picture.rgb(605, 7), white);                // right of "X"
    EXPECT_EQ(picture.rgb(470, 262), black);              // the envelope panel, above its curve
    EXPECT_EQ(picture.rgb(362, 300), (Rgb{56, 74, 103})); // the attack of 0 s: a vertical stroke
    EXPECT_EQ(picture.rgb(660, 330), black);              // the filter panel
    EXPECT_EQ(picture.rgb(610, 224), (Rgb{148, 33, 33})); // its red baseline under a row

    // The grey-blue curves and the orange one of the last note fill the panel below the rows.
    int bluish = 0;
    int closestOrange = 1000;
    for (int y = 236; y < 339; ++y) {
        for (int x = 602; x < 720; ++x) {
            const Rgb c = picture.rgb(x, y);
            bluish += c[2] > c[0] + 10 ? 1 : 0;
            closestOrange = std::min(closestOrange, std::abs(c[0] - 255) + std::abs(c[1] - 100) + c[2]);
        }
    }
    EXPECT_GT(bluish, 500);
    EXPECT_LT(closestOrange, 10);

    picture.canvas.instance.removeAllChildren();
    zone->release(true);
}

} // namespace
} // namespace TESK
