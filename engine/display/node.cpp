#include "engine/display/display.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace tov {

const char* nodeKindName(NodeKind k) {
    switch (k) {
    case NodeKind::Group:
        return "group";
    case NodeKind::Image:
        return "image";
    case NodeKind::Sprite:
        return "sprite";
    case NodeKind::Rect:
        return "rect";
    case NodeKind::Text:
        return "text";
    }
    return "?";
}

// Moves the node to the last place and keeps the others in order: for A, the list A, B, C becomes
// B, C, A.
void Node::toFront() {
    if (!parent_)
        return;
    auto& kids = parent_->children_;
    auto it = std::find_if(kids.begin(), kids.end(), [&](auto& p) { return p.get() == this; });
    if (it != kids.end())
        std::rotate(it, it + 1, kids.end());
}

void Node::removeSelf() {
    if (display_)
        display_->detach(*this);
}

Sprite::Sprite(const Asset& asset) : Node(NodeKind::Sprite), asset_(&asset) {
    if (!asset.sequences.empty()) {
        seq_ = &asset.sequences.front();
        seqName_ = seq_->name;
    }
}

void Sprite::setSequence(const std::string& name) {
    const Sequence* s = asset_->sequence(name);
    if (!s) {
        log::warning("display", "sheet " + asset_->path + " has no sequence \"" + name + "\"");
        return;
    }
    cancelEnd();
    seq_ = s;
    seqName_ = name;
    playing_ = false;
    pausedElapsed_ = 0;
    stillStep_ = 0;
}

bool Node::hasDisplay() const {
    return display_ != nullptr;
}

int Sprite::stepAt(TimeMs elapsed) const {
    if (!seq_ || seq_->frames.empty())
        return 0;
    int n = static_cast<int>(seq_->frames.size());
    if (seq_->timeMs <= 0)
        return std::clamp(stillStep_, 0, n - 1);
    // After the last pass the final step holds; the modulo below would wrap it back to step 0.
    if (seq_->loops > 0 && elapsed >= static_cast<TimeMs>(seq_->timeMs) * seq_->loops)
        return n - 1;
    // With 4 frames over 1000 ms, elapsed 2600 is 600 into its pass and gives 600 * 4 / 1000 =
    // step 2.
    TimeMs inPass = elapsed % seq_->timeMs;
    return static_cast<int>(std::min<TimeMs>(n - 1, inPass * n / seq_->timeMs));
}

int Sprite::sequenceIndex() const {
    TimeMs elapsed = pausedElapsed_;
    if (playing_ && hasDisplay())
        elapsed = display().clock().now() - startedAt_;
    return stepAt(elapsed) + 1;
}

int Sprite::frame() const {
    if (!seq_ || seq_->frames.empty())
        return 1;
    return seq_->frames[static_cast<size_t>(sequenceIndex() - 1)];
}

// Positions out of range are clamped. The stored time is rounded up so that stepAt() gives the
// same step back: with 3 frames over 100 ms, step 1 starts at 34, because 33 * 3 / 100 is still 0.
void Sprite::setFrame(int indexInSequence) {
    if (!seq_ || seq_->frames.empty())
        return;
    int n = static_cast<int>(seq_->frames.size());
    int i = std::clamp(indexInSequence, 1, n) - 1;
    cancelEnd();
    playing_ = false;
    // The elapsed time at the start of step i.
    pausedElapsed_ = seq_->timeMs > 0 ? (static_cast<TimeMs>(i) * seq_->timeMs + n - 1) / n : 0;
    // A sequence without a time never advances: the frame is picked by its place in the list.
    stillStep_ = i;
}

void Sprite::play() {
    if (!seq_ || playing_ || !hasDisplay())
        return;
    // A sequence that ran to its end starts again from the beginning.
    if (seq_->loops > 0 && seq_->timeMs > 0 &&
        pausedElapsed_ >= static_cast<TimeMs>(seq_->timeMs) * seq_->loops)
        pausedElapsed_ = 0;
    playing_ = true;
    // Set back by the time already played: stopped at 300 and resumed at 5000, the start becomes
    // 4700.
    startedAt_ = display().clock().now() - pausedElapsed_;
    scheduleEnd();
}

void Sprite::pause() {
    if (!playing_)
        return;
    pausedElapsed_ = display().clock().now() - startedAt_;
    playing_ = false;
    cancelEnd();
}

void Sprite::cancelEnd() {
    if (endTimer_ && hasDisplay())
        display().clock().cancel(endTimer_);
    endTimer_ = 0;
}

void Sprite::scheduleEnd() {
    if (!seq_ || seq_->loops <= 0 || seq_->timeMs <= 0)
        return;
    TimeMs end = startedAt_ + static_cast<TimeMs>(seq_->timeMs) * seq_->loops;
    Ref<Sprite> self(this);
    std::string name = seqName_;
    endTimer_ = display().clock().at(end, [self, name] {
        Sprite* s = self.get();
        if (!s)
            return;
        // State is settled before the handler runs, so the handler can start the sprite again. The
        // full elapsed time keeps the last frame showing and tells play() that the run is over.
        s->endTimer_ = 0;
        s->pausedElapsed_ = static_cast<TimeMs>(s->seq_->timeMs) * s->seq_->loops;
        s->playing_ = false;
        if (s->ended_) {
            auto fn = s->ended_; // the handler may replace itself
            fn(name);
        }
    });
}

// Without a display the text can't be measured and counts as 0 x 0.
void Text::size(double& w, double& h) const {
    w = h = 0;
    if (hasDisplay())
        display().measureText(*this, w, h);
}

double Text::width() const {
    double w, h;
    size(w, h);
    return w;
}

double Text::height() const {
    double w, h;
    size(w, h);
    return h;
}

} // namespace tov
