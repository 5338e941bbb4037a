// The program's two arguments: --version and --help answer, every other argument is passed
// over and the converter runs.
#include "arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace talvexor {
namespace {

enum class Answer { kRun, kVersion, kHelp };

struct Case {
  std::vector<const char*> arguments;  // after the program's name
  Answer answer;
};

TEST(ArgumentsTest, TheFirstOfVersionAndHelpAnswersAndEveryOtherArgumentIsPassedOver) {
  const Case cases[] = {
      {{}, Answer::kRun},
      {{"--version"}, Answer::kVersion},
      {{"--help"}, Answer::kHelp},
      {{"extra", "--version"}, Answer::kVersion},
      {{"--help", "--version"}, Answer::kHelp},
      {{"--version", "--help"}, Answer::kVersion},
      {{"-v"}, Answer::kRun},
      {{"-h"}, Answer::kRun},
      {{"--versions"}, Answer::kRun},
      {{"--Help"}, Answer::kRun},
      {{"version"}, Answer::kRun},
      {{""}, Answer::kRun},
  };
  for (const Case& c : cases) {
    // The count passed on includes the program's name, so {"--help"} becomes an argc of 2. No null
    // pointer closes this array, so ArgumentAnswer has to stop by the count.
    std::vector<const char*> argv = {"talvexor"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Names the failing case in the messages; the quotes make the empty argument visible as ''.
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" '") + argument + "'";
    const std::optional<std::string> answer =
        ArgumentAnswer(static_cast<int>(argv.size()), argv.data());
    switch (c.answer) {
      // Running the converter is the absence of an answer, which differs from an answer with empty
      // text.
      case Answer::kRun:
        EXPECT_FALSE(answer.has_value()) << shown;
        break;
      case Answer::kVersion:
        EXPECT_EQ(answer, VersionLine()) << shown;
        break;
      case Answer::kHelp:
        EXPECT_EQ(answer, HelpText()) << shown;
        break;
    }
  }
}

TEST(ArgumentsTest, TheVersionIsOneLineWithTheNameAndTheBuildsVersion) {
  EXPECT_EQ(VersionLine(), std::string("talvexor ") + TALVEXOR_VERSION + "\n");
  EXPECT_NE(std::string(TALVEXOR_VERSION), "");
  // npos means no character outside digits and dots was found: "1.2" passes, "1.2b" fails. Empty
  // text would pass too, hence the check before it.
  EXPECT_EQ(std::string(TALVEXOR_VERSION).find_first_not_of("0123456789."), std::string::npos);
}

TEST(ArgumentsTest, TheHelpNamesTheKeysAndTheManualWithinTheScreensWidth) {
  const std::string help = HelpText();
  // With position 0, rfind can match only at the very start, so the help must open with the
  // version line.
  EXPECT_EQ(help.rfind(VersionLine(), 0), 0u);
  for (const char* part : {"F1", "F2", "F3", "--version", "--help", "The manual: "}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  size_t start = 0;
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    // Must stop the test: npos + 1 wraps to 0, and the loop would start over without end.
    ASSERT_NE(end, std::string::npos) << "the text ends with a line end";
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace talvexor
