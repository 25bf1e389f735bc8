#include "engine/core/log.h"

#include "tests/support/captured_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tov {
namespace {

TEST(Log, OneShapeOfLineWithLevelAndSubsystemAndNoLineBreakInside) {
    struct Case {
        log::Level level;
        const char* subsystem;
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {log::Level::Info, "relay", "listening on 127.0.0.1:1337",
         "[info] relay: listening on 127.0.0.1:1337"},
        {log::Level::Warning, "social", "upload failed", "[warning] social: upload failed"},
        {log::Level::Error, "store", "cannot open x: y", "[error] store: cannot open x: y"},
        {log::Level::Error, "social", "HTTP 500: bad\r\nforged line",
         "[error] social: HTTP 500: bad  forged line"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log::format(c.level, c.subsystem, c.message), c.line);
}

TEST(Log, LinesGoToStandardErrorUnlessASinkTakesThem) {
    ::testing::internal::CaptureStderr();
    log::warning("display", "sheet a.png has no sequence \"x\"");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[warning] display: sheet a.png has no sequence \"x\"\n");

    std::string err;
    {
        testkit::CapturedProcessLog captured;
        ::testing::internal::CaptureStderr();
        log::error("store", "cannot use data.db");
        err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(captured.lines(), std::vector<std::string>{"[error] store: cannot use data.db"});
    }
    EXPECT_EQ(err, "");

    // The capture put standard error back when it ended.
    ::testing::internal::CaptureStderr();
    log::info("scene", "back");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[info] scene: back\n");
}

TEST(Log, ALoggerWithASinkKeepsItsLinesAndOneWithoutWritesToTheProcessLog) {
    testkit::CapturedProcessLog process;
    testkit::CapturedLog own;
    log::Logger mine("relay", own.sink());
    log::Logger shared("relay");
    mine.warning("refused a connection");
    shared.info("stopped");
    EXPECT_EQ(own.lines(), std::vector<std::string>{"[warning] relay: refused a connection"});
    EXPECT_EQ(process.lines(), std::vector<std::string>{"[info] relay: stopped"});
}

TEST(Log, LinesOfSeveralThreadsReachStandardErrorWhole) {
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                log::info("relay", "thread " + std::to_string(t) + " line " + std::to_string(i) +
                                       std::string(100, 'x'));
        });
    for (auto& t : threads)
        t.join();
    std::istringstream text(::testing::internal::GetCapturedStderr());
    int count = 0;
    for (std::string line; std::getline(text, line); ++count) {
        ASSERT_EQ(line.rfind("[info] relay: thread ", 0), 0u) << line;
        ASSERT_EQ(line.substr(line.size() - 100), std::string(100, 'x')) << line;
    }
    EXPECT_EQ(count, 8 * 200);
}

} // namespace
} // namespace tov
