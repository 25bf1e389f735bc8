// A hostile data.db: the input is the file, opened and read as the title and the statistics
// screens read it. Whatever it holds, the store answers (perhaps with nothing) and the pages'
// figures stay in their ranges.

#include "results/tally/ranking.h"
#include "results/tally/statistics_page.h"
#include "store/record_store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok)
        std::abort();
}

void checkPage(const tov::results::PageValues& v) {
    check(v.records >= 0 && v.victories >= 0 && v.defeats >= 0);
    check(v.rankNum >= 1 && v.rankNum <= tov::results::kWorstRank);
}

const fs::path& folder() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "tov-fuzz-db-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = folder();
    for (const char* leftover : {"-journal", "-wal", "-shm"})
        fs::remove(dir / (std::string(tov::store::kStoreFileName) + leftover));
    std::ofstream(dir / tov::store::kStoreFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    tov::store::RecordStore store(dir);
    store.createTables();
    check(store.countAchievements() >= 0);
    check(store.readClientId().rows >= 0);
    store.allDuels();
    for (const auto& page : tov::results::kSinglePlayerPages)
        checkPage(tov::results::singlePlayerPageValues(store, page));
    for (const auto& page : tov::results::kOnlinePages)
        checkPage(
            tov::results::onlinePageValues(store, page, store.onlineRecentBound(page.gameMode)));
    return 0;
}
