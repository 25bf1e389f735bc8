/*
 * Keeps a stack of alerts and draws the newest one into the display's overlay layer, rebuilding
 * that layer whenever the stack changes. A tap on a drawn button and a direct call by label both
 * end in chooseAlertButton. The rest records links, passes idle timer changes to a hook, derives
 * local time from the scheduler's clock, and holds worker tasks under a mutex until they are
 * drained.
 */
#include "engine/device/device.h"

#include <algorithm>

namespace tov {

Device::Device(Display& display, Scheduler& clock) : display_(display), clock_(clock) {}

uint64_t Device::showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                           std::function<void(int)> onChoice) {
    if (buttons.empty())
        buttons.push_back("OK");
    alerts_.push_back({++lastAlert_, std::move(title), std::move(message), std::move(buttons),
                       std::move(onChoice)});
    redrawAlerts();
    return lastAlert_;
}

bool Device::chooseAlertButton(const std::string& label) {
    if (alerts_.empty())
        return false;
    Alert& a = alerts_.back();
    auto it = std::find(a.buttons.begin(), a.buttons.end(), label);
    if (it == a.buttons.end())
        return false;
    int index = static_cast<int>(it - a.buttons.begin()) + 1;
    // The callback is moved out and the alert popped before it runs, so it can show another alert
    // without disturbing the one being closed.
    auto cb = std::move(a.onChoice);
    alerts_.pop_back();
    redrawAlerts();
    if (cb)
        cb(index);
    return true;
}

void Device::redrawAlerts() {
    Group& layer = display_.overlayLayer();
    while (layer.count() > 0)
        layer.children().back()->removeSelf();
    if (alerts_.empty())
        return;
    const Alert& a = alerts_.back();
    display_.newRect(layer, kStageW / 2, kStageH / 2, kStageW, kStageH, Color{0, 0, 0}, 0.5);
    const double boxW = 300, boxH = 140, cx = kStageW / 2, cy = kStageH / 2;
    display_.newRect(layer, cx, cy, boxW + 4, boxH + 4, Color{60, 36, 20});
    display_.newRect(layer, cx, cy, boxW, boxH, Color{246, 232, 200});
    Text* title = display_.newText(layer, a.title, cx, cy - 44, 16, true);
    title->color = Color{60, 36, 20};
    title->name = "alertTitle";
    Text* msg = display_.newText(layer, a.message, cx, cy - 10, 13);
    msg->color = Color{40, 28, 18};
    msg->wrapWidth = static_cast<int>(boxW - 30);
    msg->name = "alertMessage";
    size_t n = a.buttons.size();
    // Two buttons get the full 120; three share the box at 280 / 3 - 10, about 83 each.
    double bw = std::min(120.0, (boxW - 20) / static_cast<double>(n) - 10);
    for (size_t i = 0; i < n; ++i) {
        // The row is centred: two buttons of width 120 land at 175 and 305.
        double bx =
            cx - (static_cast<double>(n) - 1) * (bw + 10) / 2 + static_cast<double>(i) * (bw + 10);
        std::string label = a.buttons[i];
        Rect* b = display_.newRect(layer, bx, cy + 44, bw, 28, Color{140, 70, 30});
        b->name = "alertButton:" + label;
        b->setTap([this, label] {
            chooseAlertButton(label);
            return true;
        });
        display_.newText(layer, label, bx, cy + 44, 14, true)->color = Color{255, 244, 220};
    }
}

bool Device::openUrl(const std::string& url) {
    urls_.push_back(url);
    // With no opener set, recording the link counts as success.
    return urlOpener_ ? urlOpener_(url) : true;
}

void Device::setIdleTimer(bool on) {
    idleTimer_ = on;
    if (idleHook_)
        idleHook_(on);
}

std::tm Device::localTime() const {
    // The clock is in milliseconds and whole seconds are added, so 90500 adds 90.
    std::time_t t = clockStart_ + static_cast<std::time_t>(clock_.now() / 1000);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

void Device::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(task));
}

void Device::drainMainThreadQueue() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Swapping under the lock lets the tasks run without it. A task may therefore post again,
        // and that new task waits for the next drain.
        tasks.swap(queue_);
    }
    for (auto& t : tasks)
        t();
}

} // namespace tov
