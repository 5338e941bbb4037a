// Formats every finite single and checks each display text against the single's exact value.
//
// For each positive pattern the text is parsed by the display grammar (sign position, plain or
// exponent form, at most 7 significant digits, no zeros at the end, the form that the rounded
// digits call for) and its value, read exactly, is compared with the single's exact value in
// integer arithmetic: it must lie within 0.51 units of the 7th significant digit. The text is
// also compared with the exactly rounded 7 digits (half a unit rounding away from zero), and
// the values where they differ are counted. Each negative pattern must give the text of its
// positive twin with a minus sign in the sign position, so that it stands or falls with it;
// negative zero must give " 0". Every text, of either sign, must be the plain formatter's, the
// definition that FormatNumber's fast route follows.
//
// Runs on every core; takes minutes.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/bit_cast.h"
#include "console/number_format.h"
#include "console/number_format_plain.h"

namespace {

// A whole number of up to 384 bits, lowest limb first. Every quantity below stays under 2^260.
struct Natural {
  static constexpr int kLimbs = 6;
  std::array<uint64_t, kLimbs> limb{};

  // The limbs by a signed index, as the loops below count down past zero.
  uint64_t& Limb(int i) { return limb[static_cast<size_t>(i)]; }
  uint64_t Limb(int i) const { return limb[static_cast<size_t>(i)]; }

  static Natural Of(uint64_t value) {
    Natural n;
    n.limb[0] = value;
    return n;
  }

  void MultiplySmall(uint64_t factor) {
    uint64_t carry = 0;
    for (uint64_t& l : limb) {
      const unsigned __int128 product = static_cast<unsigned __int128>(l) * factor + carry;
      l = static_cast<uint64_t>(product);
      carry = static_cast<uint64_t>(product >> 64);
    }
    if (carry != 0) Overflow();
  }

  /// Callers make sure that no bit is shifted past the top.
  void ShiftLeft(int bits) {
    if (bits == 0) return;
    const int words = bits / 64;
    const int rest = bits % 64;
    for (int i = kLimbs - 1; i >= 0; --i) {
      uint64_t value = 0;
      if (i - words >= 0) {
        value = Limb(i - words) << rest;
        if (rest != 0 && i - words - 1 >= 0) value |= Limb(i - words - 1) >> (64 - rest);
      }
      Limb(i) = value;
    }
  }

  int BitLength() const {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (Limb(i) != 0) return i * 64 + 64 - std::countl_zero(Limb(i));
    }
    return 0;
  }

  static int Compare(const Natural& a, const Natural& b) {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (a.Limb(i) != b.Limb(i)) return a.Limb(i) < b.Limb(i) ? -1 : 1;
    }
    return 0;
  }

  /// a - b for a >= b.
  static Natural Difference(const Natural& a, const Natural& b) {
    Natural d;
    uint64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const uint64_t x = a.Limb(i);
      const uint64_t y = b.Limb(i);
      d.Limb(i) = x - y - borrow;
      borrow = (x < y || (x == y && borrow != 0)) ? 1 : 0;
    }
    return d;
  }

  /// The quotient by a small divisor, and the remainder (for printing exact digits only).
  uint64_t DivideSmall(uint64_t divisor) {
    unsigned __int128 remainder = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const unsigned __int128 current = (remainder << 64) | Limb(i);
      Limb(i) = static_cast<uint64_t>(current / divisor);
      remainder = current % divisor;
    }
    return static_cast<uint64_t>(remainder);
  }

  bool IsZero() const {
    return std::all_of(limb.begin(), limb.end(), [](uint64_t l) { return l == 0; });
  }

  /// An approximation, for the report of the largest error only.
  long double Approximate() const {
    long double value = 0;
    for (int i = kLimbs - 1; i >= 0; --i) value = value * 18446744073709551616.0L + Limb(i);
    return value;
  }

  [[noreturn]] static void Overflow() {
    std::fprintf(stderr, "exhaustive_format: integer overflow in the exact comparison\n");
    std::abort();
  }
};

// Powers of ten from 10^0 up to 10^kMaxPower.
constexpr int kMaxPower = 100;
const std::vector<Natural>& PowersOfTen() {
  static const std::vector<Natural> powers = [] {
    std::vector<Natural> p(kMaxPower + 1);
    p[0] = Natural::Of(1);
    for (size_t i = 1; i <= kMaxPower; ++i) {
      p[i] = p[i - 1];
      p[i].MultiplySmall(10);
    }
    return p;
  }();
  return powers;
}

/// a * 2^two * 10^ten as a whole number; both exponents must be at least 0.
Natural Scaled(uint64_t a, int two, int ten) {
  if (two < 0 || ten < 0 || ten > kMaxPower) Natural::Overflow();
  Natural n = PowersOfTen()[static_cast<size_t>(ten)];
  n.MultiplySmall(a);
  if (n.BitLength() + two > Natural::kLimbs * 64 - 8) Natural::Overflow();
  n.ShiftLeft(two);
  return n;
}

/// A positive single's exact value: significand * 2^exponent.
struct Binary {
  uint64_t significand;
  int exponent;
};

Binary ExactValue(uint32_t bits) {
  const int biased = static_cast<int>(bits >> 23);
  const uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0) return {fraction, -149};
  return {fraction | 0x800000u, biased - 150};
}

/// Compares m * 2^q with 10^t exactly.
int CompareWithPowerOfTen(Binary v, int t) {
  const int two = std::max(0, -v.exponent);
  const int ten = std::max(0, -t);
  return Natural::Compare(Scaled(v.significand, v.exponent + two, ten), Scaled(1, two, t + ten));
}

/// The k with 10^(k-1) <= v < 10^k, found in exact steps from a first guess.
int DecimalLength(Binary v, int guess) {
  int k = guess;
  while (CompareWithPowerOfTen(v, k) >= 0) ++k;
  while (CompareWithPowerOfTen(v, k - 1) < 0) --k;
  return k;
}

/// A display text read by the display grammar: Digits * 10^exponent, with the digits as
/// written (no zeros at the end, at most 7), or a reason why it is not a display text.
struct ParsedText {
  bool ok = false;
  const char* fault = "";
  char sign = ' ';
  uint64_t digits = 0;
  int count = 0;
  int exponent = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

ParsedText Parse(std::string_view text) {
  ParsedText p;
  if (text.size() < 2 || text.size() > 13) return p.fault = "length", p;
  for (const char c : text) {
    if (!IsDigit(c) && c != ' ' && c != '.' && c != 'E' && c != '+' && c != '-') {
      return p.fault = "character", p;
    }
  }
  p.sign = text[0];
  if (p.sign != ' ' && p.sign != '-') return p.fault = "sign position", p;
  std::string_view body = text.substr(1);
  std::string digits;
  int point_shift = 0;  // digits after the point
  const size_t e = body.find('E');
  if (e != std::string_view::npos) {
    // d[.ddd]E+dd
    const std::string_view mantissa = body.substr(0, e);
    const std::string_view exponent = body.substr(e + 1);
    if (mantissa.empty() || !IsDigit(mantissa[0]) || mantissa[0] == '0') {
      return p.fault = "exponent form: first digit", p;
    }
    digits += mantissa[0];
    if (mantissa.size() > 1) {
      if (mantissa[1] != '.' || mantissa.size() == 2) return p.fault = "exponent form: point", p;
      if (mantissa.back() == '0') return p.fault = "exponent form: zero at the end", p;
      for (const char c : mantissa.substr(2)) {
        if (!IsDigit(c)) return p.fault = "exponent form: digits", p;
        digits += c;
      }
      point_shift = static_cast<int>(mantissa.size()) - 2;
    }
    if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) {
      return p.fault = "exponent form: exponent", p;
    }
    int x = 0;
    for (const char c : exponent.substr(1)) {
      if (!IsDigit(c)) return p.fault = "exponent form: exponent digits", p;
      x = x * 10 + (c - '0');
    }
    if (exponent.size() > 3 && (exponent[1] == '0' || x < 100)) {
      return p.fault = "exponent form: exponent digits", p;
    }
    if (exponent[0] == '-') x = -x;
    if (exponent[0] == '-' && x == 0) return p.fault = "exponent form: -00", p;
    p.exponent = x - point_shift;
  } else {
    const size_t point = body.find('.');
    std::string_view whole = body.substr(0, point);
    std::string_view after = point == std::string_view::npos ? "" : body.substr(point + 1);
    if (point != std::string_view::npos) {
      if (after.empty()) return p.fault = "plain form: point without digits", p;
      if (!whole.empty() && whole[0] == '0') return p.fault = "plain form: 0 before point", p;
      if (after.back() == '0') return p.fault = "plain form: zero at the end", p;
    } else if (whole.empty() || (whole[0] == '0' && whole.size() > 1)) {
      return p.fault = "plain form: digits", p;
    }
    for (const char c : whole) {
      if (!IsDigit(c)) return p.fault = "plain form: digits", p;
      digits += c;
    }
    for (const char c : after) {
      if (!IsDigit(c)) return p.fault = "plain form: digits", p;
      digits += c;
    }
    p.exponent = -static_cast<int>(after.size());
  }
  // Significant digits: leading zeros (".05") are not counted, zeros at the end of a whole
  // number without a point are not significant.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    if (digits != "0" || e != std::string_view::npos) return p.fault = "zero", p;
    p.ok = true;
    p.count = 1;
    return p;
  }
  digits.erase(0, first);
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++p.exponent;
  }
  if (digits.size() > 7) return p.fault = "more than 7 significant digits", p;
  for (const char c : digits) p.digits = p.digits * 10 + static_cast<uint64_t>(c - '0');
  p.count = static_cast<int>(digits.size());
  // The form that the digits call for.
  const bool exponent_form = p.exponent > 7 || p.exponent < -7 || p.exponent + p.count > 7;
  if (exponent_form != (e != std::string_view::npos)) return p.fault = "wrong form", p;
  p.ok = true;
  return p;
}

/// The exact decimal digits of a positive single, the first `count` of them, for examples.
std::string ExactDigits(Binary v, int count) {
  // v * 2^two * 10^ten is a whole number; print it and cut.
  const int two = std::max(0, -v.exponent);
  Natural n = Scaled(v.significand, v.exponent + two, 0);
  // 2^-two = 5^two / 10^two
  for (int i = 0; i < two; ++i) n.MultiplySmall(5);
  std::string text;
  while (!n.IsZero()) text.insert(text.begin(), static_cast<char>('0' + n.DivideSmall(10)));
  return text.substr(0, static_cast<size_t>(count));
}

struct Example {
  uint32_t bits;
  std::string text;
  int direction;  // +1: the exact rounding is one unit higher, -1 lower
};

struct Tally {
  uint64_t formatted = 0;
  uint64_t grammar_faults = 0;
  uint64_t sign_faults = 0;
  uint64_t error_faults = 0;
  uint64_t mirror_faults = 0;
  uint64_t plain_faults = 0;
  uint64_t differ = 0;
  uint64_t differ_near_boundary = 0;
  uint64_t ties = 0;  // exact value half way between two 7-digit neighbours
  long double largest_error = 0;
  uint32_t largest_error_bits = 0;
  std::vector<Example> examples;
  std::vector<std::string> faults;

  void Fault(uint32_t bits, std::string_view text, const char* what) {
    if (faults.size() < 10) {
      char line[128];
      std::snprintf(line, sizeof line, "%08X \"%.*s\": %s", bits, static_cast<int>(text.size()),
                    text.data(), what);
      faults.emplace_back(line);
    }
  }
};

void CheckPositive(uint32_t bits, std::string_view text, Tally& t) {
  const ParsedText p = Parse(text);
  if (!p.ok) {
    ++t.grammar_faults;
    t.Fault(bits, text, p.fault);
    return;
  }
  if (p.sign != ' ') {
    ++t.sign_faults;
    t.Fault(bits, text, "sign position");
    return;
  }
  if (bits == 0) {
    if (p.digits != 0) {
      ++t.error_faults;
      t.Fault(bits, text, "zero");
    }
    return;
  }
  const Binary v = ExactValue(bits);
  const int x = p.exponent + p.count - 1;  // the text's decimal exponent
  const int k = DecimalLength(v, std::clamp(x + 1, -50, 45));
  const int j = k - 7;  // the unit of the 7th significant digit is 10^j
  if (p.digits == 0 || x < k - 3 || x > k + 1) {
    // Off by a factor of ten or more.
    ++t.error_faults;
    t.Fault(bits, text, "value");
    return;
  }
  // V = v, T = text, U = unit, all times 2^two * 10^ten.
  const int two = std::max(0, -v.exponent);
  const int ten = std::max({0, -p.exponent, -j});
  const Natural value = Scaled(v.significand, v.exponent + two, ten);
  const Natural shown = Scaled(p.digits, two, p.exponent + ten);
  const Natural unit = Scaled(1, two, j + ten);
  const int order = Natural::Compare(shown, value);
  const Natural difference =
      order >= 0 ? Natural::Difference(shown, value) : Natural::Difference(value, shown);
  // |T - V| <= 0.51 U
  Natural difference100 = difference;
  difference100.MultiplySmall(100);
  Natural unit51 = unit;
  unit51.MultiplySmall(51);
  if (Natural::Compare(difference100, unit51) > 0) {
    ++t.error_faults;
    t.Fault(bits, text, "more than 0.51 units from the exact value");
    return;
  }
  // The exactly rounded 7 digits R: T equals R * U when T is a multiple of U and
  // T - U/2 <= V < T + U/2.
  Natural difference2 = difference;
  difference2.MultiplySmall(2);
  const int against_half = Natural::Compare(difference2, unit);
  const bool multiple = p.exponent >= j;
  const bool same = multiple && (order > 0 ? against_half <= 0 : against_half < 0);
  if (multiple && against_half == 0) ++t.ties;
  if (!same) {
    ++t.differ;
    // Where the 16-digit step decides: the exact value lies within 10^-8 units of the half.
    const Natural gap = against_half >= 0 ? Natural::Difference(difference2, unit)
                                          : Natural::Difference(unit, difference2);
    Natural gap_scaled = gap;
    gap_scaled.MultiplySmall(100000000);
    if (Natural::Compare(gap_scaled, unit) <= 0) ++t.differ_near_boundary;
    const long double error = difference.Approximate() / unit.Approximate();
    if (error > t.largest_error) {
      t.largest_error = error;
      t.largest_error_bits = bits;
    }
    t.examples.push_back({bits, std::string(text), order > 0 ? -1 : 1});
    if (t.examples.size() > 16) {
      std::sort(t.examples.begin(), t.examples.end(),
                [](const Example& a, const Example& b) { return a.bits < b.bits; });
      t.examples.resize(16);
    }
  }
}

void CheckRange(uint32_t first, uint32_t last, Tally& t) {
  for (uint32_t bits = first;; ++bits) {
    const talvexor::NumberText positive = talvexor::FormatNumber(talvexor::BitCast<float>(bits));
    const talvexor::NumberText negative =
        talvexor::FormatNumber(talvexor::BitCast<float>(bits | 0x80000000u));
    t.formatted += 2;
    CheckPositive(bits, positive.view(), t);
    const std::string_view p = positive.view();
    const std::string_view n = negative.view();
    const bool mirrored =
        bits == 0 ? n == " 0"
                  : n.size() == p.size() && !n.empty() && n[0] == '-' && n.substr(1) == p.substr(1);
    if (!mirrored) {
      ++t.mirror_faults;
      t.Fault(bits | 0x80000000u, n, "not the positive text with a minus sign");
    }
    for (const uint32_t pattern : {bits, bits | 0x80000000u}) {
      const talvexor::NumberText plain =
          talvexor::FormatNumberPlain(talvexor::BitCast<float>(pattern));
      const std::string_view shown = pattern == bits ? p : n;
      if (plain.view() != shown) {
        ++t.plain_faults;
        t.Fault(pattern, shown, "not the plain formatter's text");
      }
    }
    if (bits == last) break;
  }
}

}  // namespace

// With no arguments every pattern is checked; "FIRST LAST" (hexadecimal, positive patterns)
// checks a part of them.
int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  PowersOfTen();
  // The positive finite patterns are 0 to 7F7FFFFF; each brings its negative twin along.
  uint32_t first_pattern = 0;
  uint32_t last_pattern = 0x7F7FFFFF;
  if (argc == 3) {
    first_pattern = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 16));
    last_pattern =
        std::min<uint32_t>(0x7F7FFFFF, static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 16)));
  } else if (argc != 1 || first_pattern > last_pattern) {
    std::fprintf(stderr, "usage: exhaustive_format [FIRST LAST]\n");
    return 2;
  }
  if (first_pattern > last_pattern) return 2;
  constexpr uint32_t kChunk = 1u << 20;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<uint32_t> next_chunk{0};
  const uint32_t chunks = (last_pattern - first_pattern) / kChunk + 1;
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      for (;;) {
        const uint32_t chunk = next_chunk.fetch_add(1);
        if (chunk >= chunks) return;
        const uint32_t first = first_pattern + chunk * kChunk;
        const uint32_t last = last_pattern - first < kChunk ? last_pattern : first + (kChunk - 1);
        CheckRange(first, last, tallies[w]);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  Tally all;
  for (Tally& t : tallies) {
    all.formatted += t.formatted;
    all.grammar_faults += t.grammar_faults;
    all.sign_faults += t.sign_faults;
    all.error_faults += t.error_faults;
    all.mirror_faults += t.mirror_faults;
    all.plain_faults += t.plain_faults;
    all.differ += t.differ;
    all.differ_near_boundary += t.differ_near_boundary;
    all.ties += t.ties;
    if (t.largest_error > all.largest_error) {
      all.largest_error = t.largest_error;
      all.largest_error_bits = t.largest_error_bits;
    }
    all.examples.insert(all.examples.end(), t.examples.begin(), t.examples.end());
    all.faults.insert(all.faults.end(), t.faults.begin(), t.faults.end());
  }
  std::sort(all.examples.begin(), all.examples.end(),
            [](const Example& a, const Example& b) { return a.bits < b.bits; });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const uint64_t faults = all.grammar_faults + all.sign_faults + all.error_faults +
                          all.mirror_faults + all.plain_faults;
  std::printf("finite singles formatted: %llu (threads: %u, %.1f s)\n",
              static_cast<unsigned long long>(all.formatted), threads, seconds);
  std::printf("texts not of the display form (length, characters, layout): %llu\n",
              static_cast<unsigned long long>(all.grammar_faults + all.sign_faults));
  std::printf("negative values not shown as their positive twin with a minus sign: %llu\n",
              static_cast<unsigned long long>(all.mirror_faults));
  std::printf("texts other than the plain formatter's: %llu\n",
              static_cast<unsigned long long>(all.plain_faults));
  std::printf("values more than 0.51 units of the 7th digit from the exact value: %llu\n",
              static_cast<unsigned long long>(all.error_faults));
  std::printf(
      "values whose 7 digits differ from the exactly rounded 7 digits: %llu "
      "(%llu positive and as many negative; %llu of the positive ones within 1E-08 units of "
      "a half unit)\n",
      static_cast<unsigned long long>(2 * all.differ), static_cast<unsigned long long>(all.differ),
      static_cast<unsigned long long>(all.differ_near_boundary));
  std::printf(
      "exact ties at half a unit of the 7th digit: %llu (%llu positive), all of them "
      "shown %s\n",
      static_cast<unsigned long long>(2 * all.ties), static_cast<unsigned long long>(all.ties),
      "rounded away from zero unless counted above");
  if (all.differ != 0) {
    std::printf("largest error among them: %.12Lf units of the 7th digit (at %08X)\n",
                all.largest_error, all.largest_error_bits);
  }
  for (size_t i = 0; i < all.examples.size() && i < 5; ++i) {
    const Example& e = all.examples[i];
    std::printf(
        "  %08X shows \"%s\"; exact value %s... (17 digits); exact rounding is one unit "
        "%s\n",
        e.bits, e.text.c_str(), ExactDigits(ExactValue(e.bits), 17).c_str(),
        e.direction > 0 ? "higher" : "lower");
  }
  for (const std::string& fault : all.faults) std::printf("FAULT %s\n", fault.c_str());
  std::printf("%s\n", faults == 0 ? "PASS" : "FAIL");
  return faults == 0 ? 0 : 1;
}
