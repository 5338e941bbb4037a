// talvexor on Windows: the same converter and console over the Windows console.
#include "arguments.h"
#include "platform/windows/windows_terminal.h"
#include "program.h"

int main(int argc, char** argv) {
  if (const auto status = talvexor::AnswerArguments(argc, argv)) return *status;
  talvexor::platform::windows::WindowsTerminal terminal;
  return talvexor::RunProgram(terminal, [] {
    constexpr char kMessage[] = "talvexor: Out of memory\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kMessage, sizeof kMessage - 1, &written, nullptr);
  });
}
