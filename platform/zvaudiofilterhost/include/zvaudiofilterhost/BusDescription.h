#pragma once
// What an effect shows of the bus its side chain listens to: the name the user knows it by.

#include "zvcore/UTF16String.h"

namespace zvaudiofilterhost {

class BusDescription {
public:
    BusDescription() = default;
    explicit BusDescription(zvcore::UTF16String name) : name_(std::move(name)) {}

    const zvcore::UTF16String& GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }

    friend bool operator==(const BusDescription&, const BusDescription&) = default;

private:
    zvcore::UTF16String name_;
};

} // namespace zvaudiofilterhost
