#pragma once
// The editor of one channel of a sequence. It holds the channel and offers no edits of its own.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioSourceChannel;
}

namespace app {

class AudioSourceChannelEditor : public zvcore::utility::RefCountedObject {
public:
    static boost::intrusive_ptr<AudioSourceChannelEditor> Create(boost::intrusive_ptr<hbe::AudioSourceChannel> channel);
    explicit AudioSourceChannelEditor(boost::intrusive_ptr<hbe::AudioSourceChannel> channel);
    /// Shares the other editor's channel.
    AudioSourceChannelEditor(const AudioSourceChannelEditor& other);
    AudioSourceChannelEditor& operator=(const AudioSourceChannelEditor&) = delete;
    ~AudioSourceChannelEditor() override;

private:
    const boost::intrusive_ptr<hbe::AudioSourceChannel> channel_;
};

} // namespace app
