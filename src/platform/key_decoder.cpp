#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/control_bytes.h"
#include "platform/cp437.h"
#include "platform/terminal_answers.h"

namespace talvexor::platform {
namespace {

using control_bytes::kCsi;
using control_bytes::kDcs;
using control_bytes::kEsc;
using control_bytes::kOsc;
using control_bytes::kSs3;
constexpr uint8_t kDelByte = control_bytes::kDel;

constexpr Keystroke kEnter{0x0D, scan::kEnter};
constexpr Keystroke kEscape{0x1B, scan::kEsc};
constexpr Keystroke kBackspace{0x08, scan::kBackspace};
constexpr Keystroke kTab{0x09, scan::kTab};
constexpr Keystroke kCtrlBackspace{0x7F, scan::kBackspace};
constexpr Keystroke kCtrlEnter{0x0A, scan::kEnter};

// Keys of the enhanced keyboard that have a scan code but no entry in the poll's table: they
// are delivered as the keyboard delivers them, and the poll and the line editor drop them.
constexpr Keystroke kAltEscape{0, scan::kEsc};
constexpr Keystroke kAltBackspace{0, scan::kBackspace};
constexpr Keystroke kAltEnter{0, scan::kEnter};
constexpr Keystroke kAltTab{0, scan::kAltTab};
constexpr Keystroke kCtrlTab{0, scan::kCtrlTab};
constexpr Keystroke kAltKeypadEnter{0, scan::kAltKeypadEnter};

constexpr Decoded Key(Keystroke k, size_t length) {
  return {DecodeStatus::kKeystroke, k, length};
}
constexpr Decoded Ignored(size_t length) {
  return {DecodeStatus::kIgnored, {}, length};
}
constexpr Decoded NeedMore() {
  return {DecodeStatus::kNeedMore, {}, 0};
}
constexpr Decoded KeyOrIgnored(std::optional<Keystroke> k, size_t length) {
  return k ? Key(*k, length) : Ignored(length);
}
constexpr Decoded ReplyOf(Reply reply, size_t length) {
  return {DecodeStatus::kReply, {}, length, reply};
}
// An ESC that starts no sequence: Escape, and whatever follows is read on its own.
constexpr Decoded kEscapeAlone = Key(kEscape, 1);

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The xterm modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8); Meta counts as Alt.
Modifiers ModifiersOf(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

// The modifier parameter of the CSI u form, which may also carry Caps Lock (64) and Num Lock
// (128): they change nothing here. Empty when other modifiers are set.
std::optional<Modifiers> CharacterKeyModifiers(int parameter) {
  const int bits = (parameter > 1 ? parameter - 1 : 0) & ~(64 | 128);
  if (bits > 15) return std::nullopt;
  return ModifiersOf(bits + 1);
}

// The keys that escape sequences name.
enum class Named {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kBackTab,
  kKeypadEnter,
  kBegin,  // the keypad's centre key: no keystroke
};

// Home Up PgUp Left Right End Down PgDn Ins Del, in the order of Named.
constexpr std::array<scan::KeyCodes, 10> kCursorCodes = {
    scan::kHomeCodes, scan::kUpCodes,   scan::kPgUpCodes, scan::kLeftCodes, scan::kRightCodes,
    scan::kEndCodes,  scan::kDownCodes, scan::kPgDnCodes, scan::kInsCodes,  scan::kDelCodes,
};

// The keystroke of a named key with modifiers. Like the PC keyboard, Alt takes precedence over
// Ctrl, and Ctrl over Shift; Shift changes the function keys and Tab only.
std::optional<Keystroke> KeystrokeOf(Named key, Modifiers m) {
  const int n = static_cast<int>(key);
  if (key <= Named::kF12) return Keystroke{0, scan::FunctionKey(n + 1, m.shift, m.ctrl, m.alt)};
  if (key <= Named::kDel) {
    const scan::KeyCodes& c = kCursorCodes[static_cast<size_t>(n - static_cast<int>(Named::kHome))];
    return Keystroke{0, m.alt ? c.alt : m.ctrl ? c.ctrl : c.plain};
  }
  switch (key) {
    case Named::kBackTab:
      return m.alt ? kAltTab : m.ctrl ? kCtrlTab : Keystroke{0, scan::kShiftTab};
    case Named::kKeypadEnter:
      return m.alt ? kAltKeypadEnter : m.ctrl ? kCtrlEnter : kEnter;
    default:
      return std::nullopt;
  }
}

Named FunctionKey(int number) {
  return static_cast<Named>(number - 1);
}

// The erase character in force: a control byte that has no other meaning here, else DEL.
uint8_t EraseOf(const KeyDecoderOptions& options) {
  const uint8_t e = options.erase;
  const bool control = (e >= 0x01 && e < 0x20) || e == 0x7F;
  if (!control || e == kEsc || e == 0x09 || e == 0x0D) return 0x7F;
  return e;
}

// One byte below 0x80 typed on its own.
Keystroke AsciiKeystroke(uint8_t b, uint8_t erase) {
  if (b == erase || b == 0x08) return kBackspace;
  switch (b) {
    case 0x00:
      return Keystroke{0, scan::kCtrl2};
    case 0x09:
      return kTab;
    case 0x0A:  // the keypad's Enter in some terminals (alacritty, tmux), and Ctrl+J
    case 0x0D:
      return kEnter;
    case 0x1B:
      return kEscape;
    case 0x7F:
      return kCtrlBackspace;
    default:
      return Keystroke{b, 0};
  }
}

// A byte and what it stands for, in the tables below.
template <typename T>
struct ByteEntry {
  uint8_t byte;
  T value;
};

template <typename T, size_t N>
std::optional<T> LookUp(const std::array<ByteEntry<T>, N>& table, uint8_t byte) {
  for (const ByteEntry<T>& entry : table) {
    if (entry.byte == byte) return entry.value;
  }
  return std::nullopt;
}

// The punctuation keys typed with Alt, and Tab and Enter.
constexpr std::array<ByteEntry<Keystroke>, 14> kAltKeys = {{
    {'0', {0, scan::kAlt0}},
    {'-', {0, scan::kAltMinus}},
    {'=', {0, scan::kAltEquals}},
    {'[', {0, scan::kLeftBracket}},
    {']', {0, scan::kRightBracket}},
    {';', {0, scan::kSemicolon}},
    {'\'', {0, scan::kQuote}},
    {'`', {0, scan::kBackquote}},
    {'\\', {0, scan::kBackslash}},
    {',', {0, scan::kComma}},
    {'.', {0, scan::kPeriod}},
    {'/', {0, scan::kSlash}},
    {0x09, kAltTab},
    {0x0D, kAltEnter},
}};

// ESC followed by one byte below 0x80 other than ESC: the key typed with Alt.
std::optional<Keystroke> AltKeystroke(uint8_t b, uint8_t erase) {
  if (b >= 'a' && b <= 'z') return Keystroke{0, scan::kLetters[b - 'a']};
  if (b >= 'A' && b <= 'Z') return Keystroke{0, scan::kLetters[b - 'A']};
  if (b >= '1' && b <= '9') return Keystroke{0, static_cast<uint8_t>(scan::kAlt1 + (b - '1'))};
  if (b == erase || b == 0x08 || b == 0x7F) return kAltBackspace;
  if (const auto key = LookUp(kAltKeys, b)) return key;
  // Ctrl+Alt with a letter is Alt with the letter, as Alt takes precedence.
  if (b >= 0x01 && b <= 0x1A) return Keystroke{0, scan::kLetters[b - 0x01]};
  return std::nullopt;
}

// The keys typed with Ctrl that give a character of their own (or Ctrl+2's scan code).
constexpr std::array<ByteEntry<Keystroke>, 10> kCtrlKeys = {{
    {'2', {0, scan::kCtrl2}},
    {'@', {0, scan::kCtrl2}},
    {' ', {0, scan::kCtrl2}},
    {'[', kEscape},
    {'\\', {0x1C, 0}},
    {']', {0x1D, 0}},
    {'6', {0x1E, 0}},
    {'^', {0x1E, 0}},
    {'-', {0x1F, 0}},
    {'_', {0x1F, 0}},
}};

// The control characters with a keystroke of their own, by modifiers.
std::optional<Keystroke> ControlCharacterKeystroke(char32_t c, Modifiers m) {
  switch (c) {
    case 0x1B:
      return m.alt ? kAltEscape : kEscape;
    case 0x0D:
      return m.alt ? kAltEnter : m.ctrl ? kCtrlEnter : kEnter;
    case 0x09:
      return m.alt ? kAltTab : m.ctrl ? kCtrlTab : m.shift ? Keystroke{0, scan::kShiftTab} : kTab;
    case 0x08:
    case 0x7F:
      return m.alt ? kAltBackspace : m.ctrl ? kCtrlBackspace : kBackspace;
    default:
      return std::nullopt;
  }
}

// A character key with its modifiers, as the CSI u and modifyOtherKeys forms name it: the
// key's character (Unicode) and the modifiers held.
std::optional<Keystroke> CharacterKeystroke(char32_t c, Modifiers m, uint8_t erase) {
  if (const auto control = ControlCharacterKeystroke(c, m)) return control;
  if (m.alt) return c < 0x80 ? AltKeystroke(static_cast<uint8_t>(c), erase) : std::nullopt;
  if (m.ctrl) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      return AsciiKeystroke(static_cast<uint8_t>(c & 0x1F), erase);
    }
    // Any other key with Ctrl is no keystroke of the keyboard.
    if (c >= 0x80) return std::nullopt;
    return LookUp(kCtrlKeys, static_cast<uint8_t>(c));
  }
  if (m.shift && c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c < 0x80) return AsciiKeystroke(static_cast<uint8_t>(c), erase);
  const auto byte = UnicodeToCp437(c);
  if (!byte) return std::nullopt;
  return Keystroke{*byte, 0};
}

struct Utf8 {
  enum Outcome { kOk, kTruncated, kInvalid } outcome;
  char32_t code_point;
  size_t length;  // bytes of the character (kOk), bytes present (kTruncated), 1 (kInvalid)
};

// The well-formed UTF-8 lead bytes (the Unicode standard's table of them): how many bytes the
// character has, the lead's bits of it, and the range of the second byte, which keeps out the
// overlong forms, the surrogates and what lies above U+10FFFF.
struct Utf8Lead {
  uint8_t first, last;
  size_t length;
  uint8_t bits;
  uint8_t second_low, second_high;
};
constexpr std::array<Utf8Lead, 8> kUtf8Leads = {{
    {0xC2, 0xDF, 2, 0x1F, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0x0F, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x0F, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x0F, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x0F, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x07, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x07, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x07, 0x80, 0x8F},
}};

Utf8 DecodeUtf8(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return {Utf8::kOk, b0, 1};
  const auto lead = std::find_if(kUtf8Leads.begin(), kUtf8Leads.end(),
                                 [b0](const Utf8Lead& l) { return b0 >= l.first && b0 <= l.last; });
  if (lead == kUtf8Leads.end()) return {Utf8::kInvalid, 0, 1};
  char32_t cp = b0 & lead->bits;
  for (size_t i = 1; i < lead->length; ++i) {
    if (i >= s.size()) return {Utf8::kTruncated, 0, s.size()};
    const auto b = static_cast<uint8_t>(s[i]);
    const uint8_t low = i == 1 ? lead->second_low : 0x80;
    const uint8_t high = i == 1 ? lead->second_high : 0xBF;
    if (b < low || b > high) return {Utf8::kInvalid, 0, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {Utf8::kOk, cp, lead->length};
}

// A typed character at the front of `s`, as UTF-8 or as one ISO 8859-1 byte.
Decoded DecodeCharacter(std::string_view s, bool timed_out, const KeyDecoderOptions& options) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return Key(AsciiKeystroke(b0, EraseOf(options)), 1);
  if (!options.utf8) {
    const auto byte = UnicodeToCp437(b0);
    return byte ? Key(Keystroke{*byte, 0}, 1) : Ignored(1);
  }
  const Utf8 u = DecodeUtf8(s);
  switch (u.outcome) {
    case Utf8::kTruncated:
      return timed_out ? Ignored(u.length) : NeedMore();
    case Utf8::kInvalid:
      return Ignored(1);
    case Utf8::kOk:
      break;
  }
  const auto byte = UnicodeToCp437(u.code_point);
  return byte ? Key(Keystroke{*byte, 0}, u.length) : Ignored(u.length);
}

// The numbers of a parameter string of digits and semicolons; an empty number is 0.
struct Parameters {
  std::array<int, 4> values{};
  size_t count = 0;
  bool plain = true;  // digits and semicolons only (no private markers, no sub-parameters)

  int operator[](size_t i) const { return i < count ? values[i] : 0; }
};

Parameters ParseParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count < p.values.size()) ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& v = p.values[p.count - 1];
      if (v < 10000) v = v * 10 + (c - '0');
    } else {
      p.plain = false;
    }
  }
  return p;
}

// The keys of the CSI number ~ forms (VT220, xterm, rxvt, the Linux console). Codes 25 to 34
// are what rxvt and the Linux console send for Shift+F3 to Shift+F10.
std::optional<Named> TildeKey(int code, Modifiers& m) {
  switch (code) {
    case 1:
    case 7:
      return Named::kHome;
    case 2:
      return Named::kIns;
    case 3:
      return Named::kDel;
    case 4:
    case 8:
      return Named::kEnd;
    case 5:
      return Named::kPgUp;
    case 6:
      return Named::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(code - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(code - 11);
    case 23:
    case 24:
      return FunctionKey(code - 12);
    default:
      break;
  }
  constexpr std::array<int, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (size_t i = 0; i < kShifted.size(); ++i) {
    if (kShifted[i] == code) {
      m.shift = true;
      return FunctionKey(static_cast<int>(i) + 3);
    }
  }
  return std::nullopt;
}

// The keys of letter finals shared by the CSI and SS3 forms.
constexpr std::array<ByteEntry<Named>, 11> kLetterKeys = {{
    {'A', Named::kUp},
    {'B', Named::kDown},
    {'C', Named::kRight},
    {'D', Named::kLeft},
    {'H', Named::kHome},
    {'F', Named::kEnd},
    {'E', Named::kBegin},
    {'P', Named::kF1},
    {'Q', Named::kF2},
    {'R', Named::kF3},
    {'S', Named::kF4},
}};

std::optional<Named> LetterKey(uint8_t final_byte) {
  return LookUp(kLetterKeys, final_byte);
}

// rxvt's lower-case arrow finals (Shift with CSI, Ctrl with SS3).
constexpr std::array<ByteEntry<Named>, 4> kLowerArrowKeys = {{
    {'a', Named::kUp},
    {'b', Named::kDown},
    {'c', Named::kRight},
    {'d', Named::kLeft},
}};

std::optional<Named> LowerArrowKey(uint8_t final_byte) {
  return LookUp(kLowerArrowKeys, final_byte);
}

// A complete control sequence: the parameter string, the intermediates and the final byte.
std::optional<Keystroke> CsiKeystroke(std::string_view parameters, bool has_intermediates,
                                      uint8_t final_byte, uint8_t erase) {
  const Parameters p = ParseParameters(parameters);
  if (!p.plain || has_intermediates) return std::nullopt;
  // A character key with modifiers: CSI key ; modifiers u, and xterm's modifyOtherKeys form
  // CSI 27 ; modifiers ; key ~.
  if (final_byte == 'u' && p.count <= 2) {
    const auto m = CharacterKeyModifiers(p[1]);
    return m ? CharacterKeystroke(static_cast<char32_t>(p[0]), *m, erase) : std::nullopt;
  }
  if (final_byte == '~' && p.count == 3 && p[0] == 27) {
    const auto m = CharacterKeyModifiers(p[1]);
    return m ? CharacterKeystroke(static_cast<char32_t>(p[2]), *m, erase) : std::nullopt;
  }
  // A key has at most a key number and a modifier. More numbers, a key number on a letter
  // final (a cursor position report, CSI row ; column R) or a modifier beyond xterm's are
  // reports or other protocols' keys.
  if (p.count > 2 || p[1] > 16) return std::nullopt;
  const bool tilde =
      final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@';
  if (!tilde && p[0] > 1) return std::nullopt;
  Modifiers m = ModifiersOf(p[1]);
  std::optional<Named> key;
  switch (final_byte) {
    case '~':
      key = TildeKey(p[0], m);
      break;
    case '$':  // rxvt: Shift
      key = TildeKey(p[0], m);
      m.shift = true;
      break;
    case '^':  // rxvt: Ctrl
      key = TildeKey(p[0], m);
      m.ctrl = true;
      break;
    case '@':  // rxvt: Ctrl+Shift
      key = TildeKey(p[0], m);
      m.ctrl = m.shift = true;
      break;
    case 'Z':
      key = Named::kBackTab;
      break;
    default:
      key = LetterKey(final_byte);
      if (!key) key = LowerArrowKey(final_byte);  // rxvt's Shift+arrows
      break;
  }
  return key ? KeystrokeOf(*key, m) : std::nullopt;
}

// The application keypad's SS3 finals that stand for characters (p to y the digits).
constexpr std::array<ByteEntry<uint8_t>, 7> kKeypadCharacters = {{
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
    {'X', '='},
}};

std::optional<uint8_t> KeypadCharacter(uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return static_cast<uint8_t>('0' + final_byte - 'p');
  return LookUp(kKeypadCharacters, final_byte);
}

std::optional<Keystroke> Ss3Keystroke(std::string_view parameters, uint8_t final_byte) {
  const Parameters p = ParseParameters(parameters);
  if (!p.plain || p.count > 2 || p[p.count == 0 ? 0 : p.count - 1] > 16) return std::nullopt;
  // Some terminals put a modifier parameter between SS3 and the final byte.
  const Modifiers m = ModifiersOf(p.count == 0 ? 0 : p[p.count - 1]);
  if (final_byte == 'M') return KeystrokeOf(Named::kKeypadEnter, m);
  if (const auto c = KeypadCharacter(final_byte)) {
    if (m.alt) return std::nullopt;
    return Keystroke{*c, 0};
  }
  if (const auto key = LowerArrowKey(final_byte)) {  // rxvt's Ctrl+arrows
    return KeystrokeOf(*key, {m.shift, m.alt, true});
  }
  const auto key = LetterKey(final_byte);
  return key ? KeystrokeOf(*key, m) : std::nullopt;
}

// The Linux console's F1 to F5, ESC [ [ A to ESC [ [ E, whose body (after ESC [ [) starts at
// `start`.
Decoded DecodeLinuxFunctionKey(std::string_view s, size_t start, bool timed_out) {
  if (start == s.size()) return timed_out ? Ignored(s.size()) : NeedMore();
  const auto f = static_cast<uint8_t>(s[start]);
  if (f >= 'A' && f <= 'E') {
    return KeyOrIgnored(KeystrokeOf(FunctionKey(f - 'A' + 1), {}), start + 1);
  }
  if (IsFinalByte(f)) return Ignored(start + 1);
  return Ignored(start);
}

// Where a control sequence's parameters end, from `start`, within the first `end` bytes; an
// answer's DELs are passed over.
size_t ParametersEnd(std::string_view s, size_t start, size_t end, bool answer) {
  size_t i = start;
  while (i < end && (IsParameterByte(static_cast<uint8_t>(s[i])) || (answer && s[i] == '\x7f'))) {
    ++i;
  }
  return i;
}

// A control sequence after its introducer (ESC [ or the 8-bit CSI), its body at `start`, in
// the common form: parameters, intermediates, a final byte.
Decoded DecodeControlSequence(std::string_view s, size_t start, bool cut, Decoded lone,
                              uint8_t erase, bool answer) {
  const size_t size = s.size();
  // A sequence is decided by its first kMaxSequenceLength bytes, whatever follows them (an
  // answer by its first kMaxAnswerLength).
  const size_t limit = answer ? kMaxAnswerLength : kMaxSequenceLength;
  const size_t end = std::min(size, limit);
  const size_t parameters_end = ParametersEnd(s, start, end, answer);
  size_t i = parameters_end;
  const std::string_view parameters = s.substr(start, parameters_end - start);
  const Parameters p = ParseParameters(parameters);
  // rxvt ends its Shift forms with '$' after a single key number; elsewhere '$' is an
  // intermediate byte (as in the mode reports CSI Ps ; Pm $ y).
  const bool rxvt_dollar = p.plain && p.count == 1 && i < end && s[i] == '$';
  if (!rxvt_dollar) {
    while (i < end && IsIntermediateByte(static_cast<uint8_t>(s[i]))) ++i;
  }
  if (i == end) {
    // No final byte within the limit: the sequence is overlong, and its first part is dropped.
    if (end == limit || cut) return Ignored(end);
    return NeedMore();
  }
  const auto final_byte = static_cast<uint8_t>(s[i]);
  if (!rxvt_dollar && !IsFinalByte(final_byte)) {
    // Not a control sequence after all: a byte that cannot occur in one ends it.
    if (i == start) return lone;
    return Ignored(i);
  }
  // The Primary DA answer: the sentinel after the program's other queries.
  if (IsDeviceAttributesAnswer(parameters, i > parameters_end, final_byte)) {
    return ReplyOf({ReplyKind::kDeviceAttributes, -1, {}, parameters}, i + 1);
  }
  return KeyOrIgnored(CsiKeystroke(parameters, i > parameters_end, final_byte, erase), i + 1);
}

// A control sequence whose body (after ESC [ or the 8-bit CSI) starts at `start`. `lone` is
// what the introducer stands for when no sequence follows it: at the timeout, or before a byte
// that cannot start one. An answer (answers expected, or a body that begins with '?') waits for
// its end across gaps, up to kMaxAnswerLength bytes, DELs passed over.
Decoded DecodeCsi(std::string_view s, size_t start, bool timed_out, Decoded lone, uint8_t erase,
                  bool answers_expected) {
  const size_t size = s.size();
  const AnswerBegun begun = AnswerBegunAt(s);
  const bool answer = answers_expected || begun == AnswerBegun::kYes;
  const bool cut = timed_out && !answer;
  if (start == size) return cut ? lone : NeedMore();
  // Bytes that may yet begin an answer (DELs after the introducer) wait for the next.
  if (begun == AnswerBegun::kMaybe && !timed_out) return NeedMore();
  const auto first = static_cast<uint8_t>(s[start]);
  if (first == '[') return DecodeLinuxFunctionKey(s, start + 1, cut);
  // A mouse report in the oldest form: CSI M and three raw bytes.
  if (first == 'M') {
    if (size < start + 4) return cut ? Ignored(size) : NeedMore();
    return Ignored(start + 4);
  }
  return DecodeControlSequence(s, start, cut, lone, erase, answer);
}

// An SS3 sequence whose body (after ESC O or the 8-bit SS3) starts at `start`.
Decoded DecodeSs3(std::string_view s, size_t start, bool timed_out, Decoded lone) {
  const size_t size = s.size();
  const size_t end = std::min(size, kMaxSequenceLength);
  size_t i = start;
  while (i < end && IsParameterByte(static_cast<uint8_t>(s[i]))) ++i;
  if (i == end) {
    if (i == start) return timed_out ? lone : NeedMore();
    if (end == kMaxSequenceLength || timed_out) return Ignored(end);
    return NeedMore();
  }
  const auto final_byte = static_cast<uint8_t>(s[i]);
  if (!IsFinalByte(final_byte)) {
    if (i == start) return lone;
    return Ignored(i);
  }
  return KeyOrIgnored(Ss3Keystroke(s.substr(start, i - start), final_byte), i + 1);
}

// A string sequence, DCS or OSC, whose body starts at `start`: an answer of the terminal, or
// `lone` (the introducer alone) and the keys typed after it.
Decoded DecodeString(std::string_view s, size_t start, bool osc, bool timed_out,
                     bool answers_expected, Decoded lone) {
  const AnswerString a =
      DecodeAnswerString(s, start, osc, timed_out, answers_expected, kMaxSequenceLength);
  switch (a.status) {
    case AnswerString::kReply:
      return ReplyOf(a.reply, a.length);
    case AnswerString::kDropped: {
      Decoded dropped = Ignored(a.length);
      dropped.kept = a.kept;
      return dropped;
    }
    case AnswerString::kNeedMore:
      return NeedMore();
    case AnswerString::kNotAnswer:
      break;
  }
  return lone;
}

// Input that starts with ESC.
Decoded DecodeEscape(std::string_view s, bool timed_out, const KeyDecoderOptions& options) {
  // While answers are expected, an ESC may be the first byte of one that the link split.
  const bool answers_expected = options.answers_expected;
  // A DEL that a line put between the ESC and an answer's introducer is passed over.
  size_t at = 1;
  while (at < s.size() && static_cast<uint8_t>(s[at]) == kDelByte) ++at;
  if (at > 1) {
    const AnswerBegun begun = AnswerBegunAt(s);
    if (begun == AnswerBegun::kNo) return kEscapeAlone;
    if (begun == AnswerBegun::kMaybe && at == s.size()) {
      return timed_out && !answers_expected ? kEscapeAlone : NeedMore();
    }
  }
  if (at == s.size()) return timed_out && !answers_expected ? kEscapeAlone : NeedMore();
  const uint8_t erase = EraseOf(options);
  switch (s[at]) {
    case '[':
      return DecodeCsi(s, at + 1, timed_out, kEscapeAlone, erase, answers_expected);
    case 'O':
      return DecodeSs3(s, 2, timed_out, kEscapeAlone);
    case 'P':
      return DecodeString(s, at + 1, false, timed_out, answers_expected, kEscapeAlone);
    case ']':
      return DecodeString(s, at + 1, true, timed_out, answers_expected, kEscapeAlone);
    default:
      // ESC before a key (Alt with it, or Escape typed just before it): Escape, then the key.
      return kEscapeAlone;
  }
}

// Input that starts with an 8-bit introducer (CSI, DCS, OSC): in UTF-8 no character starts
// so, where input is not UTF-8 they are C1 controls, never typed. While answers are expected
// they start one; otherwise they are an answer's start only once it has begun beyond doubt
// (a late answer, dropped whole), and else a byte dropped on its own, but where the input is
// not UTF-8 CSI starts the keys' sequences as ESC [ does.
Decoded DecodeIntroducer(std::string_view s, bool timed_out, const KeyDecoderOptions& options) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  const bool answers_expected = options.answers_expected;
  const bool keys = b0 == kCsi && !options.utf8;
  if (!answers_expected && !keys) {
    const AnswerBegun begun = AnswerBegunAt(s);
    if (begun == AnswerBegun::kNo) return Ignored(1);
    if (begun == AnswerBegun::kMaybe) return timed_out ? Ignored(1) : NeedMore();
  }
  if (b0 == kCsi) return DecodeCsi(s, 1, timed_out, Ignored(1), EraseOf(options), answers_expected);
  return DecodeString(s, 1, b0 == kOsc, timed_out, answers_expected, Ignored(1));
}

}  // namespace

Decoded DecodeKey(std::string_view input, bool timed_out, const KeyDecoderOptions& options) {
  if (input.empty()) return NeedMore();
  const auto b0 = static_cast<uint8_t>(input[0]);
  if (b0 == kEsc) return DecodeEscape(input, timed_out, options);
  if (b0 == kCsi || b0 == kDcs || b0 == kOsc) return DecodeIntroducer(input, timed_out, options);
  if (!options.utf8 && b0 == kSs3) return DecodeSs3(input, 1, timed_out, Ignored(1));
  return DecodeCharacter(input, timed_out, options);
}

}  // namespace talvexor::platform
