#pragma once

// Every sound, synthesised: short effects and looping music, mono 44.1 kHz.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tov::assetgen {

inline constexpr int kSampleRate = 44100;

using Samples = std::vector<float>; // -1 .. 1
using Synth = std::function<Samples()>;
using SynthTable = std::unordered_map<std::string, Synth>;

SynthTable allSynths();

// How loud a sound is: the root mean square of its samples and its highest sample, 0 .. 1.
struct Level {
    double rms = 0, peak = 0;
};
Level levelOf(const Samples& s);

// Every sound keeps to one band of loudness, so that none stands out over the others in play.
inline constexpr double kQuietestRms = 0.05, kLoudestRms = 0.22, kHighestPeak = 0.95;
// Why the level is outside the band, or empty when it is inside.
std::string outsideBand(const Level& level);

// 16-bit PCM, mono, 44.1 kHz; samples are clipped to -1 .. 1.
std::vector<unsigned char> encodeWav(const Samples& s);
// Ogg Vorbis, mono, 44.1 kHz, at a quality from -0.1 to 1 (libvorbis's VBR scale); samples are
// clipped to -1 .. 1. Empty when the encoder refuses the quality.
inline constexpr float kWebSoundQuality = 0.0f;
std::vector<unsigned char> encodeOggVorbis(const Samples& s, float quality = kWebSoundQuality);

} // namespace tov::assetgen
