#pragma once

#include <cstdint>

namespace tov {

// Paces a frame loop on a steady clock (microseconds): frames start one period apart, on a
// grid kept from frame to frame, so short frames do not drift and a late frame is not followed
// by a burst. The period is the display's refresh when the presents are seen to wait for it
// (vsync works), else a 60 Hz cap.
class FramePacer {
  public:
    static constexpr int64_t kCapUs = 1000000 / 60;
    static constexpr int kProbePresents = 30;

    // `refreshHz` 0 when the display does not say; `vsyncAsked` whether the renderer was made
    // to wait for the refresh.
    FramePacer(int refreshHz, bool vsyncAsked);

    // A frame ended at `nowUs`: how long to wait before the next one starts.
    int64_t waitAfterFrame(int64_t nowUs);
    // One present took `us`; the first few tell whether they wait for the refresh.
    void presentTook(int64_t us);

    int64_t periodUs() const { return period_; }
    bool vsyncSeen() const { return vsyncSeen_; }

  private:
    int64_t refresh_; // 0: unknown
    bool vsyncAsked_;
    int64_t period_ = kCapUs;
    int64_t next_ = -1;
    int probed_ = 0;
    int64_t probeTotal_ = 0;
    bool vsyncSeen_ = false;
};

} // namespace tov
