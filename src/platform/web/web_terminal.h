// The program's terminal in a web page: the page's terminal emulator shows what the renderer
// writes and sends the bytes of the keys it is given, as a terminal over a line would. A wait
// for a key suspends the program (its stack is put aside) and gives the page back to the
// browser until the page hands in a key; nothing runs meanwhile. The page is the keyboard and
// the screen: nothing is ever redirected.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "platform/handover.h"
#include "platform/key_decoder.h"
#include "platform/renderer.h"

namespace talvexor::platform::web {

/// What the terminal needs of the page: its size, the screen's bytes, the keys' bytes as they
/// come, and a wait for them. The real page is reached through the functions of
/// web_terminal.cpp; tests put a scripted one in its place.
class Page {
 public:
  virtual ~Page() = default;
  /// The page's terminal size in cells.
  virtual int Columns() = 0;
  virtual int Rows() = 0;
  /// Hands bytes to the page's terminal emulator.
  virtual void Write(std::string_view bytes) = 0;
  /// One item of what the page has been given since the last call: bytes of keys, appended to
  /// `bytes`, or a Ctrl+Break press (true), which sends no bytes. Empty when nothing is there.
  virtual std::optional<bool> Take(std::string& bytes) = 0;
  /// Suspends until the page has something to take, or for at most `timeout_ms` when it is not
  /// negative.
  virtual void Wait(int timeout_ms) = 0;
  /// Milliseconds on the page's clock.
  virtual double Now() = 0;
};

/// The page of the browser the program runs in.
Page& BrowserPage();

class WebTerminal : public Terminal {
 public:
  explicit WebTerminal(Page& page = BrowserPage()) : page_(page) {}
  WebTerminal(const WebTerminal&) = delete;
  WebTerminal& operator=(const WebTerminal&) = delete;

  /// Reads the page's terminal size and sets the terminal up for the run.
  void Open() override;
  /// Ends the run's modes (the cursor shown again, attributes reset) unless the end's last
  /// frame has done so already; safe to call more than once.
  void Close() override;

  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  bool input_redirected() const override { return false; }
  bool output_redirected() const override { return false; }

  void Present(const TextScreen& screen) override;
  bool KeystrokeWaiting() override;
  std::optional<Keystroke> ReadKeystroke() override;
  void AwaitInput() override;
  void DiscardKeystrokes() override;
  bool InputByteWaiting() override { return true; }
  std::optional<uint8_t> ReadInputByte() override { return std::nullopt; }
  void WriteOutput(std::string_view bytes) override;
  void Restore(const TextScreen& screen) override;

 private:
  /// Takes in what the page has been given, without waiting.
  void Take();
  /// Turns the bytes taken so far into keystrokes, resolving an unfinished sequence once it has
  /// waited long enough, or at once with `resolve`.
  void Decode(bool resolve = false);
  /// Milliseconds until an unfinished sequence times out, or -1 when there is none.
  int PendingTimeout() const;
  /// Waits until a keystroke is decoded.
  void WaitForKeystroke();

  Page& page_;
  bool open_ = false;
  int columns_ = 80;
  int rows_ = 25;
  Renderer renderer_;
  // The page's terminal is the program's own: nothing is asked of it, and the give-back is the
  // common one (the cursor shown in the terminal's default shape).
  Handover handover_;
  KeyDecoderOptions decoder_options_;
  std::string pending_;  // bytes taken but not yet decoded
  double last_byte_time_ = 0;
  std::deque<Keystroke> keystrokes_;
};

}  // namespace talvexor::platform::web
