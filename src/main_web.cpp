// talvexor in a web page: the same converter and console over the page's terminal.
#include <emscripten.h>

#include <cstdlib>

#include "platform/web/web_terminal.h"
#include "program.h"

int main() {
  talvexor::platform::web::WebTerminal terminal;
  const int status = talvexor::RunProgram(terminal, [] { EM_ASM({ Module.host.outOfMemory(); }); });
  // The page learns the status from the runtime's exit.
  std::exit(status);
}
