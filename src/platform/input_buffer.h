// Redirected standard input as the program reads it, one byte at a time, out of reads of a
// few thousand bytes: the same on every system. Each terminal makes its own system's read into
// the room the buffer gives, and tells it what came.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace talvexor::platform {

class InputBuffer {
 public:
  /// The most one read takes.
  static constexpr size_t kReadSize = 4096;

  /// Whether a read of a byte now gives one or the end at once, without the system's read.
  bool Ready() const { return held() || ended_; }
  /// Whether a byte read earlier is still to be taken.
  bool held() const { return position_ < size_; }
  /// Whether the input has ended: once the bytes held are taken, no more come.
  bool ended() const { return ended_; }

  /// The next byte held, in the order read; none when every byte read has been taken.
  std::optional<uint8_t> TakeByte();
  /// Where the next read goes: the whole room once every byte held has been taken, nothing
  /// while one is still to be taken (a read then would overwrite it).
  std::span<char> Room();
  /// The read into Room() gave `count` bytes; 0 is the end of the input.
  void Received(size_t count);
  /// The input has ended (its end read, or an error that no read gets past).
  void End() { ended_ = true; }

 private:
  std::array<char, kReadSize> bytes_{};
  size_t size_ = 0;
  size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace talvexor::platform
