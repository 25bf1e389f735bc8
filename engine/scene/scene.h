#pragma once

#include "engine/core/scheduler.h"
#include "engine/display/display.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tov {

class SceneManager;

// A screen. It owns its view and a scope: every timer, tween and frame listener made through
// the scope ends when the scene is destroyed, so no callback outlives its scene.
class Scene {
  public:
    virtual ~Scene() = default;
    const std::string& name() const { return name_; }
    Group* view() const { return view_.get(); }
    ScopeId scope() const { return scope_; }
    bool created() const { return created_; }

    // The four phases.
    virtual void create() = 0;
    virtual void enter() {}
    virtual void exit() {}
    virtual void destroy() {}

    // The scene's own state for the automation's "inspect".
    virtual nlohmann::json inspect() const { return nlohmann::json::object(); }

  private:
    friend class SceneManager;
    std::string name_;
    Ref<Group> view_;
    ScopeId scope_ = 0;
    bool created_ = false;
    bool exited_ = false; // exit ran since the last enter
};

} // namespace tov
