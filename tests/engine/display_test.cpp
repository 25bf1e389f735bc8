#include "engine/display/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tov {
namespace {

// A logo-like sheet: 79 frames shown once over 4000 ms, plus a looping and an endless run.
Asset makeSheet() {
    Asset s;
    s.path = "cooked/test/sheet.png";
    s.kind = AssetKind::Sheet;
    // Cells of 10x10 in a 100x80 image make ten columns and eight rows, so 80 cells, of which 79
    // are frames.
    s.frameW = 10;
    s.frameH = 10;
    s.frameCount = 79;
    s.width = 100;
    s.height = 80;
    // The values are the name, the frame list, the time of one pass in ms and the number of
    // passes. A pass count of 0 means the sequence repeats without end, as "idle" does below.
    Sequence once{"effect", {}, 4000, 1};
    for (int f = 1; f <= 79; ++f)
        once.frames.push_back(f);
    s.sequences = {once, {"twice", {5, 6}, 200, 2}, {"idle", {1, 2}, 1000, 0}};
    return s;
}

class DisplayTest : public ::testing::Test {
  protected:
    // The clock must move first: update works from the clock's current time, so the other order
    // would leave positions and frames one step behind.
    void advanceTo(TimeMs t) {
        clock.advanceTo(t);
        display.update();
    }
    // Declared before the display because the display is built from it. Members are destroyed in
    // reverse order, so the clock also outlives the display.
    Scheduler clock;
    Display display{clock};
    Asset sheet = makeSheet();
};

TEST_F(DisplayTest, OncePlayedSequenceEndsExactlyAfterItsTimeAndSaysSoOnce) {
    Sprite* s = display.newSprite(display.stage(), sheet, 240, 160);
    s->setSequence("effect");
    std::vector<TimeMs> ended;
    s->onEnded([&](const std::string& seq) {
        EXPECT_EQ(seq, "effect");
        ended.push_back(clock.now());
    });
    s->play();
    advanceTo(3999);
    EXPECT_TRUE(ended.empty());
    // The last of the 79 steps starts at 3950 ms, so at 3999 its frame is up although the sequence
    // still has one millisecond to run.
    EXPECT_EQ(s->frame(), 79); // the last step is already showing
    advanceTo(4000);
    EXPECT_EQ(ended, std::vector<TimeMs>{4000});
    // A long stretch after the end must neither report the end again nor move the sprite off its
    // last frame.
    advanceTo(20000);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(s->frame(), 79);
}

TEST_F(DisplayTest, StepsOfASequenceAreEvenSlicesOfOnePass) {
    Sprite* s = display.newSprite(display.stage(), sheet, 0, 0);
    s->setSequence("effect");
    s->play();
    // Steps count from zero while frames count from one. Step 1 starts at ceil(50.63) = 51, so 50
    // still shows frame 1; at 2000 step 39, begun at 1975, shows frame 40; step 78 starts at
    // ceil(3949.37) = 3950.
    struct At {
        TimeMs t;
        int frame;
    };
    // 79 steps in 4000 ms: step k starts at ceil(k * 4000 / 79).
    for (At at : {At{0, 1}, At{50, 1}, At{51, 2}, At{2000, 40}, At{3949, 78}, At{3950, 79}}) {
        advanceTo(at.t);
        EXPECT_EQ(s->frame(), at.frame) << "at " << at.t;
    }
}

TEST_F(DisplayTest, LoopCountsAndEndlessSequences) {
    Sprite* twice = display.newSprite(display.stage(), sheet, 0, 0);
    Sprite* idle = display.newSprite(display.stage(), sheet, 0, 0);
    twice->setSequence("twice");
    idle->setSequence("idle");
    int twiceEnded = 0, idleEnded = 0;
    twice->onEnded([&](const std::string&) { ++twiceEnded; });
    idle->onEnded([&](const std::string&) { ++idleEnded; });
    twice->play();
    idle->play();
    // Each of the two frames of "twice" lasts 100 ms, so 150 falls in the second one. At 250 the
    // second pass is 50 ms old and shows frame 5 again, and two passes of 200 ms end at 400.
    advanceTo(150);
    EXPECT_EQ(twice->frame(), 6);
    advanceTo(250); // second pass
    EXPECT_EQ(twice->frame(), 5);
    advanceTo(399);
    EXPECT_EQ(twiceEnded, 0);
    advanceTo(400);
    EXPECT_EQ(twiceEnded, 1);
    // 60500 is 500 ms into a pass of "idle", which is exactly where its second frame begins.
    advanceTo(60500);
    EXPECT_EQ(idleEnded, 0);
    EXPECT_EQ(idle->frame(), 2);
}

TEST_F(DisplayTest, PauseHoldsTheFrameAndDelaysTheEnd) {
    Sprite* s = display.newSprite(display.stage(), sheet, 0, 0);
    s->setSequence("twice");
    TimeMs endedAt = -1;
    s->onEnded([&](const std::string&) { endedAt = clock.now(); });
    s->play();
    // The whole run lasts 400 ms. With 150 played before the pause, 250 remain, so playing again
    // at 1000 moves the end to 1250.
    advanceTo(150);
    s->pause();
    advanceTo(1000);
    EXPECT_EQ(s->frame(), 6);
    EXPECT_EQ(endedAt, -1);
    s->play();
    advanceTo(1250);
    EXPECT_EQ(endedAt, 1250);
}

TEST_F(DisplayTest, SetFrameShowsThatStepAndChangingSequenceCancelsTheEnd) {
    Sprite* s = display.newSprite(display.stage(), sheet, 0, 0);
    s->setSequence("effect");
    // Picking a step neither starts playback nor needs it.
    s->setFrame(40);
    EXPECT_EQ(s->frame(), 40);
    EXPECT_FALSE(s->playing());
    int ended = 0;
    s->onEnded([&](const std::string&) { ++ended; });
    s->play();
    // "idle" never ends by itself, so a count above zero could only come from the end that was
    // pending for "effect".
    s->setSequence("idle");
    advanceTo(10000);
    EXPECT_EQ(ended, 0);
}

TEST_F(DisplayTest, TweensReachTheirTargetsOnTheClockAndCompleteOnce) {
    Rect* r = display.newRect(display.stage(), 0, 0, 10, 10);
    int completed = 0;
    TimeMs completedAt = -1;
    display.tweens().start(r, {.x = 100, .alpha = 0, .delay = 100, .time = 400, .onComplete = [&] {
                                   ++completed;
                                   completedAt = clock.now();
                               }});
    display.tweens().start(r, {.y = 80, .time = 400, .easing = Easing::InQuad});
    advanceTo(100);
    EXPECT_DOUBLE_EQ(r->x, 0);
    EXPECT_DOUBLE_EQ(r->y, 5); // a quarter of the time, eased in: 1/16 of the way
    advanceTo(300);
    EXPECT_DOUBLE_EQ(r->x, 50);
    EXPECT_DOUBLE_EQ(r->alpha, 0.5);
    advanceTo(500);
    EXPECT_DOUBLE_EQ(r->x, 100);
    EXPECT_DOUBLE_EQ(r->alpha, 0);
    EXPECT_DOUBLE_EQ(r->y, 80);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(completedAt, 500);
    advanceTo(2000);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(display.tweens().active(), 0u);
}

TEST_F(DisplayTest, CancelledTweenStopsWhereItIsWithoutCompleting) {
    Rect* r = display.newRect(display.stage(), 0, 0, 10, 10);
    bool completed = false;
    TweenId id = display.tweens().start(
        r, {.x = 100, .time = 1000, .onComplete = [&] { completed = true; }});
    advanceTo(250);
    display.tweens().cancel(id);
    advanceTo(2000);
    EXPECT_DOUBLE_EQ(r->x, 25);
    EXPECT_FALSE(completed);
}

TEST_F(DisplayTest, TweenOfARemovedObjectEndsSilentlyAndItsHandleReadsEmpty) {
    Rect* r = display.newRect(display.stage(), 0, 0, 10, 10);
    Ref<Rect> ref(r);
    bool completed = false;
    display.tweens().start(r, {.x = 100, .time = 1000, .onComplete = [&] { completed = true; }});
    advanceTo(100);
    r->removeSelf();
    EXPECT_EQ(display.stage().count(), 0u);
    display.endEvent();
    EXPECT_FALSE(ref);
    advanceTo(2000);
    EXPECT_FALSE(completed);
}

TEST_F(DisplayTest, BodiesFlyUnderGravityAndCarryOnAfterAStopFromWhereTheyFroze) {
    Rect* r = display.newRect(display.stage(), 100, 200, 10, 10);
    Rect* gone = display.newRect(display.stage(), 0, 0, 10, 10);
    display.physics().start(200);
    display.physics().addBody(r, 50, -100);
    display.physics().addBody(gone, 10, 10);
    gone->removeSelf();
    display.endEvent();
    advanceTo(500);
    EXPECT_DOUBLE_EQ(r->x, 125);
    EXPECT_DOUBLE_EQ(r->y, 175); // 200 - 100 * 0.5 + 200 * 0.5^2 / 2
    display.physics().stop();
    advanceTo(1500);
    EXPECT_DOUBLE_EQ(r->x, 125);
    EXPECT_DOUBLE_EQ(r->y, 175);
    display.physics().start(200);
    advanceTo(2000); // one second of flight in all
    EXPECT_DOUBLE_EQ(r->x, 150);
    EXPECT_DOUBLE_EQ(r->y, 200);
}

TEST_F(DisplayTest, RemovingAnObjectFromItsOwnTapHandlerIsSafe) {
    Rect* r = display.newRect(display.stage(), 240, 160, 50, 50);
    Ref<Rect> ref(r);
    r->setTap([r] {
        r->removeSelf();
        r->x = 1; // still alive until the event ends
        return true;
    });
    // The result is true because the handler took the tap, even though it removed its own object
    // while doing so.
    EXPECT_TRUE(display.tapAt(240, 160));
    display.endEvent();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(display.tapAt(240, 160));
}

// Two overlapping buttons; the case says what happens to the front one and who gets the tap.
struct TapCase {
    const char* what;
    bool frontVisible;
    double frontAlpha;
    bool frontTakes;
    // Hides the group around the front button, not the button itself, to show that visibility is
    // inherited from the parent.
    bool hideParentOfFront;
    const char* handlersCalled; // in the order they ran
};

TEST_F(DisplayTest, TapsGoToTheFrontMostShownObjectThatTakesThem) {
    const TapCase cases[] = {
        {"front wins", true, 1, true, false, "front"},
        {"a taken tap is not passed on", true, 0.01, true, false, "front"},
        {"hidden front is skipped", false, 1, true, false, "back"},
        {"alpha 0 is skipped", true, 0, true, false, "back"},
        {"untaken tap falls through", true, 1, false, false, "frontback"},
        {"hidden parent hides its children", true, 1, true, true, "back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own clock and display, so buttons of earlier cases can't catch the
        // tap.
        Scheduler clk;
        Display d{clk};
        std::string got;
        Rect* back = d.newRect(d.stage(), 240, 160, 100, 100);
        back->setTap([&] {
            got += "back";
            return true;
        });
        // The group is added after the back button and so lies over it, together with the front
        // button inside.
        Group* holder = d.newGroup(d.stage());
        Rect* front = d.newRect(*holder, 250, 160, 100, 100);
        front->visible = c.frontVisible;
        front->alpha = c.frontAlpha;
        holder->visible = !c.hideParentOfFront;
        front->setTap([&, takes = c.frontTakes] {
            got += "front";
            return takes;
        });
        // Positions are centres: the back button spans 190 to 290 and the front one 200 to 300, so
        // x = 245 lies inside both.
        d.tapAt(245, 160);
        EXPECT_EQ(got, c.handlersCalled);
    }
}

TEST_F(DisplayTest, ToFrontChangesWhoGetsTheTapAndTapsOutsideMissEverything) {
    // Both rectangles cover the same area, so only their order decides. The one created later
    // starts in front.
    Rect* a = display.newRect(display.stage(), 240, 160, 100, 100);
    Rect* b = display.newRect(display.stage(), 240, 160, 100, 100);
    std::string got;
    a->setTap([&] {
        got = "a";
        return true;
    });
    b->setTap([&] {
        got = "b";
        return true;
    });
    display.tapAt(240, 160);
    EXPECT_EQ(got, "b");
    a->toFront();
    display.tapAt(240, 160);
    EXPECT_EQ(got, "a");
    // Emptied so that a handler run by the tap outside both rectangles would show up.
    got.clear();
    EXPECT_FALSE(display.tapAt(10, 10));
    EXPECT_EQ(got, "");
}

TEST_F(DisplayTest, MirroredAndScaledObjectsAreHitWhereTheyAreDrawn) {
    Rect* r = display.newRect(display.stage(), 100, 100, 20, 20);
    // Hit testing must use the size of the scale without its sign; a negative width would make the
    // object impossible to hit. The height stays 20, covering 90 to 110, which is why y = 111
    // misses.
    r->xScale = -2; // mirrored and twice as wide: 80..120
    int taps = 0;
    r->setTap([&] { return ++taps > 0; });
    EXPECT_TRUE(display.tapAt(81, 100));
    EXPECT_TRUE(display.tapAt(119, 100));
    EXPECT_FALSE(display.tapAt(121, 100));
    EXPECT_FALSE(display.tapAt(100, 111));
    EXPECT_EQ(taps, 2);
}

TEST_F(DisplayTest, FrameListenersRunOnceAFrameAndCanRemoveThemselves) {
    int calls = 0;
    // Captured by reference because the listener needs the id that addFrameListener returns only
    // after the lambda has been made.
    uint64_t id = 0;
    id = display.addFrameListener([&] {
        if (++calls == 3)
            display.removeFrameListener(id);
    });
    for (int i = 0; i < 10; ++i)
        display.runFrameListeners();
    EXPECT_EQ(calls, 3);
}

TEST_F(DisplayTest, CancelScopeEndsTheScopesTweensAndListenersOnly) {
    const ScopeId scene = clock.newScope();
    Rect* mine = display.newRect(display.stage(), 0, 0, 10, 10);
    Rect* kept = display.newRect(display.stage(), 0, 0, 10, 10);
    int listened = 0;
    display.tweens().start(mine, {.x = 100, .time = 100}, scene);
    display.tweens().start(kept, {.x = 100, .time = 100});
    display.addFrameListener([&] { ++listened; }, scene);
    display.cancelScope(scene);
    display.runFrameListeners();
    advanceTo(200);
    EXPECT_EQ(listened, 0);
    EXPECT_DOUBLE_EQ(mine->x, 0);
    EXPECT_DOUBLE_EQ(kept->x, 100);
}

} // namespace
} // namespace tov
