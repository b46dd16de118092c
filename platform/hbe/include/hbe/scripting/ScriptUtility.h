#pragma once
// Conversions the script classes share.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class Clip;
}

namespace hsc::dom::utility {

/// A sample count or position as the number handed to scripts.
double ConvertInt64ToDouble(int64_t value);
/// The clip's identifier (hbe::Clip::GetUID); the null Guid for no clip.
zvcore::utility::Guid GetAudioClipID(const boost::intrusive_ptr<hbe::Clip>& clip);

/// The display name of the effect the host knows as `id` (a built-in effect or one registered with
/// the filter factory); empty for an identifier it does not know.
zvcore::UTF16String GetComponentName(const zvcore::UTF16String& id);
/// The identifier of the effect with that display name (exact), the built-in effects first, then
/// those registered with the filter factory; empty for a name no effect has.
zvcore::UTF16String GetComponentID(const zvcore::UTF16String& name);

} // namespace hsc::dom::utility
