#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Point.h"
#include "core/geometry/Rect.h"
#include "core/widget/Widget.h"

#include <vector>

namespace TESK {

// The node of the widget tree: a Widget with an ordered list of children (lowest first). It draws them in
// order under its tint (whose alpha fades the whole subtree), rotation and scale, clipped to itself; passes
// pointer, wheel, key and tick input to them topmost first; listens to the children it adds, so their
// events pass through it towards the root; and, while `transformed` is set, maps its children's redraw
// rectangles through its rotation and scale.
//
// Children are neither owned nor retained: whoever creates a widget keeps it alive and removes it here
// (removeChild, which also unsubscribes) before destroying it. A container that is destroyed first lets go
// of its remaining children the same way. Input and tick dispatch work on a snapshot of the children and
// skip those removed meanwhile, so handlers may add and remove children.
//
// Scale and rotation centres are relative to the container's absolute top-left corner; rotation in
// degrees. GUI thread only.
class Container : public Widget {
public:
    Container(const Rect& rect, ActionListener* listener);
    ~Container() override;

    // Appends the child and becomes its parent; with listen, also its listener. No duplicate test.
    virtual void addChild(Widget* child, bool listen);
    // The same at position index (0 = lowest); an index beyond the end appends, a negative one inserts first.
    virtual void insertChild(Widget* child, bool listen, int index);
    // Removes every entry of the child when present; in every case unsubscribes this container from it and
    // clears its parent.
    virtual void removeChild(Widget* child);
    // Lets go of every child: clears its parent, unsubscribes, empties the list.
    virtual void removeAllChildren();
    // Drawn before the children and after them (and after the own draw callback); nothing here.
    virtual void drawBackground(Widget* root, const Rect& clip);
    virtual void drawOverlay(Widget* root, const Rect& clip);

    // Points between the coordinates outside and inside the container's rotation and scale.
    Point toParentCoordinates(const Point& point);
    Point toLocalCoordinates(const Point& point);

    int getChildCount() const { return static_cast<int>(children.size()); }
    Widget* getChild(int index) const { return children[static_cast<size_t>(index)]; }
    const std::vector<Widget*>& getChildren() const { return children; }

    // Maps redraw rectangles of a transformed, scaled or rotated container; relays everything else.
    void actionPerformed(const ActionEvent& event) override;
    int countReferences(const void* object) const override;
    // Skipped entirely when not drawable or when the tint's alpha is 0 or less; else background, the
    // drawable children, the own draw callback, overlay, with the tint, rotation and scale pushed around
    // them and the clip cut to the container.
    void draw(Widget* root, const Rect& clip) override;
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override;
    bool mouseMove(Point& position, int button, Widget* root, const Rect& clip) override;
    bool mouseWheel(Point& position, int flag, Widget* root, const Rect& clip, float delta) override;
    bool keyPressed(Point& position, int8_t character, Widget* root) override;
    bool handleEvent(const ActionEvent& event) override;

    Color tint{255.0f, 255.0f, 255.0f, 255.0f};
    float scale = 1.0f;
    Point scaleCentre;
    float rotation = 0.0f; // degrees
    Point rotationCentre;
    // Redraw rectangles are mapped, hit tests ignore the incoming clip, and children are not clipped to the
    // container while the graphics layer holds a scale or rotation. Nothing in the engine sets it yet.
    bool transformed = false;
    // Button, move and wheel events inside the container that no child takes are consumed here instead of
    // reaching the container's own handlers.
    bool catchesMouse = false;

protected:
    // The clip cut to the container's absolute rectangle, each rectangle of the region on its own.
    Rect clipToSelf(const Rect& clip);
    // Whether the child is still in the list (handlers may remove children during a dispatch).
    bool hasChild(const Widget* child) const;

    std::vector<Widget*> children;

private:
    enum class Dispatch { missed, notTaken, taken };
    // Shared by mouseButton and mouseMove; the capture flags are captureButton or captureMove.
    template <class Offer>
    Dispatch dispatchPointer(Point& position, bool& captureFlag, const Rect& clip, bool Widget::*childCapture,
                             Offer offer);
    bool hitTest(const Point& position, const Rect& clip);
};

} // namespace TESK
