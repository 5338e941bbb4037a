// The cases of the key pipeline that every terminal runs through its own keyboard: arrivals
// on a script by a clock, the keystrokes read one by one with the wait for a key, and the
// timeouts of the waits on the way. The terminals' tests play them through their intake (the
// pipeline's own scripted one, the web page, the Windows console).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/keystroke.h"

namespace talvexor::platform::cases {

/// What arrives at a time since the start: bytes of keys, or a Ctrl+Break press.
struct Arrival {
  int at_ms;
  std::string bytes;
  bool is_break = false;
};

/// The keys named by the bytes a terminal sends for them.
struct InputCase {
  const char* name;
  std::vector<Arrival> script;
  /// Each keystroke as the bytes that alone make it (decoded with the timeout passed); an empty
  /// string stands for the break.
  std::vector<std::string> keys;
  /// The timeout of every wait until the last key is read (-1: none), a wait returning at the
  /// next arrival or at its timeout, whichever comes first.
  std::vector<int> waits;
};

inline const std::vector<InputCase>& KeyInputCases() {
  static const std::vector<InputCase> cases = {
      {"EscapeAloneAfterItsTimeout", {{5, "\x1b"}}, {"\x1b"}, {-1, 25}},
      {"SequenceInTwoPartsWithinTheTimeout", {{0, "\x1b"}, {20, "OP"}}, {"\x1bOP"}, {25}},
      {"SequenceWhosePartsComeTooLateIsTheirKeys",
       {{0, "\x1b"}, {40, "OP"}},
       {"\x1b", "O", "P"},
       {25, -1}},
      {"TimeoutCountsFromTheLastByte", {{0, "\x1b"}, {20, "["}, {40, "A"}}, {"\x1b[A"}, {25, 25}},
      {"WholeSequenceTakesNoTimeout", {{7, "\x1b[A"}}, {"\x1b[A"}, {-1}},
      {"KeysInOrderFromOneArrival", {{0, "a\r\x1bOPb"}}, {"a", "\r", "\x1bOP", "b"}, {}},
      {"BreakAfterTheKeysTypedBeforeIt",
       {{0, "ab"}, {0, "", true}, {0, "c"}},
       {"a", "b", "", "c"},
       {}},
      {"BreakResolvesAnUnfinishedSequenceFirst", {{0, "\x1b"}, {3, "", true}}, {"\x1b", ""}, {25}},
  };
  return cases;
}

inline void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace talvexor::platform::cases
