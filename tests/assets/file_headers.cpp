/*
 * Reads files into memory and picks header fields out of raw PNG and WAV bytes, without decoding
 * any picture. Both parsers check lengths before they touch a field and return an empty optional
 * on a mismatch, so tests can tell a bad file from wrong values.
 */
#include "tests/assets/file_headers.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace tov::testing {

// A file that cannot be opened gives nullopt, while an empty file gives an empty vector.
std::optional<std::vector<unsigned char>> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

namespace {
// PNG stores numbers high byte first and WAV low byte first. The casts come before the shifts
// because a byte would otherwise become a signed int, which a shift by 24 can overflow.
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}
} // namespace

std::optional<PngInfo> pngInfo(const std::vector<unsigned char>& b) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes are the 8-byte signature plus a whole IHDR chunk: 4 length, 4 type, 13 data and 4
    // checksum. Every offset read below lies inside that.
    if (b.size() < 33 || std::memcmp(b.data(), kSignature, 8) != 0 ||
        std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    PngInfo i;
    i.width = static_cast<int>(be32(b.data() + 16));
    i.height = static_cast<int>(be32(b.data() + 20));
    i.bitDepth = b[24];
    i.colourType = b[25];
    return i;
}

std::optional<WavInfo> wavInfo(const std::vector<unsigned char>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavInfo w;
    bool haveFormat = false, haveData = false;
    size_t at = 12;
    // Walks the chunks in file order and steps over unknown ones, so extra chunks before the
    // samples do no harm.
    while (at + 8 <= b.size()) {
        const uint32_t size = le32(b.data() + at + 4);
        const unsigned char* body = b.data() + at + 8;
        // The loop condition guarantees 8 bytes here, so the subtraction cannot wrap; adding size
        // to the offset instead might.
        if (size > b.size() - at - 8)
            return std::nullopt;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            w.format = le16(body);
            w.channels = le16(body + 2);
            w.sampleRate = static_cast<int>(le32(body + 4));
            w.bitsPerSample = le16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // A last odd byte is dropped: a size of 5 yields two samples.
            for (uint32_t k = 0; k + 1 < size; k += 2)
                w.samples.push_back(static_cast<short>(le16(body + k)));
            haveData = true;
        }
        // Chunks start on even offsets, so an odd size has a padding byte: size 5 moves on by 8 +
        // 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return std::nullopt;
    return w;
}

} // namespace tov::testing
