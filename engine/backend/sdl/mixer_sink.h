#pragma once

#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <memory>

namespace tov {

// Plays the channel model's decisions through SDL_mixer; model channel n is mixer channel n-1.
class MixerSink : public AudioSink {
  public:
    // Opens the sound device; nullptr when there is none.
    static std::unique_ptr<MixerSink> open();
    ~MixerSink() override;

    bool load(SoundId id, const std::string& file) override;
    void release(SoundId id) override;
    void play(int channel, SoundId id, int loops) override;
    void stop(int channel) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void volume(int channel, double v) override;

  private:
    MixerSink() = default;
    std::map<SoundId, Mix_Chunk*> chunks_;
};

} // namespace tov
