/*
 * Holds a table of how terminal families differ, guesses from environment variables which families
 * may be running, and settles the guess with the terminal's Primary DA answer.
 * FamiliesFromEnvironment gives an ordered list of candidates, ConfirmFamily compares the answer's
 * first number with each candidate's row, and QuirksOf turns the resulting family into its
 * settings. The environment comes first because its order decides between families that share a
 * number. Whatever cannot be settled ends at the common rule. The only shared state is the
 * constant table, so the functions can be called repeatedly without affecting one another.
 */
#include "platform/terminal_quirks.h"

#include <array>
#include <cstring>

namespace talvexor::platform {
namespace {

// The common rule must stay the first row, since QuirksOf falls back to index 0. A field that a
// row leaves out takes its default from the struct: alacritty's row, for example, keeps
// set_cursor_colour true. The array size must follow the number of rows; a size too large would
// add default rows that read as kCommon.
constexpr std::array<TerminalQuirks, 8> kQuirks = {{
    {
        .family = TerminalFamily::kCommon,
        .terminal = "any other (xterm, tmux, GNU screen, st, konsole)",
        .version_seen = "xterm 379, tmux 3.3a, GNU screen 4.9, st 0.9, konsole 22.12",
        .reason = "the answers name the cursor in force; the cursor in the text's grey shows "
                  "on the black screen whatever the terminal's colours",
    },
    {
        .family = TerminalFamily::kVte,
        .terminal = "VTE (GNOME Terminal, xfce4-terminal, lxterminal, sakura)",
        .version_seen = "0.70.6",
        .attributes_class = 65,
        .set_cursor_colour = false,
        .reason = "draws its cursor as the cell in reverse video until a colour is set, which "
                  "then stays fixed after the run (a dark cursor vanishes on dark cells) and "
                  "fills the insert block, hiding its character; the reverse-video cursor "
                  "shows on the black screen in both shapes",
    },
    {
        .family = TerminalFamily::kKitty,
        .terminal = "kitty",
        .version_seen = "0.26.5",
        .attributes_class = 62,
        .configured_style_answer = 1,
        .set_cursor_colour = false,
        .draws_own_cursor = true,
        .reason = "answers 1 (blinking block) to the cursor-style query while its configured "
                  "shape is in force, a beam or an underline included; once a cursor colour "
                  "is set it draws the character under the block in the cell's own colour "
                  "(the insert block hides it), and the colour set back after the run keeps "
                  "that; its configured cursor may be black (a light theme): unseen on the "
                  "black screen",
    },
    {
        .family = TerminalFamily::kAlacritty,
        .terminal = "alacritty",
        .version_seen = "0.11.0",
        .attributes_class = 6,
        .configured_colour_answer = "rgb:0000/0000/0000",
        .reason = "answers black to the cursor-colour query while its configured cursor (the "
                  "cell's colours exchanged, unless configured otherwise) is in force",
    },
    {
        .family = TerminalFamily::kMlterm,
        .terminal = "mlterm",
        .version_seen = "3.9.0",
        .attributes_class = 63,
        .set_cursor_colour = false,
        .colour_controls = false,
        .draws_own_cursor = true,
        .reason = "ignores the cursor-colour controls in every form and, after the reset "
                  "(OSC 112), shows none of the text that follows; its cursor takes the "
                  "theme's text colour, black on a light theme: unseen on the black screen",
    },
    {
        .family = TerminalFamily::kRxvtUnicode,
        .terminal = "rxvt-unicode",
        .version_seen = "9.30",
        .attributes_class = 1,
        .unanswered_style = 2,
        .set_cursor_colour = false,
        .draws_own_cursor = true,
        .reason = "answers neither the cursor-style nor the cursor-colour query, takes the "
                  "configured shape (DECSCUSR 0) as a blinking block where its stock cursor "
                  "is a steady one, and has no colour reset (OSC 112): a colour set would "
                  "stay after the run (and fills the insert block, hiding its character); "
                  "without one its underline takes the theme's text colour, black in its "
                  "stock colours: unseen on the black screen",
    },
    {
        .family = TerminalFamily::kQterminal,
        .terminal = "qterminal",
        .version_seen = "1.2.0",
        .attributes_class = 1,
        .unanswered_style = 2,
        .set_cursor_colour = false,
        .reason = "answers neither the cursor-style nor the cursor-colour query and takes "
                  "the configured shape (DECSCUSR 0) as a blinking block where its stock "
                  "cursor is a steady one; a colour set could not be given back",
    },
    {
        .family = TerminalFamily::kCoolRetroTerm,
        .terminal = "cool-retro-term",
        .version_seen = "1.2.0",
        .attributes_class = 1,
        .set_cursor_colour = false,
        .draws_own_cursor = true,
        .reason = "ignores the cursor-shape control (DECSCUSR): its cursor is a block in "
                  "both editing modes; it answers neither the cursor-style nor the "
                  "cursor-colour query",
    },
}};

// substr cuts at the end of a shorter text, so "vt" against "vte" compares unequal instead of
// reading past the end.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A family named twice keeps its earlier place, so a later, weaker hint cannot change the order
// that ConfirmFamily relies on.
void Add(std::vector<TerminalFamily>& families, TerminalFamily family) {
  for (const TerminalFamily f : families) {
    if (f == family) return;
  }
  families.push_back(family);
}

}  // namespace

std::span<const TerminalQuirks> QuirkTable() {
  return kQuirks;
}

// The reference points into the constant table and stays valid for the whole run. A family without
// a row gets the common rule.
const TerminalQuirks& QuirksOf(TerminalFamily family) {
  for (const TerminalQuirks& row : kQuirks) {
    if (row.family == family) return row;
  }
  return kQuirks[0];
}

// Candidates are added in order of trust, TERM before the other variables: TERM=xterm-kitty with
// VTE_VERSION set gives kKitty, then kVte. The view of TERM is used to the end, so the pointer the
// lookup returned must outlive the later lookups.
std::vector<TerminalFamily> FamiliesFromEnvironment(const EnvironmentLookup& environment) {
  // A variable set to an empty string counts as not set.
  const auto set = [&](const char* name) {
    const char* value = environment(name);
    return value != nullptr && *value != '\0';
  };
  const char* term_value = environment("TERM");
  const std::string_view term = term_value != nullptr ? term_value : "";
  std::vector<TerminalFamily> families;
  // This comes before every other test because a multiplexer's shell may still carry variables
  // such as KITTY_WINDOW_ID from the window around it. The empty list makes ConfirmFamily return
  // the common rule.
  if (set("TMUX") || set("STY") || StartsWith(term, "screen") || StartsWith(term, "tmux")) {
    return families;
  }
  if (term == "xterm-kitty") Add(families, TerminalFamily::kKitty);
  if (StartsWith(term, "alacritty")) Add(families, TerminalFamily::kAlacritty);
  if (StartsWith(term, "mlterm")) Add(families, TerminalFamily::kMlterm);
  if (StartsWith(term, "vte")) Add(families, TerminalFamily::kVte);
  // rxvt-unicode names itself in TERM unless configured otherwise, and in COLORTERM.
  if (StartsWith(term, "rxvt")) Add(families, TerminalFamily::kRxvtUnicode);
  if (set("VTE_VERSION")) Add(families, TerminalFamily::kVte);
  if (set("KITTY_WINDOW_ID")) Add(families, TerminalFamily::kKitty);
  if (set("ALACRITTY_WINDOW_ID") || set("ALACRITTY_SOCKET") || set("ALACRITTY_LOG")) {
    Add(families, TerminalFamily::kAlacritty);
  }
  if (set("MLTERM")) Add(families, TerminalFamily::kMlterm);
  const char* colorterm = environment("COLORTERM");
  if (colorterm != nullptr && StartsWith(colorterm, "rxvt")) {
    Add(families, TerminalFamily::kRxvtUnicode);
  }
  // The terminals made from one widget (cool-retro-term, qterminal) set COLORFGBG, as konsole
  // does (which names itself); cool-retro-term's widget also leaves where its colour schemes
  // are.
  const char* schemes = environment("COLORSCHEMES_DIR");
  // Tested before COLORFGBG, which both terminals set: the other way round, cool-retro-term could
  // be taken for qterminal.
  if (schemes != nullptr &&
      std::string_view(schemes).find("QMLTermWidget") != std::string_view::npos) {
    Add(families, TerminalFamily::kCoolRetroTerm);
  } else if (set("COLORFGBG") && !set("KONSOLE_VERSION") && StartsWith(term, "xterm")) {
    // COLORFGBG alone is a weak hint, so konsole is ruled out by its own variable and TERM must
    // start with "xterm"; a TERM of "rxvt-unicode" does not get here.
    Add(families, TerminalFamily::kQterminal);
  }
  return families;
}

TerminalFamily ConfirmFamily(std::span<const TerminalFamily> candidates,
                             std::string_view attributes) {
  if (StartsWith(attributes, "?")) attributes.remove_prefix(1);
  int first = 0;
  size_t digits = 0;
  // Four digits at most keep the number far from overflow; "12345" is read as 1234. Any other byte
  // ends the number, a DEL included.
  while (digits < attributes.size() && digits < 4 && attributes[digits] >= '0' &&
         attributes[digits] <= '9') {
    first = first * 10 + (attributes[digits] - '0');
    ++digits;
  }
  // Without a number nothing is confirmed, not even a candidate whose row accepts any answer.
  if (digits == 0) return TerminalFamily::kCommon;
  for (const TerminalFamily family : candidates) {
    const int expected = QuirksOf(family).attributes_class;
    // With kKitty and kVte as candidates, "?65;1;9" gives 65: kitty's 62 fails and VTE's 65
    // matches. Three rows share class 1, and among those the earlier candidate wins.
    if (expected == 0 || expected == first) return family;
  }
  return TerminalFamily::kCommon;
}

}  // namespace talvexor::platform
