// The terminal families that need something of their own at the start and the end of a run,
// one row each: what the family does differently, the version it was seen in, and why. Every
// terminal not in the table (xterm, tmux, GNU screen, st, ...) follows the common rule
// (docs/keys.md, "The cursor before and after a run"). Pure: the environment is given, never read
// here.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace talvexor::platform {

enum class TerminalFamily {
  kCommon,  ///< the common rule: xterm, the multiplexers, anything not named below
  kVte,
  kKitty,
  kAlacritty,
  kMlterm,
  kRxvtUnicode,
  kQterminal,
  kCoolRetroTerm,
};

struct TerminalQuirks {
  TerminalFamily family = TerminalFamily::kCommon;
  std::string_view terminal;      ///< the terminal, as its users know it
  std::string_view version_seen;  ///< the version whose behaviour the row describes
  /// The first number of the family's Primary DA answer. An answer that starts otherwise is
  /// another terminal's (one started from this family's window inherits its environment),
  /// and the common rule holds. 0: any answer.
  int attributes_class = 0;
  /// The cursor-style answer (DECRQSS) the family gives while the configured shape is in
  /// force, which names another shape: given back as the configured shape (DECSCUSR 0).
  /// -1: the family's answers name the shape in force.
  int configured_style_answer = -1;
  /// The cursor style (DECSCUSR) given back when the family leaves the style query
  /// unanswered: its stock cursor, where the configured shape (DECSCUSR 0) is another.
  /// -1: the configured shape.
  int unanswered_style = -1;
  /// The cursor-colour answer the family gives while its configured cursor is in force,
  /// which names a colour that is not shown: given back by the reset (OSC 112) alone.
  std::string_view configured_colour_answer = {};
  /// The program sets its own cursor colour for the run (after the answers are in), and gives
  /// the terminal's back at the end.
  bool set_cursor_colour = true;
  /// The family takes the colour controls (OSC 12, OSC 112) at all; where it does not, none is
  /// ever sent.
  bool colour_controls = true;
  /// The program draws the editing cursor itself, in the cell's attributes, and keeps the
  /// terminal's hidden: the terminal's own may vanish on the black screen.
  bool draws_own_cursor = false;
  std::string_view reason = {};
};

/// The rows of the table, the common rule first.
std::span<const TerminalQuirks> QuirkTable();
const TerminalQuirks& QuirksOf(TerminalFamily family);

/// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// The families that the environment names, most trusted first: the one TERM names (each
/// terminal sets its own, and it travels over remote logins), then those whose variables are
/// set. A variable may be inherited from another terminal's window, so that several may be
/// named; the Primary DA answer chooses among them (ConfirmFamily). Inside a multiplexer
/// (tmux, GNU screen) the multiplexer is the terminal the program talks to, whatever window
/// it runs in: none.
std::vector<TerminalFamily> FamiliesFromEnvironment(const EnvironmentLookup& environment);

/// The family once the Primary DA answer (its parameters, "?64;1;2" without the final 'c') is
/// in: the first candidate whose class the answer is of, otherwise the common rule.
TerminalFamily ConfirmFamily(std::span<const TerminalFamily> candidates,
                             std::string_view attributes);

}  // namespace talvexor::platform
