/*
 * Tests the channels, fades, pauses and journal of Audio on a clock that the test moves by hand,
 * so a sound ends at an exact millisecond. The fixture writes two silent WAV files into a folder
 * of its own, 500 ms and 10000 ms long, and loads them as blip and tune. Time passes through
 * advanceTo, which moves the clock and then calls Audio::update. Channel numbers start at 1; 0
 * stands for all channels in the control calls and for a refused play as a result.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace tov {
namespace {

namespace fs = std::filesystem;

// A silent 44.1 kHz 16-bit mono WAV of the given length.
void writeWav(const fs::path& file, int ms) {
    const uint32_t rate = 44100, byteRate = rate * 2;
    // 500 ms gives 88200 * 500 / 1000 = 44100 bytes. The product is 32 bits wide, so ms has to
    // stay below 48696.
    const uint32_t data = byteRate * static_cast<uint32_t>(ms) / 1000;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk
    // and 8 for the data header make 36.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(byteRate);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    std::string silence(data, '\0');
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

Asset soundAsset(const std::string& path) {
    Asset s;
    s.path = path;
    s.kind = AssetKind::Sound;
    return s;
}

class AudioTest : public ::testing::Test {
  protected:
    AudioTest() {
        fs::create_directories(dir);
        writeWav(dir / "blip.wav", 500);
        writeWav(dir / "tune.wav", 10000);
        blip = audio.load(blipAsset);
        tune = audio.load(tuneAsset);
    }
    ~AudioTest() override { fs::remove_all(dir); }
    void advanceTo(TimeMs t) {
        clock.advanceTo(t);
        audio.update();
    }

    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("tov-audio-" + std::to_string(::getpid()));
    Asset blipAsset = soundAsset("blip.wav"), tuneAsset = soundAsset("tune.wav");
    Scheduler clock;
    AssetGate gate;
    // Built from dir, clock and gate, so these have to be declared ahead of it.
    Audio audio{clock, gate, dir.string()};
    SoundId blip = 0, tune = 0;
};

TEST_F(AudioTest, FreePlaysSkipReservedChannelsAndReportWhenNoneIsLeft) {
    audio.reserveChannels(2);
    std::set<int> used;
    for (int i = 0; i < Audio::kChannels - 2; ++i) {
        int ch = audio.play(blip);
        ASSERT_GE(ch, 3) << "play " << i;
        used.insert(ch);
    }
    EXPECT_EQ(used.size(), static_cast<size_t>(Audio::kChannels - 2));
    EXPECT_EQ(audio.play(blip), 0);
    // Reserved channels are still there when asked for by number.
    EXPECT_EQ(audio.play(tune, {.channel = 1, .loops = -1}), 1);
    // A finished sound frees its channel.
    advanceTo(500);
    // The blips have all ended at 500 ms, and the lowest free channel is 3 again; channel 1 still
    // loops the tune.
    EXPECT_EQ(audio.play(blip), 3);
}

TEST_F(AudioTest, ChannelZeroAddressesEveryChannel) {
    audio.play(tune, {.channel = 1});
    audio.play(tune, {.channel = 5});
    audio.setVolume(0, 0.5);
    for (int c = 1; c <= Audio::kChannels; ++c)
        EXPECT_DOUBLE_EQ(audio.volume(c), 0.5) << c;
    audio.pause(0);
    EXPECT_TRUE(audio.isPaused(1));
    EXPECT_TRUE(audio.isPaused(5));
    audio.resume(0);
    audio.stop(0);
    EXPECT_FALSE(audio.isPlaying(1));
    EXPECT_FALSE(audio.isPlaying(5));
}

TEST_F(AudioTest, SoundsEndAfterTheirLengthTimesTheirPassesAndPauseHoldsThem) {
    int once = audio.play(blip);
    // loops counts the repeats after the first pass, so 2 means three passes: 3 * 500 = 1500 ms.
    int thrice = audio.play(blip, {.loops = 2});
    int paused = audio.play(blip);
    advanceTo(100);
    audio.pause(paused);
    advanceTo(499);
    EXPECT_TRUE(audio.isPlaying(once));
    advanceTo(500);
    EXPECT_FALSE(audio.isPlaying(once));
    EXPECT_TRUE(audio.isPlaying(thrice));
    advanceTo(1499);
    EXPECT_TRUE(audio.isPlaying(thrice));
    advanceTo(1500);
    EXPECT_FALSE(audio.isPlaying(thrice));
    audio.resume(paused); // 100 ms played, 400 to go
    advanceTo(1899);
    EXPECT_TRUE(audio.isPlaying(paused));
    advanceTo(1900);
    EXPECT_FALSE(audio.isPlaying(paused));
}

TEST_F(AudioTest, FadesFollowTheClock) {
    audio.setVolume(1, 0.8);
    audio.play(tune, {.channel = 1, .loops = -1});
    audio.fadeOut(1, 2000);
    advanceTo(1000);
    // Halfway through the 2000 ms, 0.8 is down to 0.4: the fade is linear and starts from the
    // volume the channel had.
    EXPECT_NEAR(audio.volume(1), 0.4, 1e-9);
    EXPECT_TRUE(audio.isPlaying(1));
    advanceTo(2000);
    // A fade-out stops the channel and leaves its volume at 0.
    EXPECT_FALSE(audio.isPlaying(1));
    EXPECT_DOUBLE_EQ(audio.volume(1), 0);

    audio.setVolume(2, 0.6);
    // Starts at 2000 ms and climbs to the 0.6 set before it, so 3500 ms is halfway at 0.3 and 5000
    // ms the end.
    audio.play(tune, {.channel = 2, .fadeIn = 3000});
    EXPECT_DOUBLE_EQ(audio.volume(2), 0);
    advanceTo(3500);
    EXPECT_NEAR(audio.volume(2), 0.3, 1e-9);
    advanceTo(5000);
    EXPECT_DOUBLE_EQ(audio.volume(2), 0.6);
}

TEST_F(AudioTest, ChannelNumbersOutsideTheChannelsChangeNothing) {
    audio.play(tune, {.channel = 3});
    for (int bad : {-1, Audio::kChannels + 1, 99}) {
        audio.setVolume(bad, 0.2);
        audio.fadeOut(bad, 100);
        audio.stop(bad);
        EXPECT_EQ(audio.play(blip, {.channel = bad}), 0) << bad;
        EXPECT_DOUBLE_EQ(audio.volume(bad), 0) << bad;
    }
    // Well past the 100 ms of the refused fades, channel 3 is still playing, so none of the calls
    // reached it.
    advanceTo(1000);
    EXPECT_TRUE(audio.isPlaying(3));
    for (int c = 1; c <= Audio::kChannels; ++c)
        EXPECT_DOUBLE_EQ(audio.volume(c), 1) << c;
}

TEST_F(AudioTest, SettingAVolumeEndsARunningFade) {
    audio.play(tune, {.channel = 3});
    audio.fadeOut(3, 1000);
    advanceTo(500);
    audio.setVolume(3, 1);
    // The fade would have stopped the channel at 1000 ms; had it gone on, both checks would fail.
    advanceTo(2000);
    EXPECT_TRUE(audio.isPlaying(3));
    EXPECT_DOUBLE_EQ(audio.volume(3), 1);
}

TEST_F(AudioTest, JournalRecordsWhatAPlayerHearsWithTimesAndChannels) {
    audio.play(tune, {.channel = 2, .loops = -1});
    advanceTo(40);
    audio.pause(2);
    audio.resume(2);
    audio.stop(2);
    auto events = audio.journal().takeSince();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].what, "play");
    EXPECT_EQ(events[0].sound, "tune.wav");
    EXPECT_EQ(events[0].loops, -1);
    EXPECT_EQ(events[1].what, "pause");
    EXPECT_EQ(events[1].t, 40);
    EXPECT_EQ(events[3].what, "stop");
    EXPECT_EQ(events[3].channel, 2);
    // takeSince hands over the unread events and clears them, so a second call finds none.
    EXPECT_TRUE(audio.journal().takeSince().empty());
}

TEST_F(AudioTest, AnUnreadJournalKeepsOnlyItsLatestEvents) {
    // Three times the limit, so old events must be dropped; the last time stamp shows that the
    // newest are kept.
    for (size_t i = 0; i < AudioJournal::kMaxUnread * 3; ++i) {
        advanceTo(static_cast<TimeMs>(i));
        audio.setVolume(4, 0.5);
    }
    auto events = audio.journal().takeSince();
    EXPECT_LE(events.size(), AudioJournal::kMaxUnread);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().t, static_cast<TimeMs>(AudioJournal::kMaxUnread * 3 - 1));
}

TEST_F(AudioTest, MissingOrBrokenFilesAreRefusedWithAnError) {
    // The temporary stream closes at the end of the statement, so the text is written out before
    // load reads it.
    std::ofstream(dir / "broken.wav") << "not a wave";
    Asset missing = soundAsset("missing.wav"), broken = soundAsset("broken.wav");
    EXPECT_EQ(audio.load(missing), 0u);
    EXPECT_EQ(audio.load(broken), 0u);
    EXPECT_EQ(gate.errors().size(), 2u);
    EXPECT_EQ(audio.play(0), 0);
}

TEST_F(AudioTest, ReleasingASoundStopsItWherePlaying) {
    int ch = audio.play(tune);
    audio.release(tune);
    EXPECT_FALSE(audio.isPlaying(ch));
    // The id is no longer valid after the release, so play refuses it with 0.
    EXPECT_EQ(audio.play(tune), 0);
}

} // namespace
} // namespace tov
