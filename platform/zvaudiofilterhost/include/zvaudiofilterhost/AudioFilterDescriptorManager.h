#pragma once
// The effects the host knows, in a fixed order. So far the built-in effects; the list does not
// change after the first call. Safe on any thread.

#include <vector>

#include "zvaudiofilterhost/AudioFilterDescriptor.h"

namespace zvaudiofilterhost {

class AudioFilterDescriptorManager {
public:
    using const_iterator = std::vector<AudioFilterDescriptor>::const_iterator;

    static AudioFilterDescriptorManager& GetInstance();

    const_iterator InfoBegin() const { return descriptors_.begin(); }
    const_iterator InfoEnd() const { return descriptors_.end(); }

    /// The identifier the effect known as `id` has now: `id` itself for a current identifier, the
    /// new one for a former identifier, empty for an unknown one.
    zvcore::UTF16String GetCurrentID(const zvcore::UTF16String& id) const;
    /// The descriptor whose current or former identifier is `id`; null when none.
    const AudioFilterDescriptor* FindDescriptor(const zvcore::UTF16String& id) const;

    /// The descriptor of the effect `id` among the built-in effects and those registered with the
    /// filter factory; null when the host knows no such effect.
    const AudioFilterDescriptor* GetComponentDescriptorForID(const zvcore::UTF16String& id) const;

    AudioFilterDescriptorManager(const AudioFilterDescriptorManager&) = delete;
    AudioFilterDescriptorManager& operator=(const AudioFilterDescriptorManager&) = delete;

private:
    AudioFilterDescriptorManager();
    std::vector<AudioFilterDescriptor> descriptors_;
};

} // namespace zvaudiofilterhost
