#pragma once

#include "engine/assets/asset.h"
#include "engine/core/scheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tov {

class Display;
class Group;

using NodeId = uint64_t;

struct Color {
    uint8_t r = 0, g = 0, b = 0;
};

enum class NodeKind { Group, Image, Sprite, Rect, Text };
const char* nodeKindName(NodeKind k);

// A tap handler returns true when it takes the tap; an untaken tap goes to the next object below.
using TapHandler = std::function<bool()>;

// Anything on the stage. x/y are the centre in the parent's units.
class Node {
  public:
    virtual ~Node() = default;
    NodeKind kind() const { return kind_; }
    NodeId id() const { return id_; }
    Group* parent() const { return parent_; }
    Display& display() const { return *display_; }
    bool hasDisplay() const;

    double x = 0, y = 0, xScale = 1, yScale = 1, rotation = 0, alpha = 1;
    bool visible = true;
    std::string name; // shown by the automation's object listing

    void setTap(TapHandler h) { onTap_ = std::move(h); }
    bool hasTap() const { return static_cast<bool>(onTap_); }
    bool tap() { return onTap_ ? onTap_() : false; }

    // Size in own units before scaling (0 x 0 for a group).
    virtual double width() const { return 0; }
    virtual double height() const { return 0; }
    // Both at once, for callers that need the pair (a text is measured once for it).
    virtual void size(double& w, double& h) const {
        w = width();
        h = height();
    }

    void toFront();
    // Leaves the tree at once; freed at the end of the current event.
    void removeSelf();

  protected:
    Node(NodeKind k) : kind_(k) {}

  private:
    friend class Display;
    friend class Group;
    NodeKind kind_;
    NodeId id_ = 0;
    Group* parent_ = nullptr;
    Display* display_ = nullptr;
    TapHandler onTap_;
};

class Group : public Node {
  public:
    Group() : Node(NodeKind::Group) {}
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    size_t count() const { return children_.size(); }

  private:
    friend class Node;
    friend class Display;
    std::vector<std::unique_ptr<Node>> children_;
};

class Rect : public Node {
  public:
    Rect(double w, double h) : Node(NodeKind::Rect), w(w), h(h) {}
    double width() const override { return w; }
    double height() const override { return h; }
    double w, h;
    Color fill;
};

class Image : public Node {
  public:
    explicit Image(const Asset& asset) : Node(NodeKind::Image), asset_(&asset) {}
    const Asset& asset() const { return *asset_; }
    double width() const override { return asset_->width; }
    double height() const override { return asset_->height; }

  private:
    const Asset* asset_;
};

// A sheet cut into frames, playing named sequences on the virtual clock.
class Sprite : public Node {
  public:
    explicit Sprite(const Asset& asset);
    const Asset& asset() const { return *asset_; }
    double width() const override { return asset_->frameW; }
    double height() const override { return asset_->frameH; }

    // Selects a sequence (stopped, at its first frame). Unknown names are logged and ignored.
    void setSequence(const std::string& name);
    const std::string& sequence() const { return seqName_; }
    // Shows frame n (1-based) of the current sequence's list, paused.
    void setFrame(int indexInSequence);
    void play();
    void pause();
    bool playing() const { return playing_; }
    // The sheet frame shown now (1-based).
    int frame() const;
    // The position within the current sequence (1-based), as setFrame takes it.
    int sequenceIndex() const;

    // Called once after the last pass of a sequence with a loop count.
    void onEnded(std::function<void(const std::string& sequence)> fn) { ended_ = std::move(fn); }

  private:
    void scheduleEnd();
    void cancelEnd();
    int stepAt(TimeMs elapsed) const; // 0-based step in the frame list

    const Asset* asset_;
    const Sequence* seq_ = nullptr;
    std::string seqName_;
    bool playing_ = false;
    TimeMs startedAt_ = 0; // clock time that counts as elapsed 0
    TimeMs pausedElapsed_ = 0;
    int stillStep_ = 0; // the frame picked in a sequence without a time
    TimerId endTimer_ = 0;
    std::function<void(const std::string&)> ended_;
};

enum class TextAlign { Left, Center, Right };

class Text : public Node {
  public:
    Text(std::string text, int fontSize, bool bold)
        : Node(NodeKind::Text), text_(std::move(text)), fontSize_(fontSize), bold_(bold) {}
    const std::string& text() const { return text_; }
    void setText(std::string t) {
        text_ = std::move(t);
        ++version_;
    }
    int fontSize() const { return fontSize_; }
    bool bold() const { return bold_; }
    Color color{255, 255, 255};
    TextAlign align = TextAlign::Center;
    int wrapWidth = 0; // 0: one line
    uint64_t version() const { return version_; }
    double width() const override;
    double height() const override;
    void size(double& w, double& h) const override;

  private:
    std::string text_;
    int fontSize_;
    bool bold_;
    uint64_t version_ = 1;
};

} // namespace tov
