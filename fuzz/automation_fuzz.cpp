// The automation's command lines as a script brings them: each line gets its one JSON answer,
// whatever bytes it holds, and nothing crashes. Every input drives a fresh headless game with
// fresh folders, so that a finding replays on its own.

#include "automation/driver.h"
#include "game/headless_game.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Virtual time one line may ask for; longer waits only cost the fuzzer time.
constexpr long long kMaxWaitMs = 20000;

// A screenshot writes wherever it is told, so the fuzzer never takes one; waits beyond the
// bound are left out.
bool runnable(const std::string& line) {
    std::istringstream in(line);
    std::string command, scene;
    in >> command;
    if (command == "screenshot")
        return false;
    if (command == "wait-scene")
        in >> scene;
    long long ms = 0;
    if ((command == "advance" || command == "wait-scene") && in >> ms)
        return ms <= kMaxWaitMs;
    return true;
}

fs::path freshFolder(const char* what) {
    std::string pattern =
        (fs::temp_directory_path() / ("tov-fuzz-" + std::string(what) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::string script, line;
    while (std::getline(input, line)) {
        if (runnable(line))
            script += line + "\n";
    }

    const fs::path dataDir = freshFolder("data"), tempDir = freshFolder("tmp");
    tov::HeadlessOptions options;
    if (const char* resources = std::getenv("TOV_RESOURCES"))
        options.settings.resources = resources;
    options.settings.dataDir = dataDir.string();
    options.settings.tempDir = tempDir.string();
    // Addresses where nothing answers: a tap on an online or share button fails at once.
    options.settings.relay = "127.0.0.1:9";
    options.settings.fbApiBase = "http://127.0.0.1:9";
    options.settings.fbDialogBase = "http://127.0.0.1:9";
    {
        auto game = tov::makeHeadlessGame(options);
        tov::Driver driver(*game);
        std::istringstream commands(script);
        std::ostringstream answers;
        tov::runScript(driver, commands, answers);
        std::istringstream lines(answers.str());
        while (std::getline(lines, line)) {
            if (nlohmann::json::parse(line, nullptr, false).is_discarded())
                std::abort(); // every answer is one line of JSON
        }
    }
    fs::remove_all(dataDir);
    fs::remove_all(tempDir);
    return 0;
}
