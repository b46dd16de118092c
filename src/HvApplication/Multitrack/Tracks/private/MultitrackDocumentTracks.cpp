// Clip tracks and buses of a session: their names, where a new one goes, inserting and removing
// them as undo entries with the track selection kept sensible, and the neighbours of a track.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <string>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Tracks/private/MultitrackDocumentTrackSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/VideoClipTrack.h"
#include "zvaudiodsp/WhiteNoise.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvundo/Action.h"

namespace app {

// --- shared with the other members that make tracks

void ApplyRandomTrackColor(const boost::intrusive_ptr<hbe::Track>& track)
{
    // Callers can pass a track without testing it first, since the null pointer ends here before
    // any setting is read.
    if (!track)
        return;
    // The starting value doubles as the fallback: a read that delivers nothing leaves it true, so
    // tracks are coloured at random unless the preference says otherwise.
    bool randomize = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsAppearance, kPref_Appearance_RandomizeTrackColor,
                                              randomize, ApplicationSettings::ApplicationSettingsFile);
    // The random factor is scaled to degrees, so 0.25 gives a hue of 90. With the preference off,
    // SetHue is not called and the track keeps the hue it was created with.
    if (randomize)
        track->SetHue(dsp::WhiteNoise::fRandom() * 360.0);
}

hbe::AudioFormat GetAudioFormatWithDefaultLayout(const hbe::AudioFormat& format)
{
    // Work happens on a copy, so whatever else the format holds besides its layout passes through
    // unchanged. A 4-channel format reaches the default case and comes back as it was.
    hbe::AudioFormat result = format;
    switch (format.GetChannelCount()) {
    case 1:
        result.SetChannelLayout(zvmediatypes::CreateMonoChannelLayout());
        break;
    case 2:
        result.SetChannelLayout(zvmediatypes::CreateStereoChannelLayout());
        break;
    case 6:
        result.SetChannelLayout(zvmediatypes::CreateBroadcast51ChannelLayout());
        break;
    default:
        // 5.1 for another count would name channels that are not there.
        break;
    }
    return result;
}

namespace {

// The range covers the whole group, buses included, so a clip track cannot take a name that a bus
// already has. Names are compared by plain equality.
bool IsTrackNameTaken(const hbe::AudioTrackGroup& group, const zvcore::UTF16String& name)
{
    return std::any_of(group.TrackBegin(), group.TrackEnd(),
                       [&name](const boost::intrusive_ptr<hbe::Track>& track) { return track->GetName() == name; });
}

// Puts the value where the localized pattern has @0, so "Track @0" with 3 becomes "Track 3". A
// translation may place the number elsewhere in the text.
zvcore::UTF16String Filled(const char* key, const zvcore::UTF16String& value)
{
    const zvcore::UTF16String none;
    return zvcore::utility::ReplaceInString(GetLocString(key), value, none, none, none, none, none, none, none, none,
                                            none);
}

} // namespace

// --- names

zvcore::UTF16String MultitrackDocument::GetNewClipTrackName()
{
    // Calling this has a side effect: the counter moves on even if the caller never inserts a
    // track under the name. Without a group there is nothing to compare with, and the first
    // candidate is returned.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    zvcore::UTF16String name;
    do {
        // The counter holds the last number tried, so it goes up before use. With 2 stored and a
        // "Track 3" already in the group, the loop tries 3, then returns "Track 4" and leaves 4
        // stored.
        ++mNextClipTrackNumber;
        name = Filled("$$$/app/MultitrackDocument/Track=Track @0",
                      zvcore::UTF8to16(std::to_string(mNextClipTrackNumber)));
    } while (group && IsTrackNameTaken(*group, name));
    return name;
}

zvcore::UTF16String MultitrackDocument::GetNewBusTrackName()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    // Each round tries every letter once, from where the last name left off; a group holds fewer
    // tracks than there are names of one more letter, so a round finds one soon.
    for (size_t letters = 1;; ++letters) {
        // After 26 tries the counter is back at the letter the round began with. Starting at 2,
        // the round runs C to Z, then A and B; if all are taken, the next one starts with "Bus
        // CC", the same letter doubled.
        for (int tried = 0; tried < 26; ++tried) {
            // The counter rests at 26 after a Z and wraps only here, on the next try. The check
            // also keeps the char16_t sum below within A to Z, whatever value was stored.
            if (mNextBusTrackNumber > 25 || mNextBusTrackNumber < 0)
                mNextBusTrackNumber = 0;
            const zvcore::UTF16String label(letters, char16_t(u'A' + mNextBusTrackNumber));
            ++mNextBusTrackNumber;
            const zvcore::UTF16String name = Filled("$$$/app/MultitrackDocument/Bus=Bus @0", label);
            if (!group || !IsTrackNameTaken(*group, name))
                return name;
        }
    }
}

// --- inserting and removing

void MultitrackDocument::InsertAudioClipTrack(int index, const std::vector<zvmediatypes::AudioChannelDescription>& layout)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence || !mAsset)
        return;
    // The asset supplies the format and only the channel layout comes from the caller, so a new
    // track matches the session in everything else.
    hbe::AudioFormat format;
    mAsset->GetAudioFormat(format);
    format.SetChannelLayout(layout);
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = hbe::AudioClipTrack::Create(format, GetNewClipTrackName());
    // The session's first clip track keeps the default colour.
    if (GetFirstAudioClipTrack())
        ApplyRandomTrackColor(track);
    track->SetHeight(GetDefaultTrackHeight());
    track->SetAutomationVisibilityState(GetDefaultTrackAutomationVisibility());
    const ActionPtr action = MultitrackSequenceEditor::Create(sequence)->CreateInsertAudioClipTrackAction(track, index);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!action || !undoer)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // The restorer takes the document's state as it is built, so it must exist before PostAction
    // changes the session. Undo can then return to the selection that was there before the
    // insertion.
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    // Selecting a track that was never added would leave the selection pointing outside the session.
    if (!undoer->PostAction(action))
        return;
    // Reached only once the action has been posted, when the track has its place in the session.
    mTrackSelectionManager->SelectItem(track, true);
    // Made after the selection, so that redo brings back the new track selected.
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

// Runs the same sequence as InsertAudioClipTrack, without the random colour, and hands the bus
// back so that the caller can route to it. Null means there was no sequence or asset.
boost::intrusive_ptr<hbe::BusTrack>
MultitrackDocument::InsertBusTrack(int index, const std::vector<zvmediatypes::AudioChannelDescription>& layout)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence || !mAsset)
        return nullptr;
    hbe::AudioFormat format;
    mAsset->GetAudioFormat(format);
    format.SetChannelLayout(layout);
    const boost::intrusive_ptr<hbe::BusTrack> bus = hbe::BusTrack::Create(format, GetNewBusTrackName());
    bus->SetHeight(GetDefaultTrackHeight());
    bus->SetAutomationVisibilityState(GetDefaultTrackAutomationVisibility());
    const ActionPtr action = MultitrackSequenceEditor::Create(sequence)->CreateInsertBusTrackAction(bus, index);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // From here on the bus exists, so it is returned even where no entry could be made or posted.
    // A non-null result therefore tells that the bus was created, not that it is in the session.
    if (!action || !undoer)
        return bus;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    if (!undoer->PostAction(action))
        return bus;
    mTrackSelectionManager->SelectItem(bus, true);
    // As with clip tracks, this follows SelectItem so that the state kept for redo includes the
    // selected bus.
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
    return bus;
}

void MultitrackDocument::RemoveAudioClipTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // RemoveAudioClipTrackAction removes by the index the track reports. A track of another
    // session could report an index that is valid here too, and without the Contains test a
    // different track would go.
    if (!sequence || !track || !sequence->GetAudioTrackGroup()->Contains(track.get()))
        return;
    ExecuteRemoveTrackAction(track, MultitrackSequenceEditor::Create(sequence)->CreateRemoveAudioClipTrackAction(track));
}

void MultitrackDocument::RemoveBusTrack(const boost::intrusive_ptr<hbe::BusTrack>& bus)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // The master is a bus too, but a session never goes without it.
    if (!sequence || !bus || !sequence->GetAudioTrackGroup()->Contains(bus.get()) ||
        bus == sequence->GetAudioTrackGroup()->GetMasterTrack())
        return;
    ExecuteRemoveTrackAction(bus, MultitrackSequenceEditor::Create(sequence)->CreateRemoveBusTrackAction(bus));
}

void MultitrackDocument::RemoveSelectedTracks()
{
    // The vector is a copy that holds its own references, so `last` stays valid while the removal
    // and DeselectAll below change the manager's selection.
    const std::vector<TrackPtr> selection = mTrackSelectionManager->GetSelection();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (selection.empty() || !sequence)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    // The last entry of the selection decides both what is removed and where the selection goes
    // afterwards.
    const TrackPtr& last = selection.back();
    // The previous setting is remembered, not assumed to be on, so a caller that had already
    // silenced the manager finds it still silent afterwards.
    const bool notifying = mTrackSelectionManager->AreNotificationsEnabled();
    mTrackSelectionManager->SetNotificationsEnabled(false);
    // Stays 0 when a video track is removed or when nothing is, which makes the first track of the
    // audio group the candidate for the new selection.
    int remembered = 0;
    if (auto* video = dynamic_cast<hbe::VideoClipTrack*>(last.get())) {
        RemoveVideoReferenceTrack(video);
    } else if (auto* clipTrack = dynamic_cast<hbe::AudioClipTrack*>(last.get())) {
        // Read before the removal, because the position is needed afterwards and the track has
        // left the group by then.
        remembered = clipTrack->GetIndex();
        RemoveAudioClipTrack(clipTrack);
    } else if (auto* bus = dynamic_cast<hbe::BusTrack*>(last.get()); bus && bus != group->GetMasterTrack().get()) {
        remembered = bus->GetIndex();
        RemoveBusTrack(bus);
    }
    // The master and the metronome stay.
    mTrackSelectionManager->DeselectAll();
    mTrackSelectionManager->SetNotificationsEnabled(notifying);
    // The track that followed has moved up into the freed index: with 2 removed from 0 to 4, the
    // old 3 is now at 2. If nothing visible is there, the track before, at 1, is tried, and after
    // that the choice is left to EnsureTrackSelected.
    TrackPtr next = group->GetTrackAtIndex(remembered);
    if (!next || !next->GetVisible())
        next = group->GetTrackAtIndex(remembered - 1);
    if (next && next->GetVisible())
        mTrackSelectionManager->ReplaceSelection({next}, true);
    else
        EnsureTrackSelected();
}

// Takes out the video reference track and the audio clip tracks. Buses, the master among them, are
// not collected and stay.
void MultitrackDocument::RemoveAllTracks()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    if (const boost::intrusive_ptr<hbe::VideoClipTrack> video = sequence->GetVideoTrackGroup()->GetVideoClipTrack(0))
        RemoveVideoReferenceTrack(video);
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    // Collected first: each removal changes the indexes.
    std::vector<boost::intrusive_ptr<hbe::AudioClipTrack>> clipTracks;
    const int count = group->GetNumTracks();
    for (int i = 0; i < count; ++i)
        if (auto* track = dynamic_cast<hbe::AudioClipTrack*>(group->GetTrackAtIndex(i).get()))
            clipTracks.emplace_back(track);
    // The vector owns a reference to each track, so none can disappear while the others are being
    // removed.
    for (const boost::intrusive_ptr<hbe::AudioClipTrack>& track : clipTracks)
        RemoveAudioClipTrack(track);
}

// --- placing and finding

int MultitrackDocument::GetTrackInsertionPosition() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    // Here -1 means there is no group to insert into, so callers have to tell it apart from a
    // position.
    if (!group)
        return -1;
    // The master's index is the upper limit for a new track: inserting there pushes the master
    // down and keeps it behind the others. Without a master, the track count serves as the end of
    // the list.
    const int master = group->GetMasterTrack() ? group->GetMasterTrack()->GetIndex() : group->GetNumTracks();
    const std::vector<TrackPtr> selection = mTrackSelectionManager->GetSelection();
    if (selection.empty())
        return master;
    const TrackPtr& last = selection.back();
    // A video track is not part of the audio group, so its index would mean nothing here; the new
    // track goes to the top of the audio tracks.
    if (dynamic_cast<const hbe::VideoClipTrack*>(last.get()))
        return 0;
    if (last == group->GetMasterTrack())
        return master;
    // The step down is made in visible indexes, so hidden tracks right below the selected one are
    // passed over. With tracks 0 to 2, 1 hidden and the master at 3, selecting 0 gives visible
    // index 1, which is real index 2.
    const int below = group->VisibleIndexToRealIndex(group->RealIndexToVisibleIndex(last->GetIndex()) + 1);
    return std::min(below, master);
}

boost::intrusive_ptr<hbe::AudioClipTrack> MultitrackDocument::GetNextAudioClipTrack(const TrackPtr& track) const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!track || !sequence)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    if (track == group->GetMasterTrack())
        return nullptr;
    // This test has to precede the Contains check below, which would turn a video track away
    // because it lives in another group.
    if (dynamic_cast<const hbe::VideoClipTrack*>(track.get()))
        return GetFirstAudioClipTrack();
    // A track of another session has an index too, but not in this group.
    if (track->GetIndex() < 0 || !group->Contains(track.get()))
        return nullptr;
    const int visibleCount = group->GetNumVisibleTracks();
    // Buses and hidden tracks are skipped. In a visible order of clip track, bus, clip track,
    // master, asking from the first one returns the third; asking from the third finds nothing and
    // gives null.
    for (int visible = group->RealIndexToVisibleIndex(track->GetIndex()) + 1; visible < visibleCount; ++visible)
        if (auto* clipTrack = dynamic_cast<hbe::AudioClipTrack*>(group->GetTrackAtVisibleIndex(visible).get()))
            return clipTrack;
    return nullptr;
}

boost::intrusive_ptr<hbe::AudioClipTrack> MultitrackDocument::GetLastAudioClipTrack() const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    if (!group || group->AudioClipTrackBegin() == group->AudioClipTrackEnd())
        return nullptr;
    // Stepping back from the end is valid only because the empty range was ruled out above.
    return *(group->AudioClipTrackEnd() - 1);
}

boost::intrusive_ptr<hbe::AudioTrack> MultitrackDocument::GetSelectedTrack() const
{
    // With several tracks selected there is no single answer, so the result is null, just as with
    // none.
    if (mTrackSelectionManager->GetSelectionCount() != 1)
        return nullptr;
    TrackPtr selected;
    mTrackSelectionManager->GetFirstSelected(selected);
    // A selected item that is not an audio track fails the cast and also gives null.
    return dynamic_cast<hbe::AudioTrack*>(selected.get());
}

int MultitrackDocument::GetTrackMaxZOrder(const TrackPtr& track) const
{
    // Zero is the floor of the result: a null track, one that holds no clips and one whose highest
    // clip is at 0 all return it. Clips at 3, 7 and 5 give 7.
    int largest = 0;
    if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get()))
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
            largest = std::max(largest, int((*clip)->GetZOrder()));
    return largest;
}

} // namespace app
