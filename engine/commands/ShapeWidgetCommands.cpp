/*
 * Builds the passive widgets that script lines describe and appends each to the run's pending
 * widget list. Every handler checks the argument count and creates the widget with fixed defaults.
 * It then stamps the run's dirty index as the redraw index and binds the expression arguments
 * through bindField. bitmapWidgetFor is shared by the single-frame and multi-frame bitmap lines;
 * the multi-frame line adds a frame binding and its list of frame names.
 */
#include "engine/commands/ShapeWidgetCommands.h"

#include "engine/script/ScriptCommandTable.h"
#include "engine/script/ScriptInterpreter.h"
#include "widgets/shapes/BitmapWidget.h"
#include "widgets/shapes/RectangleWidget.h"
#include "widgets/shapes/TextBox.h"

#include <vector>

namespace TESK {

namespace {

// A frame count outside 1..kMaxFrames rejects the whole line; it is not clamped.
constexpr int32_t kMaxFrames = 999;

// A graphics-rate binding on one field of the widget, which also watches the field for redraws.
void bindField(ScriptInterpreter& script, Widget& widget, float& field, const TextHolder& expression) {
    // Both calls take the field's address, so the binding and the watch refer to the widget's own
    // storage.
    script.bindExpression(&field, expression, true);
    widget.watchValue(&field, 0);
}

void addWidget(ScriptInterpreter& script, Widget* widget) {
    script.pending.widgets.push_back(widget);
}

Rect sidesRect(const std::vector<TextHolder>& a) {
    return Rect(static_cast<float>(a[0].toInt()), static_cast<float>(a[1].toInt()),
                static_cast<float>(a[2].toInt()), static_cast<float>(a[3].toInt()));
}

BitmapWidget* bitmapWidgetFor(ScriptInterpreter& script, const std::vector<TextHolder>& a) {
    // The position is read as floats, unlike the integer sides of the rectangle and text box
    // lines.
    auto* widget = new BitmapWidget(a[0], Point(a[1].toFloat(), a[2].toFloat()), Color(255, 255, 255, 255));
    widget->redrawIndex = script.run.dirtyIndex;
    bindField(script, *widget, widget->opacityFactor, a[3]);
    bindField(script, *widget, widget->scale, a[4]);
    bindField(script, *widget, widget->rotation, a[5]);
    return widget;
}

void bitmapWidgetLine(ScriptInterpreter& script, const std::vector<TextHolder>& a, const TextHolder&) {
    if (a.size() != 6) return;
    addWidget(script, bitmapWidgetFor(script, a));
}

void multiBitmapWidgetLine(ScriptInterpreter& script, const std::vector<TextHolder>& a, const TextHolder&) {
    if (a.size() != 9) return;
    const int32_t count = a[8].toInt();
    if (count < 1 || count > kMaxFrames) return;
    BitmapWidget* widget = bitmapWidgetFor(script, a);
    bindField(script, *widget, widget->framePosition, a[6]);
    widget->frames.reserve(static_cast<size_t>(count));
    // Frames are numbered from 1: base "knob" with count 3 gives "knob1", "knob2" and "knob3", in
    // that order.
    for (int32_t frame = 1; frame <= count; ++frame) {
        TextHolder name(a[7]);
        name.appendInt(frame, "%d");
        widget->frames.push_back(name);
    }
    addWidget(script, widget);
}

void rectangleWidgetLine(ScriptInterpreter& script, const std::vector<TextHolder>& a, const TextHolder&) {
    if (a.size() != 8) return;
    auto* widget = new RectangleWidget(sidesRect(a), Color(0, 0, 0, 0), Color(255, 255, 255, 255));
    widget->redrawIndex = script.run.dirtyIndex;
    // The fill colour components are bound to arguments 4 to 7 in red, green, blue, alpha order.
    bindField(script, *widget, widget->fillColour.red, a[4]);
    bindField(script, *widget, widget->fillColour.green, a[5]);
    bindField(script, *widget, widget->fillColour.blue, a[6]);
    bindField(script, *widget, widget->fillColour.alpha, a[7]);
    addWidget(script, widget);
}

void debugRectangleLine(ScriptInterpreter& script, const std::vector<TextHolder>&, const TextHolder&) {
    // When the run has created no widget yet there is nothing to outline, so the line is ignored.
    if (script.pending.widgets.empty()) return;
    const Widget* last = script.pending.widgets.back();
    // The outline takes the rect the last widget has at the moment this line runs.
    addWidget(script, new RectangleWidget(last->rect, Color(255, 0, 0, 255), Color(255, 0, 0, 50)));
}

void textBoxLine(ScriptInterpreter& script, const std::vector<TextHolder>& a, const TextHolder&) {
    if (a.size() != 13) return;
    const Color black(0, 0, 0, 255);
    // Constructed with empty text and the "SmallFont" font; both are replaced from arguments 8 and
    // 9 right after.
    auto* widget = new TextBox(sidesRect(a), TextHolder(), black, 0, false, 0.0f, black, Point(1, 1),
                               TextHolder("SmallFont"));
    widget->redrawIndex = script.run.dirtyIndex;
    widget->text = a[8];
    widget->font = a[9];
    bindField(script, *widget, widget->textColour.red, a[4]);
    bindField(script, *widget, widget->textColour.green, a[5]);
    bindField(script, *widget, widget->textColour.blue, a[6]);
    bindField(script, *widget, widget->textColour.alpha, a[7]);
    bindField(script, *widget, widget->textScale, a[10]);
    bindField(script, *widget, widget->rotation, a[11]);
    // Letter spacing is a fixed number rather than an expression, so nothing changes it after this
    // line.
    widget->letterSpacing = a[12].toFloat();
    addWidget(script, widget);
}

} // namespace

void registerShapeWidgetCommands(ScriptCommandTable& table) {
    table.setHandler("BitmapWidget", bitmapWidgetLine);
    table.setHandler("MultiBitmapWidget", multiBitmapWidgetLine);
    table.setHandler("RectangleWidget", rectangleWidgetLine);
    table.setHandler("DebugRectangle", debugRectangleLine);
    table.setHandler("TextBox", textBoxLine);
}

} // namespace TESK
