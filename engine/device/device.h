#pragma once

#include "engine/core/main_thread_queue.h"
#include "engine/core/scheduler.h"
#include "engine/display/display.h"

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tov {

// What the platform does for the game: alerts (drawn by the engine, so the clock runs on
// underneath), links, the exit request, the idle timer, folders, local time, and the queue
// through which worker threads hand results back.
class Device : public MainThreadQueue {
  public:
    struct Alert {
        uint64_t id;
        std::string title, message;
        std::vector<std::string> buttons;
        std::function<void(int button)> onChoice; // 1-based
    };

    Device(Display& display, Scheduler& clock);

    uint64_t showAlert(std::string title, std::string message, std::vector<std::string> buttons,
                       std::function<void(int)> onChoice = {});
    const std::vector<Alert>& alerts() const { return alerts_; }
    // Presses a button of the front-most alert by its label; false when there is none such.
    bool chooseAlertButton(const std::string& label);

    // Opens a link in the browser; headless it is only recorded. False when it could not.
    bool openUrl(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return urls_; }
    void setUrlOpener(std::function<bool(const std::string&)> f) { urlOpener_ = std::move(f); }

    void requestExit() { exitRequested_ = true; }
    bool exitRequested() const { return exitRequested_; }

    void setIdleTimer(bool on);
    bool idleTimerOn() const { return idleTimer_; }
    void setIdleTimerHook(std::function<void(bool)> f) { idleHook_ = std::move(f); }

    std::string documentsDir;
    std::string temporaryDir; // the game's own; empty when it could not be made

    // Local date and time: at clock 0 it is `clockStart`, and it advances with the clock.
    void setClockStart(std::time_t localEpoch) { clockStart_ = localEpoch; }
    std::tm localTime() const;

    void post(std::function<void()> task) override;
    // Runs what workers posted; the engine calls it once a frame.
    void drainMainThreadQueue();

  private:
    void redrawAlerts();

    Display& display_;
    Scheduler& clock_;
    std::vector<Alert> alerts_;
    uint64_t lastAlert_ = 0;
    std::vector<std::string> urls_;
    std::function<bool(const std::string&)> urlOpener_;
    std::function<void(bool)> idleHook_;
    bool exitRequested_ = false;
    bool idleTimer_ = true;
    std::time_t clockStart_ = 0;
    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
};

} // namespace tov
