// The batch conversion: each line's output and message, the ends of lines and files, several
// files, the errors of reading and writing, and the progress line.
#include "batch/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "batch_system_fake.h"

namespace talvexor::batch {
namespace {

using testing::FakeBatchSystem;

// What one run of RunBatch left behind: the status it returned and the two streams as the fake
// captured them.
struct Converted {
  int status;
  std::string output;
  std::string error;
};

// Puts the same bytes under "-" and "f", so a test picks the source by `names` alone: left empty,
// the run reads standard input and its messages say "(standard input)"; with {"f"} they say "f".
Converted Convert(Direction direction, const std::string& input,
                  std::vector<std::string> names = {}) {
  FakeBatchSystem system;
  system.files["-"] = input;
  system.files["f"] = input;
  const int status = RunBatch(direction, names, system);
  EXPECT_EQ(system.open_handles, 0) << "every file is closed";
  return {status, system.output, system.error};
}

// One input line, given here without its line end. `reason` starts with the line number and may be
// cut short, since it is compared only with the beginning of the message; an empty one means that
// the line converts.
struct LineCase {
  const char* line;
  const char* output;  // without its line end
  const char* reason;  // the message's reason, when the line fails
};

TEST(BatchTest, ToDmsGivesTheScreensNumbersSeparatedByTabs) {
  // Degrees are rounded down, not toward zero, so minutes and seconds are added even for a
  // negative value: -32.50834 is -33 degrees plus 29 minutes and 29.9 seconds. For -1E-10 the
  // fraction above -1 rounds to 1 in single precision, hence 60 minutes and not 0 degrees.
  const LineCase cases[] = {
      {"32.50834", "32\t30\t30", ""},
      {"-32.50834", "-33\t29\t29.9", ""},
      {"0.5", "0\t30\t0", ""},
      {"-1E-10", "-1\t60\t0", ""},
      {"12345678", "1.234568E+07\t0\t0", ""},
      {"  3 2.5  ", "32\t30\t0", ""},  // blanks inside a number, as typed
      {"&H20", "32\t0\t0", ""},
      {"1.5#", "1\t30\t0", ""},
      {"\t7\t", "7\t0\t0", ""},
      {"", "", ""},  // blank lines give empty lines
      {" \t ", "", ""},
      {"abc", "error", "1: not a decimal value (the F1 prompt answers Redo from start)"},
      {"1,2", "error", "1: not a decimal value"},
      {"1e39", "error", "1: overflow: a number beyond the single-precision range"},
      {"3.5%", "error", "1: type mismatch"},
      {"&H100000000", "error", "1: overflow"},
      {"1\x01", "error", "1: a control byte 0x01 at column 2"},
      {"1\r5", "error", "1: a control byte 0x0D at column 2"},
      {"\xc2\xb0"
       "5",
       "error", "1: a byte outside ASCII 0xC2 at column 1"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Converted done = Convert(Direction::kToDms, std::string(c.line) + "\n");
    EXPECT_EQ(done.output, std::string(c.output) + "\n");
    if (*c.reason == '\0') {
      EXPECT_EQ(done.status, 0);
      EXPECT_EQ(done.error, "");
    } else {
      EXPECT_EQ(done.status, 1);
      // rfind with position 0 can match only at the very start, so this asks whether the message
      // begins with the expected text.
      EXPECT_EQ(done.error.rfind(std::string("talvexor: (standard input):") + c.reason, 0), 0u)
          << done.error;
      EXPECT_EQ(done.error.find('\n'), done.error.size() - 1) << "one line: " << done.error;
    }
  }
}

TEST(BatchTest, ToDecimalGivesTheScreensNumber) {
  // Only the degrees carry the sign here: -33 + 29/60 + 29.9/3600 gives -32.50836. Sixty minutes
  // are taken as they come (1,60,0 is 2), and fields left empty count as 0. In the overflow case
  // each number fits a single, but 3.4E38 + 3.4E38/60 is about 3.457E38, over the limit of about
  // 3.403E38.
  const LineCase cases[] = {
      {"32,30,30", "32.50834", ""},
      {"-33,29,29.9", "-32.50836", ""},
      {"0,0,1", "2.777778E-04", ""},
      {" 1 , 60 , 0 ", "2", ""},
      {",,", "0", ""},
      {"", "", ""},
      {"32,30", "error", "1: not degrees,minutes,seconds (the F2 prompt answers Redo from start)"},
      {"32,30,30,1", "error", "1: not degrees,minutes,seconds"},
      {"32 30 30", "error", "1: not degrees,minutes,seconds"},
      {"3.4E38,3.4E38,0", "error", "1: overflow: the sum is beyond the single-precision range"},
      {"1e39,0,0", "error", "1: overflow: a number beyond the single-precision range"},
      {"1,2,3.5%", "error", "1: type mismatch"},
      {"1,2,\x1b", "error", "1: a control byte 0x1B at column 5"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Converted done = Convert(Direction::kToDecimal, std::string(c.line) + "\n");
    EXPECT_EQ(done.output, std::string(c.output) + "\n");
    EXPECT_EQ(done.status, *c.reason == '\0' ? 0 : 1);
    if (*c.reason != '\0') {
      EXPECT_EQ(done.error.rfind(std::string("talvexor: (standard input):") + c.reason, 0), 0u)
          << done.error;
    }
  }
}

TEST(BatchTest, NulBytesAndLineNumbersInTheMessages) {
  const Converted done = Convert(Direction::kToDms, std::string("1\n2\n3\0\n4\nx\n", 11), {"f"});
  EXPECT_EQ(done.output, "1\t0\t0\n2\t0\t0\nerror\n4\t0\t0\nerror\n");
  EXPECT_EQ(done.error,
            "talvexor: f:3: a NUL byte at column 2\n"
            "talvexor: f:5: not a decimal value (the F1 prompt answers Redo from start)\n");
  EXPECT_EQ(done.status, 1);
}

TEST(BatchTest, OnOneTerminalTheMessagesFollowTheLinesOfTheirBlock) {
  FakeBatchSystem system;
  system.files["-"] = "1\nx\n2\n";
  EXPECT_EQ(RunBatch(Direction::kToDms, {}, system), 1);
  EXPECT_EQ(system.both,
            "1\t0\t0\nerror\n2\t0\t0\n"
            "talvexor: (standard input):2: not a decimal value (the F1 prompt answers Redo from "
            "start)\n");
}

TEST(BatchTest, TheEndsOfLinesAndOfFiles) {
  // A CR directly before the LF, or as the last byte of the input, belongs to the line end;
  // elsewhere in a line it is a control byte and fails. An empty file has no lines and gives
  // nothing, while a lone "\n" or "\r" is one empty line.
  const struct {
    const char* what;
    std::string input;
    std::string output;
  } cases[] = {
      {"an empty file", "", ""},
      {"a last line with no line end", "1\n2", "1\t0\t0\n2\t0\t0\n"},
      {"CRLF", "1\r\n2\r\n", "1\t0\t0\n2\t0\t0\n"},
      {"CRLF, the last with no LF", "1\r\n2\r", "1\t0\t0\n2\t0\t0\n"},
      {"an empty line", "\n", "\n"},
      {"empty lines between", "1\n\n\r\n2\n", "1\t0\t0\n\n\n2\t0\t0\n"},
      {"only a CR", "\r", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted done = Convert(Direction::kToDms, c.input);
    EXPECT_EQ(done.output, c.output);
    EXPECT_EQ(done.error, "");
    EXPECT_EQ(done.status, 0);
  }
}

TEST(BatchTest, LinesOverTheEditorsLengthFailWhereverTheBlocksEnd) {
  // Exactly 255 bytes, 254 blanks and the digit, so one more byte is too many.
  const std::string longest = std::string(254, ' ') + "1";
  // Sizes 1 and 7 spread a line over many reads. With 255 the first read stops just before the
  // first line's LF, and with 256 just after it. The results must not depend on where a read ends.
  for (const size_t read_size : {size_t{1}, size_t{7}, size_t{255}, size_t{256}, SIZE_MAX}) {
    SCOPED_TRACE(read_size);
    FakeBatchSystem system;
    system.read_size = read_size;
    system.files["-"] = longest + "\n" + longest + " \n" + longest + "\r\n" +
                        std::string(300000, '1') + "\n2\n" + longest + "2\n" +
                        std::string(1000, '3');  // the last line, without its end
    EXPECT_EQ(RunBatch(Direction::kToDms, {}, system), 1);
    EXPECT_EQ(system.output, "1\t0\t0\nerror\n1\t0\t0\nerror\n2\t0\t0\nerror\nerror\n");
    EXPECT_EQ(system.error,
              "talvexor: (standard input):2: longer than the 255 bytes a typed line holds\n"
              "talvexor: (standard input):4: longer than the 255 bytes a typed line holds\n"
              "talvexor: (standard input):6: longer than the 255 bytes a typed line holds\n"
              "talvexor: (standard input):7: longer than the 255 bytes a typed line holds\n");
  }
}

TEST(BatchTest, FilesInOrderAMissingOneSaidAndTheRestConverted) {
  FakeBatchSystem system;
  system.files["a"] = "1\n";
  system.files["-"] = "2\n";
  system.files["b"] = "3";
  system.files["bad"] = "4\n";
  // The fake gives the file's bytes first and fails on the read after them, so "4" is still
  // converted before the error is reported.
  system.read_errors["bad"] = EIO;
  const std::vector<std::string> names = {"a", "missing", "-", "b", "bad", "a"};
  EXPECT_EQ(RunBatch(Direction::kToDms, names, system), 1);
  // The missing file adds nothing to the output, not even an "error" line. The second "a" is
  // opened afresh and read from its start.
  EXPECT_EQ(system.output, "1\t0\t0\n2\t0\t0\n3\t0\t0\n4\t0\t0\n1\t0\t0\n");
  // The reasons are the C library's own words (another library words EIO otherwise).
  // (Each text taken before the next is asked for: strerror may use one buffer for all.)
  const std::string missing = std::strerror(ENOENT);
  const std::string bad = std::strerror(EIO);
  EXPECT_EQ(system.error, "talvexor: missing: " + missing + "\ntalvexor: bad: " + bad + "\n");
  // The handle of "bad" must be closed too, although its reading ended in an error.
  EXPECT_EQ(system.open_handles, 0);
}

TEST(BatchTest, OutputGoesInLargeBlocksAndAWriteErrorEndsTheRun) {
  std::string input;
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    input += std::to_string(i % 90) + ".5\n";
    expected += std::to_string(i % 90) + "\t30\t0\n";
  }
  {
    FakeBatchSystem system;
    system.files["-"] = input;
    EXPECT_EQ(RunBatch(Direction::kToDms, {}, system), 0);
    EXPECT_EQ(system.output, expected);
    // The output is 1577770 bytes, which fills 24 blocks of 65536 with a part left over, so at
    // most 25 writes are allowed.
    EXPECT_LE(system.writes, static_cast<int>(system.output.size() / 65536) + 1);
  }
  {
    // Reads that do not fill a block (a pipe, a terminal) are answered as they come.
    FakeBatchSystem system;
    system.files["-"] = input;
    system.read_size = 10000;
    EXPECT_EQ(RunBatch(Direction::kToDms, {}, system), 0);
    EXPECT_EQ(system.output, expected);
    // One write for each read that gave bytes, rounded up: 977770 bytes of input in pieces of
    // 10000 make 98. The empty read at the end of the file must not cause another write.
    EXPECT_EQ(system.writes, static_cast<int>((input.size() + 9999) / 10000));
  }
  for (const int error : {ENOSPC, EPIPE}) {
    FakeBatchSystem system;
    system.files["-"] = input;
    // The results of the first 4096 bytes read already take more than 1000 bytes, so the very
    // first write is cut short and fails.
    system.output_room = 1000;
    system.write_error = error;
    system.read_size = 4096;
    EXPECT_EQ(RunBatch(Direction::kToDms, {}, system), 1);
    EXPECT_EQ(system.writes, 1) << "nothing more is written once a write failed";
    // A reader gone ends the run quietly; any other write error is said.
    EXPECT_EQ(system.error,
              error == EPIPE ? "" : "talvexor: standard output: No space left on device\n");
  }
  FakeBatchSystem closed;
  // The fake would accept this output, as its room is unlimited by default; the failure comes from
  // the `output_closed` argument alone.
  closed.files["-"] = "1\n";
  EXPECT_EQ(RunBatch(Direction::kToDms, {}, closed, /*output_closed=*/true), 1);
  EXPECT_EQ(closed.error, "talvexor: standard output: Bad file descriptor\n");
}

TEST(BatchTest, TheProgressLineOnlyOnATerminalAfterASecondAndClearedAtTheEnd) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "1\n";
  for (const bool terminal : {false, true}) {
    for (const double seconds_per_read : {0.0, 0.3}) {
      SCOPED_TRACE(std::to_string(terminal) + " " + std::to_string(seconds_per_read));
      FakeBatchSystem system;
      system.files["f"] = input + "x\n" + input;
      // The 80002 bytes take 20 reads, and the bad line at byte 40000 comes with the tenth. At 0.3
      // seconds a read the clock then stands at about 3 seconds, so a progress line is already
      // showing when the message has to be written.
      system.read_size = 4096;
      system.error_terminal = terminal;
      system.seconds_per_read = seconds_per_read;
      EXPECT_EQ(RunBatch(Direction::kToDms, std::vector<std::string>{"f"}, system), 1);
      const std::string message = "talvexor: f:20001: not a decimal value";
      // Without a terminal, or with a clock that stands still, no progress line may appear, so the
      // message is the first thing on standard error.
      if (!terminal || seconds_per_read == 0) {
        EXPECT_EQ(system.error.rfind(message, 0), 0u) << system.error;
        continue;
      }
      EXPECT_NE(system.error.find("\rtalvexor: "), std::string::npos) << system.error;
      EXPECT_NE(system.error.find(" lines, "), std::string::npos) << system.error;
      EXPECT_NE(system.error.find("% of 80002 bytes"), std::string::npos) << system.error;
      // The message stands on a line of its own, and the line is blank at the end.
      const size_t at = system.error.find(message);
      ASSERT_NE(at, std::string::npos) << system.error;
      // A carriage return right before the message shows that the cursor was brought back to the
      // start of the row, so the message does not continue the progress text.
      EXPECT_EQ(system.error[at - 1], '\r') << system.error;
      const size_t last_return = system.error.rfind('\r');
      EXPECT_EQ(last_return, system.error.size() - 1);
      // The last clearing is a carriage return, blanks over the old text and a second carriage
      // return. Between the final two returns there may be nothing but blanks.
      const size_t before = system.error.rfind('\r', last_return - 1);
      EXPECT_EQ(system.error.find_first_not_of(' ', before + 1), last_return) << system.error;
    }
  }
}

// The progress line is written at most four times a second, and a shorter one (the next file's
// smaller size) blanks what is left of the longer one before it.
TEST(BatchTest, TheProgressLineAtMostFourTimesASecondEachCoveringTheLast) {
  FakeBatchSystem system;
  for (int i = 0; i < 20000; ++i) system.files["big"] += "1\n";
  for (int i = 0; i < 2000; ++i) system.files["small"] += "1\n";
  system.read_size = 400;  // 110 reads
  system.seconds_per_read = 0.05;
  system.error_terminal = true;
  EXPECT_EQ(RunBatch(Direction::kToDms, std::vector<std::string>{"big", "small"}, system), 0);
  size_t updates = 0;
  size_t longest = 0;
  size_t start = 0;
  // Matches only updates: the clearing at the end has blanks after its carriage return, not the
  // program's name.
  while ((start = system.error.find("\rtalvexor: ", start)) != std::string::npos) {
    const size_t end = system.error.find('\r', start + 1);
    // An update runs from its own carriage return up to the next one, with its padding blanks
    // counted. If it were shorter than an earlier one, the tail of that one would stay visible.
    const size_t length = (end == std::string::npos ? system.error.size() : end) - start;
    EXPECT_GE(length, longest) << system.error.substr(start, length);
    longest = std::max(longest, length);
    ++updates;
    start += length;
  }
  // 5.5 seconds, the first without a line: between 15 and 19 lines.
  EXPECT_GE(updates, 15u);
  // Updates 0.25 seconds apart over the 4.5 seconds after the first make 18, and the one that
  // opens them makes 19. The clock moves in steps of 0.05, so an update may slip to the next read,
  // 0.3 seconds apart, which gives the lower bound of 15.
  EXPECT_LE(updates, 19u);
  // The percentage is counted for each file by itself: 2000 lines of 2 bytes are 4000, not the
  // 44000 of both files together.
  EXPECT_NE(system.error.find("% of 4000 bytes"), std::string::npos) << "the small file's";
}

}  // namespace
}  // namespace talvexor::batch
