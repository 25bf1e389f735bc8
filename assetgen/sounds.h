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

// 16-bit PCM, mono, 44.1 kHz; samples are clipped to -1 .. 1.
std::vector<unsigned char> encodeWav(const Samples& s);

} // namespace tov::assetgen
