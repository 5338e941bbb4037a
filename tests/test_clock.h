// A clock for the key pipeline that moves only when the test moves it.
#pragma once

#include <chrono>

#include "platform/key_input.h"

namespace talvexor::platform {

class TestClock final : public InputClock {
 public:
  TimePoint Now() const override { return now_; }
  void Set(TimePoint now) { now_ = now; }
  void Advance(int ms) { now_ += std::chrono::milliseconds(ms); }

 private:
  TimePoint now_{};
};

}  // namespace talvexor::platform
