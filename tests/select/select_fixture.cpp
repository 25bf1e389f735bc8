#include "tests/select/select_fixture.h"

namespace tov::test {

namespace {
class StandIn : public Screen {
  public:
    using Screen::Screen;

  protected:
    void build() override {
        discardOthers();
        display().newRect(root(), kStageW / 2, kStageH / 2, kStageW, kStageH)->name = "standin";
    }
};
} // namespace

void addStandIns(TestGame& game) {
    for (const auto& name : kStandIns)
        game.game().registerScene(name,
                                  [](AppContext& app) { return std::make_unique<StandIn>(app); });
}

nlohmann::json enter(TestGame& game, const std::string& scene, const nlohmann::json& fields,
                     const std::vector<int>& draws) {
    Engine& e = game.engine();
    e.scenes.gotoScene("titlescreen", 0);
    e.afterEvent();
    for (const auto& [field, value] : fields.items())
        game.cache().set(field, value);
    for (int d : draws)
        e.random.push(d);
    game.audio();
    e.scenes.gotoScene(scene, 0);
    e.afterEvent();
    EXPECT_EQ(game.scene(), scene);
    return game.audio();
}

ShownPage shownPage(TestGame& game) {
    ShownPage shown;
    int count = 0;
    for (const auto& o : game.driver().objects()) {
        std::string name = o.value("name", "");
        if (name.rfind("page", 0) != 0 || o.value("alpha", 0.0) <= 0)
            continue;
        ++count;
        shown.number = std::stoi(name.substr(4));
        shown.image = o.value("image", "");
    }
    EXPECT_EQ(count, 1) << "pages shown at once";
    return shown;
}

void tapZone(TestGame& game, const std::string& name) {
    EXPECT_TRUE(game.tapObject(name)) << name << " is not on screen";
}

std::vector<std::string> soundsSince(TestGame& game) {
    return TestGame::played(game.audio());
}

} // namespace tov::test
