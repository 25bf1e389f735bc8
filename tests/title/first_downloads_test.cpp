// The browser downloads the logo's files first and the title's next, and lets those screens run
// before the rest has come: the logo and the title, through every menu page, the music toggle
// and the quit alert, use exactly those files.

#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "tests/title/title_flow.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tov::test {
namespace {

std::set<std::string> pathsOf(const std::vector<const Asset*>& files) {
    std::set<std::string> paths;
    for (const Asset* a : files)
        paths.insert(a->path);
    return paths;
}

class Onlooker {
  public:
    explicit Onlooker(TestGame& g) : g_(g) {}

    // Advances, noting every picture on the stage after each step and every sound loaded.
    void watch(long long ms) {
        for (long long t = 0; t < ms; t += kStepMs) {
            g_.advance(kStepMs);
            for (const auto& o : g_.driver().objects())
                for (const char* key : {"sheet", "image"})
                    if (o.contains(key))
                        used_.insert(o[key].get<std::string>());
        }
        const auto& sounds = g_.engine().assets.admitted();
        used_.insert(sounds.begin(), sounds.end());
    }
    void tapAndWatch(const std::string& object, long long ms) {
        ASSERT_TRUE(g_.tapObject(object)) << "no " << object;
        watch(ms);
    }
    const std::set<std::string>& used() const { return used_; }

  private:
    static constexpr long long kStepMs = 50;
    TestGame& g_;
    std::set<std::string> used_;
};

TEST(FirstDownloads, TheLogoAndTheTitleUseExactlyTheirOwnFiles) {
    TestGame g;
    Onlooker look(g);
    std::set<std::string> logo = pathsOf(assets::logoScreen());
    // The window's icon goes with the logo: the window loads it when it opens.
    ASSERT_EQ(logo.erase(assets::windowIcon().path), 1u);
    std::set<std::string> beforeTheTitle;
    for (long long waited = 0;; waited += 50) {
        ASSERT_LT(waited, 10000) << "the logo did not lead to the title";
        look.watch(50);
        if (g.scene() == scenes::kTitle)
            break;
        beforeTheTitle = look.used();
    }
    EXPECT_EQ(beforeTheTitle, logo) << "the logo's files";

    look.watch(kMainPageShown + kBuiltBeforeSkip);
    for (const char* page : {"1player", "singlebattle"})
        look.tapAndWatch(page, kNextPageShown);
    look.tapAndWatch("dbuttonObject", kBackToMainShown);
    for (const char* page : {"2players", "directlink"})
        look.tapAndWatch(page, kNextPageShown);
    look.tapAndWatch("dbuttonObject", kBackToMainShown);
    look.tapAndWatch("howtoplay", kNextPageShown);
    look.tapAndWatch("musicToggle", 1000);
    g.driver().key("back", true);
    g.driver().key("back", false);
    look.watch(1000);
    ASSERT_EQ(g.engine().device.alerts().size(), 1u);
    ASSERT_TRUE(g.engine().device.chooseAlertButton("Cancel"));
    look.watch(1000);
    EXPECT_EQ(g.scene(), scenes::kTitle);

    std::set<std::string> first = logo;
    first.merge(pathsOf(assets::titleScreen()));
    EXPECT_EQ(look.used(), first) << "the logo's and the title's files";
}

} // namespace
} // namespace tov::test
