#include "app/catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string error; // what it wrote to standard error
};

// Runs the game in `folder` with `args`, standard input empty.
Outcome runGame(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), TOV_GAME_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path errors = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    Outcome out;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errors);
    out.error.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(errors);
    return out;
}

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::path(::testing::TempDir()) / ("tov-command-line-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "empty");
        fs::create_directories(folder / "data");
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

// Each start refused says why in one line and leaves nothing behind.
TEST_F(CommandLine, RefusedStartsSayWhyAndExitWithTheirStatus) {
    const std::string data = (folder / "data").string();
    const std::string empty = (folder / "empty").string();
    const auto& all = tov::assets::all();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {{"--headless", "--data-dir", data, "--script", empty}, 2, {"--script", empty}},
        {{"--data-dir", "--headless"}, 2, {"--data-dir", "--headless"}},
        {{"--headless", "--data-dir", "", "--script", "-"}, 2, {"--data-dir"}},
        {{"--headless", "--data-dir", data, "--resources", "", "--script", "-"},
         2,
         {"--resources"}},
        {{"--headless", "--data-dir", data, "--resources", empty, "--script", "-"},
         1,
         {std::to_string(all.size()) + " of " + std::to_string(all.size()), empty, all.front().path,
          "tov-assetgen"}},
    };
    for (const auto& c : cases) {
        const Outcome out = runGame(folder, c.args);
        std::string shown;
        for (const auto& a : c.args)
            shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(out.status, c.status) << out.error;
        for (const auto& m : c.mentions)
            EXPECT_NE(out.error.find(m), std::string::npos) << m << " in: " << out.error;
        // One line of the game's own words (log lines may come before it).
        size_t ownLines = 0;
        for (size_t at = 0; (at = out.error.find("tides-of-valor: ", at)) != std::string::npos;
             ++at)
            ownLines += at == 0 || out.error[at - 1] == '\n';
        EXPECT_EQ(ownLines, 1u) << out.error;
        EXPECT_FALSE(fs::exists(folder / "--headless"));
    }
}

} // namespace
