/*
 * Shows the page that matches the selected tab. The tab group reports selection changes here, and
 * actionPerformed then shows the page at the new index and hides the rest. An
 * actionSelectionCleared event hides every visible page. Both cases rethrow the event to this
 * container's own listeners.
 */
#include "widgets/controls/TabContainer.h"

#include "widgets/controls/Button.h"
#include "widgets/controls/RadioButtonContainer.h"
#include "widgets/controls/SelectionActionIds.h"

namespace TESK {

TabContainer::TabContainer() : Widget(Rect(), nullptr) {
    tabs = new RadioButtonContainer();
    pageRelay = new RadioButtonContainer();
    // Listening to both groups routes their events into actionPerformed.
    listenTo(tabs);
    listenTo(pageRelay);
}

TabContainer::~TabContainer() {
    delete tabs;
    delete pageRelay;
}

void TabContainer::addTab(Button* button, Widget* page) {
    tabs->addButton(button);
    if (page == nullptr) return;
    // A page added with a null button is hidden.
    if (button != nullptr && button->getState() == 1)
        page->show(true);
    else
        page->hide(true);
    page->addListener(pageRelay);
    pages.push_back(page);
}

int32_t TabContainer::getSelectedIndex() const {
    return tabs->selectedIndex;
}

void TabContainer::select(int32_t index) {
    tabs->select(index);
}

void TabContainer::actionPerformed(const ActionEvent& event) {
    // Only selection changes thrown by the tab group switch pages.
    if (event.type == actionSelectionChanged && event.sender == static_cast<ActionThrower*>(tabs)) {
        for (size_t p = 0; p < pages.size(); ++p) {
            Widget* page = pages[p];
            // Pages are matched by their position in pages, so this index is a page index.
            if (static_cast<int32_t>(p) == event.a) {
                if (toggleSelected && page->isVisible())
                    page->hide(true);
                else
                    page->show(true);
            } else {
                page->hide(false);
            }
        }
        throwEvent(actionSelectionChanged, event.a, event.b);
        return;
    }
    // Any actionSelectionCleared that reaches the container hides every page, whichever group
    // relayed it.
    if (event.type == actionSelectionCleared) {
        for (Widget* page : pages) {
            if (!page->isVisible()) continue;
            page->hide(true);
            page->invalidate(-1);
        }
        throwEvent(actionSelectionCleared, 0, 0);
        return;
    }
    // Other events pass through to the container's listeners.
    forwardEvent(event);
}

} // namespace TESK
