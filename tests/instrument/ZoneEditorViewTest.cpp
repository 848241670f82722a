#include "core/hash/NameHash.h"
#include "core/widget/Container.h"
#include "instrument/InstrumentActionIds.h"
#include "instrument/SampleDataHolder.h"
#include "instrument/SampledInstrument.h"
#include "instrument/ZoneClipboard.h"
#include "instrument/ZoneSwitches.h"
#include "tests/instrument/TestZones.h"
#include "widgets/controls/Button.h"
#include "widgets/controls/DebugParameterEditor.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ValueWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace TESK {
namespace {

// Zones built inside its scope have their rows and buttons.
struct FullZones {
    FullZones() : previous(lightweightZones) { lightweightZones = false; }
    ~FullZones() { lightweightZones = previous; }
    bool previous;
};

// A zone on the heap, retained by the test as an owner would.
SampleDataHolder* retainedZone() {
    auto* zone = new SampleDataHolder();
    zone->retain(true);
    return zone;
}

DebugParameterEditor* rowOf(SampleDataHolder& zone, const char* name) {
    for (DebugParameterEditor* row : zone.editorRows)
        if (row->getIndexX() == nameHash(name)) return row;
    return nullptr;
}

[[maybe_unused]] float setting(SampleDataHolder& zone, const char* name) {
    float value = 0.0f;
    bool valid = false;
    zone.getParameter(SampleDataHolder::kSettingKind, nameHash(name), value, valid);
    EXPECT_TRUE(valid) << name;
    return value;
}

// As a user's edit: through the parameter routing, so the row follows.
void edit(SampleDataHolder& zone, const char* name, float value) {
    zone.setParameter(SampleDataHolder::kSettingKind, nameHash(name), true, value);
}

// A press and a release at the point, fed through the root as the host view does.
void click(Container& root, float x, float y) {
    for (int released : {0, 1}) {
        Point point(x, y);
        root.mouseButton(point, 1, released, &root, root.rect);
    }
}

bool press(SampleDataHolder& zone, char key, float x = 10.0f, float y = 300.0f) {
    Point point(x, y);
    return zone.keyPressed(point, static_cast<int8_t>(key), &zone);
}

TEST(ZoneEditorViewTest, RowsFillSixColumnsAndTheButtonsLineTheTopEdge) {
    const FullZones full;
    SampleDataHolder* zone = retainedZone();
    ASSERT_EQ(zone->editorRows.size(), 59u);
    struct Column {
        float left;
        int rows;
        const char* first;
        const char* last;
    };
    const Column columns[] = {{2, 6, "High Key", "Loudness"},
                              {122, 11, "Monophonic", "MP Portamento Start Time"},
                              {242, 10, "MP Min Attack Time", "Legato Velocity Limit"},
                              {362, 11, "Attack Time", "Hold For Loop"},
                              {482, 11, "Sample Note", "Noisy Sample"},
                              {602, 10, "Q", "Frequency Q Factor"}};
    const Rect view = zone->rect;
    size_t next = 0;
    for (const Column& column : columns) {
        EXPECT_STREQ(zone->editorRows[next]->name.getText(), column.first);
        EXPECT_STREQ(zone->editorRows[next + size_t(column.rows) - 1]->name.getText(), column.last);
        for (int i = 0; i < column.rows; ++i, ++next) {
            const DebugParameterEditor& row = *zone->editorRows[next];
            SCOPED_TRACE(row.name.getText());
            EXPECT_EQ(row.rect.left, column.left);
            EXPECT_EQ(row.rect.right, column.left + 118);
            EXPECT_EQ(row.rect.top, 15 + 22 * i);
            EXPECT_EQ(row.rect.bottom, 35 + 22 * i);
            EXPECT_TRUE(view.containsRect(row.rect)); // drawn and reachable: the view clips to itself
            EXPECT_EQ(row.style, 1);
            EXPECT_EQ(row.kind, SampleDataHolder::kSettingKind);
            EXPECT_EQ(row.boundValue,
                      SampleDataHolder::setting(SampleDataHolder::findSetting(row.index)).field(*zone));
        }
    }

    struct Expected {
        Button* button;
        const char* label;
        float left, right;
        Color text;
    };
    const Color grey(200, 200, 200, 255);
    const Expected buttons[] = {{zone->removeButton, "X", 585, 600, Color(255, 0, 0, 255)},
                                {zone->pasteAllButton, "P. all", 545, 585, grey},
                                {zone->pasteButton, "Paste", 505, 545, grey},
                                {zone->copyButton, "Copy", 465, 505, grey},
                                {zone->loopSpeedButton, "LoopSpd", 405, 465, grey}};
    for (const Expected& e : buttons) {
        ASSERT_NE(e.button, nullptr) << e.label;
        SCOPED_TRACE(e.label);
        EXPECT_STREQ(e.button->label.getText(), e.label);
        EXPECT_EQ(e.button->rect.left, e.left);
        EXPECT_EQ(e.button->rect.right, e.right);
        EXPECT_EQ(e.button->rect.top, 0);
        EXPECT_EQ(e.button->rect.bottom, 15);
        EXPECT_EQ(e.button->textColour.red, e.text.red);
        EXPECT_EQ(e.button->onFill.green, 100);
        EXPECT_EQ(e.button->parent, zone);
    }
    zone->release(true);
}

TEST(ZoneEditorViewTest, LightZonesHaveNoRowsOrButtonsButTheSameView) {
    SampleDataHolder zone;
    EXPECT_TRUE(zone.editorRows.empty());
    EXPECT_EQ(zone.removeButton, nullptr);
    EXPECT_EQ(zone.getChildCount(), 0);
    EXPECT_EQ(zone.rect.getWidth(), SampleDataHolder::kViewWidth);
    EXPECT_TRUE(press(zone, 'c')); // the keys belong to every zone
}

// Copying from one zone and pasting into another, by key and by button (clicks through a root), moves the
// clipboard settings and, with 'P' only, the ranges and tuning; the rest of the target stays.
TEST(ZoneEditorViewTest, CopyAndPasteBetweenTwoZonesByKeyAndByButton) {
    const FullZones full;
    struct Case {
        const char* how;
        bool copyByButton;
        char pasteKey; // 0: the "Paste" button
        bool rangesMove;
    };
    const Case cases[] = {{"'c' then 'p'", false, 'p', false},
                          {"Copy then Paste", true, 0, false},
                          {"Copy then 'P'", true, 'P', true},
                          {"'c' then 'P'", false, 'P', true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Container root(Rect(0, 0, 800, 800), nullptr);
        SampleDataHolder* source = retainedZone();
        SampleDataHolder* target = retainedZone();
        target->setRect(Rect(0, 400, SampleDataHolder::kViewWidth, 400 + SampleDataHolder::kViewHeight));
        root.addChild(source, true);
        root.addChild(target, true);
        edit(*source, "Decay Time", 4.5f);
        edit(*source, "Q", 2.0f);
        edit(*source, "Noisy Sample", 1.0f);
        edit(*source, "Low Key", 30.0f);
        edit(*source, "Fixed tuning", 1.0f);
        edit(*source, "Gain", 12.0f);        // in neither clipboard
        edit(*source, "Sample Note", 40.0f); // neither
        edit(*target, "Loop End Point", 700.0f);

        if (c.copyByButton)
            click(root, 470, 5);
        else
            EXPECT_TRUE(press(*source, 'c'));
        if (c.pasteKey != 0)
            EXPECT_TRUE(press(*target, c.pasteKey, 10, 700));
        else
            click(root, 510, 405);

        EXPECT_FLOAT_EQ(target->envelope.decayTime, 4.5f);
        EXPECT_FLOAT_EQ(target->q, 2.0f);
        EXPECT_FLOAT_EQ(target->noisySample, 1.0f);
        EXPECT_FLOAT_EQ(rowOf(*target, "Q")->getValueX(), 2.0f); // the row shows the pasted value
        EXPECT_FLOAT_EQ(target->lowKey, c.rangesMove ? 30.0f : 50.0f);
        EXPECT_FLOAT_EQ(target->fixedTuning, c.rangesMove ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(target->gain, 0.0f);
        EXPECT_FLOAT_EQ(target->sampleNote, 62.0f);
        EXPECT_FLOAT_EQ(target->loopEndPoint, 700.0f);
        EXPECT_FLOAT_EQ(source->gain, 12.0f);
        root.removeAllChildren();
        source->release(true);
        target->release(true);
    }
}

TEST(ZoneEditorViewTest, KeysOutsideTheZoneAndOtherKeysGoToTheRows) {
    const FullZones full;
    SampleDataHolder* zone = retainedZone();
    edit(*zone, "Q", 5.0f);
    EXPECT_FALSE(press(*zone, 'c', 800, 10)); // outside: not handled, the clipboard keeps its value
    float q = 0.0f;
    bool valid = false;
    zoneSettingsClipboard().getParameter(SampleDataHolder::kSettingKind, nameHash("Q"), q, valid);
    EXPECT_NE(q, 5.0f);
    // Over the "High Key" row a step key reaches the row's value editor, which writes the setting.
    EXPECT_TRUE(press(*zone, '8', 10, 20));
    EXPECT_FLOAT_EQ(zone->highKey, 81.0f);
    EXPECT_FALSE(press(*zone, '8', 10, 300)); // no row there
    EXPECT_FLOAT_EQ(zone->highKey, 81.0f);
    zone->release(true);
}

struct Heard {
    uint32_t type;
    void* data;
};
struct Listener : ActionListener {
    void actionPerformed(const ActionEvent& event) override { heard.push_back({event.type, event.data}); }
    std::vector<Heard> heard;
};

TEST(ZoneEditorViewTest, PasteToAllAndLoopSpeedButtons) {
    const FullZones full;
    Container root(Rect(0, 0, 800, 400), nullptr);
    SampleDataHolder* zone = newZone(loopedSineImage(100, 10)); // loop of 1000 frames at 44.1 kHz, note 60
    zone->retain(true);
    root.addChild(zone, true);
    Listener listener;
    zone->addListener(&listener);

    edit(*zone, "Q", 7.0f);
    click(root, 550, 5); // "P. all": the clipboard as it stands goes up; the zone pastes nothing
    std::vector<void*> pasteRequests;
    for (const Heard& heard : listener.heard) {
        if (heard.type == actionPasteToAllZones) pasteRequests.push_back(heard.data);
        EXPECT_NE(heard.type, actionButtonClicked); // the zone's own buttons' clicks end there
    }
    EXPECT_EQ(pasteRequests, std::vector<void*>{&zoneSettingsClipboard()});
    EXPECT_FLOAT_EQ(zone->q, 7.0f);

    // The loop repeats at 44 Hz, far from note 60's 262 Hz: "LoopSpd" resets the speed and its row shows it.
    edit(*zone, "Loop Speed", 3.0f);
    EXPECT_FLOAT_EQ(rowOf(*zone, "Loop Speed")->getValueX(), 3.0f);
    listener.heard.clear();
    click(root, 410, 5);
    EXPECT_FLOAT_EQ(zone->loopSpeed, 1.0f);
    EXPECT_FLOAT_EQ(rowOf(*zone, "Loop Speed")->getValueX(), 1.0f);
    zone->removeListener(&listener);
    root.removeAllChildren();
    zone->release(true);
}

// 'x' and "X" ask the instrument to remove the zone; with the instrument as its only owner the zone goes
// once the request has returned, and the one whose button was clicked outlives its button's handler.
TEST(ZoneEditorViewTest, RemoveByKeyAndByButtonTakesTheZonesOutOfTheInstrument) {
    const FullZones full;
    SampledInstrument instrument(2);
    Container root(Rect(0, 0, 800, 800), nullptr);
    SampleDataHolder* first = new SampleDataHolder();
    SampleDataHolder* second = new SampleDataHolder();
    second->setRect(Rect(0, 400, SampleDataHolder::kViewWidth, 400 + SampleDataHolder::kViewHeight));
    instrument.addZone(first);
    instrument.addZone(second);
    first->retain(true); // the test looks at the first zone after its removal
    root.addChild(first, true);
    root.addChild(second, true);
    // The owner of the tree takes a removed zone out of it before the zone can go.
    struct TreeKeeper : ActionListener {
        void actionPerformed(const ActionEvent& event) override {
            if (event.type == actionZoneRemoved)
                root->removeChild(static_cast<SampleDataHolder*>(event.data));
        }
        Container* root;
    } keeper;
    keeper.root = &root;
    instrument.addListener(&keeper);

    EXPECT_TRUE(press(*first, 'x'));
    ASSERT_EQ(instrument.getZones().size(), 1u);
    EXPECT_EQ(instrument.getZones()[0], second);
    EXPECT_EQ(root.getChildCount(), 1);
    EXPECT_EQ(first->getCount(), 1);
    const auto& children = first->getChildren();
    EXPECT_EQ(std::count(children.begin(), children.end(), first->removeButton), 0); // the "X" is gone

    click(root, 590, 405); // "X" of the second zone: its last owner lets it go inside the click
    EXPECT_TRUE(instrument.getZones().empty());
    EXPECT_EQ(root.getChildCount(), 0);
    instrument.removeListener(&keeper);
    first->release(true);
}

TEST(ZoneEditorViewTest, LoopRowsReachToTheEndOfTheLoadedData) {
    const FullZones full;
    SampleDataHolder* zone = retainedZone();
    DebugParameterEditor* end = rowOf(*zone, "Loop End Point");
    EXPECT_FLOAT_EQ(end->valueWidget->maximum, 4.41e7f);
    edit(*zone, "Loop End Point", 5000.0f);
    const std::vector<uint8_t> image = loopedConstantImage(1000);
    zone->loadWaveImage(image.data(), int32_t(image.size()));
    for (const char* name : {"Loop Start Point", "Loop End Point"})
        EXPECT_FLOAT_EQ(rowOf(*zone, name)->valueWidget->maximum, 1000.0f) << name;
    EXPECT_FLOAT_EQ(end->getValueX(), 1000.0f); // the shown value came back into the range
    EXPECT_FLOAT_EQ(rowOf(*zone, "Gain")->valueWidget->maximum, 60.0f);
    zone->release(true);
}

} // namespace
} // namespace TESK
