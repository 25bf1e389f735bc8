#include "app/game.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"

#include <filesystem>

namespace tov {

Game::Game(const GameSettings& settings, const Options& opt)
    : settings_(settings),
      tempFolder_(settings.tempDir.empty() ? std::filesystem::temp_directory_path().string()
                                           : settings.tempDir),
      engine_(EngineOptions{settings.resources, opt.seed}),
      records_(engine_.clock, engine_.device.documentsDir),
      replays_(engine_, cache_, settings_.dataDir), ctx_{engine_,  cache_,  settings_,
                                                         records_, nullptr, replays_} {
    engine_.assets.setRegistry(&assets::registry());
    engine_.device.setClockStart(static_cast<std::time_t>(opt.clockStart));
    engine_.device.documentsDir = settings_.dataDir;
    engine_.device.temporaryDir = tempFolder_.path();
}

Game::~Game() {
    // Scenes go while ctx_ and cache_ still exist. Left to member destruction, they would outlive
    // both, because engine_ is destroyed after them.
    engine_.scenes.clear();
}

void Game::registerScene(const std::string& name, ScreenFactory f) {
    engine_.scenes.registerScene(name, [this, f = std::move(f)] { return f(ctx_); });
}

void Game::prepare() {
    // The generator was seeded when the engine was made (from the clock or --seed).
    engine_.device.setIdleTimer(false);
    engine_.audio.reserveChannels(2);
    field::musicVolume.write(cache_, field::kMusicOn);
    engine_.scenes.setPurgeOnChange(true);
    engine_.setKeyHandler([this](const KeyEvent& e) { return takeKey(e); });
}

void Game::startWithoutLogo() {
    prepare();
}

void Game::start() {
    prepare();

    Display& d = engine_.display;
    Sprite* logo = d.newSprite(d.stage(), assets::logo(), kStageW / 2, kStageH / 2);
    logo->name = "logoSprite";
    logo->setSequence("effect");
    logo->xScale = logo->yScale = 1.1;
    logo->play();

    logo_ = Ref<Sprite>(logo);
    logo->onEnded([this](const std::string&) {
        dropLogo();
        engine_.scenes.gotoScene(scenes::kTitle, kSceneFade);
    });
}

void Game::dropLogo() {
    if (Sprite* s = logo_.get())
        s->removeSelf();
}

bool Game::takeKey(const KeyEvent& e) {
    if (e.key == "back")
        return catchBackbutton(e);
    // Every other key acts on its press, as a tap does.
    if (e.phase != KeyPhase::Down)
        return false;
    const auto& alerts = engine_.device.alerts();
    if (!alerts.empty()) {
        // An alert holds the keyboard as it holds the taps: Enter takes its last button.
        if (e.key != "enter")
            return false;
        engine_.device.chooseAlertButton(alerts.back().buttons.back());
        return true;
    }
    auto* screen = dynamic_cast<Screen*>(engine_.scenes.current());
    return screen && screen->pressKey(e.key);
}

bool Game::catchBackbutton(const KeyEvent& e) {
    if (e.phase == KeyPhase::Down) {
        downPress_ = true;
        return true;
    }
    const auto& alerts = engine_.device.alerts();
    if (downPress_ && !alerts.empty()) {
        // As on a phone, the back key closes the alert on screen (by its first button, "Cancel"
        // or "OK") rather than stacking another.
        engine_.device.chooseAlertButton(alerts.back().buttons.front());
        return true;
    }
    const auto* screen = dynamic_cast<const Screen*>(engine_.scenes.current());
    if (downPress_ && (!screen || screen->asksToQuitOnBack())) {
        engine_.device.showAlert("Tides of Valor", "Deny your Valor?", {"Cancel", "Quit"},
                                 [this](int button) {
                                     if (button == 2)
                                         engine_.device.requestExit();
                                 });
        return true;
    }
    return false;
}

} // namespace tov
