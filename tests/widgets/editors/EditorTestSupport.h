/*
 * Shared fixtures for the editor tests. PointerRoot feeds pointer events into a
 * ParameterDistributorContainer while a manual clock and recording graphics are in place.
 * RecordingDisplay and RecordingTooltip stand in for a display and a tooltip and keep the calls
 * they receive in public members for the tests to inspect.
 */
#pragma once

#include "core/params/ParameterDistributorContainer.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"
#include "widgets/editors/DisplayInterface.h"
#include "widgets/editors/EditorTooltip.h"

#include <string>
#include <vector>

namespace TESK {

// A root container of 400 x 400 that takes pointer input the way the plug-in instance hands it down, with
// a settable clock and the recording graphics installed.
class PointerRoot {
public:
    PointerRoot() : root(Rect(0, 0, 400, 400), nullptr) {}

    // released is 0 for a press and 1 for a release, passed straight to mouseButton.
    bool press(float x, float y, int button = 1) { return button_(x, y, button, 0); }
    bool release(float x, float y, int button = 1) { return button_(x, y, button, 1); }
    bool move(float x, float y, int buttons = 0) {
        Point p(x, y);
        return root.mouseMove(p, buttons, &root, clip());
    }
    bool wheel(float x, float y, float delta, int modifier = 0) {
        Point p(x, y);
        return root.mouseWheel(p, modifier, &root, clip(), delta);
    }
    // Every event uses the whole root as its clip.
    Rect clip() const { return Rect(0, 0, 400, 400); }

    // os and graphics are declared before root, so they are constructed before it and destroyed
    // after it.
    ScopedManualClockOS os{1000};
    ScopedRecordingGraphics graphics;
    ParameterDistributorContainer root;

private:
    bool button_(float x, float y, int button, int released) {
        Point p(x, y);
        return root.mouseButton(p, button, released, &root, clip());
    }
};

// A display that records what it is fed.
class RecordingDisplay : public DisplayInterface {
public:
    // The base call runs first, so chaining and text entry behave as usual before the value is
    // recorded.
    void setNormalizedValue(bool notify, float normalized) override {
        DisplayInterface::setNormalizedValue(notify, normalized);
        normalizedValues.push_back(normalized);
        notifies.push_back(notify);
    }
    void setValue(bool notify, float value) override {
        DisplayInterface::setValue(notify, value);
        values.push_back(value);
    }
    // Reports the last normalized value received, or 0 before any.
    float convertValue() override { return normalizedValues.empty() ? 0.0f : normalizedValues.back(); }

    std::vector<float> normalizedValues;
    std::vector<bool> notifies;
    std::vector<float> values;
};

// A tooltip that records the protocol calls as "setText 1.50", "hold", "release", "changeText 2.00".
class RecordingTooltip : public EditorTooltip {
public:
    void setText(const char* newText) override {
        text = newText;
        calls.push_back("setText " + text);
    }
    void changeText(const char* newText) override {
        // Unchanged text is ignored, so a repeated value records nothing.
        if (text == newText) return;
        text = newText;
        calls.push_back("changeText " + text);
    }
    void hold() override { calls.push_back("hold"); }
    void release() override { calls.push_back("release"); }
    void setBitmap(const char* name, bool resize) override {
        bitmap = name;
        // Only resizing calls are recorded; the name is stored either way.
        if (resize) calls.push_back(std::string("setBitmap ") + name);
    }
    float getLetterSpacing() override { return spacing; }
    void setLetterSpacing(float value) override { spacing = value; }

    std::string text;
    std::string bitmap;
    float spacing = 0.0f;
    std::vector<std::string> calls;
};

} // namespace TESK
