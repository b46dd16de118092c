// Where the audio of a session's tracks comes from and goes to: hardware inputs and output ports,
// the track a track feeds, sends, the device a session was saved with while it is absent, and the
// cut of multichannel groups into pieces that fit consecutive tracks.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>

#include "Wave/AudioChannelGroup.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app {

// Routing stays out of the history, so each change marks the session changed itself: closing
// must not lose it without asking.

void MultitrackDocument::AssignAudioTrackInput(const boost::intrusive_ptr<hbe::AudioTrack>& track, int input)
{
    if (!track)
        return;
    track->SetInputPortID(input);
    track->SetNullPortID(-1, true);
    ClearNullDevice();
    SetDocumentExplicitlyDirty();
}

void MultitrackDocument::AssignAudioTrackOutput(const boost::intrusive_ptr<hbe::AudioTrack>& track, int output)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!track || !sequence)
        return;
    // A refused route leaves the routing as the back end keeps it.
    sequence->AssignAudioOutput(track, output, true, true);
    SetDocumentExplicitlyDirty();
}

void MultitrackDocument::AssignAudioTrackOutputPort(const boost::intrusive_ptr<hbe::AudioTrack>& track, int port)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!track || !sequence)
        return;
    sequence->AssignAudioOutputPort(track, port, true);
    track->SetNullPortID(-1, false);
    // Also when the port was refused: the user chose the live device.
    ClearNullDevice();
    SetDocumentExplicitlyDirty();
}

void MultitrackDocument::AssignAudioSend(const boost::intrusive_ptr<hbe::AudioTrack>& track, int sendIndex,
                                         int destinationID, int sideChainSlot)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!track || !sequence)
        return;
    sequence->AssignAudioSend(track, sendIndex, destinationID, sideChainSlot);
    SetDocumentExplicitlyDirty();
}

void MultitrackDocument::ClearNullDevice() { mNullDeviceInfo = NullDeviceInfo(); }

namespace {

using ChannelGroupPtr = boost::intrusive_ptr<AudioChannelGroup>;
using ChannelList = AudioChannelGroup::ChannelList;

/// 2 when the first two of `remaining` are a stereo pair in the group's full layout, else 1.
size_t PairOrMono(const AudioChannelGroup& group, const ChannelList& remaining)
{
    const zvmediatypes::AudioChannelLayout& layout = group.GetAudioFormatOriginal().GetChannelLayout();
    if (remaining.size() >= 2 && remaining[0] < layout.size() && remaining[1] < layout.size() &&
        zvmediatypes::IsStereoPair(layout[remaining[0]], layout[remaining[1]]))
        return 2;
    return 1;
}

/// Appends a clone of the group over the first `count` remaining channels and drops them.
void TakePiece(const AudioChannelGroup& group, ChannelList& remaining, size_t count, std::vector<ChannelGroupPtr>& result)
{
    count = std::min(count, remaining.size());
    const ChannelList piece(remaining.begin(), remaining.begin() + std::ptrdiff_t(count));
    remaining.erase(remaining.begin(), remaining.begin() + std::ptrdiff_t(count));
    result.push_back(group.Clone(piece));
}

} // namespace

void MultitrackDocument::CreateAudioChannelGroupsForTracks(std::vector<ChannelGroupPtr>& groups,
                                                           const boost::intrusive_ptr<hbe::AudioClipTrack>& startTrack,
                                                           bool restart, bool keepWhole, bool useTrackChannelCount,
                                                           bool dropLeftover) const
{
    if (!startTrack && dropLeftover)
        return;
    std::vector<ChannelGroupPtr> result;
    boost::intrusive_ptr<hbe::AudioClipTrack> current = startTrack;
    for (const ChannelGroupPtr& group : groups) {
        if (!group)
            continue;
        if (keepWhole) {
            result.push_back(group);
            continue;
        }
        if (restart)
            current = startTrack;
        ChannelList remaining = group->GetChannels();
        while (!remaining.empty() && current) {
            size_t size = useTrackChannelCount ? size_t(current->GetAudioFormat().GetChannelCount())
                                               : PairOrMono(*group, remaining);
            // A track without channels still takes one, so the cut always moves on.
            size = std::max<size_t>(size, 1);
            TakePiece(*group, remaining, size, result);
            current = GetNextAudioClipTrack(current);
        }
        // What found no track becomes pairs and monos for tracks the insertion appends.
        while (!remaining.empty() && !dropLeftover)
            TakePiece(*group, remaining, PairOrMono(*group, remaining), result);
    }
    groups = std::move(result);
}

} // namespace app
