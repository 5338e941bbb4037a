/*
 * Holds, as constants built at compile time, the powers of ten by which a decimal number's digits
 * are scaled in extended precision. A power is split by the octal digits of its exponent into
 * factors from three groups, with separate halves for positive and negative exponents. For
 * exponents from -63 to 63, a second table derived from the first puts the two factors needed side
 * by side, so that the fast scaling finds both with one index.
 */
#include "console/power_of_ten.h"

namespace talvexor {

namespace {

// significand * 2^power, written as binary significands and exponents so that no decimal
// conversion stands between the text and the value.
constexpr ExtendedMagnitude Entry(uint64_t significand, int power) {
  // The stored exponent belongs to the leading bit, which must be set: 10 is 0xA000000000000000 *
  // 2^-60, stored with exponent 3, as 1.25 * 2^3.
  return {significand, power + 63};
}

/// Exactly 1, the entry of the digit 0.
constexpr ExtendedMagnitude kOne = {uint64_t{1} << 63, 0};

// The groups step by 1, 8 and 64 in the exponent: 300 = 4 + 5 * 8 + 4 * 64, so 10^300 is 10^4 *
// 10^40 * 10^256. Entries up to 10^24 are exact; 10^32 and beyond, and the negative powers, are
// rounded to 64 bits.
constexpr PowerOfTenTables kTable = {
    .positive =
        {
            .group0 = {{
                kOne,                            // 1
                Entry(0xA000000000000000, -60),  // 10^1
                Entry(0xC800000000000000, -57),  // 10^2
                Entry(0xFA00000000000000, -54),  // 10^3
                Entry(0x9C40000000000000, -50),  // 10^4
                Entry(0xC350000000000000, -47),  // 10^5
                Entry(0xF424000000000000, -44),  // 10^6
                Entry(0x9896800000000000, -40),  // 10^7
            }},
            .group1 = {{
                kOne,                             // 1
                Entry(0xBEBC200000000000, -37),   // 10^8
                Entry(0x8E1BC9BF04000000, -10),   // 10^16
                Entry(0xD3C21BCECCEDA100, +16),   // 10^24
                Entry(0x9DC5ADA82B70B59E, +43),   // 10^32
                Entry(0xEB194F8E1AE525FD, +69),   // 10^40
                Entry(0xAF298D050E4395D7, +96),   // 10^48
                Entry(0x82818F1281ED44A0, +123),  // 10^56
            }},
            .group2 = {{
                kOne,                              // 1
                Entry(0xC2781F49FFCFA6D5, +149),   // 10^64
                Entry(0x93BA47C980E98CE0, +362),   // 10^128
                Entry(0xE070F78D3927556B, +574),   // 10^192
                Entry(0xAA7EEBFB9DF9DE8E, +787),   // 10^256
                Entry(0x81842F29F2CCE376, +1000),  // 10^320
            }},
        },
    .negative =
        {
            .group0 = {{
                kOne,                            // 1
                Entry(0xCCCCCCCCCCCCCCCD, -67),  // 10^-1
                Entry(0xA3D70A3D70A3D70A, -70),  // 10^-2
                Entry(0x83126E978D4FDF3B, -73),  // 10^-3
                Entry(0xD1B71758E219652C, -77),  // 10^-4
                Entry(0xA7C5AC471B478423, -80),  // 10^-5
                Entry(0x8637BD05AF6C69B6, -83),  // 10^-6
                Entry(0xD6BF94D5E57A42BC, -87),  // 10^-7
            }},
            .group1 = {{
                kOne,                             // 1
                Entry(0xABCC77118461CEFD, -90),   // 10^-8
                Entry(0xE69594BEC44DE15B, -117),  // 10^-16
                Entry(0x9ABE14CD44753B53, -143),  // 10^-24
                Entry(0xCFB11EAD453994BA, -170),  // 10^-32
                Entry(0x8B61313BBABCE2C6, -196),  // 10^-40
                Entry(0xBB127C53B17EC159, -223),  // 10^-48
                Entry(0xFB158592BE068D2F, -250),  // 10^-56
            }},
            .group2 = {{
                kOne,                              // 1
                Entry(0xA87FEA27A539E9A5, -276),   // 10^-64
                Entry(0xDDD0467C64BCE4A1, -489),   // 10^-128
                Entry(0x91FF83775423CC06, -701),   // 10^-192
                Entry(0xC0314325637A193A, -914),   // 10^-256
                Entry(0xFD00B897478238D1, -1127),  // 10^-320
            }},
        },
};

}  // namespace

// The pairs below are computed from kTable because a constant expression cannot read this object,
// which is const but not constexpr.
constinit const PowerOfTenTables PowerOfTenTable = kTable;

// Within 63 of zero the digit for 64s is 0 and its factor 1, so two factors suffice; a larger
// exponent has no entry here.
constinit const std::array<std::array<ExtendedMagnitude, 2>, 127> PowerOfTenMagnitudePairs = [] {
  std::array<std::array<ExtendedMagnitude, 2>, 127> pairs{};
  for (int n = -63; n <= 63; ++n) {
    // Zero takes the negative half, which gives the same pair, since both halves start with kOne.
    const PowerOfTenHalf& half = n > 0 ? kTable.positive : kTable.negative;
    const OctalDigits digits = OctalDigitsOf(n);
    const int index = n + 63;
    // For n = -13 the digits are 5 and 1, so entry 50 holds 10^-5 and 10^-8. The low factor comes
    // first because each product is rounded, and the order can affect the last bit.
    pairs[static_cast<size_t>(index)] = {half.group0[digits.low], half.group1[digits.middle]};
  }
  return pairs;
}();

}  // namespace talvexor
