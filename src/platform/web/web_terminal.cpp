#include "platform/web/web_terminal.h"

#include <algorithm>
#include <chrono>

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
// One turn of the event loop: a message to the page itself, which (unlike a timer) is not held
// back by the browser's clamping of nested timers.
EM_ASYNC_JS(void, HostYield, (), {
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(0);
  });
});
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
  void Yield() override { HostYield(); }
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
  frames_.Shown();
  if (open_) page_.Write(renderer_.Render(screen));
}

InputClock::TimePoint WebTerminal::PageClock::Now() const {
  const std::chrono::duration<double, std::milli> since_start(page_.Now());
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(since_start));
}

void WebTerminal::TakeSlice(KeyInput& input) {
  // The keys of the last slice have been read: the page has its turn before the next.
  if (slice_full_) page_.Yield();
  size_t taken = 0;
  while (taken < kSliceBytes) {
    taken_.clear();
    const std::optional<bool> item = page_.Take(taken_);
    if (!item) break;
    if (*item) {
      input.AddBreak();
    } else {
      input.AddBytes(taken_);
      taken += taken_.size();
    }
  }
  slice_full_ = taken >= kSliceBytes;
}

void WebTerminal::WaitForPage(int timeout_ms) {
  slice_full_ = false;  // a wait gives the page its turn
  page_.Wait(timeout_ms);
}

void WebTerminal::DropRestOfPaste() {
  taken_.clear();
  while (page_.Take(taken_)) taken_.clear();
  slice_full_ = false;
}

// Nothing is redirected: the console writes its reports onto the screen instead.
void WebTerminal::WriteOutput(std::string_view) {}

void WebTerminal::Restore(const TextScreen& screen) {
  if (!open_) return;
  open_ = false;
  page_.Write(renderer_.Finish(screen) + handover_.Restore());
}

}  // namespace talvexor::platform::web
