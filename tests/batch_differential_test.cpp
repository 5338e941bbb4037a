// The batch conversion against the screens, line by line, over a million random and crafted
// lines: each line is typed at the F1 or F2 prompt of the converter's own conversion routine
// (standard output redirected, so that its result line can be read as text), and the same lines
// go through the batch run as one file. Every result must have the same digits, every line the
// prompt refuses must fail in the batch for the same reason, and a blank line is the one place
// where the two differ by design (the prompt reads it as 0; the batch keeps it as a gap).
#include "batch/batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch_system_fake.h"
#include "console/console.h"
#include "converter/converter.h"

namespace talvexor::batch {
namespace {

/// What the prompt made of a line.
struct ScreenOutcome {
  enum Kind { kResult, kRedo, kRedoOverflow, kRedoTypeMismatch, kRunOverflow } kind = kRedo;
  std::string numbers;  // for a result: the numbers of the result line, tab-separated
};

/// A terminal whose keyboard types the lines one after the other, each as soon as the prompt
/// asks for a line, and which reads what the routine wrote in between.
class TypingTerminal : public Terminal {
 public:
  TypingTerminal(Direction direction, const std::vector<std::string>& lines, size_t& next,
                 std::vector<ScreenOutcome>& outcomes)
      : direction_(direction), lines_(lines), next_(next), outcomes_(outcomes) {}

  /// The routine ended the run (the overflow of a sum): the line typed last was the cause.
  void RunEnded() {
    if (!typed_) return;
    typed_ = false;
    EXPECT_NE(written_.find("Overflow in module"), std::string::npos) << Shown();
    outcomes_.push_back({ScreenOutcome::kRunOverflow, ""});
  }

  void Open() override {}
  void Close() override {}
  int columns() const override { return 80; }
  int rows() const override { return 25; }
  bool input_redirected() const override { return false; }
  bool output_redirected() const override { return true; }
  void Present(const TextScreen&) override {}
  bool KeystrokeWaiting() override { return true; }
  std::optional<Keystroke> ReadKeystroke() override {
    if (keys_.empty()) {
      if (typed_) ReadOutcome();
      if (next_ == lines_.size()) return std::nullopt;
      for (const char c : lines_[next_]) keys_.push_back(Keystroke{static_cast<uint8_t>(c), 0});
      keys_.push_back(Keystroke{'\r', 0});
      ++next_;
      typed_ = true;
      written_.clear();
    }
    const Keystroke key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void AwaitInput() override {}
  void DiscardKeystrokes() override {}
  bool InputByteWaiting() override { return true; }
  std::optional<uint8_t> ReadInputByte() override { return std::nullopt; }
  void WriteOutput(std::string_view bytes) override { written_.append(bytes); }
  void Restore(const TextScreen&) override {}

 private:
  std::string Shown() const { return "line '" + lines_[next_ - 1] + "', written: " + written_; }

  // What was written since the line's Enter: its echo, a line end, then the result line, or the
  // messages and the prompt again.
  void ReadOutcome() {
    typed_ = false;
    const size_t echo_end = written_.find("\r\n");
    ASSERT_NE(echo_end, std::string::npos) << Shown();
    const std::string rest = written_.substr(echo_end + 2);
    ScreenOutcome outcome;
    const size_t redo = rest.find("Redo from start");
    if (redo != std::string::npos) {
      outcome.kind = rest.rfind("\r\nOverflow\r\n", 0) == 0 ? ScreenOutcome::kRedoOverflow
                     : rest.rfind("\r\nType mismatch\r\n", 0) == 0
                         ? ScreenOutcome::kRedoTypeMismatch
                         : ScreenOutcome::kRedo;
      outcomes_.push_back(outcome);
      return;
    }
    // The result line, with the line ends that the width put into it taken out.
    std::string line;
    for (const char c : rest) {
      if (c != '\r' && c != '\n') line += c;
      if (direction_ == Direction::kToDms ? line.ends_with("seconds.") : line.ends_with(" \r")) {
        break;
      }
    }
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
      const size_t end = line.find(' ', start);
      if (end != start) words.push_back(line.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    outcome.kind = ScreenOutcome::kResult;
    if (direction_ == Direction::kToDms) {
      // n Converts to: d degrees m minutes s seconds.
      ASSERT_EQ(words.size(), 9u) << Shown();
      ASSERT_EQ(words[1] + words[2] + words[4] + words[6] + words[8],
                "Convertsto:degreesminutesseconds.")
          << Shown();
      outcome.numbers = words[3] + "\t" + words[5] + "\t" + words[7];
    } else {
      // Fractional coordinate is :n
      const std::string kLabel = " Fractional coordinate is :";
      ASSERT_EQ(rest.rfind(kLabel, 0), 0u) << Shown();
      const size_t end = rest.find(" \r\n", kLabel.size());
      ASSERT_NE(end, std::string::npos) << Shown();
      outcome.numbers = rest.substr(kLabel.size(), end - kLabel.size());
      if (outcome.numbers[0] == ' ') outcome.numbers.erase(0, 1);
    }
    outcomes_.push_back(outcome);
  }

  Direction direction_;
  const std::vector<std::string>& lines_;
  size_t& next_;
  std::vector<ScreenOutcome>& outcomes_;
  std::deque<Keystroke> keys_;
  std::string written_;
  bool typed_ = false;
};

/// Every line typed at the prompt of the direction's routine, in as many runs as the overflows
/// that end a run take.
std::vector<ScreenOutcome> TypeAtThePrompt(Direction direction,
                                           const std::vector<std::string>& lines) {
  std::vector<ScreenOutcome> outcomes;
  outcomes.reserve(lines.size());
  size_t next = 0;
  while (next < lines.size()) {
    TypingTerminal terminal(direction, lines, next, outcomes);
    Console console(terminal, TextScreen(80, 25));
    ConverterState state;
    console.Run([&] {
      for (;;) {
        if (direction == Direction::kToDms) {
          DecimalToDms(console, state);
        } else {
          DmsToDecimal(console, state);
        }
      }
    });
    terminal.RunEnded();
  }
  return outcomes;
}

/// Random fields of every form the scanner reads, and some it does not.
class Fields {
 public:
  explicit Fields(uint64_t seed) : random_(seed) {}

  std::string Field() {
    switch (Below(12)) {
      case 0:  // any finite single, in its shortest text or fewer digits
      case 1: {
        float value;
        do {
          const auto bits = static_cast<uint32_t>(random_());
          std::memcpy(&value, &bits, sizeof value);
        } while (!std::isfinite(value));
        return Printf("%.*g", 1 + Below(10), static_cast<double>(value));
      }
      case 2:  // a coordinate, with up to 10 decimals
      case 3:
        return Printf("%.*f", Below(11),
                      std::uniform_real_distribution<double>(-180, 180)(random_));
      case 4: {  // 1 to 25 digits with a point among them or not: 19 and more included
        std::string digits;
        const int n = 1 + Below(25);
        for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + Below(10));
        if (Below(2) != 0) digits.insert(static_cast<size_t>(Below(n + 1)), ".");
        return Sign() + digits;
      }
      case 5: {  // an exponent, into overflow and below the smallest single
        const char letters[] = "EeDd";
        std::string text = Sign() + Printf("%d.%d", Below(10), Below(100000));
        text += letters[Below(4)];
        text += Sign();
        return text + std::to_string(Below(60));
      }
      case 6: {  // the forms a user types by the way
        static const char* const kForms[] = {"",
                                             ".",
                                             "-",
                                             "+",
                                             ".5",
                                             "5.",
                                             "-.5",
                                             "007",
                                             "3 2.5",
                                             "1 e 3",
                                             "1e",
                                             "1e+",
                                             "12!",
                                             "12#",
                                             "12%",
                                             "1.5%",
                                             "40000%",
                                             "12&",
                                             "&H7F",
                                             "&hff",
                                             "&O17",
                                             "&777",
                                             "&H-1",
                                             "&HFFFF",
                                             "&H10000",
                                             "&",
                                             "&8",
                                             "1..2",
                                             "..5",
                                             "1.2.3",
                                             "--1",
                                             "+-1",
                                             "0.0",
                                             "-0",
                                             "1D2",
                                             "32767%",
                                             "-32768%",
                                             "2147483648&",
                                             "3.4028235E38",
                                             "3.4028236E38",
                                             "1.4E-45",
                                             "7E-46"};
        return kForms[Below(static_cast<int>(std::size(kForms)))];
      }
      case 7: {  // text that is no number
        std::string text;
        const int n = 1 + Below(4);
        for (int i = 0; i < n; ++i) text += static_cast<char>(0x21 + Below(0x5E));
        if (Below(8) == 0) text += static_cast<char>(0xB0);
        return text;
      }
      default:  // a plain decimal value of a few digits
        return Printf("%.*f", Below(6),
                      std::uniform_real_distribution<double>(-1000, 1000)(random_));
    }
  }

  /// A field with the blanks a user might put around it.
  std::string Padded() {
    std::string text = Field();
    if (Below(6) == 0) text = std::string(static_cast<size_t>(1 + Below(3)), ' ') + text;
    if (Below(6) == 0)
      text += std::string(static_cast<size_t>(1 + Below(3)), Below(4) == 0 ? '\t' : ' ');
    return text;
  }

  std::string Line(Direction direction) {
    const int shape = Below(100);
    if (shape == 0) return Below(2) == 0 ? "" : "  ";
    int fields = direction == Direction::kToDms ? 1 : 3;
    if (shape < 4) fields += Below(2) == 0 ? 1 : -1;
    std::string line;
    for (int i = 0; i < fields; ++i) {
      if (i > 0) line += ',';
      line += Padded();
    }
    return line;
  }

  int Below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }

 private:
  std::string Sign() {
    const int s = Below(8);
    return s == 0 ? "-" : s == 1 ? "+" : "";
  }
  static std::string Printf(const char* format, int precision, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, precision, value);
    return text;
  }

  std::mt19937_64 random_;
};

std::vector<std::string> CraftedLines(Direction direction) {
  if (direction == Direction::kToDms) {
    return {"32.50834",
            "-32.50834",
            "10.1234639",
            "44.99999",
            "0.5",
            "-0.1",
            "-1E-10",
            "12345678",
            "1E10",
            "16777217",
            "89.9999999",
            "-89.9999999",
            "179.99999",
            "0.000001",
            "-0.000001",
            "1E-45",
            "-1E-45",
            "3.4028235E38",
            "-3.4028235E38",
            "1234567890123456789",
            "0.1234567890123456789012",
            "99999999999999999999",
            std::string(254, ' ') + "1",
            std::string(250, ' ') + "-1.5",
            "59.99999999",
            "0.9999999999",
            "-0.00000001"};
  }
  return {"32,30,30",
          "-33,29,29.9",
          "-32,30,30",
          "10,7,24.4",
          "0,0,1",
          "1,60,0",
          "0,90,0",
          "0,0,3600",
          "0,0,0",
          "1.1805916E21,-7.0835497E22,1",
          "3.4E38,3.4E38,0",
          "-3.4E38,-3.4E38,0",
          "3.4E38,1.8E37,0",
          "3.4E38,1.5E37,0",
          "-3.4E38,-1.5E37,0",
          "3.4E38,0,0",
          "89,59,59.9",
          "-89,59,59.9",
          "179,59,59.99",
          std::string(200, ' ') + "1," + std::string(40, ' ') + "2,3"};
}

/// The reasons of the batch's messages, by line number (from 1).
std::vector<std::string> Reasons(const std::string& error, size_t lines) {
  std::vector<std::string> reasons(lines + 1);
  const std::string kPrefix = "talvexor: (standard input):";
  size_t start = 0;
  while (start < error.size()) {
    const size_t end = error.find('\n', start);
    const std::string message = error.substr(start, end - start);
    start = end + 1;
    EXPECT_EQ(message.rfind(kPrefix, 0), 0u) << message;
    const size_t number_end = message.find(':', kPrefix.size());
    const size_t number = std::stoul(message.substr(kPrefix.size(), number_end - kPrefix.size()));
    reasons.at(number) = message.substr(number_end + 2);
  }
  return reasons;
}

bool Failed(const ScreenOutcome& outcome, const std::string& reason) {
  const bool byte = reason.rfind("a ", 0) == 0 && reason.find(" at column ") != std::string::npos;
  switch (outcome.kind) {
    case ScreenOutcome::kResult:
      return false;
    case ScreenOutcome::kRedo:
      return reason.rfind("not ", 0) == 0 || byte;
    case ScreenOutcome::kRedoOverflow:
      return reason.rfind("overflow: a number", 0) == 0 || byte;
    case ScreenOutcome::kRedoTypeMismatch:
      return reason.rfind("type mismatch", 0) == 0 || byte;
    case ScreenOutcome::kRunOverflow:
      return reason.rfind("overflow: the sum", 0) == 0;
  }
  return false;
}

void Compare(Direction direction, size_t count, uint64_t seed) {
  Fields fields(seed);
  std::vector<std::string> lines = CraftedLines(direction);
  while (lines.size() < count) lines.push_back(fields.Line(direction));

  const std::vector<ScreenOutcome> screen = TypeAtThePrompt(direction, lines);
  ASSERT_EQ(screen.size(), lines.size());

  testing::FakeBatchSystem system;
  std::string& input = system.files["-"];
  for (const std::string& line : lines) input += line + "\n";
  system.read_size = 100003;  // lines broken across reads too
  RunBatch(direction, {}, system);
  const std::vector<std::string> reasons = Reasons(system.error, lines.size());

  size_t results = 0;
  size_t failures = 0;
  size_t start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t end = system.output.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "one output line for each line: " << i;
    const std::string out = system.output.substr(start, end - start);
    start = end + 1;
    const std::string& reason = reasons[i + 1];
    const std::string& line = lines[i];
    if (line.find_first_not_of(" \t") == std::string::npos) {
      EXPECT_EQ(out, "") << "a blank line gives an empty line";
      EXPECT_EQ(reason, "");
      EXPECT_EQ(screen[i].kind,
                direction == Direction::kToDms ? ScreenOutcome::kResult : ScreenOutcome::kRedo);
      continue;
    }
    if (screen[i].kind == ScreenOutcome::kResult) {
      ++results;
      ASSERT_EQ(out, screen[i].numbers) << "line " << i + 1 << " '" << line << "'";
      ASSERT_EQ(reason, "") << "line " << i + 1 << " '" << line << "'";
    } else {
      ++failures;
      ASSERT_EQ(out, "error") << "line " << i + 1 << " '" << line << "'";
      ASSERT_TRUE(Failed(screen[i], reason))
          << "line " << i + 1 << " '" << line << "': the prompt's " << screen[i].kind
          << ", the batch's " << reason;
    }
  }
  EXPECT_EQ(start, system.output.size());
  std::printf("%zu lines: %zu results, %zu refused, the rest blank\n", lines.size(), results,
              failures);
  // The random lines reach both kinds plentifully.
  EXPECT_GT(results, count / 2);
  EXPECT_GT(failures, count / 50);
}

// Half a million lines each way: a million in all.
TEST(BatchDifferentialTest, ToDmsGivesTheF1ResultLinesNumbers) {
  Compare(Direction::kToDms, 500000, 1);
}

TEST(BatchDifferentialTest, ToDecimalGivesTheF2ResultLinesNumber) {
  Compare(Direction::kToDecimal, 500000, 2);
}

}  // namespace
}  // namespace talvexor::batch
