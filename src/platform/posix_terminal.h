// The program's terminal: the controlling terminal in raw mode, standard input and output, and
// the signals that must never leave the terminal broken.
#pragma once

#include <termios.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "platform/answer_window.h"
#include "platform/frame_deadline.h"
#include "platform/handover.h"
#include "platform/input_buffer.h"
#include "platform/key_decoder.h"
#include "platform/key_input.h"
#include "platform/posix_descriptors.h"
#include "platform/posix_screen_output.h"
#include "platform/renderer.h"

namespace talvexor::platform {

class PosixTerminal : public Terminal, private KeyIntake {
 public:
  using Clock = std::chrono::steady_clock;

  /// `clock`: the time, for the timeout of an unfinished escape sequence, the wait for answers
  /// and the frame interval.
  explicit PosixTerminal(const InputClock& clock = InputClock::Steady())
      : clock_(clock),
        keys_(*this, clock, &answers_, [this](const Reply& reply) { TakeReply(reply); }) {}
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;
  ~PosixTerminal() override;

  /// Finds the screen and keyboard (the controlling terminal), notes whether standard input and
  /// output are redirected, reads the terminal's size and puts it into raw mode (with the
  /// terminal's signal keys working while standard input is redirected). Every change is
  /// undone by Close(), by the end of the run, and by the signals that end the process.
  void Open() override;
  /// Open() on given descriptors instead of the controlling terminal and the standard ones.
  /// One terminal may be open at a time (the signal handlers are the process's).
  void OpenOn(const TerminalDescriptors& descriptors);
  /// Gives the terminal back exactly as it was found; safe to call more than once.
  void Close() override;

  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  /// The terminal's size at start, 80 by 25 when there is no terminal.
  int columns() const override { return columns_; }
  int rows() const override { return rows_; }
  /// The error (errno) of the first write to redirected standard output that failed, 0 when
  /// none has: the run goes on, and its end reports it.
  int output_error() const;

  void Present(const TextScreen& screen) override;
  bool FrameOverdue() override;
  bool KeystrokeWaiting() override;
  std::optional<Keystroke> ReadKeystroke() override;
  void NextKeyIsTheLast() override { last_key_next_ = true; }
  void AwaitInput() override;
  void DiscardKeystrokes() override;
  bool InputByteWaiting() override;
  std::optional<uint8_t> ReadInputByte() override;
  void WriteOutput(std::string_view bytes) override;
  void FlushOutput() override;
  void Restore(const TextScreen& screen) override;

 private:
  // The keyboard, as the key pipeline takes it (KeyIntake).
  /// Reads what the terminal has sent, without waiting, into `input`; its end ends the input.
  void Take(KeyInput& input) override;
  /// Take, once the next keystroke ends the run: no byte beyond that keystroke.
  void TakeOneKeystroke(KeyInput& input);
  /// Waits up to timeout_ms (-1: without limit) for the terminal's bytes, handling meanwhile
  /// the signals and the terminal's taking bytes again.
  void Wait(int timeout_ms) override;
  void BeforeWait() override { FlushOutput(); }
  void DropUntaken() override;
  /// One wait on the terminal and the signals' wake-up: notes whether the terminal has bytes
  /// (or its end) to read.
  void WatchTerminal(int timeout_ms);
  /// Waits until redirected standard input can be read (true), or something else happened: a
  /// signal, the terminal's answers, its taking bytes again, its going away.
  bool WaitForRedirectedInput();
  /// Takes in an answer of the terminal to the start-up queries.
  void TakeReply(const Reply& reply);
  void HandleSignals();
  /// Sends bytes to the terminal: what it does not take at once is kept, in order, and sent
  /// as it takes bytes again; the program goes on meanwhile.
  void QueueForTerminal(std::string_view bytes);
  /// The terminal can take bytes again: the rest of the frame, then the frame that waited.
  void TerminalTookBytes();

  const InputClock& clock_;
  int tty_fd_ = -1;
  bool own_tty_fd_ = false;
  int input_fd_ = STDIN_FILENO;
  int output_fd_ = STDOUT_FILENO;
  bool raw_ = false;
  bool last_key_next_ = false;  // the next keystroke ends the run: read no further than it
  termios raw_mode_{};
  bool finished_ = false;  // the last frame and the give-back have been written
  termios saved_{};
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  int columns_ = 80;
  int rows_ = 25;
  Renderer renderer_;
  TerminalKind kind_ = TerminalKind::kXterm;
  const TextScreen* last_screen_ = nullptr;
  ScreenOutput screen_output_;  // what the terminal has not taken yet
  bool frame_due_ = false;      // a frame waits for the terminal to take the last one
  FrameDeadline frames_;        // frames skipped for keys that wait
  Handover handover_;           // the set-up and the give-back, as far as answered
  AnswerWindow answers_;        // from the queries until the last answer or the deadline

  KeyInput keys_;                   // the bytes read, as keystrokes and answers
  bool terminal_readable_ = false;  // the last wait found the terminal's bytes or its end
  bool terminal_failed_ = false;    // the wait on the terminal failed: the keyboard is gone
  std::string typed_for_shell_;     // at the end: typed and not taken, given back as it closes

  InputBuffer redirected_input_;  // redirected standard input
};

}  // namespace talvexor::platform
