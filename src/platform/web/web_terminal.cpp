#include "platform/web/web_terminal.h"

#include <algorithm>
#include <cmath>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace talvexor::platform::web {

#ifdef __EMSCRIPTEN__
namespace {

// The page's side of these functions is the object the page gives the program as `host` when
// it starts it (web/page.js): the terminal emulator, the queue of what was typed, the wait.
// (JavaScript, which the C++ formatter would break.)
// clang-format off
EM_JS(int, HostColumns, (), { return Module.host.columns(); });
EM_JS(int, HostRows, (), { return Module.host.rows(); });
EM_JS(void, HostWrite, (const char* data, size_t length), {
  Module.host.write(HEAPU8.slice(data, data + length));
});
// Copies the next item of the queue: a run of at most `capacity` bytes of keys (their count),
// or a Ctrl+Break press (-1); 0 when the queue is empty.
EM_JS(int, HostTake, (char* buffer, int capacity), {
  const item = Module.host.take(capacity);
  if (item === null) return 0;
  if (item === 'break') return -1;
  HEAPU8.set(item, buffer);
  return item.length;
});
// The program's stack is put aside while the promise is pending: the page runs on.
EM_ASYNC_JS(void, HostWait, (int timeout_ms), { await Module.host.wait(timeout_ms); });
// clang-format on

class Browser final : public Page {
 public:
  int Columns() override { return HostColumns(); }
  int Rows() override { return HostRows(); }
  void Write(std::string_view bytes) override {
    if (!bytes.empty()) HostWrite(bytes.data(), bytes.size());
  }
  std::optional<bool> Take(std::string& bytes) override {
    char buffer[1024];
    const int n = HostTake(buffer, static_cast<int>(sizeof buffer));
    if (n == 0) return std::nullopt;
    if (n < 0) return true;
    bytes.append(buffer, static_cast<size_t>(n));
    return false;
  }
  void Wait(int timeout_ms) override { HostWait(timeout_ms); }
  double Now() override { return emscripten_get_now(); }
};

}  // namespace

Page& BrowserPage() {
  static Browser page;
  return page;
}
#endif

void WebTerminal::Open() {
  if (open_) return;
  columns_ = std::max(1, page_.Columns());
  rows_ = std::max(1, page_.Rows());
  // xterm.js: UTF-8, colours, DECSCUSR, and erases in the current background.
  renderer_ = Renderer(RenderOptions{true, TerminalKind::kXterm, true});
  renderer_.Invalidate(columns_, rows_);
  page_.Write(handover_.Setup());
  renderer_.SetupWritten();
  open_ = true;
}

void WebTerminal::Close() {
  if (!open_) return;
  open_ = false;
  page_.Write(handover_.Restore());
}

void WebTerminal::Present(const TextScreen& screen) {
  if (open_) page_.Write(renderer_.Render(screen));
}

void WebTerminal::Take() {
  for (;;) {
    const size_t before = pending_.size();
    const std::optional<bool> item = page_.Take(pending_);
    if (!item) return;
    if (*item) {
      // A break arrives after the keys typed before it, an unfinished sequence resolved as
      // its timeout would.
      Decode(true);
      keystrokes_.push_back(kCtrlBreak);
    } else if (pending_.size() > before) {
      last_byte_time_ = page_.Now();
    }
  }
}

int WebTerminal::PendingTimeout() const {
  if (pending_.empty()) return -1;
  const double left = kEscapeTimeoutMs - (page_.Now() - last_byte_time_);
  return left > 0 ? static_cast<int>(std::ceil(left)) : 0;
}

void WebTerminal::Decode(bool resolve) {
  while (!pending_.empty()) {
    const Decoded decoded = DecodeKey(pending_, resolve || PendingTimeout() == 0, decoder_options_);
    if (decoded.status == DecodeStatus::kNeedMore) return;
    pending_.erase(0, std::max<size_t>(1, std::min(decoded.length, pending_.size())));
    if (decoded.status == DecodeStatus::kKeystroke) keystrokes_.push_back(decoded.keystroke);
  }
}

bool WebTerminal::KeystrokeWaiting() {
  if (keystrokes_.empty()) {
    Take();
    Decode();
  }
  return !keystrokes_.empty();
}

void WebTerminal::WaitForKeystroke() {
  for (;;) {
    Take();
    Decode();
    if (!keystrokes_.empty()) return;
    page_.Wait(PendingTimeout());
  }
}

std::optional<Keystroke> WebTerminal::ReadKeystroke() {
  WaitForKeystroke();
  const Keystroke keystroke = keystrokes_.front();
  keystrokes_.pop_front();
  return keystroke;
}

void WebTerminal::AwaitInput() {
  Take();
  Decode();
  if (!keystrokes_.empty()) return;
  page_.Wait(PendingTimeout());
  Take();
  Decode();
}

void WebTerminal::DiscardKeystrokes() {
  Take();
  keystrokes_.clear();
  pending_.clear();
}

// Nothing is redirected: the console writes its reports onto the screen instead.
void WebTerminal::WriteOutput(std::string_view) {}

void WebTerminal::Restore(const TextScreen& screen) {
  if (!open_) return;
  open_ = false;
  page_.Write(renderer_.Finish(screen) + handover_.Restore());
}

}  // namespace talvexor::platform::web
