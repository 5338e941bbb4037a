// What the program writes to the terminal when it takes it over and when it hands it back: the
// queries for the user's cursor, the set-up for the run, and the give-back that leaves the
// cursor as it was found. Pure: the terminal layer writes the bytes and passes the answers on.
//
// The rule: ask before setting anything, set the program's own cursor colour only once every
// answer is in (the Primary DA answer, which comes last), and give back only what was set: the
// shape the answer names (the configured shape where the answer names the configured one by
// another), and the colour by the terminal's reset (OSC 112) followed by the colour reported
// (not where the answer names the configured colour by another). The terminal families that
// need their own treatment are rows of the quirk table (terminal_quirks.h).
#pragma once

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/renderer.h"
#include "platform/terminal_quirks.h"

namespace talvexor::platform {

class Handover {
 public:
  /// `candidates` are the families the environment names (FamiliesFromEnvironment).
  explicit Handover(TerminalKind kind = TerminalKind::kXterm,
                    std::vector<TerminalFamily> candidates = {});

  /// The queries: the cursor style (DECRQSS), the cursor colour, then the device attributes,
  /// which every terminal answers, and after the others. Empty for the Linux console, which
  /// can be asked none of them.
  std::string Queries() const;
  /// The set-up: attributes reset, keypad application mode, the cursor hidden, and the
  /// program's cursor colour once it has been set (so that a stop and a continue write it
  /// again).
  std::string Setup() const;
  /// Takes in one answer of the terminal; gives the bytes to write at once: the program's
  /// cursor colour when the Primary DA answer says that all answers are in.
  std::string TakeAnswer(const Reply& reply);
  /// The give-back: attributes reset, normal keypad, the cursor shown in the user's shape,
  /// and the user's cursor colour where the program set its own.
  std::string Restore() const;

  /// The family, confirmed by the Primary DA answer (the common rule until it is in).
  TerminalFamily family() const { return family_; }
  /// Whether the program draws the editing cursor itself (TerminalQuirks::draws_own_cursor).
  bool draws_own_cursor() const;

 private:
  TerminalKind kind_;
  std::vector<TerminalFamily> candidates_;
  TerminalFamily family_ = TerminalFamily::kCommon;
  bool answers_in_ = false;
  bool colour_set_ = false;
  int cursor_style_ = -1;      // as the terminal answered; -1 when it did not
  std::string cursor_colour_;  // as the terminal named it; empty when it did not
};

}  // namespace talvexor::platform
