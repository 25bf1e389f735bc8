#pragma once

#include "app/cache_fields.h"
#include "app/record_keeper.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/tovcache.h"
#include "engine/engine.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tov {

namespace social {
class SocialNetwork;
}

// What every screen is handed: the engine, the shared cache, the settings and the rows on their
// way into the record store.
struct AppContext {
    Engine& engine;
    TovCache& cache;
    const GameSettings& settings;
    RecordKeeper& records;
    // The social network, made on first use (app/game_social_network.h). It lives
    // as long as the game so that results of a flow still arrive after its screen is gone.
    std::shared_ptr<social::SocialNetwork> social;
    // Every duel's replay (app/replay.h).
    replay::Recorder& replays;
};

inline constexpr TimeMs kSceneFade = 250;

// A screen with the conventions every scene of the game follows: the create phase keeps the
// device awake; the destroy phase stops all sound, releases the sounds the screen loaded, sets
// every channel back to full volume and channel 1 to the music volume. Timers, tweens and
// frame listeners made here belong to the screen and end with it.
class Screen : public Scene {
  public:
    explicit Screen(AppContext& app) : app_(app) {}

    void create() final;
    void exit() final;
    void destroy() final;

    // Whether the back key asks the player whether to quit while this screen is shown.
    bool asksToQuitOnBack() const { return quitAlertOnBack; }

    // A key pressed on this screen (engine/engine.h names the keys): a tap on the control
    // bound to it, if one is shown. True when that control's tap handler took it.
    bool pressKey(const std::string& key);

  protected:
    virtual void build() = 0;
    virtual void leaving() {}  // exit phase: close the store, release the relay client
    virtual void tearDown() {} // destroy phase, after the audio reset

    // What the destroy phase does with sound; the select screens leave the music playing.
    bool stopAudioOnDestroy = true;
    bool resetVolumesOnDestroy = true;
    // The networked duel has no quit alert: the back key leaves the platform's default to it.
    bool quitAlertOnBack = true;

    // The input gate: on only while a tap may act. A control that acts switches it off at
    // once, which settles races between taps, timers and animations.
    bool turnState = false;
    // The gate as the automation's inspect shows it under "turnState".
    const char* turnStateShown() const { return turnState ? "on" : "off"; }

    // Keyboard play: `key` stands for a tap on the control named `control`, the front-most
    // shown object of that name with a tap handler when the key is pressed. The key runs that
    // handler, so it does what the tap does behind the same input gate; while no such control
    // is shown (hidden, transparent or gone) the key does nothing. An empty name unbinds.
    void bindKey(const std::string& key, std::string control);

    AppContext& app() { return app_; }
    Engine& engine() { return app_.engine; }
    Display& display() { return app_.engine.display; }
    Audio& audio() { return app_.engine.audio; }
    Device& device() { return app_.engine.device; }
    Random& random() { return app_.engine.random; }
    TovCache& cache() { return app_.cache; }
    const GameSettings& settings() const { return app_.settings; }
    Group& root() { return *view(); }
    TimeMs now() const { return app_.engine.clock.now(); }

    TimerId after(TimeMs ms, std::function<void()> fn);
    TimerId every(TimeMs ms, int count, std::function<void(int)> fn);
    void cancel(TimerId id) { app_.engine.clock.cancel(id); }
    TweenId tween(Node* n, TweenTo to);
    uint64_t onFrame(std::function<void()> fn);

    SoundId loadSound(const Asset& asset);
    // Plays a loaded sound on a free channel.
    int playSound(SoundId id) { return app_.engine.audio.play(id); }
    // The screen's music: channel 1, looping for ever, at the music volume.
    void playMusic(SoundId id);
    double musicVolume() const { return field::musicVolume.read(app_.cache); }

    void goTo(const std::string& scene, TimeMs fade = kSceneFade) {
        app_.engine.scenes.gotoScene(scene, fade);
    }
    void discardOthers() { app_.engine.scenes.removeOthers(); }

  private:
    AppContext& app_;
    std::vector<SoundId> sounds_;
    std::map<std::string, std::string> keyControls_;
};

} // namespace tov
