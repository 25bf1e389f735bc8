// The sound building blocks and the music composer: pitch, length, loop joins, determinism.

#include "assetgen/music.h"
#include "assetgen/synth.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tov::assetgen {
namespace {

// Fundamental frequency by autocorrelation over the middle of a sound: the shortest lag whose
// correlation comes close to the best one (longer lags repeat it an octave lower).
double pitchOf(const Samples& s) {
    // The window is taken from the middle, so a note's onset and its end stay out of the measure.
    // The sound must hold at least window + 2 * maxLag samples: from is unsigned, and from + i +
    // lag has to stay inside s.
    const size_t window = 4096, from = s.size() / 2 - window / 2;
    // A lag of kSampleRate / f samples is one period of f, so these limits let the search find
    // pitches from about 60 to 2000 Hz.
    const size_t minLag = kSampleRate / 2000, maxLag = kSampleRate / 60;
    std::vector<double> corr(maxLag + 1, 0.0);
    double best = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        for (size_t i = 0; i < window; ++i)
            corr[lag] += double(s[from + i]) * s[from + i + lag];
        best = std::max(best, corr[lag]);
    }
    // Both end lags are left out because the peak test reads a neighbour on each side. The 0.9
    // lets the first period win even when a multiple of it correlates slightly better.
    for (size_t lag = minLag + 1; lag < maxLag; ++lag)
        if (corr[lag] >= 0.9 * best && corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1])
            return double(kSampleRate) / lag;
    // No peak was found. 0 lies far outside the bands that the voice cases accept.
    return 0;
}

TEST(Synth, VoicesSoundAtTheirNote) {
    struct Case {
        const char* voice;
        Samples sound;
        double hz;
    };
    synth::Tone sine;
    // Note numbers count semitones with 69 at 440 Hz, so 57 is an octave lower at 220 and 72 is
    // three semitones higher at 523.3.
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
        // Three percent is about half a semitone: around 440 it accepts 426.8 to 453.2, while the
        // neighbouring notes lie at 415.3 and 466.2.
        EXPECT_NEAR(pitchOf(c.sound), c.hz, c.hz * 0.03);
    }
}

TEST(Synth, GlideEndsAtItsTargetPitch) {
    synth::Tone t;
    t.from = 200;
    t.to = 800;
    t.seconds = 2;
    const Samples s = synth::tone(t);
    // pitchOf reads the middle of each quarter second, so the bounds allow for the glide's
    // movement: an even glide from 200 to 800 in 2 s is already at 237.5 Hz after 0.125 s.
    const Samples head(s.begin(), s.begin() + kSampleRate / 4);
    const Samples tail(s.end() - kSampleRate / 4, s.end());
    EXPECT_LT(pitchOf(head), 260);
    EXPECT_GT(pitchOf(tail), 650);
}

TEST(Synth, MixGrowsTheBufferAndWrappedMixFoldsTheTailToTheStart) {
    Samples dst(100, 0.0f);
    const Samples one(50, 1.0f);
    // The offset is given in seconds, here 80 samples. 80 + 50 runs past the 100 samples, so the
    // buffer must grow to 130.
    synth::mix(dst, one, 80.0 / kSampleRate);
    EXPECT_EQ(dst.size(), 130u);
    EXPECT_FLOAT_EQ(dst[129], 1.0f);

    Samples loop(100, 0.0f);
    // The same note in a fixed loop covers samples 80 to 99 and then 0 to 29, which leaves 30 as
    // the first one untouched.
    synth::mixWrapped(loop, one, 80.0 / kSampleRate);
    EXPECT_EQ(loop.size(), 100u);
    EXPECT_FLOAT_EQ(loop[99], 1.0f);
    EXPECT_FLOAT_EQ(loop[0], 1.0f); // sample 100 of the note lands on the first
    EXPECT_FLOAT_EQ(loop[29], 1.0f);
    EXPECT_FLOAT_EQ(loop[30], 0.0f);
}

music::Piece shortPiece(bool loop) {
    music::Piece p;
    // 120 bpm makes a beat 0.5 s, so 8 bars of 4 beats last the 16 s that the length checks count
    // on.
    p.bpm = 120;
    p.beatsPerBar = 4;
    p.chords = {0, 5, 3, 4};
    p.bars = 8;
    p.loop = loop;
    return p;
}

TEST(Music, LoopIsWholeBarsAndStartsAndEndsAtRest) {
    struct Case {
        const char* name;
        int bridgeBars;
        double seconds; // bars of 4 beats at 120 bpm take 2 s
    };
    for (const Case& c :
         {Case{"main section alone", 0, 16.0}, Case{"main, bridge, main again", 4, 40.0}}) {
        SCOPED_TRACE(c.name);
        music::Piece p = shortPiece(true);
        p.bridge = {3, 1, 5, 4};
        p.bridgeBars = c.bridgeBars;
        const Samples s = music::render(p);
        EXPECT_EQ(s.size(), synth::samplesFor(c.seconds));
        EXPECT_NEAR(s.front(), 0.0f, 1e-3);
        EXPECT_NEAR(s.back(), 0.0f, 2e-3);
        float peak = 0;
        for (float x : s)
            peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.5f);
    }
}

TEST(Music, OnceThroughPieceRingsOutPastItsLastBar) {
    const Samples s = music::render(shortPiece(false));
    EXPECT_GT(s.size(), synth::samplesFor(16.0));
    // The ending has to die away inside the buffer, not be cut off while it still sounds.
    EXPECT_NEAR(s.back(), 0.0f, 1e-3);
}

TEST(Music, SameDescriptionSameSamplesOtherSeedOtherTune) {
    const music::Piece p = shortPiece(true);
    // The comparison is sample for sample, with no tolerance.
    EXPECT_EQ(music::render(p), music::render(p));
    music::Piece other = p;
    other.seed = 99;
    EXPECT_NE(music::render(p), music::render(other));
}

// Energy per pitch class (0 = C), by Goertzel filters at every semitone from C3 to B5.
std::array<double, 12> chroma(const Samples& s) {
    std::array<double, 12> energy{};
    for (int note = 48; note < 84; ++note) {
        // The filter's coefficient is twice the cosine of the note's phase step per sample.
        const double k = 2 * std::cos(2 * M_PI * synth::hz(note) / kSampleRate);
        const size_t block = 4096;
        // The filter starts from zero in each block, and a remainder shorter than a block is left
        // out.
        for (size_t start = 0; start + block <= s.size(); start += block) {
            double a = 0, b = 0;
            for (size_t i = start; i < start + block; ++i) {
                const double c = s[i] + k * a - b;
                b = a;
                a = c;
            }
            // This is the squared magnitude at the note's frequency, taken from the last two
            // filter states. Notes 48, 60 and 72 all add to class 0.
            energy[static_cast<size_t>(note % 12)] += a * a + b * b - k * a * b;
        }
    }
    return energy;
}

TEST(Music, NotesStayInTheKeyAndMode) {
    struct Case {
        const char* name;
        int root;
        music::Mode mode;
        std::array<int, 7> scale; // pitch classes
    };
    const Case cases[] = {
        {"D major", 62, music::Mode::Major, {2, 4, 6, 7, 9, 11, 1}},
        {"A minor", 57, music::Mode::Minor, {9, 11, 0, 2, 4, 5, 7}},
        {"E dorian", 52, music::Mode::Dorian, {4, 6, 7, 9, 11, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        music::Piece p = shortPiece(true);
        p.root = c.root;
        p.mode = c.mode;
        p.bridge = {3, 1, 5, 4}; // the second section keeps to the key as well
        p.bridgeBars = 4;
        p.drums = 0; // drums sound on every pitch
        const auto energy = chroma(music::render(p));
        double inKey = 0, total = 0;
        for (int pc = 0; pc < 12; ++pc) {
            total += energy[static_cast<size_t>(pc)];
            for (int n : c.scale)
                if (n == pc)
                    inKey += energy[static_cast<size_t>(pc)];
        }
        // About 0.95 in tune; a scale one note off falls below 0.8.
        EXPECT_GT(inKey / total, 0.9);
    }
}

TEST(Levels, RmsAndPeakAndTheBandEverySoundKeepsTo) {
    const Samples quarter(1000, 0.25f);
    EXPECT_NEAR(levelOf(quarter).rms, 0.25, 1e-6);
    EXPECT_NEAR(levelOf({0.0f, -0.5f, 0.5f, 0.0f}).rms, std::sqrt(0.125), 1e-6);
    EXPECT_NEAR(levelOf({0.1f, -0.9f}).peak, 0.9, 1e-6);
    struct Case {
        double rms, peak;
        const char* fault; // the start of the reason, or "" inside the band
    };
    for (const Case& c : {Case{0.12, 0.5, ""}, Case{0.36, 0.55, "RMS 0.360 is above"},
                          Case{0.02, 0.5, "RMS 0.020 is below"}, Case{0.15, 1.0, "peak 1.000"},
                          Case{0.15, 0.95, ""}}) {
        SCOPED_TRACE(c.rms);
        const std::string why = outsideBand({c.rms, c.peak});
        if (*c.fault == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_EQ(why.rfind(c.fault, 0), 0u) << why;
    }
}

} // namespace
} // namespace tov::assetgen
