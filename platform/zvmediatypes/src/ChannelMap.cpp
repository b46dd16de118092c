/*
 * Bounds-checked access to a map's positions: reads outside it give a default and writes there do
 * nothing, so the map never grows here.
 */
#include "zvmediatypes/ChannelMap.h"

#include <cstddef>

namespace zvmediatypes {

using std::size_t;

int32_t ChannelMap::operator[](int32_t index) const { return Contains(index) ? sources_[size_t(index)] : 0; }

void ChannelMap::SetChannel(int32_t index, int32_t channel)
{
    if (Contains(index))
        sources_[size_t(index)] = channel;
}

const AudioChannelLayout& ChannelMap::GetChannelLayout(int32_t index) const
{
    // Static because a reference is returned, which must outlive the call.
    static const AudioChannelLayout empty;
    return Contains(index) ? layouts_[size_t(index)] : empty;
}

void ChannelMap::SetChannelLayout(int32_t index, const AudioChannelLayout& layout)
{
    if (Contains(index))
        layouts_[size_t(index)] = layout;
}

} // namespace zvmediatypes
