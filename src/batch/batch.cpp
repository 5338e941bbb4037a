// The batch conversion's lines and its streaming run.
#include "batch/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "console/extended.h"
#include "console/number_format.h"
#include "console/number_scan.h"
#include "converter/coordinates.h"

namespace talvexor::batch {

namespace {

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

/// The display text of a value without its sign position's blank (a minus stays).
inline char* AppendNumber(char* out, float value) {
  const NumberText text = FormatNumber(value);
  const size_t skip = text.chars[0] == ' ' ? 1 : 0;
  // The whole fixed buffer is copied (the bytes after the text are written over next).
  std::memcpy(out, text.chars.data() + skip, text.chars.size() - 1);
  return out + text.length - skip;
}

/// The first byte that cannot be typed at the prompt, if any: what a line that failed is then
/// reported for.
bool FindUntypeable(std::string_view line, LineResult& result) {
  for (size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<uint8_t>(line[i]);
    if ((b >= 0x20 && b < 0x7F) || b == '\t') continue;
    result.byte = b;
    result.column = i + 1;
    result.fault = b == 0 ? Fault::kNulByte : b < 0x80 ? Fault::kControlByte : Fault::kNonAsciiByte;
    return true;
  }
  return false;
}

Fault FaultOfScan(ScanFault fault) {
  switch (fault) {
    case ScanFault::kOverflow:
      return Fault::kOverflow;
    case ScanFault::kTypeMismatch:
      return Fault::kTypeMismatch;
    case ScanFault::kNone:
    case ScanFault::kSyntax:
      break;
  }
  return Fault::kSyntax;
}

char* Failed(std::string_view line, Fault fault, char* out, LineResult& result) {
  if (!FindUntypeable(line, result)) result.fault = fault;
  std::memcpy(out, kFailedLine.data(), kFailedLine.size());
  return out + kFailedLine.size();
}

}  // namespace

char* ConvertLine(Direction direction, std::string_view line, char* out, LineResult& result) {
  result = LineResult{};
  if (line.empty() || IsBlank(line[0])) {
    if (std::all_of(line.begin(), line.end(), IsBlank)) {
      result.fault = Fault::kBlank;
      *out = '\n';
      return out + 1;
    }
  }
  if (direction == Direction::kToDms) {
    float decimal = 0;
    float* const destinations[] = {&decimal};
    const ScanFault fault = ParseFields(line, destinations);
    // A CR inside a number is one of its blanks to the scanner, but at the prompt it is Enter.
    if (fault != ScanFault::kNone || std::memchr(line.data(), '\r', line.size()) != nullptr) {
      return Failed(line, FaultOfScan(fault), out, result);
    }
    const SplitDms split = SplitDecimal(decimal);
    out = AppendNumber(out, split.degrees);
    *out++ = '\t';
    out = AppendNumber(out, split.minutes);
    *out++ = '\t';
    out = AppendNumber(out, split.seconds);
    *out++ = '\n';
    return out;
  }
  float degrees = 0;
  float minutes = 0;
  float seconds = 0;
  float* const destinations[] = {&degrees, &minutes, &seconds};
  const ScanFault fault = ParseFields(line, destinations);
  if (fault != ScanFault::kNone || std::memchr(line.data(), '\r', line.size()) != nullptr) {
    return Failed(line, FaultOfScan(fault), out, result);
  }
  JoinedDms joined;
  try {
    joined = JoinDms(degrees, minutes, seconds);
  } catch (const FloatingPointTrap&) {
    return Failed(line, Fault::kResultOverflow, out, result);
  }
  out = AppendNumber(out, joined.decimal);
  *out++ = '\n';
  return out;
}

std::string FaultReason(Direction direction, const LineResult& result) {
  const auto byte_at = [&](const char* what) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = what;
    if (result.fault != Fault::kNulByte) {
      text += std::string(" 0x") + kHex[result.byte >> 4] + kHex[result.byte & 15];
    }
    return text + " at column " + std::to_string(result.column);
  };
  switch (result.fault) {
    case Fault::kNone:
    case Fault::kBlank:
      break;
    case Fault::kSyntax:
      return direction == Direction::kToDms
                 ? "not a decimal value (the F1 prompt answers Redo from start)"
                 : "not degrees,minutes,seconds (the F2 prompt answers Redo from start)";
    case Fault::kOverflow:
      return "overflow: a number beyond the single-precision range";
    case Fault::kTypeMismatch:
      return "type mismatch: a % or & suffix that the number does not fit";
    case Fault::kResultOverflow:
      return "overflow: the sum is beyond the single-precision range";
    case Fault::kTooLong:
      return "longer than the 255 bytes a typed line holds";
    case Fault::kNulByte:
      return byte_at("a NUL byte");
    case Fault::kControlByte:
      return byte_at("a control byte");
    case Fault::kNonAsciiByte:
      return byte_at("a byte outside ASCII");
  }
  return std::string();
}

namespace {

/// The size of the blocks read and written.
constexpr size_t kBlock = size_t{1} << 16;
/// The longest partial line kept across blocks: a full line and its CR.
constexpr size_t kCarry = kMaxLineBytes + 1;

/// The progress line on standard error: shown when a run has taken longer than a second and
/// standard error is a terminal, brought up to date a few times a second, cleared at the end.
class Progress {
 public:
  explicit Progress(BatchSystem& system)
      : system_(system), terminal_(system.error_is_terminal()), start_(system.Seconds()) {}

  void Update(uint64_t lines, uint64_t bytes, std::optional<uint64_t> size) {
    if (!terminal_) return;
    const double now = system_.Seconds();
    if (now - start_ < 1.0 || now - shown_at_ < 0.25) return;
    shown_at_ = now;
    std::string text = "talvexor: " + std::to_string(lines) + " lines";
    if (size && *size > 0) {
      text +=
          ", " + std::to_string(bytes * 100 / *size) + "% of " + std::to_string(*size) + " bytes";
    }
    std::string line = "\r" + text;
    if (text.size() < shown_length_) line.append(shown_length_ - text.size(), ' ');
    shown_length_ = std::max(shown_length_, text.size());
    system_.WriteError(line);
  }
  /// Takes the line away (before a message, and at the end).
  void Clear() {
    if (shown_length_ == 0) return;
    std::string blank(shown_length_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    system_.WriteError(blank);
    shown_length_ = 0;
  }

 private:
  BatchSystem& system_;
  bool terminal_;
  double start_;
  double shown_at_ = 0;
  size_t shown_length_ = 0;
};

class Run {
 public:
  Run(Direction direction, BatchSystem& system)
      : direction_(direction),
        system_(system),
        progress_(system),
        input_(new char[kCarry + kBlock]),
        output_(new char[kBlock + kMaxOutputLine]) {}

  /// One file: false when standard output failed (the run then ends).
  bool ConvertFile(const std::string& name) {
    File file{name == "-" ? "(standard input)" : name};
    const int handle = system_.Open(name);
    if (handle < 0) {
      Message("talvexor: " + file.shown + ": " + system_.ErrorText(-handle) + "\n");
      failed_ = true;
      return true;
    }
    const std::optional<uint64_t> size = system_.Size(handle);
    uint64_t bytes_read = 0;
    bool ok = true;
    for (;;) {
      const ptrdiff_t n = system_.Read(handle, input_.get() + file.carry, kBlock);
      if (n < 0) {
        FlushMessages();
        Message("talvexor: " + file.shown + ": " + system_.ErrorText(static_cast<int>(-n)) + "\n");
        failed_ = true;
        break;
      }
      if (n == 0) {
        // The last line, with no line end.
        if (file.carry > 0 || file.dropping) {
          ok = NextLine(file, std::string_view(input_.get(), file.carry));
        }
        break;
      }
      bytes_read += static_cast<uint64_t>(n);
      ok = ConvertBlock(file, static_cast<size_t>(n));
      if (!ok) break;
      // A read that did not fill the block came from a pipe or a terminal that had no more
      // yet: what it gave is written out now, so that a live source (a terminal, tail -f) is
      // answered line by line. A file fills every block but its last.
      if (static_cast<size_t>(n) < kBlock) Flush();
      FlushMessages();
      if (!output_ok_) {
        ok = false;
        break;
      }
      progress_.Update(lines_before_ + file.line_number, bytes_read, size);
    }
    system_.Close(handle);
    lines_before_ += file.line_number;
    return ok;
  }

  /// One line (`too_long`: its bytes beyond the carry were dropped), its output line and its
  /// message: false when standard output failed.
  bool LineDone(const std::string& shown, uint64_t number, std::string_view line, bool too_long) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineResult result;
    if (too_long || line.size() > kMaxLineBytes) {
      result.fault = Fault::kTooLong;
      std::memcpy(out_, kFailedLine.data(), kFailedLine.size());
      out_ += kFailedLine.size();
    } else {
      out_ = ConvertLine(direction_, line, out_, result);
    }
    if (result.fault != Fault::kNone && result.fault != Fault::kBlank) {
      failed_ = true;
      Message("talvexor: " + shown + ":" + std::to_string(number) + ": " +
              FaultReason(direction_, result) + "\n");
    }
    return out_ - output_.get() < static_cast<ptrdiff_t>(kBlock) || Flush();
  }

  /// The end of the run: what is left written out, the progress line cleared; the status.
  int Finish(bool output_ok) {
    if (output_ok) output_ok = Flush();
    FlushMessages();
    progress_.Clear();
    return failed_ || !output_ok ? 1 : 0;
  }

  /// Says that standard output failed, unless the reader has gone.
  void OutputFailed(int error) {
    if (error != EPIPE) {
      Message("talvexor: standard output: " + system_.ErrorText(error) + "\n");
    }
    failed_ = true;
  }

 private:
  /// A file being read: its name as the messages show it, and where its reading stands.
  struct File {
    std::string shown;
    uint64_t line_number = 0;
    size_t carry = 0;       // the partial line at the start of the input buffer
    bool dropping = false;  // the partial line is too long: its bytes are not kept
  };

  /// The block of `n` bytes just read after the carry: its whole lines converted, its partial
  /// line kept as the next carry (or dropped, when too long). False when standard output
  /// failed.
  bool ConvertBlock(File& file, size_t n) {
    char* const buffer = input_.get();
    const char* p = buffer;
    const char* const end = buffer + file.carry + n;
    for (;;) {
      const auto* const line_end =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (line_end == nullptr) break;
      if (!NextLine(file, std::string_view(p, static_cast<size_t>(line_end - p)))) return false;
      p = line_end + 1;
    }
    const auto rest = static_cast<size_t>(end - p);
    if (file.dropping || rest > kCarry) {
      file.dropping = true;
      file.carry = 0;
    } else {
      std::memmove(buffer, p, rest);
      file.carry = rest;
    }
    return true;
  }

  /// The file's next line; a line being dropped ends with it. False when standard output
  /// failed.
  bool NextLine(File& file, std::string_view line) {
    const bool too_long = file.dropping;
    file.dropping = false;
    return LineDone(file.shown, ++file.line_number, line, too_long);
  }

  /// Writes out the output lines made so far; false once standard output has failed, after
  /// which nothing more is written to it.
  bool Flush() {
    const auto size = static_cast<size_t>(out_ - output_.get());
    out_ = output_.get();
    if (!output_ok_) return false;
    if (size == 0) return true;
    const int error = system_.WriteOutput(output_.get(), size);
    if (error == 0) return true;
    output_ok_ = false;
    OutputFailed(error);
    return false;
  }
  void Message(const std::string& line) {
    messages_ += line;
    if (messages_.size() >= 4096) FlushMessages();
  }
  void FlushMessages() {
    if (messages_.empty()) return;
    // The output lines before the messages first: where both go to one terminal or file, each
    // message then follows the lines of its block.
    Flush();
    progress_.Clear();
    system_.WriteError(messages_);
    messages_.clear();
  }

  Direction direction_;
  BatchSystem& system_;
  Progress progress_;
  std::unique_ptr<char[]> input_;
  std::unique_ptr<char[]> output_;
  char* out_ = output_.get();
  std::string messages_;
  uint64_t lines_before_ = 0;
  bool failed_ = false;
  bool output_ok_ = true;
};

}  // namespace

int RunBatch(Direction direction, std::span<const std::string> files, BatchSystem& system,
             bool output_closed) {
  SetFloatControlWord();
  Run run(direction, system);
  if (output_closed) {
    run.OutputFailed(EBADF);
    return run.Finish(false);
  }
  static const std::string kStandardInput = "-";
  const std::span<const std::string> names =
      files.empty() ? std::span<const std::string>(&kStandardInput, 1) : files;
  bool output_ok = true;
  for (const std::string& name : names) {
    output_ok = run.ConvertFile(name);
    if (!output_ok) break;
  }
  return run.Finish(output_ok);
}

}  // namespace talvexor::batch
