// The frames the headless backend presents (composed only when something changed, covered
// layers left out, opaque pictures copied without blending) against a reference rendering of
// the same moment (every layer drawn and blended by a fresh renderer, as screenshots are),
// pixel for pixel, over a single battle from the title back to the title.

#include "app/scene_names.h"
#include "engine/backend/sdl/sdl_graphics.h"
#include "tests/support/harness.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tov::test {
namespace {

constexpr TimeMs kFrameMs = 16;
constexpr int kCompareEvery = 97; // frames; prime, so the samples fall at varied moments
constexpr long long kMaxFrames = 40000;

class FrameChecker {
  public:
    explicit FrameChecker(TestGame& game)
        : game_(game), graphics_(dynamic_cast<SdlGraphics*>(game.engine().graphics())) {}

    bool ready() const { return graphics_ && graphics_->target(); }

    // One frame presented the way the game presents it; every so often and at each new scene,
    // compared with the reference.
    void frame() {
        game_.engine().frame(kFrameMs, true);
        ++frames_;
        if (!graphics_->drewLastFrame())
            ++skipped_[game_.scene()];
        const bool newScene = game_.scene() != lastScene_;
        lastScene_ = game_.scene();
        if (newScene || frames_ % kCompareEvery == 0)
            compare();
    }

    // Frames until the current scene is `scene`, faded in and open to taps.
    void waitOpen(const std::string& scene) {
        TimeMs since = -1;
        for (long long n = 0; n < kMaxFrames; ++n) {
            if (game_.scene() == scene && since < 0)
                since = game_.engine().clock.now();
            if (game_.scene() != scene)
                since = -1;
            if (since >= 0 && game_.engine().clock.now() - since >= kSceneFade &&
                game_.inspect().value("turnState", "") == "on")
                return;
            frame();
        }
        ADD_FAILURE() << scene << " never opened (on " << game_.scene() << ")";
    }

    void tapWhenOpen(const std::string& scene, const std::string& object) {
        waitOpen(scene);
        EXPECT_TRUE(game_.tapObject(object)) << object << " on " << scene;
    }

    // Picks the first three cards of each hand and plays them until the duel ends.
    void playDuel() {
        waitOpen(scenes::kSinglePlayerDuel);
        for (long long n = 0; n < kMaxFrames && game_.scene() == scenes::kSinglePlayerDuel; ++n) {
            const auto state = game_.inspect();
            if (state.value("phase", "") == "playerTurn" && state.value("turnState", "") == "on" &&
                state["picks"].value("selections", -1) == 0)
                for (const char* control : {"card1", "card2", "card3", "doneHitZone"})
                    game_.tapObject(control);
            frame();
        }
    }

    int compared() const { return compared_; }
    const std::set<std::string>& scenesCompared() const { return scenesCompared_; }
    const std::map<std::string, int>& skipped() const { return skipped_; }

  private:
    void compare() {
        const auto file = (game_.tempDir() / "reference.png").string();
        ASSERT_TRUE(graphics_->capture(game_.engine().display, nullptr, file));
        SDL_Surface* reference = IMG_Load(file.c_str());
        ASSERT_NE(reference, nullptr) << IMG_GetError();
        SDL_Surface* want = SDL_ConvertSurfaceFormat(reference, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(reference);
        const SDL_Surface* got = graphics_->target();
        ASSERT_EQ(got->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
        ASSERT_EQ(want->w, got->w);
        ASSERT_EQ(want->h, got->h);
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < got->h; ++y) {
            const auto* a = static_cast<const Uint32*>(got->pixels) + y * got->pitch / 4;
            const auto* b = static_cast<const Uint32*>(want->pixels) + y * want->pitch / 4;
            for (int x = 0; x < got->w; ++x)
                // The alpha of the stage's own pixels is never shown; the colours are.
                if ((a[x] & 0x00ffffffu) != (b[x] & 0x00ffffffu) && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        }
        SDL_FreeSurface(want);
        EXPECT_EQ(differing, 0) << "frame " << frames_ << " on " << game_.scene()
                                << " differs first at (" << firstX << ", " << firstY << ")";
        ++compared_;
        scenesCompared_.insert(game_.scene());
    }

    TestGame& game_;
    SdlGraphics* graphics_;
    long long frames_ = 0;
    int compared_ = 0;
    std::string lastScene_;
    std::set<std::string> scenesCompared_;
    std::map<std::string, int> skipped_;
};

TEST(DrawnFrames, MatchTheReferenceRenderingOverASingleBattle) {
    TestGame game(TestGame::Options{.seed = 7});
    FrameChecker check(game);
    ASSERT_TRUE(check.ready()) << "the headless game draws with SDL's software renderer";

    check.tapWhenOpen(scenes::kTitle, "1player");
    check.tapWhenOpen(scenes::kTitle, "singlebattle");
    check.tapWhenOpen(scenes::kTitle, "initiate");
    check.tapWhenOpen(scenes::kCharSelect, "okHitZone");
    check.tapWhenOpen(scenes::kStageSelect, "SSokHitZone");
    check.playDuel();
    check.tapWhenOpen(scenes::kSinglePlayerResults, "okHitZone");
    check.waitOpen(scenes::kTitle);

    EXPECT_GE(check.compared(), 20);
    for (const char* scene :
         {scenes::kTitle, scenes::kCharSelect, scenes::kStageSelect, scenes::kLoading,
          scenes::kSinglePlayerDuel, scenes::kSinglePlayerResults}) {
        EXPECT_TRUE(check.scenesCompared().count(scene)) << scene << " was never compared";
        // Still moments are not drawn again, so a skipped frame must show what it skipped.
        EXPECT_GT(check.skipped().count(scene) ? check.skipped().at(scene) : 0, 0)
            << "no frame of " << scene << " was skipped";
    }
}

} // namespace
} // namespace tov::test
