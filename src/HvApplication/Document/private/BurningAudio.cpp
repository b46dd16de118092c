/*
 * Counts starts against ends instead of keeping a flag, so overlapping burns read as burning until
 * the last has ended.
 */
#include "Document/BurningAudio.h"

#include <cstdint>

namespace app::DocumentUtils {

namespace {
int32_t burningCount = 0;
}

void StartBurningAudio() { ++burningCount; }

void EndBurningAudio() { --burningCount; }

bool IsBurningAudio() { return burningCount > 0; }

} // namespace app::DocumentUtils
