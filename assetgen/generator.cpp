#include "assetgen/generator.h"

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
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        error = "cannot write " + path.string();
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

SurfacePtr thumbnail(cairo_surface_t* src, int w, int h) {
    SurfacePtr t(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kThumbW, kThumbH));
    cairo_t* cr = cairo_create(t.get());
    const double s = std::min(1.0, std::min(double(kThumbW) / w, double(kThumbH) / h));
    cairo_translate(cr, (kThumbW - w * s) / 2, (kThumbH - h * s) / 2);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return t;
}

Outcome makePicture(const Asset& asset, const PainterTable& painters, const Options& opt) {
    Outcome o;
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, asset.width, asset.height));
    cairo_t* cr = cairo_create(surface.get());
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
            writeFile(fs::path(opt.outDir) / asset.path, png.data(), png.size(), o.error);
    }
    if (!opt.contactSheet.empty())
        o.thumb = thumbnail(surface.get(), asset.width, asset.height);
    return o;
}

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
        const auto wav = encodeWav(s);
        writeFile(fs::path(opt.outDir) / asset.path, wav.data(), wav.size(), o.error);
    }
    return o;
}

void writeContactSheet(const std::vector<const Asset*>& jobs, const std::vector<Outcome>& outcomes,
                       const std::string& file, std::vector<std::string>& errors) {
    std::vector<size_t> shown;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (outcomes[i].thumb)
            shown.push_back(i);
    const int rows = std::max<int>(1, (static_cast<int>(shown.size()) + kColumns - 1) / kColumns);
    SurfacePtr sheet(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kColumns * kCellW, rows * kCellH));
    cairo_t* cr = cairo_create(sheet.get());
    setColour(cr, hex(0x303030));
    cairo_paint(cr);
    for (size_t n = 0; n < shown.size(); ++n) {
        const size_t i = shown[n];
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
        st.fill = outcomes[i].placeholder ? palette::red : palette::white;
        st.maxWidth = kThumbW;
        textLeft(cr, name, x, y + kThumbH + 12, st);
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(sheet.get(), file.c_str()) != CAIRO_STATUS_SUCCESS)
        errors.push_back("cannot write " + file);
}

} // namespace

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

Report generate(const std::vector<Asset>& entries, const Options& opt) {
    const auto start = std::chrono::steady_clock::now();
    const PainterTable painters = allPainters();
    const SynthTable synths = allSynths();

    std::vector<const Asset*> jobs;
    for (const auto& e : entries)
        if (opt.only.empty() || e.path.find(opt.only) != std::string::npos)
            jobs.push_back(&e);
    // Costliest first, so the threads finish together: sounds (music is long), then big pictures.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto cost = [&](size_t i) {
        const Asset& s = *jobs[i];
        return s.kind == AssetKind::Sound ? 1e12 : double(s.width) * s.height;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cost(a) > cost(b); });

    std::vector<Outcome> outcomes(jobs.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t n; (n = next.fetch_add(1)) < order.size();) {
            const size_t i = order[n];
            const Asset& asset = *jobs[i];
            outcomes[i] = asset.kind == AssetKind::Sound ? makeSound(asset, synths, opt)
                                                         : makePicture(asset, painters, opt);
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
    for (size_t i = 0; i < jobs.size(); ++i) {
        (jobs[i]->kind == AssetKind::Sound ? r.sounds : r.pictures)++;
        if (outcomes[i].placeholder)
            r.placeholders.push_back(jobs[i]->path);
        if (outcomes[i].level)
            r.levels.push_back(*outcomes[i].level);
        if (!outcomes[i].error.empty())
            r.errors.push_back(outcomes[i].error);
    }
    if (!opt.contactSheet.empty())
        writeContactSheet(jobs, outcomes, opt.contactSheet, r.errors);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

} // namespace tov::assetgen
