#include "assetgen/sounds.h"

#include "app/catalogue/catalogue.h"
#include "assetgen/elements.h"
#include "assetgen/music.h"
#include "assetgen/rng.h"
#include "assetgen/synth.h"
#include "duel/rules/roster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tov::assetgen {

namespace {

using namespace synth;
namespace sfx = assets::sounds;

// The peak balances sounds against one another: 0.4 for the counting tick, 0.95 for the final hit.
// Since the whole sum is rescaled here, gains inside a recipe only set how its layers compare. The
// fades come last and bring both ends to rest.
Samples finish(Samples s, double peak = 0.85) {
    normalise(s, peak);
    fadeEdges(s, 2, 15);
    return s;
}

// Sets the common fields only. What it leaves alone, such as vibrato, keeps the defaults of Tone
// until the caller changes it, as fanfare does.
Tone sweep(Wave w, double from, double to, double seconds, Envelope env, double gain = 1) {
    Tone t;
    t.wave = w;
    t.from = from;
    t.to = to;
    t.seconds = seconds;
    t.env = env;
    t.gain = gain;
    return t;
}

// Noise whose filter cutoff glides between two values; a rising cutoff brightens the sound, a
// falling one dulls it.
Noise burst(double seconds, double cutoffFrom, double cutoffTo, Envelope env, uint64_t seed,
            double highpass = 0) {
    Noise n;
    n.seconds = seconds;
    n.cutoffFrom = cutoffFrom;
    n.cutoffTo = cutoffTo;
    n.env = env;
    n.seed = seed;
    n.highpass = highpass;
    return n;
}

// Notes (MIDI) struck one after another on a bell or a string.
Samples arpeggio(std::initializer_list<double> notes, double step, double ring, bool bells,
                 uint64_t seed = 1) {
    Samples s;
    double at = 0;
    for (double n : notes) {
        // Notes ring on while later ones start, because ring is longer than step in the calls
        // here. In uiSpell five notes 0.045 apart have all begun by 0.18 s and ring for 0.6.
        mix(s, bells ? bell(hz(n), ring) : pluck(hz(n), ring, 0.8, seed++), at);
        at += step;
    }
    return s;
}

// --- interface ---

Samples uiOk() {
    return finish(arpeggio({76, 83}, 0.07, 0.35, true));
}
// A soft wooden "no": two falling notes that die away, at the level of the other clicks.
Samples uiError() {
    Samples s = tone(sweep(Wave::Triangle, hz(64), hz(63), 0.13, {0.004, 0.05, 0.3, 0.05}));
    mix(s, tone(sweep(Wave::Triangle, hz(59), hz(57), 0.2, {0.004, 0.07, 0.25, 0.08})), 0.12);
    mix(s, pluck(hz(47), 0.3, 0.5, 7), 0, 0.6);
    lowpass(s, 1600);
    return finish(s, 0.5);
}
Samples uiCardDeal() {
    Samples s = noise(burst(0.12, 2000, 7000, {0.01, 0.05, 0.3, 0.05}, 11, 600));
    mix(s, noise(burst(0.03, 5000, 3000, {0.001, 0.02, 0, 0.01}, 12)), 0.1);
    return finish(s, 0.6);
}
Samples uiCardSel() {
    Samples s = pluck(hz(79), 0.18, 1.0, 21);
    mix(s, noise(burst(0.02, 6000, 3000, {0.001, 0.01, 0, 0.005}, 22)), 0, 0.5);
    return finish(s, 0.7);
}
Samples uiCardDesel() {
    return finish(pluck(hz(67), 0.16, 0.7, 23), 0.6);
}
Samples uiSpell() {
    Samples s = arpeggio({72, 76, 79, 84, 88}, 0.045, 0.6, true);
    mix(s, noise(burst(0.5, 8000, 12000, {0.05, 0.2, 0.3, 0.2}, 31, 5000)), 0, 0.3);
    return finish(s);
}
Samples uiFinalHit() {
    Samples s = drum(55, 1.0, 41, 1.0);
    mix(s, noise(burst(0.8, 3000, 200, {0.002, 0.3, 0.2, 0.4}, 42)), 0, 0.8);
    mix(s, tone(sweep(Wave::Saw, 110, 40, 0.6, {0.002, 0.2, 0.4, 0.3}, 0.5)), 0);
    lowpass(s, 2500);
    return finish(s, 0.95);
}
// A heartbeat, lub-dub once a second; it loops while health is low, so both ends are at rest.
Samples uiLowHp() {
    Samples s(samplesFor(1.0), 0.0f);
    mix(s, drum(60, 0.18, 51, 1.0), 0.02);
    mix(s, drum(50, 0.2, 52, 0.7), 0.24);
    lowpass(s, 600);
    return finish(s, 0.6);
}

// A brass line over its own octave below: notes as (MIDI note, beats).
Samples fanfare(std::initializer_list<std::pair<double, double>> notes, double beat, double brass) {
    Samples s;
    double at = 0;
    for (const auto& [note, beats] : notes) {
        // A note sounds 0.15 s longer than its share of the beat, so it overlaps the next and the
        // line has no gaps.
        Tone t =
            sweep(Wave::Saw, hz(note), hz(note), beats * beat + 0.15, {0.02, 0.1, 0.75, 0.12}, 0.5);
        t.vibratoHz = 5;
        t.vibratoDepth = 0.08;
        Samples n = tone(t);
        // Only the upper voice is filtered, before mixing; the octave below is a triangle wave and
        // has few overtones to remove.
        lowpass(n, brass);
        mix(s, n, at);
        mix(s,
            tone(sweep(Wave::Triangle, hz(note - 12), hz(note - 12), beats * beat + 0.15,
                       {0.02, 0.1, 0.75, 0.12}, 0.4)),
            at);
        // Advances without the overlap, which keeps the beat exact.
        at += beats * beat;
    }
    return s;
}
Samples uiVictory() {
    Samples s = fanfare({{67, 0.5}, {67, 0.5}, {67, 0.5}, {72, 1.5}, {71, 0.5}, {72, 0.5}, {76, 3}},
                        0.22, 2600);
    mix(s, drum(90, 0.4, 61), 0);
    // At 0.22 s a beat, 0.66 s is where the fifth note starts. The bell at 1.76 s is beat 8, one
    // beat after the written line has run out.
    mix(s, drum(90, 0.4, 62), 0.66);
    mix(s, bell(hz(84), 2.0, 0.5), 1.76);
    echo(s, 0.18, 0.3, 0.2, false);
    return finish(s);
}
Samples uiDefeat() {
    // Falls by semitones and has half the filter cutoff of the victory line, so it sounds darker.
    // The drum at 1.14 s meets the long last note.
    Samples s = fanfare({{64, 1}, {63, 1}, {62, 1}, {61, 3}}, 0.38, 1300);
    mix(s, drum(70, 0.8, 71), 1.14);
    echo(s, 0.3, 0.3, 0.2, false);
    return finish(s, 0.75);
}
Samples uiBegin() {
    Samples s;
    // A roll of ten strokes from 0 to 0.54 s whose last argument grows from 0.3 to 0.84. Each
    // stroke has its own seed, so the noise doesn't repeat. The big drum, brass and bell then
    // enter together at 0.62 s.
    for (int i = 0; i < 10; ++i)
        mix(s, drum(150, 0.12, 80 + static_cast<uint64_t>(i), 0.3 + 0.06 * i), i * 0.06);
    mix(s, drum(70, 0.8, 91, 1.0), 0.62);
    mix(s, fanfare({{62, 0.5}, {69, 1.5}}, 0.25, 2400), 0.62, 0.8);
    mix(s, bell(hz(74), 1.2, 0.6, 1.3), 0.62);
    return finish(s);
}
Samples uiMenuFwd() {
    // Glides upwards for going forward; uiMenuBack glides down instead.
    Samples s = tone(sweep(Wave::Triangle, hz(72), hz(79), 0.09, {0.003, 0.04, 0.6, 0.03}));
    mix(s, bell(hz(84), 0.25, 0.5), 0.06);
    return finish(s, 0.6);
}
Samples uiMenuBack() {
    Samples s = tone(sweep(Wave::Triangle, hz(79), hz(70), 0.1, {0.003, 0.04, 0.6, 0.03}));
    mix(s, bell(hz(67), 0.25, 0.5), 0.07);
    return finish(s, 0.6);
}
Samples uiMenuSel() {
    Samples s = pluck(hz(74), 0.25, 0.9, 101);
    mix(s, pluck(hz(81), 0.3, 0.9, 102), 0.04);
    return finish(s, 0.65);
}
Samples uiStatCount() {
    Samples s = bell(hz(96), 0.06, 1, 0.6);
    return finish(s, 0.4);
}
Samples uiRankUp() {
    Samples s = arpeggio({72, 79, 84, 88, 91}, 0.06, 0.9, true);
    mix(s, drum(110, 0.3, 111, 0.6), 0);
    return finish(s);
}
Samples mpConnect() {
    Samples s = arpeggio({69, 76, 81}, 0.09, 0.6, true);
    mix(s, tone(sweep(Wave::Sine, 600, 1400, 0.3, {0.05, 0.1, 0.5, 0.1}, 0.3)), 0);
    return finish(s, 0.75);
}

// --- duel effects; the opponent's are a fourth lower, so a player knows whose they were ---

Samples shieldRing(double shift) {
    // The shift is in semitones and moves the two bells alone: at -5 the lower one goes from note
    // 67 to 62, about 392 to 294 Hz. The noise of the impact is the same for both sides.
    Samples s = bell(hz(67 + shift), 1.1, 1, 1.6);
    mix(s, bell(hz(74 + shift), 0.9, 0.6, 1.7), 0.02);
    mix(s, noise(burst(0.08, 6000, 2000, {0.001, 0.05, 0, 0.02}, 121)), 0, 0.4);
    return finish(s, 0.75);
}
Samples healChime(double shift) {
    Samples s = arpeggio({72 + shift, 76 + shift, 79 + shift, 84 + shift}, 0.09, 1.0, true);
    mix(s, noise(burst(1.0, 9000, 9000, {0.3, 0.3, 0.4, 0.4}, 131, 6000)), 0, 0.15);
    echo(s, 0.15, 0.3, 0.25, false);
    return finish(s, 0.75);
}
Samples spellPointSparkle(double shift) {
    Samples s =
        tone(sweep(Wave::Sine, hz(79 + shift), hz(91 + shift), 0.35, {0.01, 0.1, 0.6, 0.15}, 0.6));
    mix(s, arpeggio({91 + shift, 96 + shift}, 0.1, 0.5, true), 0.25);
    return finish(s, 0.7);
}
Samples comboBlast(double shift) {
    // The noise swells for 0.3 s before the chord and the drum break in together.
    Samples s = noise(burst(0.35, 1500, 8000, {0.2, 0.05, 0.5, 0.1}, 141));
    for (double n : {48.0, 55.0, 60.0, 64.0}) {
        Tone t = sweep(Wave::Saw, hz(n + shift), hz(n + shift), 0.7, {0.005, 0.2, 0.5, 0.3}, 0.4);
        Samples chord = tone(t);
        // Each chord voice is filtered before it is mixed, which leaves the noise and the drum at
        // full brightness.
        lowpass(chord, 2000);
        mix(s, chord, 0.3);
    }
    mix(s, drum(60, 0.6, 142), 0.3);
    return finish(s, 0.9);
}
Samples hit(double weight, uint64_t seed) {
    // Weight runs from 0 to 1. At 0 the drum is at 120 for 0.2 s and the peak is 0.6; at 1 it is
    // at 70 for 0.5 s and the peak is 0.95. Heavier blows are thus lower, longer and louder. The
    // noise uses seed + 1, so seeds two apart, as in 161, 163 and 165, don't overlap.
    Samples s = drum(120 - 50 * weight, 0.2 + 0.3 * weight, seed, 1.0);
    mix(s,
        noise(
            burst(0.1 + 0.3 * weight, 5000 - 2500 * weight, 300, {0.001, 0.1, 0.2, 0.1}, seed + 1)),
        0, 0.5 + 0.4 * weight);
    return finish(s, 0.6 + 0.35 * weight);
}
Samples effectDie() {
    Samples s = tone(sweep(Wave::Saw, 220, 55, 1.2, {0.02, 0.3, 0.6, 0.5}, 0.6));
    lowpass(s, 900);
    mix(s, noise(burst(1.0, 1200, 150, {0.05, 0.4, 0.3, 0.4}, 151)), 0.05, 0.5);
    mix(s, drum(45, 0.6, 152), 0.9);
    return finish(s, 0.85);
}

// --- characters: attacks by element, spells by element and spell type ---

Samples elementSound(Element e, double seconds, uint64_t seed, double pitch) {
    // The result is not levelled; callers add their layers and then call finish. Pitch scales the
    // tones, plucks and drums, not the noise beds, so it has no effect on fire.
    Samples s;
    switch (e) {
    case Element::Water:
        // A splash and rising bubbles.
        s = noise(burst(seconds, 1200, 400, {0.01, seconds / 2, 0.3, seconds / 3}, seed, 200));
        for (int i = 0; i < 8; ++i) {
            // Eight bubbles, each starting higher than the last and gliding up by a factor of 1.8.
            // They are spread over the duration: for 0.7 s the last starts at 0.54.
            const double f = (500 + 90 * i) * pitch;
            mix(s, tone(sweep(Wave::Sine, f, f * 1.8, 0.06, {0.003, 0.03, 0.3, 0.02}, 0.35)),
                0.05 + i * seconds / 10);
        }
        break;
    case Element::Nature:
        // Wind through leaves and a wooden knock.
        s = noise(burst(seconds, 3000, 6000, {seconds / 3, 0.1, 0.6, seconds / 3}, seed, 1500));
        mix(s, pluck(180 * pitch, 0.4, 0.4, seed + 1), 0.02, 1.2);
        mix(s, pluck(240 * pitch, 0.4, 0.4, seed + 2), 0.12, 0.9);
        break;
    case Element::Fire:
        // A roaring whoosh with crackles.
        s = noise(burst(seconds, 600, 3500, {seconds / 4, 0.1, 0.7, seconds / 3}, seed));
        {
            // The braces keep the generator local to this case; without them the jump to a later
            // case would cross its initialisation, which C++ rejects.
            Rng r(seed);
            for (int i = 0; i < 14; ++i)
                mix(s,
                    noise(burst(0.012, 9000, 9000, {0.001, 0.005, 0, 0.005}, seed + 10 + i, 3000)),
                    r.range(0, seconds * 0.9), 0.8);
        }
        break;
    case Element::Earth:
        // A low rumble and falling stones.
        s = noise(burst(seconds, 400, 150, {0.02, seconds / 2, 0.4, seconds / 3}, seed));
        mix(s, drum(50 * pitch, 0.5, seed + 1), 0, 1.2);
        {
            Rng r(seed + 5);
            // Stones fall between 0.1 s and 80% of the duration, so seconds has to be well above
            // 0.125; the callers here pass 0.7 or more.
            for (int i = 0; i < 5; ++i)
                mix(s, drum(r.range(120, 220) * pitch, 0.1, seed + 20 + i, 0.5),
                    r.range(0.1, seconds * 0.8));
        }
        break;
    }
    return s;
}

Samples attackSound(int character) {
    const Element e = elementOf(character);
    // Characters step through four pitches, 0.85 to 1.0, so those sharing an element can differ.
    // Character 5 leaves remainder 1 and gets 0.90.
    Samples s =
        elementSound(e, 0.7, 200 + static_cast<uint64_t>(character), 0.85 + 0.05 * (character % 4));
    // The blow lands halfway through the 0.7 s, at half gain, so that the element leads.
    mix(s, hit(0.5, 300 + static_cast<uint64_t>(character)), 0.35, 0.5);
    return finish(s, 0.85);
}

Samples spellSound(int character) {
    const auto& c = rules::character(character);
    const Element e = elementOf(character);
    // Milliseconds become seconds and are held between 1 and 2: 400 gives 1, 1500 gives 1.5 and
    // 3000 gives 2.
    const double seconds = std::min(2.0, std::max(1.0, c.sptime / 1000.0));
    Samples s = elementSound(e, seconds, 400 + static_cast<uint64_t>(character), 1.0);
    // The spell type sings on top: rising for a heal, ringing for a shield, a strike for harm.
    const double root = 60 + character;
    switch (c.t) {
    case rules::SpellType::Heal:
        mix(s, arpeggio({root, root + 4, root + 7, root + 12, root + 16}, 0.12, 1.2, true), 0.1,
            0.8);
        break;
    case rules::SpellType::Shield:
        // The shield rings for the whole length of the spell, joined at 0.25 s by a second bell a
        // fifth higher.
        mix(s, bell(hz(root), seconds, 1, 1.6), 0.05, 0.9);
        mix(s, bell(hz(root + 7), seconds, 0.7, 1.6), 0.25, 0.7);
        break;
    case rules::SpellType::Damage:
        // The tone drops two octaves in half a second, and the heaviest hit comes in halfway down.
        mix(s,
            tone(sweep(Wave::Saw, hz(root + 12), hz(root - 12), 0.5, {0.01, 0.2, 0.5, 0.2}, 0.4)),
            0);
        mix(s, hit(1.0, 500 + static_cast<uint64_t>(character)), 0.25, 0.9);
        break;
    }
    // Applied after the layers are joined, so element and spell type get the same echo.
    echo(s, 0.2, 0.25, 0.2, false);
    return finish(s, 0.9);
}

// --- music ---

using music::Lead;
using music::Mode;

music::Piece piece(int root, Mode mode, double bpm, int beats, std::vector<int> chords, int bars,
                   Lead lead, Lead second, uint64_t seed) {
    // Drums, pad, arpeggio and loop are not set here and keep the defaults of Piece; tracks that
    // need other values change them before calling musicOf.
    music::Piece p;
    p.root = root;
    p.mode = mode;
    p.bpm = bpm;
    p.beatsPerBar = beats;
    p.chords = std::move(chords);
    p.bars = bars;
    p.lead = lead;
    p.second = second;
    p.seed = seed;
    return p;
}

// The loops play for minutes: each has a second section, and the main section returns after it.
music::Piece withBridge(music::Piece p, std::vector<int> chords, int bars) {
    p.bridge = std::move(chords);
    p.bridgeBars = bars;
    return p;
}

Synth musicOf(music::Piece p) {
    // Captures the piece by value, so the function stays valid after the local pieces in allSynths
    // are gone. Rendering waits until it is called.
    return [p] { return music::render(p); };
}

} // namespace

Level levelOf(const Samples& s) {
    Level l;
    double sum = 0;
    for (float v : s) {
        sum += double(v) * v;
        l.peak = std::max(l.peak, double(std::fabs(v)));
    }
    l.rms = s.empty() ? 0 : std::sqrt(sum / double(s.size()));
    return l;
}

std::string outsideBand(const Level& l) {
    auto figure = [](double v) {
        char text[16];
        std::snprintf(text, sizeof text, "%.3f", v);
        return std::string(text);
    };
    if (l.rms < kQuietestRms)
        return "RMS " + figure(l.rms) + " is below " + figure(kQuietestRms);
    if (l.rms > kLoudestRms)
        return "RMS " + figure(l.rms) + " is above " + figure(kLoudestRms);
    if (l.peak > kHighestPeak + 1e-4) // a normalised peak lands a rounding above
        return "peak " + figure(l.peak) + " is above " + figure(kHighestPeak);
    return "";
}

SynthTable allSynths() {
    SynthTable t;
    auto add = [&t](const Asset& a, Synth s) { t[a.path] = std::move(s); };
    add(sfx::uiOk(), uiOk);
    add(sfx::uiError(), uiError);
    add(sfx::uiCardDeal(), uiCardDeal);
    add(sfx::uiSpell(), uiSpell);
    add(sfx::uiCardSel(), uiCardSel);
    add(sfx::uiCardDesel(), uiCardDesel);
    add(sfx::uiFinalHit(), uiFinalHit);
    add(sfx::uiLowHp(), uiLowHp);
    add(sfx::uiVictory(), uiVictory);
    add(sfx::uiDefeat(), uiDefeat);
    add(sfx::uiBegin(), uiBegin);
    add(sfx::uiMenuFwd(), uiMenuFwd);
    add(sfx::uiMenuBack(), uiMenuBack);
    add(sfx::uiMenuSel(), uiMenuSel);
    add(sfx::uiStatCount(), uiStatCount);
    add(sfx::uiRankUp(), uiRankUp);
    add(sfx::mpConnect(), mpConnect);

    add(sfx::effectShield(), [] { return shieldRing(0); });
    add(sfx::effectHeal(), [] { return healChime(0); });
    add(sfx::effectSp(), [] { return spellPointSparkle(0); });
    add(sfx::effectCombo(), [] { return comboBlast(0); });
    add(sfx::effectShieldEnemy(), [] { return shieldRing(-5); });
    add(sfx::effectHealEnemy(), [] { return healChime(-5); });
    add(sfx::effectSpEnemy(), [] { return spellPointSparkle(-5); });
    add(sfx::effectComboEnemy(), [] { return comboBlast(-5); });
    add(sfx::effectDie(), effectDie);
    add(sfx::effectHitLow(), [] { return hit(0.0, 161); });
    add(sfx::effectHitMed(), [] { return hit(0.5, 163); });
    add(sfx::effectHitHigh(), [] { return hit(1.0, 165); });
    for (int c = 1; c <= rules::kCharacterCount; ++c) {
        add(sfx::spellSound(c), [c] { return spellSound(c); });
        add(sfx::attackSound(c), [c] { return attackSound(c); });
    }

    // Stage music, one mood per stage; the title and the tavern are the warmest. Each bridge
    // ends on the fifth degree, leading back into the main section.
    struct StageTune {
        int root;
        Mode mode;
        double bpm;
        int beats;
        std::vector<int> chords;
        int bars;
        Lead lead, second;
        std::vector<int> bridge;
        int bridgeBars;
        double drums;
    };
    const std::array<StageTune, 6> stages{{
        {57, Mode::Minor, 138, 4, {0, 5, 2, 6}, 12, Lead::Fiddle, Lead::Flute, {3, 5, 3, 4}, 12, 1},
        {52, Mode::Dorian, 126, 4, {0, 3, 0, 6}, 12, Lead::Flute, Lead::Lute, {2, 3, 6, 4}, 12, 1},
        {50, Mode::Minor, 150, 4, {0, 3, 6, 4}, 16, Lead::Fiddle, Lead::Bells, {5, 2, 3, 4}, 8, 1},
        {48, Mode::Major, 120, 4, {0, 5, 3, 4}, 12, Lead::Lute, Lead::Flute, {3, 0, 1, 4}, 12, 1},
        {55, Mode::Minor, 168, 3, {0, 6, 5, 4}, 20, Lead::Flute, Lead::Fiddle, {5, 3, 6, 4}, 20, 1},
        {59,
         Mode::Minor,
         160,
         4,
         {0, 5, 3, 4},
         16,
         Lead::Fiddle,
         Lead::Bells,
         {5, 6, 3, 4},
         8,
         1.4},
    }};
    for (int n = 1; n <= 6; ++n) {
        const StageTune& t = stages[static_cast<size_t>(n - 1)];
        auto p = piece(t.root, t.mode, t.bpm, t.beats, t.chords, t.bars, t.lead, t.second,
                       10 + static_cast<uint64_t>(n));
        p.drums = t.drums;
        add(sfx::stageMusic(n), musicOf(withBridge(p, t.bridge, t.bridgeBars)));
    }
    add(sfx::titleTrack(), musicOf(withBridge(piece(50, Mode::Major, 112, 4, {0, 4, 5, 3}, 12,
                                                    Lead::Flute, Lead::Lute, 21),
                                              {3, 0, 1, 4}, 12)));
    add(sfx::tavernBookLoop(),
        musicOf(withBridge(piece(55, Mode::Major, 132, 3, {0, 3, 4, 0, 5, 3, 4, 0}, 16, Lead::Lute,
                                 Lead::Flute, 22),
                           {5, 1, 4, 0, 5, 3, 1, 4}, 16)));
    {
        auto begin = piece(50, Mode::Dorian, 84, 4, {0, 6, 3, 0}, 8, Lead::Bells, Lead::Flute, 23);
        begin.drums = 0;
        begin.pad = 1.2;
        begin.arpeggio = 0.6;
        add(sfx::storyBegin(), musicOf(withBridge(begin, {3, 6, 2, 4}, 8)));
        auto endA = piece(53, Mode::Major, 96, 4, {0, 4, 5, 3}, 4, Lead::Fiddle, Lead::Bells, 24);
        endA.loop = false;
        endA.pad = 1;
        add(sfx::storyEndA(), musicOf(endA));
        auto endB = piece(53, Mode::Major, 90, 4, {0, 3, 5, 4}, 8, Lead::Flute, Lead::Lute, 25);
        endB.drums = 0.4;
        endB.pad = 1;
        add(sfx::storyEndB(), musicOf(withBridge(endB, {5, 3, 1, 4}, 8)));
    }
    return t;
}

} // namespace tov::assetgen
