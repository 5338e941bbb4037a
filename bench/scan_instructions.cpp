// Reads every text of one set once, with the number scanner, the F1 entry (ParseFields into one
// single) or std::from_chars<double>, for counting instructions per number under callgrind
// (bench/scan_instructions.py).
// Usage: scan_instructions scan|entry|from_chars lit4|coord|bits|dec19
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/number_scan.h"
#include "number_texts.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s scan|entry|from_chars lit4|coord|bits|dec19\n", argv[0]);
    return 2;
  }
  const char* const names[] = {"lit4", "coord", "bits", "dec19"};
  int set = -1;
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(argv[2], names[i]) == 0) set = i;
  }
  if (set < 0) return 2;
  const std::vector<std::string>& texts = talvexor::bench::Texts(set);
  const bool scan = std::strcmp(argv[1], "scan") == 0;
  const bool entry = std::strcmp(argv[1], "entry") == 0;
  double sum = 0;
  float single = 0;
  float* const destinations[] = {&single};
  for (const std::string& text : texts) {
    if (scan) {
      sum += talvexor::ScanNumber(text, 0).value;
    } else if (entry) {
      if (talvexor::ParseFields(text, destinations) == talvexor::ScanFault::kNone) sum += single;
    } else {
      double value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      sum += value;
    }
  }
  std::printf("%zu %g\n", texts.size(), sum);
  return 0;
}
