/*
 * Plays a terminal's side of the start and end of a run against Handover, with no real terminal.
 * Hand-built replies go in through TakeAnswer, which returns any bytes to write at that moment,
 * and the family, Setup and Restore then depend on what has been answered so far. The order is
 * therefore part of the test: queries first, then the answers with the device attributes last,
 * then setup and restore. The Linux console is checked apart, since it is asked nothing.
 */
#include "platform/handover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvexor::platform {
namespace {

// OSC 12 sets the cursor colour and BEL ends it. A hex escape takes in every hex digit after it,
// so the character right after \x1b must not be one.
constexpr std::string_view kProgramColour = "\x1b]12;rgb:aa/aa/aa\a";
// Resets the attributes, switches to the application keypad and hides the cursor.
constexpr std::string_view kSetup = "\x1b[0m\x1b=\x1b[?25l";
// Turns the last two steps of kSetup back: numeric keypad, visible cursor.
constexpr std::string_view kRestoreStart = "\x1b[0m\x1b>\x1b[?25h";

/// The bytes with ESC and BEL made visible, for readable failures.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1b') {
      out += "\\e";
    } else if (c == '\a') {
      out += "\\a";
    } else {
      out += c;
    }
  }
  return out;
}

Reply Style(int style) {
  return {ReplyKind::kCursorStyle, style, {}, {}};
}
// The reply holds a view, not a copy, so the text must outlive it; the string literals passed here
// do. The -1 stands for no cursor style.
Reply Colour(std::string_view colour) {
  return {ReplyKind::kCursorColour, -1, colour, {}};
}
Reply Attributes(std::string_view parameters) {
  return {ReplyKind::kDeviceAttributes, -1, {}, parameters};
}

// What each terminal family is given at the start and the end, from the answers it gives: the
// program's cursor colour only once the device attributes are in, and at the end the cursor as
// it was before the run.
TEST(Handover, TheCursorGivenBackByTheAnswers) {
  using F = TerminalFamily;
  struct Case {
    const char* name;
    // Families proposed before any answer; the first attribute number confirms or rejects them.
    // With kitty and VTE proposed, ?65;1;9 settles on VTE, while ?1;2 rejects VTE and leaves
    // kCommon.
    std::vector<TerminalFamily> candidates;
    std::vector<Reply> answers;  // the device attributes last, where they come at all
    TerminalFamily family;
    bool colour_set;
    // OSC 112 goes back to the configured colour, so an answered colour must follow it, or the
    // reset would undo it.
    std::string restore;  // after the common start
  };
  // An answered style is given back unchanged, except that kitty's 1 becomes 0. With no style
  // answered it is 0, or 2 for rxvt-unicode and qterminal.
  const Case cases[] = {
      {"xterm: the style and colour it names",
       {},
       {Style(4), Colour("rgb:ffff/0000/0000"), Attributes("?64;1;2;6;9;15;16;17;18;21;22;28")},
       F::kCommon,
       true,
       "\x1b[4 q\x1b]112\a\x1b]12;rgb:ffff/0000/0000\a"},
      {"xterm: a blinking block set at run time stays one",
       {},
       {Style(1), Colour("rgb:0000/0000/0000"), Attributes("?64;1;2")},
       F::kCommon,
       true,
       "\x1b[1 q\x1b]112\a\x1b]12;rgb:0000/0000/0000\a"},
      {"tmux, screen: only the attributes; the configured cursor",
       {},
       {Attributes("?1;2")},
       F::kCommon,
       true,
       "\x1b[0 q\x1b]112\a"},
      {"no answer at all: nothing was set, only the shape is given back",
       {},
       {},
       F::kCommon,
       false,
       "\x1b[0 q"},
      {"kitty: its 1 is the configured shape; no colour set, none given back",
       {F::kKitty},
       {Style(1), Colour("rgb:cccc/cccc/cccc"), Attributes("?62;")},
       F::kKitty,
       false,
       "\x1b[0 q"},
      {"kitty: a shape set at run time",
       {F::kKitty},
       {Style(4), Colour("rgb:cccc/cccc/cccc"), Attributes("?62;")},
       F::kKitty,
       false,
       "\x1b[4 q"},
      {"xterm started from a kitty window: its 1 is its own",
       {F::kKitty},
       {Style(1), Colour("rgb:0000/0000/0000"), Attributes("?64;1;2")},
       F::kCommon,
       true,
       "\x1b[1 q\x1b]112\a\x1b]12;rgb:0000/0000/0000\a"},
      {"alacritty: its black is the configured cursor",
       {F::kAlacritty},
       {Colour("rgb:0000/0000/0000"), Attributes("?6")},
       F::kAlacritty,
       true,
       "\x1b[0 q\x1b]112\a"},
      {"alacritty: a colour set at run time",
       {F::kAlacritty},
       {Colour("rgb:ffff/0000/0000"), Attributes("?6")},
       F::kAlacritty,
       true,
       "\x1b[0 q\x1b]112\a\x1b]12;rgb:ffff/0000/0000\a"},
      {"VTE: no colour set, none given back; its style is its own",
       {F::kVte},
       {Style(0), Colour("rgb:ffff/ffff/ffff"), Attributes("?65;1;9")},
       F::kVte,
       false,
       "\x1b[0 q"},
      {"VTE's variable inherited by a terminal of another class",
       {F::kVte},
       {Colour("rgb:0000/0000/0000"), Attributes("?1;2")},
       F::kCommon,
       true,
       "\x1b[0 q\x1b]112\a\x1b]12;rgb:0000/0000/0000\a"},
      {"mlterm: no colour control at all",
       {F::kMlterm},
       {Style(2), Attributes("?63;1;2;3;4;6;7;15;18;22;29")},
       F::kMlterm,
       false,
       "\x1b[2 q"},
      {"rxvt-unicode: no answer but the attributes; its stock steady block, no colour set",
       {F::kRxvtUnicode},
       {Attributes("?1;2")},
       F::kRxvtUnicode,
       false,
       "\x1b[2 q"},
      {"qterminal likewise",
       {F::kQterminal},
       {Attributes("?1;2")},
       F::kQterminal,
       false,
       "\x1b[2 q"},
      {"a style answered is given back as it is, in a family with a stock one",
       {F::kQterminal},
       {Style(3), Attributes("?1;2")},
       F::kQterminal,
       false,
       "\x1b[3 q"},
      {"cool-retro-term: no colour set; the shape control it ignores",
       {F::kCoolRetroTerm},
       {Attributes("?1;2")},
       F::kCoolRetroTerm,
       false,
       "\x1b[0 q"},
      {"xterm started from a qterminal window: the configured cursor, its own",
       {F::kQterminal},
       {Colour("rgb:0000/0000/0000"), Attributes("?64;1;2")},
       F::kCommon,
       true,
       "\x1b[0 q\x1b]112\a\x1b]12;rgb:0000/0000/0000\a"},
      {"the second candidate when the first is not of the class",
       {F::kKitty, F::kVte},
       {Style(0), Attributes("?65;1;9")},
       F::kVte,
       false,
       "\x1b[0 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handover handover(TerminalKind::kXterm, c.candidates);
    // Asks for the cursor style, the cursor colour and the device attributes. The attributes go
    // last because terminals answer in order and nearly all answer this one, so its reply marks
    // the end of the others.
    EXPECT_EQ(handover.Queries(), "\x1bP$q q\x1b\\\x1b]12;?\a\x1b[c");
    // Nothing is set before the answers are in: a terminal that applies what precedes a
    // query in the same write would answer with the program's own colour.
    EXPECT_EQ(handover.Setup(), kSetup);
    // Collects the output of every answer, so a colour written twice, or for a style or colour
    // answer, shows up below.
    std::string written;
    for (const Reply& answer : c.answers) {
      // Runs before each answer is fed in, so a row with anything after its attributes would fail
      // here once the colour is set.
      EXPECT_EQ(handover.Setup(), kSetup) << "before the device attributes";
      written += handover.TakeAnswer(answer);
    }
    EXPECT_EQ(handover.family(), c.family);
    EXPECT_EQ(Printable(written), Printable(c.colour_set ? kProgramColour : ""));
    // A continue after a stop sets up again what the start set up.
    EXPECT_EQ(Printable(handover.Setup()),
              Printable(std::string(kSetup) + std::string(c.colour_set ? kProgramColour : "")));
    EXPECT_EQ(Printable(handover.Restore()), Printable(std::string(kRestoreStart) + c.restore));
    // Not the opposite of colour_set: VTE and qterminal get no program colour either, yet false is
    // expected for them.
    EXPECT_EQ(handover.draws_own_cursor(), c.family == F::kMlterm || c.family == F::kKitty ||
                                               c.family == F::kRxvtUnicode ||
                                               c.family == F::kCoolRetroTerm);
  }
}

// The device attributes come once; a second answer (a key sequence that looks like one) sets
// nothing again.
TEST(Handover, TheColourIsSetOnce) {
  Handover handover;
  // No candidates and no style or colour answer are needed: the attributes alone bring the colour.
  EXPECT_EQ(handover.TakeAnswer(Attributes("?1;2")), kProgramColour);
  EXPECT_EQ(handover.TakeAnswer(Attributes("?1;2")), "");
}

TEST(Handover, TheLinuxConsoleIsAskedNothingAndSetNoColour) {
  Handover handover(TerminalKind::kLinuxConsole, {});
  EXPECT_EQ(handover.Queries(), "");
  // The same ?6 confirms alacritty in the table above; here the terminal kind rules the colour
  // out.
  EXPECT_EQ(handover.TakeAnswer(Attributes("?6")), "");
  EXPECT_EQ(handover.Setup(), kSetup);
  // The console's own cursor control, with 0 for its default shape, replaces the style and colour
  // controls.
  EXPECT_EQ(handover.Restore(), std::string(kRestoreStart) + "\x1b[?0c");
}

}  // namespace
}  // namespace talvexor::platform
