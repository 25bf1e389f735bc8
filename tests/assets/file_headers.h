#pragma once

// Reads just enough of a PNG or WAV file to check its geometry and format.

#include <optional>
#include <string>
#include <vector>

namespace tov::testing {

std::optional<std::vector<unsigned char>> readBytes(const std::string& path);

struct PngInfo {
    int width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};
// Empty when the bytes are not a PNG with an image header.
std::optional<PngInfo> pngInfo(const std::vector<unsigned char>& bytes);

struct WavInfo {
    int format = 0; // 1: PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<short> samples; // interleaved
};
// Empty when the bytes are not a RIFF WAVE file with a format and a data chunk that fit.
std::optional<WavInfo> wavInfo(const std::vector<unsigned char>& bytes);

} // namespace tov::testing
