// tov-assetgen OUTDIR [--contact-sheet FILE.png] [--only TEXT] [--threads N] [--levels] [--web]
// Draws every picture and synthesises every sound of the catalogue into OUTDIR, and the
// application icon into OUTDIR/icons; with --web, the browser build's set.

#include "app/catalogue/catalogue.h"
#include "assetgen/generator.h"
#include "assetgen/icons.h"
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

int usage(const char* why) {
    std::fprintf(
        stderr,
        "tov-assetgen: %s\n"
        "usage: tov-assetgen [OUTDIR] [--contact-sheet FILE.png] [--only TEXT] "
        "[--threads N] [--levels] [--web]\n"
        "  OUTDIR            write every picture (OUTDIR/cooked/...) and sound, and the\n"
        "                    application icon (OUTDIR/icons/hicolor/...)\n"
        "  --contact-sheet   one PNG with every picture scaled down and named\n"
        "  --only TEXT       only the entries whose path contains TEXT\n"
        "  --threads N       worker threads (default: one per core, at least 2)\n"
        "  --levels          print each sound's length, RMS and peak (every sound must\n"
        "                    keep to one band of loudness, or the run fails)\n"
        "  --web             the browser build's set instead: pictures at 1x only, sounds\n"
        "                    as Ogg Vorbis, what the logo loads in OUTDIR/logo, what the\n"
        "                    title loads in OUTDIR/title, the rest in OUTDIR/rest; no icon\n",
        why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    tov::assetgen::Options opt;
    bool levels = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tov-assetgen: %s needs a value\n", flag);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage("draws the game's pictures and sounds");
            return 0;
        } else if (a == "--contact-sheet") {
            const char* v = value("--contact-sheet");
            if (!v)
                return 2;
            opt.contactSheet = v;
        } else if (a == "--only") {
            const char* v = value("--only");
            if (!v)
                return 2;
            opt.only = v;
        } else if (a == "--levels") {
            levels = true;
        } else if (a == "--web") {
            opt.web = true;
        } else if (a == "--threads") {
            const char* v = value("--threads");
            if (!v)
                return 2;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (*end != '\0' || n < 1 || n > 256)
                return usage("--threads takes a whole number from 1 to 256");
            opt.threads = static_cast<unsigned>(n);
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (opt.outDir.empty()) {
            opt.outDir = a;
        } else {
            return usage("only one output folder");
        }
    }
    if (opt.outDir.empty() && opt.contactSheet.empty())
        return usage("give an output folder, a contact sheet, or both");

    auto report = tov::assetgen::generate(tov::assets::all(), opt);
    if (!opt.outDir.empty() && opt.only.empty() && !opt.web)
        for (auto& e : tov::assetgen::writeIcons(opt.outDir + "/icons"))
            report.errors.push_back(std::move(e));
    if (levels) {
        std::printf("%-36s %8s %6s %6s\n", "sound", "seconds", "RMS", "peak");
        for (const auto& l : report.levels)
            std::printf("%-36s %8.2f %6.3f %6.3f\n", l.path.c_str(), l.seconds, l.level.rms,
                        l.level.peak);
    }
    for (const auto& e : report.errors)
        tov::log::error("assetgen", e);
    for (const auto& p : report.placeholders)
        tov::log::warning("assetgen", "placeholder for " + p);
    std::string scales;
    for (int k : report.scales)
        scales += " " + std::to_string(k) + "x (" +
                  std::to_string(tov::assetgen::textureBytes(tov::assets::all(), k) >> 20) +
                  " MB of textures)";
    std::printf("tov-assetgen: %d pictures at%s and %d sounds in %.2f s\n", report.pictures,
                scales.c_str(), report.sounds, report.seconds);
    return report.errors.empty() ? 0 : 1;
}
