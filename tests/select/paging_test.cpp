#include "tests/select/select_fixture.h"

#include <set>

namespace tov::test {
namespace {

std::string characterPicture(int n) {
    return "cooked/characterselect/" + std::to_string(n) + ".png";
}
std::vector<std::string> characterPictures(std::vector<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers)
        out.push_back(characterPicture(n));
    return out;
}

struct PagingCase {
    const char* label;
    std::string scene;
    nlohmann::json fields;
    std::string zonePrefix;            // "" for the character selects, "SS" for the stage select
    std::vector<std::string> pictures; // page 1 to N
};

const PagingCase kPagingCases[] = {
    {"single battle, 5 locked",
     "charselect",
     {{"gamemode", "Single Battle"}, {"wonthegame", false}},
     "",
     characterPictures({1, 2, 3, 4, 10, 6, 7, 8, 9})},
    {"single battle, 5 won",
     "charselect",
     {{"gamemode", "Single Battle"}, {"wonthegame", true}},
     "",
     characterPictures({1, 2, 3, 4, 5, 6, 7, 8, 9})},
    {"online, 5 locked",
     "mpcharselect",
     {{"gamemode", "Matchmaking"}, {"wonthegame", false}},
     "",
     characterPictures({1, 2, 3, 4, 10, 6, 7, 8, 9})},
    {"story, no page for 5 even after winning",
     "smcharselect",
     {{"gamemode", "Story"}, {"difficulty", 2}, {"wonthegame", true}},
     "",
     characterPictures({1, 2, 3, 4, 6, 7, 8, 9})},
    {"stage select",
     "stageselect",
     {{"gamemode", "Single Battle"}},
     "SS",
     {"cooked/stageselect/1.png", "cooked/stageselect/2.png", "cooked/stageselect/3.png",
      "cooked/stageselect/4.png", "cooked/stageselect/5.png", "cooked/stageselect/6.png"}},
};

TEST_F(SelectTest, PagesInOrderWrappingBothWays) {
    for (const auto& c : kPagingCases) {
        SCOPED_TRACE(c.label);
        const int n = static_cast<int>(c.pictures.size());
        enter(game, c.scene, c.fields, {n}); // the last page first: the first step wraps
        EXPECT_EQ(shownPage(game).number, n);
        EXPECT_EQ(shownPage(game).image, c.pictures.back());

        std::vector<std::string> forward;
        for (int i = 0; i < n; ++i) {
            tapZone(game, c.zonePrefix + "forwardHitZone");
            forward.push_back(shownPage(game).image);
        }
        EXPECT_EQ(forward, c.pictures);
        EXPECT_EQ(shownPage(game).number, n);

        std::vector<std::string> backward;
        for (int i = 0; i < n; ++i) {
            tapZone(game, c.zonePrefix + "backHitZone");
            backward.push_back(shownPage(game).image);
        }
        // From page N back through N-1 .. 1, then round to N.
        std::vector<std::string> expected(c.pictures.rbegin() + 1, c.pictures.rend());
        expected.push_back(c.pictures.back());
        EXPECT_EQ(backward, expected);

        std::vector<std::string> sounds(n, "ui-menufwd.wav");
        sounds.insert(sounds.end(), n, "ui-menuback.wav");
        EXPECT_EQ(soundsSince(game), sounds);
        EXPECT_EQ(game.inspect()["turnState"], "on");
    }
}

TEST_F(SelectTest, TheFirstPageOfACharacterSelectIsNeverFive) {
    struct Case {
        std::string scene;
        bool won;
    };
    for (const Case& c : {Case{"charselect", false}, Case{"charselect", true},
                          Case{"mpcharselect", false}, Case{"mpcharselect", true}}) {
        SCOPED_TRACE(c.scene + (c.won ? " won" : " locked"));
        enter(game, c.scene, {{"wonthegame", c.won}}, {5, 5, 7});
        EXPECT_EQ(shownPage(game).number, 7);
        EXPECT_EQ(game.engine().random.queued(), 0u);

        std::set<int> firsts;
        for (int i = 0; i < 150; ++i) {
            enter(game, c.scene, {{"wonthegame", c.won}});
            firsts.insert(shownPage(game).number);
        }
        EXPECT_EQ(firsts, (std::set<int>{1, 2, 3, 4, 6, 7, 8, 9}));
    }
}

TEST_F(SelectTest, TheStoryAndStageSelectsMayStartOnAnyPage) {
    struct Case {
        std::string scene;
        int pages;
    };
    for (const Case& c : {Case{"smcharselect", 8}, Case{"stageselect", 6}}) {
        SCOPED_TRACE(c.scene);
        enter(game, c.scene, {{"difficulty", 3}}, {5});
        EXPECT_EQ(shownPage(game).number, 5);

        std::set<int> firsts, all;
        for (int i = 0; i < 150; ++i) {
            enter(game, c.scene, {{"difficulty", 3}});
            firsts.insert(shownPage(game).number);
        }
        for (int p = 1; p <= c.pages; ++p)
            all.insert(p);
        EXPECT_EQ(firsts, all);
    }
}

} // namespace
} // namespace tov::test
