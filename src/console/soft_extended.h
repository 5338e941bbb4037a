// The double extended format in integer arithmetic: a 64-bit significand with an explicit
// leading bit and a 15-bit exponent biased by 16383, every result rounded to nearest, ties to
// even, with subnormals, infinities and NaNs. It gives the results of the x87 unit running with
// a 64-bit significand, round to nearest and every exception masked, bit for bit, for the
// canonical encodings: an unnormal, a pseudo-infinity or a pseudo-NaN is an invalid operand
// (the default NaN), a pseudo-denormal counts as the normal of the same value.
//
// Nothing traps here: an overflow gives the infinity, an invalid operation the default NaN and
// a division by zero the infinity, as the masked unit does. The storing operations of
// extended.h find the faults in the values that reach them.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

#include "console/bit_cast.h"
#include "console/round_to_nearest.h"

namespace talvexor {

class SoftExtended {
 public:
  static constexpr int kBias = 16383;
  static constexpr uint16_t kExponentField = 0x7FFF;
  static constexpr uint16_t kSignBit = 0x8000;
  static constexpr uint64_t kLeadingBit = uint64_t{1} << 63;
  static constexpr uint64_t kQuietBit = uint64_t{1} << 62;
  /// The default NaN (the x87 "real indefinite"): negative, quiet, no payload.
  static constexpr uint64_t kDefaultNaNSignificand = kLeadingBit | kQuietBit;

  /// +0.
  constexpr SoftExtended() = default;

  /// Exact widenings.
  constexpr SoftExtended(float value)  // NOLINT: widening, as the language's own types do
      : SoftExtended(FromBinary(BitCast<uint32_t>(value), 23, 8)) {}
  constexpr SoftExtended(double value)  // NOLINT
      : SoftExtended(FromBinary(BitCast<uint64_t>(value), 52, 11)) {}
  template <std::signed_integral T>
  constexpr SoftExtended(T value)  // NOLINT
      : SoftExtended(FromInteger(value < 0, value < 0 ? uint64_t{0} - static_cast<uint64_t>(value)
                                                      : static_cast<uint64_t>(value))) {}
  template <std::unsigned_integral T>
  constexpr SoftExtended(T value)  // NOLINT
      : SoftExtended(FromInteger(false, value)) {}

  /// The value with these fields, as they are.
  static constexpr SoftExtended FromFields(uint64_t significand, uint16_t sign_exponent) {
    SoftExtended x;
    x.significand_ = significand;
    x.sign_exponent_ = sign_exponent;
    return x;
  }
  constexpr uint64_t significand() const { return significand_; }
  constexpr uint16_t sign_exponent() const { return sign_exponent_; }

  /// Rounded to nearest, ties to even; beyond the largest finite value the infinity; a NaN
  /// keeps its sign and the top bits of its payload and becomes quiet.
  explicit constexpr operator float() const {
    return BitCast<float>(static_cast<uint32_t>(ToBinary(23, 8)));
  }
  explicit constexpr operator double() const { return BitCast<double>(ToBinary(52, 11)); }
  /// Toward zero; a NaN, an infinity or a value beyond the range gives -2^63 (the x87
  /// integer indefinite).
  explicit constexpr operator int64_t() const;

  friend constexpr SoftExtended operator-(SoftExtended x) {
    x.sign_exponent_ ^= kSignBit;
    return x;
  }
  friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return Add(a, b, false);
  }
  friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return Add(a, b, true);
  }
  friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b);
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  /// The IEEE comparisons: a NaN is unordered with everything, -0 equals +0.
  friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);
  friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
    return (a <=> b) == std::partial_ordering::equivalent;
  }

  /// Rounded toward minus infinity to an integer.
  static constexpr SoftExtended Floor(SoftExtended x);

  constexpr bool IsNaN() const {
    const Unpacked u = Unpack(*this);
    return u.kind == Kind::kNaN || u.kind == Kind::kUnsupported;
  }
  constexpr bool IsInfinite() const { return Unpack(*this).kind == Kind::kInfinite; }

 private:
  enum class Kind : uint8_t { kZero, kFinite, kInfinite, kNaN, kUnsupported };
  /// A value taken apart. Finite: significand normalized (leading bit set), exponent the
  /// power of two of that leading bit.
  struct Unpacked {
    Kind kind;
    bool negative;
    int exponent;
    uint64_t significand;
  };
  using Wide = unsigned __int128;

  static constexpr Unpacked Unpack(SoftExtended x) {
    const bool negative = (x.sign_exponent_ & kSignBit) != 0;
    const int field = x.sign_exponent_ & kExponentField;
    const uint64_t s = x.significand_;
    if (field == kExponentField) {
      if ((s & kLeadingBit) == 0) return {Kind::kUnsupported, negative, 0, s};
      return {(s << 1) == 0 ? Kind::kInfinite : Kind::kNaN, negative, 0, s};
    }
    if (field == 0) {
      if (s == 0) return {Kind::kZero, negative, 0, 0};
      const int shift = std::countl_zero(s);  // 0 for a pseudo-denormal
      return {Kind::kFinite, negative, 1 - kBias - shift, s << shift};
    }
    if ((s & kLeadingBit) == 0) return {Kind::kUnsupported, negative, 0, s};
    return {Kind::kFinite, negative, field - kBias, s};
  }

  static constexpr SoftExtended Make(bool negative, uint16_t field, uint64_t significand) {
    return FromFields(significand, static_cast<uint16_t>((negative ? kSignBit : 0) | field));
  }
  static constexpr SoftExtended Zero(bool negative) { return Make(negative, 0, 0); }
  static constexpr SoftExtended Infinity(bool negative) {
    return Make(negative, kExponentField, kLeadingBit);
  }
  static constexpr SoftExtended DefaultNaN() {
    return Make(true, kExponentField, kDefaultNaNSignificand);
  }
  static constexpr SoftExtended Quiet(SoftExtended nan) {
    nan.significand_ |= kQuietBit;
    return nan;
  }

  /// The NaN that an operation with a NaN operand gives, as the x87 unit chooses it: of two
  /// NaNs the one with the larger significand (so a quiet one before a signalling one), made
  /// quiet; of two with the same significand the positive one; an unsupported operand makes
  /// the default NaN.
  static constexpr SoftExtended PropagateNaN(SoftExtended a, Unpacked ua, SoftExtended b,
                                             Unpacked ub) {
    if (ua.kind == Kind::kUnsupported || ub.kind == Kind::kUnsupported) return DefaultNaN();
    if (ua.kind != Kind::kNaN) return Quiet(b);
    if (ub.kind != Kind::kNaN) return Quiet(a);
    if (a.significand_ != b.significand_) return Quiet(a.significand_ > b.significand_ ? a : b);
    return Quiet((a.sign_exponent_ & kSignBit) == 0 ? a : b);
  }

  /// m * 2^(exponent - 127) rounded to the format; `sticky` says that nonzero bits lie below
  /// m. The leading bit of m must be set.
  static constexpr SoftExtended RoundPack(bool negative, int exponent, Wide m, bool sticky) {
    constexpr int kMinExponent = 1 - kBias;
    if (exponent < kMinExponent) {  // subnormal: fewer significand bits
      const int shift = kMinExponent - exponent;
      if (shift >= 128) {
        sticky = sticky || m != 0;
        m = 0;
      } else {
        sticky = sticky || (m << (128 - shift)) != 0;
        m >>= shift;
      }
      uint64_t significand = static_cast<uint64_t>(m >> 64);
      const uint64_t rest = static_cast<uint64_t>(m) | uint64_t{sticky};
      if (RoundsUpToNearestEven(rest, significand)) ++significand;
      // A carry into the leading bit makes the smallest normal.
      return Make(negative, (significand & kLeadingBit) != 0 ? 1 : 0, significand);
    }
    uint64_t significand = static_cast<uint64_t>(m >> 64);
    const uint64_t rest = static_cast<uint64_t>(m) | uint64_t{sticky};
    if (RoundsUpToNearestEven(rest, significand)) {
      if (++significand == 0) {
        significand = kLeadingBit;
        ++exponent;
      }
    }
    if (exponent > kBias) return Infinity(negative);
    return Make(negative, static_cast<uint16_t>(exponent + kBias), significand);
  }

  static constexpr SoftExtended Normalized(bool negative, int exponent, Wide m, bool sticky) {
    const int shift = std::countl_zero(static_cast<uint64_t>(m >> 64)) == 64
                          ? 64 + std::countl_zero(static_cast<uint64_t>(m))
                          : std::countl_zero(static_cast<uint64_t>(m >> 64));
    return RoundPack(negative, exponent - shift, m << shift, sticky);
  }

  static constexpr SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract) {
    Unpacked ua = Unpack(a);
    Unpacked ub = Unpack(b);
    if (ua.kind >= Kind::kNaN || ub.kind >= Kind::kNaN) return PropagateNaN(a, ua, b, ub);
    if (subtract) ub.negative = !ub.negative;
    if (ua.kind == Kind::kInfinite || ub.kind == Kind::kInfinite) {
      if (ua.kind == Kind::kInfinite && ub.kind == Kind::kInfinite && ua.negative != ub.negative)
        return DefaultNaN();
      return Infinity(ua.kind == Kind::kInfinite ? ua.negative : ub.negative);
    }
    if (ub.kind == Kind::kZero) {
      if (ua.kind == Kind::kZero) return Zero(ua.negative && ub.negative);
      return RoundPack(ua.negative, ua.exponent, Wide{ua.significand} << 64, false);
    }
    if (ua.kind == Kind::kZero)
      return RoundPack(ub.negative, ub.exponent, Wide{ub.significand} << 64, false);
    if (ua.exponent < ub.exponent ||
        (ua.exponent == ub.exponent && ua.significand < ub.significand)) {
      const Unpacked t = ua;
      ua = ub;
      ub = t;
    }
    // Both significands from bit 126 down, the smaller shifted right with the bits shifted out
    // gathered into bit 0: 63 bits below the larger one's last bit decide the rounding.
    const Wide ma = Wide{ua.significand} << 63;
    Wide mb = Wide{ub.significand} << 63;
    const int distance = ua.exponent - ub.exponent;
    if (distance >= 127) {
      mb = 1;
    } else if (distance > 0) {
      mb = (mb >> distance) | Wide{(mb << (128 - distance)) != 0};
    }
    if (ua.negative == ub.negative) return Normalized(ua.negative, ua.exponent + 1, ma + mb, false);
    if (ma == mb) return Zero(false);
    return Normalized(ua.negative, ua.exponent + 1, ma - mb, false);
  }

  static constexpr SoftExtended FromBinary(uint64_t bits, int fraction_bits, int exponent_bits) {
    const bool negative = (bits >> (fraction_bits + exponent_bits)) != 0;
    const int field =
        static_cast<int>((bits >> fraction_bits) & ((uint64_t{1} << exponent_bits) - 1));
    const uint64_t fraction = bits & ((uint64_t{1} << fraction_bits) - 1);
    const int max_field = (1 << exponent_bits) - 1;
    const int bias = (1 << (exponent_bits - 1)) - 1;
    if (field == max_field) {
      if (fraction == 0) return Infinity(negative);
      return Make(negative, kExponentField,
                  kLeadingBit | kQuietBit | (fraction << (63 - fraction_bits)));
    }
    if (field == 0) {
      if (fraction == 0) return Zero(negative);
      const int shift = std::countl_zero(fraction);
      return Make(negative,
                  static_cast<uint16_t>(kBias + 1 - bias - (shift - (63 - fraction_bits))),
                  fraction << shift);
    }
    return Make(negative, static_cast<uint16_t>(field - bias + kBias),
                kLeadingBit | (fraction << (63 - fraction_bits)));
  }

  static constexpr SoftExtended FromInteger(bool negative, uint64_t magnitude) {
    if (magnitude == 0) return Zero(false);
    const int shift = std::countl_zero(magnitude);
    return Make(negative, static_cast<uint16_t>(63 - shift + kBias), magnitude << shift);
  }

  /// The binary format with this many fraction and exponent bits (single, double), rounded to
  /// nearest, ties to even.
  constexpr uint64_t ToBinary(int fraction_bits, int exponent_bits) const {
    const Unpacked u = Unpack(*this);
    const uint64_t sign = uint64_t{u.negative} << (fraction_bits + exponent_bits);
    const uint64_t max_field = (uint64_t{1} << exponent_bits) - 1;
    const uint64_t infinity = max_field << fraction_bits;
    const uint64_t quiet = uint64_t{1} << (fraction_bits - 1);
    switch (u.kind) {
      case Kind::kZero:
        return sign;
      case Kind::kInfinite:
        return sign | infinity;
      case Kind::kNaN:
        return sign | infinity | quiet | ((u.significand << 1) >> (64 - fraction_bits));
      case Kind::kUnsupported:
        return (uint64_t{1} << (fraction_bits + exponent_bits)) | infinity | quiet;
      case Kind::kFinite:
        break;
    }
    const int precision = fraction_bits + 1;
    const int bias = (1 << (exponent_bits - 1)) - 1;
    const int min_exponent = 1 - bias;
    int exponent = u.exponent;
    int shift = 64 - precision;
    if (exponent < min_exponent) shift += min_exponent - exponent;
    if (shift >= 65) return sign;  // below half the smallest subnormal
    const uint64_t kept = shift == 64 ? 0 : u.significand >> shift;
    const uint64_t rest = u.significand << (64 - shift);  // shift is 11 to 64
    uint64_t rounded = kept + uint64_t{RoundsUpToNearestEven(rest, kept)};
    if (exponent < min_exponent) return sign | rounded;  // a carry makes the smallest normal
    if (rounded >> precision) {
      rounded >>= 1;
      ++exponent;
    }
    if (exponent > bias) return sign | infinity;
    return sign | (static_cast<uint64_t>(exponent + bias) << fraction_bits) |
           (rounded & ((uint64_t{1} << fraction_bits) - 1));
  }

  uint64_t significand_ = 0;
  uint16_t sign_exponent_ = 0;
};

constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
  using K = SoftExtended::Kind;
  const SoftExtended::Unpacked ua = SoftExtended::Unpack(a);
  const SoftExtended::Unpacked ub = SoftExtended::Unpack(b);
  if (ua.kind >= K::kNaN || ub.kind >= K::kNaN) return SoftExtended::PropagateNaN(a, ua, b, ub);
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == K::kInfinite || ub.kind == K::kInfinite) {
    if (ua.kind == K::kZero || ub.kind == K::kZero) return SoftExtended::DefaultNaN();
    return SoftExtended::Infinity(negative);
  }
  if (ua.kind == K::kZero || ub.kind == K::kZero) return SoftExtended::Zero(negative);
  const SoftExtended::Wide product = SoftExtended::Wide{ua.significand} * ub.significand;
  return SoftExtended::Normalized(negative, ua.exponent + ub.exponent + 1, product, false);
}

constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
  using K = SoftExtended::Kind;
  using Wide = SoftExtended::Wide;
  const SoftExtended::Unpacked ua = SoftExtended::Unpack(a);
  const SoftExtended::Unpacked ub = SoftExtended::Unpack(b);
  if (ua.kind >= K::kNaN || ub.kind >= K::kNaN) return SoftExtended::PropagateNaN(a, ua, b, ub);
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == K::kInfinite) {
    if (ub.kind == K::kInfinite) return SoftExtended::DefaultNaN();
    return SoftExtended::Infinity(negative);
  }
  if (ub.kind == K::kInfinite) return SoftExtended::Zero(negative);
  if (ub.kind == K::kZero) {
    if (ua.kind == K::kZero) return SoftExtended::DefaultNaN();
    return SoftExtended::Infinity(negative);
  }
  if (ua.kind == K::kZero) return SoftExtended::Zero(negative);
  // Two steps of long division give 128 quotient bits, or 129 when the dividend's significand
  // is the larger; the remainder is the sticky bit.
  const Wide dividend = Wide{ua.significand} << 64;
  // (The remainders by multiplication: one library division per step, not two.)
  const Wide q1 = dividend / ub.significand;
  const Wide r1 = dividend - q1 * ub.significand;
  const Wide q2 = (r1 << 64) / ub.significand;
  const bool r2 = (r1 << 64) != q2 * ub.significand;
  const int exponent = ua.exponent - ub.exponent;
  if ((q1 >> 64) != 0) {
    return SoftExtended::RoundPack(negative, exponent, (q1 << 63) | (q2 >> 1), (q2 & 1) != 0 || r2);
  }
  return SoftExtended::RoundPack(negative, exponent - 1, (q1 << 64) | q2, r2);
}

constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  using K = SoftExtended::Kind;
  const SoftExtended::Unpacked ua = SoftExtended::Unpack(a);
  const SoftExtended::Unpacked ub = SoftExtended::Unpack(b);
  if (ua.kind >= K::kNaN || ub.kind >= K::kNaN) return std::partial_ordering::unordered;
  if (ua.kind == K::kZero && ub.kind == K::kZero) return std::partial_ordering::equivalent;
  // Magnitudes: zero, then the finite values by exponent and significand, then the infinity.
  const auto magnitude_order = [](const SoftExtended::Unpacked& x,
                                  const SoftExtended::Unpacked& y) {
    const auto rank = [](K kind) { return kind == K::kZero ? 0 : kind == K::kFinite ? 1 : 2; };
    if (rank(x.kind) != rank(y.kind)) return rank(x.kind) <=> rank(y.kind);
    if (x.kind != K::kFinite) return std::strong_ordering::equal;
    if (x.exponent != y.exponent) return x.exponent <=> y.exponent;
    return x.significand <=> y.significand;
  };
  const bool a_negative = ua.negative && ua.kind != K::kZero;
  const bool b_negative = ub.negative && ub.kind != K::kZero;
  if (a_negative != b_negative) {
    return a_negative ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  return a_negative ? magnitude_order(ub, ua) : magnitude_order(ua, ub);
}

constexpr SoftExtended::operator int64_t() const {
  constexpr int64_t kIndefinite = INT64_MIN;
  const Unpacked u = Unpack(*this);
  if (u.kind == Kind::kZero) return 0;
  if (u.kind != Kind::kFinite) return kIndefinite;
  if (u.exponent < 0) return 0;
  if (u.exponent >= 63) return kIndefinite;  // only -2^63 fits, and it is the indefinite too
  const uint64_t magnitude = u.significand >> (63 - u.exponent);
  return u.negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

constexpr SoftExtended SoftExtended::Floor(SoftExtended x) {
  const Unpacked u = Unpack(x);
  switch (u.kind) {
    case Kind::kZero:
    case Kind::kInfinite:
      return x;
    case Kind::kNaN:
      return Quiet(x);
    case Kind::kUnsupported:
      return DefaultNaN();
    case Kind::kFinite:
      break;
  }
  if (u.exponent < 0) return u.negative ? SoftExtended(-1) : Zero(false);
  if (u.exponent >= 63) return RoundPack(u.negative, u.exponent, Wide{u.significand} << 64, false);
  const uint64_t unit = uint64_t{1} << (63 - u.exponent);
  const uint64_t fraction = u.significand & (unit - 1);
  uint64_t significand = u.significand - fraction;
  int exponent = u.exponent;
  if (fraction != 0 && u.negative) {
    significand += unit;
    if (significand == 0) {  // carried out of the top: the next power of two
      significand = kLeadingBit;
      ++exponent;
    }
  }
  return Make(u.negative, static_cast<uint16_t>(exponent + kBias), significand);
}

}  // namespace talvexor
