/*
 * Takes a headless game to one result screen and reads back what that screen shows. open writes
 * the cache, builds the scene afresh and notes the clock; sinceOpen and advanceTo count from that
 * note, so tests call open first. The constructor puts the recording network in place before a
 * result screen is opened.
 */
#include "tests/results/results_fixture.h"

namespace tov::test {

namespace {
// Scenes the result screens lead to; a stand-in where their folder is not in the build.
class Placeholder : public Scene {
  public:
    void create() override {}
};
// Passed through so that a screen opened again is built afresh.
constexpr const char* kBetweenScreens = "resultstestblank";
} // namespace

ResultsScreenTest::ResultsScreenTest() {
    game.skipLogo();
    network = std::make_shared<social::FakeSocialNetwork>(game.engine().device);
    game.game().context().social = network;
    // Names that already have a scene keep it; the others get an empty one, so that a goto to them
    // still succeeds.
    for (const char* next : {"titlescreen", "loadscr", "styend", kBetweenScreens})
        if (!game.engine().scenes.known(next))
            game.game().registerScene(next,
                                      [](AppContext&) { return std::make_unique<Placeholder>(); });
}

void ResultsScreenTest::open(const std::string& scene, const Fields& fields) {
    // Nothing is cleared first, so a field left out keeps what an earlier open in the same test
    // wrote.
    for (const auto& [field, value] : fields)
        game.cache().set(field, value);
    game.command(std::string("goto ") + kBetweenScreens);
    game.command("goto " + scene);
    openedAt_ = game.engine().clock.now();
    ASSERT_EQ(game.scene(), scene);
    // Reading the journal empties it, so sounds() later reports none from the opening.
    game.audio();
}

long long ResultsScreenTest::sinceOpen() {
    return static_cast<long long>(game.engine().clock.now()) - openedAt_;
}

void ResultsScreenTest::advanceTo(long long ms) {
    ASSERT_GE(ms, sinceOpen());
    game.advance(ms - sinceOpen());
}

std::optional<long long> ResultsScreenTest::shown(const std::string& display) const {
    std::string digits;
    // Each length has its own row of sprites, so index order is reading order: 345 sits in sprites
    // 3 to 5.
    for (int i = 0; i < 10; ++i) {
        const auto sprite = game.object(display + "#" + std::to_string(i));
        if (sprite.is_null())
            continue;
        const std::string sequence = sprite.value("sequence", "");
        if (sequence != "b")
            digits += sequence;
    }
    if (digits.empty())
        return std::nullopt;
    return std::stoll(digits);
}

std::string ResultsScreenTest::sequenceOf(const std::string& name) const {
    const auto object = game.object(name);
    return object.is_null() ? "" : object.value("sequence", "");
}

std::vector<std::string> ResultsScreenTest::alertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : game.engine().device.alerts())
        out.push_back(alert.message);
    return out;
}

void ResultsScreenTest::dismissAlerts() {
    while (game.engine().device.chooseAlertButton("OK")) {
    }
}

Fields singleBattle(int difficulty, std::array<int, 4> scores) {
    // The scores go in as combat, spell, combo, technique.
    return {{"gamemode", "Single Battle"},
            {"difficulty", difficulty},
            {"stage", 4},
            {"combatScore", scores[0]},
            {"spellScore", scores[1]},
            {"comboScore", scores[2]},
            {"techniqueScore", scores[3]},
            {"bgmvol", 0.35}};
}

} // namespace tov::test
