// The yardstick of bench/redirected_writes.py: a plain program that writes given bytes to
// standard output as a program printing lines would, each line (up to and with its LF) by one
// fwrite through the C library's buffer. It reads the file named first whole, then writes it
// the number of times given second, and prints on standard error the processor time (user and
// system) that the writing took, in microseconds.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: plain_rounds FILE TIMES\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  std::fclose(in);
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(at, next - at));
    at = next;
  }
  const long times = std::strtol(argv[2], nullptr, 10);
  const double start = ProcessSeconds();
  for (long i = 0; i < times; ++i) {
    for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
  const double seconds = ProcessSeconds() - start;
  std::fprintf(stderr, "%.0f\n", seconds * 1e6);
  return 0;
}
