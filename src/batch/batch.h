// The batch conversion: lines as they would be typed at the F1 or the F2 prompt, read from files
// or standard input, each converted by the screens' own scanner, arithmetic and display into one
// output line. It streams as a filter does (large blocks in and out, memory that does not grow
// with the input) and never reaches the terminal: its outside world is the BatchSystem it is
// given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvexor::batch {

enum class Direction : uint8_t {
  kToDms,      // F1's line: a decimal value; out: degrees, minutes and seconds
  kToDecimal,  // F2's line: degrees,minutes,seconds; out: the decimal value
};

/// What became of one line.
enum class Fault : uint8_t {
  kNone,
  kBlank,           // empty, or blanks only: an empty output line, not a failure
  kSyntax,          // what the prompt answers with "Redo from start"
  kOverflow,        // a number beyond single precision (error 6 before "Redo from start")
  kTypeMismatch,    // a suffix the number does not fit (error 13 before "Redo from start")
  kResultOverflow,  // the sum beyond single precision (the overflow that ends a screen's run)
  kTooLong,         // more than the editor's 255 bytes
  kNulByte,         // a byte that cannot be typed: NUL,
  kControlByte,     // a control byte other than the tab (a CR only as the line end),
  kNonAsciiByte,    // or a byte from 0x80 on
};

struct LineResult {
  Fault fault = Fault::kNone;
  /// For the byte faults: the byte and its column (from 1).
  uint8_t byte = 0;
  size_t column = 0;
};

/// The bytes a typed line can hold.
inline constexpr size_t kMaxLineBytes = 255;
/// The room an output line may take, its line end included.
inline constexpr size_t kMaxOutputLine = 64;
/// The output line of a line that failed.
inline constexpr std::string_view kFailedLine = "error\n";

/// Converts one line (its line end taken off, at most kMaxLineBytes bytes) and writes its output
/// line, line end included, from `out`, which has room for kMaxOutputLine bytes. Returns the end
/// of what was written.
char* ConvertLine(Direction direction, std::string_view line, char* out, LineResult& result);

/// Why a line failed, for the message on standard error.
std::string FaultReason(Direction direction, const LineResult& result);

/// The outside world of a batch run.
class BatchSystem {
 public:
  virtual ~BatchSystem() = default;
  /// Opens a file for reading ("-" is standard input): a handle, or an errno value when it
  /// cannot be opened (returned negated).
  virtual int Open(const std::string& name) = 0;
  /// Up to `size` bytes: how many (0 at the end), or an errno value negated.
  virtual ptrdiff_t Read(int handle, char* buffer, size_t size) = 0;
  virtual void Close(int handle) = 0;
  /// The size of the file, when it is a regular file.
  virtual std::optional<uint64_t> Size(int handle) = 0;
  /// Writes all the bytes to standard output: 0, or the errno value of the write that failed.
  virtual int WriteOutput(const char* bytes, size_t size) = 0;
  /// Writes the bytes to standard error.
  virtual void WriteError(std::string_view bytes) = 0;
  virtual bool error_is_terminal() = 0;
  /// A monotonic clock, in seconds.
  virtual double Seconds() = 0;
  /// The text of an errno value.
  virtual std::string ErrorText(int error) = 0;
};

/// Converts the files in order (none: standard input) and returns the exit status: 0, or 1 when
/// a line failed, a file could not be read or standard output could not take the output (a
/// reader gone ends the run at once and quietly). `output_closed`: standard output was not open
/// when the program started.
int RunBatch(Direction direction, std::span<const std::string> files, BatchSystem& system,
             bool output_closed = false);

/// The system's own files and standard streams.
BatchSystem& OwnSystem();

}  // namespace talvexor::batch
