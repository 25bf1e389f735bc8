#pragma once

#include "app/cache_fields.h"
#include "app/screen.h"
#include "results/screens/number_sprites.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tov::results {

// What the result and statistics screens share: the long buttons, the OK zone, the watermark,
// the count-up, the slide-in reveal and the photo share.
class ResultsScreen : public Screen {
  public:
    using Screen::Screen;
    nlohmann::json inspect() const override;

  protected:
    // The result screens' sounds and their music, started on channel 1.
    void loadTallySounds();
    SoundId countSound = 0;  // one count step
    SoundId revealSound = 0; // one reveal
    SoundId buttonSound = 0; // OK and Share

    // A sprite of the long-button sheet showing `startSequence`, tapped through `onTap`.
    Sprite* addLongButton(double x, double y, const char* startSequence, const std::string& name,
                          std::function<void()> onTap);
    // The invisible 80 x 60 OK zone at the top right, over the painted OK.
    void addOkZone(std::function<void()> onTap);
    // The watermark, hidden until a capture.
    void addWatermark();
    NumberSprites addNumber(const Asset& digits, DigitSize size, double x, double y,
                            const std::string& name);
    // A score of the cache, 0 in place of one below 0 (a peer's may be anything).
    std::int64_t cachedScore(const field::WholeField& score);

    // A duel's four scores and their total, each on its number display.
    struct ScoreColumn {
        std::array<std::int64_t, 4> values{}; // in the order of field::kScores
        std::int64_t total = 0;
        std::array<NumberSprites, 4> displays;
        NumberSprites totalDisplay;
    };
    struct Anchor {
        double x, y;
    };
    // Sets `column`'s total from its values and builds its displays, all showing 0: the
    // scores in their colours (combat red, spell yellow, combo blue, technique green) at
    // `anchors`, named `prefix` + the own score's field, the total in large digits at `totalAt`.
    void addScoreColumn(ScoreColumn& column, const std::array<Anchor, 4>& anchors, Anchor totalAt,
                        const std::string& prefix);

    // The column's tally: 2000 ms from now, each score and then the total in four steps.
    // Every step plays `stepSound` (none when 0); `beforeFinal` runs just before the total's
    // last step and `done` right after it.
    struct CountUpCues {
        SoundId stepSound = 0;
        std::function<void()> beforeFinal;
        std::function<void()> done;
    };
    void countUp(ScoreColumn& column, CountUpCues cues);

    // Moves `node` to (x, y) while fading it in from transparent: 500 ms, exponential ease-out.
    void slideIn(Node* node, double x, double y, std::function<void()> done);

    // The photo share: gated by `turnState`, which it closes at once and opens again 1300 ms
    // later, when it logs in to post the capture taken at 800 ms (or, when that capture
    // failed, shows the failure alert).
    struct PhotoShare {
        Sprite* button;
        std::vector<Node*> hidden; // the controls left out of the picture
        SoundId sound;
        std::string message;
    };
    void sharePhoto(const PhotoShare& share);
    // The text posted with a capture: what it shows, and the game it comes from.
    static std::string shareMessage(const std::string& what);

  private:
    struct CountUpSlot {
        NumberSprites* display;
        std::int64_t value;
    };
    void countUpStep(std::shared_ptr<const std::vector<CountUpSlot>> slots,
                     std::shared_ptr<const CountUpCues> cues, int slot, int step);
    // Writes the picture to post; false when it was not written whole.
    bool capture();

    Image* waterMark_ = nullptr;
    bool captured_ = false; // the latest share's picture is in the temporary folder
};

} // namespace tov::results
