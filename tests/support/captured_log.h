#pragma once

// Log lines a test collects: through a sink it hands to the code under test, or from the whole
// process's log while a CapturedProcessLog lives.

#include "engine/core/log.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tov::testkit {

class CapturedLog {
  public:
    // Copies of the sink add to the same lines, from any thread.
    log::Sink sink() const {
        return [shared = shared_](std::string_view line) {
            std::lock_guard lock(shared->mutex);
            shared->lines.emplace_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->lines;
    }
    // Every line, each with its newline.
    std::string text() const {
        std::string all;
        for (const auto& line : lines())
            all.append(line).push_back('\n');
        return all;
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

  private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The process's log, captured from construction to destruction.
class CapturedProcessLog : public CapturedLog {
  public:
    CapturedProcessLog() : previous_(log::setSink(sink())) {}
    ~CapturedProcessLog() { log::setSink(std::move(previous_)); }
    CapturedProcessLog(const CapturedProcessLog&) = delete;
    CapturedProcessLog& operator=(const CapturedProcessLog&) = delete;

  private:
    log::Sink previous_;
};

} // namespace tov::testkit
