#pragma once
// What an effect shows of the bus its side chain listens to: the name the user knows it by and
// the channel layout it takes (empty until set).

#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace zvaudiofilterhost {

class BusDescription {
public:
    BusDescription() = default;
    explicit BusDescription(zvcore::UTF16String name) : name_(std::move(name)) {}

    const zvcore::UTF16String& GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }
    const zvmediatypes::AudioChannelLayout& GetLayout() const { return layout_; }
    void SetLayout(const zvmediatypes::AudioChannelLayout& layout) { layout_ = layout; }

    friend bool operator==(const BusDescription&, const BusDescription&) = default;

private:
    zvcore::UTF16String name_;
    zvmediatypes::AudioChannelLayout layout_;
};

} // namespace zvaudiofilterhost
