/*
 * Brings a headless game to a story screen and reads its objects and journal for the tests. SetUp
 * registers bare screens for scene names the game does not know, then skips the logo; open() goes
 * to the wanted screen.
 */
#include "tests/story/story_fixture.h"

#include "app/screen.h"

namespace tov::test {

namespace {
class StandIn : public Screen {
  public:
    using Screen::Screen;

  protected:
    void build() override { discardOthers(); }
};
} // namespace

void StoryScreenTest::SetUp() {
    standIn({"loadscr", "spgamescreen", "titlescreen", "tovcredits"});
    game.skipLogo();
}

void StoryScreenTest::standIn(std::initializer_list<const char*> scenes) {
    // A scene the game already knows keeps its own screen. This runs before skipLogo(), because
    // going to an unknown scene counts as a game error.
    for (const char* name : scenes)
        if (!game.engine().scenes.known(name))
            game.game().registerScene(name,
                                      [](AppContext& a) { return std::make_unique<StandIn>(a); });
}

void StoryScreenTest::open(const std::string& scene) {
    game.audio(); // the journal starts with the screen's build
    nlohmann::json answer = game.command("goto " + scene);
    ASSERT_EQ(answer.value("scene", ""), scene) << answer.dump();
}

double StoryScreenTest::alpha(const std::string& name) const {
    nlohmann::json o = game.object(name);
    EXPECT_FALSE(o.is_null()) << "no visible object " << name;
    // -1 lies outside the range of an alpha, so a check against a real value fails too. It equals
    // kMidFade, but expectMidFade() asks for more than 0 and so rejects it.
    return o.is_null() ? -1 : o["alpha"].get<double>();
}

void StoryScreenTest::expectMidFade(const std::string& name) const {
    double a = alpha(name);
    EXPECT_GT(a, 0) << name;
    EXPECT_LT(a, 1) << name;
}

void StoryScreenTest::expectAlpha(const std::string& name, double expected) const {
    if (expected == kMidFade)
        expectMidFade(name);
    else
        EXPECT_DOUBLE_EQ(alpha(name), expected) << name;
}

void StoryScreenTest::expectLeavesAfter(long long ms, const std::string& from,
                                        const std::string& to) {
    // Needs ms of at least 1; with 1, the first step advances by nothing and checks the scene as
    // it stands.
    game.advance(ms - 1);
    EXPECT_EQ(game.scene(), from) << "left early";
    game.advance(1);
    EXPECT_EQ(game.scene(), to);
}

nlohmann::json StoryScreenTest::sprite(const std::string& name) const {
    nlohmann::json o = game.object(name);
    EXPECT_FALSE(o.is_null()) << "no visible object " << name;
    return o;
}

nlohmann::json StoryScreenTest::entries(const nlohmann::json& journal, const std::string& kind) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : journal)
        if (e.value("event", "") == kind)
            out.push_back(e);
    return out;
}

} // namespace tov::test
