// A test tool for the Windows console: prints what a console window shows (its cells, the
// attributes in them, the cursor) and the console's modes and code pages, so that a test can
// look at the screen of a program that runs in that console, and runs a program in its own
// console with the console's state taken before and after.
//
//   console_cells snapshot OUTPUT           the console this tool runs in
//   console_cells snapshot OUTPUT PROGRAM   the console of the running program PROGRAM (a name
//                                           such as talvexor.exe)
//   console_cells scribble PROGRAM          writes '#' over the whole window of the running
//                                           PROGRAM, then makes its screen buffer one row
//                                           taller and gives it back its size (two resizes)
//   console_cells poke PROGRAM ROW COLUMN   writes '#' into one cell of the window of the
//                                           running PROGRAM (counted from 1), nothing else
//   console_cells run DIRECTORY PROGRAM [STDOUT [STDIN]]
//       takes DIRECTORY\before.txt, runs PROGRAM in this console (its standard output to the
//       file STDOUT when given and not "-", its standard input from the file STDIN when
//       given), waits for it, takes DIRECTORY\after.txt and writes its exit
//       status to DIRECTORY\status.txt (also when the console has gone, with no after.txt).
//
// A snapshot holds, in UTF-8:
//   window COLUMNS ROWS
//   cursor ROW COLUMN VISIBLE SIZE        (counted from 1 within the window)
//   modes INPUT OUTPUT                    (hexadecimal)
//   codepages INPUT OUTPUT
//   attributes A B ...                    (each attribute found in the window, hexadecimal)
//   then one line per row of the window, every cell's character.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

DWORD FindProcess(const wchar_t* name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

void AppendUtf8(std::string& out, wchar_t c) {
  const auto u = static_cast<unsigned>(c);
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The console's state, as the header above describes it; 0 when it was written.
int Snapshot(const std::wstring& path) {
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) return 5;
  const SMALL_RECT window = info.srWindow;
  const int columns = window.Right - window.Left + 1;
  const int rows = window.Bottom - window.Top + 1;
  std::vector<CHAR_INFO> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows));
  SMALL_RECT region = window;
  if (!ReadConsoleOutputW(output, cells.data(),
                          COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, COORD{0, 0},
                          &region)) {
    return 6;
  }
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(output, &cursor);
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  GetConsoleMode(input, &input_mode);
  GetConsoleMode(output, &output_mode);
  CloseHandle(input);
  CloseHandle(output);

  std::string text;
  char line[160];
  std::snprintf(line, sizeof line, "window %d %d\ncursor %d %d %d %lu\nmodes %lx %lx\n", columns,
                rows, info.dwCursorPosition.Y - window.Top + 1,
                info.dwCursorPosition.X - window.Left + 1, cursor.bVisible ? 1 : 0,
                static_cast<unsigned long>(cursor.dwSize), static_cast<unsigned long>(input_mode),
                static_cast<unsigned long>(output_mode));
  text += line;
  std::snprintf(line, sizeof line, "codepages %u %u\nattributes", GetConsoleCP(),
                GetConsoleOutputCP());
  text += line;
  std::set<unsigned> attributes;
  for (const CHAR_INFO& cell : cells) attributes.insert(cell.Attributes);
  for (const unsigned a : attributes) {
    std::snprintf(line, sizeof line, " %02x", a);
    text += line;
  }
  text += '\n';
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      AppendUtf8(
          text,
          cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]
              .Char.UnicodeChar);
    }
    text += '\n';
  }
  // Written whole under a temporary name, then renamed: a reader never sees half a snapshot.
  const std::wstring temporary = path + L".tmp";
  FILE* file = _wfopen(temporary.c_str(), L"wb");
  if (file == nullptr) return 7;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 8;
}

// Cells the program did not write, then a resize: a program that repaints on a resize shows
// none of them afterwards.
int Scribble() {
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) return 5;
  const SMALL_RECT window = info.srWindow;
  const DWORD columns = static_cast<DWORD>(window.Right - window.Left + 1);
  for (SHORT y = window.Top; y <= window.Bottom; ++y) {
    DWORD written = 0;
    FillConsoleOutputCharacterW(output, L'#', columns, COORD{window.Left, y}, &written);
    FillConsoleOutputAttribute(output, 0x1F, columns, COORD{window.Left, y}, &written);
  }
  const COORD size = info.dwSize;
  if (!SetConsoleScreenBufferSize(output, COORD{size.X, static_cast<SHORT>(size.Y + 1)})) {
    return 14;
  }
  Sleep(200);
  if (!SetConsoleScreenBufferSize(output, size)) return 15;
  CloseHandle(output);
  return 0;
}

int Poke(int row, int column) {
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) return 5;
  const COORD cell{static_cast<SHORT>(info.srWindow.Left + column - 1),
                   static_cast<SHORT>(info.srWindow.Top + row - 1)};
  DWORD written = 0;
  if (!FillConsoleOutputCharacterW(output, L'#', 1, cell, &written)) return 16;
  CloseHandle(output);
  return 0;
}

int Run(const std::wstring& directory, const std::wstring& program, const wchar_t* stdout_path,
        const wchar_t* stdin_path) {
  if (int error = Snapshot(directory + L"\\before.txt"); error != 0) return error;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_file = INVALID_HANDLE_VALUE;
  if (stdout_path != nullptr && std::wcscmp(stdout_path, L"-") != 0) {
    out_file = CreateFileW(stdout_path, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out_file == INVALID_HANDLE_VALUE) return 9;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out_file;
  }
  HANDLE in_file = INVALID_HANDLE_VALUE;
  if (stdin_path != nullptr) {
    in_file = CreateFileW(stdin_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in_file == INVALID_HANDLE_VALUE) return 11;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_file;
  }
  std::wstring command = L"\"" + program + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 10;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);
  if (in_file != INVALID_HANDLE_VALUE) CloseHandle(in_file);
  // The status is written even when the console has gone (its window closed).
  const int after_error = Snapshot(directory + L"\\after.txt");
  FILE* file = _wfopen((directory + L"\\status.txt").c_str(), L"wb");
  if (file == nullptr) return 7;
  std::fprintf(file, "%lu\n", static_cast<unsigned long>(status));
  std::fclose(file);
  return after_error;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wcscmp(argv[1], L"snapshot") == 0) {
    if (argc >= 4) {
      const DWORD pid = FindProcess(argv[3]);
      if (pid == 0) return 3;
      FreeConsole();
      if (!AttachConsole(pid)) return 4;
    }
    return Snapshot(argv[2]);
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"scribble") == 0) {
    const DWORD pid = FindProcess(argv[2]);
    if (pid == 0) return 3;
    FreeConsole();
    if (!AttachConsole(pid)) return 4;
    return Scribble();
  }
  if (argc >= 5 && std::wcscmp(argv[1], L"poke") == 0) {
    const DWORD pid = FindProcess(argv[2]);
    if (pid == 0) return 3;
    FreeConsole();
    if (!AttachConsole(pid)) return 4;
    return Poke(_wtoi(argv[3]), _wtoi(argv[4]));
  }
  if (argc >= 4 && std::wcscmp(argv[1], L"run") == 0) {
    return Run(argv[2], argv[3], argc >= 5 ? argv[4] : nullptr, argc >= 6 ? argv[5] : nullptr);
  }
  return 2;
}
