#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "results/screens/factories.h"
#include "results/screens/results_screen.h"
#include "results/tally/statistics_page.h"
#include "store/record_store.h"

#include <optional>

namespace tov::results {

namespace {

constexpr TimeMs kFirstPageMs = 500;
constexpr TimeMs kOkFadeMs = 500;
// Twice the fade time, so the screen stays for another 500 ms after the music is silent.
constexpr TimeMs kOkLeaveMs = 1000;
constexpr const char* kNoDuelsPortrait = "10";

// `statrankscr` and `mpstatrankscr`: pages of statistics over the stored duels, stepped
// through with Next and Prev. The single-player screen has a page per difficulty and mode,
// the online one a recent and an all page per mode.
class StatisticsScreen final : public ResultsScreen {
  public:
    StatisticsScreen(AppContext& app, bool online) : ResultsScreen(app), online_(online) {}

    nlohmann::json inspect() const override {
        nlohmann::json out = ResultsScreen::inspect();
        out["recordNumber"] = recordNumber_;
        out["gameMode"] = gameMode();
        out["records"] = page_.records;
        out["totalscore"] = page_.totalscore;
        out["rankNum"] = page_.rankNum;
        out["medalset"] = page_.medal;
        out["victories"] = page_.victories;
        out["defeats"] = page_.defeats;
        out["mostplayed"] = page_.mostplayed;
        if (online_) {
            out["timeCapMM"] = timeCapMM_;
            out["timeCapDL"] = timeCapDL_;
        }
        return out;
    }

  protected:
    void build() override {
        discardOthers();
        store_.emplace(app().records.open());
        nextSound_ = loadSound(assets::sounds::uiCardSel());
        prevSound_ = loadSound(assets::sounds::uiCardDesel());
        buttonSound_ = loadSound(assets::sounds::uiMenuSel());
        playMusic(loadSound(assets::sounds::tavernBookLoop()));
        turnState = true;
        if (online_) {
            timeCapMM_ = store_->onlineRecentBound("Matchmaking");
            timeCapDL_ = store_->onlineRecentBound("Direct Link");
        }
        page_ = computePage();

        display()
            .newImage(root(),
                      online_ ? assets::onlineStatsBackground() : assets::singleStatsBackground(),
                      kStageW / 2, kStageH / 2)
            ->name = "background";
        portrait_ = newSprite(assets::endingFigures(), 90, 80, "mostplayed");
        portrait_->xScale = -1;
        modeLabel_ = newSprite(assets::modeLabels(), 185, 92, "modeLabel");
        victories_ = addNumber(assets::smallDigits(assets::DigitColour::Blue), DigitSize::Small,
                               185, 140, "victories");
        defeats_ = addNumber(assets::smallDigits(assets::DigitColour::Red), DigitSize::Small, 185,
                             180, "defeats");
        total_ = addNumber(assets::largeDigits(), DigitSize::Large, 130, 250, "totalscore");
        caption_ = newSprite(online_ ? assets::windowCaptions() : assets::difficultyCaptions(), 350,
                             100, "caption");
        rank_ = newSprite(assets::rankNumbers(), 395, 140, "rankNum");
        medal_ =
            newSprite(online_ ? assets::onlineStatMedals() : assets::medals(), 350, 208, "medal");

        prevButton_ = addLongButton(100, 295, "PrevStart", "prevButton", [this] { turnPage(-1); });
        shareButton_ = addLongButton(240, 295, "ShareStart", "shareButton", [this] {
            sharePhoto({shareButton_,
                        {prevButton_, shareButton_, nextButton_},
                        buttonSound_,
                        shareMessage(online_ ? "2 Player records" : "1 Player records")});
        });
        nextButton_ = addLongButton(380, 295, "NextStart", "nextButton", [this] { turnPage(1); });
        addOkZone([this] { ok(); });
        bindKey("left", prevButton_->name);
        bindKey("right", nextButton_->name);
        addWatermark();

        // Until the first page shows: its labels, no duels counted, no average.
        showLabels();
        showAverage(false, false);
        after(kFirstPageMs, [this] { showPage(); });
    }

    // Closes the store with the screen; computePage() dereferences it unchecked and must not run
    // afterwards.
    void leaving() override { store_.reset(); }

  private:
    int pageCount() const {
        return static_cast<int>(online_ ? kOnlinePages.size() : kSinglePlayerPages.size());
    }
    // recordNumber_ counts from 1 and the table from 0, hence the subtraction; page 1 is entry 0.
    // turnPage() keeps the number within range, and nothing here checks it.
    const SinglePlayerPage& singlePage() const {
        return kSinglePlayerPages[static_cast<size_t>(recordNumber_ - 1)];
    }
    const OnlinePage& onlinePage() const {
        return kOnlinePages[static_cast<size_t>(recordNumber_ - 1)];
    }
    std::string gameMode() const { return online_ ? onlinePage().gameMode : singlePage().gameMode; }

    // Works on the current recordNumber_, so change that first.
    PageValues computePage() {
        if (!online_)
            return singlePlayerPageValues(*store_, singlePage());
        // Each online mode has its own bound; a mode other than "Matchmaking" takes the Direct
        // Link one.
        const std::string& timeCap = gameMode() == "Matchmaking" ? timeCapMM_ : timeCapDL_;
        return onlinePageValues(*store_, onlinePage(), timeCap);
    }

    Sprite* newSprite(const Asset& sheet, double x, double y, const std::string& name) {
        Sprite* s = display().newSprite(root(), sheet, x, y);
        s->name = name;
        return s;
    }

    void showLabels() {
        // The label sheet's sequences carry the same names as the game modes, so a new mode needs
        // a sequence of that name.
        modeLabel_->setSequence(gameMode());
        // Online, the caption tells the all page (\"2\") from the recent one (\"1\"); in
        // single-player it is the difficulty number.
        caption_->setSequence(online_ ? (onlinePage().lifetimeAvg ? "2" : "1")
                                      : std::to_string(singlePage().difficulty));
    }

    void showAverage(bool average, bool portrait) {
        total_.setVisible(average);
        for (Sprite* s : {rank_, medal_})
            s->visible = average;
        portrait_->visible = portrait;
    }

    void showPage() {
        showLabels();
        victories_.show(page_.victories);
        defeats_.show(page_.defeats);
        const bool any = page_.records > 0;
        if (any) {
            total_.show(page_.shownTotal);
            rank_->setSequence(std::to_string(page_.rankNum));
            medal_->setSequence(std::to_string(page_.medal));
        }
        // A favourite that is no character (a damaged file) has no portrait to show.
        const bool portrait = any && page_.mostplayed != 0;
        portrait_->setSequence(portrait ? std::to_string(page_.mostplayed) : kNoDuelsPortrait);
        portrait_->play();
        showAverage(any, portrait);
    }

    void turnPage(int step) {
        if (!turnState)
            return;
        turnState = false;
        Sprite* button = step > 0 ? nextButton_ : prevButton_;
        button->setSequence(step > 0 ? "NextPress" : "PrevPress");
        button->play();
        playSound(step > 0 ? nextSound_ : prevSound_);
        recordNumber_ = (recordNumber_ - 1 + step + pageCount()) % pageCount() + 1;
        page_ = computePage();
        showPage();
        turnState = true;
    }

    // The online screen takes OK once; the single-player one at any time, even mid-capture.
    void ok() {
        if (online_) {
            if (!turnState)
                return;
            turnState = false;
        }
        audio().fadeOut(1, kOkFadeMs);
        playSound(buttonSound_);
        after(kOkLeaveMs, [this] { goTo(scenes::kTitle); });
    }

    const bool online_;
    // Optional because it is created in build() and released in leaving(), not with the screen
    // object.
    std::optional<store::RecordStore> store_;
    std::string timeCapMM_ = "0", timeCapDL_ = "0";
    // Starts at 1; inspect() reports it in this form.
    int recordNumber_ = 1;
    PageValues page_;
    // Separate from the base class's buttonSound, which stays 0 here because this screen does not
    // call loadTallySounds().
    SoundId nextSound_ = 0, prevSound_ = 0, buttonSound_ = 0;
    Sprite* portrait_ = nullptr;
    Sprite* modeLabel_ = nullptr;
    NumberSprites victories_, defeats_, total_;
    Sprite* caption_ = nullptr;
    Sprite* rank_ = nullptr;
    Sprite* medal_ = nullptr;
    Sprite* prevButton_ = nullptr;
    Sprite* shareButton_ = nullptr;
    Sprite* nextButton_ = nullptr;
};

} // namespace

std::unique_ptr<Scene> makeStatisticsScreen(AppContext& app, bool online) {
    return std::make_unique<StatisticsScreen>(app, online);
}

} // namespace tov::results
