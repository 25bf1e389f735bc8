// The sound building blocks and the music composer: pitch, length, loop joins, determinism.

#include "assetgen/music.h"
#include "assetgen/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tov::assetgen {
namespace {

// Fundamental frequency by autocorrelation over the middle of a sound: the shortest lag whose
// correlation comes close to the best one (longer lags repeat it an octave lower).
double pitchOf(const Samples& s) {
    const size_t window = 4096, from = s.size() / 2 - window / 2;
    const size_t minLag = kSampleRate / 2000, maxLag = kSampleRate / 60;
    std::vector<double> corr(maxLag + 1, 0.0);
    double best = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        for (size_t i = 0; i < window; ++i)
            corr[lag] += double(s[from + i]) * s[from + i + lag];
        best = std::max(best, corr[lag]);
    }
    for (size_t lag = minLag + 1; lag < maxLag; ++lag)
        if (corr[lag] >= 0.9 * best && corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1])
            return double(kSampleRate) / lag;
    return 0;
}

TEST(Synth, VoicesSoundAtTheirNote) {
    struct Case {
        const char* voice;
        Samples sound;
        double hz;
    };
    synth::Tone sine;
    sine.from = sine.to = synth::hz(69);
    sine.seconds = 0.5;
    const Case cases[] = {
        {"sine", synth::tone(sine), 440},
        {"string A3", synth::pluck(synth::hz(57), 0.6, 0.3, 1), 220},
        {"string E4", synth::pluck(synth::hz(64), 0.6, 0.3, 2), 329.6},
        {"flute C5", synth::flute(synth::hz(72), 0.6, 3), 523.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voice);
        EXPECT_NEAR(pitchOf(c.sound), c.hz, c.hz * 0.03);
    }
}

TEST(Synth, GlideEndsAtItsTargetPitch) {
    synth::Tone t;
    t.from = 200;
    t.to = 800;
    t.seconds = 2;
    const Samples s = synth::tone(t);
    const Samples head(s.begin(), s.begin() + kSampleRate / 4);
    const Samples tail(s.end() - kSampleRate / 4, s.end());
    EXPECT_LT(pitchOf(head), 260);
    EXPECT_GT(pitchOf(tail), 650);
}

TEST(Synth, MixGrowsTheBufferAndWrappedMixFoldsTheTailToTheStart) {
    Samples dst(100, 0.0f);
    const Samples one(50, 1.0f);
    synth::mix(dst, one, 80.0 / kSampleRate);
    EXPECT_EQ(dst.size(), 130u);
    EXPECT_FLOAT_EQ(dst[129], 1.0f);

    Samples loop(100, 0.0f);
    synth::mixWrapped(loop, one, 80.0 / kSampleRate);
    EXPECT_EQ(loop.size(), 100u);
    EXPECT_FLOAT_EQ(loop[99], 1.0f);
    EXPECT_FLOAT_EQ(loop[0], 1.0f); // sample 100 of the note lands on the first
    EXPECT_FLOAT_EQ(loop[29], 1.0f);
    EXPECT_FLOAT_EQ(loop[30], 0.0f);
}

music::Piece shortPiece(bool loop) {
    music::Piece p;
    p.bpm = 120;
    p.beatsPerBar = 4;
    p.chords = {0, 5, 3, 4};
    p.bars = 8;
    p.loop = loop;
    return p;
}

TEST(Music, LoopIsWholeBarsAndStartsAndEndsAtRest) {
    const Samples s = music::render(shortPiece(true));
    // 8 bars of 4 beats at 120 bpm.
    EXPECT_EQ(s.size(), synth::samplesFor(16.0));
    EXPECT_NEAR(s.front(), 0.0f, 1e-3);
    EXPECT_NEAR(s.back(), 0.0f, 2e-3);
    float peak = 0;
    for (float x : s)
        peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.5f);
}

TEST(Music, OnceThroughPieceRingsOutPastItsLastBar) {
    const Samples s = music::render(shortPiece(false));
    EXPECT_GT(s.size(), synth::samplesFor(16.0));
    EXPECT_NEAR(s.back(), 0.0f, 1e-3);
}

TEST(Music, SameDescriptionSameSamplesOtherSeedOtherTune) {
    const music::Piece p = shortPiece(true);
    EXPECT_EQ(music::render(p), music::render(p));
    music::Piece other = p;
    other.seed = 99;
    EXPECT_NE(music::render(p), music::render(other));
}

} // namespace
} // namespace tov::assetgen
