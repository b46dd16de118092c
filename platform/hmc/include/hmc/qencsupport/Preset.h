#pragma once
// An encoder preset: what the encoder is to make of a queued file.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hmc::qencsupport {

class Preset : public zvcore::utility::RefCountedObject {
public:
    using Ptr = boost::intrusive_ptr<Preset>;

    Preset(const zvcore::UTF16String& name, int32_t channelCount);

    const zvcore::UTF16String& GetName() const { return name_; }
    /// The channels the preset encodes; the caller matches its tracks against it.
    int32_t GetChannelCount() const { return channelCount_; }

private:
    ~Preset() override = default;

    zvcore::UTF16String name_;
    int32_t channelCount_;
};

} // namespace hmc::qencsupport
