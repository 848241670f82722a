#pragma once

#include "core/widget/Widget.h"

#include <vector>

namespace TESK {

class Button;
class RadioButtonContainer;

// Pairs tab buttons with pages: the tabs form a radio group, and the page of the selected tab is shown while
// the others are hidden. Invisible and input-free like the radio group; the owner places tabs and pages in
// the tree. A tab added without a page takes no page slot, so page positions then no longer match tab
// positions (the owner's choice).
//
// Owns its two internal radio groups; tabs and pages are not owned, and the groups stay among their
// listeners: pages and tabs that outlive the container must be rid of them first. GUI thread only.
class TabContainer : public Widget {
public:
    TabContainer();
    ~TabContainer() override;

    // Adds the button to the tabs; a page (may be null) is shown when the button is on (state 1), else
    // hidden, and appended to the pages.
    virtual void addTab(Button* button, Widget* page);

    int32_t getSelectedIndex() const;
    void select(int32_t index);

    void actionPerformed(const ActionEvent& event) override;

    // Selecting the tab whose page is already visible hides that page.
    bool toggleSelected = false;
    std::vector<Widget*> pages;
    RadioButtonContainer* pageRelay; // listens to the pages and passes their events on
    RadioButtonContainer* tabs;      // holds the tab buttons
};

} // namespace TESK
