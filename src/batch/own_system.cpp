// The batch conversion's outside world: the system's files and standard streams, by their
// descriptors (the C runtime's on Windows, in binary mode).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "batch/batch.h"

#if defined(_WIN32)
#include <io.h>
#define TALVEXOR_OPEN_FLAGS (_O_RDONLY | _O_BINARY)
#else
#include <unistd.h>
#define TALVEXOR_OPEN_FLAGS (O_RDONLY | O_CLOEXEC)
#endif

namespace talvexor::batch {

namespace {

// Failures travel as errno values: negative from Open and Read, where zero or more is a result,
// but positive from WriteOutput, where 0 is success.
class OwnBatchSystem final : public BatchSystem {
 public:
  OwnBatchSystem() {
#if defined(_WIN32)
    // In text mode the runtime would turn LF into CR LF on output and end input at Ctrl+Z.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
  }

  int Open(const std::string& name) override {
    // Standard input is handle 0, which Close leaves open.
    if (name == "-") return 0;
    int fd;
    do {
      fd = open(name.c_str(), TALVEXOR_OPEN_FLAGS);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    // A directory opens, but its read fails: said at once, as for a file that is not there.
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      close(fd);
      return -EISDIR;
    }
    return fd;
  }
  ptrdiff_t Read(int handle, char* buffer, size_t size) override {
    for (;;) {
      const auto n = read(handle, buffer, static_cast<unsigned>(size));
      // A count of 0 is the end of the input; a short count is passed on.
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
  }
  void Close(int handle) override {
    if (handle != 0) close(handle);
  }
  std::optional<uint64_t> Size(int handle) override {
    struct stat status {};
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
  }
  int WriteOutput(const char* bytes, size_t size) override {
    while (size > 0) {
      // One call may take only part: if 4 of 10 bytes go out, the next turn sends the other 6.
      const auto n = write(1, bytes, static_cast<unsigned>(size));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // Without this, a write that takes nothing would repeat forever.
      if (n == 0) return EIO;
      bytes += n;
      size -= static_cast<size_t>(n);
    }
    return 0;
  }
  void WriteError(std::string_view bytes) override {
    while (!bytes.empty()) {
      const auto n = write(2, bytes.data(), static_cast<unsigned>(bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      // Gives up silently, as the error stream itself has failed.
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  bool error_is_terminal() override {
    return isatty(2) != 0;
  }
  // The clock's starting point is arbitrary, so only differences between two calls have a meaning.
  double Seconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::string ErrorText(int error) override {
    return std::strerror(error);
  }
};

}  // namespace

BatchSystem& OwnSystem() {
  // Built at the first call, which is also when Windows' streams become binary.
  static OwnBatchSystem system;
  return system;
}

}  // namespace talvexor::batch
