#include "engine/core/frame_pacer.h"

#include <algorithm>

namespace tov {

FramePacer::FramePacer(int refreshHz, bool vsyncAsked)
    : refresh_(refreshHz > 0 ? 1000000 / refreshHz : 0), vsyncAsked_(vsyncAsked) {
    // Until the presents are seen to wait, never faster than the cap nor than the display.
    period_ = std::max(kCapUs, refresh_);
}

int64_t FramePacer::waitAfterFrame(int64_t nowUs) {
    if (next_ < 0)
        next_ = nowUs;
    next_ += period_;
    // More than a frame behind (a stall): start a fresh grid instead of catching up.
    if (next_ < nowUs - period_)
        next_ = nowUs;
    return std::max<int64_t>(0, next_ - nowUs);
}

void FramePacer::presentTook(int64_t us) {
    if (!vsyncAsked_ || refresh_ == 0 || probed_ >= kProbePresents)
        return;
    probeTotal_ += us;
    if (++probed_ < kProbePresents)
        return;
    // Frames start on the pacer's grid, at a random phase to the refresh: a present that waits
    // for it waits half a refresh on average, one that does not returns at once.
    vsyncSeen_ = probeTotal_ / kProbePresents >= refresh_ / 4;
    if (vsyncSeen_)
        period_ = refresh_;
}

} // namespace tov
