#include "hbe/ClipContainer.h"

#include <algorithm>

namespace hbe {

ClipContainer::ClipContainer() = default;
ClipContainer::~ClipContainer() = default;

bool ClipContainer::AddClip(const boost::intrusive_ptr<Clip>& clip)
{
    if (!clip || FindClip(clip))
        return false;
    clips_.push_back(clip);
    return true;
}

bool ClipContainer::RemoveClip(const boost::intrusive_ptr<Clip>& clip)
{
    auto it = std::find(clips_.begin(), clips_.end(), clip);
    if (it == clips_.end())
        return false;
    clips_.erase(it);
    return true;
}

bool ClipContainer::FindClip(const boost::intrusive_ptr<Clip>& clip) const
{
    return clip && std::find(clips_.begin(), clips_.end(), clip) != clips_.end();
}

} // namespace hbe
