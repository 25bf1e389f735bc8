#pragma once

#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tov::test {

// A headless game sent straight to one of the story's screens, with the shared cache set as
// the screens before it would leave it. The scenes the story leads into get a bare stand-in
// where the game has none, so these tests only watch the hand-over.
class StoryScreenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void open(const std::string& scene);
    void standIn(std::initializer_list<const char*> scenes);

    double alpha(const std::string& name) const;
    // The named object is part way through a fade.
    void expectMidFade(const std::string& name) const;
    // The named object's alpha, or kMidFade for part way through a fade.
    static constexpr double kMidFade = -1;
    void expectAlpha(const std::string& name, double expected) const;
    // The screen stays `from` for another ms - 1 and has become `to` at ms.
    void expectLeavesAfter(long long ms, const std::string& from, const std::string& to);
    nlohmann::json sprite(const std::string& name) const;
    std::string turnState() { return game.inspect().value("turnState", ""); }
    // Journal entries of one kind ("play", "fadeout", "fadein", ...) since the last read.
    static nlohmann::json entries(const nlohmann::json& journal, const std::string& kind);

    TestGame game;
};

} // namespace tov::test
