#pragma once

#include "engine/display/display.h"

#include <functional>
#include <optional>
#include <vector>

namespace tov {

// One thing the stage asks to be drawn, with everything that decides its pixels.
struct DrawCommand {
    enum class Kind { Picture, Fill, Text };
    Kind kind = Kind::Picture;
    const Asset* asset = nullptr; // pictures
    SrcRect src{};                // pictures
    Color color;                  // fills and texts
    const Text* text = nullptr;   // texts, valid while the list is being drawn
    NodeId textId = 0;
    uint64_t textVersion = 0;
    int wrapWidth = 0;
    TextAlign align = TextAlign::Center;
    DrawParams p{};

    bool operator==(const DrawCommand& o) const;
};

// A box on the stage, in its units: [x0, x1) x [y0, y1).
struct StageBox {
    double x0, y0, x1, y1;
};

// A frame of the stage as a list of draw commands, in drawing order. Two lists that compare
// equal draw the same pixels, so an unchanged frame need not be drawn again.
class DrawList : public Renderer {
  public:
    // Whether a picture's source rectangle has no translucent pixel.
    using OpaqueTest = std::function<bool(const Asset&, SrcRect)>;

    void record(Display& d, const Node* only = nullptr);
    const std::vector<DrawCommand>& commands() const { return commands_; }
    bool operator==(const DrawList& o) const { return commands_ == o.commands_; }
    void swap(DrawList& o) { commands_.swap(o.commands_); }
    void clear() { commands_.clear(); }

    // The first command worth drawing: the last one that covers the whole stage with opaque
    // pixels hides everything before it (0 when none does).
    size_t firstVisible(const OpaqueTest& opaque) const;
    // Whether `c` paints every pixel it touches fully opaque, so it needs no blending.
    static bool paintsOpaque(const DrawCommand& c, const OpaqueTest& opaque);
    // Where `c` may paint: its box, or the circle around it when it is turned.
    static StageBox bounds(const DrawCommand& c);
    // Where this frame may differ from `before`: around every command that differs, as it was
    // and as it is. Nothing when the two lists differ in length (anywhere, then).
    std::optional<StageBox> changedSince(const DrawList& before) const;

    void drawPicture(const Asset& asset, SrcRect src, const DrawParams& p) override;
    void fillRect(Color c, const DrawParams& p) override;
    void drawText(const Text& t, const DrawParams& p) override;

  private:
    std::vector<DrawCommand> commands_;
};

} // namespace tov
