#include "store/identifiers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <random>
#include <set>
#include <vector>

namespace tov::store {
namespace {

// Hands out the given draws in order and remembers the range of every draw asked for.
class ScriptedRandom : public Random {
  public:
    explicit ScriptedRandom(std::vector<int> draws) : draws_(draws.begin(), draws.end()) {}
    int range(int lo, int hi) override {
        ranges.emplace_back(lo, hi);
        // Returning lo after the failure lets the generator finish instead of looping: a draw of 1
        // adds a character to an id or a room code.
        if (draws_.empty()) {
            ADD_FAILURE() << "more draws asked for than scripted";
            return lo;
        }
        const int draw = draws_.front();
        draws_.pop_front();
        return draw;
    }
    std::size_t left() const { return draws_.size(); }
    std::vector<std::pair<int, int>> ranges;

  private:
    std::deque<int> draws_;
};

// Uniform draws from a seeded generator, like the game's own.
class SeededRandom : public Random {
  public:
    explicit SeededRandom(std::uint32_t seed) : generator_(seed) {}
    int range(int lo, int hi) override {
        return std::uniform_int_distribution<int>(lo, hi)(generator_);
    }

  private:
    std::mt19937 generator_;
};

TEST(IdToken, MapsEachDrawToItsToken) {
    // Draws 1 to 10 give the number itself, 11 to 36 a small letter and 37 to 62 a capital; 0 and
    // 63 lie just outside and give nothing.
    const std::vector<std::pair<int, std::string>> cases{
        {1, "1"},  {9, "9"},  {10, "10"}, {11, "a"}, {36, "z"},
        {37, "A"}, {62, "Z"}, {0, ""},    {63, ""},
    };
    for (const auto& [draw, token] : cases)
        EXPECT_EQ(idToken(draw), token) << "draw " << draw;
}

TEST(IdToken, SixtyTwoDistinctTokensWithoutALoneZero) {
    std::set<std::string> tokens;
    for (int draw = 1; draw <= kTokenDraws; ++draw) {
        const std::string token = idToken(draw);
        EXPECT_NE(token, "0");
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), static_cast<std::size_t>(kTokenDraws));
}

struct ScriptedId {
    std::vector<int> draws;
    std::string expected;
};

TEST(ClientId, DrawsUntilMoreThanSixteenCharacters) {
    // Fifteen single characters bring the id just short of its limit, so the tail of each case
    // alone decides where drawing stops.
    const std::vector<int> fifteenOnes(15, 1);
    auto with = [&](std::vector<int> tail) {
        std::vector<int> draws = fifteenOnes;
        draws.insert(draws.end(), tail.begin(), tail.end());
        return draws;
    };
    const std::string ones(15, '1');
    const std::vector<ScriptedId> cases{
        // A "10" drawn at 16 characters makes 18.
        {with({11, 10}), ones + "a10"},
        // A "10" drawn at 15 characters reaches 17 and ends the id.
        {with({10}), ones + "10"},
        {with({37, 62}), ones + "AZ"},
    };
    for (const auto& c : cases) {
        ScriptedRandom random(c.draws);
        EXPECT_EQ(generateClientId(random), c.expected);
        // A draw left over would mean the generator stopped too early; one too many already fails
        // inside range().
        EXPECT_EQ(random.left(), 0u) << c.expected;
        for (const auto& range : random.ranges)
            EXPECT_EQ(range, std::make_pair(1, 62));
    }
}

TEST(ClientId, SeededIdsAreSeventeenOrEighteenCharactersWithNoLoneZero) {
    bool sawEighteen = false;
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        SeededRandom random(seed);
        const std::string id = generateClientId(random);
        // Drawing stops at the first length above 16 and a token has one or two characters, so 16
        // + 2 = 18 is the longest.
        ASSERT_TRUE(id.size() == 17 || id.size() == 18) << id;
        sawEighteen = sawEighteen || id.size() == 18;
        for (std::size_t i = 0; i < id.size(); ++i) {
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(id[i]))) << id;
            // No token is "0", so a zero can only be the second half of "10".
            if (id[i] == '0') {
                ASSERT_TRUE(i > 0 && id[i - 1] == '1') << id;
            }
        }
    }
    // Without this the seeds might reach only one of the two lengths unnoticed.
    EXPECT_TRUE(sawEighteen);
}

TEST(PrivateChannel, DrawsUntilMoreThanEightCharacters) {
    // Eight characters are not enough: the first case draws "10" at 8 and ends with 10, the second
    // draws it at 7 and stops at 9.
    const std::vector<ScriptedId> cases{
        {{1, 2, 3, 4, 5, 6, 7, 8, 10}, "1234567810"},
        {{1, 2, 3, 4, 5, 6, 7, 10}, "123456710"},
        {{11, 12, 13, 14, 15, 16, 17, 18, 62}, "abcdefghZ"},
    };
    for (const auto& c : cases) {
        ScriptedRandom random(c.draws);
        EXPECT_EQ(drawPrivateChannel(random), c.expected);
        EXPECT_EQ(random.left(), 0u) << c.expected;
    }
}

TEST(RoomCode, OnlyDrawsOfOneToTwentySixAddALetter) {
    // In the second case 27, 62 and 40 are spent without adding a letter, so eight draws give
    // five: 26, 1, 13, 14 and 15 become Z, A, M, N and O.
    const std::vector<ScriptedId> cases{
        {{1, 2, 3, 4, 5}, "ABCDE"},
        {{27, 26, 62, 1, 40, 13, 14, 15}, "ZAMNO"},
    };
    for (const auto& c : cases) {
        ScriptedRandom random(c.draws);
        EXPECT_EQ(drawRoomCode(random), c.expected);
        EXPECT_EQ(random.left(), 0u) << c.expected;
        for (const auto& range : random.ranges)
            EXPECT_EQ(range, std::make_pair(1, 62));
    }
}

TEST(RoomCode, SeededCodesAreFiveCapitals) {
    for (std::uint32_t seed = 1; seed <= 500; ++seed) {
        SeededRandom random(seed);
        const std::string code = drawRoomCode(random);
        ASSERT_EQ(code.size(), 5u);
        for (char letter : code)
            ASSERT_TRUE(letter >= 'A' && letter <= 'Z') << code;
    }
}

} // namespace
} // namespace tov::store
