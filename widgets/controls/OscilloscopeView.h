#pragma once

#include "core/geometry/Color.h"
#include "core/params/ParameterDistributorContainer.h"

#include <cstdint>

namespace TESK {

// Draws one channel of an oscilloscope capture as a 1024-point trace across its rectangle, scaled so that
// the largest excursion (times gain) fits: a signal whose amplified peak stays below 1.0 is drawn at its
// true size (amplitude 1.0 / gain reaches half the height), a louder one is scaled down to fill it.
//
// The capture is four channels of kLength floats (input left, input right, output left, output right),
// written by the audio thread and read here at every draw without a lock: a draw that meets a capture
// being published may show a mixture of two frames, never anything outside the arrays. The view neither
// owns nor writes them; whoever gives them keeps them alive as long as the view.
//
// The script command "OscilloscopeView" builds one that redraws at every GUI tick. GUI thread; a draw
// keeps two arrays of kLength floats on the stack and allocates nothing.
class OscilloscopeView : public ParameterDistributorContainer {
public:
    static constexpr int32_t kChannels = 4;
    static constexpr int32_t kLength = 1024;
    using Channels = const float (*)[kLength];

    // secondPair 0 selects the input pair, anything else the output pair; channelInPair exactly 1.0 the
    // pair's second channel, anything else its first. buffer may be null: nothing is drawn then.
    OscilloscopeView(Channels buffer, const Rect& rect, const Color& traceColour, float secondPair,
                     float channelInPair, float lineWidth, float gain);
    ~OscilloscopeView() override;

    // The trace; children are not drawn, the clip is left to the graphics layer.
    void draw(Widget* root, const Rect& clip) override;

    // 0 to 3, from secondPair and channelInPair.
    int32_t selectedChannel() const;

    Channels buffer;
    float channelInPair;
    float secondPair;
    Color traceColour;
    float lineWidth; // handed to the graphics layer as a whole number
    float gain;
};

} // namespace TESK
