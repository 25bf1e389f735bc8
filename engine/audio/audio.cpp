#include "engine/audio/audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tov {

Audio::Audio(Scheduler& clock, AssetGate& gate, std::string resourceDir)
    : clock_(clock), gate_(gate), resourceDir_(std::move(resourceDir)) {}

Audio::~Audio() {
    for (int c = 1; c <= kChannels; ++c) {
        // The timer callbacks capture this, so none may outlive the object.
        clock_.cancel(ch_[c].endTimer);
        clock_.cancel(ch_[c].fadeTimer);
    }
}

namespace {

const std::string kNoName;

uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

TimeMs wavLength(std::ifstream& in) {
    char hdr[12];
    if (!in.read(hdr, 12) || std::memcmp(hdr, "RIFF", 4) != 0 ||
        std::memcmp(hdr + 8, "WAVE", 4) != 0)
        return -1;
    uint32_t byteRate = 0;
    while (in) {
        char id[4];
        uint32_t size = 0;
        if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4))
            return -1;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || !in.read(fmt, 16))
                return -1;
            std::memcpy(&byteRate, fmt + 8, 4);
            in.seekg(size - 16, std::ios::cur);
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (byteRate == 0)
                return -1;
            return static_cast<TimeMs>(static_cast<uint64_t>(size) * 1000 / byteRate);
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return -1;
}

// The sample rate from the identification header on the first page, the number of samples
// from the position of the last page (the end of the stream).
TimeMs oggVorbisLength(std::ifstream& in) {
    constexpr size_t kPageHeader = 27, kIdHeader = 16;
    unsigned char first[kPageHeader + 255 + kIdHeader];
    if (!in.read(reinterpret_cast<char*>(first), kPageHeader))
        return -1;
    const size_t segments = first[26];
    if (!in.read(reinterpret_cast<char*>(first + kPageHeader), segments + kIdHeader))
        return -1;
    const unsigned char* id = first + kPageHeader + segments;
    if (std::memcmp(first, "OggS", 4) != 0 || id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0)
        return -1;
    const uint32_t rate = le32(id + 12);
    const uint32_t serial = le32(first + 14);
    if (rate == 0)
        return -1;
    // The last page begins within the last 64 KiB (a page holds at most 65307 bytes).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff tail = std::min<std::streamoff>(size, 65536 + kPageHeader);
    std::string end(static_cast<size_t>(tail), '\0');
    in.seekg(size - tail);
    if (!in.read(end.data(), tail))
        return -1;
    for (size_t at = end.size(); at-- > 0;) {
        at = end.rfind("OggS", at);
        if (at == std::string::npos)
            break;
        const auto* page = reinterpret_cast<const unsigned char*>(end.data() + at);
        if (at + kPageHeader > end.size() || page[4] != 0 || le32(page + 14) != serial)
            continue;
        const uint64_t samples = le32(page + 6) | (static_cast<uint64_t>(le32(page + 10)) << 32);
        return static_cast<TimeMs>(samples * 1000 / rate);
    }
    return -1;
}

} // namespace

TimeMs soundFileLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4];
    if (!in.read(magic, 4))
        return -1;
    in.seekg(0);
    return std::memcmp(magic, "OggS", 4) == 0 ? oggVorbisLength(in) : wavLength(in);
}

SoundId Audio::load(const Asset& asset) {
    if (asset.kind != AssetKind::Sound || !gate_.admit(asset))
        return 0;
    std::string file = resourceDir_ + "/" + soundPath(asset);
    TimeMs len = soundFileLength(file);
    if (len < 0) {
        gate_.fail("cannot load sound " + asset.path);
        return 0;
    }
    SoundId id = ++lastSound_;
    sounds_[id] = Sound{asset.path, len};
    if (sink_)
        sink_->load(id, file);
    return id;
}

void Audio::release(SoundId id) {
    if (!sounds_.count(id))
        return;
    // Channels stop first, while the sink still has the sound and stopOne can still journal its
    // name; the entry is erased last.
    for (int c = 1; c <= kChannels; ++c)
        if (ch_[c].sound == id && ch_[c].playing)
            stopOne(c, false);
    if (sink_)
        sink_->release(id);
    sounds_.erase(id);
}

const std::string& Audio::name(SoundId id) const {
    auto it = sounds_.find(id);
    return it == sounds_.end() ? kNoName : it->second.name;
}

void Audio::log(const char* what, int ch, double value, int loops) {
    // Looks the name up through the channel, so it must run while the channel still holds its
    // sound.
    journal_.add(
        {clock_.now(), what, ch, validChannel(ch) ? name(ch_[ch].sound) : kNoName, value, loops});
}

template <class F> void Audio::forChannels(int channel, F f) {
    // Channel 0 stands for all channels; an invalid number does nothing. A return inside the
    // passed function skips just that channel.
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c)
            f(c);
    } else if (validChannel(channel)) {
        f(channel);
    }
}

int Audio::play(SoundId id, PlayOptions opt) {
    if (!sounds_.count(id))
        return 0;
    int c = opt.channel;
    if (c == 0) {
        // Picks the lowest idle channel above the reserved ones: with 2 reserved the search starts
        // at 3. A paused channel still counts as playing. Reserved channels can be used by naming
        // them, and 0 is returned if none is free.
        for (int i = reserved_ + 1; i <= kChannels; ++i)
            if (!ch_[i].playing) {
                c = i;
                break;
            }
        if (c == 0)
            return 0;
    }
    if (!validChannel(c))
        return 0;
    if (ch_[c].playing)
        stopOne(c, false);
    Channel& k = ch_[c];
    k.sound = id;
    k.playing = true;
    k.paused = false;
    k.loops = opt.loops;
    k.startedAt = clock_.now();
    log("play", c, k.vol, opt.loops);
    if (sink_)
        sink_->play(c, id, opt.loops);
    scheduleEnd(c);
    if (opt.fadeIn > 0) {
        // A fade-in ramps from 0 up to the channel's volume.
        startFade(c, 0, k.vol, opt.fadeIn, false);
        // Must follow startFade, which took the old volume as its target; zeroed earlier, the fade
        // would end at 0.
        k.vol = 0;
        sinkVolume(c);
        log("fadein", c, static_cast<double>(opt.fadeIn));
    }
    return c;
}

void Audio::scheduleEnd(int c) {
    Channel& k = ch_[c];
    clock_.cancel(k.endTimer);
    k.endTimer = 0;
    if (k.loops < 0 || k.paused)
        return;
    // loops counts repeats after the first pass: 500 ms with loops 2 lasts 1500 ms, and with 600
    // ms played the timer is set for 900. Negative loops never end and get no timer.
    TimeMs len = sounds_[k.sound].length * (k.loops + 1);
    TimeMs played = clock_.now() - k.startedAt;
    k.endTimer = clock_.after(std::max<TimeMs>(0, len - played), [this, c] {
        // Cleared first so that stopOne does not cancel the timer that is just firing.
        ch_[c].endTimer = 0;
        stopOne(c, true);
    });
}

void Audio::stopOne(int c, bool natural) {
    Channel& k = ch_[c];
    if (!k.playing)
        return;
    clock_.cancel(k.endTimer);
    k.endTimer = 0;
    if (k.fading) {
        endFade(k);
        k.vol = k.fadeTo; // a cut-short fade lands where it was going
    }
    // Journalled before the sound id is cleared, or the name would be lost. The sink is told only
    // of forced stops.
    log(natural ? "end" : "stop", c);
    if (sink_ && !natural)
        sink_->stop(c);
    k.playing = false;
    k.paused = false;
    k.sound = 0;
}

void Audio::stop(int channel) {
    forChannels(channel, [&](int c) { stopOne(c, false); });
}

void Audio::pause(int channel) {
    forChannels(channel, [&](int c) {
        Channel& k = ch_[c];
        if (!k.playing || k.paused)
            return;
        k.paused = true;
        k.pausedAt = clock_.now();
        // Only the end timer stops. A running fade goes on during the pause, and a fade-out can
        // still stop the channel.
        clock_.cancel(k.endTimer);
        k.endTimer = 0;
        log("pause", c);
        if (sink_)
            sink_->pause(c);
    });
}

void Audio::resume(int channel) {
    forChannels(channel, [&](int c) {
        Channel& k = ch_[c];
        if (!k.playing || !k.paused)
            return;
        // Moves the start by the length of the pause: started at 1000, paused at 1400 and resumed
        // at 2000 gives 1600, so 400 ms count as played. paused must be cleared before
        // scheduleEnd, which otherwise returns early.
        k.startedAt += clock_.now() - k.pausedAt;
        k.paused = false;
        log("resume", c);
        if (sink_)
            sink_->resume(c);
        scheduleEnd(c);
    });
}

void Audio::sinkVolume(int c) {
    if (sink_)
        sink_->volume(c, ch_[c].vol);
}

void Audio::setVolume(int channel, double v) {
    v = std::clamp(v, 0.0, 1.0);
    forChannels(channel, [&](int c) {
        Channel& k = ch_[c];
        // Ends any fade so that update() does not overwrite the new volume. This also drops a
        // fade-out's pending stop, so the sound plays on.
        endFade(k);
        k.vol = v;
        sinkVolume(c);
    });
    log("volume", channel, v);
}

double Audio::volume(int channel) const {
    if (!validChannel(channel))
        return 0;
    return ch_[channel].vol;
}

void Audio::fadeOut(int channel, TimeMs time) {
    log("fadeout", channel, static_cast<double>(time));
    forChannels(channel, [&](int c) {
        Channel& k = ch_[c];
        if (!k.playing)
            return;
        // A fade-out ends by stopping the channel and leaves its volume at 0.
        startFade(c, k.vol, 0, std::max<TimeMs>(1, time), true);
    });
}

void Audio::startFade(int c, double from, double to, TimeMs length, bool stopAtEnd) {
    Channel& k = ch_[c];
    // Replaces a fade under way, whose timer would otherwise end the new one early. length must be
    // above 0 because update() divides by it; play checks this and fadeOut raises it to at least
    // 1.
    clock_.cancel(k.fadeTimer);
    k.fading = true;
    k.fadeOutStops = stopAtEnd;
    k.fadeFrom = from;
    k.fadeTo = to;
    k.fadeStart = clock_.now();
    k.fadeLen = length;
    k.fadeTimer = clock_.after(length, [this, c] {
        Channel& q = ch_[c];
        q.fadeTimer = 0;
        q.fading = false;
        q.vol = q.fadeTo;
        sinkVolume(c);
        if (q.fadeOutStops)
            stopOne(c, false);
    });
}

// Leaves the volume as it is; the caller decides where it lands.
void Audio::endFade(Channel& k) {
    clock_.cancel(k.fadeTimer);
    k.fadeTimer = 0;
    k.fading = false;
}

bool Audio::isPlaying(int c) const {
    return validChannel(c) && ch_[c].playing;
}
bool Audio::isPaused(int c) const {
    return validChannel(c) && ch_[c].paused;
}
SoundId Audio::soundOn(int c) const {
    return validChannel(c) ? ch_[c].sound : 0;
}

void Audio::update() {
    TimeMs now = clock_.now();
    for (int c = 1; c <= kChannels; ++c) {
        Channel& k = ch_[c];
        if (!k.fading)
            continue;
        // Fading from 0.8 to 0 over 400 ms, 100 ms in gives p = 0.25 and a volume of 0.6. The
        // clamp holds the target if the clock is past the end before the timer has fired.
        double p = std::clamp(
            static_cast<double>(now - k.fadeStart) / static_cast<double>(k.fadeLen), 0.0, 1.0);
        k.vol = k.fadeFrom + (k.fadeTo - k.fadeFrom) * p;
        sinkVolume(c);
    }
}

} // namespace tov
