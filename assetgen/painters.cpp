#include "assetgen/painters.h"

namespace tov::assetgen {

PainterTable allPainters() {
    PainterTable t;
    addInterfacePainters(t);
    addDuelPainters(t);
    addCharacterPainters(t);
    addScenePainters(t);
    addResultPainters(t);
    return t;
}

void paintPlaceholder(cairo_t* cr, const Asset& asset) {
    auto cell = [&](int frame, double w, double h) {
        // Odd frames are purple and even ones blue; a single picture counts as frame 1.
        setColour(cr, frame % 2 ? hex(0x6a4a8a) : hex(0x4a6a8a));
        cairo_rectangle(cr, 1, 1, w - 2, h - 2);
        cairo_fill(cr);
        TextStyle st;
        st.size = std::min(w, h) * 0.4;
        text(cr, std::to_string(frame), w / 2, h / 2, st);
    };
    if (asset.kind == AssetKind::Sheet)
        forEachFrame(cr, asset, cell);
    else
        cell(1, asset.width, asset.height);
}

} // namespace tov::assetgen
