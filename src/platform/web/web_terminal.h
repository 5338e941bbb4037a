// The program's terminal in a web page: the page's terminal emulator shows what the renderer
// writes and sends the bytes of the keys it is given, as a terminal over a line would. A wait
// for a key suspends the program (its stack is put aside) and gives the page back to the
// browser until the page hands in a key; nothing runs meanwhile. The page is the keyboard and
// the screen: nothing is ever redirected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "platform/frame_deadline.h"
#include "platform/handover.h"
#include "platform/key_input.h"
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
  /// Suspends for one turn of the page's event loop, whatever there is to take: the page
  /// renders and takes its events meanwhile.
  virtual void Yield() = 0;
  /// Milliseconds on the page's clock.
  virtual double Now() = 0;
};

/// The page of the browser the program runs in.
Page& BrowserPage();

/// The keys come through the one key pipeline (KeyInput); the page is its intake. A paste is
/// taken in slices: the keys of one slice are read before the next is taken, and between two
/// slices the page has a turn of its event loop, so that it renders and takes input meanwhile.
class WebTerminal : public Terminal {
 public:
  /// The bytes taken from the page at a time: large enough that the turns of the page's event
  /// loop cost nothing beside the keys (a few milliseconds of work per slice), small enough that
  /// the page's frames and events keep flowing during a paste.
  static constexpr size_t kSliceBytes = size_t{16} * 1024;

  explicit WebTerminal(Page& page = BrowserPage())
      : page_(page), clock_(page), intake_(*this), keys_(intake_, clock_) {}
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
  bool FrameOverdue() override { return frames_.Overdue(clock_.Now()); }
  bool KeystrokeWaiting() override { return keys_.Poll(); }
  std::optional<Keystroke> ReadKeystroke() override { return keys_.Read(); }
  void AwaitInput() override { keys_.Await(); }
  void DiscardKeystrokes() override { keys_.Discard(); }
  bool InputByteWaiting() override { return true; }
  std::optional<uint8_t> ReadInputByte() override { return std::nullopt; }
  void WriteOutput(std::string_view bytes) override;
  void Restore(const TextScreen& screen) override;

 private:
  /// The page's clock as the key pipeline reads it.
  class PageClock final : public InputClock {
   public:
    explicit PageClock(Page& page) : page_(page) {}
    TimePoint Now() const override;

   private:
    Page& page_;
  };

  /// The key pipeline's intake. (A member rather than a base: one base keeps the program free
  /// of the run-time type support that several bases need, some kilobytes of the page's .wasm.)
  class PageIntake final : public KeyIntake {
   public:
    explicit PageIntake(WebTerminal& terminal) : terminal_(terminal) {}
    void Take(KeyInput& input) override { terminal_.TakeSlice(input); }
    void Wait(int timeout_ms) override { terminal_.WaitForPage(timeout_ms); }
    void DropUntaken() override { terminal_.DropRestOfPaste(); }

   private:
    WebTerminal& terminal_;
  };

  /// At most one slice of what the page has been given, a break in its place.
  void TakeSlice(KeyInput& input);
  void WaitForPage(int timeout_ms);
  /// The discard: the rest of a paste is dropped with the keys taken.
  void DropRestOfPaste();

  Page& page_;
  PageClock clock_;
  bool open_ = false;
  int columns_ = 80;
  int rows_ = 25;
  Renderer renderer_;
  // The page's terminal is the program's own: nothing is asked of it, and the give-back is the
  // common one (the cursor shown in the terminal's default shape).
  Handover handover_;
  PageIntake intake_;
  KeyInput keys_;
  FrameDeadline frames_;     // frames skipped for keys that wait
  std::string taken_;        // what one call of the page's Take gave
  bool slice_full_ = false;  // the last Take stopped at a slice's end, with no wait since
};

}  // namespace talvexor::platform::web
