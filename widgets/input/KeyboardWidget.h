#pragma once

#include "core/params/ParameterDistributorContainer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TESK {

// Thrown by KeyboardWidget with b = 0: a = the note the pointer went down on / left or released; 0 for
// actionKeyboardReleased, which says the pointer stopped playing.
inline constexpr uint32_t actionKeyboardNoteOn = 0x455C93E4;
inline constexpr uint32_t actionKeyboardNoteOff = 0xA5E6BD40;
inline constexpr uint32_t actionKeyboardReleased = 0xF133AF7F;

// One key of the on-screen keyboard.
struct KeyboardKey {
    Rect keyArea;        // widget-local
    int32_t keyNote = 0; // MIDI note number
    int32_t keyValue = 127;
    bool keyPressed = false; // the pointer holds this key down
    int32_t black = 0;       // 1 for a black key
};

// A piano keyboard the mouse can play: a press on a key throws its note-on, sliding across keys throws
// note-off then note-on one key at a time, and a release throws note-off and actionKeyboardReleased. The
// 52 white keys from note 21 to 108 are centred in the widget; notes outside the given range get no key.
// Its owner can mark notes as sounding (showNoteOn/showNoteOff: drawn grey like a pressed key) and can draw
// the keys itself through keyDrawCallback.
//
// GUI thread only. The key list is built once in the constructor.
class KeyboardWidget : public ParameterDistributorContainer {
public:
    // context, the key's rect in absolute coordinates, the root being drawn, the clip, the key and whether
    // its note is marked as sounding.
    using KeyDrawCallback = void (*)(void* context, const Rect& keyRect, Widget* root, const Rect& clip,
                                     const KeyboardKey& key, bool noteOn);

    KeyboardWidget(const Rect& rect, int32_t whiteKeyWidth, int32_t blackKeyWidth, int32_t whiteKeyHeight,
                   int32_t blackKeyHeight, int32_t lowestNote, int32_t highestNote);
    ~KeyboardWidget() override;

    // Appends a key when its note lies in the widget's range.
    void addKey(const Rect& area, int32_t note, int32_t black);
    // The last key whose rect holds the widget-local point (left and top inclusive); null when none.
    KeyboardKey* keyAt(float x, float y);
    // The note of keyAt, or -1.
    int32_t noteAt(float x, float y);
    // Marks or unmarks a note as sounding and redraws its key. Notes outside 0..127 are ignored.
    void showNoteOn(int32_t note);
    void showNoteOff(int32_t note);

    void draw(Widget* root, const Rect& clip) override;
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;

    void* keyDrawContext = nullptr;
    KeyDrawCallback keyDrawCallback = nullptr;
    std::vector<KeyboardKey> keys;       // per octave the white keys, then the black keys, octaves upwards
    Point pointerPosition{-1.0f, -1.0f}; // widget-local while playing; (-1, -1) = none
    bool playing = false;
    std::array<bool, 128> noteStates{};

private:
    // Presses the key under pointerPosition (the last in the list wins), releases every other one, and
    // throws the note-offs, then the note-ons, then actionKeyboardReleased when the pointer is gone.
    void updatePressedKeys();
    void redrawNote(int32_t note);
    bool hasPointer() const;
    Point localPoint(const Point& position);

    int32_t lowestNote;
    int32_t highestNote;
};

} // namespace TESK
