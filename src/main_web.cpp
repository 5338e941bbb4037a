// talvexor in a web page: the same converter and console over the page's terminal.
#include <emscripten.h>

#include "platform/web/web_terminal.h"
#include "program.h"

// The run's end is told to the page as an event of its own, and main returns: nothing is
// thrown out of the last wait's continuation, and the instance holds nothing the page has not
// let go of, so that a new run can take its place.
int main() {
  talvexor::platform::web::WebTerminal terminal;
  const int status = talvexor::RunProgram(terminal, [] { EM_ASM({ Module.host.outOfMemory(); }); });
  EM_ASM({ Module.host.exited($0); }, status);
  return status;
}
