#include "platform/terminal_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace talvexor::platform {
namespace {

// The magic numbers of the two formats: 16-bit numbers, and the extended one with 32-bit
// numbers. Both lay out the header and the boolean flags alike.
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;
constexpr size_t kHeaderBytes = 12;
// The flags in their standard order: bw am xsb xhp xenl eo gn hc km hs in da db mir msgr os
// eslok xt hz ul xon nxon mc5i chts nrrmc npc ndscr ccc bce ...
constexpr size_t kBceIndex = 28;
// The flags lie within the first few hundred bytes of a description.
constexpr size_t kReadBytes = 4096;

int Short(std::string_view bytes, size_t index) {
  const auto lo = static_cast<uint8_t>(bytes[2 * index]);
  const auto hi = static_cast<uint8_t>(bytes[2 * index + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// The first kReadBytes bytes of a regular file. Anything else where a description would be
// (a FIFO, a terminal, a device, a link to one) counts as no description: the open must not
// wait for a writer or make a terminal the controlling one, and the read must not wait for
// bytes or take the user's typing.
std::optional<std::string> ReadStart(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes(kReadBytes, '\0');
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::optional<bool> BackgroundEraseFlag(std::string_view description) {
  if (description.size() < kHeaderBytes) return std::nullopt;
  const int magic = Short(description, 0);
  if (magic != kMagic16 && magic != kMagic32) return std::nullopt;
  const int names_bytes = Short(description, 1);
  const int flag_count = Short(description, 2);
  if (names_bytes < 0 || flag_count < 0) return std::nullopt;
  const size_t flags = kHeaderBytes + static_cast<size_t>(names_bytes);
  if (flags + static_cast<size_t>(flag_count) > description.size()) return std::nullopt;
  // A description that lists fewer flags has the later ones off.
  if (kBceIndex >= static_cast<size_t>(flag_count)) return false;
  return description[flags + kBceIndex] == 1;
}

std::vector<std::string> DescriptionDirectories(const char* terminfo, const char* home,
                                                const char* terminfo_dirs) {
  static constexpr const char* kSystem[] = {"/etc/terminfo", "/lib/terminfo",
                                            "/usr/share/terminfo"};
  std::vector<std::string> directories;
  if (terminfo != nullptr && *terminfo != '\0') directories.emplace_back(terminfo);
  if (home != nullptr && *home != '\0') directories.push_back(std::string(home) + "/.terminfo");
  if (terminfo_dirs != nullptr && *terminfo_dirs != '\0') {
    std::string_view rest = terminfo_dirs;
    for (;;) {
      const size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (entry.empty()) {
        directories.insert(directories.end(), std::begin(kSystem), std::end(kSystem));
      } else {
        directories.emplace_back(entry);
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  directories.insert(directories.end(), std::begin(kSystem), std::end(kSystem));
  return directories;
}

std::optional<bool> LookUpBackgroundErase(std::string_view term,
                                          const std::vector<std::string>& directories) {
  // A name is looked up as a file name only when it cannot lead out of the directory.
  if (term.empty() || term.find('/') != std::string_view::npos || term[0] == '.') {
    return std::nullopt;
  }
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(static_cast<uint8_t>(term[0])));
  for (const std::string& directory : directories) {
    for (const std::string& letter : {std::string(1, term[0]), std::string(hex)}) {
      const auto bytes = ReadStart(directory + "/" + letter + "/" + std::string(term));
      if (!bytes) continue;
      if (const auto flag = BackgroundEraseFlag(*bytes)) return flag;
    }
  }
  return std::nullopt;
}

bool ErasesWithBackground(std::string_view term, std::optional<bool> description_flag) {
  // tmux erases with the current background (measured), though its descriptions, made from
  // GNU screen's, leave the flag out.
  if (term.substr(0, 4) == "tmux") return true;
  if (description_flag) return *description_flag;
  if (term.substr(0, 6) == "screen") return term.find("bce") != std::string_view::npos;
  return true;
}

}  // namespace talvexor::platform
