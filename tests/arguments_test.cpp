// The program's arguments: what each list of them asks for, the usage error's one line, and
// the texts of --help and --version.
#include "arguments.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace talvexor {
namespace {

// One row of the table below. `named` is compared only when `request` is kUsageError, so the other
// rows leave it at the empty default.
struct Case {
  std::vector<const char*> arguments;  // after the program's name
  Request request;
  const char* named = "";  // for a usage error: the argument its line names
};

// Puts a program name in front, as a real command line has, so the list under test starts at index
// 1. Unlike the argv of main, this array has no null pointer at its end: the count alone says
// where it stops.
Arguments Read(const std::vector<const char*>& arguments) {
  std::vector<const char*> argv = {"talvexor"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return ReadArguments(static_cast<int>(argv.size()), argv.data());
}

// Quotes each argument so that an empty one still shows in a failure message: {"--", ""} gives "
// '--' ''".
std::string Shown(const std::vector<const char*>& arguments) {
  std::string shown;
  for (const char* argument : arguments) shown += std::string(" '") + argument + "'";
  return shown;
}

// A bare word does not settle the answer at once, so "extra --version" still gives the version,
// while the unknown option in "--bogus --help" ends the reading before --help is seen.
TEST(ArgumentsTest, EachListOfArgumentsAsksForOneThing) {
  const Case cases[] = {
      {{}, Request::kRun},
      {{"--version"}, Request::kVersion},
      {{"-V"}, Request::kVersion},
      {{"--help"}, Request::kHelp},
      {{"-h"}, Request::kHelp},
      // Read in order: the first answer wins over what follows, not over what came before.
      {{"--help", "--version"}, Request::kHelp},
      {{"-V", "-h"}, Request::kVersion},
      {{"--help", "--bogus"}, Request::kHelp},
      {{"--bogus", "--help"}, Request::kUsageError, "--bogus"},
      {{"extra", "--version"}, Request::kVersion},
      // Every other argument is a usage error that names it.
      {{"-v"}, Request::kUsageError, "-v"},
      {{"-H"}, Request::kUsageError, "-H"},
      {{"-hV"}, Request::kUsageError, "-hV"},
      {{"--versions"}, Request::kUsageError, "--versions"},
      {{"--Help"}, Request::kUsageError, "--Help"},
      {{"--help=x"}, Request::kUsageError, "--help=x"},
      {{"version"}, Request::kUsageError, "version"},
      {{"-"}, Request::kUsageError, "-"},
      {{""}, Request::kUsageError, "''"},
      {{"--"}, Request::kRun},
      {{"--", "--help"}, Request::kUsageError, "--help"},
  };
  for (const Case& c : cases) {
    const Arguments read = Read(c.arguments);
    EXPECT_EQ(read.request, c.request) << Shown(c.arguments);
    if (c.request == Request::kUsageError) {
      // The quotes are part of the search: a bare "-" or "-v" could match inside some other word
      // of the message.
      const std::string expected = std::string("'") + c.named + "'";
      EXPECT_NE(read.error.find(expected), std::string::npos)
          << Shown(c.arguments) << ": " << read.error;
    } else {
      EXPECT_EQ(read.error, "") << Shown(c.arguments);
    }
  }
}

TEST(ArgumentsTest, AConversionTakesTheFilesInOrderAndOnlyOneConversionMayBeNamed) {
  using Files = std::vector<std::string>;
  // Files before and after the option, standard input, and after `--` an option's name, `--`
  // itself and the empty name as files.
  Arguments read = Read({"a", "--to-decimal", "-", "--", "--to-dms", "--", ""});
  EXPECT_EQ(read.request, Request::kToDecimal);
  // Seven arguments leave five files: --to-decimal and the first `--` are consumed, and what
  // follows that `--` is a file even when it is spelled like an option, so the request stays
  // kToDecimal.
  EXPECT_EQ(read.files, (Files{"a", "-", "--to-dms", "--", ""}));
  EXPECT_EQ(read.error, "");
  read = Read({"--to-dms", "f", "--to-dms"});  // the same one twice is one
  EXPECT_EQ(read.request, Request::kToDms);
  EXPECT_EQ(read.files, Files{"f"});
  // An answer drops the files read before it.
  read = Read({"--to-dms", "f", "--version"});
  EXPECT_EQ(read.request, Request::kVersion);
  EXPECT_EQ(read.files, Files{});
  // Both orders, because the message must name the two options in the same fixed order whichever
  // came first.
  const std::vector<const char*> both[] = {{"--to-dms", "--to-decimal"},
                                           {"--to-decimal", "f", "--to-dms", "g"}};
  for (const std::vector<const char*>& arguments : both) {
    read = Read(arguments);
    EXPECT_EQ(read.request, Request::kUsageError) << Shown(arguments);
    // In the second list "f" comes before the conflict is met, and still must not be left in the
    // result.
    EXPECT_EQ(read.files, Files{}) << Shown(arguments);
    EXPECT_NE(read.error.find("--to-dms and --to-decimal"), std::string::npos) << read.error;
  }
}

TEST(ArgumentsTest, AUsageErrorIsOneLineThatPointsToTheHelp) {
  const Arguments read = Read({"--bogus"});
  ASSERT_EQ(read.request, Request::kUsageError);
  EXPECT_EQ(read.error.rfind("talvexor: ", 0), 0u) << read.error;
  EXPECT_NE(read.error.find("--help"), std::string::npos) << read.error;
  // Must stop the test here: for an empty text, size() - 1 wraps round to npos, which is also what
  // find returns, and the next check would pass.
  ASSERT_FALSE(read.error.empty());
  // The first line end is the last character, so there is exactly one line and it is finished.
  EXPECT_EQ(read.error.find('\n'), read.error.size() - 1) << read.error;
  // The count includes the line end, which leaves 79 visible characters.
  EXPECT_LE(read.error.size(), 80u) << read.error;
}

TEST(ArgumentsTest, AReaderGoneEndsQuietlyAndEveryOtherWriteErrorIsSaid) {
  EXPECT_EQ(OutputErrorLine(EPIPE), "");
  for (const int error : {ENOSPC, EBADF, EIO}) {
    const std::string line = OutputErrorLine(error);
    EXPECT_EQ(line.rfind("talvexor: standard output: ", 0), 0u) << line;
    // An empty line would pass this check by wrapping round to npos, but the prefix check above
    // has already failed it.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST(ArgumentsTest, TheVersionIsOneLineWithTheNameAndTheBuildsVersion) {
  EXPECT_EQ(VersionLine(), std::string("talvexor ") + TALVEXOR_VERSION + "\n");
  // Needed beside the next check, which an empty version would pass, having no character outside
  // the set.
  EXPECT_NE(std::string(TALVEXOR_VERSION), "");
  EXPECT_EQ(std::string(TALVEXOR_VERSION).find_first_not_of("0123456789."), std::string::npos);
}

TEST(ArgumentsTest, TheHelpNamesTheArgumentsTheKeysAndTheManualWithinTheScreensWidth) {
  const std::string help = HelpText();
  EXPECT_EQ(help.rfind(VersionLine(), 0), 0u);
  for (const char* part : {"F1", "F2", "F3", "-h, --help", "-V, --version", "The manual: "}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  size_t start = 0;
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    // An assertion that ends the test, not an expectation: with `end` at npos, `start` would wrap
    // round to 0 and the loop would never finish.
    ASSERT_NE(end, std::string::npos) << "the text ends with a line end";
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace talvexor
