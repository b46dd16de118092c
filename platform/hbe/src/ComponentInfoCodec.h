#pragma once
// The keyframe information a clip keeps, in its property list (so it is saved and copied with the
// clip's other settings): under the key "ComponentKeyframeInfos", entry i at "<i>/Component" (the
// GUID's text), "<i>/Parameter" and "<i>/Keyframes" (14 bytes per keyframe, little-endian: the
// value as a 32-bit float, the time as a signed 64-bit integer, the two flags a byte each).

#include <vector>

#include "hbe/ComponentKeyframeInfo.h"

namespace hbe {
class PropertyList;
}

namespace hbe::detail {

/// The entries in order; reading stops at the first damaged or missing one, which is dropped with
/// everything after it (a count past what is there, a length that is not a whole number of
/// keyframes, a text that is no GUID).
std::vector<ComponentKeyframeInfo> ReadComponentInfos(const PropertyList& list);
/// Replaces what the list held; an empty list of entries removes the key.
void WriteComponentInfos(PropertyList& list, const std::vector<ComponentKeyframeInfo>& infos);

} // namespace hbe::detail
