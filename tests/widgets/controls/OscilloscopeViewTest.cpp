/*
 * Checks OscilloscopeView, which draws one channel of a capture array as a single polyline across
 * its rect. Capture fills channels with test sines. drawView builds a fresh root and view for each
 * draw, so only one call is recorded, and parseTrace splits that call into points and trailing
 * arguments. The tests then measure x spacing, y excursion around the centre line and which
 * channel was chosen.
 */
#include "widgets/controls/OscilloscopeView.h"

#include "core/widget/Container.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace TESK {
namespace {

// The recorded polyline's points and trailing arguments.
struct Trace {
    std::vector<float> xs, ys;
    std::vector<float> rest; // r, g, b, a, thickness, smooth
};

// The recorded args are whitespace-separated numbers, x, y pairs followed by six trailing values,
// so 1024 points give 2054 numbers and (2054 - 6) / 2 = 1024.
Trace parseTrace(const RecordingGraphics::Call& call) {
    std::istringstream in(call.args);
    std::vector<float> numbers;
    float v;
    while (in >> v) numbers.push_back(v);
    Trace trace;
    const size_t points = (numbers.size() - 6) / 2;
    for (size_t i = 0; i < points; ++i) {
        trace.xs.push_back(numbers[2 * i]);
        trace.ys.push_back(numbers[2 * i + 1]);
    }
    trace.rest.assign(numbers.end() - 6, numbers.end());
    return trace;
}

struct Capture {
    // Zero-filled, so any channel not given a sine is silent.
    float channels[OscilloscopeView::kChannels][OscilloscopeView::kLength] = {};
    // Four full cycles over 1024 samples, peaking at plus and minus amplitude.
    void sine(int channel, float amplitude) {
        for (int i = 0; i < OscilloscopeView::kLength; ++i)
            channels[channel][i] = amplitude * std::sin(6.2831853f * 4.0f * static_cast<float>(i) / 1024.0f);
    }
};

// A view 200 wide and 100 high at (300, 50) inside a root at (0, 0): centre y 100, half 48.
Trace drawView(Capture& capture, float secondPair, float channelInPair, float gain) {
    // Uses the graphics the calling test installed; clearing them first leaves exactly the one
    // draw call checked below.
    RecordingGraphics& g = static_cast<RecordingGraphics&>(*globalGraphics);
    g.clear();
    Container root(Rect(0, 0, 1000, 1000), nullptr);
    OscilloscopeView view(capture.channels, Rect(300, 50, 500, 150), Color(10, 20, 30, 40), secondPair,
                          channelInPair, 2.7f, gain);
    root.addChild(&view, true);
    view.draw(&root, Rect(0, 0, 1000, 1000));
    root.removeAllChildren();
    EXPECT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.calls[0].name, "drawPolyline");
    return parseTrace(g.calls[0]);
}

// Largest distance above (up) or below the centre; starting from 0 makes a flat trace give 0.
float extent(const std::vector<float>& ys, float centre, bool up) {
    float best = 0.0f;
    for (float y : ys) best = std::max(best, up ? centre - y : y - centre);
    return best;
}

TEST(OscilloscopeView, SilentChannelIsAFlatLineAtTheCentre) {
    ScopedRecordingGraphics g;
    Capture capture;
    const Trace trace = drawView(capture, 0, 0, 1);
    ASSERT_EQ(trace.ys.size(), 1024u);
    for (float y : trace.ys) EXPECT_EQ(y, 100.0f);
    EXPECT_EQ(trace.rest, (std::vector<float>{10, 20, 30, 40, 2, 1}));
}

TEST(OscilloscopeView, XRunsAcrossTheWidthWithoutReachingTheRightEdge) {
    ScopedRecordingGraphics g;
    Capture capture;
    const Trace trace = drawView(capture, 0, 0, 1);
    ASSERT_EQ(trace.xs.size(), 1024u);
    // x starts at the left edge and advances 200 / 1024 per sample, so sample 512 is at 400 and
    // the last is at about 499.8.
    EXPECT_EQ(trace.xs.front(), 300.0f);
    EXPECT_LT(trace.xs.back(), 500.0f);
    EXPECT_GT(trace.xs.back(), 499.0f);
    EXPECT_EQ(trace.xs[512], 400.0f);
}

TEST(OscilloscopeView, QuietSignalsAtTrueSizeLoudOnesScaledToFit) {
    ScopedRecordingGraphics g;
    struct Case {
        float amplitude, gain;
        float expectedExtent; // of the 48-unit half height
    };
    // A product of amplitude and gain up to 1 is drawn at true size as a share of 48, so 0.25 x 2
    // = 0.5 reaches 24; anything larger, such as 4 x 1 or 0.5 x 8, is scaled to fill exactly 48.
    const Case cases[] = {
        {1.0f, 1.0f, 48.0f}, {0.25f, 1.0f, 12.0f}, {0.25f, 2.0f, 24.0f},
        {4.0f, 1.0f, 48.0f}, {0.5f, 8.0f, 48.0f},  {0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Capture capture;
        capture.sine(0, c.amplitude);
        const Trace trace = drawView(capture, 0, 0, c.gain);
        EXPECT_NEAR(extent(trace.ys, 100.0f, true), c.expectedExtent, 0.05f)
            << "amplitude " << c.amplitude << " gain " << c.gain;
        EXPECT_NEAR(extent(trace.ys, 100.0f, false), c.expectedExtent, 0.05f);
    }
}

TEST(OscilloscopeView, SelectsTheChannelFromPairAndChannelInPair) {
    ScopedRecordingGraphics g;
    struct Case {
        float secondPair, channelInPair;
        int channel;
    };
    // Any non-zero secondPair, even -3 or 0.1, selects the second pair; channelInPair 1 selects
    // the pair's second channel, while 0.5 and 2 stay on its first.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 0.5f, 0}, {1, 0, 2}, {-3, 1, 3}, {0.1f, 2, 2}};
    for (const Case& c : cases) {
        Capture capture;
        capture.sine(c.channel, 0.5f);
        const Trace trace = drawView(capture, c.secondPair, c.channelInPair, 1);
        // Each sine has amplitude 0.5 at gain 1, so the selected channel peaks at 24; picking a
        // silent channel would give 0.
        EXPECT_NEAR(extent(trace.ys, 100.0f, true), 24.0f, 0.05f)
            << "pair " << c.secondPair << " channel " << c.channelInPair;
    }
}

TEST(OscilloscopeView, DrawsNothingWithoutCapture) {
    ScopedRecordingGraphics g;
    // Without a capture array nothing at all is drawn.
    OscilloscopeView view(nullptr, Rect(0, 0, 10, 10), Color(), 0, 0, 1, 1);
    view.draw(nullptr, Rect(0, 0, 100, 100));
    EXPECT_TRUE(g->calls.empty());
}

} // namespace
} // namespace TESK
