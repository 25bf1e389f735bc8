#pragma once

#include <functional>
#include <string>
#include <string_view>

// The one log of every program: a line a message, "[level] subsystem: message", to standard
// error. Command-line programs tell the user about a bad argument in plain text instead.
namespace tov::log {

enum class Level { Info, Warning, Error };

// Takes formatted lines, without their newline.
using Sink = std::function<void(std::string_view line)>;

// "[warning] store: cannot open /x/data.db: disk I/O error".
std::string format(Level level, std::string_view subsystem, std::string_view message);

// Writes a line to the process's sink: standard error, one write a line so that lines of
// several threads never mix, unless setSink installed another.
void write(Level level, std::string_view subsystem, std::string_view message);
inline void info(std::string_view subsystem, std::string_view message) {
    write(Level::Info, subsystem, message);
}
inline void warning(std::string_view subsystem, std::string_view message) {
    write(Level::Warning, subsystem, message);
}
inline void error(std::string_view subsystem, std::string_view message) {
    write(Level::Error, subsystem, message);
}

// Sends the process's lines to `sink` (empty: standard error again) and returns the sink it
// replaces. The sink is called one line at a time, from the thread that logs, and must not
// log itself.
Sink setSink(Sink sink);

// A subsystem's log for code that may run several times in one process (the relay server, its
// tests): lines in the same format, to a sink of its own, or to the process's when it has none.
class Logger {
  public:
    explicit Logger(std::string subsystem, Sink sink = {})
        : subsystem_(std::move(subsystem)), sink_(std::move(sink)) {}

    // Called from any thread; an own sink must take lines from several threads at once.
    void write(Level level, std::string_view message) const;
    void info(std::string_view message) const { write(Level::Info, message); }
    void warning(std::string_view message) const { write(Level::Warning, message); }
    void error(std::string_view message) const { write(Level::Error, message); }

  private:
    std::string subsystem_;
    Sink sink_;
};

} // namespace tov::log
