// How long the screen may go without a frame while input keeps arriving: a terminal skips the
// frame before a key that is already waiting (a paste costs one frame, not one per key), but
// endless input (a file of zeros, a held key) must still show the screen.
#pragma once

#include <chrono>

namespace talvexor::platform {

class FrameDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  /// How old the screen may become while frames are skipped for keys that wait: about one
  /// display refresh and a half, far below the tenth of a second at which an echo feels late,
  /// above the time a paste of a whole line takes to be read (so that it costs one frame), and
  /// a little longer than the interval of a held key's repeat (25 to 33 per second), whose
  /// steps then show without a frame each.
  static constexpr std::chrono::milliseconds kInterval{30};

  /// Asked instead of a frame skipped because input waits: true once frames have been skipped
  /// for kInterval since the first skip after the last frame.
  bool Overdue(Clock::time_point now) {
    if (!skipping_) {
      skipping_ = true;
      skipping_since_ = now;
      return false;
    }
    return now - skipping_since_ >= kInterval;
  }
  /// A frame has been shown: the next skip starts the count again.
  void Shown() { skipping_ = false; }

 private:
  bool skipping_ = false;
  Clock::time_point skipping_since_{};
};

}  // namespace talvexor::platform
