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
    int bars = 8;            // bars of the main section; a multiple of 4 and of chords.size()
    // The second section, played between the main section and its return: its own chords (in
    // the same key), the voices trading places. No bridge bars: the main section alone.
    std::vector<int> bridge;
    int bridgeBars = 0;
    Lead lead = Lead::Flute;
    Lead second = Lead::Lute; // answers the melody a third below, and leads the second section
    double drums = 1;         // 0: none
    double arpeggio = 1;      // harp-like broken chords
    double pad = 0.5;         // held chords
    uint64_t seed = 1;        // shapes the melody
    bool loop = true;         // tails wrap to the start so the join is seamless
};

// Bars in all: the main section, then with a bridge the bridge and the main section again.
int totalBars(const Piece& p);

// The rendered piece: a whole number of bars, beginning and ending at rest.
Samples render(const Piece& p);

} // namespace tov::assetgen::music
