#include "engine/display/draw_list.h"

#include <algorithm>
#include <cmath>

namespace tov {

namespace {

bool sameParams(const DrawParams& a, const DrawParams& b) {
    return a.cx == b.cx && a.cy == b.cy && a.w == b.w && a.h == b.h && a.rotation == b.rotation &&
           a.alpha == b.alpha && a.flipX == b.flipX && a.flipY == b.flipY;
}

bool sameColour(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Upright, unmirrored, fully opaque in alpha and over every pixel of the stage.
bool coversStage(const DrawParams& p) {
    return p.rotation == 0 && !p.flipX && !p.flipY && p.alpha >= 1 && p.cx - p.w / 2 <= 0 &&
           p.cy - p.h / 2 <= 0 && p.cx + p.w / 2 >= kStageW && p.cy + p.h / 2 >= kStageH;
}

} // namespace

bool DrawCommand::operator==(const DrawCommand& o) const {
    if (kind != o.kind || !sameParams(p, o.p))
        return false;
    switch (kind) {
    case Kind::Picture:
        return asset == o.asset && src.x == o.src.x && src.y == o.src.y && src.w == o.src.w &&
               src.h == o.src.h;
    case Kind::Fill:
        return sameColour(color, o.color);
    case Kind::Text:
        return textId == o.textId && textVersion == o.textVersion && wrapWidth == o.wrapWidth &&
               align == o.align && sameColour(color, o.color);
    }
    return false;
}

void DrawList::record(Display& d, const Node* only) {
    commands_.clear();
    d.render(*this, only);
}

void DrawList::drawPicture(const Asset& asset, SrcRect src, const DrawParams& p) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Picture;
    c.asset = &asset;
    c.src = src;
    c.p = p;
    commands_.push_back(c);
}

void DrawList::fillRect(Color colour, const DrawParams& p) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Fill;
    c.color = colour;
    c.p = p;
    commands_.push_back(c);
}

void DrawList::drawText(const Text& t, const DrawParams& p) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.color = t.color;
    c.text = &t;
    c.textId = t.id();
    c.textVersion = t.version();
    c.wrapWidth = t.wrapWidth;
    c.align = t.align;
    c.p = p;
    commands_.push_back(c);
}

bool DrawList::paintsOpaque(const DrawCommand& c, const OpaqueTest& opaque) {
    if (c.p.alpha < 1)
        return false;
    switch (c.kind) {
    case DrawCommand::Kind::Fill:
        return true;
    case DrawCommand::Kind::Picture:
        return opaque(*c.asset, c.src);
    case DrawCommand::Kind::Text: // glyphs have soft edges
        return false;
    }
    return false;
}

StageBox DrawList::bounds(const DrawCommand& c) {
    const DrawParams& p = c.p;
    double halfW = p.w / 2, halfH = p.h / 2;
    if (p.rotation != 0)
        halfW = halfH = std::hypot(halfW, halfH);
    return StageBox{p.cx - halfW, p.cy - halfH, p.cx + halfW, p.cy + halfH};
}

std::optional<StageBox> DrawList::changedSince(const DrawList& before) const {
    if (commands_.size() != before.commands_.size())
        return std::nullopt;
    StageBox changed{0, 0, 0, 0};
    bool any = false;
    const auto add = [&](const StageBox& b) {
        changed = any ? StageBox{std::min(changed.x0, b.x0), std::min(changed.y0, b.y0),
                                 std::max(changed.x1, b.x1), std::max(changed.y1, b.y1)}
                      : b;
        any = true;
    };
    for (size_t i = 0; i < commands_.size(); ++i)
        if (!(commands_[i] == before.commands_[i])) {
            add(bounds(commands_[i]));
            add(bounds(before.commands_[i]));
        }
    return changed;
}

size_t DrawList::firstVisible(const OpaqueTest& opaque) const {
    for (size_t i = commands_.size(); i-- > 0;)
        if (coversStage(commands_[i].p) && paintsOpaque(commands_[i], opaque))
            return i;
    return 0;
}

} // namespace tov
