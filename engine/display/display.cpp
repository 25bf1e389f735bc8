#include "engine/display/display.h"

#include <algorithm>
#include <cmath>

namespace tov {

Display::Display(Scheduler& clock) : clock_(clock), tweens_(clock, *this), physics_(clock, *this) {
    stage_ = std::make_unique<Group>();
    overlay_ = std::make_unique<Group>();
    registerTree(*stage_);
    registerTree(*overlay_);
}

Display::~Display() = default;

void Display::registerTree(Node& n) {
    n.display_ = this;
    // An id is given once and kept, since handles, tweens and bodies find the node by it.
    if (n.id_ == 0)
        n.id_ = ++lastId_;
    nodes_[n.id_] = &n;
    if (n.kind() == NodeKind::Group)
        for (auto& c : static_cast<Group&>(n).children_)
            registerTree(*c);
}

void Display::unregisterTree(Node& n) {
    nodes_.erase(n.id_);
    if (n.kind() == NodeKind::Group)
        for (auto& c : static_cast<Group&>(n).children_)
            unregisterTree(*c);
}

void Display::adopt(Group& parent, std::unique_ptr<Node> node) {
    node->parent_ = &parent;
    // Registers the whole subtree, so children already inside a group become findable together
    // with it.
    registerTree(*node);
    parent.children_.push_back(std::move(node));
}

// The subtree leaves the id table at once, so find() returns null for it, but ownership moves to
// the graveyard. That keeps a node alive when its own tap handler removes it. The two roots have
// no parent and are left alone.
void Display::detach(Node& n) {
    Group* p = n.parent_;
    if (!p)
        return;
    auto& kids = p->children_;
    auto it = std::find_if(kids.begin(), kids.end(), [&](auto& c) { return c.get() == &n; });
    if (it == kids.end())
        return;
    unregisterTree(n);
    n.parent_ = nullptr;
    graveyard_.push_back(std::move(*it));
    kids.erase(it);
}

Node* Display::find(NodeId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second;
}

Rect* Display::newRect(Group& parent, double x, double y, double w, double h, Color fill,
                       double alpha) {
    Rect* r = add<Rect>(parent, w, h);
    r->x = x;
    r->y = y;
    r->fill = fill;
    r->alpha = alpha;
    return r;
}

Image* Display::newImage(Group& parent, const Asset& asset, double x, double y) {
    Image* i = add<Image>(parent, asset);
    i->x = x;
    i->y = y;
    return i;
}

Sprite* Display::newSprite(Group& parent, const Asset& asset, double x, double y) {
    Sprite* s = add<Sprite>(parent, asset);
    s->x = x;
    s->y = y;
    return s;
}

Text* Display::newText(Group& parent, const std::string& text, double x, double y, int fontSize,
                       bool bold) {
    Text* t = add<Text>(parent, text, fontSize, bold);
    t->x = x;
    t->y = y;
    return t;
}

Rect* Display::newTapZone(Group& parent, double x, double y, double w, double h, TapHandler onTap) {
    // The alpha must stay above 0, because hitNode skips objects that are fully transparent.
    Rect* r = newRect(parent, x, y, w, h, Color{0, 0, 0}, 0.01);
    r->setTap(std::move(onTap));
    return r;
}

void Display::measureText(const Text& t, double& w, double& h) const {
    if (measurer_) {
        measurer_->measure(t, w, h);
        return;
    }
    // Without a font engine (pure unit tests), a rough estimate keeps layouts and hits sane.
    double lineW = 0.6 * t.fontSize() * static_cast<double>(t.text().size());
    if (t.wrapWidth > 0 && lineW > t.wrapWidth) {
        w = t.wrapWidth;
        h = std::ceil(lineW / t.wrapWidth) * t.fontSize() * 1.2;
    } else {
        w = lineW;
        h = t.fontSize() * 1.2;
    }
}

// ---- transforms ----

Display::Matrix Display::local(const Node& n) {
    // Scale applies first, then rotation in degrees, then the move to x, y.
    double rad = n.rotation * M_PI / 180.0;
    double cs = std::cos(rad), sn = std::sin(rad);
    Matrix m;
    m.a = cs * n.xScale;
    m.b = sn * n.xScale;
    m.c = -sn * n.yScale;
    m.d = cs * n.yScale;
    m.tx = n.x;
    m.ty = n.y;
    return m;
}

// The result applies l first and p second: a child at x 5 in a parent scaled by 2 at x 10 lands at
// 20.
Display::Matrix Display::mul(const Matrix& p, const Matrix& l) {
    Matrix m;
    m.a = p.a * l.a + p.c * l.b;
    m.b = p.b * l.a + p.d * l.b;
    m.c = p.a * l.c + p.c * l.d;
    m.d = p.b * l.c + p.d * l.d;
    m.tx = p.a * l.tx + p.c * l.ty + p.tx;
    m.ty = p.b * l.tx + p.d * l.ty + p.ty;
    return m;
}

Display::Matrix Display::worldOf(const Node& n) const {
    std::vector<const Node*> chain;
    for (const Node* p = &n; p; p = p->parent())
        chain.push_back(p);
    Matrix m;
    // The chain runs from the node up to the root, so it is walked backwards to make the root the
    // outermost transform.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        m = mul(m, local(**it));
    return m;
}

void Display::stageBounds(const Node& n, double& l, double& t, double& r, double& b) const {
    Matrix m = worldOf(n);
    double w, h;
    n.size(w, h);
    // The local origin is the object's centre. All four corners are transformed, so a 100 by 20
    // object turned by 90 degrees gets bounds 20 wide and 100 high.
    double hw = w / 2, hh = h / 2;
    double xs[4], ys[4];
    const double px[4] = {-hw, hw, hw, -hw}, py[4] = {-hh, -hh, hh, hh};
    for (int i = 0; i < 4; ++i) {
        xs[i] = m.a * px[i] + m.c * py[i] + m.tx;
        ys[i] = m.b * px[i] + m.d * py[i] + m.ty;
    }
    l = *std::min_element(xs, xs + 4);
    r = *std::max_element(xs, xs + 4);
    t = *std::min_element(ys, ys + 4);
    b = *std::max_element(ys, ys + 4);
}

double Display::stageAlpha(const Node& n) const {
    double a = 1;
    // Each level is clamped before multiplying: 0.5 inside a group at 0.5 gives 0.25.
    for (const Node* p = &n; p; p = p->parent())
        a *= std::clamp(p->alpha, 0.0, 1.0);
    return a;
}

// ---- taps ----

bool Display::hitNode(Node& n, double x, double y) {
    if (!n.visible || n.alpha <= 0)
        return false;
    if (n.kind() == NodeKind::Group) {
        auto& kids = static_cast<Group&>(n).children_;
        // Front-most first; copy ids because a handler may change the tree.
        std::vector<NodeId> order;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            order.push_back((*it)->id());
        for (NodeId id : order) {
            Node* c = find(id);
            if (c && c->parent() == &n && hitNode(*c, x, y))
                return true;
        }
        return false;
    }
    if (!n.hasTap() || !within(n, x, y))
        return false;
    return n.tap();
}

bool Display::within(const Node& n, double x, double y) const {
    double l, t, r, b;
    stageBounds(n, l, t, r, b);
    return x >= l && x <= r && y >= t && y <= b;
}

bool Display::tappableUnder(const Node& n, double x, double y) const {
    if (!n.visible || n.alpha <= 0)
        return false;
    if (n.kind() == NodeKind::Group) {
        for (const auto& c : static_cast<const Group&>(n).children_)
            if (tappableUnder(*c, x, y))
                return true;
        return false;
    }
    return n.hasTap() && within(n, x, y);
}

bool Display::takesTapAt(double x, double y) const {
    if (tappableUnder(*overlay_, x, y))
        return true;
    if (overlay_->visible && !overlay_->children_.empty())
        return false;
    return tappableUnder(*stage_, x, y);
}

bool Display::tapAt(double x, double y) {
    if (hitNode(*overlay_, x, y))
        return true;
    // An alert on screen swallows every tap that misses its buttons.
    if (overlay_->visible && !overlay_->children_.empty())
        return true;
    return hitNode(*stage_, x, y);
}

// ---- listeners ----

uint64_t Display::addFrameListener(std::function<void()> fn, ScopeId scope) {
    listeners_.push_back({++lastListener_, scope, std::move(fn)});
    return lastListener_;
}

// Only empties the function; the entry is erased at the end of runFrameListeners(), so removal is
// possible from inside a listener.
void Display::removeFrameListener(uint64_t id) {
    for (auto& l : listeners_)
        if (l.id == id)
            l.fn = nullptr;
}

void Display::runFrameListeners() {
    // Works from a snapshot of ids, so a listener added during the pass first runs in the next
    // one. Each id is looked up afresh because a callback may grow the list or cancel a scope.
    std::vector<uint64_t> ids;
    for (auto& l : listeners_)
        ids.push_back(l.id);
    for (uint64_t id : ids) {
        auto it =
            std::find_if(listeners_.begin(), listeners_.end(), [&](auto& l) { return l.id == id; });
        if (it != listeners_.end() && it->fn) {
            // Runs a copy, since the callback may remove itself and so clear the stored function.
            auto fn = it->fn;
            fn();
        }
    }
    std::erase_if(listeners_, [](auto& l) { return !l.fn; });
}

void Display::cancelScope(ScopeId scope) {
    tweens_.cancelScope(scope);
    std::erase_if(listeners_, [&](auto& l) { return l.scope == scope; });
}

void Display::update() {
    tweens_.update();
    physics_.update();
}

// ---- rendering ----

void Display::renderNode(Renderer& r, const Node& n, const Matrix& parent, double parentAlpha) {
    if (!n.visible)
        return;
    double alpha = parentAlpha * std::clamp(n.alpha, 0.0, 1.0);
    if (alpha <= 0)
        return;
    Matrix m = mul(parent, local(n));
    if (n.kind() == NodeKind::Group) {
        for (auto& c : static_cast<const Group&>(n).children_)
            renderNode(r, *c, m, alpha);
        return;
    }
    // The lengths of the matrix columns are the total scale along each axis, always without sign,
    // so mirroring has to be found separately.
    double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    double det = m.a * m.d - m.b * m.c;
    DrawParams p;
    p.cx = m.tx;
    p.cy = m.ty;
    double w, h;
    n.size(w, h);
    p.w = w * sx;
    p.h = h * sy;
    // A negative determinant means an odd number of mirrored axes. Two mirrored axes cancel out
    // into a half turn, and a vertical mirror is expressed as a horizontal one plus a half turn,
    // so flipY stays false.
    p.flipX = det < 0;
    p.flipY = false;
    // With a mirror the x axis points the other way; the rotation comes off the y axis then.
    p.rotation =
        p.flipX ? std::atan2(-m.c, m.d) * 180.0 / M_PI : std::atan2(m.b, m.a) * 180.0 / M_PI;
    p.alpha = alpha;
    switch (n.kind()) {
    case NodeKind::Rect:
        r.fillRect(static_cast<const Rect&>(n).fill, p);
        break;
    case NodeKind::Image: {
        const auto& im = static_cast<const Image&>(n);
        r.drawPicture(im.asset(), SrcRect{0, 0, im.asset().width, im.asset().height}, p);
        break;
    }
    case NodeKind::Sprite: {
        const auto& s = static_cast<const Sprite&>(n);
        const Asset& sp = s.asset();
        // A sheet 256 wide with frames of 64 has 4 columns; frame 6 becomes index 5, which is
        // column 1 of row 1. A frame width of 0 falls back to one column, so the division below
        // stays valid.
        int cols = sp.frameW > 0 ? std::max(1, sp.width / sp.frameW) : 1;
        // Frames count from 1, and lower numbers show the first.
        int f = std::max(1, s.frame()) - 1;
        r.drawPicture(
            sp, SrcRect{(f % cols) * sp.frameW, (f / cols) * sp.frameH, sp.frameW, sp.frameH}, p);
        break;
    }
    case NodeKind::Text:
        r.drawText(static_cast<const Text&>(n), p);
        break;
    case NodeKind::Group:
        break;
    }
}

void Display::render(Renderer& r, const Node* only) {
    if (only) {
        Matrix parent;
        // The ancestors' transform and alpha still apply, so a single object is drawn at the place
        // and strength it has in the full picture.
        if (only->parent())
            parent = worldOf(*only->parent());
        double a = only->parent() ? stageAlpha(*only->parent()) : 1.0;
        renderNode(r, *only, parent, a);
        return;
    }
    renderNode(r, *stage_, Matrix{}, 1.0);
    // Drawn last to lie above the stage, matching tapAt(), which asks the overlay first.
    renderNode(r, *overlay_, Matrix{}, 1.0);
}

} // namespace tov
