#include "instrument/SampleDataHolder.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace TESK {
namespace {

std::vector<float> numbersOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<float> values;
    for (float v; in >> v;) values.push_back(v);
    return values;
}

struct Polyline {
    std::vector<float> xs, ys;
    float r, g, b, a;
    int thickness;
    Rect clip;
};

std::vector<Polyline> polylines(const RecordingGraphics& graphics) {
    std::vector<Polyline> result;
    for (const auto& call : graphics.calls) {
        if (call.name != "drawPolyline") continue;
        const std::vector<float> v = numbersOf(call.args);
        Polyline line;
        const size_t points = (v.size() - 6) / 2;
        for (size_t i = 0; i < points; ++i) {
            line.xs.push_back(v[2 * i]);
            line.ys.push_back(v[2 * i + 1]);
        }
        const size_t k = 2 * points;
        line.r = v[k];
        line.g = v[k + 1];
        line.b = v[k + 2];
        line.a = v[k + 3];
        line.thickness = int(v[k + 4]);
        line.clip = call.clip;
        result.push_back(line);
    }
    return result;
}

std::vector<std::vector<float>> callsNamed(const RecordingGraphics& graphics, const std::string& name) {
    std::vector<std::vector<float>> result;
    for (const auto& call : graphics.calls)
        if (call.name == name) result.push_back(numbersOf(call.args));
    return result;
}

// Draws a zone placed at (left, top) with the clip, recording every call.
void drawZone(SampleDataHolder& zone, RecordingGraphics& graphics, const Rect& clip, float left = 0,
              float top = 0) {
    zone.setRect(Rect(left, top, left + SampleDataHolder::kViewWidth, top + SampleDataHolder::kViewHeight));
    graphics.clear();
    zone.draw(&zone, clip);
}

// The envelope panel spans x 362 .. 480 and y 257 .. 339 of the zone; attack, hold, decay and release
// share its width in proportion to their times, the hold counting 0.1 s.
TEST(ZoneDrawingTest, EnvelopeSegmentsShareThePanelByTheirTimes) {
    ScopedRecordingGraphics graphics;
    struct Case {
        float attack, decay, sustain, release;
        int attackW, holdW, decayW, releaseW;
    };
    const Case cases[] = {
        {0.0f, 1.5f, 1.0f, 0.75f, 0, 5, 75, 37}, // the defaults
        {0.0f, 0.0f, 1.0f, 0.0f, 0, 118, 0, 0},  // only the hold: the whole width
        {1.0f, 1.0f, 0.5f, 1.0f, 38, 3, 38, 38}, // 118 / 3.1 per second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attack << " " << c.decay << " " << c.release);
        SampleDataHolder zone;
        zone.envelope.attackTime = c.attack;
        zone.envelope.decayTime = c.decay;
        zone.envelope.sustainLevel = c.sustain;
        zone.envelope.releaseTime = c.release;
        zone.envelope.attackCurvature = 1.0f;
        drawZone(zone, *graphics, Rect(0, 0, 722, 341));

        const auto fills = callsNamed(*graphics, "fillRect");
        ASSERT_GE(fills.size(), 1u);
        EXPECT_EQ(fills[0], (std::vector<float>{362, 257, 118, 82, 0, 0, 0, 255}));
        const std::vector<Polyline> lines = polylines(*graphics);
        ASSERT_GE(lines.size(), 3u);
        const Polyline& attack = lines[0];
        const Polyline& decay = lines[1];
        const Polyline& release = lines[2];
        const auto hold = callsNamed(*graphics, "drawLine")[0]; // thickness, smooth, x0, y0, x1, y1, colour
        const float bottom = 339.0f;
        const float top = bottom - 0.75f * 82.0f;

        EXPECT_EQ(attack.xs.size(), 20u);
        EXPECT_EQ(attack.xs.front(), 362.0f);
        EXPECT_EQ(attack.xs.back(), 362.0f + c.attackW);
        EXPECT_EQ(hold[2], 362.0f + c.attackW);
        EXPECT_EQ(hold[4] - hold[2], float(c.holdW));
        EXPECT_EQ(decay.xs.front(), hold[4]);
        EXPECT_EQ(decay.xs.back() - decay.xs.front(), float(c.decayW));
        EXPECT_EQ(release.xs.front(), decay.xs.back());
        EXPECT_EQ(release.xs.back() - release.xs.front(), float(c.releaseW));

        // From the bottom to the top, along the top, down to the sustain level, down to the bottom.
        EXPECT_EQ(attack.ys.front(), bottom);
        EXPECT_FLOAT_EQ(attack.ys.back(), top);
        EXPECT_FLOAT_EQ(hold[3], top);
        EXPECT_FLOAT_EQ(hold[5], top);
        EXPECT_FLOAT_EQ(decay.ys.front(), top);
        EXPECT_FLOAT_EQ(decay.ys.back(), bottom - c.sustain * 0.75f * 82.0f);
        EXPECT_FLOAT_EQ(release.ys.front(), bottom - c.sustain * 0.75f * 82.0f);
        EXPECT_FLOAT_EQ(release.ys.back(), bottom);
        // A curvature of 1 draws (nearly) a straight attack.
        for (size_t j = 0; j < 20; ++j) EXPECT_NEAR(attack.ys[j], bottom - (bottom - top) * j / 19.0f, 0.1f);
        for (const Polyline* line : {&attack, &decay, &release}) {
            EXPECT_EQ(line->thickness, 2);
            EXPECT_EQ(line->a, 255.0f);
            EXPECT_EQ(line->r, 56.0f);
        }
    }
}

// The filter panel (x 602 .. 720, y 169 .. 339 of the zone) draws 40 curves of a peaking filter at 440 Hz
// between "Min Dynamics" and "Max Dynamics" over an axis that starts at 440 Hz, and the curve of the last
// note's velocity; it is left out whole when the clip misses it.
TEST(ZoneDrawingTest, FilterCurvesPeakAtTheirGainAtTheStartOfTheAxis) {
    ScopedRecordingGraphics graphics;
    SampleDataHolder zone;
    zone.wavePath = "piano.wav";
    drawZone(zone, *graphics, Rect(0, 0, 900, 500), 10, 20);
    const float left = 612, top = 189, bottom = 359;
    const float y0 = std::trunc((top + bottom) / 2) - 30;

    const auto texts = graphics->lines();
    EXPECT_EQ(texts[0], "drawText SmallFont piano.wav 390 22 255 255 255 255 0 1 1 0");
    const auto fills = callsNamed(*graphics, "fillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1], (std::vector<float>{left, top, 118, 170, 0, 0, 0, 255}));
    const auto baseline = callsNamed(*graphics, "drawLine")[1];
    EXPECT_EQ(baseline, (std::vector<float>{1, 0, left, y0, left + 118, y0, 255, 0, 0, 255}));

    const std::vector<Polyline> all = polylines(*graphics);
    ASSERT_EQ(all.size(), 3u + 41u);
    const std::vector<Polyline> curves(all.begin() + 3, all.end());
    for (size_t i = 0; i < 41; ++i) {
        const Polyline& curve = curves[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(curve.xs.size(), 118u);
        EXPECT_EQ(curve.xs.front(), left);
        EXPECT_EQ(curve.xs.back(), left + 117);
        EXPECT_EQ(curve.clip.left, left);
        EXPECT_EQ(curve.clip.bottom, bottom);
        if (i == 40) break;
        // g from -70 to 25 dB; the filter cuts by g, drawn twice its size in dB and raised by 2g.
        const float g = -70.0f + 95.0f * float(i) / 39.0f;
        const float level = y0 - 2.0f * g;
        // The peak is the filter's gain at 440 Hz, which lies within the axis's first step (6 %).
        size_t peak = 0;
        for (size_t j = 1; j < curve.ys.size(); ++j)
            if (std::fabs(curve.ys[j] - level) > std::fabs(curve.ys[peak] - level)) peak = j;
        EXPECT_NEAR(curve.ys[peak], level - 2.0f * g, 0.01f * std::fabs(g) + 0.2f);
        // Where the shape stands above the small error of the fast logarithm: the peak is at the start and
        // the curve comes ever closer to the level away from it.
        if (std::fabs(g) >= 20.0f) {
            EXPECT_LE(peak, 1u);
            for (size_t j = peak + 1; j < curve.ys.size(); ++j)
                EXPECT_LE(std::fabs(curve.ys[j] - level), std::fabs(curve.ys[j - 1] - level) + 1e-3f);
        }
        // Opaque at the outer curves, faint in the middle.
        const float edge = std::fabs(1.0f - 2.0f * float(i) / 39.0f);
        EXPECT_NEAR(curve.a, 50.0f + 100.0f * std::pow(edge, 4.0f), 0.2f);
        EXPECT_EQ(curve.thickness, 1);
    }
    EXPECT_EQ(curves[40].r, 255.0f);
    EXPECT_EQ(curves[40].g, 100.0f);
    EXPECT_EQ(curves[40].thickness, 2);

    struct Clip {
        Rect clip;
        bool filterDrawn;
    };
    const Clip clips[] = {{Rect(0, 0, 500, 400), false},     // misses the filter panel
                          {Rect(0, 0, 900, 150), false},     // above it
                          {Rect(700, 300, 900, 500), true}}; // a corner of it
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.clip.left);
        drawZone(zone, *graphics, c.clip, 10, 20);
        EXPECT_EQ(graphics->names()[0], "drawText"); // the wave path
        EXPECT_EQ(callsNamed(*graphics, "fillRect")[0][0], 372.0f);
        EXPECT_EQ(polylines(*graphics).size(), c.filterDrawn ? 44u : 3u);
        if (c.filterDrawn) {
            const Rect narrowed = polylines(*graphics)[3].clip;
            EXPECT_EQ(narrowed.left, 700.0f);
            EXPECT_EQ(narrowed.top, 300.0f);
            EXPECT_EQ(narrowed.right, left + 118);
            EXPECT_EQ(narrowed.bottom, bottom);
        }
    }
}

// The last note's curve lies where its velocity puts it between the two ends; "Frequency Q Factor" sets the
// curves' Q from the unity note instead of "Q".
TEST(ZoneDrawingTest, TheLastNotesCurveAndTheFrequencyDependentQ) {
    ScopedRecordingGraphics graphics;
    auto curvesOf = [&](SampleDataHolder& zone) {
        drawZone(zone, *graphics, Rect(0, 0, 722, 341));
        const std::vector<Polyline> all = polylines(*graphics);
        return std::vector<Polyline>(all.begin() + 3, all.end());
    };
    struct Case {
        float velocityRange;
        int32_t lastVelocity;
        size_t sameAs; // the grey curve it coincides with
    };
    const Case cases[] = {{0.0f, 0, 39}, {0.0f, 64, 39}, {1.0f, 0, 0}, {1.0f, 127, 39}};
    for (const Case& c : cases) {
        SampleDataHolder zone;
        zone.velocityRange = c.velocityRange;
        zone.lastVelocity = c.lastVelocity;
        const std::vector<Polyline> curves = curvesOf(zone);
        EXPECT_EQ(curves[40].ys, curves[c.sameAs].ys) << c.velocityRange << " " << c.lastVelocity;
    }

    SampleDataHolder plain, scaled;
    plain.q = 0.44f;
    scaled.sampleNote = 69.0f; // 440 Hz: Q = factor * 440
    scaled.frequencyQFactor = 0.001f;
    const std::vector<Polyline> expected = curvesOf(plain);
    const std::vector<Polyline> actual = curvesOf(scaled);
    for (size_t j = 0; j < expected[0].ys.size(); ++j) EXPECT_NEAR(actual[0].ys[j], expected[0].ys[j], 0.05f);
    SampleDataHolder defaults; // Q 0.15: a wider curve, so the comparison above is not empty
    EXPECT_GT(std::fabs(curvesOf(defaults)[0].ys[60] - expected[0].ys[60]), 1.0f);
}

} // namespace
} // namespace TESK
