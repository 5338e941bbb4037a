#include "machine/code_address.h"

// dladdr is in the C library of Linux, macOS and the BSDs (declared with _GNU_SOURCE on glibc,
// which g++ defines); Windows names the module that holds an address itself. A system with
// neither reports the absolute address.
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define TALVEXOR_HAVE_DLADDR 1
#endif

#if defined(__ELF__)
// The ELF header of the program's own image, which the linker places at the image's start. A
// static program has no dynamic loader for dladdr to ask: there the offset is from this header.
extern "C" const char __ehdr_start[] __attribute__((weak, visibility("hidden")));  // NOLINT
#endif

namespace talvexor::machine {

uintptr_t ImageOffsetOf(const void* code) {
  auto address = reinterpret_cast<uintptr_t>(code);
#if defined(_WIN32)
  // A module's handle is the address at which its image is loaded.
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(code), &module) &&
      module != nullptr) {
    address -= reinterpret_cast<uintptr_t>(module);
  }
#elif defined(TALVEXOR_HAVE_DLADDR)
  Dl_info info{};
  if (dladdr(code, &info) != 0 && info.dli_fbase != nullptr) {
    address -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    return address;
  }
#endif
#if defined(__ELF__)
  if (__ehdr_start != nullptr) address -= reinterpret_cast<uintptr_t>(__ehdr_start);
#endif
  return address;
}

}  // namespace talvexor::machine
