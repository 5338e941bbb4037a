/*
 * Hands out a read's bytes one by one, refilling only once all are taken.
 */
#include "platform/input_buffer.h"

#include <algorithm>

namespace talvexor::platform {

std::optional<uint8_t> InputBuffer::TakeByte() {
  if (!held()) return std::nullopt;
  return static_cast<uint8_t>(bytes_[position_++]);
}

std::span<char> InputBuffer::Room() {
  if (held()) return {};
  size_ = 0;
  position_ = 0;
  return bytes_;
}

void InputBuffer::Received(size_t count) {
  if (count == 0) {
    End();
    return;
  }
  // A count above 4096 is clamped, which keeps TakeByte inside the array.
  size_ = std::min(count, bytes_.size());
  position_ = 0;
}

}  // namespace talvexor::platform
