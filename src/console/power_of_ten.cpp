#include "console/power_of_ten.h"

#include <cassert>

namespace talvexor {

// Written as binary significands and exponents so that no decimal conversion stands between
// the text and the value.
const PowerOfTenTables PowerOfTenTable = {
    .positive =
        {
            .group0 = {{
                0xA000000000000000p-60L,  // 10^1
                0xC800000000000000p-57L,  // 10^2
                0xFA00000000000000p-54L,  // 10^3
                0x9C40000000000000p-50L,  // 10^4
                0xC350000000000000p-47L,  // 10^5
                0xF424000000000000p-44L,  // 10^6
                0x9896800000000000p-40L,  // 10^7
            }},
            .group1 = {{
                0xBEBC200000000000p-37L,   // 10^8
                0x8E1BC9BF04000000p-10L,   // 10^16
                0xD3C21BCECCEDA100p+16L,   // 10^24
                0x9DC5ADA82B70B59Ep+43L,   // 10^32
                0xEB194F8E1AE525FDp+69L,   // 10^40
                0xAF298D050E4395D7p+96L,   // 10^48
                0x82818F1281ED44A0p+123L,  // 10^56
            }},
            .group2 = {{
                0xC2781F49FFCFA6D5p+149L,   // 10^64
                0x93BA47C980E98CE0p+362L,   // 10^128
                0xE070F78D3927556Bp+574L,   // 10^192
                0xAA7EEBFB9DF9DE8Ep+787L,   // 10^256
                0x81842F29F2CCE376p+1000L,  // 10^320
            }},
        },
    .negative =
        {
            .group0 = {{
                0xCCCCCCCCCCCCCCCDp-67L,  // 10^-1
                0xA3D70A3D70A3D70Ap-70L,  // 10^-2
                0x83126E978D4FDF3Bp-73L,  // 10^-3
                0xD1B71758E219652Cp-77L,  // 10^-4
                0xA7C5AC471B478423p-80L,  // 10^-5
                0x8637BD05AF6C69B6p-83L,  // 10^-6
                0xD6BF94D5E57A42BCp-87L,  // 10^-7
            }},
            .group1 = {{
                0xABCC77118461CEFDp-90L,   // 10^-8
                0xE69594BEC44DE15Bp-117L,  // 10^-16
                0x9ABE14CD44753B53p-143L,  // 10^-24
                0xCFB11EAD453994BAp-170L,  // 10^-32
                0x8B61313BBABCE2C6p-196L,  // 10^-40
                0xBB127C53B17EC159p-223L,  // 10^-48
                0xFB158592BE068D2Fp-250L,  // 10^-56
            }},
            .group2 = {{
                0xA87FEA27A539E9A5p-276L,   // 10^-64
                0xDDD0467C64BCE4A1p-489L,   // 10^-128
                0x91FF83775423CC06p-701L,   // 10^-192
                0xC0314325637A193Ap-914L,   // 10^-256
                0xFD00B897478238D1p-1127L,  // 10^-320
            }},
        },
};

Extended ScaleByPowerOfTen(Extended x, int n) {
  assert(n >= kMinScaleExponent && n <= kMaxScaleExponent);
  if (n == 0) return x;
  const PowerOfTenHalf& half = n > 0 ? PowerOfTenTable.positive : PowerOfTenTable.negative;
  const unsigned m = n > 0 ? static_cast<unsigned>(n) : static_cast<unsigned>(-n);
  const unsigned a0 = m & 7;
  const unsigned a1 = (m >> 3) & 7;
  const unsigned a2 = m >> 6;
  if (a0 != 0) x *= half.group0[a0 - 1];
  if (a1 != 0) x *= half.group1[a1 - 1];
  if (a2 != 0) x *= half.group2[a2 - 1];
  return x;
}

}  // namespace talvexor
