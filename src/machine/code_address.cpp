#include "machine/code_address.h"

// dladdr is in the C library of Linux, macOS and the BSDs (declared with _GNU_SOURCE on glibc,
// which g++ defines); a system without <dlfcn.h> reports the absolute address.
#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define TALVEXOR_HAVE_DLADDR 1
#endif

namespace talvexor::machine {

uintptr_t ImageOffsetOf(const void* code) {
  auto address = reinterpret_cast<uintptr_t>(code);
#ifdef TALVEXOR_HAVE_DLADDR
  Dl_info info{};
  if (dladdr(code, &info) != 0 && info.dli_fbase != nullptr) {
    address -= reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
#endif
  return address;
}

}  // namespace talvexor::machine
