// The yardstick of the batch throughput (bench/batch_throughput.py): the plainest program that
// does the batch conversion's work on the same lines, with the standard library's fastest
// number reading and writing: lines from standard input read in large blocks, each number read
// with std::from_chars, the degrees, minutes and seconds (or the decimal) computed in single
// precision, each result written with std::to_chars (shortest form), the output written in large
// blocks. It checks nothing the batch conversion checks (syntax, line length, bytes) and has
// none of its number syntax: the least such a program can cost.
//
// Usage: batch_plain_loop --to-dms|--to-decimal < lines > results
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kBlock = size_t{1} << 17;
char input[kBlock + 4096];
char output[kBlock + 256];
size_t used = 0;

void Flush() {
  size_t done = 0;
  while (done < used) {
    const ssize_t n = write(1, output + done, used - done);
    if (n <= 0) _exit(1);
    done += static_cast<size_t>(n);
  }
  used = 0;
}

char* Number(char* out, float value) {
  return std::to_chars(out, output + sizeof output, value).ptr;
}

void ToDms(const char* p, const char* end) {
  float value = 0;
  std::from_chars(p, end, value);
  const float degrees = std::floor(value);
  const float total_seconds = 3600 * (value - degrees);
  const float minutes = std::floor(total_seconds / 60);
  const float seconds = std::floor((total_seconds - minutes * 60) * 10) / 10;
  char* out = output + used;
  out = Number(out, degrees);
  *out++ = '\t';
  out = Number(out, minutes);
  *out++ = '\t';
  out = Number(out, seconds);
  *out++ = '\n';
  used = static_cast<size_t>(out - output);
}

void ToDecimal(const char* p, const char* end) {
  float values[3] = {0, 0, 0};
  for (float& value : values) {
    p = std::from_chars(p, end, value).ptr;
    if (p != end) ++p;  // the comma
  }
  char* out = output + used;
  out = Number(out, values[0] + values[1] / 60 + values[2] / 3600);
  *out++ = '\n';
  used = static_cast<size_t>(out - output);
}

}  // namespace

int main(int argc, char** argv) {
  const bool to_dms = argc > 1 && std::string_view(argv[1]) == "--to-dms";
  const auto convert = to_dms ? ToDms : ToDecimal;
  size_t carry = 0;
  for (;;) {
    const ssize_t n = read(0, input + carry, kBlock);
    if (n <= 0) {
      if (carry > 0) convert(input, input + carry);
      break;
    }
    const char* p = input;
    const char* const end = input + carry + static_cast<size_t>(n);
    while (const auto* line_end =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
      convert(p, line_end);
      p = line_end + 1;
      if (used >= kBlock) Flush();
    }
    carry = static_cast<size_t>(end - p);
    std::memmove(input, p, carry);
  }
  Flush();
  return 0;
}
