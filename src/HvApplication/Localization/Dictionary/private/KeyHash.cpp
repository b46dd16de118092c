#include "Localization/Dictionary/private/KeyHash.h"

namespace dorvix_private {

uint32_t HashKeyBytes(const uint8_t* bytes, uint32_t length, uint32_t modulus)
{
    if (length == 0 || modulus == 0)
        return 0;
    uint32_t step = length / 5;
    if (step == 0)
        step = 1;
    uint32_t h = 0;
    for (uint32_t i = 0; i < length; i += step)
        h = (h * 32 + bytes[i]) % modulus;
    return h;
}

} // namespace dorvix_private
