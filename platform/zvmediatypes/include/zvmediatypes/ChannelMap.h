#pragma once
// Which channel feeds each channel of a processor: entry i names the channel that channel i takes
// (-1: silence). An empty map passes every channel straight through. Compared as a value.

#include <cstdint>
#include <vector>

namespace zvmediatypes {

class ChannelMap {
public:
    ChannelMap() = default;
    explicit ChannelMap(std::vector<int32_t> sources) : sources_(std::move(sources)) {}

    const std::vector<int32_t>& GetSources() const { return sources_; }
    /// Empty, or each channel taking itself.
    bool IsIdentity() const
    {
        for (size_t i = 0; i < sources_.size(); ++i)
            if (sources_[i] != int32_t(i))
                return false;
        return true;
    }
    /// The channel that channel `channel` takes: itself past the map's end.
    int32_t GetSource(int32_t channel) const
    {
        return channel >= 0 && size_t(channel) < sources_.size() ? sources_[size_t(channel)] : channel;
    }

    friend bool operator==(const ChannelMap& a, const ChannelMap& b) { return a.sources_ == b.sources_; }
    friend bool operator!=(const ChannelMap& a, const ChannelMap& b) { return !(a == b); }

private:
    std::vector<int32_t> sources_;
};

} // namespace zvmediatypes
