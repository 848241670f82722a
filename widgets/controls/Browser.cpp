/*
 * Keeps a list of pages and a current index, and routes every change through showPage. showPage
 * clamps or wraps the index, updates the buttons through followPosition when not wrapping, and
 * shows exactly the page at the index. The two buttons are listened to, so their clicks arrive in
 * actionPerformed, which steps the index and reports it.
 */
#include "widgets/controls/Browser.h"

#include "widgets/controls/Button.h"
#include "widgets/controls/SelectionActionIds.h"
#include "widgets/editors/EditorActionIds.h"

#include <algorithm>
#include <cstddef>

namespace TESK {

namespace {
// Button state number used here for a blocked button.
constexpr int32_t kBlocked = 5;
}

Browser::Browser(bool wrap, Button* next, Button* previous)
    : Widget(Rect(), nullptr), nextButton(next), previousButton(previous), wrap(wrap) {
    // Clicks from these buttons reach actionPerformed.
    if (previousButton != nullptr) listenTo(previousButton);
    if (nextButton != nullptr) listenTo(nextButton);
}

Browser::~Browser() = default;

void Browser::next() {
    showPage(currentIndex + 1);
}

void Browser::previous() {
    showPage(currentIndex - 1);
}

void Browser::clearPages() {
    currentIndex = 0;
    pages.clear();
}

void Browser::insertPage(Widget* page, int32_t index) {
    if (page == nullptr) return;
    if (index == -1) {
        pages.push_back(page);
        // An appended page is shown only when it lands on the current index, as the first page of
        // an empty browser does.
        if (static_cast<int32_t>(pages.size()) - 1 == currentIndex)
            page->show(true);
        else
            page->hide(false);
    } else {
        // Any negative index other than -1 inserts at the front; an index past the end appends.
        const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), pages.size());
        pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(at), page);
        if (index == currentIndex)
            page->show(true);
        else
            page->hide(false);
    }
    // This re-applies visibility to all pages. Example: pages [A, B] at index 1 with C inserted at
    // 1 become [A, C, B], index 1 stays, and C is now the page shown.
    showPage(currentIndex);
}

void Browser::removePage(Widget* page) {
    // i does not advance after an erase, so adjacent duplicate entries are caught too.
    for (size_t i = 0; i < pages.size();) {
        if (pages[i] != page) {
            ++i;
            continue;
        }
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
        // Example: pages [A, B, C] at index 2; erasing C (i = 2) steps back to index 1. Emptying
        // the list ends in showPage's reset to 0.
        if (static_cast<int32_t>(i) >= currentIndex) previous();
    }
}

// Runs only without wrap. At the ends the buttons are set outright; in between, only a button that
// is blocked is reset, so hover or pressed states survive.
void Browser::followPosition() {
    const int32_t n = static_cast<int32_t>(pages.size());
    auto set = [](Button* button, int32_t state) {
        if (button != nullptr) button->setState(state);
    };
    auto unblock = [](Button* button) {
        if (button != nullptr && button->getState() == kBlocked) button->setState(0);
    };
    if (n <= 1) {
        set(nextButton, kBlocked);
        set(previousButton, kBlocked);
    } else if (currentIndex == n - 1) {
        set(nextButton, kBlocked);
        set(previousButton, 0);
    } else if (currentIndex == 0) {
        set(previousButton, kBlocked);
        set(nextButton, 0);
    } else {
        unblock(nextButton);
        unblock(previousButton);
    }
}

void Browser::showPage(int32_t index) {
    if (pages.empty()) {
        currentIndex = 0;
        return;
    }
    const int32_t n = static_cast<int32_t>(pages.size());
    currentIndex = index;
    // Both tests use the requested index, and wrap moves only to the opposite end. Example with 3
    // pages: index 3 gives 0 with wrap and 2 without, and index -5 gives 2 with wrap, not -5 mod
    // 3.
    if (index < 0) currentIndex = wrap ? n - 1 : 0;
    if (index > n - 1) currentIndex = wrap ? 0 : n - 1;
    // Button states are updated before the pages change visibility.
    if (!wrap) followPosition();
    for (int32_t i = 0; i < n; ++i) {
        if (i == currentIndex)
            pages[static_cast<size_t>(i)]->show(true);
        else
            pages[static_cast<size_t>(i)]->hide(false);
    }
}

void Browser::actionPerformed(const ActionEvent& event) {
    // The page change is thrown even when the index did not move, such as a click at a
    // non-wrapping end.
    if (event.type == actionButtonClicked || event.type == actionButtonSecondaryClicked) {
        if (nextButton != nullptr && event.sender == static_cast<ActionThrower*>(nextButton))
            next();
        else if (previousButton != nullptr && event.sender == static_cast<ActionThrower*>(previousButton))
            previous();
        throwEvent(actionPageChanged, currentIndex, 0);
        return;
    }
    forwardEvent(event);
}

} // namespace TESK
