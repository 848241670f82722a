#pragma once

#include "core/geometry/Color.h"
#include "core/params/ParameterDistributorContainer.h"
#include "core/text/TextHolder.h"

#include <array>
#include <cstdint>

namespace TESK {

// The clickable element of an editor: an eight-state machine driven by the pointer, one optional child
// widget shown per state, an optional bevelled frame with a centred label, and events for everything that
// happens (actionButtonPressed, actionButtonClicked, ... with `eventText` as their text; the ids are the
// editors' shared ones). Radio and tab containers, the tooltip and the timed-action widgets react to them.
//
// States: 0 normal, 1 on, 2 on and hovered, 3 pressed, 4 hovered, 5 blocked (ignores presses), 6 and 7 free
// for the owner. Three input modes: push (the default: a press and a release inside make a click), select
// (a press selects, for radio groups) and toggle (a release inside switches on and off); the mode flags are
// set by the owner before use.
//
// A press captures the pointer through the capture marks of the button and its ancestors, so the release
// arrives even outside. activate/deactivate during a press wait for the next pointer event.
//
// State children are neither owned nor retained: entry 0 (the constructor's) is a child of the button,
// the others belong to whoever set them. GUI thread only; allocates only for its texts.
class Button : public ParameterDistributorContainer {
public:
    static constexpr int32_t kStateCount = 8;
    enum State : int32_t {
        kNormal = 0,
        kOn = 1,
        kOnHovered = 2,
        kPressed = 3,
        kHovered = 4,
        kBlocked = 5,
    };

    // normalChild (may be null) becomes state child 0 and a child the button listens to.
    Button(const Rect& rect, Widget* normalChild, int32_t initialState, bool secondaryActs);
    ~Button() override;

    // Blocks (state 5) now, or at the next pointer event when a press is in progress.
    void activate() override;
    // Unblocks (state 0) now, or at the next pointer event when a press is in progress.
    void deactivate() override;
    void draw(Widget* root, const Rect& clip) override;
    // Push mode unless a mode flag is set. Button 1 primary, 4 secondary (or primary with a modifier);
    // released 0 press, 1 release.
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    // button: the held buttons, 0 for none.
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;

    // Shows the state's child (falling back as the state table says), then stores the state; 0 clears `on`,
    // 1 sets it. A redraw request when the state changed.
    virtual void setState(int32_t newState);
    virtual bool selectModeMouseButton(Point& position, int button, int released, Widget* root,
                                       const Rect& clip);
    virtual bool selectModeMouseMove(Point& position, int button, Widget* root, const Rect& clip);
    virtual bool toggleModeMouseButton(Point& position, int button, int released, Widget* root,
                                       const Rect& clip);
    virtual bool toggleModeMouseMove(Point& position, int button, Widget* root, const Rect& clip);
    virtual void throwClicked();
    virtual void throwSecondaryClicked();
    virtual void throwReleased();
    virtual void throwPressed();
    virtual void throwOn();
    virtual void throwOff();
    virtual void throwPointerEntered();
    virtual void throwPointerLeft();

    // Switches the built-in frame on; text is both the label and the events' text. Colours r, g, b, a 0-255.
    void setTextAndColours(const char* text, const Color& textColour, const Color& normalFill,
                           const Color& hoverFill, const Color& pressedFill, const Color& onFill,
                           const Color& onHoverFill, const Color& blockedFill, const Color& highlightColour,
                           const Color& shadowColour);

    int32_t getState() const { return state; }
    bool isPressed() const { return pressed; }
    // The frame's fill for a state; opaque white for one outside 0..7.
    const Color& fillForState(int32_t someState) const;

    bool blockPending = false;   // activate arrived during a press
    bool unblockPending = false; // deactivate arrived during a press
    bool pressed = false;        // a press that started on this button is in progress (radio groups set it)
    std::array<Widget*, kStateCount> stateChildren{};
    bool framed = true;
    Color normalFill{100, 100, 100, 255}; // states 0, 6, 7
    Color hoverFill{120, 120, 120, 255};
    Color highlightColour{255, 255, 255, 100}; // top and left frame lines
    Color pressedFill{180, 180, 180, 255};
    Color onFill{150, 100, 150, 255};
    Color onHoverFill{160, 100, 160, 255};
    Color blockedFill{100, 100, 100, 50};
    Color shadowColour{0, 0, 0, 100}; // bottom and right frame lines, label shadow
    Color textColour{200, 200, 200, 255};
    TextHolder label;
    TextHolder font{"LargeFont"};
    TextHolder eventText;
    bool showHoverCursor = true; // pointing hand over the button
    bool hidden = false;         // draws nothing at all while framed
    bool secondaryActs;          // button code 4 presses too
    bool selectMode = false;
    bool toggleMode = false;
    bool on;
    bool describeWhenBlocked = true;
    bool pressOnEnter = false; // moving in with a held button presses

protected:
    // Inside the absolute rectangle and, with the clip, inside the clip too.
    bool isHit(const Point& position, const Rect* clip);
    // Cursor request, capture marks on the button and its ancestors (buttons too with withButton), then
    // the description.
    void applyHoverMarks(bool withButton);
    void requestHoverCursor();
    // Whether a button code presses this button: 1, or 4 with secondaryActs.
    bool acts(int button) const { return button == 1 || (button == 4 && secondaryActs); }
    // The same for the bits of the held buttons of a move.
    bool actsHeld(int buttons) const { return (buttons & 1) != 0 || ((buttons & 4) != 0 && secondaryActs); }

    int32_t state;
};

} // namespace TESK
