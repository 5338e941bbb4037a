// The bytes for the terminal that it has not taken yet. A terminal that stops reading (a stalled
// link, a stopped multiplexer client) never holds the program: what it does not take at once
// waits here, in order, and goes out as it takes bytes again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/posix_write.h"

namespace talvexor::platform {

class ScreenOutput {
 public:
  /// The terminal's descriptor; -1 when there is none (the bytes then go nowhere).
  void SetDescriptor(int fd) { fd_ = fd; }
  /// Appends bytes after those waiting and sends what the terminal takes now.
  void Write(std::string_view bytes);
  /// Sends what the terminal takes now of the bytes waiting. A terminal whose write fails
  /// (hung up) takes nothing more: its bytes are dropped, and its end is seen by the reads.
  void Send();
  /// Bytes wait for the terminal to take them.
  bool waiting() const { return at_ < unsent_.size(); }
  /// Writes what waits within `limit`, then drops whatever is left (the way out).
  void Finish(const WriteLimit& limit);
  /// What waits, in order.
  std::string_view rest() const { return std::string_view(unsent_).substr(at_); }
  void Clear();

 private:
  void Sent(const WriteResult& result);

  int fd_ = -1;
  std::string unsent_;
  size_t at_ = 0;
};

}  // namespace talvexor::platform
