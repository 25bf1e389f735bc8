#pragma once

#include "assetgen/sounds.h"
#include "engine/assets/asset.h"

#include <string>
#include <vector>

namespace tov::assetgen {

struct Options {
    std::string outDir;       // empty: write no files
    std::string contactSheet; // empty: no contact sheet
    std::string only;         // when set, only entries whose path contains this text
    unsigned threads = 0;     // 0: one per core, at least two
    // The browser's set: pictures at 1x only and sounds as Ogg Vorbis, in three folders under
    // outDir in the order the page downloads them: what the logo loads (kWebLogoFolder), what
    // the title loads (kWebTitleFolder), the rest (kWebRestFolder).
    bool web = false;
};
inline constexpr const char* kWebLogoFolder = "logo";
inline constexpr const char* kWebTitleFolder = "title";
inline constexpr const char* kWebRestFolder = "rest";
// The folder of the browser's set that holds `asset`: that of the first screen loading it.
const char* webFolder(const Asset& asset);

struct SoundLevel {
    std::string path;
    double seconds = 0;
    Level level;
};

struct Report {
    std::vector<int> scales; // the picture scales written
    int pictures = 0;        // at 1x; each larger scale has as many
    int sounds = 0;
    std::vector<SoundLevel> levels;        // of every sound made, in the catalogue's order
    std::vector<std::string> placeholders; // pictures or sounds drawn without their own maker
    std::vector<std::string> errors; // files that could not be written, sounds out of the band
    double seconds = 0;
};

// Writes every selected catalogue file under outDir: pictures as PNG, sounds as WAV (or Ogg
// Vorbis for the web).
// The same options give the same bytes on every run.
Report generate(const std::vector<Asset>& entries, const Options& options);

// The game's texture memory with every picture of `entries` loaded at `scale`.
long long textureBytes(const std::vector<Asset>& entries, int scale);
// Pictures are drawn at 1x and 2x, and at 3x when that set fits the texture budget.
inline constexpr long long kTextureBudget = 512LL * 1024 * 1024;
std::vector<int> pictureScales(const std::vector<Asset>& entries);

// Paths of the entries that have no painter or synthesiser of their own.
std::vector<std::string> entriesWithoutMaker(const std::vector<Asset>& entries);

} // namespace tov::assetgen
