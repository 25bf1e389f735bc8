#pragma once

// The game's music: each piece is composed from a short description (key, mode, tempo, chords,
// instruments) by fixed rules, so it comes out the same on every run.

#include "assetgen/sounds.h"

#include <cstdint>
#include <vector>

namespace tov::assetgen::music {

enum class Lead { Flute, Lute, Fiddle, Bells };
enum class Mode { Major, Minor, Dorian };

struct Piece {
    int root = 57; // MIDI note of the tonic (57: A3)
    Mode mode = Mode::Minor;
    double bpm = 120;
    int beatsPerBar = 4;
    std::vector<int> chords; // one scale degree (0-based) per bar; the piece repeats them
    int bars = 8;            // total bars; a multiple of chords.size()
    Lead lead = Lead::Flute;
    Lead second = Lead::Lute; // answers the melody an octave below in the second half
    double drums = 1;         // 0: none
    double arpeggio = 1;      // harp-like broken chords
    double pad = 0.5;         // held chords
    uint64_t seed = 1;        // shapes the melody
    bool loop = true;         // tails wrap to the start so the join is seamless
};

// The rendered piece: a whole number of bars, beginning and ending at rest.
Samples render(const Piece& p);

} // namespace tov::assetgen::music
