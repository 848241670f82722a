/*
 * Lays out a piano's keys once in the constructor and turns pointer presses and drags into note
 * events. mouseButton starts or ends a playing gesture and sets capture marks, so moves keep
 * arriving outside the rectangle. mouseMove feeds the local pointer to updatePressedKeys, which
 * compares each key's pressed flag with the key under the pointer and throws the changes.
 * noteStates, set by showNoteOn and showNoteOff, is drawn like a pressed key unless
 * keyDrawCallback draws the keys.
 */
#include "widgets/input/KeyboardWidget.h"

#include "graphics/GraphicsAPI.h"
#include "widgets/editors/EditorMath.h"
#include "widgets/input/CaptureMarks.h"

#include <vector>

namespace TESK {

namespace {

// Right and bottom edges are exclusive, so a point on a shared edge belongs to only one key.
bool holds(const Rect& area, const Point& p) {
    return p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
}

} // namespace

KeyboardWidget::KeyboardWidget(const Rect& rect, int32_t whiteKeyWidth, int32_t blackKeyWidth,
                               int32_t whiteKeyHeight, int32_t blackKeyHeight, int32_t lowestNote,
                               int32_t highestNote)
    : ParameterDistributorContainer(rect, nullptr), lowestNote(lowestNote), highestNote(highestNote) {
    const int32_t w = whiteKeyWidth;
    const int32_t b = blackKeyWidth;
    const int32_t width = truncateToInt(rect.right - rect.left);
    // The 52 white keys from note 21 to 108 centred in the widget.
    const int32_t g = (width - 52 * w) / 2;
    static constexpr int32_t whiteSteps[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int32_t blackSteps[5] = {1, 3, 6, 8, 10};
    // Centres each black key on the edge between its white neighbours, so C sharp sits on the C/D
    // edge at x0 - 4 * w.
    const int32_t blackCentres[5] = {-4 * w, -3 * w, -w, 0, w};
    // Runs nine groups from note 12. x0 is the left edge of the group's A (n + 9), so note 21
    // starts at g and note 108 ends at g + 52 * w.
    for (int32_t k = 0; k <= 8; ++k) {
        const int32_t n = 12 + 12 * k;
        const int32_t x0 = g + 7 * w * k;
        int32_t left = x0 - 5 * w;
        for (int32_t step : whiteSteps) {
            addKey(Rect(static_cast<float>(left), 0.0f, static_cast<float>(left + w),
                        static_cast<float>(whiteKeyHeight)),
                   n + step, 0);
            left += w;
        }
        // Black keys come after their group's white keys, so keyAt's backward search finds a black
        // key before the white key under it.
        for (int32_t i = 0; i < 5; ++i) {
            const int32_t blackLeft = x0 + blackCentres[i] - b / 2;
            addKey(Rect(static_cast<float>(blackLeft), 0.0f, static_cast<float>(blackLeft + b),
                        static_cast<float>(blackKeyHeight)),
                   n + blackSteps[i], 1);
        }
    }
}

KeyboardWidget::~KeyboardWidget() = default;

void KeyboardWidget::addKey(const Rect& area, int32_t note, int32_t black) {
    if (note < lowestNote || note > highestNote) return;
    KeyboardKey key;
    key.keyArea = area;
    key.keyNote = note;
    key.black = black;
    keys.push_back(key);
}

KeyboardKey* KeyboardWidget::keyAt(float x, float y) {
    for (size_t i = keys.size(); i-- > 0;) {
        if (holds(keys[i].keyArea, Point(x, y))) return &keys[i];
    }
    return nullptr;
}

int32_t KeyboardWidget::noteAt(float x, float y) {
    const KeyboardKey* key = keyAt(x, y);
    return key != nullptr ? key->keyNote : -1;
}

// Each note has at most one key, so the first match is the only one. keyArea is shifted to
// absolute coordinates before invalidating.
void KeyboardWidget::redrawNote(int32_t note) {
    const Point origin = absolutePosition();
    for (const KeyboardKey& key : keys) {
        if (key.keyNote != note) continue;
        Rect area(key.keyArea);
        area.offset(origin.x, origin.y);
        invalidateRect(area, -1);
        return;
    }
}

void KeyboardWidget::showNoteOn(int32_t note) {
    // Repeating the current state returns early without a redraw.
    if (note < 0 || note > 127 || noteStates[static_cast<size_t>(note)]) return;
    noteStates[static_cast<size_t>(note)] = true;
    redrawNote(note);
}

void KeyboardWidget::showNoteOff(int32_t note) {
    if (note < 0 || note > 127 || !noteStates[static_cast<size_t>(note)]) return;
    noteStates[static_cast<size_t>(note)] = false;
    redrawNote(note);
}

bool KeyboardWidget::hasPointer() const {
    return !(pointerPosition.x == -1.0f && pointerPosition.y == -1.0f);
}

Point KeyboardWidget::localPoint(const Point& position) {
    const Rect area = getAbsoluteRect();
    return Point(position.x - area.left, position.y - area.top);
}

void KeyboardWidget::updatePressedKeys() {
    std::vector<int32_t> pressed;
    std::vector<int32_t> released;
    bool hit = false;
    // Walks backwards so the first hit is the topmost key. Only that key is pressed; every other
    // key is released.
    for (size_t i = keys.size(); i-- > 0;) {
        KeyboardKey& key = keys[i];
        if (!hit && holds(key.keyArea, pointerPosition)) {
            hit = true;
            if (!key.keyPressed) pressed.push_back(key.keyNote);
            key.keyPressed = true;
            continue;
        }
        if (key.keyPressed) released.push_back(key.keyNote);
        key.keyPressed = false;
    }
    // Note-offs go before note-ons, so a slide throws the old note's off, then the new note's on.
    for (int32_t note : released) throwEvent(actionKeyboardNoteOff, note, 0);
    for (int32_t note : pressed) throwEvent(actionKeyboardNoteOn, note, 0);
    // This is thrown on every call without a pointer, even when no key was down.
    if (!hasPointer()) throwEvent(actionKeyboardReleased, 0, 0);
    if (!released.empty() || !pressed.empty()) invalidate(-1);
}

// A press inside while idle starts playing and captures buttons and moves. A press outside stops
// playing. A release, or a press while already playing, ends the gesture and releases the held
// key. Answers true when the press was inside or a gesture was or is active.
bool KeyboardWidget::mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) {
    if (Container::mouseButton(position, button, released, root, clip)) return true;
    const bool inside = getAbsoluteRect().containsPoint(position);
    const bool wasPlaying = playing;
    if (released == 0 && !wasPlaying) {
        if (inside) {
            markCaptureUpwards(this, true, true);
            pointerPosition = localPoint(position);
            playing = true;
            updatePressedKeys();
        } else {
            playing = false;
        }
    } else {
        playing = false;
        if (hasPointer()) {
            pointerPosition = Point(-1.0f, -1.0f);
            updatePressedKeys();
        }
    }
    return inside || wasPlaying || playing;
}

bool KeyboardWidget::mouseMove(Point& position, int button, Widget* root, const Rect& clip) {
    // Over a key inside the rectangle, this sets move capture. While playing, capture is renewed
    // on each move, and a pointer off every key releases the held key without ending the gesture.
    if (Container::mouseMove(position, button, root, clip)) return true;
    bool answer = playing;
    if (getAbsoluteRect().containsPoint(position)) {
        const Point local = localPoint(position);
        if (keyAt(static_cast<float>(truncateToInt(local.x)), static_cast<float>(truncateToInt(local.y))) !=
            nullptr)
            markCaptureUpwards(this, false, true);
        answer = true;
    }
    if (playing) {
        markCaptureUpwards(this, false, true);
        pointerPosition = localPoint(position);
        updatePressedKeys();
    } else if (hasPointer()) {
        pointerPosition = Point(-1.0f, -1.0f);
        updatePressedKeys();
    }
    return answer || playing;
}

void KeyboardWidget::draw(Widget* root, const Rect& clip) {
    GraphicsAPI* graphics = globalGraphics;
    const Rect area = getAbsoluteRect();
    if (graphics != nullptr) {
        for (const KeyboardKey& key : keys) {
            Rect keyRect(key.keyArea);
            keyRect.offset(area.left, area.top);
            const bool noteOn =
                key.keyNote >= 0 && key.keyNote <= 127 && noteStates[static_cast<size_t>(key.keyNote)];
            if (keyDrawCallback != nullptr) {
                keyDrawCallback(keyDrawContext, keyRect, root, clip, key, noteOn);
                continue;
            }
            // Pressed or sounding keys are grey 150; the rest are black 0 or white 255.
            const float shade = key.keyPressed || noteOn ? 150.0f : (key.black != 0 ? 0.0f : 255.0f);
            graphics->fillRect(root, clip, 0, keyRect.left, keyRect.top, keyRect.getWidth(),
                               keyRect.getHeight(), shade, shade, shade, 255.0f);
            graphics->drawRect(root, clip, 1, true, keyRect.left, keyRect.top, keyRect.getWidth() + 1.0f,
                               keyRect.getHeight() + 1.0f, 50.0f, 50.0f, 50.0f, 255.0f);
        }
        // The outer frame belongs to the default look only.
        if (keyDrawCallback == nullptr)
            graphics->drawRect(root, clip, 1, true, area.left, area.top, area.getWidth(), area.getHeight(),
                               200.0f, 200.0f, 200.0f, 255.0f);
    }
    // Children are drawn over the keys.
    Container::draw(root, clip);
}

} // namespace TESK
