#include "app/screen.h"

namespace tov {

namespace {

// The front-most object named `name` with a tap handler that a tap could reach: visible and
// not transparent, nor any group it lies in.
Node* shownControl(Node& node, const std::string& name) {
    if (!node.visible || node.alpha <= 0)
        return nullptr;
    if (node.kind() != NodeKind::Group)
        return node.name == name && node.hasTap() ? &node : nullptr;
    const auto& children = static_cast<Group&>(node).children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (Node* found = shownControl(**it, name))
            return found;
    }
    return nullptr;
}

} // namespace

void Screen::bindKey(const std::string& key, std::string control) {
    if (control.empty())
        keyControls_.erase(key);
    else
        keyControls_[key] = std::move(control);
}

bool Screen::pressKey(const std::string& key) {
    const auto bound = keyControls_.find(key);
    if (bound == keyControls_.end() || !view())
        return false;
    Node* control = shownControl(root(), bound->second);
    return control && control->tap();
}

void Screen::create() {
    device().setIdleTimer(false);
    build();
}

void Screen::exit() {
    leaving();
}

void Screen::destroy() {
    if (stopAudioOnDestroy)
        audio().stop(0);
    // Released only after the stop above, unless the screen chose to leave audio playing.
    for (SoundId s : sounds_)
        audio().release(s);
    sounds_.clear();
    if (resetVolumesOnDestroy) {
        audio().setVolume(0, 1.0);
        audio().setVolume(1, musicVolume());
    }
    tearDown();
}

TimerId Screen::after(TimeMs ms, std::function<void()> fn) {
    return app_.engine.clock.after(ms, std::move(fn), scope());
}

TimerId Screen::every(TimeMs ms, int count, std::function<void(int)> fn) {
    return app_.engine.clock.every(ms, count, std::move(fn), scope());
}

TweenId Screen::tween(Node* n, TweenTo to) {
    return display().tweens().start(n, std::move(to), scope());
}

uint64_t Screen::onFrame(std::function<void()> fn) {
    return display().addFrameListener(std::move(fn), scope());
}

SoundId Screen::loadSound(const Asset& asset) {
    SoundId id = audio().load(asset);
    // A zero id means nothing was loaded, so there is nothing to release later.
    if (id)
        sounds_.push_back(id);
    return id;
}

void Screen::playMusic(SoundId id) {
    audio().setVolume(1, musicVolume());
    audio().play(id, Audio::PlayOptions{.channel = 1, .loops = -1});
}

} // namespace tov
