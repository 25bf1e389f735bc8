#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "results/screens/factories.h"
#include "results/screens/results_screen.h"
#include "results/tally/ranking.h"

namespace tov::results {

namespace {

constexpr TimeMs kOpponentSideDelayMs = 200;
constexpr TimeMs kOkFadeMs = 1000;
constexpr TimeMs kOkLeaveMs = 1700;

// One half of the screen: where its pieces stand and which cache fields feed it.
struct SideLayout {
    bool own;          // this device's player: mirrored portrait, audible count-up
    const char* owner; // prefix of the side's object names
    const field::WholeField* character;
    const field::ScoreFields* scores;
    double portraitX;
    double scoresX;
    double totalX;
    double medalFromX, medalToX;
    int (*medalFor)(int rank);
};
constexpr SideLayout kPlayerSide{
    true, "player", &field::playerCharacter, &field::kScores, 100, 175, 130,
    0,    60,       onlinePlayerMedal};
constexpr SideLayout kOpponentSide{
    false, "enemy", &field::enemyChoice, &field::kOpponentScores, 380, 305, 350,
    480,   420,     onlineOpponentMedal};
constexpr double kPortraitY = 168, kTotalY = 250, kMedalY = 100;
constexpr std::array<double, 4> kScoreRows{138, 160, 182, 204};

// `mprankscr`: both players' scores of a networked duel counted up side by side, each side
// with its total and medal; the banner and the portraits tell who won.
class OnlineResultsScreen final : public ResultsScreen {
  public:
    using ResultsScreen::ResultsScreen;

    nlohmann::json inspect() const override {
        nlohmann::json out = ResultsScreen::inspect();
        out["playerTotal"] = sides_[0].scores.total;
        out["enemyTotal"] = sides_[1].scores.total;
        return out;
    }

  protected:
    void build() override {
        discardOthers();
        loadTallySounds();

        victory_ = field::onlineOutcome.read(cache()) == field::Outcome::Victory;
        display()
            .newImage(root(), assets::onlineResultsBackground(), kStageW / 2, kStageH / 2)
            ->name = "background";
        Sprite* outcome = display().newSprite(root(), assets::outcomeBanner(), 240, 95);
        outcome->name = "outcomeObj";
        outcome->setSequence(victory_ ? "V" : "D");

        buildSide(sides_[0], kPlayerSide, victory_, [] {});

        shareButton_ = addLongButton(240, 295, "ShareStart", "shareButton", [this] {
            sharePhoto(
                {shareButton_,
                 {shareButton_},
                 buttonSound,
                 shareMessage("2 Player " +
                              std::string(field::text(field::gameMode.read(cache()))) + " score")});
        });
        addWatermark();
        addOkZone([this] { ok(); });

        after(kOpponentSideDelayMs, [this] {
            buildSide(sides_[1], kOpponentSide, !victory_, [this] { turnState = true; });
        });
    }

  private:
    struct Side {
        ScoreColumn scores;
        Sprite* medal = nullptr;
    };

    // `playerSide` / `enemySide`: the portrait, the four scores, the total and the medal of one
    // player, with the side's count-up; `arrived` runs when its medal is in place.
    void buildSide(Side& side, const SideLayout& layout, bool won, std::function<void()> arrived) {
        const int character = layout.character->read(cache());
        const std::string owner = layout.owner;
        Sprite* portrait = display().newSprite(
            root(), layout.own ? assets::figure(character) : assets::opponentFigure(character),
            layout.portraitX, kPortraitY);
        portrait->name = owner + ".portrait";
        portrait->xScale = layout.own ? -1 : 1;
        portrait->setSequence(won ? "idle" : "defeat");
        if (won)
            portrait->play();

        for (size_t i = 0; i < layout.scores->size(); ++i)
            side.scores.values[i] = cachedScore((*layout.scores)[i]);
        addScoreColumn(side.scores,
                       {{{layout.scoresX, kScoreRows[0]},
                         {layout.scoresX, kScoreRows[1]},
                         {layout.scoresX, kScoreRows[2]},
                         {layout.scoresX, kScoreRows[3]}}},
                       {layout.totalX, kTotalY}, owner + ".");

        side.medal = display().newSprite(root(), assets::medals(), layout.medalFromX, kMedalY);
        side.medal->name = owner + ".medal";
        side.medal->setSequence(std::to_string(layout.medalFor(rankBand(side.scores.total))));
        side.medal->visible = false;

        Sprite* medal = side.medal;
        const double medalToX = layout.medalToX;
        countUp(side.scores, {layout.own ? countSound : 0, [this] { playSound(revealSound); },
                              [this, medal, medalToX, arrived = std::move(arrived)] {
                                  slideIn(medal, medalToX, kMedalY, arrived);
                              }});
    }

    void ok() {
        // The scene change is under way: a second OK or a share would only be cut short.
        if (!turnState)
            return;
        turnState = false;
        audio().fadeOut(1, kOkFadeMs);
        playSound(buttonSound);
        after(kOkLeaveMs, [this] { goTo(scenes::kTitle); });
    }

    bool victory_ = false;
    std::array<Side, 2> sides_;
    Sprite* shareButton_ = nullptr;
};

} // namespace

std::unique_ptr<Scene> makeOnlineResultsScreen(AppContext& app) {
    return std::make_unique<OnlineResultsScreen>(app);
}

} // namespace tov::results
