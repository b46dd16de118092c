/*
 * Wraps a sequence channel in a reference-counted editor; Create returns a new editor sharing
 * ownership of the channel, and copying an editor copies the pointer, so both refer to the same
 * channel.
 */
#include "Wave/AudioSourceChannelEditor.h"

#include <utility>

#include "hbe/AudioSourceChannel.h"

namespace app {

boost::intrusive_ptr<AudioSourceChannelEditor> AudioSourceChannelEditor::Create(
    boost::intrusive_ptr<hbe::AudioSourceChannel> channel)
{
    return new AudioSourceChannelEditor(std::move(channel));
}

AudioSourceChannelEditor::AudioSourceChannelEditor(boost::intrusive_ptr<hbe::AudioSourceChannel> channel)
    : channel_(std::move(channel))
{
}

AudioSourceChannelEditor::AudioSourceChannelEditor(const AudioSourceChannelEditor& other)
    : RefCountedObject(other), channel_(other.channel_)
{
}

AudioSourceChannelEditor::~AudioSourceChannelEditor() = default;

} // namespace app
