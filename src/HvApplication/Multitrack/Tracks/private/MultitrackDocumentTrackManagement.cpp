// The tracks a new session starts with, the first and target clip tracks, what a new track takes
// from the selected one, tracks appended for inserted media, duplicating, colouring and removing a
// track, keeping a track selected and the session growing when clips pass its end.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <string>

#include "Wave/AudioChannelGroup.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Tracks/private/MultitrackDocumentTrackSupport.h"
#include "Multitrack/Tracks/private/SessionDurationAction.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "zvundo/MultiAction.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"
#include "Wave/WaveDocument.h"
#include "Asset/WaveAsset.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvundo/Action.h"

namespace app {

namespace {

/// base + " N" for the first N from 1 to 1001 that no track of the group is named (code units
/// compared exactly); " 1001" when all are taken.
zvcore::UTF16String UniqueDuplicateName(const hbe::AudioTrackGroup& group, const zvcore::UTF16String& base)
{
    constexpr int kLast = 1001;
    for (int n = 1; n <= kLast; ++n) {
        // The number is added to the whole base, even if that ends in one: "Voice" gives "Voice
        // 1", or "Voice 2" when the first is taken, while "Voice 1" gives "Voice 1 1".
        const zvcore::UTF16String candidate = base + u" " + zvcore::UTF8to16(std::to_string(n));
        if (std::none_of(group.TrackBegin(), group.TrackEnd(),
                         [&candidate](const boost::intrusive_ptr<hbe::Track>& track) { return track->GetName() == candidate; }))
            return candidate;
    }
    // Reached only when every candidate is taken; a name that occurs twice is accepted here rather
    // than failing the duplication.
    return base + u" " + zvcore::UTF8to16(std::to_string(kLast));
}

} // namespace

// Gives the session six clip tracks at indexes 1 to 6. It needs the undoer, the sequence and the
// asset, and adds nothing if one of them is missing.
void MultitrackDocument::AddDefaultTracks()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!GetUndoer() || !sequence || !mAsset)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    for (int i = 0; i < 6; ++i) {
        hbe::AudioFormat format;
        mAsset->GetAudioFormat(format);
        // Default tracks have at most two channels: a six-channel session gets stereo tracks,
        // while a mono session keeps mono ones.
        if (format.GetChannelCount() > 2)
            format.SetChannelLayout(zvmediatypes::CreateStereoChannelLayout());
        const boost::intrusive_ptr<hbe::AudioClipTrack> track = hbe::AudioClipTrack::Create(format, GetNewClipTrackName());
        // The first track keeps the colour it was created with; AppendClipTrack follows the same
        // rule.
        if (i > 0)
            ApplyRandomTrackColor(track);
        // Performed outside the history: a new session starts with nothing to undo.
        if (const ActionPtr action = editor->CreateInsertAudioClipTrackAction(track, i + 1))
            action->Redo();
    }
}

// A new track takes the height of the selected audio track, so it matches what the user is looking
// at; with none selected it gets the general default.
int MultitrackDocument::GetDefaultTrackHeight() const
{
    const boost::intrusive_ptr<hbe::AudioTrack> selected = GetSelectedTrack();
    return selected ? selected->GetHeight() : hbe::Track::GetDefaultTrackHeight();
}

// With no audio track selected, automation starts hidden.
bool MultitrackDocument::GetDefaultTrackAutomationVisibility() const
{
    const boost::intrusive_ptr<hbe::AudioTrack> selected = GetSelectedTrack();
    return selected && selected->GetAutomationVisibilityState();
}

boost::intrusive_ptr<hbe::AudioClipTrack> MultitrackDocument::GetFirstAudioClipTrack() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    // The range must be checked before its first element is read, because a group may hold no clip
    // tracks.
    if (!group || group->AudioClipTrackBegin() == group->AudioClipTrackEnd())
        return nullptr;
    return *group->AudioClipTrackBegin();
}

// A clip track is its own target; for anything else the search goes on to the next clip track. A
// null track fails the cast and takes that second way too. The raw pointer can be returned as a
// counted one because the count lives in the object.
boost::intrusive_ptr<hbe::AudioClipTrack> MultitrackDocument::FindTargetAudioClipTrack(const TrackPtr& track) const
{
    if (auto* clipTrack = dynamic_cast<hbe::AudioClipTrack*>(track.get()))
        return clipTrack;
    return GetNextAudioClipTrack(track);
}

// The list is emptied first, so without a sequence the caller gets an empty list and not its old
// content. At most one video track is added, and it comes before the audio tracks.
void MultitrackDocument::GetClipTracks(std::vector<TrackPtr>& tracks, bool includeVideo) const
{
    tracks.clear();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    if (includeVideo && sequence->GetVideoTrackGroup())
        if (const boost::intrusive_ptr<hbe::VideoClipTrack> video = sequence->GetVideoTrackGroup()->GetVideoClipTrack(0))
            tracks.push_back(video);
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        tracks.push_back(*track);
}

// --- tracks appended for inserted media

namespace {

/// The format a track for inserted audio takes: the session's rate, never more channels than the
/// session (then its layout), and the standard layout of its channel count.
hbe::AudioFormat AppendedTrackFormat(hbe::AudioFormat format, const hbe::MultitrackSequence& sequence)
{
    format.SetSampleRate(sequence.GetSampleRate());
    // Media wider than the session is narrowed to it: six channels in a stereo session make a
    // stereo track, while mono media keeps its single channel.
    if (format.GetChannelCount() > sequence.GetAudioFormat().GetChannelCount())
        format.SetChannelLayout(sequence.GetAudioFormat().GetChannelLayout());
    return GetAudioFormatWithDefaultLayout(format);
}

} // namespace

// Creates and dresses the track but posts nothing: the append is left in items as an action,
// paired with the source document, for the caller to carry out with the rest of the insertion.
// Without a sequence it returns null and leaves items alone.
boost::intrusive_ptr<hbe::AudioClipTrack> MultitrackDocument::AppendClipTrack(const hbe::AudioFormat& source,
                                                                              const DocumentPtr& document,
                                                                              std::vector<ActionItem>& items)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioClipTrack> track =
        hbe::AudioClipTrack::Create(AppendedTrackFormat(source, *sequence), GetNewClipTrackName());
    // A random colour is given only when the session already has a clip track, so the first one
    // keeps the colour it was created with.
    if (GetFirstAudioClipTrack())
        ApplyRandomTrackColor(track);
    // Height and automation visibility are copied from the selected track, before the action is
    // made.
    track->SetHeight(GetDefaultTrackHeight());
    track->SetAutomationVisibilityState(GetDefaultTrackAutomationVisibility());
    if (const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence))
        items.push_back({editor->CreateAppendAudioClipTrackAction(track), document});
    return track;
}

// A missing document, or one without a wave asset, gives null and adds no action.
boost::intrusive_ptr<hbe::AudioClipTrack> MultitrackDocument::AppendClipTrackForWaveDoc(const WaveDocumentPtr& document,
                                                                                         std::vector<ActionItem>& items)
{
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    if (!asset)
        return nullptr;
    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    return AppendClipTrack(format, document, items);
}

boost::intrusive_ptr<hbe::AudioClipTrack>
MultitrackDocument::AppendClipTrackForAudioChannelGroup(const boost::intrusive_ptr<const AudioChannelGroup>& group,
                                                        std::vector<ActionItem>& items)
{
    if (!group)
        return nullptr;
    // The track is sized by the group's own format, not by GetAudioFormatOriginal, so a group cut
    // down to two channels asks for a stereo track and not for one as wide as its source.
    return AppendClipTrack(group->GetAudioFormat(), group->GetDocument(), items);
}

// --- duplicating and colouring

void MultitrackDocument::DuplicateSelectedTrack()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!sequence || !undoer || mTrackSelectionManager->GetSelectionCount() == 0)
        return;
    // Only the last track of the selection is duplicated, however many are selected.
    const TrackPtr selected = mTrackSelectionManager->GetSelection().back();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    // A track of another session has an index too, but not in this group.
    if (!editor || !group->Contains(selected.get()))
        return;
    // Stays null for the master track and for kinds other than clip and bus tracks, and then
    // nothing is posted.
    ActionPtr action;
    if (auto* clipTrack = dynamic_cast<hbe::AudioClipTrack*>(selected.get())) {
        const boost::intrusive_ptr<hbe::AudioClipTrack> clone = clipTrack->Clone();
        // The clone is named before its action is made, against the names in the group as it
        // stands, and goes directly after the original: index 3 puts it at 4.
        clone->SetName(UniqueDuplicateName(*group, clone->GetName()));
        action = editor->CreateDuplicateAudioClipTrackAction(clone, clipTrack->GetIndex() + 1);
    } else if (auto* bus = dynamic_cast<hbe::BusTrack*>(selected.get()); bus && bus != group->GetMasterTrack().get()) {
        const boost::intrusive_ptr<hbe::BusTrack> clone = bus->Clone();
        clone->SetName(UniqueDuplicateName(*group, clone->GetName()));
        action = editor->CreateDuplicateBusTrackAction(clone, bus->GetIndex() + 1);
    }
    if (action)
        undoer->PostAction(action);
}

// Unlike the random colour of a new track, a hue the user picks is posted to the history. If the
// editor makes no action, nothing is posted.
void MultitrackDocument::ChangeTrackHue(const TrackPtr& track, double hue)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!track || !sequence || !undoer)
        return;
    if (const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence))
        if (const ActionPtr action = editor->CreateSetTrackHueAction(track, hue))
            undoer->PostAction(action);
}

// --- the session's length

bool MultitrackDocument::CheckSessionDuration(const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence,
                                              const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves)
{
    if (!sequence)
        return false;
    // Only the latest new end counts: moves ending at 400 and 900 ask for room up to 900. Null
    // moves are skipped, and a list without moves asks for 0.
    int64_t end = 0;
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves)
        if (move)
            end = std::max(end, move->newEndTime);
    return GrowSessionDuration(*sequence, end);
}

// --- removing

void MultitrackDocument::ExecuteRemoveTrackAction(const TrackPtr& track, ActionPtr action)
{
    if (!track || !action)
        return;
    // The track's selected clips are noted while it is still in the session, since they are
    // deselected only after the removal has been posted.
    ClipList selectedClips;
    if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get()))
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
            if (mClipSelectionManager->IsSelected(*clip))
                selectedClips.push_back(*clip);
    // The track's clips leave their groups in the same entry.
    if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get())) {
        // All clips of the track are gathered, not only the selected ones, because any of them may
        // belong to a group.
        ClipList trackClips;
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
            trackClips.push_back(*clip);
        std::vector<ActionPtr> groupActions;
        std::vector<GroupPtr> dissolved;
        GatherRemoveClipsFromGroupsActions(trackClips, groupActions, dissolved);
        if (!groupActions.empty()) {
            // The wrapper takes over the text and type of the removal, so the history entry reads
            // the same with or without groups. The removal goes in first and the group changes
            // follow it.
            const boost::intrusive_ptr<zvundo::MultiAction> multi(
                new PlaybackSafeMultiAction(action->GetActionString()));
            multi->SetActionType(action->GetActionType());
            multi->AddAction(action);
            for (const ActionPtr& groupAction : groupActions)
                multi->AddAction(groupAction);
            // From here on the name stands for the whole entry, so the restorers below are
            // attached to the action that is posted and not to the removal inside it.
            action = multi;
        }
    }
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // Set before posting and before the selection changes. Its counterpart is made only after
    // EnsureTrackSelected has settled the selection, so each restorer belongs to its own side of
    // the edit; moving either one would mix the two states.
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(action);
    mClipSelectionManager->DeselectItems(selectedClips);
    // The track selection has to be emptied first, because EnsureTrackSelected does nothing while
    // something is still selected.
    mTrackSelectionManager->DeselectAll();
    EnsureTrackSelected();
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

// Leaves an existing selection alone and otherwise selects the topmost visible track. With no
// visible track the selection stays empty.
void MultitrackDocument::EnsureTrackSelected()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence || mTrackSelectionManager->GetSelectionCount() != 0)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    // The index counts visible tracks only, so a hidden track, such as that of a metronome
    // switched off, is not picked.
    if (group && group->GetNumVisibleTracks() > 0)
        mTrackSelectionManager->SelectItem(group->GetTrackAtVisibleIndex(0), true);
}

} // namespace app
