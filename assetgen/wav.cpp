/*
 * Packs float samples into a complete WAV file in memory: a 44-byte header, then the samples as
 * 16-bit integers, every number written low byte first whatever the host's byte order.
 */
#include "assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tov::assetgen {

namespace {
void put32(std::vector<unsigned char>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<unsigned char>((x >> (8 * i)) & 0xff));
}
void put16(std::vector<unsigned char>& v, uint16_t x) {
    v.push_back(static_cast<unsigned char>(x & 0xff));
    v.push_back(static_cast<unsigned char>(x >> 8));
}
void putTag(std::vector<unsigned char>& v, const char* tag) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<unsigned char>(tag[i]));
}
} // namespace

std::vector<unsigned char> encodeWav(const Samples& s) {
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    std::vector<unsigned char> v;
    v.reserve(44 + dataBytes);
    putTag(v, "RIFF");
    // Counts everything after this field: 44 header bytes less the first 8, plus the data.
    put32(v, 36 + dataBytes);
    putTag(v, "WAVE");
    putTag(v, "fmt ");
    put32(v, 16);
    put16(v, 1); // PCM
    put16(v, 1); // mono
    put32(v, kSampleRate);
    put32(v, kSampleRate * 2);
    put16(v, 2);
    put16(v, 16);
    putTag(v, "data");
    put32(v, dataBytes);
    for (float x : s) {
        const float c = std::clamp(x, -1.0f, 1.0f);
        // Scaling by 32767 keeps +1 within range; -1 becomes -32767, stored as the bytes 01 80.
        put16(v, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    return v;
}

} // namespace tov::assetgen
