/*
 * Checks how a terminal's compiled description is found and read, and how its bce flag and the
 * terminal's name together decide whether erasing fills with the background colour. The helpers
 * build descriptions byte by byte, so the parser tests need no database and can damage a chosen
 * byte. The fixture's tests write the same bytes into a temporary tree and pass its directories to
 * the lookup in search order. In the results, an empty optional means no usable description, which
 * is kept apart from a description that lacks the flag.
 */
#include "platform/terminal_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace talvexor::platform {
namespace {

// Appends the low 16 bits of the value, low byte first: the default magic 0432, which is 0x11A,
// becomes the bytes 1A 01.
void PutShort(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// A compiled description with the given flags (1 set, 0 not), laid out as the database does:
// the header, the names, the flags, then numbers and strings (here none).
std::string Description(const std::vector<int>& flags, int magic = 0432,
                        const std::string& names = "test|a terminal for the tests") {
  std::string out;
  PutShort(out, magic);
  // The size counts the terminating zero, so the default names of 29 characters are stored as 30.
  PutShort(out, static_cast<int>(names.size() + 1));
  PutShort(out, static_cast<int>(flags.size()));
  // The three zero counts still have to be written: they complete the six shorts, 12 bytes in all,
  // that come before the names.
  PutShort(out, 0);
  PutShort(out, 0);
  PutShort(out, 0);
  out += names;
  out += '\0';
  for (int flag : flags) out += static_cast<char>(flag);
  // Pads to an even offset, where the numbers would begin. With the default names and 37 flags the
  // length is 12 + 30 + 37 = 79, so one zero byte brings it to 80.
  if (out.size() % 2 != 0) out += '\0';
  return out;
}

// Builds a flag list with bce at index 28. A count of 28 or less has no such place, and the bce
// argument is then ignored.
std::vector<int> FlagsWithBce(int bce, size_t count = 37) {
  std::vector<int> flags(count, 0);
  flags[1] = 1;  // am, as nearly every terminal has
  flags[4] = 1;  // xenl
  if (count > 28) flags[28] = bce;
  return flags;
}

// A list that ends before bce's place means "not set", while bytes that can't be parsed give an
// empty optional. The count of 29 is the shortest list that still holds index 28.
TEST(TerminalInfo, BackgroundEraseFlagOfADescription) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<bool> flag;
  };
  // These 80 bytes are the base for the truncated cases. Cutting off 20 leaves 60, of which 42 are
  // header and names, so 18 flags remain where the header promises 37.
  const std::string whole = Description(FlagsWithBce(1));
  const Case cases[] = {
      {"bce set", whole, true},
      {"bce not set", Description(FlagsWithBce(0)), false},
      {"32-bit numbers format", Description(FlagsWithBce(1), 01036), true},
      {"fewer flags than bce's place", Description(FlagsWithBce(1, 20)), false},
      {"exactly up to bce", Description(FlagsWithBce(1, 29)), true},
      {"not a description", std::string(64, 'x'), std::nullopt},
      {"empty", "", std::nullopt},
      {"header only", whole.substr(0, 12), std::nullopt},
      {"cut inside the flags", whole.substr(0, whole.size() - 20), std::nullopt},
      {"negative size of names",
       [] {
         std::string bytes = Description(FlagsWithBce(1));
         // Byte 3 is the high half of the names' size. The size 0x001E becomes 0xFF1E, which is
         // -226 as a signed short.
         bytes[3] = static_cast<char>(0xFF);
         return bytes;
       }(),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BackgroundEraseFlag(c.bytes), c.flag);
  }
}

TEST(TerminalInfo, DirectoriesInTheirOrder) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  EXPECT_EQ(DescriptionDirectories(nullptr, nullptr, nullptr), system);
  // The home directory gets "/.terminfo" appended, and the empty element between the two colons in
  // "/a::/b" stands for the system directories. They are listed again at the end, as repeats are
  // not removed.
  std::vector<std::string> expected = {"/opt/ti", "/home/u/.terminfo", "/a"};
  expected.insert(expected.end(), system.begin(), system.end());
  expected.push_back("/b");
  expected.insert(expected.end(), system.begin(), system.end());
  EXPECT_EQ(DescriptionDirectories("/opt/ti", "/home/u", "/a::/b"), expected);
  // Empty strings count as unset, the same as null pointers.
  EXPECT_EQ(DescriptionDirectories("", "", ""), system);
}

// Gives each test its own temporary directory, with helpers that fill it in the layout of a
// terminfo database.
class TerminalInfoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/talvexor-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  // The result of mkdir is not checked; a failure shows up later as a lookup that finds nothing.
  std::string Directory(const std::string& name) {
    const std::string path = root_ + "/" + name;
    mkdir(path.c_str(), 0700);
    return path;
  }
  // Writes directory/letter/term. The subdirectory may exist from an earlier call, in which case
  // mkdir fails without effect. The temporary stream closes at the end of its statement, so the
  // file is complete before a lookup runs.
  void Put(const std::string& directory, const std::string& letter, const std::string& term,
           const std::string& bytes) {
    const std::string sub = directory + "/" + letter;
    mkdir(sub.c_str(), 0700);
    std::ofstream(sub + "/" + term, std::ios::binary) << bytes;
  }

  std::string root_;
};

// The two directories hold opposite flags for the same name, so the result shows which file was
// read. The missing directory at the front must not end the search.
TEST_F(TerminalInfoFiles, TheFirstDescriptionFoundCounts) {
  const std::string first = Directory("first");
  const std::string second = Directory("second");
  Put(first, "v", "vt-bce", Description(FlagsWithBce(1)));
  Put(second, "v", "vt-bce", Description(FlagsWithBce(0)));
  Put(second, "76", "vt-hex", Description(FlagsWithBce(1)));  // 'v' in hexadecimal
  Put(first, "v", "vt-broken", "not a description");
  Put(second, "v", "vt-broken", Description(FlagsWithBce(0)));
  const std::vector<std::string> directories = {root_ + "/missing", first, second};

  EXPECT_EQ(LookUpBackgroundErase("vt-bce", directories), true);
  EXPECT_EQ(LookUpBackgroundErase("vt-bce", {second}), false);
  EXPECT_EQ(LookUpBackgroundErase("vt-hex", directories), true);
  EXPECT_EQ(LookUpBackgroundErase("vt-broken", directories), false) << "a broken file is passed";
  EXPECT_EQ(LookUpBackgroundErase("vt-none", directories), std::nullopt);
  // Names that could reach outside the directories are not looked up.
  Put(first, "x", "inside", Description(FlagsWithBce(1)));
  EXPECT_EQ(LookUpBackgroundErase("../first/x/inside", {first + "/v"}), std::nullopt);
  EXPECT_EQ(LookUpBackgroundErase("x/inside", {first}), std::nullopt);
  EXPECT_EQ(LookUpBackgroundErase("", directories), std::nullopt);
}

// Where a description would be, anything but a regular file is passed over as if missing, and
// never waited for: a FIFO nobody writes, a link to a terminal with typed bytes waiting (which
// stay the user's), a directory. A lookup that waits is ended by the alarm, failing the test.
TEST_F(TerminalInfoFiles, OnlyRegularFilesAreRead) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave side can be opened only after grantpt and unlockpt have succeeded on the master.
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);  // a typed byte can be read without a line's end
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  struct Case {
    const char* name;
    // Captureless lambdas convert to this plain function pointer. They return void, as the ASSERT
    // macros inside them require.
    void (*make)(const std::string& path, const std::string& slave);
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& path,
                    const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a link to a terminal",
       [](const std::string& path, const std::string& terminal) {
         ASSERT_EQ(symlink(terminal.c_str(), path.c_str()), 0);
       }},
      {"a directory", [](const std::string& path,
                         const std::string&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
  };
  const std::string second = Directory("second");
  // The fallback has bce clear, so a result of false proves that the lookup went past the odd
  // entry and on to this directory.
  Put(second, "v", "vt-odd", Description(FlagsWithBce(0)));
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case (first0, first1, first2) keeps the entries from colliding
    // under the one name vt-odd.
    const std::string first = Directory("first" + std::to_string(index++));
    mkdir((first + "/v").c_str(), 0700);
    c.make(first + "/v/vt-odd", slave_name);
    ASSERT_EQ(write(master, "5", 1), 1);  // typed at the terminal
    // SIGALRM ends the process by default, so a blocked lookup can't hang the run. The alarm is
    // cancelled as soon as the lookup returns.
    alarm(10);
    EXPECT_EQ(LookUpBackgroundErase("vt-odd", {first, second}), false);
    alarm(0);
    char typed = 0;
    pollfd in{slave, POLLIN, 0};
    ASSERT_EQ(poll(&in, 1, 1000), 1) << "the typed byte is still there";
    // Reading the byte checks that it survived and also empties the terminal, so the next case
    // starts with just its own byte.
    ASSERT_EQ(read(slave, &typed, 1), 1);
    EXPECT_EQ(typed, '5');
  }
  close(slave);
  close(master);
}

// The machine's own database, where it has these entries: xterm's says bce, GNU screen's not.
TEST(TerminalInfo, SystemDescriptions) {
  const auto directories = DescriptionDirectories(nullptr, nullptr, nullptr);
  const auto xterm = LookUpBackgroundErase("xterm", directories);
  const auto screen = LookUpBackgroundErase("screen", directories);
  // GTEST_SKIP returns from the test, so both optionals hold a value when they are dereferenced
  // below.
  if (!xterm || !screen) GTEST_SKIP() << "no xterm or screen entry in the terminfo database";
  EXPECT_TRUE(*xterm);
  EXPECT_FALSE(*screen);
}

// The name can outweigh the flag: tmux-256color erases although its flag is clear. With no flag
// known the answer is yes, except for screen's names without the -bce ending.
TEST(TerminalInfo, WhichTerminalsEraseWithTheBackground) {
  struct Case {
    const char* term;
    std::optional<bool> flag;
    bool erases;
  };
  const Case cases[] = {
      {"xterm-256color", true, true},
      {"xterm-256color", std::nullopt, true},
      {"rxvt-unicode-256color", true, true},
      {"linux", true, true},
      {"tmux-256color", false, true},  // tmux does, its entry says otherwise
      {"tmux", std::nullopt, true},
      {"screen", false, false},
      {"screen", std::nullopt, false},
      {"screen-256color", std::nullopt, false},
      {"screen.xterm-256color", false, false},
      {"screen-bce", std::nullopt, true},
      {"screen-256color-bce", true, true},
      {"some-terminal", false, false},
      {"some-terminal", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.term << " flag " << (c.flag ? (*c.flag ? "set" : "not set") : "unknown"));
    EXPECT_EQ(ErasesWithBackground(c.term, c.flag), c.erases);
  }
}

}  // namespace
}  // namespace talvexor::platform
