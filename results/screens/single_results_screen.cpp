#include "app/scene_names.h"
#include "results/screens/factories.h"

#include "app/catalogue/catalogue.h"
#include "results/screens/results_screen.h"
#include "results/tally/count_up.h"
#include "results/tally/ranking.h"

namespace tov::results {

namespace {

constexpr int kLastStoryStage = 7; // `stage` after the sixth stage has been won
// Used both for the fade and for the delay before the next scene, so the scene changes when the
// fade ends.
constexpr TimeMs kOkFadeMs = 1000;

// `sprankscr`: the four scores of a single-player duel (a story's averaged over the stages won)
// counted up, then the difficulty caption, the rank and the medal revealed one after another.
class SingleResultsScreen final : public ResultsScreen {
  public:
    using ResultsScreen::ResultsScreen;

    nlohmann::json inspect() const override {
        nlohmann::json out = ResultsScreen::inspect();
        out["totalscore"] = scores_.total;
        out["rankNum"] = rankNum_;
        out["diffset"] = diffset_;
        out["medalset"] = medalset_;
        return out;
    }

  protected:
    void build() override {
        discardOthers();
        loadTallySounds();

        gamemode_ = field::gameMode.read(cache());
        const bool story = gamemode_ == field::GameMode::Story;
        const int stage = field::stage.read(cache());
        const bool storyWon = story && stage == kLastStoryStage;
        diffset_ = field::singlePlayerDifficulty.read(cache());

        for (size_t i = 0; i < field::kScores.size(); ++i) {
            scores_.values[i] = story ? storyAverage(cachedScore(field::kStoryTotals[i]), stage)
                                      : cachedScore(field::kScores[i]);
        }
        const Asset& background = !story     ? assets::singleBattleResultsBackground()
                                  : storyWon ? assets::storyFinalResultsBackground()
                                             : assets::storyProgressResultsBackground();
        display().newImage(root(), background, kStageW / 2, kStageH / 2)->name = "background";

        addScoreColumn(scores_, {{{130, 78}, {76, 101}, {182, 101}, {130, 128}}}, {130, 250}, "");
        rankNum_ = rankBand(scores_.total);
        medalset_ = singlePlayerMedal(diffset_, rankNum_);

        caption_ = hiddenSprite(assets::difficultyCaptions(), 350, 0, std::to_string(diffset_),
                                "diffCaption");
        rank_ = hiddenSprite(assets::rankNumbers(), 430, 140, std::to_string(rankNum_), "rankNum");
        medal_ = hiddenSprite(assets::medals(), 350, 250, std::to_string(medalset_), "medal");

        Sprite* share = addLongButton(240, 295, "ShareStart", "shareButton", [this] {
            sharePhoto(
                {shareButton_,
                 {shareButton_},
                 buttonSound,
                 shareMessage("1 Player " + std::string(field::text(gamemode_)) + " score")});
        });
        share->visible = !story || storyWon;
        shareButton_ = share;
        addOkZone([this, next = nextScene(story, storyWon)] { ok(next); });
        addWatermark();

        countUp(scores_, {countSound, {}, [this] { reveal(); }});
    }

  private:
    static const char* nextScene(bool story, bool storyWon) {
        if (!story)
            return scenes::kTitle;
        return storyWon ? scenes::kStoryEnding : scenes::kLoading;
    }

    Sprite* hiddenSprite(const Asset& sheet, double x, double y, const std::string& sequence,
                         const std::string& name) {
        Sprite* s = display().newSprite(root(), sheet, x, y);
        s->name = name;
        s->setSequence(sequence);
        s->visible = false;
        return s;
    }

    // Caption, rank and medal, each arriving with its sound when the one before has arrived.
    void reveal() {
        playSound(revealSound);
        slideIn(caption_, 350, 100, [this] {
            playSound(revealSound);
            slideIn(rank_, 395, 140, [this] {
                playSound(revealSound);
                slideIn(medal_, 350, 208, [this] { turnState = true; });
            });
        });
    }

    void ok(const std::string& next) {
        playSound(buttonSound);
        if (!turnState)
            return;
        turnState = false;
        audio().fadeOut(0, kOkFadeMs);
        after(kOkFadeMs, [this, next] { goTo(next); });
    }

    field::GameMode gamemode_ = field::GameMode::None;
    int diffset_ = 3;
    int rankNum_ = 0;
    int medalset_ = 0;
    ScoreColumn scores_;
    Sprite* caption_ = nullptr;
    Sprite* rank_ = nullptr;
    Sprite* medal_ = nullptr;
    Sprite* shareButton_ = nullptr;
};

} // namespace

std::unique_ptr<Scene> makeSingleResultsScreen(AppContext& app) {
    return std::make_unique<SingleResultsScreen>(app);
}

} // namespace tov::results
