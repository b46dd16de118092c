#pragma once
// Makes effects by identifier: the built-in effects of the host, and the effects other libraries
// register (the audio components register theirs when they load). Safe on any thread.

#include <functional>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiofilterhost/AudioFilter.h"

namespace zvaudiofilterhost {

class AudioFilterFactory {
public:
    using Maker = std::function<boost::intrusive_ptr<AudioFilter>()>;

    static AudioFilterFactory& GetInstance();

    /// Makes `maker` the maker of the effect `id`. False, changing nothing, for an empty identifier
    /// or maker, or an identifier taken already (a built-in effect's current or former one too).
    bool RegisterAudioFilter(const zvcore::UTF16String& id, Maker maker);

    /// A new instance of the effect with the current or a former identifier `id`; null when no
    /// effect has it or its maker made none.
    boost::intrusive_ptr<AudioFilter> CreateAudioFilter(const zvcore::UTF16String& id) const;

    /// The identifiers registered by other libraries, in ascending order.
    std::vector<zvcore::UTF16String> GetRegisteredIDs() const;

    AudioFilterFactory(const AudioFilterFactory&) = delete;
    AudioFilterFactory& operator=(const AudioFilterFactory&) = delete;

    struct Impl;

private:
    AudioFilterFactory();
    ~AudioFilterFactory();
    std::unique_ptr<Impl> impl_;
};

} // namespace zvaudiofilterhost
