#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tov {

// A named run of frames on a sheet. timeMs is one pass; loops 0 means endless.
// A sequence with timeMs 0 shows its first frame and never advances.
struct Sequence {
    std::string name;
    std::vector<int> frames; // frame numbers, 1-based, row by row from the top left
    int timeMs = 0;
    int loops = 0;
};

enum class AssetKind { Image, Sheet, Sound };

// One file the game may load, with the geometry it must have.
struct Asset {
    std::string path; // relative to the resource folder: "cooked/ui/cards.png", "ui-ok.wav"
    AssetKind kind = AssetKind::Image;
    int width = 0; // whole picture or sheet, in pixels
    int height = 0;
    int frameW = 0; // sheets only
    int frameH = 0;
    int frameCount = 0;
    std::vector<Sequence> sequences; // sheets only

    const Sequence* sequence(std::string_view name) const {
        for (const auto& s : sequences)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

// The largest scale pictures are drawn at besides 1x; each scale k has every picture at k times
// its size, in a folder of its own ("@2x/cooked/ui/cards.png"), its frames at k times their
// places.
inline constexpr int kLargestPictureScale = 3;
inline std::string pictureScaleFolder(int scale) {
    return "@" + std::to_string(scale) + "x";
}
inline std::string picturePath(const Asset& asset, int scale) {
    return scale <= 1 ? asset.path : pictureScaleFolder(scale) + "/" + asset.path;
}

// Sounds are WAV files, except in the browser build, whose resources hold each sound as Ogg
// Vorbis (less than a tenth of the download) under the catalogue's name with ".ogg" for ".wav".
enum class SoundEncoding { Wav, OggVorbis };
#ifdef __EMSCRIPTEN__
inline constexpr SoundEncoding kSoundEncoding = SoundEncoding::OggVorbis;
#else
inline constexpr SoundEncoding kSoundEncoding = SoundEncoding::Wav;
#endif
inline std::string soundPath(const Asset& asset, SoundEncoding encoding = kSoundEncoding) {
    const std::string_view wav = ".wav";
    const std::string& path = asset.path;
    if (encoding == SoundEncoding::Wav || !path.ends_with(wav))
        return path;
    return path.substr(0, path.size() - wav.size()) + ".ogg";
}
// The file of an entry the resources must hold: a picture at 1x, a sound in this build's
// encoding.
inline std::string resourceFile(const Asset& asset, SoundEncoding encoding = kSoundEncoding) {
    return asset.kind == AssetKind::Sound ? soundPath(asset, encoding) : asset.path;
}

// The engine refuses to load anything its registry does not know.
class AssetRegistry {
  public:
    virtual ~AssetRegistry() = default;
    virtual const Asset* find(std::string_view path) const = 0;
};

} // namespace tov
