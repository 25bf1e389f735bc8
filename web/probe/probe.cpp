// A probe of the web build's platform, not the game: it draws a PNG and DejaVu text, plays a
// WAV, and adds a row to a sqlite file kept in IndexedDB on every start. It publishes what it
// found as window.probeReport once the row is flushed; web/driver reads it.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <emscripten.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

struct Probe {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    SDL_Texture* caption = nullptr;
    SDL_Point pictureSize{};
    SDL_Point captionSize{};
    Mix_Chunk* chime = nullptr;
    int chimeChannel = -1;
    std::string rendererName;
    std::vector<long long> visits;
    std::string storageError;
    std::vector<std::string> errors;
};

Probe probe;
long long mixedFrames = 0;
int loudestSample = 0;

// What the mixer hands the browser: proof that the audio callback runs and carries the chime.
void watchMix(void*, Uint8* stream, int length) {
    const std::span samples(reinterpret_cast<const Sint16*>(stream),
                            static_cast<size_t>(length) / 2);
    for (const Sint16 s : samples)
        loudestSample = std::max(loudestSample, std::abs(static_cast<int>(s)));
    mixedFrames += static_cast<long long>(samples.size()) / 2;
}

void fail(const std::string& what) {
    probe.errors.push_back(what + ": " + SDL_GetError());
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += (c == '\n' ? ' ' : c);
    }
    return out + "\"";
}

EM_JS(void, publishReport, (const char* json),
      { window.probeReport = JSON.parse(UTF8ToString(json)); });

// IDBFS: the folder is filled from IndexedDB before the file is opened, and written back after.
EM_JS(void, loadSaveFolder, (), {
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    FS.syncfs(
        true, function(err) { Module._probeStorageLoaded(err ? 1 : 0); });
});
EM_JS(void, flushSaveFolder, (), {
    FS.syncfs(
        false, function(err) { Module._probeStorageFlushed(err ? 1 : 0); });
});

void report() {
    std::string visits;
    for (const long long id : probe.visits)
        visits += (visits.empty() ? "" : ",") + std::to_string(id);
    std::string errors;
    for (const std::string& e : probe.errors)
        errors += (errors.empty() ? "" : ",") + quoted(e);
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    const std::string json =
        "{\"ready\":true,\"visits\":[" + visits +
        "],\"storageError\":" + quoted(probe.storageError) + ",\"picture\":[" +
        std::to_string(probe.pictureSize.x) + "," + std::to_string(probe.pictureSize.y) +
        "],\"caption\":[" + std::to_string(probe.captionSize.x) + "," +
        std::to_string(probe.captionSize.y) + "],\"renderer\":" + quoted(probe.rendererName) +
        ",\"audio\":{\"frequency\":" + std::to_string(frequency) +
        ",\"channels\":" + std::to_string(channels) +
        ",\"chimePlaying\":" + (Mix_Playing(probe.chimeChannel) ? "true" : "false") +
        "},\"errors\":[" + errors + "]}";
    publishReport(json.c_str());
}

void addVisit() {
    sqlite3* db = nullptr;
    char* message = nullptr;
    if (sqlite3_open("/save/probe.db", &db) != SQLITE_OK) {
        probe.storageError = std::string("open: ") + sqlite3_errmsg(db);
    } else if (sqlite3_exec(db,
                            "CREATE TABLE IF NOT EXISTS visits (id INTEGER PRIMARY KEY);"
                            "INSERT INTO visits DEFAULT VALUES;",
                            nullptr, nullptr, &message) != SQLITE_OK) {
        probe.storageError = std::string("write: ") + message;
    } else {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM visits ORDER BY id", -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW)
            probe.visits.push_back(sqlite3_column_int64(rows, 0));
        sqlite3_finalize(rows);
    }
    sqlite3_free(message);
    sqlite3_close(db);
}

SDL_Texture* textureOf(SDL_Surface* surface, SDL_Point& size, const char* what) {
    if (surface == nullptr) {
        fail(what);
        return nullptr;
    }
    size = {surface->w, surface->h};
    SDL_Texture* texture = SDL_CreateTextureFromSurface(probe.renderer, surface);
    SDL_FreeSurface(surface);
    if (texture == nullptr)
        fail(what);
    return texture;
}

void frame() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    SDL_SetRenderDrawColor(probe.renderer, 18, 24, 48, 255);
    SDL_RenderClear(probe.renderer);
    const SDL_Rect picture{24, 24, probe.pictureSize.x * 2, probe.pictureSize.y * 2};
    if (probe.picture)
        SDL_RenderCopy(probe.renderer, probe.picture, nullptr, &picture);
    const SDL_Rect caption{24, 24 + picture.h + 16, probe.captionSize.x, probe.captionSize.y};
    if (probe.caption)
        SDL_RenderCopy(probe.renderer, probe.caption, nullptr, &caption);
    SDL_RenderPresent(probe.renderer);
}

} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void probeStorageLoaded(int failed) {
    if (failed)
        probe.storageError = "IndexedDB could not be read";
    addVisit();
    TTF_Font* font = TTF_OpenFont("/assets/DejaVuSans.ttf", 26);
    if (font == nullptr) {
        fail("font");
    } else {
        const std::string text =
            "DejaVu Sans: visit " + std::to_string(probe.visits.size()) + " stored in IndexedDB";
        probe.caption = textureOf(TTF_RenderUTF8_Blended(font, text.c_str(), {240, 240, 220, 255}),
                                  probe.captionSize, "caption");
        TTF_CloseFont(font);
    }
    flushSaveFolder();
}

EMSCRIPTEN_KEEPALIVE void probeStorageFlushed(int failed) {
    if (failed)
        probe.storageError = "IndexedDB could not be written";
    report();
}

EMSCRIPTEN_KEEPALIVE double probeMixedFrames() {
    return static_cast<double>(mixedFrames);
}
EMSCRIPTEN_KEEPALIVE int probeLoudestSample() {
    return loudestSample;
}
}

int main() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0)
        fail("SDL_Init");
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        fail("IMG_Init");
    if (TTF_Init() != 0)
        fail("TTF_Init");
    probe.window =
        SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 720, 320, 0);
    probe.renderer = SDL_CreateRenderer(probe.window, -1, 0);
    SDL_RendererInfo info{};
    if (probe.renderer == nullptr || SDL_GetRendererInfo(probe.renderer, &info) != 0)
        fail("renderer");
    else
        probe.rendererName = info.name;
    probe.picture = textureOf(IMG_Load("/assets/probe.png"), probe.pictureSize, "picture");

    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        fail("Mix_OpenAudio");
    } else {
        Mix_SetPostMix(watchMix, nullptr);
        probe.chime = Mix_LoadWAV("/assets/chime.wav");
        if (probe.chime == nullptr)
            fail("chime");
        else
            probe.chimeChannel = Mix_PlayChannel(-1, probe.chime, 4);
    }
    loadSaveFolder();
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
