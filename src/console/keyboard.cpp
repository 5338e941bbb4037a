#include "console/keyboard.h"

namespace talvexor {

std::optional<uint8_t> Keyboard::ReadInputByte() {
  // A read that has to wait (a pipe whose writer is still busy) shows the screen first, as a
  // wait for a key does; endless input shows it as often as the terminal allows frames.
  if (!terminal_.InputByteWaiting() || terminal_.FrameOverdue()) terminal_.Present(screen_);
  return terminal_.ReadInputByte();
}

std::optional<KeyString> Keyboard::PollMenu() {
  const bool after_escape = escape_at_menu_;
  std::optional<KeyString> key = Poll();
  if (key && key->empty()) escape_at_menu_ = after_escape;  // nothing typed yet
  if (!key || key->empty() || terminal_.input_redirected()) return key;
  escape_at_menu_ = *key == KeyString::Character(0x1B);
  if (after_escape && key->size() == 1 && (*key)[0] >= '1' && (*key)[0] <= '3') {
    return KeyString::Extended(static_cast<uint8_t>(scan::kF1 + ((*key)[0] - '1')));
  }
  return key;
}

std::optional<KeyString> Keyboard::Poll() {
  escape_at_menu_ = false;
  if (terminal_.input_redirected()) {
    const std::optional<uint8_t> byte = ReadInputByte();
    if (!byte) return std::nullopt;
    return KeyString::Character(*byte);
  }
  if (!terminal_.KeystrokeWaiting()) return KeyString();
  const std::optional<Keystroke> keystroke = terminal_.ReadKeystroke();
  if (!keystroke) return std::nullopt;
  return KeyStringOf(*keystroke);
}

void Keyboard::IdleUntilInput() {
  // Redirected input: the poll itself waits for the next byte, the screen shown.
  if (terminal_.input_redirected()) return;
  terminal_.Present(screen_);
  terminal_.AwaitInput();
}

bool Keyboard::KeystrokeWaiting() {
  if (terminal_.input_redirected()) return false;
  return terminal_.KeystrokeWaiting();
}

std::optional<Keystroke> Keyboard::WaitForKeystroke() {
  escape_at_menu_ = false;
  if (terminal_.input_redirected()) return WaitForInputCharacter();
  for (;;) {
    // A keystroke already waiting is taken without a frame: the screen is brought up to date
    // before a read that may really wait, and when frames have been skipped for too long.
    if (!terminal_.KeystrokeWaiting() || terminal_.FrameOverdue()) terminal_.Present(screen_);
    const std::optional<Keystroke> keystroke = terminal_.ReadKeystroke();
    if (!keystroke) return std::nullopt;
    if (*keystroke == kCtrlBreak) return Keystroke{0x03, 0};  // taken as Ctrl+C
    const KeyString key = KeyStringOf(*keystroke);
    if (key.empty()) continue;
    if (key.size() == 2) return Keystroke{0, key[1]};
    return *keystroke;
  }
}

std::optional<Keystroke> Keyboard::WaitForInputCharacter() {
  // A line of a file ends in LF, CR or CR LF: each of them ends the typed line.
  for (;;) {
    const std::optional<uint8_t> byte = ReadInputByte();
    if (!byte) return std::nullopt;
    const bool after_cr = previous_input_cr_;
    previous_input_cr_ = *byte == 0x0D;
    if (*byte == 0x0A) {
      if (after_cr) continue;
      return Keystroke{0x0D, scan::kEnter};
    }
    if (*byte == kDroppedCharacter) continue;
    return Keystroke{*byte, 0};
  }
}

}  // namespace talvexor
