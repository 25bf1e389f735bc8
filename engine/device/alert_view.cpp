#include "engine/device/alert_view.h"

#include <algorithm>

namespace tov {

void clearAlert(Display& display) {
    Group& layer = display.overlayLayer();
    while (layer.count() > 0)
        layer.children().back()->removeSelf();
}

void drawAlert(Display& display, const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons,
               const std::function<void(const std::string& label)>& onButton) {
    clearAlert(display);
    Group& layer = display.overlayLayer();
    display.newRect(layer, kStageW / 2, kStageH / 2, kStageW, kStageH, Color{0, 0, 0}, 0.5);
    const double boxW = 300, boxH = 140, cx = kStageW / 2, cy = kStageH / 2;
    display.newRect(layer, cx, cy, boxW + 4, boxH + 4, Color{60, 36, 20});
    display.newRect(layer, cx, cy, boxW, boxH, Color{246, 232, 200});
    Text* titleText = display.newText(layer, title, cx, cy - 44, 16, true);
    titleText->color = Color{60, 36, 20};
    titleText->name = "alertTitle";
    Text* messageText = display.newText(layer, message, cx, cy - 10, 13);
    messageText->color = Color{40, 28, 18};
    messageText->wrapWidth = static_cast<int>(boxW - 30);
    messageText->name = "alertMessage";
    size_t n = buttons.size();
    double bw = std::min(120.0, (boxW - 20) / static_cast<double>(n) - 10);
    for (size_t i = 0; i < n; ++i) {
        double bx =
            cx - (static_cast<double>(n) - 1) * (bw + 10) / 2 + static_cast<double>(i) * (bw + 10);
        std::string label = buttons[i];
        Rect* b = display.newRect(layer, bx, cy + 44, bw, 28, Color{140, 70, 30});
        b->name = "alertButton:" + label;
        b->setTap([onButton, label] {
            onButton(label);
            return true;
        });
        display.newText(layer, label, bx, cy + 44, 14, true)->color = Color{255, 244, 220};
    }
}

} // namespace tov
