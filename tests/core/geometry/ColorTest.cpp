/*
 * Checks Color against independent references: the constructor, which limits components above 255
 * only; HSV conversion by set and updateHsv with its 255.5 scale; RGBA packing; hue-arc
 * interpolation; modulation; and random colours replayed from their generators. referenceHsvToRgb
 * is the double-precision reference that set must match, and expectComponents compares all four
 * components within a few float steps. HSV fields and RGB components are held side by side, so
 * most tests check which of the two a call rewrites and which it leaves alone.
 */
#include "core/geometry/Color.h"
#include "dsp/blocks/GlobalRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace TESK;

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, so derived values such as 255.5 or 100 *
// 128 / 255 + 0.5 must come out almost exactly.
void expectComponents(const Color& c, float red, float green, float blue, float alpha) {
    EXPECT_FLOAT_EQ(c.red, red);
    EXPECT_FLOAT_EQ(c.green, green);
    EXPECT_FLOAT_EQ(c.blue, blue);
    EXPECT_FLOAT_EQ(c.alpha, alpha);
}

// Textbook HSV to RGB in double precision, components 0..1: the reference for updateRgb.
void referenceHsvToRgb(double h, double s, double v, double rgb[3]) {
    // c is the chroma, hp the sector 0..6, and x the middle component; for h = 90, s = v = 1: c =
    // 1, hp = 1.5, x = 1 * (1 - |1.5 - 1|) = 0.5, so sector 1 gives r = 0.5, g = 1.
    const double c = v * s;
    const double hp = std::fmod(h, 360.0) / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    if (hp < 1)
        r = c, g = x;
    else if (hp < 2)
        r = x, g = c;
    else if (hp < 3)
        g = c, b = x;
    else if (hp < 4)
        g = x, b = c;
    else if (hp < 5)
        r = x, b = c;
    else
        r = c, b = x;
    // Adding v - c raises the smallest component to v - c; with s = 0 the chroma is 0 and all
    // three equal v.
    rgb[0] = r + v - c;
    rgb[1] = g + v - c;
    rgb[2] = b + v - c;
}

} // namespace

TEST(Color, ConstructorLimitsComponentsAboveOnly) {
    // 300 is cut to 255 while -5 stays as it is; the hue stays 0, so the constructor does not
    // derive HSV fields.
    expectComponents(Color(300, 10, -5, 255), 255, 10, -5, 255);
    EXPECT_EQ(Color(1, 2, 3, 4).hue, 0.0f);
    expectComponents(kColorOrange, 234, 159, 67, 255);
    expectComponents(kColorLightGrey, 224, 224, 224, 255);
}

TEST(Color, SetConvertsWith255Point5) {
    Color c;
    c.set(0, 1, 1, 255);
    // Full red comes out as 255.5, not 255.
    expectComponents(c, 255.5f, 0, 0, 255);
    c.set(0, 0, 1, 200);
    expectComponents(c, 255.5f, 255.5f, 255.5f, 200);
    c.set(720, 2, -1, 255); // saturation and value are limited, stored fields too
    EXPECT_EQ(c.saturation, 1.0f);
    EXPECT_EQ(c.value, 0.0f);
    EXPECT_EQ(c.hue, 360.0f);
}

TEST(Color, HsvConversionsAgreeWithTheTextbookFormula) {
    // 48 hues times 3 saturations times 3 values give 432 cases.
    for (float hue = 0; hue < 360; hue += 7.5f) {
        for (const float saturation : {0.25f, 0.6f, 1.0f}) {
            for (const float value : {0.1f, 0.5f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << hue << "/" << saturation << "/" << value);
                Color c;
                c.set(hue, saturation, value, 255);
                double rgb[3];
                referenceHsvToRgb(hue, saturation, value, rgb);
                EXPECT_NEAR(c.red, rgb[0] * 255.5, 1e-3);
                EXPECT_NEAR(c.green, rgb[1] * 255.5, 1e-3);
                EXPECT_NEAR(c.blue, rgb[2] * 255.5, 1e-3);

                // Back again: hue and saturation survive; value carries the 255.5 / 255 scale.
                c.hue = -1;
                c.updateHsv();
                // fmod folds a recomputed hue of 360 back onto 0.
                EXPECT_NEAR(std::fmod(c.hue, 360.0f), hue, 2e-3f);
                EXPECT_NEAR(c.saturation, saturation, 1e-5f);
                // The value comes back as the largest component over 255, so value 1 returns as
                // 255.5 / 255, about 1.00196.
                EXPECT_NEAR(c.value, value * 255.5f / 255.0f, 1e-5f);
            }
        }
    }
}

TEST(Color, UpdateHsvKeepsTheHueOfGreys) {
    Color red(255, 0, 0, 255);
    red.updateHsv();
    EXPECT_EQ(red.hue, 0.0f);
    EXPECT_EQ(red.saturation, 1.0f);
    EXPECT_EQ(red.value, 1.0f);
    Color blue(0, 0, 255, 255);
    blue.updateHsv();
    EXPECT_EQ(blue.hue, 240.0f);
    // A grey has no chroma, so updateHsv keeps the stored hue and sets saturation to 0.
    Color grey(90, 90, 90, 255);
    grey.hue = 123;
    grey.updateHsv();
    EXPECT_EQ(grey.hue, 123.0f);
    EXPECT_EQ(grey.saturation, 0.0f);
    // Black keeps its hue too, but its earlier saturation of 0.5 is reset to 0.
    Color black(0, 0, 0, 255);
    black.hue = 77;
    black.saturation = 0.5f;
    black.updateHsv();
    EXPECT_EQ(black.hue, 77.0f);
    EXPECT_EQ(black.saturation, 0.0f);
}

TEST(Color, PackingRoundsAndStaysInsideEachByte) {
    const struct {
        Color color;
        uint32_t word;
    } cases[] = {
        {Color(255, 128, 0, 254.9f), 0xFF8000FE},
        {Color(-5, 300, 10.49f, 255), 0x00FF0AFF}, // negative packs as 0, not as a borrow
        {Color(0.5f, 1.49f, 254.5f, 0.99f), 0x0101FF00},
    };
    // Red is the top byte and alpha the lowest; 300 packs as 0xFF and -5 as 0x00.
    for (const auto& c : cases) EXPECT_EQ(c.color.toRGBA32(), c.word) << std::hex << c.word;

    // HSV white holds 255.5 per component and packs as opaque white, not 0x010100FF.
    Color white;
    white.set(0, 0, 1, 255);
    EXPECT_EQ(white.toRGBA32(), 0xFFFFFFFFu);
    // Modulating white by white leaves alpha at 255.5, which still packs as 0xFF.
    Color modulated(255, 255, 255, 255);
    modulated.modulate(kColorWhite);
    EXPECT_EQ(modulated.alpha, 255.5f);
    EXPECT_EQ(modulated.toRGBA32(), 0xFFFFFFFFu);

    // fromRGBA32 then toRGBA32 gives the word back, and hue 42 stays, so fromRGBA32 does not touch
    // the HSV fields.
    for (const uint32_t word : {0x12345678u, 0xFF00FF00u, 0x000000FFu}) {
        Color c;
        c.hue = 42;
        c.fromRGBA32(word);
        EXPECT_EQ(c.toRGBA32(), word);
        EXPECT_EQ(c.hue, 42.0f);
    }
}

TEST(Color, InterpolationTakesTheRequestedArc) {
    Color from, to;
    from.set(350, 1, 1, 255);
    to.set(10, 1, 1, 255);

    // Halfway along the 20-degree arc from 350 to 10 is 360, pure red.
    Color shortWay = from;
    shortWay.interpolate(to, true, 0.5f);
    EXPECT_NEAR(shortWay.hue, 360.0f, 0.01f);
    EXPECT_NEAR(shortWay.red, 255.5f, 0.01f);
    EXPECT_NEAR(shortWay.green, 0.0f, 0.1f);

    // The 340-degree arc the other way has its middle at 180, cyan, where red is 0.
    Color longWay = from;
    longWay.interpolate(to, false, 0.5f);
    EXPECT_NEAR(longWay.hue, 180.0f, 0.01f);
    EXPECT_NEAR(longWay.red, 0.0f, 0.1f);

    Color a, b;
    a.set(10, 1, 1, 255);
    b.set(50, 1, 1, 255);
    a.interpolate(b, false, 0.5f); // the long way from 10 to 50 passes 210
    EXPECT_NEAR(a.hue, 210.0f, 0.01f);

    // From a grey to blue the hue is blue's all the way.
    for (const float t : {0.1f, 0.5f, 0.9f}) {
        Color grey(128, 128, 128, 255);
        grey.interpolate(kColorBlue, true, t);
        EXPECT_NEAR(grey.hue, 240.0f, 1e-3f) << t;
        EXPECT_LE(grey.red, grey.blue);
    }

    // The ends: t <= 0 changes nothing; t >= 1 copies the components but not the hue fields.
    Color c(10, 20, 30, 40);
    c.hue = 5;
    c.interpolate(kColorRed, true, 0.0f);
    expectComponents(c, 10, 20, 30, 40);
    c.interpolate(kColorRed, true, 1.5f);
    expectComponents(c, 255, 0, 0, 255);
    EXPECT_EQ(c.hue, 5.0f);

    // Alpha moves linearly: 0 + (255 - 0) * 0.25 = 63.75.
    Color fade(255, 0, 0, 0);
    fade.interpolate(kColorRed, true, 0.25f);
    EXPECT_FLOAT_EQ(fade.alpha, 63.75f);
}

TEST(Color, ModulateAndRotateHue) {
    Color c(200, 100, 50, 255);
    c.modulate(Color(255, 128, 0, 127.5f));
    // Each component becomes this * other / 255 + 0.5: red 200 * 255 / 255 + 0.5 = 200.5, blue
    // 0.5, alpha 255 * 127.5 / 255 + 0.5 = 128.
    expectComponents(c, 200.5f, 100.0f * 128.0f / 255.0f + 0.5f, 0.5f, 128.0f);

    Color red = kColorRed;
    // 400 wraps to 40; 40 - 70 = -30 wraps to 330.
    red.rotateHue(400);
    EXPECT_EQ(red.hue, 40.0f);
    red.rotateHue(-70);
    EXPECT_NEAR(red.hue, 330.0f, 1e-3f);

    Color huge = kColorRed;
    huge.rotateHue(1e30f); // ends, with some hue inside the circle
    EXPECT_GE(huge.hue, 0.0f);
    EXPECT_LE(huge.hue, 360.0f);
}

TEST(Color, RandomColoursUseTheirGenerators) {
    // The process-wide generator, replayed here with its own rule.
    const uint32_t seed = 20240601;
    // The lambda replays the generator: bits 16..30 of the state are scaled to 0..255, then the
    // state steps with 214013 and 2531011.
    globalRandomState.store(seed);
    uint32_t state = seed;
    auto draw = [&state] {
        const uint32_t bits = (state >> 16) & 0x7FFF;
        state = state * 214013u + 2531011u;
        return static_cast<float>((bits * 256 / 32767) % 256);
    };
    Color c(1, 2, 3, 4);
    // With false only red, green and blue are drawn, in that order, and alpha keeps 4; with true a
    // fourth draw goes to alpha.
    c.randomRgb(false);
    const float r = draw(), g = draw(), b = draw();
    expectComponents(c, r, g, b, 4);
    c.randomRgb(true);
    const float r2 = draw(), g2 = draw(), b2 = draw(), a2 = draw();
    expectComponents(c, r2, g2, b2, a2);

    // From state 0 the draws are 0 and then 38 (out of 32767): both components 0.
    globalRandomState.store(0);
    c.randomRgb(false);
    EXPECT_EQ(c.red, 0.0f);
    EXPECT_EQ(c.green, 0.0f);

    // Reseeding with 7 makes randomHue take the same first rand() value, which becomes the hue
    // scaled by 360 / 2^31.
    std::srand(7);
    const int drawn = std::rand();
    std::srand(7);
    const Color randomHue = Color::randomHue(1, 1, 200);
    EXPECT_FLOAT_EQ(randomHue.hue, static_cast<float>(drawn * 360.0 / 2147483648.0));
    Color expected;
    // The RGB components must be exactly what set gives for that hue at saturation 1, value 1.
    expected.set(randomHue.hue, 1, 1, 200);
    expectComponents(randomHue, expected.red, expected.green, expected.blue, 200);
}
