#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/asset_gate.h"
#include "engine/core/scheduler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tov {

using SoundId = uint32_t;

// Plays what the channel model decides: SDL_mixer in the game, a journal in tests.
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    virtual bool load(SoundId id, const std::string& file) = 0;
    virtual void release(SoundId id) = 0;
    virtual void play(int channel, SoundId id, int loops) = 0; // loops -1: for ever
    virtual void stop(int channel) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void volume(int channel, double v) = 0;
};

struct AudioEvent {
    TimeMs t;
    std::string what; // play, stop, pause, resume, volume, fadein, fadeout, end
    int channel;
    std::string sound;
    double value; // volume, or fade length
    int loops;
};

// Records everything the model tells the sink, the way a player hears it. What has been read
// is dropped, and a journal nobody reads (the windowed game) keeps only its latest events.
class AudioJournal {
  public:
    static constexpr size_t kMaxUnread = 20000;
    void add(AudioEvent e) {
        if (events_.size() >= kMaxUnread)
            events_.erase(events_.begin(), events_.begin() + kMaxUnread / 2);
        events_.push_back(std::move(e));
    }
    // Everything recorded since the last call.
    std::vector<AudioEvent> takeSince() { return std::exchange(events_, {}); }

  private:
    std::vector<AudioEvent> events_;
};

// The length of a sound file: a 16-bit PCM WAV, or Ogg Vorbis (from its last page's sample
// position); -1 when the file is neither or cannot be read.
TimeMs soundFileLength(const std::string& file);

// The channel model: channels 1..kChannels, 0 meaning all in volume, fade, stop and pause
// calls; reserved channels are skipped by free plays; fades run on the virtual clock.
class Audio {
  public:
    static constexpr int kChannels = 32;

    Audio(Scheduler& clock, AssetGate& gate, std::string resourceDir);
    ~Audio();

    void setSink(std::unique_ptr<AudioSink> sink) { sink_ = std::move(sink); }
    AudioJournal& journal() { return journal_; }

    // Loads a catalogue sound; 0 on failure (logged).
    SoundId load(const Asset& asset);
    void release(SoundId id);
    const std::string& name(SoundId id) const;

    struct PlayOptions {
        int channel = 0; // 0: a free unreserved channel
        int loops = 0;   // extra passes; -1 for ever
        TimeMs fadeIn = 0;
    };
    // The channel used, or 0 when none was free.
    int play(SoundId id, PlayOptions opt);
    int play(SoundId id) { return play(id, PlayOptions{}); }

    void stop(int channel);
    void pause(int channel);
    void resume(int channel);
    void setVolume(int channel, double v);
    double volume(int channel) const;
    void fadeOut(int channel, TimeMs time);

    void reserveChannels(int n) { reserved_ = n; }
    int reserved() const { return reserved_; }
    bool isPlaying(int channel) const;
    bool isPaused(int channel) const;
    SoundId soundOn(int channel) const;

    // Applies running fades at the clock's time (called once a frame).
    void update();

  private:
    struct Sound {
        std::string name;
        TimeMs length = 0;
    };
    struct Channel {
        SoundId sound = 0;
        bool playing = false;
        bool paused = false;
        int loops = 0;
        TimeMs startedAt = 0;
        TimeMs pausedAt = 0;
        TimerId endTimer = 0;
        double vol = 1;
        // a running fade
        bool fading = false;
        bool fadeOutStops = false;
        double fadeFrom = 0, fadeTo = 0;
        TimeMs fadeStart = 0, fadeLen = 0;
        TimerId fadeTimer = 0;
    };
    static bool validChannel(int c) { return c >= 1 && c <= kChannels; }
    template <class F> void forChannels(int channel, F f);
    void stopOne(int ch, bool natural);
    // Ramps the volume on the clock; a fade that stops at its end stops the channel.
    void startFade(int ch, double from, double to, TimeMs length, bool stopAtEnd);
    void endFade(Channel& k);
    void scheduleEnd(int ch);
    void log(const char* what, int ch, double value = 0, int loops = 0);
    void sinkVolume(int ch);

    Scheduler& clock_;
    AssetGate& gate_;
    std::string resourceDir_;
    std::unique_ptr<AudioSink> sink_;
    AudioJournal journal_;
    std::map<SoundId, Sound> sounds_;
    SoundId lastSound_ = 0;
    Channel ch_[kChannels + 1];
    int reserved_ = 0;
};

} // namespace tov
