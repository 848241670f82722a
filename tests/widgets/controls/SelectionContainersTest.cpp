/*
 * Checks the three selection containers: RadioButtonContainer, TabContainer and Browser. Each
 * listens to its buttons' action events, keeps a selected or current index, and throws its own
 * selection or page events, which an EventRecorder captures. Each test detaches the container as a
 * listener of its buttons and pages before it goes away, because the container is destroyed first.
 * Case tables replay program selections, clicks and steps, then compare button states, visible
 * pages and event pairs.
 */
#include "widgets/controls/Browser.h"
#include "widgets/controls/Button.h"
#include "widgets/controls/RadioButtonContainer.h"
#include "widgets/controls/SelectionActionIds.h"
#include "widgets/controls/TabContainer.h"
#include "widgets/editors/EditorActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TESK {
namespace {

// Three buttons side by side in a root container, so clicks arrive through the tree as in a plug-in.
struct RadioFixture {
    // The buttons span x 10..90, 110..190 and 210..290, so click(i) at 50 + 100 i lands in the
    // middle of button i.
    RadioFixture() : root(Rect(0, 0, 300, 100), nullptr) {
        for (int i = 0; i < 3; ++i) {
            buttons.push_back(
                std::make_unique<Button>(Rect(10 + 100 * i, 10, 90 + 100 * i, 50), nullptr, 0, false));
            root.addChild(buttons.back().get(), true);
            radio.addButton(buttons.back().get());
        }
        radio.addListener(&recorder);
    }
    // radio is destroyed before the buttons, since members go in reverse order, so each button
    // drops it as a listener first.
    ~RadioFixture() {
        for (auto& b : buttons) b->removeListener(&radio);
        root.removeAllChildren();
    }
    void click(int i) {
        const Rect clip(0, 0, 300, 100);
        Point p(50.0f + 100.0f * static_cast<float>(i), 30.0f);
        // A press and a release at the same point, so the button sees a full click.
        root.mouseButton(p, 1, 0, &root, clip);
        Point q = Point(50.0f + 100.0f * static_cast<float>(i), 30.0f);
        root.mouseButton(q, 1, 1, &root, clip);
    }
    std::vector<int32_t> states() const {
        std::vector<int32_t> s;
        for (const auto& b : buttons) s.push_back(b->getState());
        return s;
    }
    // (a, b) of every selection event heard, in order.
    std::vector<std::pair<int32_t, int32_t>> selections(uint32_t type = actionSelectionChanged) const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& h : recorder.events)
            if (h.event.type == type) out.emplace_back(h.event.a, h.event.b);
        return out;
    }

    Container root;
    std::vector<std::unique_ptr<Button>> buttons;
    RadioButtonContainer radio;
    EventRecorder recorder;
};

TEST(RadioButtonContainer, SelectionTable) {
    ScopedRecordingGraphics g;
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* what;
        std::vector<int> selectFirst; // program selections before
        int click;                    // -1: none
        // -2 marks no call, because -1 is itself a valid argument that deselects.
        int selectAfter;              // -2: none
        std::vector<int32_t> states;
        int32_t selectedIndex;
        Pairs events;
    };
    // The event pairs are (new index, previous index): selecting 0 then 2 gives (0, -1) then (2,
    // 0). An index past the buttons is stored and announced as given, with every button left off.
    const std::vector<Case> cases = {
        {"select by program", {0}, -1, -2, {1, 0, 0}, 0, {{0, -1}}},
        {"reselect moves the selection", {0, 2}, -1, -2, {0, 0, 1}, 2, {{0, -1}, {2, 0}}},
        {"select -1 deselects", {1}, -1, -1, {0, 0, 0}, -1, {{1, -1}, {-1, 1}}},
        {"out of range index is stored, buttons unchanged", {1}, -1, 7, {0, 0, 0}, 7, {{1, -1}, {7, 1}}},
        {"clicking the second with the first selected", {0}, 1, -2, {0, 4, 0}, 1, {{0, -1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        RadioFixture f;
        for (int i : c.selectFirst) f.radio.select(i);
        if (c.click >= 0) f.click(c.click);
        if (c.selectAfter != -2) f.radio.select(c.selectAfter);
        EXPECT_EQ(f.states(), c.states) << c.what;
        EXPECT_EQ(f.radio.selectedIndex, c.selectedIndex) << c.what;
        EXPECT_EQ(f.selections(), c.events) << c.what;
    }
}

TEST(RadioButtonContainer, SelectedButtonSwitchingOffClearsAndForeignClicksAreIgnored) {
    ScopedRecordingGraphics g;
    RadioFixture f;
    f.radio.select(1);
    Button stranger(Rect(0, 0, 1, 1), nullptr, 0, false);
    stranger.addListener(&f.radio);
    stranger.throwEvent(actionButtonClicked);      // not one of its buttons: nothing, not relayed
    f.buttons[0]->throwEvent(actionButtonOff);     // not the selected one: nothing
    f.buttons[1]->throwEvent(actionButtonOff);     // the selected one: cleared
    f.buttons[2]->throwEvent(actionButtonPressed); // relayed
    stranger.removeListener(&f.radio);
    EXPECT_EQ(f.radio.selectedIndex, -1);
    // Switching off the selected button throws one cleared event with a = 1 and b = 0.
    EXPECT_EQ(f.selections(actionSelectionCleared), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    EXPECT_EQ(f.recorder.count(actionButtonClicked), 0);
    EXPECT_EQ(f.recorder.count(actionButtonOff), 0);
    EXPECT_EQ(f.recorder.count(actionButtonPressed), 1);
    // A member button can be selected by pointer; a foreign one is ignored, so the index stays 2.
    f.radio.selectButton(f.buttons[2].get());
    f.radio.selectButton(&stranger);
    EXPECT_EQ(f.radio.selectedIndex, 2);
}

// A bare widget whose visibility stands for its page being shown.
struct Page : Widget {
    Page() : Widget(Rect(0, 0, 10, 10), nullptr) {}
};

TEST(TabContainer, PagesFollowTheSelectedTab) {
    ScopedRecordingGraphics g;
    // Only tab0 starts in state 1, which is why page0 is the page shown after the tabs are added.
    Button tab0(Rect(0, 0, 10, 10), nullptr, 1, false), tab1(Rect(0, 0, 10, 10), nullptr, 0, false),
        tab2(Rect(0, 0, 10, 10), nullptr, 0, false);
    Page page0, page1, page2;
    TabContainer tabs;
    EventRecorder recorder;
    tabs.addListener(&recorder);
    tabs.addTab(&tab0, &page0);
    tabs.addTab(&tab1, &page1);
    tabs.addTab(&tab2, &page2);
    auto shown = [&] { return std::vector<bool>{page0.visible, page1.visible, page2.visible}; };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false})); // tab 0 was on when added

    tabs.select(2);
    EXPECT_EQ(tabs.getSelectedIndex(), 2);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    // A click on a tab selects it as select(1) would, moving from page 2 to page 1.
    tab1.throwEvent(actionButtonClicked);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));

    tabs.toggleSelected = true; // the visible page's tab again hides it
    tabs.select(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    tabs.select(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));

    tab1.throwEvent(actionButtonOff); // the selected tab switched off: every page hidden
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));

    std::vector<std::pair<int32_t, int32_t>> changed, cleared;
    for (const auto& h : recorder.events) {
        if (h.event.type == actionSelectionChanged) changed.emplace_back(h.event.a, h.event.b);
        if (h.event.type == actionSelectionCleared) cleared.emplace_back(h.event.a, h.event.b);
    }
    // Pairs are (new, previous): 2 from -1, then 1 from 2, then 1 from 1 for each toggling select.
    EXPECT_EQ(changed, (std::vector<std::pair<int32_t, int32_t>>{{2, -1}, {1, 2}, {1, 1}, {1, 1}}));
    EXPECT_EQ(cleared, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    // tabs is destroyed before the buttons and pages, so its tab and page relay listeners are
    // removed first.
    for (Button* b : {&tab0, &tab1, &tab2}) b->removeListener(tabs.tabs);
    for (Page* p : {&page0, &page1, &page2}) p->removeListener(tabs.pageRelay);
}

struct BrowserFixture {
    explicit BrowserFixture(bool wrap, int pageCount)
        : next(Rect(0, 0, 10, 10), nullptr, 0, false), previous(Rect(0, 0, 10, 10), nullptr, 0, false),
          browser(wrap, &next, &previous) {
        // Pages inserted at -1 end up in insertion order, which the index checks rely on.
        pages.resize(static_cast<size_t>(pageCount));
        for (auto& p : pages) {
            p = std::make_unique<Page>();
            browser.insertPage(p.get(), -1);
        }
        browser.addListener(&recorder);
    }
    // browser is destroyed before next and previous, so it is detached from both first.
    ~BrowserFixture() {
        next.removeListener(&browser);
        previous.removeListener(&browser);
    }
    int visiblePage() const {
        // -1 means no page is visible and -2 means more than one, so a match with currentIndex
        // shows exactly one page is shown.
        int found = -1;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->visible) found = found == -1 ? static_cast<int>(i) : -2;
        return found;
    }
    Button next, previous;
    Browser browser;
    std::vector<std::unique_ptr<Page>> pages;
    EventRecorder recorder;
};

TEST(Browser, StepsClampOrWrapAndBlockTheButtons) {
    ScopedRecordingGraphics g;
    struct Case {
        const char* what;
        bool wrap;
        int pages;
        std::vector<int> steps; // +1 next, -1 previous
        int index;
        int32_t nextState, previousState;
    };
    // State 5 goes with the buttons the case names call blocked and 0 with free ones: without
    // wrap, the first page blocks previous and the last blocks next, a single page blocks both,
    // and wrapping leaves both free.
    const std::vector<Case> cases = {
        {"first page without wrap", false, 3, {}, 0, 0, 5},
        {"middle page unblocks both", false, 3, {+1}, 1, 0, 0},
        {"last page blocks next", false, 3, {+1, +1}, 2, 5, 0},
        {"next on the last page stays", false, 3, {+1, +1, +1}, 2, 5, 0},
        {"previous on the first page stays", false, 3, {-1}, 0, 0, 5},
        {"one page blocks both", false, 1, {+1}, 0, 5, 5},
        {"wrap past the end", true, 3, {+1, +1, +1}, 0, 0, 0},
        {"wrap before the start", true, 3, {-1}, 2, 0, 0},
    };
    for (const Case& c : cases) {
        BrowserFixture f(c.wrap, c.pages);
        for (int s : c.steps) s > 0 ? f.browser.next() : f.browser.previous();
        EXPECT_EQ(f.browser.currentIndex, c.index) << c.what;
        EXPECT_EQ(f.visiblePage(), c.index) << c.what;
        EXPECT_EQ(f.next.getState(), c.nextState) << c.what;
        EXPECT_EQ(f.previous.getState(), c.previousState) << c.what;
    }
}

TEST(Browser, ClicksAndPageRemoval) {
    ScopedRecordingGraphics g;
    BrowserFixture f(true, 3);
    f.next.throwEvent(actionButtonClicked);
    EXPECT_EQ(f.browser.currentIndex, 1);
    Button stranger(Rect(0, 0, 1, 1), nullptr, 0, false);
    stranger.addListener(&f.browser);
    stranger.throwEvent(actionButtonClicked); // moves nothing but still announces the page
    stranger.removeListener(&f.browser);
    std::vector<int32_t> announced;
    for (const auto& h : f.recorder.events)
        if (h.event.type == actionPageChanged) announced.push_back(h.event.a);
    // The next click and the stranger's click each announce page 1.
    EXPECT_EQ(announced, (std::vector<int32_t>{1, 1}));

    f.browser.removePage(f.pages[1].get()); // the current page: one step back
    EXPECT_EQ(f.browser.currentIndex, 0);
    f.browser.removePage(f.pages[0].get()); // page 0 while on it: wraps to the last
    // Only page 2 is left; it is at index 0 and shown.
    EXPECT_EQ(f.browser.pages.size(), 1u);
    EXPECT_EQ(f.browser.currentIndex, 0);
    EXPECT_TRUE(f.pages[2]->visible);
    f.browser.clearPages();
    f.browser.next(); // no pages: stays at 0
    EXPECT_EQ(f.browser.currentIndex, 0);
}

} // namespace
} // namespace TESK
