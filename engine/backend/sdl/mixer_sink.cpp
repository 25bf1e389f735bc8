/*
 * Carries out the channel model's calls on SDL_mixer, keeping one loaded chunk per sound id. A
 * sound has to be loaded before it is played; playing or releasing an unknown id does nothing.
 */
#include "engine/backend/sdl/mixer_sink.h"

#include <cmath>

namespace tov {

std::unique_ptr<MixerSink> MixerSink::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL_mixer starts with 8 channels, fewer than the model hands out.
    Mix_AllocateChannels(Audio::kChannels);
    return std::unique_ptr<MixerSink>(new MixerSink());
}

MixerSink::~MixerSink() {
    // Playback stops before the chunks are freed, and the device closes before its subsystem
    // quits.
    Mix_HaltChannel(-1);
    for (auto& [id, c] : chunks_)
        Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerSink::load(SoundId id, const std::string& file) {
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (!c)
        return false;
    chunks_[id] = c;
    return true;
}

void MixerSink::release(SoundId id) {
    auto it = chunks_.find(id);
    if (it == chunks_.end())
        return;
    // Mix_GetChunk can still name a chunk that has finished, hence the Mix_Playing test, which
    // also holds for paused channels.
    for (int ch = 0; ch < Audio::kChannels; ++ch)
        if (Mix_GetChunk(ch) == it->second && Mix_Playing(ch))
            Mix_HaltChannel(ch);
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

void MixerSink::play(int channel, SoundId id, int loops) {
    auto it = chunks_.find(id);
    if (it != chunks_.end())
        Mix_PlayChannel(channel - 1, it->second, loops);
}

void MixerSink::stop(int channel) {
    Mix_HaltChannel(channel - 1);
}
void MixerSink::pause(int channel) {
    Mix_Pause(channel - 1);
}
void MixerSink::resume(int channel) {
    Mix_Resume(channel - 1);
}
void MixerSink::volume(int channel, double v) {
    // MIX_MAX_VOLUME is 128, so 0.3 gives 38.4 and is set as 38.
    Mix_Volume(channel - 1, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

} // namespace tov
