/*
 * Renders sounds as buffers of mono float samples and offers in-place tools to layer and finish
 * them. A voice sizes its buffer with samplesFor, then computes it sample by sample from an
 * oscillator, a delay line or filtered noise, shaped by a level curve and a gain. drum is two such
 * voices joined by mix. No state outlives a call and random draws come from a generator built from
 * the caller's seed. Layers can add up past 1, so normalise belongs after the steps that add
 * signal.
 */
#include "assetgen/synth.h"

#include "assetgen/rng.h"

#include <algorithm>
#include <cmath>

namespace tov::assetgen::synth {

namespace {

constexpr double kTwoPi = 2 * M_PI;

// Level of an attack-decay-sustain-release envelope at time t of a note lasting `length`.
double envelopeAt(const Envelope& e, double t, double length) {
    // The release is counted back from the end, so it lies inside the note: 0.2 s long with a 0.1
    // s release starts to fade at 0.1 s.
    const double releaseStart = std::max(0.0, length - e.release);
    double level;
    if (t < e.attack)
        level = t / e.attack;
    else if (t < e.attack + e.decay)
        level = 1 - (1 - e.sustain) * (t - e.attack) / e.decay;
    else
        level = e.sustain;
    // Multiplying, not replacing, lets a release that overlaps the attack or decay carry on from
    // the level reached, without a jump.
    if (t > releaseStart && e.release > 0)
        level *= std::max(0.0, 1 - (t - releaseStart) / e.release);
    return level;
}

double waveAt(Wave w, double phase) { // phase in cycles
    // Keeps only the fraction of a cycle, 0 up to 1, so callers may let the phase grow without
    // limit.
    const double p = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine:
        return std::sin(kTwoPi * p);
    case Wave::Triangle:
        // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back, so the two halves meet without
        // a step.
        return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case Wave::Square:
        return p < 0.5 ? 0.7 : -0.7;
    case Wave::Saw:
        break;
    }
    return 2 * p - 1;
}

} // namespace

double hz(double midiNote) {
    // Twelve semitones double the frequency: 81 gives 880 Hz. Fractional notes work too.
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

size_t samplesFor(double seconds) {
    // Rounds down, and negative times count as 0: 0.05 s gives 2205 samples.
    return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate);
}

Samples tone(const Tone& t) {
    Samples s(samplesFor(t.seconds));
    double phase = 0;
    // The glide is even in pitch, not in Hz: from 880 to 440, the midpoint is about 622 Hz. It
    // needs a non-zero start frequency.
    const double ratio = t.to / t.from;
    for (size_t i = 0; i < s.size(); ++i) {
        const double time = double(i) / kSampleRate, k = time / t.seconds;
        double f = t.from * std::pow(ratio, k);
        if (t.vibratoDepth > 0)
            f *= std::pow(2.0, t.vibratoDepth * std::sin(kTwoPi * t.vibratoHz * time) / 12);
        // The phase is summed step by step because the frequency changes; multiplying the current
        // frequency by the time would bend the pitch wrongly.
        phase += f / kSampleRate;
        s[i] =
            static_cast<float>(t.gain * envelopeAt(t.env, time, t.seconds) * waveAt(t.wave, phase));
    }
    return s;
}

Samples pluck(double freq, double seconds, double brightness, uint64_t seed, double gain) {
    Samples s(samplesFor(seconds));
    // The delay holds one cycle in whole samples: 440 Hz gives 100.2, cut to 100. At least 2 are
    // kept so each sample has a separate neighbour to average with.
    const size_t period = std::max<size_t>(2, static_cast<size_t>(kSampleRate / freq));
    std::vector<double> line(period);
    Rng rng(seed);
    // A softened burst: brighter strings keep more of the raw noise.
    double prev = 0;
    for (auto& v : line) {
        const double raw = rng.range(-1, 1);
        prev = prev + brightness * (raw - prev);
        v = prev;
    }
    // Each pass replaces a sample by nearly the mean of itself and the next, which dulls and fades
    // the string. Brightness 1 gives 0.4997, just under the 0.5 of a lossless mean; from 1.25 up
    // the loop would no longer lose level.
    const double damping = 0.4985 + 0.0012 * brightness;
    size_t idx = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const size_t nextIdx = (idx + 1) % period;
        const double out = line[idx];
        line[idx] = damping * (line[idx] + line[nextIdx]);
        idx = nextIdx;
        const double time = double(i) / kSampleRate;
        const double tail = std::min(1.0, (seconds - time) / 0.03); // no click at the cut
        s[i] = static_cast<float>(gain * out * tail);
    }
    return s;
}

Samples flute(double freq, double seconds, uint64_t seed, double gain) {
    Samples s(samplesFor(seconds));
    Rng rng(seed);
    // Short notes get a shorter release: 0.15 s long leaves 0.05 s for it.
    const Envelope env{0.06, 0.1, 0.85, std::min(0.12, seconds / 3)};
    double phase = 0, breath = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double time = double(i) / kSampleRate;
        // The vibrato sets in after the attack, as a player's would.
        const double vib = 0.12 * std::min(1.0, time / 0.3) * std::sin(kTwoPi * 5.2 * time);
        phase += freq * std::pow(2.0, vib / 12) / kSampleRate;
        // Moves 8% of the way to a new random value per sample, turning harsh white noise into a
        // soft hiss.
        breath += 0.08 * (rng.range(-1, 1) - breath);
        const double body = std::sin(kTwoPi * phase) + 0.22 * std::sin(2 * kTwoPi * phase) +
                            0.06 * std::sin(3 * kTwoPi * phase);
        s[i] = static_cast<float>(gain * envelopeAt(env, time, seconds) * (body + breath * 1.2));
    }
    return s;
}

Samples bell(double freq, double seconds, double gain, double inharmonic) {
    static constexpr double kRatio[] = {1.0, 2.0, 2.76, 5.4, 8.9};
    static constexpr double kLevel[] = {1.0, 0.5, 0.35, 0.2, 0.1};
    static constexpr double kDecay[] = {1.0, 1.6, 2.4, 4.0, 6.0};
    Samples s(samplesFor(seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kSampleRate;
        double v = 0;
        for (int p = 0; p < 5; ++p) {
            // Scales each partial's distance from the fundamental: at 0.5 the 2.76 partial moves
            // to 1.88, and at 0 all five fall on the fundamental.
            const double r = 1 + (kRatio[p] - 1) * inharmonic;
            // Decay follows the length: the fundamental ends at exp(-3), about 5%, and the highest
            // partial at exp(-18). The tail below removes what is left.
            v += kLevel[p] * std::exp(-t * kDecay[p] * 3 / seconds) *
                 std::sin(kTwoPi * freq * r * t);
        }
        const double attack = std::min(1.0, t / 0.002);
        const double tail = std::min(1.0, (seconds - t) / 0.02);
        // The partial levels sum to 2.15, so 0.45 holds the peak to about 0.97 of gain.
        s[i] = static_cast<float>(gain * 0.45 * v * attack * tail);
    }
    return s;
}

Samples noise(const Noise& n) {
    Samples s(samplesFor(n.seconds));
    Rng rng(n.seed);
    double low = 0, high = 0, prevLow = 0;
    const double ratio = n.cutoffTo / n.cutoffFrom;
    const double highpassKeep = std::exp(-kTwoPi * n.highpass / kSampleRate);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kSampleRate;
        const double cutoff = n.cutoffFrom * std::pow(ratio, t / n.seconds);
        // Recomputed for each sample, since the cutoff sweeps during the sound.
        const double a = 1 - std::exp(-kTwoPi * cutoff / kSampleRate);
        low += a * (rng.range(-1, 1) - low);
        double v = low;
        if (n.highpass > 0) {
            // Passes changes in the low-passed signal while a steady level dies away; prevLow must
            // be updated after this line, not before.
            high = highpassKeep * (high + low - prevLow);
            prevLow = low;
            v = high;
        }
        s[i] = static_cast<float>(n.gain * envelopeAt(n.env, t, n.seconds) * v * 2.5);
    }
    return s;
}

Samples drum(double freq, double seconds, uint64_t seed, double gain) {
    Tone body;
    body.from = freq * 1.8;
    body.to = freq;
    body.seconds = seconds;
    body.env = {0.002, seconds * 0.6, 0.0, 0.02};
    body.gain = gain;
    Samples s = tone(body);
    Noise slap;
    slap.seconds = std::min(0.05, seconds);
    slap.env = {0.001, 0.03, 0.0, 0.01};
    slap.cutoffFrom = 3000;
    slap.cutoffTo = 800;
    slap.gain = gain * 0.35;
    slap.seed = seed;
    // The slap is never longer than the body, so mixing it at 0 keeps the drum's length.
    mix(s, noise(slap), 0);
    return s;
}

void mix(Samples& dst, const Samples& src, double atSeconds, double gain) {
    const size_t at = samplesFor(atSeconds);
    if (dst.size() < at + src.size())
        dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i)
        dst[at + i] += static_cast<float>(gain * src[i]);
}

void mixWrapped(Samples& dst, const Samples& src, double atSeconds, double gain) {
    if (dst.empty())
        return;
    const size_t at = samplesFor(atSeconds);
    // With 10 samples in dst, a 4-sample src placed at 8 lands on 8, 9, 0 and 1.
    for (size_t i = 0; i < src.size(); ++i)
        dst[(at + i) % dst.size()] += static_cast<float>(gain * src[i]);
}

void lowpass(Samples& s, double cutoff) {
    const double a = 1 - std::exp(-kTwoPi * cutoff / kSampleRate);
    double y = 0;
    for (auto& x : s) {
        y += a * (x - y);
        x = static_cast<float>(y);
    }
}

void echo(Samples& s, double delaySeconds, double feedback, double wet, bool wrap) {
    const size_t d = std::max<size_t>(1, samplesFor(delaySeconds));
    if (s.size() <= d)
        return;
    Samples tap(s.size(), 0.0f);
    // Two passes round a loop so the echo of the last bar lands on the first.
    const int passes = wrap ? 2 : 1;
    for (int p = 0; p < passes; ++p)
        for (size_t i = 0; i < s.size(); ++i) {
            // Without wrap this underflows while i < d, so the skip below must come before the
            // index is used. With wrap, adding the size first keeps it non-negative.
            const size_t from = wrap ? (i + s.size() - d) % s.size() : i - d;
            if (!wrap && i < d)
                continue;
            tap[i] = static_cast<float>(feedback * tap[from] + s[from]);
        }
    // Added only now, because the passes above must read the dry signal; the repeats live in tap.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += static_cast<float>(wet * tap[i]);
}

void fadeEdges(Samples& s, double inMs, double outMs) {
    const size_t in = std::min(s.size(), samplesFor(inMs / 1000));
    const size_t out = std::min(s.size(), samplesFor(outMs / 1000));
    for (size_t i = 0; i < in; ++i)
        s[i] *= static_cast<float>(double(i) / in);
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(double(i) / out);
}

void normalise(Samples& s, double peak) {
    float top = 0;
    for (float x : s)
        top = std::max(top, std::abs(x));
    // Silence and empty buffers stay as they are, which avoids a division by zero.
    if (top <= 0)
        return;
    const float k = static_cast<float>(peak / top);
    for (auto& x : s)
        x *= k;
}

} // namespace tov::assetgen::synth
