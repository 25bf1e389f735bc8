#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace tov::log {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

Sink& processSink() {
    static Sink sink;
    return sink;
}

const char* levelName(Level level) {
    switch (level) {
    case Level::Info:
        return "info";
    case Level::Warning:
        return "warning";
    case Level::Error:
        return "error";
    }
    return "error";
}

} // namespace

std::string format(Level level, std::string_view subsystem, std::string_view message) {
    std::string line = "[";
    line.append(levelName(level)).append("] ").append(subsystem).append(": ");
    // One message, one line, whatever the message carries.
    for (char c : message)
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    return line;
}

void write(Level level, std::string_view subsystem, std::string_view message) {
    std::string line = format(level, subsystem, message);
    std::lock_guard lock(sinkMutex());
    if (const Sink& sink = processSink()) {
        sink(line);
        return;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

Sink setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    std::swap(processSink(), sink);
    return sink;
}

void Logger::write(Level level, std::string_view message) const {
    if (sink_)
        sink_(format(level, subsystem_, message));
    else
        log::write(level, subsystem_, message);
}

} // namespace tov::log
