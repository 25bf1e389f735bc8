#pragma once

#include "engine/core/scheduler.h"
#include "engine/display/node.h"

#include <vector>

namespace tov {

// Objects of a display thrown under gravity (stage units per second and per second squared):
// the little physics the floating numbers need. Positions follow the clock's time.
class Physics {
  public:
    Physics(Scheduler& clock, const Display& display) : clock_(clock), display_(display) {}
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    void start(double gravity);
    // Freezes the bodies where they are; a later start carries them on from there.
    void stop();
    void addBody(Node* n, double vx, double vy);

    // Drops the bodies whose object is gone and, while running, moves the others to now.
    void update();

  private:
    struct Body {
        NodeId node;
        double x0, y0, vx, vy;
        TimeMs t0;
    };

    Scheduler& clock_;
    const Display& display_;
    bool on_ = false;
    double gravity_ = 0;
    TimeMs stoppedAt_ = 0;
    std::vector<Body> bodies_;
};

} // namespace tov
