#include "assetgen/generator.h"

#include "app/catalogue/catalogue.h"
#include "assetgen/painters.h"
#include "assetgen/sounds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace tov::assetgen {

namespace fs = std::filesystem;

namespace {

// A cell is 10 wider and 30 taller than its thumbnail: a margin of 5 at the left and top, and the
// rest below for the name.
constexpr int kThumbW = 190, kThumbH = 120, kCellW = 200, kCellH = 150, kColumns = 10;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct Outcome {
    std::string error;
    bool placeholder = false;
    SurfacePtr thumb;
    std::optional<SoundLevel> level;
};

void writeFile(const fs::path& path, const void* data, size_t size, std::string& error) {
    // The error_code overload keeps create_directories from throwing, which would end the program
    // from a worker thread. A folder that could not be made shows up below, when the stream fails
    // to open.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the test because buffered bytes may fail only when flushed; the one check then
    // covers opening, writing and closing.
    out.close();
    if (!out)
        error = "cannot write " + path.string();
}

// Where a file of the catalogue goes under the output folder.
fs::path destination(const Asset& asset, const std::string& file, const Options& opt) {
    fs::path folder(opt.outDir);
    if (opt.web)
        folder /= webFolder(asset);
    return folder / file;
}

// Cairo hands over the PNG in pieces, so each call appends to the string behind closure.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

SurfacePtr thumbnail(cairo_surface_t* src, int w, int h) {
    SurfacePtr t(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumbW, kThumbH));
    cairo_t* cr = cairo_create(t.get());
    // Shrinks to fit but never enlarges. A 400 x 300 picture gets min(0.475, 0.4) = 0.4, becomes
    // 160 x 120 and is centred with 15 free on each side.
    const double s = std::min(1.0, std::min(double(kThumbW) / w, double(kThumbH) / h));
    cairo_translate(cr, (kThumbW - w * s) / 2, (kThumbH - h * s) / 2);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return t;
}

// Painted at `scale` times the catalogue's size: the painters draw in the catalogue's units.
Outcome makePicture(const Asset& asset, int scale, const PainterTable& painters,
                    const Options& opt) {
    Outcome o;
    SurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, asset.width * scale, asset.height * scale));
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);
    // Lettering keeps its shape at every scale: unhinted glyphs scale exactly, hinted ones do not.
    cairo_font_options_t* lettering = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(lettering, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(lettering, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, lettering);
    cairo_font_options_destroy(lettering);
    auto it = painters.find(asset.path);
    if (it != painters.end()) {
        it->second(cr, asset);
    } else {
        paintPlaceholder(cr, asset);
        o.placeholder = true;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    if (!opt.outDir.empty()) {
        std::string png;
        if (cairo_surface_write_to_png_stream(surface.get(), appendToString, &png) !=
            CAIRO_STATUS_SUCCESS)
            o.error = "cannot encode " + asset.path;
        else
            writeFile(destination(asset, picturePath(asset, scale), opt), png.data(), png.size(),
                      o.error);
    }
    if (!opt.contactSheet.empty() && scale == 1)
        o.thumb = thumbnail(surface.get(), asset.width, asset.height);
    return o;
}

// A tenth of a second of 440 Hz that fades in a straight line from 0.3 towards silence.
Samples placeholderSound() {
    Samples s(kSampleRate / 10);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / kSampleRate)) *
               (1.0f - static_cast<float>(i) / s.size());
    return s;
}

Outcome makeSound(const Asset& asset, const SynthTable& synths, const Options& opt) {
    Outcome o;
    auto it = synths.find(asset.path);
    Samples s;
    if (it != synths.end()) {
        s = it->second();
    } else {
        s = placeholderSound();
        o.placeholder = true;
    }
    o.level = SoundLevel{asset.path, double(s.size()) / kSampleRate, levelOf(s)};
    if (const std::string why = outsideBand(o.level->level); !why.empty())
        o.error = asset.path + ": " + why;
    if (!opt.outDir.empty()) {
        const SoundEncoding encoding = opt.web ? SoundEncoding::OggVorbis : SoundEncoding::Wav;
        const auto bytes = opt.web ? encodeOggVorbis(s) : encodeWav(s);
        if (bytes.empty())
            o.error = "cannot encode " + asset.path;
        else
            writeFile(destination(asset, soundPath(asset, encoding), opt), bytes.data(),
                      bytes.size(), o.error);
    }
    return o;
}

void writeContactSheet(const std::vector<const Asset*>& jobs, const std::vector<Outcome>& outcomes,
                       const std::string& file, std::vector<std::string>& errors) {
    std::vector<size_t> shown;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (outcomes[i].thumb)
            shown.push_back(i);
    // Rounds up: 23 pictures give (23 + 9) / 10 = 3 rows. At least one row is kept so the sheet
    // has a height even when just sounds were selected.
    const int rows = std::max<int>(1, (static_cast<int>(shown.size()) + kColumns - 1) / kColumns);
    SurfacePtr sheet(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kCellW, rows * kCellH));
    cairo_t* cr = cairo_create(sheet.get());
    setColour(cr, hex(0x303030));
    cairo_paint(cr);
    for (size_t n = 0; n < shown.size(); ++n) {
        const size_t i = shown[n];
        // Picture 23 lands in column 3, row 2, at x = 605, y = 305.
        const double x = (n % kColumns) * kCellW + 5, y = (n / kColumns) * kCellH + 5;
        // A checkerboard shows where the picture is transparent.
        for (int cy = 0; cy < kThumbH; cy += 10)
            for (int cx = 0; cx < kThumbW; cx += 10) {
                setColour(cr, ((cx + cy) / 10) % 2 ? hex(0x5a5a5a) : hex(0x707070));
                cairo_rectangle(cr, x + cx, y + cy, 10, 10);
                cairo_fill(cr);
            }
        cairo_set_source_surface(cr, outcomes[i].thumb.get(), x, y);
        cairo_paint(cr);
        std::string name = jobs[i]->path;
        if (name.rfind("cooked/", 0) == 0)
            name = name.substr(7);
        TextStyle st;
        st.size = 10;
        st.outline = 0;
        st.bold = false;
        // A red name marks a picture that came from the placeholder painter.
        st.fill = outcomes[i].placeholder ? palette::red : palette::white;
        st.maxWidth = kThumbW;
        textLeft(cr, name, x, y + kThumbH + 12, st);
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(sheet.get(), file.c_str()) != CAIRO_STATUS_SUCCESS)
        errors.push_back("cannot write " + file);
}

} // namespace

std::vector<int> pictureScales(const std::vector<Asset>& entries) {
    std::vector<int> scales;
    for (int k = 1; k <= kLargestPictureScale; ++k)
        if (k <= 2 || textureBytes(entries, k) <= kTextureBudget)
            scales.push_back(k);
    return scales;
}

long long textureBytes(const std::vector<Asset>& entries, int scale) {
    long long bytes = 0;
    for (const auto& e : entries)
        if (e.kind != AssetKind::Sound)
            bytes += 4LL * e.width * e.height * scale * scale;
    return bytes;
}

std::vector<std::string> entriesWithoutMaker(const std::vector<Asset>& entries) {
    const PainterTable painters = allPainters();
    const SynthTable synths = allSynths();
    std::vector<std::string> missing;
    for (const auto& e : entries) {
        const bool found =
            e.kind == AssetKind::Sound ? synths.count(e.path) > 0 : painters.count(e.path) > 0;
        if (!found)
            missing.push_back(e.path);
    }
    return missing;
}

const char* webFolder(const Asset& asset) {
    auto in = [&](const std::vector<const Asset*>& group) {
        return std::any_of(group.begin(), group.end(),
                           [&](const Asset* a) { return a->path == asset.path; });
    };
    return in(assets::logoScreen())    ? kWebLogoFolder
           : in(assets::titleScreen()) ? kWebTitleFolder
                                       : kWebRestFolder;
}

Report generate(const std::vector<Asset>& entries, const Options& opt) {
    const auto start = std::chrono::steady_clock::now();
    const PainterTable painters = allPainters();
    const SynthTable synths = allSynths();

    struct Job {
        const Asset* asset;
        int scale;
    };
    std::vector<Job> jobs;
    const std::vector<int> scales = opt.web ? std::vector<int>{1} : pictureScales(entries);
    for (const auto& e : entries)
        if (opt.only.empty() || e.path.find(opt.only) != std::string::npos)
            for (int k : scales)
                if (k == 1 || e.kind != AssetKind::Sound)
                    jobs.push_back({&e, k});
    // Costliest first, so the threads finish together: sounds (music is long), then big pictures.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto cost = [&](size_t i) {
        const Asset& s = *jobs[i].asset;
        const double k = jobs[i].scale;
        return s.kind == AssetKind::Sound ? 1e12 : double(s.width) * s.height * k * k;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cost(a) > cost(b); });

    std::vector<Outcome> outcomes(jobs.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t n; (n = next.fetch_add(1)) < order.size();) {
            const size_t i = order[n];
            const Asset& asset = *jobs[i].asset;
            outcomes[i] = asset.kind == AssetKind::Sound
                              ? makeSound(asset, synths, opt)
                              : makePicture(asset, jobs[i].scale, painters, opt);
        }
    };
    unsigned threads =
        opt.threads ? opt.threads : std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();

    Report r;
    r.scales = scales;
    std::vector<const Asset*> shown;
    std::vector<Outcome> shownOutcomes;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!outcomes[i].error.empty())
            r.errors.push_back(outcomes[i].error);
        if (jobs[i].scale != 1)
            continue;
        (jobs[i].asset->kind == AssetKind::Sound ? r.sounds : r.pictures)++;
        if (outcomes[i].placeholder)
            r.placeholders.push_back(jobs[i].asset->path);
        if (outcomes[i].level)
            r.levels.push_back(*outcomes[i].level);
        shown.push_back(jobs[i].asset);
        shownOutcomes.push_back(std::move(outcomes[i]));
    }
    if (!opt.contactSheet.empty())
        writeContactSheet(shown, shownOutcomes, opt.contactSheet, r.errors);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

} // namespace tov::assetgen
