// talvexor on Windows: the same converter and console over the Windows console.
#include <cstdio>
#include <string>

#include "answers.h"
#include "arguments.h"
#include "platform/windows/windows_terminal.h"
#include "program.h"

int main(int argc, char** argv) {
  const talvexor::Arguments arguments = talvexor::ReadArguments(argc, argv);
  if (arguments.request != talvexor::Request::kRun) {
    // A standard output that was never given (closed) has no handle, or an invalid one:
    // nothing written there arrives, as the POSIX entry point finds too.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    return talvexor::AnswerArguments(arguments,
                                     output == nullptr || output == INVALID_HANDLE_VALUE);
  }
  talvexor::platform::windows::WindowsTerminal terminal;
  const int status = talvexor::RunProgram(terminal, [] {
    constexpr char kMessage[] = "talvexor: Out of memory\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kMessage, sizeof kMessage - 1, &written, nullptr);
  });
  // Output that could not be written (a full disk, a reader gone) is not a success: the run
  // went on as if it had been, and its end says what was lost.
  const DWORD error = terminal.output_error();
  if (error == 0) return status;
  char text[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) {
    --length;
  }
  std::string line = "talvexor: standard output: ";
  line.append(text, length);
  if (length == 0) line += "error " + std::to_string(error);
  line += "\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
  return status == 0 ? 1 : status;
}
