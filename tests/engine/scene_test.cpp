#include "engine/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tov {
namespace {

// Scenes that write their phases into one shared log.
class LoggedScene : public Scene {
  public:
    // The log is held by reference and must outlive the scene; the optional hook lets a test act
    // from inside create.
    LoggedScene(std::vector<std::string>& log, std::function<void(LoggedScene&)> onCreate)
        : log_(log), onCreate_(std::move(onCreate)) {}
    void create() override {
        log_.push_back(name() + ".create");
        // Runs after the create entry is written, so whatever the hook causes is logged behind it.
        if (onCreate_)
            onCreate_(*this);
    }
    void enter() override { log_.push_back(name() + ".enter"); }
    void exit() override { log_.push_back(name() + ".exit"); }
    void destroy() override { log_.push_back(name() + ".destroy"); }

  private:
    std::vector<std::string>& log_;
    std::function<void(LoggedScene&)> onCreate_;
};

class SceneTest : public ::testing::Test {
  protected:
    void add(const std::string& name, std::function<void(LoggedScene&)> onCreate = {}) {
        // The factory keeps its own copy of the hook, because the engine may make the scene long
        // after this call has returned.
        engine.scenes.registerScene(
            name, [this, onCreate] { return std::make_unique<LoggedScene>(log, onCreate); });
    }
    // gotoScene only records the wish; without afterEvent nothing would change.
    void go(const std::string& name, TimeMs fade) {
        engine.scenes.gotoScene(name, fade);
        engine.afterEvent();
    }
    // Hands over the entries and leaves the log empty, so each expectation covers only what
    // happened since the last call.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    std::vector<std::string> log; // outlives the engine, whose scenes write to it
    Engine engine{EngineOptions{"/nonexistent", 1}};
};

using Log = std::vector<std::string>;

TEST_F(SceneTest, GoingToASceneCreatesItAtOnceAndEntersItWhenTheFadeEnds) {
    add("a");
    add("b");
    engine.scenes.setPurgeOnChange(true);
    go("a", 0);
    EXPECT_EQ(takeLog(), (Log{"a.create", "a.enter"}));
    // The new scene is created and already current, but the old one is not exited until the 250 ms
    // fade is over.
    go("b", 250);
    EXPECT_EQ(takeLog(), Log{"b.create"});
    EXPECT_EQ(engine.scenes.currentName(), "b");
    // advance takes a length, not a point in time: 249 and then 1 make up the 250 ms.
    engine.advance(249);
    EXPECT_EQ(takeLog(), Log{});
    engine.advance(1);
    // With purging on, the scene left behind is exited and destroyed when the fade ends.
    EXPECT_EQ(takeLog(), (Log{"a.exit", "a.destroy", "b.enter"}));
    EXPECT_FALSE(engine.scenes.isLoaded("a"));
}

TEST_F(SceneTest, WithoutPurgingTheLeftSceneIsExitedOnceAndDestroyedOnlyWhenRemoved) {
    add("a");
    add("b");
    go("a", 0);
    go("b", 100);
    engine.advance(100);
    takeLog();
    EXPECT_TRUE(engine.scenes.isLoaded("a"));
    // The exit was logged when the fade ended, so removal adds only the destroy; a second exit
    // here would run the scene's leaving code twice.
    engine.scenes.removeScene("a");
    EXPECT_EQ(takeLog(), Log{"a.destroy"});
}

TEST_F(SceneTest, DiscardingOthersDuringCreateDestroysTheSceneBeingLeftFirst) {
    add("a");
    // Asked from inside create, while the old scene is still fading out. It is exited and
    // destroyed right there, so the end of the fade has only the entering left to do.
    add("b", [this](LoggedScene&) { engine.scenes.removeOthers(); });
    go("a", 0);
    takeLog();
    go("b", 250);
    EXPECT_EQ(takeLog(), (Log{"b.create", "a.exit", "a.destroy"}));
    engine.advance(250);
    EXPECT_EQ(takeLog(), Log{"b.enter"});
}

TEST_F(SceneTest, APreloadedSceneIsMadeButNotBuiltUntilGoneTo) {
    int built = 0;
    add("a");
    add("b", [&](LoggedScene&) { ++built; });
    go("a", 0);
    engine.scenes.loadScene("b");
    EXPECT_TRUE(engine.scenes.isLoaded("b"));
    // Without a view the scene exists but its create has not run; going to it builds both.
    EXPECT_EQ(engine.scenes.find("b")->view(), nullptr);
    EXPECT_EQ(built, 0);
    go("b", 0);
    EXPECT_EQ(built, 1);
    EXPECT_NE(engine.scenes.find("b")->view(), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorThatChangesNothing) {
    add("a");
    go("a", 0);
    go("nowhere", 250);
    EXPECT_EQ(engine.scenes.currentName(), "a");
    EXPECT_EQ(engine.scenes.takeVisited(), Log{"a"}) << "an unknown scene is not a visit";
    auto errors = engine.scenes.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nowhere"), std::string::npos);
}

TEST_F(SceneTest, TimersTweensAndListenersOfADestroyedSceneNeverFire) {
    int fired = 0;
    add("a", [&](LoggedScene& s) {
        engine.clock.after(
            500, [&] { ++fired; }, s.scope());
        engine.display.addFrameListener([&] { ++fired; }, s.scope());
        Rect* r = engine.display.newRect(*s.view(), 0, 0, 1, 1);
        engine.display.tweens().start(r, {.x = 5, .time = 500, .onComplete = [&] { ++fired; }},
                                      s.scope());
    });
    add("b");
    engine.scenes.setPurgeOnChange(true);
    go("a", 0);
    fired = 0;
    go("b", 0);
    engine.advance(1000);
    EXPECT_EQ(fired, 0);
}

TEST_F(SceneTest, ChangesAskedInsideACallbackWaitForTheEventToEnd) {
    add("a", [this](LoggedScene&) {
        // The request is made while create is running, so the current scene must not change under
        // it. The same afterEvent that created this scene then carries the request out.
        engine.scenes.gotoScene("b", 0);
        EXPECT_EQ(engine.scenes.currentName(), "a");
    });
    add("b");
    go("a", 0);
    EXPECT_EQ(engine.scenes.currentName(), "b");
}

TEST_F(SceneTest, AHeldChangeWaitsWithEveryChangeAfterItUntilTheHoldLifts) {
    add("a");
    add("b");
    add("c");
    add("pad");
    bool bHeld = true;
    engine.scenes.setHold([&](const std::string& scene) { return scene == "b" && bHeld; });
    go("a", 0);
    takeLog();
    engine.scenes.gotoScene("b", 0);
    engine.scenes.showOverlay("pad", 0);
    engine.scenes.gotoScene("c", 0);
    engine.advance(1000);
    EXPECT_EQ(engine.scenes.currentName(), "a");
    EXPECT_EQ(engine.scenes.overlayName(), "");
    EXPECT_EQ(takeLog(), Log{});
    bHeld = false;
    engine.advance(16);
    EXPECT_EQ(engine.scenes.currentName(), "c");
    EXPECT_EQ(engine.scenes.overlayName(), "pad");
    // In the order they were asked for.
    EXPECT_EQ(takeLog(), (Log{"b.create", "a.exit", "b.enter", "pad.create", "c.create", "b.exit",
                              "c.enter", "pad.enter"}));
}

TEST_F(SceneTest, OverlaysComeAndGoOverTheCurrentScene) {
    add("a");
    add("pad");
    go("a", 0);
    takeLog();
    engine.scenes.showOverlay("pad", 200);
    engine.afterEvent();
    EXPECT_EQ(engine.scenes.overlayName(), "pad");
    EXPECT_EQ(engine.scenes.currentName(), "a");
    engine.advance(200);
    // The log holds no exit of the scene below: an overlay does not replace it.
    EXPECT_EQ(takeLog(), (Log{"pad.create", "pad.enter"}));
    // The overlay keeps its name until the fade out is complete, then is exited and destroyed
    // although purging was never switched on.
    engine.scenes.hideOverlay(200);
    engine.afterEvent();
    engine.advance(199);
    EXPECT_EQ(engine.scenes.overlayName(), "pad");
    engine.advance(1);
    EXPECT_EQ(engine.scenes.overlayName(), "");
    EXPECT_EQ(takeLog(), (Log{"pad.exit", "pad.destroy"}));
}

} // namespace
} // namespace tov
