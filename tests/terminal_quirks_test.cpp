/*
 * Checks how a terminal's family is worked out in two steps, and that each family has a filled row
 * of quirks. Environment variables first give an ordered list of candidate families, which may be
 * empty or hold several, since a terminal inherits variables from the one it was started in. The
 * terminal's device attributes then confirm one candidate or leave the common family. The tests
 * pass in the environment and the attributes as plain data, so the outcome doesn't depend on the
 * terminal they run in.
 */
#include "platform/terminal_quirks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace talvexor::platform {
namespace {

using F = TerminalFamily;

// The environments the terminals set (measured in their windows), and the ones they leave to
// the programs started in them.
TEST(TerminalQuirks, FamiliesNamedByTheEnvironment) {
  // One environment and the candidates expected from it. The vectors are compared element by
  // element, so the order of the families counts as well.
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<TerminalFamily> families;
  };
  // Several rows differ in one variable to show what decides. COLORFGBG "15;0" alone gives
  // qterminal, KONSOLE_VERSION beside it gives nothing, and COLORSCHEMES_DIR beside it gives
  // cool-retro-term. Inside tmux or GNU screen the list is empty whatever else is set, because the
  // variables there describe the outer terminal.
  const Case cases[] = {
      {"xterm", {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, {}},
      {"kitty", {{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}}, {F::kKitty}},
      {"kitty over a remote login", {{"TERM", "xterm-kitty"}}, {F::kKitty}},
      {"alacritty", {{"TERM", "alacritty"}, {"ALACRITTY_WINDOW_ID", "4613"}}, {F::kAlacritty}},
      {"alacritty with TERM set by the user",
       {{"TERM", "xterm-256color"}, {"ALACRITTY_SOCKET", "/tmp/a.sock"}},
       {F::kAlacritty}},
      {"VTE", {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, {F::kVte}},
      {"VTE's own TERM", {{"TERM", "vte-256color"}}, {F::kVte}},
      {"mlterm", {{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}}, {F::kMlterm}},
      {"mlterm with TERM=xterm", {{"TERM", "xterm"}, {"MLTERM", "3.9.0"}}, {F::kMlterm}},
      {"konsole",
       {{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221203"}, {"COLORFGBG", "15;0"}},
       {}},
      {"st", {{"TERM", "st-256color"}}, {}},
      {"rxvt-unicode",
       {{"TERM", "rxvt-unicode-256color"},
        {"COLORTERM", "rxvt-xpm"},
        {"COLORFGBG", "0;default;15"}},
       {F::kRxvtUnicode}},
      {"rxvt-unicode with TERM=xterm",
       {{"TERM", "xterm"}, {"COLORTERM", "rxvt"}},
       {F::kRxvtUnicode}},
      {"qterminal",
       {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"COLORFGBG", "15;0"}},
       {F::kQterminal}},
      {"qterminal over a remote login: nothing of it", {{"TERM", "xterm-256color"}}, {}},
      {"cool-retro-term",
       {{"TERM", "xterm"},
        {"COLORFGBG", "15;0"},
        {"COLORSCHEMES_DIR", "/usr/lib/x86_64-linux-gnu/qt5/qml/QMLTermWidget/color-schemes"}},
       {F::kCoolRetroTerm}},
      {"rxvt-unicode started from a qterminal window",
       {{"TERM", "rxvt-unicode-256color"}, {"COLORTERM", "rxvt-xpm"}, {"COLORFGBG", "15;0"}},
       {F::kRxvtUnicode}},
      {"xterm started from a qterminal window",
       {{"TERM", "xterm"}, {"COLORFGBG", "15;0"}},
       {F::kQterminal}},
      {"rxvt-unicode started from a kitty window",
       {{"TERM", "rxvt-unicode-256color"}, {"COLORTERM", "rxvt-xpm"}, {"KITTY_WINDOW_ID", "1"}},
       {F::kRxvtUnicode, F::kKitty}},
      {"tmux in rxvt-unicode", {{"TERM", "tmux-256color"}, {"COLORTERM", "rxvt-xpm"}}, {}},
      {"an empty variable names nothing", {{"TERM", "xterm"}, {"VTE_VERSION", ""}}, {}},
      {"VTE started from a kitty window: TERM's family first, then the variables",
       {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}, {"KITTY_WINDOW_ID", "1"}},
       {F::kVte, F::kKitty}},
      {"alacritty started from a VTE window",
       {{"TERM", "alacritty"}, {"VTE_VERSION", "7006"}},
       {F::kAlacritty, F::kVte}},
      {"tmux in kitty", {{"TERM", "tmux-256color"}, {"KITTY_WINDOW_ID", "1"}}, {}},
      {"tmux with TERM=xterm",
       {{"TERM", "xterm"}, {"TMUX", "/tmp/t,1,0"}, {"VTE_VERSION", "7006"}},
       {}},
      {"GNU screen in mlterm", {{"TERM", "screen"}, {"MLTERM", "3.9.0"}, {"STY", "1.pts"}}, {}},
      {"no TERM", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands in for getenv: null for a variable that is not set, but a pointer to an empty string
    // for one set to nothing. The row with an empty VTE_VERSION relies on that difference. The
    // pointers lead into the case's own map, which outlives the call.
    const auto lookup = [&](const char* name) -> const char* {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(FamiliesFromEnvironment(lookup), c.families);
  }
}

// The device attributes measured in each terminal confirm its family, and only its own.
TEST(TerminalQuirks, TheDeviceAttributesConfirmTheFamily) {
  // These four families can be told apart by their attributes, so the rows may offer all of them
  // at once and still expect a single answer.
  const std::vector<TerminalFamily> all = {F::kVte, F::kKitty, F::kAlacritty, F::kMlterm};
  // The candidates where a qterminal window's variables and VTE's are both present. The answer
  // "?1;2" must select qterminal, and an answer that fits neither must give the common family.
  const std::vector<TerminalFamily> widget = {F::kQterminal, F::kVte};
  struct Case {
    const char* terminal;
    const char* attributes;
    TerminalFamily family;
    std::vector<TerminalFamily> candidates;  // whatever the environment may name
  };
  // The same answer can lead to different families, depending on the candidates: "?1;2" confirms
  // rxvt-unicode, qterminal or cool-retro-term when the environment names it, but is common when
  // only the four in `all` are offered. The last row has no number to parse and must also end as
  // common.
  const Case cases[] = {
      {"VTE 0.70", "?65;1;9", F::kVte, all},
      {"kitty 0.26", "?62;", F::kKitty, all},
      {"alacritty 0.11", "?6", F::kAlacritty, all},
      {"mlterm 3.9", "?63;1;2;3;4;6;7;15;18;22;29", F::kMlterm, all},
      {"xterm 379", "?64;1;2;6;9;15;16;17;18;21;22;28", F::kCommon, all},
      {"tmux, screen", "?1;2", F::kCommon, all},
      {"rxvt-unicode 9.30", "?1;2", F::kRxvtUnicode, {F::kRxvtUnicode}},
      {"qterminal 1.2.0", "?1;2", F::kQterminal, widget},
      {"cool-retro-term 1.2.0", "?1;2", F::kCoolRetroTerm, {F::kCoolRetroTerm, F::kVte}},
      // A terminal started from a qterminal window inherits its COLORFGBG.
      {"xterm from qterminal", "?64;1;2;6;9;15;16;17;18;21;22;28", F::kCommon, widget},
      {"konsole from qterminal", "?62;1;4", F::kCommon, widget},
      // kitty's class: only kitty's own variables make kitty a candidate.
      {"konsole 22.12", "?62;1;4", F::kCommon, {F::kVte, F::kAlacritty, F::kMlterm}},
      {"no number", "?", F::kCommon, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    EXPECT_EQ(ConfirmFamily(c.candidates, c.attributes), c.family);
    // Attributes alone never name a family: with no candidates, even an answer such as "?65;1;9"
    // stays common.
    EXPECT_EQ(ConfirmFamily({}, c.attributes), F::kCommon) << "named by no variable";
    // The family must also be confirmed when it is the sole candidate, so the result above can't
    // depend on the others in the list. Common rows are left out, because common is the result
    // when no candidate is confirmed.
    if (c.family != F::kCommon) {
      EXPECT_EQ(ConfirmFamily(std::vector{c.family}, c.attributes), c.family);
    }
  }
}

// Every row says which terminal, which version and why; every family has its row.
TEST(TerminalQuirks, EveryRowIsExplained) {
  // The families are listed by hand, so one added to the enumeration is checked only once it is
  // added here too.
  for (const TerminalFamily family : {F::kCommon, F::kVte, F::kKitty, F::kAlacritty, F::kMlterm,
                                      F::kRxvtUnicode, F::kQterminal, F::kCoolRetroTerm}) {
    const TerminalQuirks& row = QuirksOf(family);
    // Catches a row stored in another family's place, which the checks for empty text below would
    // let through.
    EXPECT_EQ(row.family, family);
    EXPECT_FALSE(row.terminal.empty());
    EXPECT_FALSE(row.version_seen.empty());
    EXPECT_FALSE(row.reason.empty());
  }
}

}  // namespace
}  // namespace talvexor::platform
