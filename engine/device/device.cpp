#include "engine/device/device.h"

#include "engine/device/alert_view.h"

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
    if (alerts_.empty()) {
        clearAlert(display_);
        return;
    }
    const Alert& a = alerts_.back();
    drawAlert(display_, a.title, a.message, a.buttons,
              [this](const std::string& label) { chooseAlertButton(label); });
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
