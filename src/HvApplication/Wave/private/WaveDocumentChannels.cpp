// The channels of a waveform document an edit applies to: the selection flags, what a context
// allows, mutes that follow the selection, the playing stream's recording channels, and the
// context's channel side.
#include <algorithm>
#include <string>
#include <utility>

#include "Asset/WaveAsset.h"
#include "Document/ContextInfo.h"
#include "Localization/LocString.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvmediatypes/AudioChannelLabels.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

// Keeps one flag per channel in impl_->selectedChannels and weighs it against the context's
// channel list on each query, so a stored flag alone does not tell whether an edit reaches a
// channel. InitSelectedChannels sizes the flags to the sequence before they are read by index. The
// changers refuse while the player records; otherwise they write flags and channel mutes, rebuild
// the preview, pass the result to the playback stream and fire selectedChannelsChanged, in that
// order. Setting or clearing a context changes mutes but not flags.
bool Lists(const ContextInfo& context, size_t channel)
{
    return std::find(context.channels.begin(), context.channels.end(), channel) != context.channels.end();
}

// A context that lists channels leaves the others out.
bool LeavesOut(const ContextInfo* context, size_t channel)
{
    // No context, or one with an empty list, leaves nothing out. With the list {0}, channel 1 is
    // left out and channel 0 is not.
    return context && !context->channels.empty() && !Lists(*context, channel);
}

// Selections stay as they are while the player records into the document or is about to.
bool IsRecordingThrough(const boost::intrusive_ptr<zvplayer::Player>& player)
{
    return player && (player->IsRecording() || player->IsRecordPending());
}

} // namespace

// --- counts and names

int WaveDocument::GetChannelCount() const
{
    // The argument false asks for the document's own audio, true for its effect preview. Without
    // an asset or a sequence the count is 0.
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    return sequence ? sequence->GetChannelCount() : 0;
}

// Replaces what the vector held. Without a sequence it yields one name although GetChannelCount
// gives 0, so the two sizes need not agree.
void WaveDocument::GetChannelNames(std::vector<zvcore::UTF16String>& names)
{
    names.clear();
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence) {
        names.push_back(GetLocString("$$$/app/WaveDocument/Left=Left"));
        return;
    }
    for (int i = 0; i < sequence->GetChannelCount(); ++i) {
        const boost::intrusive_ptr<hbe::AudioSourceChannel> channel = sequence->GetAudioSourceChannel(i);
        const zvmediatypes::AudioChannelLabel label =
            channel ? channel->GetChannelLabel() : zvmediatypes::kAudioChannel_Unknown;
        // A missing channel counts as unlabelled. Such channels are numbered from 1, so index 2
        // gets the prefix followed by 3.
        if (label != zvmediatypes::kAudioChannel_Unknown)
            names.push_back(zvmediatypes::AudioChannelLabelDescription(label, false));
        else
            names.push_back(GetLocString("$$$/hvi/ChannelPrefix=Channel ") + zvcore::AsciiToUTF16(std::to_string(i + 1)));
    }
}

// --- the flags

int WaveDocument::InitSelectedChannels() const
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    const int count = sequence ? sequence->GetChannelCount() : 0;
    // The flags are left as they were when there is no audio; the 0 keeps callers' loops from
    // indexing them.
    if (count < 1)
        return 0;
    std::vector<bool>& flags = impl_->selectedChannels;
    // Resizing keeps the flags of channels that remain: {true, false} grown to three becomes
    // {true, false, true}, and shrinking drops flags from the end.
    if (flags.size() != size_t(count)) {
        // A channel the file gained is selected.
        flags.resize(size_t(count), true);
        // This leads back here through GetSelectedChannels. The flags must already have their new
        // size, or the two would call each other without end.
        UpdatePlaybackStreamWithSelectedChannels();
    }
    return count;
}

// Without strict, only a context with restrictToChannels set can refuse a channel, which is what
// the changers ask. With strict, any non-empty list counts, which is what the queries ask. For a
// list {0} without the restriction, channel 1 may be chosen, yet does not count as selected until
// it is listed.
bool WaveDocument::CanSelectChannel(size_t channel, bool strict) const
{
    const boost::intrusive_ptr<ContextInfo> context = GetContextInfo();
    if (!context || !(context->restrictToChannels || strict))
        return true;
    return !LeavesOut(context.get(), channel);
}

bool WaveDocument::IsChannelSelected(int channel) const
{
    const int count = InitSelectedChannels();
    // Must come before the casts to size_t, since a negative index would turn into a huge one.
    if (channel < 0 || channel >= count)
        return false;
    return impl_->selectedChannels[size_t(channel)] && CanSelectChannel(size_t(channel), true);
}

bool WaveDocument::IsAnyChannelSelected() const
{
    const int count = InitSelectedChannels();
    const boost::intrusive_ptr<ContextInfo> context = GetContextInfo();
    for (int i = 0; i < count; ++i)
        if (impl_->selectedChannels[size_t(i)] && !LeavesOut(context.get(), size_t(i)))
            return true;
    return false;
}

// Not the opposite of IsAnyChannelSelected: flags {true, false} make both true, and a document
// without channels makes both false.
bool WaveDocument::IsAnyChannelDisabled() const
{
    const int count = InitSelectedChannels();
    const boost::intrusive_ptr<ContextInfo> context = GetContextInfo();
    for (int i = 0; i < count; ++i)
        if (!impl_->selectedChannels[size_t(i)] || LeavesOut(context.get(), size_t(i)))
            return true;
    return false;
}

std::vector<bool> WaveDocument::GetSelectedChannels() const
{
    // Without a sequence there is no channel count to fit the flags to, so they come back as
    // stored, without the context applied.
    if (!impl_->waveAsset || !impl_->waveAsset->GetAudioSourceSequence(false))
        return impl_->selectedChannels;
    InitSelectedChannels();
    // The context is applied to a copy. The stored flags keep the user's choice for the time after
    // the context is gone.
    std::vector<bool> selected = impl_->selectedChannels;
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i] && !CanSelectChannel(i, true))
            selected[i] = false;
    return selected;
}

int WaveDocument::GetSelectedChannels(std::vector<bool>& channels) const
{
    channels = GetSelectedChannels();
    // The number of channels, not of selected ones: {true, false} returns 2.
    return int(channels.size());
}

// --- changes

bool WaveDocument::SelectAllChannels(bool select)
{
    if (IsRecordingThrough(GetPlayer()))
        return false;
    const int count = InitSelectedChannels();
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence || count < 1)
        return false;
    bool changedAny = false;
    for (int i = 0; i < count; ++i) {
        // A channel the context forbids keeps both its flag and its mute.
        if (!CanSelectChannel(size_t(i), false))
            continue;
        impl_->selectedChannels[size_t(i)] = select;
        sequence->GetAudioSourceChannel(i)->SetMute(!select);
        // The channel joins a non-empty list when it is cleared as well as when it is selected.
        UpdateContextChannels(size_t(i));
        changedAny = true;
    }
    // Once every flag is set: a preview built over a half-changed selection would be stale.
    if (changedAny)
        RebuildPreviewForSelection();
    // Stream and listeners are told, and true is returned, even if the context refused each
    // channel.
    UpdatePlaybackStreamWithSelectedChannels();
    impl_->selectedChannelsChanged();
    return true;
}

bool WaveDocument::SelectChannel(int channel, bool select)
{
    if (IsRecordingThrough(GetPlayer()))
        return false;
    // A negative channel becomes a huge number here, but it is only compared with the list. The
    // range check below turns it away before anything is indexed.
    if (!CanSelectChannel(size_t(channel), false))
        return false;
    const int count = InitSelectedChannels();
    if (channel < 0 || channel >= count)
        return false;
    // The channel joins the context's list first: what the user sees selected is what counts
    // once it is listed.
    UpdateContextChannels(size_t(channel));
    if (IsChannelSelected(channel) == select)
        return false;
    impl_->selectedChannels[size_t(channel)] = select;
    // Asset and sequence need no null test: the range check passed, so InitSelectedChannels
    // returned at least 1, which it does only when both exist.
    impl_->waveAsset->GetAudioSourceSequence(false)->GetAudioSourceChannel(channel)->SetMute(!select);
    RebuildPreviewForSelection();
    UpdatePlaybackStreamWithSelectedChannels();
    impl_->selectedChannelsChanged();
    return true;
}

// Replaces all flags at once, whatever the length of the vector. Unlike SelectChannel it does not
// extend the context's list, so a flag set for an unlisted channel is stored but the queries do
// not count it.
void WaveDocument::SetSelectedChannels(const std::vector<bool>& channels)
{
    if (IsRecordingThrough(GetPlayer()))
        return;
    std::vector<bool> flags(channels.size());
    for (size_t i = 0; i < channels.size(); ++i)
        flags[i] = channels[i] && CanSelectChannel(i, false);
    impl_->selectedChannels = std::move(flags);
    if (const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr) {
        // Only channels that have both a flag and a place in the sequence get a mute written. Two
        // flags on a six-channel file touch channels 0 and 1. The inner max keeps a negative count
        // from becoming a huge size_t.
        const size_t count = std::min(size_t(std::max(sequence->GetChannelCount(), 0)), impl_->selectedChannels.size());
        for (size_t i = 0; i < count; ++i)
            sequence->GetAudioSourceChannel(int(i))->SetMute(!impl_->selectedChannels[i]);
        if (count > 0)
            RebuildPreviewForSelection();
    }
    UpdatePlaybackStreamWithSelectedChannels();
    impl_->selectedChannelsChanged();
}

void WaveDocument::RebuildPreviewForSelection()
{
    // Without a preview sequence there is nothing to rebuild, and none is created just because the
    // selection changed.
    if (impl_->waveAsset && impl_->waveAsset->GetAudioSourceSequence(true))
        CreatePreviewSequence(nullptr);
}

void WaveDocument::UpdatePlaybackStreamWithSelectedChannels() const
{
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    if (!player || IsRecordingThrough(player) || !impl_->waveAsset)
        return;
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player->GetMasterPlaybackStream();
    // A null master stream, or one of another type, gives null here and is left alone.
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(master.get());
    if (!stream)
        return;
    // Only a stream of the document's own audio, or of its effect preview.
    const SequencePtr played = stream->GetAudioSourceSequence();
    if (played != impl_->waveAsset->GetAudioSourceSequence(false) && played != impl_->waveAsset->GetAudioSourceSequence(true))
        return;
    // Passes the flags with the context applied, so a flagged channel that the context leaves out
    // is not enabled for recording.
    stream->SetEnabledChannelsForRecording(GetSelectedChannels());
}

// --- channel groups

void WaveDocument::GetSelectedChannelGroup(ChannelGroup& group) const
{
    // Adds to what the group already holds and leaves it untouched without audio, whereas
    // GetChannelGroupForAllChannels clears it first.
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence || sequence->GetChannelCount() == 0)
        return;
    for (auto& entry : sequence->GetAudioSourceChannelGroup(GetSelectedChannels()))
        group.insert(std::move(entry));
}

void WaveDocument::GetChannelGroupForAllChannels(ChannelGroup& group) const
{
    group.clear();
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence || sequence->GetChannelCount() == 0)
        return;
    // One true per channel, so neither the selection nor the context has a say.
    group = sequence->GetAudioSourceChannelGroup(std::vector<bool>(size_t(sequence->GetChannelCount()), true));
}

// --- the context's channels

void WaveDocument::SetContextInfo(boost::intrusive_ptr<ContextInfo> info)
{
    Document::SetContextInfo(info);
    // Only a context the base took (it refuses one that leads back to this document).
    if (!info || GetContextInfo() != info || info->channels.empty())
        return;
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return;
    for (int i = 0; i < GetChannelCount(); ++i) {
        const boost::intrusive_ptr<hbe::AudioSourceChannel> channel = sequence->GetAudioSourceChannel(i);
        // Only mutes follow the context. With flags {true, true} and the list {0}, channel 0 stays
        // audible and channel 1 is muted, while its flag remains true.
        if (Lists(*info, size_t(i)))
            channel->SetMute(!IsChannelSelected(i));
        else
            channel->SetMute(true);
    }
}

void WaveDocument::ClearContextInfo()
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    // Has to run before the base drops the context, because the context's list tells which
    // channels were left out.
    if (GetContextInfo() && sequence) {
        for (int i = 0; i < GetChannelCount(); ++i) {
            const boost::intrusive_ptr<ContextInfo> context = GetContextInfo();
            // Listed channels keep the mute their selection gave them.
            if (LeavesOut(context.get(), size_t(i)))
                sequence->GetAudioSourceChannel(i)->SetMute(false);
        }
    }
    Document::ClearContextInfo();
}

// The membership test keeps a channel from being listed twice. The context is held by shared
// pointer, so other holders of the same object see the added channel too.
void WaveDocument::UpdateContextChannels(size_t channel)
{
    const boost::intrusive_ptr<ContextInfo> context = GetContextInfo();
    // An empty list restricts nothing, and stays so.
    if (context && !context->channels.empty() && !Lists(*context, channel))
        context->channels.push_back(channel);
}

} // namespace app
