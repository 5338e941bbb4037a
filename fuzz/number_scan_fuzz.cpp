// Any typed line into the field parser, for one field and for three: it never crashes, a line
// it takes gives only finite singles, and a line it refuses leaves every variable untouched.
// And the scanner's fast route against its plain reading: the same result from every position.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/bit_cast.h"
#include "console/extended.h"
#include "console/number_scan.h"
#include "console/number_scan_parts.h"

namespace {

/// A NaN that no field gives, so that a written variable shows.
constexpr uint32_t kUntouched = 0x7FC0BEEF;

/// The line editor holds at most this many bytes.
constexpr size_t kMaxLine = 255;

void Check(bool condition) {
  if (!condition) std::abort();
}

template <size_t N>
void ParseAndCheck(std::string_view line) {
  std::array<float, N> values;
  values.fill(talvexor::BitCast<float>(kUntouched));
  std::array<float*, N> pointers;
  for (size_t i = 0; i < N; ++i) pointers[i] = &values[i];

  const talvexor::ScanFault fault = talvexor::ParseFields(line, pointers);
  if (fault == talvexor::ScanFault::kNone) {
    for (const float v : values) Check(std::isfinite(v));
    // The field parser rounds to single as the arithmetic layer does.
    if constexpr (N == 1) {
      const talvexor::ScanResult r = talvexor::ScanNumber(line, 0);
      const std::optional<float> single = talvexor::RoundToSingle(r.value);
      Check(single &&
            talvexor::BitCast<uint32_t>(*single) == talvexor::BitCast<uint32_t>(values[0]));
    }
    // No number takes a comma into itself, so a valid line has exactly N - 1 of them.
    Check(static_cast<size_t>(std::count(line.begin(), line.end(), ',')) == N - 1);
  } else {
    for (const float v : values) Check(talvexor::BitCast<uint32_t>(v) == kUntouched);
    const uint16_t error = talvexor::FaultError(fault);
    Check(error == 0 || error == 6 || error == 13);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), std::min(size, kMaxLine));
  ParseAndCheck<1>(line);
  ParseAndCheck<3>(line);

  // The scanner itself, from every position: it stops inside the line and never before it.
  for (size_t p = 0; p <= line.size(); ++p) {
    const talvexor::ScanResult r = talvexor::ScanNumber(line, p);
    Check(r.stop >= p && r.stop <= line.size());
    if (r.fault == talvexor::ScanFault::kNone) Check(std::isfinite(r.value));
    const talvexor::ScanResult plain = talvexor::scan::ScanNumberPlain(line, p);
    Check(talvexor::BitCast<uint64_t>(r.value) == talvexor::BitCast<uint64_t>(plain.value) &&
          r.stop == plain.stop && r.integer == plain.integer && r.fault == plain.fault);
  }
  return 0;
}
