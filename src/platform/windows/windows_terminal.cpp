#include "platform/windows/windows_terminal.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <span>

#include "platform/cp437.h"
#include "platform/windows/key_event.h"

namespace talvexor::platform::windows {

// The key function's own names for the console's codes are the console's.
static_assert(vk::kCancel == VK_CANCEL && vk::kBack == VK_BACK && vk::kTab == VK_TAB &&
              vk::kClear == VK_CLEAR && vk::kReturn == VK_RETURN && vk::kShift == VK_SHIFT &&
              vk::kControl == VK_CONTROL && vk::kMenu == VK_MENU && vk::kPause == VK_PAUSE &&
              vk::kCapital == VK_CAPITAL && vk::kEscape == VK_ESCAPE && vk::kSpace == VK_SPACE &&
              vk::kPrior == VK_PRIOR && vk::kNext == VK_NEXT && vk::kEnd == VK_END &&
              vk::kHome == VK_HOME && vk::kLeft == VK_LEFT && vk::kUp == VK_UP &&
              vk::kRight == VK_RIGHT && vk::kDown == VK_DOWN && vk::kSnapshot == VK_SNAPSHOT &&
              vk::kInsert == VK_INSERT && vk::kDelete == VK_DELETE && vk::kLeftWindows == VK_LWIN &&
              vk::kRightWindows == VK_RWIN && vk::kApps == VK_APPS && vk::kNumpad0 == VK_NUMPAD0 &&
              vk::kMultiply == VK_MULTIPLY && vk::kAdd == VK_ADD && vk::kSubtract == VK_SUBTRACT &&
              vk::kDecimal == VK_DECIMAL && vk::kDivide == VK_DIVIDE && vk::kF1 == VK_F1 &&
              vk::kF12 == VK_F12 && vk::kNumLock == VK_NUMLOCK && vk::kScroll == VK_SCROLL &&
              vk::kLeftShift == VK_LSHIFT && vk::kRightMenu == VK_RMENU &&
              vk::kOemSemicolon == VK_OEM_1 && vk::kOemPlus == VK_OEM_PLUS &&
              vk::kOemComma == VK_OEM_COMMA && vk::kOemMinus == VK_OEM_MINUS &&
              vk::kOemPeriod == VK_OEM_PERIOD && vk::kOemSlash == VK_OEM_2 &&
              vk::kOemBackquote == VK_OEM_3 && vk::kOemOpenBracket == VK_OEM_4 &&
              vk::kOemBackslash == VK_OEM_5 && vk::kOemCloseBracket == VK_OEM_6 &&
              vk::kOemQuote == VK_OEM_7);
static_assert(key_state::kRightAlt == RIGHT_ALT_PRESSED &&
              key_state::kLeftAlt == LEFT_ALT_PRESSED &&
              key_state::kRightCtrl == RIGHT_CTRL_PRESSED &&
              key_state::kLeftCtrl == LEFT_CTRL_PRESSED && key_state::kShift == SHIFT_PRESSED &&
              key_state::kNumLock == NUMLOCK_ON && key_state::kScrollLock == SCROLLLOCK_ON &&
              key_state::kCapsLock == CAPSLOCK_ON && key_state::kEnhanced == ENHANCED_KEY);

namespace {

// The cursor's heights: the underline is the cell's bottom scan line of eight, the insert shape
// its lower half.
constexpr DWORD kUnderlinePercent = 13;
constexpr DWORD kLowerHalfPercent = 50;

// Runs of changed cells closer than this are written as one.
constexpr int kJoinGap = 4;

// What the control handler and the last-chance handlers need to give the console back. The
// lock is held by every write to the console, so that a give-back from the handler's thread
// never interleaves with a frame.
struct GiveBackState {
  CRITICAL_SECTION lock;
  bool lock_ready = false;
  bool active = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  UINT input_code_page = 0;
  UINT output_code_page = 0;
  // The Ctrl+Break presses the handler has seen, and the event that wakes a wait for them.
  volatile LONG breaks = 0;
  HANDLE break_event = nullptr;
  // Redirected standard output, collected and written out before every wait and at every end.
  HANDLE standard_output = INVALID_HANDLE_VALUE;
  char collected[16384];
  size_t collected_length = 0;
  DWORD output_error = 0;  // of the first write to it that failed
};
GiveBackState g_state;

class Locked {
 public:
  Locked() { EnterCriticalSection(&g_state.lock); }
  ~Locked() { LeaveCriticalSection(&g_state.lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// With the lock held. A reader that takes nothing (gone, or its pipe broken) loses the rest;
// a write that fails is remembered, for the end to report.
void DrainOutput() {
  size_t start = 0;
  while (start < g_state.collected_length) {
    DWORD written = 0;
    if (!WriteFile(g_state.standard_output, g_state.collected + start,
                   static_cast<DWORD>(g_state.collected_length - start), &written, nullptr)) {
      if (g_state.output_error == 0) g_state.output_error = GetLastError();
      break;
    }
    if (written == 0) break;
    start += written;
  }
  g_state.collected_length = 0;
}

// With the lock held.
void GiveBack() {
  if (!g_state.active) return;
  g_state.active = false;
  SetConsoleMode(g_state.input, g_state.input_mode);
  SetConsoleMode(g_state.output, g_state.output_mode);
  SetConsoleCursorInfo(g_state.output, &g_state.cursor);
  if (g_state.input_code_page != 0) SetConsoleCP(g_state.input_code_page);
  if (g_state.output_code_page != 0) SetConsoleOutputCP(g_state.output_code_page);
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      // The key the line editor takes as a break; everywhere else it is dropped.
      InterlockedIncrement(&g_state.breaks);
      SetEvent(g_state.break_event);
      return TRUE;
    case CTRL_C_EVENT:
      // Only another program can send it (typed Ctrl+C is a key): it does not stop this one.
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      // The process ends as soon as this returns; it ends here, with the console given back,
      // and with the exit status of every other end. Nothing of the main thread's is run.
      EnterCriticalSection(&g_state.lock);
      DrainOutput();
      GiveBack();
      TerminateProcess(GetCurrentProcess(), 0);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  EnterCriticalSection(&g_state.lock);  // the lock is recursive: the crashing thread may hold it
  DrainOutput();
  GiveBack();
  LeaveCriticalSection(&g_state.lock);
  return g_previous_filter != nullptr ? g_previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

extern "C" void OnAbort(int signal_number) {
  EnterCriticalSection(&g_state.lock);
  DrainOutput();
  GiveBack();
  LeaveCriticalSection(&g_state.lock);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// A handle is the console when the console reports a mode for it: a file, a pipe and the null
// device have none.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

CHAR_INFO CellInfo(const Cell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.glyph));
  info.Attributes = cell.attribute;
  return info;
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

// Notes what the console is like before the run, for every way of giving it back, and sets the
// handlers that give it back.
void KeepForGiveBack(HANDLE input, HANDLE output, DWORD input_mode, DWORD output_mode) {
  {
    Locked locked;
    g_state.input = input;
    g_state.output = output;
    g_state.input_mode = input_mode;
    g_state.output_mode = output_mode;
    if (!GetConsoleCursorInfo(output, &g_state.cursor)) g_state.cursor = {25, TRUE};
    g_state.input_code_page = GetConsoleCP();
    g_state.output_code_page = GetConsoleOutputCP();
    if (g_state.break_event == nullptr) {
      g_state.break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    g_state.breaks = 0;
    g_state.active = true;
  }
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  g_previous_filter = SetUnhandledExceptionFilter(OnUnhandledException);
  std::signal(SIGABRT, OnAbort);
}

}  // namespace

WindowsTerminal::~WindowsTerminal() {
  Close();
}

void WindowsTerminal::Open() {
  if (!g_state.lock_ready) {
    InitializeCriticalSection(&g_state.lock);
    g_state.lock_ready = true;
  }
  standard_input_ = GetStdHandle(STD_INPUT_HANDLE);
  standard_output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  input_redirected_ = !IsConsole(standard_input_);
  output_redirected_ = !IsConsole(standard_output_);
  {
    Locked locked;
    g_state.standard_output = standard_output_;
  }

  // The screen and keyboard are the console's, whatever standard input and output are.
  input_ = OpenConsole(L"CONIN$");
  output_ = OpenConsole(L"CONOUT$");
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (input_ == INVALID_HANDLE_VALUE || output_ == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input_, &input_mode) || !GetConsoleMode(output_, &output_mode) ||
      !GetConsoleScreenBufferInfo(output_, &info)) {
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    input_ = output_ = INVALID_HANDLE_VALUE;
    keyboard_gone_ = true;  // no console: the first wait for a key ends the run
    return;
  }
  columns_ = info.srWindow.Right - info.srWindow.Left + 1;
  rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
  window_columns_ = columns_;
  window_rows_ = rows_;
  KeepForGiveBack(input_, output_, input_mode, output_mode);

  // Keys one by one as they are typed, Ctrl+C among them, with no echo and no mouse; resizes
  // are reported. Keys typed before the program was ready stay in the buffer.
  const DWORD run_input_mode =
      (input_mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS)) |
      ENABLE_WINDOW_INPUT;
  SetConsoleMode(input_, run_input_mode);
  // The bell is the control byte written to the console.
  if ((output_mode & ENABLE_PROCESSED_OUTPUT) == 0) {
    SetConsoleMode(output_, output_mode | ENABLE_PROCESSED_OUTPUT);
  }
  open_ = true;
}

void WindowsTerminal::Close() {
  FlushOutput();
  if (!open_) return;
  open_ = false;
  {
    Locked locked;
    GiveBack();
  }
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  SetUnhandledExceptionFilter(g_previous_filter);
  std::signal(SIGABRT, SIG_DFL);
  CloseHandle(input_);
  CloseHandle(output_);
  input_ = output_ = INVALID_HANDLE_VALUE;
  keyboard_gone_ = true;
}

void WindowsTerminal::Invalidate() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
    window_columns_ = info.srWindow.Right - info.srWindow.Left + 1;
    window_rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  shown_valid_ = false;
  resized_ = false;
  cursor_row_ = 0;
  cursor_size_ = -1;
}

void WindowsTerminal::Paint(const TextScreen& screen) {
  if (!g_state.active || output_ == INVALID_HANDLE_VALUE) return;
  // A window that was resized (the console does not always report it) is repainted. A window
  // that was only scrolled through the buffer is not followed: the screen stays where it was.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info) &&
      (info.srWindow.Right - info.srWindow.Left + 1 != window_columns_ ||
       info.srWindow.Bottom - info.srWindow.Top + 1 != window_rows_)) {
    resized_ = true;
  }
  if (resized_) Invalidate();

  const size_t cells = static_cast<size_t>(screen.width()) * static_cast<size_t>(screen.height());
  if (shown_.size() != cells) {
    shown_.assign(cells, CHAR_INFO{});
    shown_valid_ = false;
  }
  if (!shown_valid_) PaintBlank();
  const int rows = std::min(screen.height(), window_rows_);
  const int columns = std::min(screen.width(), window_columns_);
  for (const ChangedRow& changed : marks_.Take(screen, rows, columns)) PaintRow(screen, changed);
  PaintCursor(screen);
  for (; bells_sounded_ < screen.bell_count(); ++bells_sounded_) {
    DWORD written = 0;
    WriteConsoleW(output_, L"\a", 1, &written, nullptr);
  }
}

void WindowsTerminal::PaintBlank() {
  // The whole window blank in the display attribute; every cell that is not blank follows.
  for (int y = 0; y < window_rows_; ++y) {
    const COORD start{origin_.X, static_cast<SHORT>(origin_.Y + y)};
    DWORD written = 0;
    FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(window_columns_), start,
                                &written);
    FillConsoleOutputAttribute(output_, kDisplayAttribute, static_cast<DWORD>(window_columns_),
                               start, &written);
  }
  std::fill(shown_.begin(), shown_.end(), CellInfo(Cell{}));
  marks_.Forget();
  shown_valid_ = true;
}

void WindowsTerminal::PaintRow(const TextScreen& screen, const ChangedRow& changed) {
  const int row = changed.row;
  CHAR_INFO* shown_row =
      &shown_[static_cast<size_t>(row - 1) * static_cast<size_t>(screen.width())];
  const auto differs = [&](int column) {
    return !SameCell(shown_row[column - 1], CellInfo(screen.at(row, column)));
  };
  std::vector<CHAR_INFO> run;
  for (int column = changed.columns.first; column <= changed.columns.last; ++column) {
    if (!differs(column)) continue;
    // A run of changed cells, taking in short gaps of unchanged ones.
    const int first = column;
    int last = column;
    for (int k = column + 1; k <= changed.columns.last && k - last <= kJoinGap; ++k) {
      if (differs(k)) last = k;
    }
    run.clear();
    for (int k = first; k <= last; ++k) {
      run.push_back(CellInfo(screen.at(row, k)));
      shown_row[k - 1] = run.back();
    }
    SMALL_RECT target{
        static_cast<SHORT>(origin_.X + first - 1), static_cast<SHORT>(origin_.Y + row - 1),
        static_cast<SHORT>(origin_.X + last - 1), static_cast<SHORT>(origin_.Y + row - 1)};
    WriteConsoleOutputW(output_, run.data(), COORD{static_cast<SHORT>(run.size()), 1}, COORD{0, 0},
                        &target);
    column = last;
  }
}

void WindowsTerminal::PaintCursor(const TextScreen& screen) {
  // Placed and shown in the model's shape, or hidden where it is.
  const CursorShape shape = screen.cursor_shape();
  int size = shape == CursorShape::kUnderline   ? static_cast<int>(kUnderlinePercent)
             : shape == CursorShape::kLowerHalf ? static_cast<int>(kLowerHalfPercent)
                                                : 0;
  const int row = screen.cursor_row();
  const int column = std::min(screen.cursor_column(), screen.width());
  if (row > window_rows_ || column > window_columns_) size = 0;  // outside the window
  if (size != 0 && (row != cursor_row_ || column != cursor_column_)) {
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_.X + column - 1),
                                            static_cast<SHORT>(origin_.Y + row - 1)});
    cursor_row_ = row;
    cursor_column_ = column;
  }
  if (size != cursor_size_) {
    const CONSOLE_CURSOR_INFO cursor{size != 0 ? static_cast<DWORD>(size) : g_state.cursor.dwSize,
                                     size != 0 ? TRUE : FALSE};
    SetConsoleCursorInfo(output_, &cursor);
    cursor_size_ = size;
  }
}

void WindowsTerminal::Present(const TextScreen& screen) {
  last_screen_ = &screen;
  frames_.Shown();
  Locked locked;
  Paint(screen);
}

void WindowsTerminal::Take(KeyInput& input) {
  if (input_ == INVALID_HANDLE_VALUE || keyboard_gone_) {
    if (!end_handed_in_) input.EndInput();
    end_handed_in_ = true;
    return;
  }
  // Reset before the count is read: a break that comes in between sets the event again.
  ResetEvent(g_state.break_event);
  DeliverBreaks(static_cast<uint64_t>(InterlockedCompareExchange(&g_state.breaks, 0, 0)), input);
  for (;;) {
    DWORD count = 0;
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &count) ||
        (count > 0 &&
         (!ReadConsoleInputW(input_, records, std::min<DWORD>(count, 64), &read) || read == 0))) {
      keyboard_gone_ = true;
      Take(input);
      return;
    }
    if (count == 0) break;
    for (DWORD i = 0; i < read; ++i) TakeEvent(records[i], input);
  }
  if (resized_ && last_screen_ != nullptr) Present(*last_screen_);
}

void WindowsTerminal::TakeEvent(const INPUT_RECORD& record, KeyInput& input) {
  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    resized_ = true;
    return;
  }
  if (record.EventType != KEY_EVENT) return;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  const KeyEvent event{key.bKeyDown != FALSE,
                       key.wRepeatCount,
                       key.wVirtualKeyCode,
                       key.wVirtualScanCode,
                       static_cast<char16_t>(key.uChar.UnicodeChar),
                       key.dwControlKeyState};
  const std::optional<Keystroke> keystroke = decoder_.Decode(event);
  if (!keystroke) return;
  if (*keystroke == kCtrlBreak) {
    DeliverBreaks(++key_breaks_, input);
    return;
  }
  for (int n = std::max<int>(1, key.wRepeatCount); n > 0; --n) input.AddKeystroke(*keystroke);
}

void WindowsTerminal::DeliverBreaks(uint64_t seen, KeyInput& input) {
  for (; breaks_delivered_ < seen; ++breaks_delivered_) input.AddBreak();
}

void WindowsTerminal::Wait(int timeout_ms) {
  if (input_ == INVALID_HANDLE_VALUE || keyboard_gone_) return;
  const HANDLE handles[2] = {input_, g_state.break_event};
  const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  if (WaitForMultipleObjects(2, handles, FALSE, timeout) == WAIT_FAILED) keyboard_gone_ = true;
}

bool WindowsTerminal::InputByteWaiting() {
  if (redirected_input_.Ready()) return true;
  switch (GetFileType(standard_input_)) {
    case FILE_TYPE_PIPE: {
      // A pipe whose writer has gone has its end waiting.
      DWORD available = 0;
      if (!PeekNamedPipe(standard_input_, nullptr, 0, nullptr, &available, nullptr)) return true;
      return available > 0;
    }
    default:
      return true;  // a file or the null device: a read never waits
  }
}

std::optional<uint8_t> WindowsTerminal::ReadInputByte() {
  while (!redirected_input_.held()) {
    if (redirected_input_.ended()) return std::nullopt;
    if (!InputByteWaiting()) FlushOutput();  // the read may wait for someone typing
    const std::span<char> room = redirected_input_.Room();
    DWORD n = 0;
    // A pipe whose writer has gone reports an error: that, too, is the end of the input.
    const bool read =
        ReadFile(standard_input_, room.data(), static_cast<DWORD>(room.size()), &n, nullptr) != 0;
    redirected_input_.Received(read ? n : 0);
  }
  return redirected_input_.TakeByte();
}

void WindowsTerminal::WriteOutput(std::string_view bytes) {
  Locked locked;
  while (!bytes.empty()) {
    if (g_state.collected_length == sizeof g_state.collected) DrainOutput();
    const size_t n = std::min(bytes.size(), sizeof g_state.collected - g_state.collected_length);
    std::memcpy(g_state.collected + g_state.collected_length, bytes.data(), n);
    g_state.collected_length += n;
    bytes.remove_prefix(n);
  }
}

void WindowsTerminal::FlushOutput() {
  Locked locked;
  DrainOutput();
}

unsigned long WindowsTerminal::output_error() const {
  Locked locked;
  return g_state.output_error;
}

void WindowsTerminal::Restore(const TextScreen& screen) {
  last_screen_ = &screen;
  {
    Locked locked;
    DrainOutput();
    if (g_state.active) {
      Paint(screen);
      // The cursor where the console's cursor is, in the shape it had at start (GiveBack).
      const int column = std::min(screen.cursor_column(), screen.width());
      SetConsoleCursorPosition(output_,
                               COORD{static_cast<SHORT>(origin_.X + column - 1),
                                     static_cast<SHORT>(origin_.Y + screen.cursor_row() - 1)});
      GiveBack();
    }
  }
  Close();
}

}  // namespace talvexor::platform::windows
