// The number syntax of line input and the field parser that turns a typed line into singles.
// Pure functions of the text: no console, no allocation for the usual field counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace talvexor {

/// Why a number or a line was refused.
enum class ScanFault : uint8_t {
  kNone,
  /// Not the form of the line: a byte that is not a comma where one is due, bytes after the
  /// last field, or a line that ends before the last field. No error number goes with it.
  kSyntax,
  /// Too large for double precision, or (for a field) for single precision: error 6.
  kOverflow,
  /// A "%" or "&" suffix after a number that it does not fit: error 13.
  kTypeMismatch,
};

/// The error number that a fault reports ahead of "Redo from start", or 0 when it has none.
uint16_t FaultError(ScanFault fault);

/// Which integer range holds a number: only numbers with a digit and, when decimal, with no
/// point and no exponent letter are integer numbers at all.
enum class IntegerRange : uint8_t {
  kNotInteger,
  /// -32768 to 32767.
  kInt16,
  /// -2147483648 to 2147483647, outside the 16-bit range.
  kInt32,
  /// An integer number outside both ranges.
  kWider,
};

/// The outcome of one ScanNumber call.
struct ScanResult {
  /// The number in double precision; +0 for a decimal mantissa without a significant digit.
  double value = 0;
  /// The position just after the number, its type suffix included when it has one. (32 bits:
  /// the whole result then travels in two registers.)
  size_t stop = 0;
  IntegerRange integer = IntegerRange::kNotInteger;
  /// kNone, kOverflow or kTypeMismatch; on a fault `value` is 0 and `stop` is where the
  /// scan stood when it found the fault.
  ScanFault fault = ScanFault::kNone;
};

/// Reads one number of the line-input syntax at `position` (leading blanks skipped): a
/// decimal number with blanks passed over inside it, or a radix number after "&", and then
/// an optional type suffix ! # % or &. A byte that cannot continue the number ends it and is
/// left where it is; a number may be empty (the value +0). Faults: kOverflow for a decimal
/// number too large for double precision and for a radix number whose digits give 2^32 or
/// more (it has neither a 16-bit nor a 32-bit reading); kTypeMismatch for a suffix that does
/// not fit the number.
ScanResult ScanNumber(std::string_view line, size_t position);

/// Splits the line into destinations.size() comma-separated fields and converts each one to
/// single precision. On success the values are stored into the variables, in order and all
/// together, and kNone is returned; on a fault no variable is written. Parsing stops at the
/// first fault.
ScanFault ParseFields(std::string_view line, std::span<float* const> destinations);

}  // namespace talvexor
