// An in-memory outside world for the batch conversion: named files with their bytes (read in
// pieces of a chosen size), standard output and standard error captured, a write that fails
// from a chosen byte on, and a clock that the test moves.
#pragma once

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch.h"

namespace talvexor::testing {

class FakeBatchSystem : public batch::BatchSystem {
 public:
  /// The files by name; "-" is standard input.
  std::map<std::string, std::string> files;
  /// Files whose read fails (with this errno value) once their bytes are used up.
  std::map<std::string, int> read_errors;
  /// The most bytes one read gives.
  size_t read_size = SIZE_MAX;
  std::string output;
  std::string error;
  /// Standard output and standard error as one terminal would show them.
  std::string both;
  /// Standard output takes this many bytes, then fails with `write_error`.
  size_t output_room = SIZE_MAX;
  int write_error = ENOSPC;
  int writes = 0;
  bool error_terminal = false;
  /// The clock, and how far each read moves it.
  double now = 0;
  double seconds_per_read = 0;
  int open_handles = 0;

  int Open(const std::string& name) override {
    const auto found = files.find(name);
    if (found == files.end()) return -ENOENT;
    open_.push_back({name, 0});
    ++open_handles;
    return static_cast<int>(open_.size() - 1);
  }
  ptrdiff_t Read(int handle, char* buffer, size_t size) override {
    now += seconds_per_read;
    OpenFile& file = open_[static_cast<size_t>(handle)];
    const std::string& bytes = files[file.name];
    const size_t n = std::min({size, read_size, bytes.size() - file.at});
    if (n == 0 && read_errors.count(file.name) != 0) return -read_errors[file.name];
    std::memcpy(buffer, bytes.data() + file.at, n);
    file.at += n;
    return static_cast<ptrdiff_t>(n);
  }
  void Close(int) override { --open_handles; }
  std::optional<uint64_t> Size(int handle) override {
    const std::string& name = open_[static_cast<size_t>(handle)].name;
    if (name == "-") return std::nullopt;
    return files[name].size();
  }
  int WriteOutput(const char* bytes, size_t size) override {
    ++writes;
    const size_t taken = std::min(size, output_room - std::min(output_room, output.size()));
    output.append(bytes, taken);
    both.append(bytes, taken);
    return taken == size ? 0 : write_error;
  }
  void WriteError(std::string_view bytes) override {
    error.append(bytes);
    both.append(bytes);
  }
  bool error_is_terminal() override { return error_terminal; }
  double Seconds() override { return now; }
  std::string ErrorText(int error_number) override { return std::strerror(error_number); }

 private:
  struct OpenFile {
    std::string name;
    size_t at;
  };
  std::vector<OpenFile> open_;
};

}  // namespace talvexor::testing
