#pragma once

#include "core/widget/Widget.h"

#include <cstdint>
#include <vector>

namespace TESK {

class Button;

// Steps through a list of pages with a next and a previous button: the page at the current index is shown,
// every other one hidden. Without wrap the index stops at the ends and the buttons are blocked (state 5)
// there; with wrap it goes round and the buttons are left alone. Invisible and input-free: the owner places
// buttons and pages in the tree. After any click it hears it throws actionPageChanged with the index.
//
// Buttons and pages are not owned. GUI thread only.
class Browser : public Widget {
public:
    // Either button may be null.
    Browser(bool wrap, Button* next, Button* previous);
    ~Browser() override;

    virtual void next();
    virtual void previous();
    // Forgets every page and goes back to index 0; no page is shown or hidden.
    virtual void clearPages();
    // index -1 appends, any other inserts before that position; then the current page is shown again.
    virtual void insertPage(Widget* page, int32_t index);
    // Erases every entry of the page, stepping back once for each erased entry at or after the current one.
    virtual void removePage(Widget* page);

    // Moves to the index (clamped, or wrapped round with wrap) and shows that page.
    void showPage(int32_t index);

    void actionPerformed(const ActionEvent& event) override;

    Button* nextButton;
    Button* previousButton;
    int32_t currentIndex = 0;
    bool wrap;
    std::vector<Widget*> pages;

private:
    void followPosition();
};

} // namespace TESK
