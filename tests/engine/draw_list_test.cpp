#include "engine/display/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace tov {
namespace {

Asset makeSheet(const std::string& path, int w, int h) {
    Asset s;
    s.path = path;
    s.kind = AssetKind::Sheet;
    s.width = w * 2;
    s.height = h;
    s.frameW = w;
    s.frameH = h;
    s.frameCount = 2;
    s.sequences = {{"walk", {1, 2}, 200, 0}};
    return s;
}

// A figure, a label and a box, with the frame they drew recorded.
struct Stage {
    Stage() {
        figure = display.newSprite(display.stage(), sheet, 100, 100);
        label = display.newText(display.stage(), "Ready", 240, 40, 16);
        display.newRect(display.stage(), 400, 300, 20, 20, Color{10, 20, 30});
        shown.record(display);
    }
    // Whether `change` makes the next frame differ from the one recorded before it.
    bool changes(const std::function<void()>& change) {
        change();
        clock.advanceTo(clock.now() + 16);
        display.update();
        DrawList now;
        now.record(display);
        return !(now == shown);
    }
    Scheduler clock;
    Display display{clock};
    Asset sheet = makeSheet("cooked/test/figure.png", 40, 60);
    Sprite* figure;
    Text* label;
    DrawList shown;
};

TEST(DrawList, AStillFrameEqualsTheLastAndEveryKindOfChangeDoesNot) {
    EXPECT_FALSE(Stage().changes([] {}));
    const struct {
        const char* what;
        std::function<void(Stage&)> change;
    } cases[] = {
        {"a move", [](Stage& t) { t.figure->x += 0.5; }},
        {"a fade", [](Stage& t) { t.figure->alpha = 0.5; }},
        {"a turn", [](Stage& t) { t.figure->rotation = 10; }},
        {"a mirror", [](Stage& t) { t.figure->xScale = -1; }},
        {"hidden", [](Stage& t) { t.figure->visible = false; }},
        {"a sequence step", [](Stage& t) { t.figure->setFrame(2); }},
        {"new text", [](Stage& t) { t.label->setText("Go"); }},
        {"the same text set again", [](Stage& t) { t.label->setText("Ready"); }},
        {"a text colour",
         [](Stage& t) {
             t.label->color = Color{255, 0, 0};
         }},
        {"a wrap width", [](Stage& t) { t.label->wrapWidth = 30; }},
        {"to the front", [](Stage& t) { t.figure->toFront(); }},
        {"a tween", [](Stage& t) { t.display.tweens().start(t.figure, {.x = 200, .time = 100}); }},
        {"an alert layer",
         [](Stage& t) { t.display.newRect(t.display.overlayLayer(), 240, 160, 480, 320); }},
    };
    for (const auto& c : cases) {
        Stage fresh;
        EXPECT_TRUE(fresh.changes([&] { c.change(fresh); })) << c.what;
    }
}

TEST(DrawList, APlayingSequenceChangesTheFrameOnlyWhenItsStepChanges) {
    Stage s;
    s.figure->play(); // two steps of 100 ms
    s.shown.record(s.display);
    EXPECT_FALSE(s.changes([] {})); // at 16 ms
    s.clock.advanceTo(83);
    EXPECT_FALSE(s.changes([] {})); // at 99 ms
    EXPECT_TRUE(s.changes([] {}));  // at 115 ms
}

// The figure (40x60 at 100, 100) moves; the label and the box stay.
TEST(DrawList, WhatChangedLiesAroundTheChangedCommandsAsTheyWereAndAreNow) {
    Stage s;
    s.figure->x = 150;
    s.display.update();
    DrawList moved;
    moved.record(s.display);
    const auto box = moved.changedSince(s.shown);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->x0, 80);  // the figure's left edge before
    EXPECT_DOUBLE_EQ(box->x1, 170); // its right edge now
    EXPECT_DOUBLE_EQ(box->y0, 70);
    EXPECT_DOUBLE_EQ(box->y1, 130);

    s.figure->rotation = 90; // turned: the circle around it
    s.display.update();
    DrawList turned;
    turned.record(s.display);
    const auto round = turned.changedSince(moved);
    ASSERT_TRUE(round);
    EXPECT_NEAR(round->x0, 150 - std::hypot(20, 30), 1e-9);
    EXPECT_NEAR(round->y1, 100 + std::hypot(20, 30), 1e-9);

    s.display.newRect(s.display.stage(), 10, 10, 4, 4); // one command more: anywhere
    s.display.update();
    DrawList longer;
    longer.record(s.display);
    EXPECT_FALSE(longer.changedSince(turned));
}

TEST(DrawListCover, TheLastOpaqueLayerOverTheWholeStageHidesWhatIsBeneath) {
    Scheduler clock;
    Display display(clock);
    Asset backdrop = makeSheet("cooked/test/backdrop.png", 480, 320);
    Asset glass = makeSheet("cooked/test/glass.png", 480, 320);
    const auto opaque = [&](const Asset& a, SrcRect) { return &a == &backdrop; };
    const auto firstVisible = [&] {
        DrawList list;
        list.record(display);
        return list.firstVisible(opaque);
    };
    display.newRect(display.stage(), 10, 10, 5, 5);
    EXPECT_EQ(firstVisible(), 0u);
    Sprite* back = display.newSprite(display.stage(), backdrop, 240, 160);
    display.newSprite(display.stage(), glass, 240, 160);
    EXPECT_EQ(firstVisible(), 1u);

    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    } uncovering[] = {
        {"faded", [&] { back->alpha = 0.99; }, [&] { back->alpha = 1; }},
        {"moved off an edge", [&] { back->x = 240.5; }, [&] { back->x = 240; }},
        {"turned", [&] { back->rotation = 180; }, [&] { back->rotation = 0; }},
        {"mirrored", [&] { back->xScale = -1; }, [&] { back->xScale = 1; }},
        {"shrunk", [&] { back->yScale = 0.99; }, [&] { back->yScale = 1; }},
    };
    for (const auto& c : uncovering) {
        c.change();
        EXPECT_EQ(firstVisible(), 0u) << c.what;
        c.undo();
    }
    back->xScale = back->yScale = 1.5; // bigger than the stage still covers it
    EXPECT_EQ(firstVisible(), 1u);
    // A full-stage fill over it, at full alpha, covers it in turn; a dimmer does not.
    Rect* dim = display.newRect(display.stage(), 240, 160, 480, 320, Color{}, 0.6);
    EXPECT_EQ(firstVisible(), 1u);
    dim->alpha = 1;
    EXPECT_EQ(firstVisible(), 3u);
}

} // namespace
} // namespace tov
