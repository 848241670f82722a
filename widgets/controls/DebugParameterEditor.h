#pragma once

#include "core/geometry/Color.h"
#include "core/text/TextHolder.h"
#include "widgets/editors/ParameterEditorInterface.h"

#include <cstdint>
#include <functional>

namespace TESK {

class RectangleWidget;
class TextBox;
class ValueWidget;

// Thrown by a debug row when a key is pressed while the pointer is over it: a = the key, b = 0.
inline constexpr uint32_t actionEditorKey = 0x95D9CBC3;

// A compact editor row for lists of parameters (the sample-zone editor builds one per zone setting): a
// coloured background, the parameter's name in small text, its value printed below, and a value editor
// over the whole row. Unlike the panel it derives from, the row keeps its own value editor and address,
// throws the editor family of events (actionEditorEditBegin, actionEditorValueChanged,
// actionEditorEditEnd with a = kind, b = index, x = the value) instead of the parameter events, and writes
// every value the user sets straight into a bound float of its owner, before the change is announced.
//
// Value texts: style 0 whole numbers, 1 decimals as fine as the fine step, 2 "True" / "False"; a text
// callback replaces them. At most 39 characters.
//
// The row creates and deletes its four parts; the bound float belongs to the owner and must outlive the
// row. GUI thread only.
class DebugParameterEditor : public ParameterEditorInterface {
public:
    static constexpr int32_t kMaxValueCharacters = 39;
    // Writes the value's text; replaces the built-in formats.
    using TextCallback = std::function<void(TextHolder& text, float value)>;

    // boundValue may be null; otherwise the row starts at its contents, else at the default value.
    DebugParameterEditor(const Rect& rect, uint32_t index, int32_t style, const char* name, uint32_t kind,
                         float minimum, float maximum, float step, float fineStep, float defaultValue,
                         float* boundValue);
    // Deletes the name box, the value box, the value editor and the background.
    ~DebugParameterEditor() override;

    // The value editor's drag and value events become the editor family; a redraw request of the value
    // box goes on with the row as its sender; everything else goes on unchanged.
    void actionPerformed(const ActionEvent& event) override;
    void draw(Widget* root, const Rect& clip) override;
    // actionEditorKey when the point is over the row, then the children (the value editor's keys).
    bool keyPressed(Point& position, int8_t character, Widget* root) override;
    // The row's own address sets or reads the value editor; every call then goes to the children.
    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override;
    void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) override;
    // Axis X answers the row's own address and value editor.
    uint32_t getKind(int axis) override;
    uint32_t getIndex(int axis) override;
    void resendValue(int axis) override;
    float getValue(int axis) override;

    using ParameterEditorInterface::setValue;
    // Sets the value editor without notification and shows the value.
    void setValue(float value);
    // With a bound float: the value editor takes its contents, with notification (so a change is
    // announced and written back like a user's).
    void refreshFromBoundValue();
    // The value's text into the value box, which redraws.
    void refreshText(float value);
    void refreshCurrentText();

    // Font of both texts.
    void setFont(const char* fontName);
    void setFrameColour(const Color& colour);
    void setFillColour(const Color& colour);
    // A shadow colour with alpha 0 switches the shadow off, any other switches it on.
    void setNameColours(const Color& text, const Color& shadow);
    void setValueColours(const Color& text, const Color& shadow);
    // The value box moves to the right edge (one unit in) and aligns right.
    void alignValueRight();
    // The value box moves to the middle (offset by dx, dy) and centres; the name is hidden.
    void centreValue(float dx, float dy);
    void hideValueWidget();
    void showValueWidget();

    // The text a value shows with the current style, fine step and callback.
    TextHolder formatValueText(float value);

    TextHolder name;
    RectangleWidget* background = nullptr;
    int32_t style;
    uint32_t index;
    uint32_t kind;
    TextBox* nameBox = nullptr;
    TextBox* valueBox = nullptr;
    ValueWidget* valueWidget = nullptr;
    float* boundValue = nullptr; // not owned
    TextCallback textCallback;

private:
    // Moves a box to (x, y) in row coordinates, by whole units.
    static void moveBoxTo(TextBox& box, float x, float y);
};

} // namespace TESK
