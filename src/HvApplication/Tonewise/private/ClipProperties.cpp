#include "Tonewise/ClipProperties.h"

namespace app::Tonewise {

bool RemoveClipProperty(const boost::intrusive_ptr<hbe::Clip>& clip, const std::string& path)
{
    if (!clip)
        return false;
    const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
    if (!list->RemoveNestedProperty(tonewise::kBasicAdjustmentsProperty, path))
        return false;
    list->NotifyPropertyChanged(false, tonewise::kBasicAdjustmentsProperty, {path});
    return true;
}

} // namespace app::Tonewise
