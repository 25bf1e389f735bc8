#include "engine/display/tweens.h"

#include "engine/display/display.h"

#include <algorithm>
#include <iterator>

namespace tov {

TweenId Tweens::start(Node* target, TweenTo to, ScopeId scope) {
    if (!target)
        return 0;
    Tween tw;
    tw.id = ++lastTween_;
    tw.node = target->id();
    tw.scope = scope;
    tw.start = clock_.now() + std::max<TimeMs>(0, to.delay);
    TimeMs end = tw.start + std::max<TimeMs>(0, to.time);
    tw.to = std::move(to);
    TweenId id = tw.id;
    tw.done = clock_.at(
        end, [this, id] { finish(id); }, scope);
    tweens_.push_back(std::move(tw));
    return id;
}

namespace {

// The values a tween moves, each with the field of TweenTo that targets it.
constexpr double Node::*kMoved[] = {&Node::x,      &Node::y,      &Node::rotation,
                                    &Node::xScale, &Node::yScale, &Node::alpha};
constexpr std::optional<double> TweenTo::*kTargets[] = {&TweenTo::x,        &TweenTo::y,
                                                        &TweenTo::rotation, &TweenTo::xScale,
                                                        &TweenTo::yScale,   &TweenTo::alpha};

} // namespace

void Tweens::apply(Tween& tw, TimeMs now) {
    Node* n = display_.find(tw.node);
    if (!n)
        return;
    if (!tw.captured) {
        for (size_t i = 0; i < std::size(kMoved); ++i)
            tw.from[i] = n->*kMoved[i];
        tw.captured = true;
    }
    double p = tw.to.time <= 0
                   ? 1.0
                   : static_cast<double>(now - tw.start) / static_cast<double>(tw.to.time);
    double e = ease(tw.to.easing, std::clamp(p, 0.0, 1.0));
    for (size_t i = 0; i < std::size(kMoved); ++i)
        if (const auto& target = tw.to.*kTargets[i])
            n->*kMoved[i] = tw.from[i] + (*target - tw.from[i]) * e;
}

void Tweens::finish(TweenId id) {
    auto it = std::find_if(tweens_.begin(), tweens_.end(), [&](auto& t) { return t.id == id; });
    if (it == tweens_.end())
        return;
    Tween tw = std::move(*it);
    tweens_.erase(it);
    if (!display_.find(tw.node))
        return; // the object is gone: the tween ends silently
    apply(tw, tw.start + tw.to.time);
    if (tw.to.onComplete)
        tw.to.onComplete();
}

void Tweens::cancel(TweenId id) {
    auto it = std::find_if(tweens_.begin(), tweens_.end(), [&](auto& t) { return t.id == id; });
    if (it == tweens_.end())
        return;
    clock_.cancel(it->done);
    tweens_.erase(it);
}

// Ends the tweens that match, with their completion timers.
template <class Pred> void Tweens::dropIf(Pred pred) {
    std::erase_if(tweens_, [&](const Tween& t) {
        if (!pred(t))
            return false;
        clock_.cancel(t.done);
        return true;
    });
}

void Tweens::cancelOf(const Node* target) {
    if (!target)
        return;
    dropIf([&](const Tween& t) { return t.node == target->id(); });
}

void Tweens::cancelScope(ScopeId scope) {
    dropIf([&](const Tween& t) { return t.scope == scope; });
}

void Tweens::update() {
    TimeMs now = clock_.now();
    for (auto& tw : tweens_)
        if (now >= tw.start)
            apply(tw, now);
    dropIf([&](const Tween& t) { return !display_.find(t.node); });
}

} // namespace tov
