#include "widgets/input/KeyboardWidget.h"

#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// Notes 21..108 with white keys 10 wide: exactly 520 wide, so the lowest A starts at the left edge. The
// keyboard sits at (100, 50) inside a root, and is taller than its white keys.
struct KeyboardFixture {
    KeyboardFixture()
        : root(Rect(0, 0, 800, 300), nullptr), keyboard(Rect(100, 50, 620, 150), 10, 6, 80, 50, 21, 108) {
        root.addChild(&keyboard, true);
        keyboard.addListener(&recorder);
    }
    ~KeyboardFixture() { root.removeAllChildren(); }

    bool press(float x, float y) {
        Point p(x, y);
        return root.mouseButton(p, 1, 0, &root, Rect(0, 0, 800, 300));
    }
    bool release(float x, float y) {
        Point p(x, y);
        return root.mouseButton(p, 1, 1, &root, Rect(0, 0, 800, 300));
    }
    bool move(float x, float y) {
        Point p(x, y);
        return root.mouseMove(p, 1, &root, Rect(0, 0, 800, 300));
    }
    // "on 60", "off 60", "released"
    std::vector<std::string> heard() {
        std::vector<std::string> out;
        for (const auto& h : recorder.events) {
            if (h.event.type == actionKeyboardNoteOn) out.push_back("on " + std::to_string(h.event.a));
            if (h.event.type == actionKeyboardNoteOff) out.push_back("off " + std::to_string(h.event.a));
            if (h.event.type == actionKeyboardReleased) out.push_back("released");
        }
        recorder.events.clear();
        return out;
    }
    // Absolute x of a point inside the key of the note, near its bottom for white keys (below any black key).
    float xOf(int note) {
        for (const KeyboardKey& k : keyboard.keys)
            if (k.keyNote == note) return 100.0f + (k.keyArea.left + k.keyArea.right) / 2;
        return -1;
    }

    Container root;
    KeyboardWidget keyboard;
    EventRecorder recorder;
};

bool isBlack(int note) {
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

TEST(KeyboardWidget, LaysOutThePianoRange) {
    KeyboardFixture f;
    int white = 0, black = 0;
    for (const KeyboardKey& k : f.keyboard.keys) {
        EXPECT_EQ(k.black != 0, isBlack(k.keyNote)) << k.keyNote;
        EXPECT_EQ(k.keyArea.getWidth(), k.black ? 6.0f : 10.0f);
        EXPECT_EQ(k.keyArea.bottom, k.black ? 50.0f : 80.0f);
        (k.black ? black : white) += 1;
    }
    EXPECT_EQ(white, 52);
    EXPECT_EQ(black, 36);
    // Every white key is 10 wide and they tile 0..520 with no gap, in pitch order.
    std::vector<float> lefts;
    for (int note = 21; note <= 108; ++note)
        for (const KeyboardKey& k : f.keyboard.keys)
            if (k.keyNote == note && !k.black) lefts.push_back(k.keyArea.left);
    ASSERT_EQ(lefts.size(), 52u);
    for (size_t i = 0; i < lefts.size(); ++i) EXPECT_EQ(lefts[i], 10.0f * static_cast<float>(i));
    // A black key straddles the boundary of its white neighbours: C#4 (61) between C4 and D4.
    EXPECT_EQ(f.keyboard.noteAt(f.xOf(61) - 100, 10), 61);
    EXPECT_EQ(f.keyboard.noteAt(f.xOf(61) - 102, 60), 60); // below the black key: the white keys
    EXPECT_EQ(f.keyboard.noteAt(f.xOf(61) - 100, 60), 62);
    EXPECT_EQ(f.keyboard.noteAt(5, 90), -1); // below the white keys
    // Centred in a wider widget.
    KeyboardWidget wide(Rect(0, 0, 540, 100), 10, 6, 80, 50, 21, 108);
    EXPECT_EQ(wide.noteAt(10, 60), 21);
    EXPECT_EQ(wide.noteAt(9, 60), -1);
}

TEST(KeyboardWidget, PlayingTable) {
    ScopedRecordingGraphics g;
    using Events = std::vector<std::string>;
    KeyboardFixture f;
    const float low = 50 + 70; // on the white keys, below the black ones
    const float high = 50 + 10;
    // Press on C4, slide to D4, then up onto the black key between D4 and E4, release.
    EXPECT_TRUE(f.press(f.xOf(60), low));
    EXPECT_EQ(f.heard(), (Events{"on 60"}));
    EXPECT_TRUE(f.move(f.xOf(60) + 1, low));
    EXPECT_EQ(f.heard(), Events{});
    EXPECT_TRUE(f.move(f.xOf(62), low));
    EXPECT_EQ(f.heard(), (Events{"off 60", "on 62"}));
    EXPECT_TRUE(f.move(f.xOf(63), high));
    EXPECT_EQ(f.heard(), (Events{"off 62", "on 63"}));
    EXPECT_TRUE(f.move(700, 250)); // outside the keyboard while playing: the note ends, still captured
    EXPECT_EQ(f.heard(), (Events{"off 63"}));
    EXPECT_TRUE(f.release(700, 250));
    EXPECT_EQ(f.heard(), (Events{"released"}));
    EXPECT_FALSE(f.release(700, 250)); // a second release: nothing
    EXPECT_EQ(f.heard(), Events{});

    // A press below the keys plays nothing but holds the keyboard; moving onto a key presses it.
    EXPECT_TRUE(f.press(105, 140));
    EXPECT_EQ(f.heard(), Events{});
    EXPECT_TRUE(f.keyboard.playing);
    EXPECT_TRUE(f.move(f.xOf(21), low));
    EXPECT_EQ(f.heard(), (Events{"on 21"}));
    EXPECT_TRUE(f.release(f.xOf(21), low));
    EXPECT_EQ(f.heard(), (Events{"off 21", "released"}));
    // A press outside does nothing.
    EXPECT_FALSE(f.press(50, 10));
    EXPECT_EQ(f.heard(), Events{});
}

TEST(KeyboardWidget, ShownNotesAndDrawing) {
    ScopedRecordingGraphics g;
    KeyboardFixture f;
    for (int note : {-1, 128, 100000, -100000}) {
        f.keyboard.showNoteOn(note); // ignored, never written past the table
        f.keyboard.showNoteOff(note);
    }
    f.keyboard.showNoteOn(60);
    f.keyboard.showNoteOn(60); // once only
    int redraws = 0;
    Rect redrawn;
    for (const auto& h : f.recorder.events)
        if (h.event.type == 0x8DC743A5u) {
            ++redraws;
            redrawn = h.rect;
        }
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(redrawn.left, f.xOf(60) - 5); // the key's area in absolute coordinates
    EXPECT_EQ(redrawn.bottom, 50 + 80);

    g->clear();
    f.keyboard.draw(&f.root, Rect(0, 0, 800, 300));
    int greyFills = 0, fills = 0;
    for (const auto& call : g->calls) {
        if (call.name != "fillRect") continue;
        ++fills;
        if (call.args.find(" 150 150 150 255") != std::string::npos) ++greyFills;
    }
    EXPECT_EQ(fills, 88);
    EXPECT_EQ(greyFills, 1);
    EXPECT_EQ(g->calls.back().name, "drawRect"); // the widget's own outline last
    EXPECT_EQ(g->calls.back().args, "1 1 100 50 520 100 200 200 200 255");

    struct Drawn {
        int count = 0;
        int noteOnCount = 0;
    } drawn;
    f.keyboard.keyDrawContext = &drawn;
    f.keyboard.keyDrawCallback = [](void* context, const Rect&, Widget*, const Rect&, const KeyboardKey&,
                                    bool noteOn) {
        auto* d = static_cast<Drawn*>(context);
        ++d->count;
        d->noteOnCount += noteOn ? 1 : 0;
    };
    g->clear();
    f.keyboard.draw(&f.root, Rect(0, 0, 800, 300));
    EXPECT_EQ(drawn.count, 88);
    EXPECT_EQ(drawn.noteOnCount, 1);
    for (const auto& call : g->calls) EXPECT_NE(call.name, "fillRect");
}

} // namespace
} // namespace TESK
