#include "engine/scene/scene_manager.h"

#include "engine/core/log.h"

namespace tov {

SceneManager::SceneManager(Display& display) : display_(display) {
    black_ = display_.newRect(display_.stage(), kStageW / 2, kStageH / 2, kStageW, kStageH);
    layer_ = display_.newGroup(display_.stage());
    overlayLayer_ = display_.newGroup(display_.stage());
}

SceneManager::~SceneManager() = default;

void SceneManager::clear() {
    // Names are copied first because destroyScene() erases from the map. pending_ is emptied last,
    // which also drops requests queued by exit() or destroy().
    std::vector<std::string> names;
    for (auto& [n, s] : scenes_)
        names.push_back(n);
    for (auto& n : names)
        destroyScene(n);
    pending_.clear();
}

void SceneManager::registerScene(const std::string& name, Factory f) {
    factories_[name] = std::move(f);
}

Scene* SceneManager::find(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second.get();
}

Scene* SceneManager::current() const {
    return find(currentName_);
}

std::string SceneManager::overlayName() const {
    return overlay_;
}

Scene* SceneManager::obtain(const std::string& name) {
    if (Scene* s = find(name))
        return s;
    auto f = factories_.find(name);
    if (f == factories_.end()) {
        std::string msg = "no scene is registered under \"" + name + "\"";
        log::error("scene", msg);
        errors_.push_back(msg);
        return nullptr;
    }
    auto scene = f->second();
    scene->name_ = name;
    scene->scope_ = display_.clock().newScope();
    Scene* raw = scene.get();
    scenes_[name] = std::move(scene);
    return raw;
}

void SceneManager::build(Scene& s, Group& layer) {
    if (s.created_)
        return;
    Group* view = display_.newGroup(layer);
    s.view_ = Ref<Group>(view);
    s.created_ = true;
    s.create();
}

void SceneManager::destroyScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end())
        return;
    // The entry leaves the map before the hooks run, so find() no longer returns this scene and a
    // nested call to destroy it does nothing.
    std::unique_ptr<Scene> s = std::move(it->second);
    scenes_.erase(it);
    if (s->created_) {
        // A scene that was left without purging has already had its exit().
        if (!s->exited_)
            s->exit();
        s->destroy();
    }
    display_.clock().cancelScope(s->scope_);
    display_.cancelScope(s->scope_);
    if (Group* v = s->view_.get())
        v->removeSelf();
    if (overlay_ == name)
        overlay_.clear();
}

void SceneManager::gotoScene(const std::string& name, TimeMs fadeMs) {
    pending_.push_back({Pending::Goto, name, fadeMs});
}

void SceneManager::showOverlay(const std::string& name, TimeMs fadeMs) {
    pending_.push_back({Pending::ShowOverlay, name, fadeMs});
}

void SceneManager::hideOverlay(TimeMs fadeMs) {
    pending_.push_back({Pending::HideOverlay, "", fadeMs});
}

void SceneManager::removeOthers() {
    // When a scene's create() calls this during a goto, currentName_ is already the new scene, so
    // the one being left is destroyed too.
    std::vector<std::string> doomed;
    for (auto& [n, s] : scenes_)
        if (n != currentName_ && n != overlay_)
            doomed.push_back(n);
    for (auto& n : doomed)
        destroyScene(n);
    if (!leaving_.empty() && !scenes_.count(leaving_))
        leaving_.clear();
}

void SceneManager::removeScene(const std::string& name) {
    if (name != currentName_)
        destroyScene(name);
}

void SceneManager::loadScene(const std::string& name) {
    obtain(name);
}

void SceneManager::doGoto(const std::string& name, TimeMs fade) {
    if (!factories_.count(name) && !find(name)) {
        obtain(name); // records the error
        return;
    }
    if (name == currentName_)
        return;
    // A fade still running from the last change ends now.
    if (fadeTimer_) {
        display_.clock().cancel(fadeTimer_);
        fadeTimer_ = 0;
    }
    std::string old = currentName_;
    if (!leaving_.empty() && leaving_ != old && purge_)
        destroyScene(leaving_);
    leaving_ = old;
    currentName_ = name;
    if (visited_.size() >= kMaxUnreadVisits)
        visited_.erase(visited_.begin(), visited_.begin() + kMaxUnreadVisits / 2);
    visited_.push_back(name);
    Scene* next = obtain(name);
    if (!next)
        return;
    build(*next, *layer_); // may discard the scene being left, right here
    Group* view = next->view();
    if (!view)
        return;
    view->toFront();
    auto finish = [this, name] {
        fadeTimer_ = 0;
        std::string left = std::exchange(leaving_, {});
        if (!left.empty() && left != currentName_) {
            if (Scene* l = find(left)) {
                if (purge_)
                    destroyScene(left);
                else if (l->created_ && !l->exited_) {
                    l->exited_ = true;
                    l->exit();
                }
            }
        }
        if (Scene* s = find(name); s && currentName_ == name) {
            s->exited_ = false;
            s->enter();
        }
    };
    if (fade > 0) {
        view->alpha = 0;
        display_.tweens().start(view, TweenTo{.alpha = 1.0, .time = fade});
        fadeTimer_ = display_.clock().after(fade, finish);
    } else {
        finish();
    }
}

void SceneManager::applyPending() {
    if (applying_)
        return;
    applying_ = true;
    while (!pending_.empty()) {
        if (pending_.front().kind == Pending::Goto && hold_ && hold_(pending_.front().name))
            break;
        Pending p = pending_.front();
        pending_.erase(pending_.begin());
        switch (p.kind) {
        case Pending::Goto:
            doGoto(p.name, p.fade);
            break;
        case Pending::ShowOverlay: {
            if (!overlay_.empty())
                destroyScene(overlay_);
            Scene* s = obtain(p.name);
            if (!s)
                break;
            overlay_ = p.name;
            build(*s, *overlayLayer_);
            Group* v = s->view();
            if (p.fade > 0 && v) {
                v->alpha = 0;
                display_.tweens().start(v, TweenTo{.alpha = 1.0, .time = p.fade});
            }
            std::string n = p.name;
            display_.clock().after(p.fade, [this, n] {
                if (Scene* o = find(n); o && overlay_ == n)
                    o->enter();
            });
            break;
        }
        case Pending::HideOverlay: {
            if (overlay_.empty())
                break;
            std::string n = overlay_;
            Scene* s = find(n);
            if (!s)
                break;
            if (p.fade > 0 && s->view()) {
                display_.tweens().start(
                    s->view(), TweenTo{.alpha = 0.0, .time = p.fade, .onComplete = [this, n] {
                                           if (overlay_ == n)
                                               destroyScene(n);
                                       }});
            } else {
                destroyScene(n);
            }
            break;
        }
        }
    }
    applying_ = false;
}

} // namespace tov
