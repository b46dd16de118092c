#pragma once
// Conversions the script classes share.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/Guid.h"

namespace hbe {
class Clip;
}

namespace hsc::dom::utility {

/// A sample count or position as the number handed to scripts.
double ConvertInt64ToDouble(int64_t value);
/// The clip's identifier (hbe::Clip::GetUID); the null Guid for no clip.
zvcore::utility::Guid GetAudioClipID(const boost::intrusive_ptr<hbe::Clip>& clip);

} // namespace hsc::dom::utility
