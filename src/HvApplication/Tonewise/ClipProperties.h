#pragma once
// The panel's values in a clip: nested under tonewise::kBasicAdjustmentsProperty of the clip's
// property list. Writes tell the list's listeners once the value is in (a PropertyListSignalSuspender
// over the key silences them); the back end's setters raise nothing by themselves.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Clip.h"
#include "hbe/PropertyList.h"
#include "tonewise/TonewiseConstants.h"

namespace app::Tonewise {

/// False, leaving `value` alone, for a null clip or nothing of type T at the path.
template <typename T>
bool GetClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path, T& value)
{
    return clip && clip->GetPropertyList()->GetNestedProperty(tonewise::kBasicAdjustmentsProperty, path, value);
}

/// Stores the value and notifies the change of `path`; false (nothing stored or told) when the
/// back end refuses or the clip is null.
template <typename T>
bool SetClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path, const T& value)
{
    if (!clip)
        return false;
    const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
    if (!list->SetNestedProperty(tonewise::kBasicAdjustmentsProperty, path, value))
        return false;
    list->NotifyPropertyChanged(false, tonewise::kBasicAdjustmentsProperty, {path});
    return true;
}

/// Removes the value and notifies; false when nothing was there.
bool RemoveClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path);

} // namespace app::Tonewise
