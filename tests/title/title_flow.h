#pragma once

#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tov::test {

// Moments of the title, counted from the end of skipLogo (the title was built 250 ms before).
inline constexpr long long kBuiltBeforeSkip = 250;
inline constexpr long long kMainPageShown = 5000 + 500 + 500 - kBuiltBeforeSkip;
// A taken entry: four clearing steps, 1 ms, then the next page's header fades in.
inline constexpr long long kClearing = 200 + 200 + 200 + 1200;
inline constexpr long long kNextPageShown = kClearing + 1 + 1000;
// Leaving: the clearing, then the black cover fades in before the scene change.
inline constexpr long long kLeft = kClearing + 750;
inline constexpr long long kBackToMainShown = 1000 + 1000;

// The scenes the title leads to, replaced by screens that only arrive, so the title's own
// behaviour is what these tests see.
inline const std::vector<std::string> kTitleTargets{"smcharselect", "charselect", "statrankscr",
                                                    "mpstatrankscr", "mpcharselect"};

class Arrival : public Screen {
  public:
    using Screen::Screen;

  protected:
    void build() override { discardOthers(); }
};

inline void standInForTargets(TestGame& g) {
    for (const auto& name : kTitleTargets)
        g.game().registerScene(name, [](AppContext& a) { return std::make_unique<Arrival>(a); });
}

// Leaves the title for another screen and comes back, so the title is built anew.
inline void revisitTitle(TestGame& g) {
    g.game().registerScene("elsewhere", [](AppContext& a) { return std::make_unique<Arrival>(a); });
    g.engine().scenes.gotoScene("elsewhere", 250);
    g.advance(300);
    g.engine().scenes.gotoScene("titlescreen", 250);
    g.advance(300);
}

inline std::string sequenceOf(TestGame& g, const std::string& object) {
    auto o = g.object(object);
    return o.is_null() ? "<none>" : o.value("sequence", "");
}

inline double alphaOf(TestGame& g, const std::string& object) {
    auto o = g.object(object);
    return o.is_null() ? -1 : o.value("alpha", -1.0);
}

// Taps the named entries one page after the other, waiting for each next page.
inline void takeEntries(TestGame& g, const std::vector<std::string>& labels) {
    for (const auto& label : labels) {
        ASSERT_TRUE(g.tapObject(label)) << "no entry " << label << " on the page";
        g.advance(kNextPageShown);
    }
}

} // namespace tov::test
