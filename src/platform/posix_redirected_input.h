// Redirected standard input on a POSIX system: the buffer that every terminal shares, read
// from its descriptor. The waits that watch the terminal meanwhile are the terminal's.
#pragma once

#include "platform/input_buffer.h"

namespace talvexor::platform {

/// Whether a read of a byte would not wait: one is held, the input has ended, or `fd` has
/// bytes (or its end) to read now.
bool RedirectedInputWaiting(const InputBuffer& buffer, int fd);

/// One read of `fd` into the buffer, which holds no byte: what it gives is held, its end or an
/// error ends the input; a read that was interrupted or found nothing (a descriptor that does
/// not block) leaves the buffer as it was, to be read again.
void ReadRedirectedInput(InputBuffer& buffer, int fd);

}  // namespace talvexor::platform
