#include "game/replay_player.h"

#include "app/scene_names.h"
#include "game/headless_game.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

namespace tov {

std::unique_ptr<ReplayPlayer> ReplayPlayer::start(Game& game, replay::Replay replay,
                                                  std::string& error) {
    if (!replay::restoreCacheFields(replay.cache, game.cache())) {
        error = "an edited replay: a cache field holds a value no field takes";
        return nullptr;
    }
    game.dropLogo();
    Engine& e = game.engine();
    for (int v : replay.draws)
        e.random.push(v);
    game.context().replays.setPlayingBack(true);
    e.scenes.gotoScene(replay.kind == replay::Kind::Networked ? scenes::kNetworkedDuel
                                                              : scenes::kSinglePlayerDuel,
                       kSceneFade);
    e.afterEvent();
    return std::make_unique<ReplayPlayer>(game, std::move(replay));
}

ReplayPlayer::ReplayPlayer(Game& game, replay::Replay replay)
    : game_(game), replay_(std::move(replay)) {
    pollListener_ = game_.engine().display.addFrameListener([this] {
        for (const auto& m : std::exchange(inFrame_, {}))
            game_.context().replays.deliverPeer(m);
    });
}

ReplayPlayer::~ReplayPlayer() {
    game_.engine().display.removeFrameListener(pollListener_);
}

void ReplayPlayer::deliver(const replay::Event& e) {
    Engine& engine = game_.engine();
    switch (e.type) {
    case replay::Event::Type::Tap:
        engine.tap(e.x, e.y);
        break;
    case replay::Event::Type::Key:
        engine.key({e.key, e.down ? KeyPhase::Down : KeyPhase::Up});
        break;
    case replay::Event::Type::Peer:
        game_.context().replays.deliverPeer(e.message);
        break;
    case replay::Event::Type::Frames:
        break;
    }
}

TimeMs ReplayPlayer::advance(TimeMs ms, bool draw) {
    TimeMs run = 0;
    const auto& events = replay_.events;
    while (!done()) {
        const replay::Event& e = events[next_];
        if (e.type != replay::Event::Type::Frames) {
            deliver(e);
            ++next_;
            continue;
        }
        if (run > 0 && run + e.step > ms)
            break;
        const bool lastFrame = framesRun_ + 1 >= e.count;
        // Peer messages arrive in a frame's poll, before its clock moves: those recorded right
        // after frames came in the last of them, and are handed over in that frame's listeners.
        inFrame_.clear();
        for (size_t i = next_ + 1;
             lastFrame && i < events.size() && events[i].type == replay::Event::Type::Peer; ++i)
            inFrame_.push_back(events[i].message);
        const size_t handedOver = inFrame_.size();
        game_.engine().frame(e.step, draw);
        run += e.step;
        played_ += e.step;
        ++framesRun_;
        if (lastFrame) {
            framesRun_ = 0;
            next_ += 1 + handedOver;
        }
    }
    return run;
}

void ReplayPlayer::runToEnd() {
    while (!done())
        advance(1 << 20, false);
}

std::optional<replay::Difference> ReplayPlayer::difference() const {
    return replay::compare(replay_, game_.context().replays.current());
}

std::optional<replay::Replay> readReplayFile(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return std::nullopt;
    }
    replay::ReadResult r = replay::read(in);
    error = r.error;
    return std::move(r.replay);
}

// Under the countdown, in front of every scene; it takes no tap, so the replay's taps reach
// what they reached (the overlay layer is the alerts', which hold every tap).
ReplayWatch::ReplayWatch(ReplayPlayer& player, Engine& engine) : player_(player), engine_(engine) {
    Display& d = engine_.display;
    back_ = d.newRect(d.stage(), 240, 62, 0, 16, {20, 16, 40}, 0.6);
    label_ = d.newText(d.stage(), "", 240, 62, 11, true);
    label_->name = "replayState";
    showState();
}

ReplayWatch::~ReplayWatch() {
    if (Text* t = label_.get())
        t->removeSelf();
    if (Rect* r = back_.get())
        r->removeSelf();
}

void ReplayWatch::showState() {
    Text* t = label_.get();
    Rect* r = back_.get();
    if (!t || !r)
        return;
    const std::string text = player_.done() ? "REPLAY OVER - ESC LEAVES"
                             : paused_      ? "REPLAY PAUSED"
                                            : "REPLAY " + std::to_string(speed_) + "x";
    if (t->text() == text)
        return;
    t->setText(text);
    r->w = t->width() + 12;
}

void ReplayWatch::frame(TimeMs dt) {
    if (paused_ || player_.done()) {
        engine_.frame(0, false); // sound and the picture go on as they stand
    } else {
        owed_ += dt * speed_;
        owed_ -= player_.advance(owed_, false);
    }
    showState();
}

void ReplayWatch::key(const KeyEvent& e) {
    if (e.phase != KeyPhase::Down)
        return;
    if (e.key == "space") {
        paused_ = !paused_;
        owed_ = 0;
        if (paused_)
            engine_.audio.pause(0);
        else
            engine_.audio.resume(0);
    } else if (e.key == "right") {
        speed_ = std::min(speed_ * 2, 8);
    } else if (e.key == "left") {
        speed_ = std::max(speed_ / 2, 1);
    } else if (e.key == "back") {
        engine_.device.requestExit();
    }
    showState();
}

int verifyReplay(const GameSettings& settings, std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<replay::Replay> recorded = readReplayFile(settings.replay, error);
    if (!recorded) {
        err << "tides-of-valor: " << settings.replay << ": " << error << "\n";
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tov-replay-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder, ec);
    int status = 2;
    {
        HeadlessOptions opt;
        opt.settings = settings;
        opt.settings.dataDir = folder.string();
        opt.logo = false;
        auto game = makeHeadlessGame(opt);
        auto player = ReplayPlayer::start(*game, *recorded, error);
        if (!player) {
            err << "tides-of-valor: " << settings.replay << ": " << error << "\n";
        } else {
            player->runToEnd();
            if (auto d = player->difference()) {
                out << settings.replay << ": differs at turn " << d->turn << ": " << d->what
                    << "\n";
                status = 1;
            } else {
                out << settings.replay << ": identical (" << recorded->turns.size() << " turns, "
                    << recorded->outcome << ")\n";
                status = 0;
            }
        }
    }
    std::filesystem::remove_all(folder, ec);
    return status;
}

} // namespace tov
