#pragma once

#include "engine/core/random.h"

#include <cstdint>

namespace tov::sim {

// splitmix64: spreads one seed word into well-mixed state words.
constexpr std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// xoshiro256**: fast and good enough for millions of simulated duels. Not the game's source.
class FastRandom final : public Random {
  public:
    explicit FastRandom(std::uint64_t seed) {
        for (std::uint64_t& word : s_) {
            word = splitmix64(seed);
        }
    }

    int range(int lo, int hi) override {
        const std::uint64_t span =
            static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
        // Lemire's multiply-and-reject: exactly uniform without a division on the common path.
        std::uint64_t x = next() >> 32;
        std::uint64_t m = x * span;
        std::uint32_t low = static_cast<std::uint32_t>(m);
        if (low < span) {
            const std::uint32_t threshold =
                static_cast<std::uint32_t>((0x100000000ULL - span) % span);
            while (low < threshold) {
                x = next() >> 32;
                m = x * span;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return lo + static_cast<int>(m >> 32);
    }

  private:
    static constexpr std::uint64_t rotl(std::uint64_t x, int k) {
        return (x << k) | (x >> (64 - k));
    }

    std::uint64_t next() {
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    std::uint64_t s_[4];
};

} // namespace tov::sim
