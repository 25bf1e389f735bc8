#include "engine/display/physics.h"

#include "engine/display/display.h"

namespace tov {

void Physics::start(double gravity) {
    if (on_)
        return;
    TimeMs now = clock_.now();
    // Bodies paused by a stop carry on from where they were.
    for (auto& b : bodies_)
        b.t0 += now - stoppedAt_;
    on_ = true;
    gravity_ = gravity;
}

void Physics::stop() {
    if (!on_)
        return;
    update();
    on_ = false;
    stoppedAt_ = clock_.now();
}

void Physics::addBody(Node* n, double vx, double vy) {
    if (!n)
        return;
    bodies_.push_back({n->id(), n->x, n->y, vx, vy, clock_.now()});
}

void Physics::update() {
    std::erase_if(bodies_, [&](auto& b) { return !display_.find(b.node); });
    if (!on_)
        return;
    TimeMs now = clock_.now();
    for (auto& b : bodies_) {
        Node* n = display_.find(b.node);
        double t = static_cast<double>(now - b.t0) / 1000.0;
        n->x = b.x0 + b.vx * t;
        n->y = b.y0 + b.vy * t + 0.5 * gravity_ * t * t;
    }
}

} // namespace tov
