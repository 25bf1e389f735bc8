#pragma once

#include "engine/core/easing.h"
#include "engine/core/scheduler.h"
#include "engine/display/node.h"

#include <functional>
#include <optional>
#include <vector>

namespace tov {

// What a tween moves. Unset fields are left alone.
struct TweenTo {
    std::optional<double> x, y, rotation, xScale, yScale, alpha;
    TimeMs delay = 0;
    TimeMs time = 500;
    Easing easing = Easing::Linear;
    std::function<void()> onComplete;
};
using TweenId = uint64_t;

// Moves objects of a display over the clock's time. A tween takes its starting values when it
// first moves; its end is a timer, so completions run in clock order even between frames.
class Tweens {
  public:
    Tweens(Scheduler& clock, const Display& display) : clock_(clock), display_(display) {}
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    TweenId start(Node* target, TweenTo to, ScopeId scope = 0);
    void cancel(TweenId id);
    void cancelOf(const Node* target);
    void cancelScope(ScopeId scope);
    size_t active() const { return tweens_.size(); }

    // Brings the started tweens to the clock's time and drops those whose object is gone.
    void update();

  private:
    struct Tween {
        TweenId id;
        NodeId node;
        ScopeId scope;
        TweenTo to;
        TimeMs start;
        bool captured = false;
        double from[6] = {}; // x, y, rotation, xScale, yScale, alpha when it first moved
        TimerId done = 0;
    };

    void apply(Tween& tw, TimeMs now);
    void finish(TweenId id);
    template <class Pred> void dropIf(Pred pred);

    Scheduler& clock_;
    const Display& display_;
    std::vector<Tween> tweens_;
    TweenId lastTween_ = 0;
};

} // namespace tov
