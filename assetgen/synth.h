#pragma once

// The building blocks every sound is made of: voices, envelopes, noise, filters and mixing.
// Everything is deterministic: noise comes from generators seeded by the caller.

#include "assetgen/sounds.h"

#include <cstdint>

namespace tov::assetgen::synth {

// Frequency of a MIDI note number (69 = A 440 Hz).
double hz(double midiNote);
size_t samplesFor(double seconds);

struct Envelope {
    double attack = 0.005, decay = 0.1, sustain = 0.6, release = 0.1; // seconds, level
};

enum class Wave { Sine, Triangle, Square, Saw };

struct Tone {
    Wave wave = Wave::Sine;
    double from = 440, to = 440; // Hz, glided exponentially over the tone
    double seconds = 0.2;
    Envelope env;
    double vibratoHz = 0, vibratoDepth = 0; // depth in semitones
    double gain = 1;
};
Samples tone(const Tone& t);

// A plucked string (lute, harp, bass): a delay line fed with a seeded burst.
Samples pluck(double freq, double seconds, double brightness, uint64_t seed, double gain = 1);

// A breathy woodwind: sine with a little second harmonic, vibrato and breath noise.
Samples flute(double freq, double seconds, uint64_t seed, double gain = 1);

// A struck bell or chime: inharmonic partials decaying at different rates.
Samples bell(double freq, double seconds, double gain = 1, double inharmonic = 1);

struct Noise {
    double seconds = 0.2;
    Envelope env;
    double cutoffFrom = 4000, cutoffTo = 4000; // low-pass sweep, Hz
    double highpass = 0;                       // Hz, 0: none
    double gain = 1;
    uint64_t seed = 1;
};
Samples noise(const Noise& n);

// A hand drum: a pitched thump falling in pitch with a short noise slap.
Samples drum(double freq, double seconds, uint64_t seed, double gain = 1);

// Adds src into dst from atSeconds on, growing dst when needed.
void mix(Samples& dst, const Samples& src, double atSeconds, double gain = 1);
// Adds src into dst from atSeconds on, wrapping around the end (for loops).
void mixWrapped(Samples& dst, const Samples& src, double atSeconds, double gain = 1);

void lowpass(Samples& s, double cutoff);
// A feedback echo of the given delay, for a little room.
void echo(Samples& s, double delaySeconds, double feedback, double wet, bool wrap);
// Ramps the first and last milliseconds to silence.
void fadeEdges(Samples& s, double inMs, double outMs);
// Scales so the loudest sample is at peak.
void normalise(Samples& s, double peak);

} // namespace tov::assetgen::synth
