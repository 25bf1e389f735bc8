#pragma once

#include "engine/audio/audio.h"
#include "engine/scene/scene.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tov {

// Named scenes with create/enter/exit/destroy, fades, purging, preloading and overlays.
// Every change is queued and applied between events, never inside a callback.
class SceneManager {
  public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    SceneManager(Display& display);
    ~SceneManager();

    void registerScene(const std::string& name, Factory f);
    bool known(const std::string& name) const { return factories_.count(name) != 0; }

    void gotoScene(const std::string& name, TimeMs fadeMs);
    // Exits and destroys every scene but the current one (the one calling, during its create).
    void removeOthers();
    void removeScene(const std::string& name);
    // Makes the scene's object ahead of time without running its create phase.
    void loadScene(const std::string& name);
    void showOverlay(const std::string& name, TimeMs fadeMs);
    void hideOverlay(TimeMs fadeMs);
    void setPurgeOnChange(bool on) { purge_ = on; }
    // While `hold` answers true for a scene, a change to it waits, and every change queued
    // after it waits too; each applyPending asks again. The browser holds the scenes whose
    // pictures and sounds are still coming.
    void setHold(std::function<bool(const std::string& scene)> hold) { hold_ = std::move(hold); }

    // The scene most recently gone to ("" before the first).
    const std::string& currentName() const { return currentName_; }
    Scene* current() const;
    std::string overlayName() const;
    Scene* find(const std::string& name) const;
    bool isLoaded(const std::string& name) const { return find(name) != nullptr; }

    // Applies queued changes; the engine calls it after every event.
    void applyPending();
    // Errors (unknown scenes) since the last call.
    std::vector<std::string> takeErrors() { return std::exchange(errors_, {}); }
    // The scenes gone to since the last call, in order (going to the current scene or to an
    // unknown one is no visit). Left unread, the oldest half goes once it holds kMaxUnreadVisits.
    static constexpr size_t kMaxUnreadVisits = 1000;
    std::vector<std::string> takeVisited() { return std::exchange(visited_, {}); }
    // Destroys everything (at shutdown).
    void clear();

  private:
    struct Pending {
        enum Kind { Goto, ShowOverlay, HideOverlay } kind;
        std::string name;
        TimeMs fade;
    };
    Scene* obtain(const std::string& name);
    void build(Scene& s, Group& layer);
    void destroyScene(const std::string& name);
    void doGoto(const std::string& name, TimeMs fade);

    Display& display_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::unique_ptr<Scene>> scenes_;
    Group* layer_ = nullptr;        // scene views
    Group* overlayLayer_ = nullptr; // overlay views, above
    Rect* black_ = nullptr;         // behind everything: what a fade comes in from
    std::string currentName_;
    std::string overlay_;
    std::vector<Pending> pending_;
    std::vector<std::string> errors_;
    std::vector<std::string> visited_;
    std::function<bool(const std::string&)> hold_;
    bool purge_ = false;
    bool applying_ = false;
    TimerId fadeTimer_ = 0;
    std::string leaving_; // the scene being left while a fade runs
};

} // namespace tov
