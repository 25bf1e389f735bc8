#include "assetgen/music.h"

#include "assetgen/rng.h"
#include "assetgen/synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tov::assetgen::music {

namespace {

constexpr int kPhraseBars = 4;

// Semitones above the tonic for each of the seven degrees. The arrays are static, so the returned
// reference stays valid.
const std::array<int, 7>& scaleOf(Mode m) {
    static constexpr std::array<int, 7> major{0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> minor{0, 2, 3, 5, 7, 8, 10};
    static constexpr std::array<int, 7> dorian{0, 2, 3, 5, 7, 9, 10};
    return m == Mode::Major ? major : m == Mode::Minor ? minor : dorian;
}

// One note of a line: scale degree (0 = tonic, 7 = the octave above), start and length in beats.
struct Note {
    int degree;
    double start, beats;
};

// Rhythms of one bar, in beats; the last of each list closes a phrase.
std::vector<std::vector<double>> rhythms(int beatsPerBar) {
    // Each pattern here adds up to 3 beats and each one below to 4; a metre other than 3 gets the
    // four-beat set.
    if (beatsPerBar == 3)
        return {{1, 1, 1}, {2, 1}, {1.5, 0.5, 1}, {0.5, 0.5, 1, 1}, {1, 0.5, 0.5, 1}, {3}};
    return {{1, 1, 1, 1},
            {1.5, 0.5, 1, 1},
            {0.5, 0.5, 1, 2},
            {1, 0.5, 0.5, 2},
            {2, 1, 1},
            {0.5, 0.5, 0.5, 0.5, 1, 1},
            {2, 2}};
}

// Tries root, third and fifth of the chord over four octaves, in rising order for each chord tone.
// From 9 over chord 3 the candidates 7 and 10 lie nearest, and 10 wins by one step against two.
int nearestChordTone(int from, int chord) {
    int best = from, bestDist = 99;
    for (int octave = -7; octave <= 14; octave += 7)
        for (int step : {0, 2, 4}) {
            const int d = chord + step + octave;
            if (std::abs(d - from) < bestDist) {
                best = d;
                bestDist = std::abs(d - from);
            }
        }
    return best;
}

int nearestTonic(int from, int lowest) {
    // Rounds to the closest multiple of 7, then goes up an octave if that falls more than two
    // steps under the phrase's floor. With lowest 7, degree 10 gives 7, 11 gives 14, and 3 gives 0
    // and so 7.
    int t = static_cast<int>(std::lround(from / 7.0)) * 7;
    return t < lowest - 2 ? t + 7 : t;
}

// A phrase of four bars over the given chords. The cadence ends on the tonic; otherwise on a
// tone of the last chord, leaving the ear waiting for the next phrase.
std::vector<Note> phrase(const Piece& p, const std::vector<int>& chords, uint64_t seed, int lowest,
                         bool cadence) {
    // The number of random draws depends on neither chords nor cadence, so two phrases with one
    // seed and metre share their rhythms and their random step choices.
    Rng rng(seed);
    const auto patterns = rhythms(p.beatsPerBar);
    std::vector<Note> line;
    int degree = lowest + 2;
    for (int bar = 0; bar < kPhraseBars; ++bar) {
        const bool last = bar == kPhraseBars - 1;
        // The random pick leaves out the last pattern, which is kept for the closing bar.
        const auto& rhythm = last ? patterns.back() : patterns[rng.next() % (patterns.size() - 1)];
        double beat = bar * p.beatsPerBar;
        for (size_t n = 0; n < rhythm.size(); ++n) {
            // The first note of a bar snaps to that bar's chord, so melody and harmony agree on
            // the strong beat; later notes walk from there.
            if (n == 0) {
                degree = nearestChordTone(degree, chords[static_cast<size_t>(bar)]);
            } else {
                const double r = rng.uniform();
                // 70% of moves go one step, 20% skip one, and 10% repeat the note.
                const int step = r < 0.7 ? 1 : r < 0.9 ? 2 : 0;
                int dir = rng.uniform() < 0.5 ? -1 : 1;
                // Turns back a move that would leave the range of lowest to lowest + 9. At degree
                // 7 with lowest 7, a step down becomes a step up.
                if (degree + dir * step < lowest || degree + dir * step > lowest + 9)
                    dir = -dir;
                degree += dir * step;
            }
            if (last && n + 1 == rhythm.size())
                degree = cadence ? nearestTonic(degree, lowest)
                                 : nearestChordTone(degree, chords.back());
            line.push_back({degree, beat, rhythm[n]});
            beat += rhythm[n];
        }
    }
    return line;
}

class Score {
  public:
    explicit Score(const Piece& p)
        : p_(p), beat_(60.0 / p.bpm),
          out_(synth::samplesFor(totalBars(p) * p.beatsPerBar * beat_), 0.0f) {}

    double midi(int degree, int octaveShift) const {
        const auto& scale = scaleOf(p_.mode);
        // floor, not integer division, so degrees below the tonic work: -1 gives octave -1 and
        // scale index 6. In minor on root 57, degree 9 is octave 1, index 2, so 57 + 12 + 3 = 72.
        const int octave = static_cast<int>(std::floor(degree / 7.0));
        const int inScale = degree - octave * 7;
        return p_.root + 12 * (octave + octaveShift) + scale[static_cast<size_t>(inScale)];
    }
    // Takes the position in beats. A looping piece wraps the sound round the buffer, so a tail
    // over the end continues at the start.
    void put(const Samples& s, double atBeat, double gain) {
        if (p_.loop)
            synth::mixWrapped(out_, s, atBeat * beat_, gain);
        else
            synth::mix(out_, s, atBeat * beat_, gain);
    }
    void play(Lead voice, double note, double atBeat, double beats, double gain, uint64_t seed) {
        const double f = synth::hz(note), len = beats * beat_;
        switch (voice) {
        case Lead::Flute:
            put(synth::flute(f, len * 0.95, seed), atBeat, gain * 0.5);
            break;
        case Lead::Lute:
            put(synth::pluck(f, len + 0.6, 0.75, seed), atBeat, gain * 0.7);
            break;
        case Lead::Fiddle: {
            synth::Tone t;
            t.wave = Wave::Saw;
            t.from = t.to = f;
            t.seconds = len * 0.97;
            // The last envelope value is capped at a third of the note: 0.05 for a note of 0.15 s,
            // and 0.1 from 0.3 s upwards.
            t.env = {0.04, 0.1, 0.8, std::min(0.1, len / 3)};
            t.vibratoHz = 5.5;
            t.vibratoDepth = 0.15;
            Samples s = synth::tone(t);
            synth::lowpass(s, 2200);
            synth::lowpass(s, 3200);
            put(s, atBeat, gain * 0.45);
            break;
        }
        case Lead::Bells:
            put(synth::bell(f, len + 1.2), atBeat, gain * 0.6);
            break;
        }
    }
    // Moves the buffer out, so call it after the last put.
    Samples take() { return std::move(out_); }
    double beat() const { return beat_; }

  private:
    using Wave = synth::Wave;
    // A reference, so the Piece must outlive the Score.
    const Piece& p_;
    // Seconds per beat, 0.5 at 120 bpm. It must stay declared before out_: members are initialised
    // in this order and the buffer length is computed from it.
    double beat_;
    Samples out_;
};

// One run of bars with its own chords and voices: the main section, the bridge, the return.
struct Section {
    int from, bars; // in bars from the start of the piece
    const std::vector<int>* chords;
    bool bridge, closing; // closing: the piece's last section, ending on the tonic
};

std::vector<Section> sections(const Piece& p) {
    if (p.bridgeBars <= 0 || p.bridge.empty())
        return {{0, p.bars, &p.chords, false, true}};
    return {{0, p.bars, &p.chords, false, false},
            {p.bars, p.bridgeBars, &p.bridge, true, false},
            {p.bars + p.bridgeBars, p.bars, &p.chords, false, true}};
}

const Section& sectionAt(const std::vector<Section>& all, int bar) {
    for (const Section& s : all)
        if (bar < s.from + s.bars)
            return s;
    return all.back();
}

int chordAt(const std::vector<Section>& all, int bar) {
    const Section& s = sectionAt(all, bar);
    return (*s.chords)[static_cast<size_t>(bar - s.from) % s.chords->size()];
}

void sectionMelody(const Piece& p, const std::vector<Section>& all, const Section& sec,
                   Score& score) {
    const int phrases = sec.bars / kPhraseBars;
    // The bridge has its own tune, a little higher, led by the second voice.
    const uint64_t tune = sec.bridge ? p.seed * 131 + 7 : p.seed;
    const Lead lead = sec.bridge ? p.second : p.lead, answer = sec.bridge ? p.lead : p.second;
    for (int ph = 0; ph < phrases; ++ph) {
        const int firstBar = sec.from + ph * kPhraseBars;
        std::vector<int> chords;
        for (int b = 0; b < kPhraseBars; ++b)
            chords.push_back(chordAt(all, firstBar + b));
        // A plain form: the opening phrase, contrasting middle phrases a little higher, and
        // the opening again, closing on the tonic at the end of the piece.
        const bool first = ph == 0, last = ph == phrases - 1;
        const uint64_t seed = (first || last) ? tune : tune * 31 + static_cast<uint64_t>(ph);
        const int home = sec.bridge ? 9 : 7;
        const int lowest = (first || last) ? home : home + 2;
        auto line = phrase(p, chords, seed, lowest, last && sec.closing);
        if (last && phrases > 1) {
            // Same opening as the first phrase, own ending.
            const auto opening = phrase(p, chords, tune, home, false);
            for (size_t i = 0; i < line.size() && i < opening.size(); ++i)
                if (opening[i].start < 2 * p.beatsPerBar)
                    line[i] = opening[i];
        }
        const double offset = firstBar * p.beatsPerBar;
        uint64_t noteSeed = tune * 1000 + static_cast<uint64_t>(firstBar) * 100;
        for (const Note& n : line) {
            score.play(lead, score.midi(n.degree, 0), offset + n.start, n.beats, 1.0, ++noteSeed);
            // In the middle, and all through the bridge, the other voice follows a third below.
            if (sec.bridge || (!first && !last))
                score.play(answer, score.midi(n.degree - 2, 0), offset + n.start, n.beats, 0.45,
                           ++noteSeed);
        }
    }
}

void melody(const Piece& p, Score& score) {
    const auto all = sections(p);
    for (const Section& sec : all)
        sectionMelody(p, all, sec, score);
}

void accompaniment(const Piece& p, Score& score) {
    const auto all = sections(p);
    uint64_t seed = p.seed * 7919;
    for (int bar = 0; bar < totalBars(p); ++bar) {
        const int c = chordAt(all, bar);
        const bool bridge = sectionAt(all, bar).bridge;
        const double at = bar * p.beatsPerBar;
        // Bass: root on the first beat, the fifth later in the bar.
        const double half = 2;
        // Kept above E2 so the string still sounds like a note.
        auto bassNote = [&](int degree) {
            const double n = score.midi(degree, -2);
            return n < 40 ? n + 12 : n;
        };
        score.play(Lead::Lute, bassNote(c), at, half, 0.9, ++seed);
        score.play(Lead::Lute, bassNote(c + 4), at + half, p.beatsPerBar - half, 0.7, ++seed);
        if (p.arpeggio > 0) {
            // Broken chords in eighths; each piece picks its own figure.
            static constexpr std::array<std::array<int, 6>, 3> kFigures{
                {{0, 2, 4, 7, 4, 2}, {0, 4, 2, 4, 7, 4}, {0, 4, 7, 9, 7, 4}}};
            const auto& figure = kFigures[(p.seed + (bridge ? 1 : 0)) % kFigures.size()];
            for (int e = 0; e < p.beatsPerBar * 2; ++e)
                score.play(Lead::Lute, score.midi(c + figure[static_cast<size_t>(e) % 6], -1),
                           at + e * 0.5, 1.5, 0.22 * p.arpeggio, ++seed);
        }
        if (p.pad > 0)
            for (int step : {0, 2, 4}) {
                synth::Tone t;
                t.wave = synth::Wave::Triangle;
                t.from = t.to = synth::hz(score.midi(c + step, -1));
                t.seconds = p.beatsPerBar * score.beat();
                t.env = {0.3, 0.2, 0.8, 0.4};
                score.put(synth::tone(t), at, 0.07 * p.pad);
            }
        // The bridge drops the drums back a little.
        const double drums = p.drums * (bridge ? 0.6 : 1.0);
        if (drums > 0)
            for (int b = 0; b < p.beatsPerBar; ++b) {
                const bool down = b == 0 || (p.beatsPerBar == 4 && b == 2);
                score.put(synth::drum(down ? 85 : 170, down ? 0.35 : 0.15, ++seed), at + b,
                          (down ? 0.6 : 0.3) * drums);
                synth::Noise shaker;
                shaker.seconds = 0.06;
                shaker.env = {0.003, 0.03, 0.2, 0.02};
                shaker.cutoffFrom = shaker.cutoffTo = 9000;
                shaker.highpass = 4000;
                shaker.seed = ++seed;
                score.put(synth::noise(shaker), at + b + 0.5, 0.12 * drums);
            }
    }
}

} // namespace

int totalBars(const Piece& p) {
    return p.bridgeBars > 0 && !p.bridge.empty() ? 2 * p.bars + p.bridgeBars : p.bars;
}

Samples render(const Piece& p) {
    Score score(p);
    melody(p, score);
    accompaniment(p, score);
    Samples s = score.take();
    // The order matters: echo adds to the level, so normalising follows it, and the fades come
    // last so that nothing is added to the edges again. A looping piece keeps its closing fade
    // short to hide the join, while a piece played once dies away slowly.
    synth::echo(s, score.beat() * 0.75, 0.3, 0.18, p.loop);
    synth::normalise(s, 0.8);
    synth::fadeEdges(s, 6, p.loop ? 6 : 1500);
    return s;
}

} // namespace tov::assetgen::music
