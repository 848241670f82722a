// The zone's editor view: its rows, buttons, keys and drawing. The rest of the zone is in
// SampleDataHolder.cpp.
#include "instrument/SampleDataHolder.h"

#include "core/hash/NameHash.h"
#include "core/widget/WidgetMove.h"
#include "dsp/blocks/BiquadResponse.h"
#include "graphics/GraphicsAPI.h"
#include "instrument/ApproxMath.h"
#include "instrument/InstrumentActionIds.h"
#include "instrument/ZoneClipboard.h"
#include "widgets/controls/Button.h"
#include "widgets/controls/DebugParameterEditor.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ValueWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace TESK {

namespace {

// Shared by the panel labels and the envelope outline.
const Color kLabelColour(56, 74, 103, 255);

// Whole units towards zero; NaN gives 0 and values beyond any panel stop at +-2^30, so settings loaded
// from anywhere never reach an undefined conversion.
int32_t wholePixels(double value) {
    if (!(value == value)) return 0;
    // The cast truncates, so 12.7 gives 12 and -3.9 gives -3.
    return static_cast<int32_t>(std::clamp(value, -1073741824.0, 1073741824.0));
}

// The exponent of an envelope segment's curve; a negative or NaN curvature draws as 0 (an infinite
// exponent would put the points at infinity).
double curveExponent(float curvature) {
    // Curvature 1 gives an exponent of 1/1.001, which is nearly a straight line. Curvature 0 gives
    // 1000, so u^1000 stays near 0 until u nears 1 and the segment draws as a sharp corner. The
    // 0.001 keeps the division finite.
    return 1.0 / ((curvature > 0.0f ? static_cast<double>(curvature) : 0.0) + 0.001);
}

// y of a point as drawn: a non-finite value lies on the panel's bottom instead.
float drawnY(double y, float bottom) {
    return std::isfinite(y) ? static_cast<float>(y) : bottom;
}

// Samples y at 20 evenly spaced u from 0 to 1 (u = j/19, so the last point is u = 1) and spreads
// them over width pixels from left. It draws them as one polyline of thickness 2 in the label
// colour. y(u) is a pixel y, and a non-finite result lands on bottom.
void drawEnvelopeSegment(GraphicsAPI& graphics, Widget* root, const Rect& clip, float left, int32_t width,
                         const std::function<double(double u)>& y, float bottom) {
    constexpr int32_t kPoints = 20;
    float xs[kPoints];
    float ys[kPoints];
    for (int32_t j = 0; j < kPoints; ++j) {
        const double u = j / 19.0;
        xs[j] = static_cast<float>(left + u * width);
        ys[j] = drawnY(y(u), bottom);
    }
    graphics.drawPolyline(xs, ys, kPoints, root, clip, kLabelColour.red, kLabelColour.green,
                          kLabelColour.blue, kLabelColour.alpha, 2, true);
}

// Holds one more reference for its scope, so that a handler releasing the object's last other owner does not
// destroy it under the caller's feet. An object nobody retained belongs to its creator: it is left alone,
// or the scope's release would delete it.
class KeptAlive {
public:
    // held records whether this scope took a reference, so the destructor releases only what the
    // constructor retained.
    explicit KeptAlive(RetainReleaseObject& object) : object(object), held(object.getCount() > 0) {
        if (held) object.retain(true);
    }
    ~KeptAlive() {
        if (held) object.release(true);
    }
    KeptAlive(const KeptAlive&) = delete;
    KeptAlive& operator=(const KeptAlive&) = delete;

private:
    RetainReleaseObject& object;
    bool held;
};

} // namespace

// Starts a new column of rows. The first offset brings the layout rectangle's top to 0, and the
// second moves it 120 right and 15 down. A rectangle at left 10, top 200 ends at left 130, top 15.
void SampleDataHolder::startEditorColumn() {
    layoutRect.offset(0.0f, -layoutRect.top);
    layoutRect.offset(120.0f, 15.0f);
}

// Binds a DebugParameterEditor to the setting's float inside this zone, so edits write that field
// directly. The row is kept in editorRows for later lookups by setting index, retained once and
// handed to addReleasedObject, then placed below the previous row.
void SampleDataHolder::addEditorRow(const SettingInfo& info, uint32_t index) {
    float* field = info.field(*this);
    auto* row = new DebugParameterEditor(layoutRect, index, 1, info.name, kSettingKind, info.minimum,
                                         info.maximum, info.step, info.fineStep, *field, field);
    editorRows.push_back(row);
    row->retain(true);
    addReleasedObject(row);
    addParameterChild(row, true);
    // Advances by the row's height in whole pixels plus a 2-pixel gap: a height of 16.6 moves the
    // next row 18 down.
    layoutRect.offset(0.0f, static_cast<float>(wholePixels(row->rect.bottom - row->rect.top)) + 2.0f);
}

void SampleDataHolder::buildEditorButtons() {
    const Color others(200, 200, 200, 255);
    // Pairs a Button member pointer with its label, initial left edge and text colour, so one loop
    // builds, stores and styles every button.
    struct Spec {
        Button* SampleDataHolder::*field;
        const char* text;
        float left;
        Color textColour;
    };
    // Right to left: each button after "X" is built at 560 (540 for the wider "LoopSpd") and then moved so
    // that its right edge meets the left edge of the one before.
    const Spec specs[] = {{&SampleDataHolder::removeButton, "X", 585.0f, Color(255, 0, 0, 255)},
                          {&SampleDataHolder::pasteAllButton, "P. all", 560.0f, others},
                          {&SampleDataHolder::pasteButton, "Paste", 560.0f, others},
                          {&SampleDataHolder::copyButton, "Copy", 560.0f, others},
                          {&SampleDataHolder::loopSpeedButton, "LoopSpd", 540.0f, others}};
    Button* previous = nullptr;
    for (const Spec& spec : specs) {
        auto* button = new Button(Rect(spec.left, 0.0f, 600.0f, 15.0f), nullptr, 0, false);
        this->*spec.field = button;
        // Each button is shifted by previous->rect.left - 600. "X" spans 585..600, so "P. all"
        // (560..600) moves by -15 to 545..585. "Paste" then moves by -55 to 505..545 and "Copy" by
        // -95 to 465..505. "LoopSpd" (540..600) moves by -135 to 405..465.
        if (previous != nullptr) moveWidgetBy(*button, wholePixels(previous->rect.left) - 600, 0);
        addParameterChild(button, true);
        button->setTextAndColours(spec.text, spec.textColour, Color(100, 100, 100, 255),
                                  Color(120, 120, 120, 255), Color(180, 180, 180, 255),
                                  Color(150, 100, 150, 255), Color(160, 100, 160, 255),
                                  Color(100, 100, 100, 50), Color(255, 255, 255, 100), Color(0, 0, 0, 100));
        // The extra reference is registered with addReleasedObject, the same pairing the editor
        // rows use.
        button->retain(true);
        addReleasedObject(button);
        previous = button;
    }
}

// Caps the loop start and end rows at the sample's length in frames, dataSize / frameSize by
// integer division: 96000 bytes of 4-byte frames give 24000. The early return covers a holder with
// no rows yet and a frame size of 0, which would divide by zero.
void SampleDataHolder::fitLoopRowsToData() {
    if (editorRows.empty() || frameSize <= 0) return;
    const uint32_t start = nameHash("Loop Start Point");
    const uint32_t end = nameHash("Loop End Point");
    const float frames = static_cast<float>(dataSize / frameSize);
    for (DebugParameterEditor* row : editorRows) {
        if (row->getIndexX() != start && row->getIndexX() != end) continue;
        row->valueWidget->maximum = frames;
        // Re-applies the row's current value once its maximum has changed.
        row->setValue(row->getValueX());
    }
}

void SampleDataHolder::requestRemove() {
    // Keeps this zone alive until the function returns, because the owner may release it while
    // handling actionZoneRemoved.
    const KeptAlive kept(*this);
    removeParameterChild(removeButton);
    throwEvent(actionZoneRemoved, 0, 0, nullptr, this);
}

// Fills both clipboards from this zone. 'p' and "Paste" later read the settings clipboard, and 'P'
// reads the full one.
void SampleDataHolder::copyToClipboards() {
    zoneSettingsClipboard().fetchFrom(this);
    zoneFullClipboard().fetchFrom(this);
}

// Matches the sender against each button in turn, and a button not built yet (null) never matches.
// Each handled click returns without reaching the base class, while other events fall through to
// it.
void SampleDataHolder::actionPerformed(const ActionEvent& event) {
    if (event.type == actionButtonClicked && event.sender != nullptr) {
        auto from = [&](Button* button) {
            return button != nullptr && event.sender == static_cast<ActionThrower*>(button);
        };
        if (from(removeButton)) {
            requestRemove();
            return;
        }
        if (from(copyButton)) {
            copyToClipboards();
            return;
        }
        if (from(pasteButton)) {
            zoneSettingsClipboard().sendTo(this, true);
            return;
        }
        if (from(pasteAllButton)) {
            // Hands the settings clipboard to the owner as the event's object; this zone pastes
            // nothing itself.
            throwEvent(actionPasteToAllZones, 0, 0, nullptr, &zoneSettingsClipboard());
            return;
        }
        if (from(loopSpeedButton)) {
            // refreshRows then reloads the "Loop Speed" row, so its editor shows the computed
            // value.
            computeLoopSpeed(false);
            refreshRows(nameHash("Loop Speed"));
            return;
        }
    }
    // A value edited in any row can change the envelope or filter panels, so the whole zone is
    // redrawn before the base class sees the event.
    if (event.type == actionEditorValueChanged) invalidate(-1);
    ParameterDistributorSaveContainer::actionPerformed(event);
}

// Keys act only while the pointer is inside this zone, so each zone on screen answers only for
// itself. Any other key or position goes to the base class.
bool SampleDataHolder::keyPressed(Point& position, int8_t character, Widget* root) {
    if (position.isInside(getAbsoluteRect())) {
        switch (character) {
            case 'c':
                copyToClipboards();
                return true;
            case 'p':
                zoneSettingsClipboard().sendTo(this, true);
                return true;
            case 'P':
                zoneFullClipboard().sendTo(this, true);
                return true;
            case 'x':
                requestRemove(); // may have destroyed this zone: nothing of it is touched after
                return true;
            default:
                break;
        }
    }
    return ParameterDistributorSaveContainer::keyPressed(position, character, root);
}

bool SampleDataHolder::mouseButton(Point& position, int button, int released, Widget* root,
                                   const Rect& clip) {
    // The "X" button is still inside its click handler when the owner releases the zone.
    const KeptAlive kept(*this);
    return ParameterDistributorSaveContainer::mouseButton(position, button, released, root, clip);
}

void SampleDataHolder::draw(Widget* root, const Rect& clip) {
    // Without a global graphics object nothing custom is drawn. The base class still draws the
    // children, after the panels, so they paint over them.
    if (GraphicsAPI* graphics = globalGraphics) {
        const Rect zone = getAbsoluteRect();
        // The sample's path is drawn in white, 380 pixels right of the zone's left edge.
        graphics->drawText("SmallFont", wavePath.getText(), wavePath.getCharCount(), root, clip,
                           zone.left + 380.0f, zone.top + 2.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 1.0f, 1,
                           0.0f);
        drawEnvelopePanel(*graphics, root, clip, zone);
        drawFilterPanel(*graphics, root, clip, zone);
    }
    ParameterDistributorSaveContainer::draw(root, clip);
}

void SampleDataHolder::drawEnvelopePanel(GraphicsAPI& graphics, Widget* root, const Rect& clip,
                                         const Rect& zone) {
    // A 118-pixel-wide panel at (362, 257) inside the zone, stretched down to 2 pixels above the
    // zone's bottom.
    Rect panel(0.0f, 0.0f, 118.0f, 50.0f);
    panel.offset(zone.left + 362.0f, zone.top + 257.0f);
    panel.bottom = zone.bottom - 2.0f;
    const float width = panel.right - panel.left;
    const float height = panel.bottom - panel.top;
    graphics.fillRect(root, clip, 0, panel.left, panel.top, width, height, 0.0f, 0.0f, 0.0f, 255.0f);
    graphics.drawText("SmallFont", "ADSR", 4, root, clip, panel.left + 1.0f, panel.top + 1.0f,
                      kLabelColour.red, kLabelColour.green, kLabelColour.blue, kLabelColour.alpha, 1.0f, 1.0f,
                      0, 0.0f);

    const double a = envelope.attackTime;
    const double d = envelope.decayTime;
    const double s = envelope.sustainLevel;
    const double t = envelope.releaseTime;
    // k scales the four times so that attack, a fixed 0.1 hold, decay and release share the panel
    // width. With a = 0.5, d = 0.3, t = 1.1 and width 118, k = 0.5 and the widths are 29, 5, 17
    // and 64. Truncation leaves 3 pixels unused.
    const double k = 1.0 / (d + t + (a + 0.1));
    const int32_t attackW = wholePixels(a * width * k);
    const int32_t holdW = wholePixels(0.1 * width * k);
    const int32_t decayW = wholePixels(d * width * k);
    const int32_t releaseW = wholePixels(t * width * k);
    // The curve peaks at 75% of the panel height, and sustain is drawn at s times that height.
    const double h = 0.75 * height;
    const double bottom = panel.bottom;
    const double attackP = curveExponent(envelope.attackCurvature);
    const double decayP = curveExponent(envelope.decayCurvature);
    const double releaseP = curveExponent(envelope.releaseCurvature);

    float x = panel.left;
    // Attack rises from the bottom to bottom - h along u^attackP.
    drawEnvelopeSegment(
        graphics, root, clip, x, attackW, [&](double u) { return bottom - std::pow(u, attackP) * h; },
        panel.bottom);
    x += static_cast<float>(attackW);
    const float top = drawnY(bottom - h, panel.bottom);
    graphics.drawLine(root, clip, 2, true, x, top, x + static_cast<float>(holdW), top, kLabelColour.red,
                      kLabelColour.green, kLabelColour.blue, kLabelColour.alpha);
    x += static_cast<float>(holdW);
    // Decay falls from the top to bottom - s*h, which is where the release starts, so the two meet
    // at u = 1.
    drawEnvelopeSegment(
        graphics, root, clip, x, decayW,
        [&](double u) { return (bottom - h) + std::pow(u, decayP) * h * (1.0 - s); }, panel.bottom);
    x += static_cast<float>(decayW);
    // Release falls from bottom - s*h back down to the bottom.
    drawEnvelopeSegment(
        graphics, root, clip, x, releaseW,
        [&](double u) { return (bottom - s * h) + std::pow(u, releaseP) * s * h; }, panel.bottom);
}

void SampleDataHolder::drawFilterPanel(GraphicsAPI& graphics, Widget* root, const Rect& clip,
                                       const Rect& zone) {
    // A 118-pixel-wide panel at (602, 169) inside the zone, stretched down to 2 pixels above the
    // zone's bottom. All of its drawing is clipped to where it overlaps clip.
    Rect panel(0.0f, 0.0f, 118.0f, 170.0f);
    panel.offset(zone.left + 602.0f, zone.top + 169.0f);
    panel.bottom = zone.bottom - 2.0f;
    Rect panelClip(std::max(panel.left, clip.left), std::max(panel.top, clip.top),
                   std::min(panel.right, clip.right), std::min(panel.bottom, clip.bottom));
    // Where panel and clip do not overlap, the intersection comes out inverted. Collapsing it to
    // zero size lets isEmpty reject it.
    panelClip.right = std::max(panelClip.right, panelClip.left);
    panelClip.bottom = std::max(panelClip.bottom, panelClip.top);
    if (panelClip.isEmpty()) return;

    graphics.fillRect(root, panelClip, 0, panel.left, panel.top, panel.right - panel.left,
                      panel.bottom - panel.top, 0.0f, 0.0f, 0.0f, 255.0f);
    graphics.drawText("SmallFont", "BDF", 3, root, panelClip, panel.left + 1.0f, panel.top + 1.0f,
                      kLabelColour.red, kLabelColour.green, kLabelColour.blue, kLabelColour.alpha, 1.0f, 1.0f,
                      0, 0.0f);

    // One frequency per pixel column; fewer than two columns leave no segment to draw.
    const int32_t n = wholePixels(panel.right - panel.left);
    if (n < 2) return;
    // The axis runs from 440 Hz (where the filter sits) to the top of the log axis.
    std::vector<float> frequencies(static_cast<size_t>(n));
    fillLogFrequencies(frequencies.data(), n, 20.0f, 20000.0f);
    // m is the last grid index whose interval holds 440 Hz, and it stays 0 if none does.
    int32_t m = 0;
    for (int32_t i = 0; i + 1 < n; ++i)
        if (frequencies[size_t(i)] <= 440.0f && 440.0f <= frequencies[size_t(i) + 1]) m = i;
    for (int32_t j = 0; j < n - 1; ++j) {
        // p runs from m at j = 0 towards n - 1, spreading the grid from 440 Hz upwards over the
        // whole width, and each value is interpolated between neighbouring grid entries. Since p
        // is never below j, entries i and i+1 are read before j overwrites them, so the remap
        // works in place. The last entry keeps its value.
        const double p = m + static_cast<double>(j) * ((n - 1) - m) / (n - 1);
        const int32_t i = std::min(static_cast<int32_t>(p), n - 2);
        const double v = p - i;
        frequencies[size_t(j)] =
            static_cast<float>((1.0 - v) * frequencies[size_t(i)] + v * frequencies[size_t(i) + 1]);
    }

    // The red line is the level each curve is offset from, placed at a whole pixel 30 above the
    // panel's middle.
    const float y0 = static_cast<float>(wholePixels(panel.centerY() - 30.0f));
    graphics.drawLine(root, panelClip, 1, false, panel.left, y0, panel.right, y0, 255.0f, 0.0f, 0.0f, 255.0f);

    // With a positive Frequency Q Factor, Q scales with the sample note's frequency 440 * 2^((note
    // - 69) / 12): note 81 gives 880 Hz times the factor. Otherwise the fixed Q is used.
    const float filterQ =
        frequencyQFactor > 0.0f ? frequencyQFactor * 440.0f * approxPow2((sampleNote - 69.0f) / 12.0f) : q;
    std::vector<float> xs(static_cast<size_t>(n));
    std::vector<float> ys(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) xs[size_t(j)] = panel.left + static_cast<float>(j);
    // ys is cleared first because addBiquadResponse adds into it. The response for gain -g is then
    // moved to y0 and shifted up by 2g pixels.
    auto curve = [&](float g, const Color& colour, int32_t thickness) {
        std::fill(ys.begin(), ys.end(), 0.0f);
        addBiquadResponse(frequencies.data(), ys.data(), n, 7, -g, 440.0, filterQ, 20.0);
        for (float& y : ys) y = drawnY(static_cast<double>(y) + y0 - 2.0f * g, panel.bottom);
        graphics.drawPolyline(xs.data(), ys.data(), n, root, panelClip, colour.red, colour.green, colour.blue,
                              colour.alpha, thickness, true);
    };
    const float span = maxDynamics - minDynamics;
    // 40 curves spread evenly from Min Dynamics to Max Dynamics show the range. Alpha is 150 for
    // the first and last curves and about 50 in the middle.
    for (int32_t i = 0; i < 40; ++i) {
        // The outer curves are the most opaque, the middle ones the faintest.
        const float alpha = 50.0f + 100.0f * approxPower(std::fabs(1.0f - 2.0f * i / 39.0f), 4.0f);
        curve(minDynamics + span * static_cast<float>(i) / 39.0f, Color(150, 180, 200, alpha), 1);
    }
    // Maps the last played velocity into [1 - velocityRange, 1]: with a range of 0.5, velocity 127
    // gives 1 and velocity 0 gives 0.5. That curve is drawn last, thicker and orange, on top of
    // the range.
    const float velocity = velocityRange * static_cast<float>(lastVelocity) / 127.0f + 1.0f - velocityRange;
    curve(minDynamics + span * velocity, Color(255, 100, 0, 255), 2);
}

} // namespace TESK
