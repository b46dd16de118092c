#pragma once
// Which channel feeds each channel of a processor: entry i names the channel that channel i takes
// (-1: silence). An empty map passes every channel straight through. Compared as a value.
// A device's map reads the same way (position i takes device channel i), and each position may
// carry the channel layout it stands for.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zvmediatypes/AudioChannelLayout.h"

namespace zvmediatypes {

class ChannelMap {
public:
    ChannelMap() = default;
    explicit ChannelMap(std::vector<int32_t> sources) : sources_(std::move(sources)), layouts_(sources_.size()) {}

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

    /// The channels that take some channel (entries other than -1).
    int32_t GetNumberOfAssignments() const
    {
        int32_t n = 0;
        for (int32_t source : sources_)
            n += source >= 0 ? 1 : 0;
        return n;
    }

    // --- positions with their layouts (device maps)
    int32_t GetNumberOfChannels() const { return static_cast<int32_t>(sources_.size()); }
    /// The channel of a position; 0 outside the map.
    int32_t operator[](int32_t index) const;
    /// Positions outside the map are ignored.
    void SetChannel(int32_t index, int32_t channel);
    /// The layout of a position; empty outside the map.
    const AudioChannelLayout& GetChannelLayout(int32_t index) const;
    void SetChannelLayout(int32_t index, const AudioChannelLayout& layout);
    /// The channels of every position, in order (the sources).
    const std::vector<int32_t>& GetChannels() const { return sources_; }

    friend bool operator==(const ChannelMap& a, const ChannelMap& b)
    {
        return a.sources_ == b.sources_ && a.layouts_ == b.layouts_;
    }
    friend bool operator!=(const ChannelMap& a, const ChannelMap& b) { return !(a == b); }

private:
    bool Contains(int32_t index) const { return index >= 0 && index < GetNumberOfChannels(); }

    std::vector<int32_t> sources_;
    /// One per source; empty layouts unless set.
    std::vector<AudioChannelLayout> layouts_;
};

} // namespace zvmediatypes
