// The two conversions end to end over the console: the typed line, every stored value by its
// bit pattern, and the result line byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "console/bit_cast.h"
#include "converter/converter.h"
#include "converter_run.h"

namespace talvexor {
namespace {

uint32_t Bits(float value) {
  return talvexor::BitCast<uint32_t>(value);
}

// The converter run up to the wait that the script cannot satisfy (the result hold).
struct Conversion : testing::ConverterRun {
  Conversion(uint8_t function_key, const std::string& typed, bool output_redirected = false)
      : ConverterRun(output_redirected) {
    f.terminal.Press(function_key);
    f.terminal.Type(typed);
    f.terminal.Type("\r");
  }
};

// A middle dot in the tables stands for one blank.
std::string Blanks(const std::string& text) {
  std::string blanks;
  for (std::string::size_type at = 0; at < text.size(); ++at) {
    const bool dot = text.compare(at, 2, "\xC2\xB7") == 0;
    blanks += dot ? ' ' : text[at];
    if (dot) ++at;
  }
  return blanks;
}

// The key panel's row 20 before anything was written on it: the left border in column 5.
const std::string kPanelLeft = "    \xBA  ";

struct DecimalCase {
  const char* typed;
  float decimal, degrees, fraction, total_seconds, minutes, seconds;
  const char* result_line;  // from row 20, column 8; empty when the table gives none
};

// Stored values are written as the shortest decimal that identifies each single.
const DecimalCase kDecimalCases[] = {
    {"32.50834", 32.50834f, 32, 0.5083389f, 1830.0201f, 30, 30,
     "·32.50834·Converts·to:··32·degrees··30·minutes··30·seconds."},
    {"-32.50834", -32.50834f, -33, 0.49166107f, 1769.9799f, 29, 29.9f,
     "-32.50834·Converts·to:·-33·degrees··29·minutes··29.9·seconds."},
    {"10.1234639", 10.123464f, 10, 0.12346363f, 444.46906f, 7, 24.4f,
     "·10.12346·Converts·to:··10·degrees··7·minutes··24.4·seconds."},
    {"44.99999", 44.99999f, 44, 0.99998856f, 3599.9587f, 59, 59.9f,
     "·44.99999·Converts·to:··44·degrees··59·minutes··59.9·seconds."},
    {"0.5", 0.5f, 0, 0.5f, 1800, 30, 0, "·.5·Converts·to:··0·degrees··30·minutes··0·seconds."},
    {"-0.1", -0.1f, -1, 0.9f, 3240, 54, 0, "-.1·Converts·to:·-1·degrees··54·minutes··0·seconds."},
    {"-1E-10", -1E-10f, -1, 1, 3600, 60, 0,
     "-1E-10·Converts·to:·-1·degrees··60·minutes··0·seconds."},
    {"12345678", 12345678, 12345678, 0, 0, 0, 0,
     "·1.234568E+07·Converts·to:··1.234568E+07·degrees··0·minutes··0·seconds."},
    {"1E10", 1E10f, 1E10f, 0, 0, 0, 0, ""},
    // More digits than a single holds: rounded when read, before any step here.
    {"16777217", 16777216, 16777216, 0, 0, 0, 0, ""},
};

TEST(DecimalToDms, WorkedValuesAndResultLines) {
  for (const DecimalCase& c : kDecimalCases) {
    SCOPED_TRACE(c.typed);
    Conversion run(scan::kF1, c.typed);
    run.Run();
    ASSERT_FALSE(run.ended);
    const ConverterState& s = run.state;
    EXPECT_EQ(Bits(s.DecimalValue), Bits(c.decimal)) << s.DecimalValue;
    EXPECT_EQ(Bits(s.Degrees), Bits(c.degrees)) << s.Degrees;
    EXPECT_EQ(Bits(s.FractionPart), Bits(c.fraction)) << s.FractionPart;
    EXPECT_EQ(Bits(s.TotalSeconds), Bits(c.total_seconds)) << s.TotalSeconds;
    EXPECT_EQ(Bits(s.Minutes), Bits(c.minutes)) << s.Minutes;
    EXPECT_EQ(Bits(s.Seconds), Bits(c.seconds)) << s.Seconds;

    const std::string prompt = " Enter factional coordinate value : ? " + std::string(c.typed);
    EXPECT_EQ(run.screen().RowBytes(17).substr(0, 7 + prompt.size()), kPanelLeft + prompt);
    if (*c.result_line != '\0') {
      const std::string line = Blanks(c.result_line);
      const std::string row = run.screen().RowBytes(20);
      EXPECT_EQ(row.substr(0, 7), kPanelLeft);
      EXPECT_EQ(row.substr(7, line.size()), line);
      if (line.size() < 68) {
        EXPECT_EQ(row[74], '\xBA') << "the panel's right border is left alone";
      }
    }
    // The line end after "seconds." leaves the cursor at the start of the next row, and
    // the result stays until a key is pressed.
    EXPECT_EQ(run.screen().cursor_row(), 21);
    EXPECT_EQ(run.screen().cursor_column(), 1);
  }
}

struct DmsCase {
  const char* typed;
  float degrees, minutes, seconds, minutes_in_degrees, seconds_in_degrees, result;
  const char* result_line;  // from row 20, column 8
};

const DmsCase kDmsCases[] = {
    {"32,30,30", 32, 30, 30, 0.5f, 0.008333334f, 32.508335f,
     "·Fractional·coordinate·is·:·32.50834·"},
    {"-33,29,29.9", -33, 29, 29.9f, 0.48333332f, 0.008305555f, -32.50836f,
     "·Fractional·coordinate·is·:-32.50836·"},
    {"-32,30,30", -32, 30, 30, 0.5f, 0.008333334f, -31.491667f,
     "·Fractional·coordinate·is·:-31.49167·"},
    {"10,7,24.4", 10, 7, 24.4f, 0.11666667f, 0.006777778f, 10.123445f,
     "·Fractional·coordinate·is·:·10.12344·"},
    {"0,0,1", 0, 0, 1, 0, 0.00027777778f, 0.00027777778f,
     "·Fractional·coordinate·is·:·2.777778E-04·"},
    {"1,60,0", 1, 60, 0, 1, 0, 2, "·Fractional·coordinate·is·:·2·"},
    {"0,90,0", 0, 90, 0, 1.5f, 0, 1.5f, "·Fractional·coordinate·is·:·1.5·"},
    {"0,0,3600", 0, 0, 3600, 0, 1, 1, "·Fractional·coordinate·is·:·1·"},
    {"0,0,0", 0, 0, 0, 0, 0, 0, "·Fractional·coordinate·is·:·0·"},
    // The sum is (degrees + minutes) + seconds: here the first two cancel exactly and the
    // seconds remain, where degrees + (minutes + seconds) would lose the seconds and give 0.
    {"1.1805916E21,-7.0835497E22,1", 1.1805916E21f, -7.0835497E22f, 1, -1.1805916E21f,
     0.00027777778f, 0.00027777778f, "·Fractional·coordinate·is·:·2.777778E-04·"},
};

TEST(DmsToDecimal, WorkedValuesAndResultLines) {
  for (const DmsCase& c : kDmsCases) {
    SCOPED_TRACE(c.typed);
    Conversion run(scan::kF2, c.typed);
    run.Run();
    ASSERT_FALSE(run.ended);
    const ConverterState& s = run.state;
    EXPECT_EQ(Bits(s.Degrees), Bits(c.degrees)) << s.Degrees;
    EXPECT_EQ(Bits(s.Minutes), Bits(c.minutes)) << s.Minutes;
    EXPECT_EQ(Bits(s.Seconds), Bits(c.seconds)) << s.Seconds;
    EXPECT_EQ(Bits(s.MinutesInDegrees), Bits(c.minutes_in_degrees)) << s.MinutesInDegrees;
    EXPECT_EQ(Bits(s.SecondsInDegrees), Bits(c.seconds_in_degrees)) << s.SecondsInDegrees;
    EXPECT_EQ(Bits(s.DecimalResult), Bits(c.result)) << s.DecimalResult;

    const std::string instruction =
        " Enter coordinates as degrees,minutes,seconds (include commas!)";
    EXPECT_EQ(run.screen().RowBytes(17).substr(0, 7 + instruction.size()),
              kPanelLeft + instruction);
    // The typed line stands on row 18 from column 20, after the "? " of line input.
    EXPECT_EQ(run.screen().RowBytes(18).substr(19, 2 + strlen(c.typed)),
              "? " + std::string(c.typed));
    const std::string line = Blanks(c.result_line);
    const std::string row = run.screen().RowBytes(20);
    EXPECT_EQ(row.substr(0, 7), kPanelLeft);
    EXPECT_EQ(row.substr(7, line.size()), line);
    EXPECT_EQ(row[74], '\xBA');
    EXPECT_EQ(run.screen().cursor_row(), 21);
    EXPECT_EQ(run.screen().cursor_column(), 1);
  }
}

// A line whose sum overflows a single: the run ends with the report and the hold prompt, the
// result line is never written, and the exit status is 0.
TEST(DmsToDecimal, SumBeyondTheLargestSingleIsTheOverflowError) {
  for (const char* typed : {"3.4E38,3.4E38,0", "-3.4E38,-3.4E38,0", "3.4E38,1.8E37,0"}) {
    SCOPED_TRACE(typed);
    Conversion run(scan::kF2, typed);
    run.f.terminal.Type("q");  // the key that ends the hold prompt
    run.Run();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.f.console.error_code(), 6);
    EXPECT_TRUE(run.f.terminal.keys.empty()) << "the hold prompt took its key";
    ASSERT_TRUE(run.f.terminal.restored_screen.has_value());
    const TextScreen& s = *run.f.terminal.restored_screen;
    std::string all;
    for (int row = 1; row <= 25; ++row) all += s.RowText(row) + "\n";
    EXPECT_TRUE(std::regex_search(
        all, std::regex("\nOverflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}[ \n]")))
        << all;
    EXPECT_NE(all.find("Hit any key to return to system"), std::string::npos) << all;
    EXPECT_EQ(all.find("Fractional coordinate"), std::string::npos) << all;
    EXPECT_EQ(run.f.terminal.output, "");
  }
}

// Sums that come close to the bound but round to a finite single are results, not faults.
TEST(DmsToDecimal, LargeSumsThatStillFitAreShown) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"3.4E38,0,0", "·Fractional·coordinate·is·:·3.4E+38·"},
               {"3.4E38,1.5E37,0", "·Fractional·coordinate·is·:·3.4025E+38·"},
               {"-3.4E38,-1.5E37,0", "·Fractional·coordinate·is·:-3.4025E+38·"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Conversion run(scan::kF2, c.typed);
    run.Run();
    ASSERT_FALSE(run.ended);
    const std::string line = Blanks(c.shown);
    EXPECT_EQ(run.screen().RowBytes(20).substr(7, line.size()), line);
  }
}

TEST(DmsToDecimal, OverflowWithOutputRedirectedGoesToTheFileWithoutPrompt) {
  Conversion run(scan::kF2, "3.4E38,3.4E38,0", /*output_redirected=*/true);
  run.Run();
  ASSERT_TRUE(run.ended) << "no key is waited for";
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.f.terminal.output;
  EXPECT_TRUE(std::regex_search(
      out, std::regex("\r\nOverflow in module TALVEXOR at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$")))
      << out;
  EXPECT_EQ(out.find("Hit any key"), std::string::npos) << out;
  EXPECT_NE(out.find(" Enter coordinates as degrees,minutes,seconds (include commas!)\r\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace talvexor
