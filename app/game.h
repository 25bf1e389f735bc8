#pragma once

#include "app/screen.h"
#include "app/settings.h"
#include "app/tovcache.h"
#include "engine/device/private_folder.h"
#include "engine/engine.h"

#include <functional>
#include <memory>
#include <string>

namespace tov {

// One running game: the engine, the shared cache, the scene table and the start-up sequence.
// Nothing here is global, so tests can run two games side by side.
class Game {
  public:
    struct Options {
        uint32_t seed = 0;
        long long clockStart = 0; // local time (seconds since the epoch) at clock 0
    };
    Game(const GameSettings& settings, const Options& opt);
    ~Game();

    Engine& engine() { return engine_; }
    TovCache& cache() { return cache_; }
    const GameSettings& settings() const { return settings_; }
    AppContext& context() { return ctx_; }

    using ScreenFactory = std::function<std::unique_ptr<Scene>(AppContext&)>;
    void registerScene(const std::string& name, ScreenFactory f);

    // The start-up sequence: seed, idle timer, reserved channels, music volume, purging, the
    // logo, the back key; the logo's end leads to the title.
    void start();
    // The same start-up without the logo and its way to the title (a replay's game).
    void startWithoutLogo();
    // Takes the logo away at once if it still plays, so it leads nowhere (a replay started
    // from a script at the start).
    void dropLogo();
    bool downPress() const { return downPress_; }

  private:
    // Every key: the back key's quit alert, the alerts' keys, then the screen's own keys.
    bool takeKey(const KeyEvent& e);
    bool catchBackbutton(const KeyEvent& e);
    void prepare();

    GameSettings settings_;
    // The game's temporary files (the share capture), inside the temporary directory.
    PrivateFolder tempFolder_;
    Engine engine_;
    TovCache cache_;
    RecordKeeper records_; // before the engine's clock goes, its retries are cancelled
    replay::Recorder replays_;
    AppContext ctx_;
    Ref<Sprite> logo_;
    bool downPress_ = false;
};

} // namespace tov
