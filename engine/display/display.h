#pragma once

#include "engine/core/scheduler.h"
#include "engine/display/node.h"
#include "engine/display/physics.h"
#include "engine/display/tweens.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tov {

inline constexpr double kStageW = 480, kStageH = 320;

// A handle that outlives calls: reads as empty once the object is freed.
template <class T> class Ref {
  public:
    Ref() = default;
    Ref(T* n);
    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    NodeId id() const { return id_; }

  private:
    Display* display_ = nullptr;
    NodeId id_ = 0;
};

struct DrawParams {
    double cx, cy; // centre on the stage
    double w, h;   // drawn size on the stage, positive
    double rotation;
    double alpha;
    bool flipX, flipY;
};

struct SrcRect {
    int x, y, w, h;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void drawPicture(const Asset& asset, SrcRect src, const DrawParams& p) = 0;
    virtual void fillRect(Color c, const DrawParams& p) = 0;
    virtual void drawText(const Text& t, const DrawParams& p) = 0;
};

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual void measure(const Text& t, double& w, double& h) = 0;
};

// The stage: the tree of objects, taps and per-frame listeners, with the tweens and the
// physics that move its objects. Everything timed runs on the scheduler's clock.
class Display {
  public:
    explicit Display(Scheduler& clock);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Scheduler& clock() { return clock_; }
    Group& stage() { return *stage_; }

    template <class T, class... A> T* add(Group& parent, A&&... args) {
        auto node = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = node.get();
        adopt(parent, std::move(node));
        return raw;
    }
    Group* newGroup(Group& parent) { return add<Group>(parent); }
    Rect* newRect(Group& parent, double x, double y, double w, double h, Color fill = {},
                  double alpha = 1);
    Image* newImage(Group& parent, const Asset& asset, double x, double y);
    Sprite* newSprite(Group& parent, const Asset& asset, double x, double y);
    Text* newText(Group& parent, const std::string& text, double x, double y, int fontSize,
                  bool bold = false);
    // An invisible rectangle (black at 1 %) that takes taps over a painted control.
    Rect* newTapZone(Group& parent, double x, double y, double w, double h, TapHandler onTap);

    Node* find(NodeId id) const;
    // Frees what removeSelf took out of the tree; the engine calls it between events.
    void endEvent() { graveyard_.clear(); }

    // Taps: the front-most visible object under (x, y) with alpha above 0 and a handler.
    bool tapAt(double x, double y);
    // Whether a tap at (x, y) would reach an object with a handler (the hand cursor shows).
    bool takesTapAt(double x, double y) const;
    // Top layer for engine-drawn overlays (alerts); hit-tested first.
    Group& overlayLayer() { return *overlay_; }

    // Per-frame listeners, called once a frame with the frame's time.
    uint64_t addFrameListener(std::function<void()> fn, ScopeId scope = 0);
    void removeFrameListener(uint64_t id);
    void runFrameListeners();

    Tweens& tweens() { return tweens_; }
    Physics& physics() { return physics_; }

    // Ends every tween and frame listener of a scope.
    void cancelScope(ScopeId scope);

    // Brings the tweens and the bodies to the clock's time.
    void update();
    void render(Renderer& r, const Node* only = nullptr);
    void setMeasurer(TextMeasurer* m) { measurer_ = m; }
    void measureText(const Text& t, double& w, double& h) const;

    // Axis-aligned bounds on the stage (for hit tests and the object listing).
    void stageBounds(const Node& n, double& l, double& t, double& r, double& b) const;
    // Effective alpha through all ancestors.
    double stageAlpha(const Node& n) const;

    void detach(Node& n);

  private:
    friend class Node;
    struct Listener {
        uint64_t id;
        ScopeId scope;
        std::function<void()> fn;
    };
    struct Matrix {
        double a = 1, b = 0, c = 0, d = 1, tx = 0,
               ty = 0; // x' = a x + c y + tx; y' = b x + d y + ty
    };

    void adopt(Group& parent, std::unique_ptr<Node> node);
    void registerTree(Node& n);
    void unregisterTree(Node& n);
    Matrix worldOf(const Node& n) const;
    static Matrix local(const Node& n);
    static Matrix mul(const Matrix& p, const Matrix& l);
    void renderNode(Renderer& r, const Node& n, const Matrix& parent, double parentAlpha);
    bool hitNode(Node& n, double x, double y);
    bool tappableUnder(const Node& n, double x, double y) const;
    bool within(const Node& n, double x, double y) const;

    Scheduler& clock_;
    std::unique_ptr<Group> stage_;
    std::unique_ptr<Group> overlay_;
    NodeId lastId_ = 0;
    std::unordered_map<NodeId, Node*> nodes_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    std::vector<Listener> listeners_;
    uint64_t lastListener_ = 0;
    Tweens tweens_;
    Physics physics_;
    TextMeasurer* measurer_ = nullptr;
};

template <class T> Ref<T>::Ref(T* n) {
    if (n) {
        display_ = &n->display();
        id_ = n->id();
    }
}
template <class T> T* Ref<T>::get() const {
    return display_ ? static_cast<T*>(display_->find(id_)) : nullptr;
}

} // namespace tov
