/*
 * Queues bytes for the terminal in `unsent_`, with `at_` marking how far they are written, so a
 * partial write resumes where it stopped.
 */
#include "platform/posix_screen_output.h"

#include <cerrno>

namespace talvexor::platform {

void ScreenOutput::Write(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return;
  unsent_.append(bytes);
  Send();
}

void ScreenOutput::Send() {
  if (!waiting()) return;
  Sent(WriteBytes(fd_, unsent_.data() + at_, unsent_.size() - at_, WriteLimit::NoWait()));
}

void ScreenOutput::Finish(const WriteLimit& limit) {
  if (waiting()) WriteBytes(fd_, unsent_.data() + at_, unsent_.size() - at_, limit);
  Clear();
}

void ScreenOutput::Clear() {
  unsent_.clear();
  at_ = 0;
}

void ScreenOutput::Sent(const WriteResult& result) {
  at_ += result.written;
  // Of 10 bytes, 4 taken with EAGAIN leave `at_` at 4; 6 more empty the queue.
  if (at_ == unsent_.size() || (result.error != 0 && result.error != EAGAIN)) Clear();
}

}  // namespace talvexor::platform
