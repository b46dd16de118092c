// MultitrackDocument: open documents, marked ranges of documents and channel groups become clips:
// each clip's time (sequential or stacked, at the time selection or the broadcast-wave time) and
// track (past occupied tracks when asked, new tracks when none is left), one conformed copy per
// source, the new clips' fades and crossfades with the old ones, a video on the reference track,
// all posted as one "Add Clip" or "Add Clips" entry.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <map>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Constants/TypeIdentifiers.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Insertion/private/InsertionMath.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "Wave/AudioChannelGroup.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/Marker.h"
#include "hbe/MultitrackSequence.h"
#include "zvplayer/Player.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using WavePtr = boost::intrusive_ptr<WaveDocument>;
using ClipTrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
using ChannelGroupPtr = boost::intrusive_ptr<AudioChannelGroup>;

// Gives null both for a null document and for one that is not a WaveDocument, so a caller that has
// not tested the type must test the result.
WavePtr AsWave(const boost::intrusive_ptr<Document>& document)
{
    return WavePtr(dynamic_cast<WaveDocument*>(document.get()));
}

/// "@0 - @1": the file's name and the range's.
zvcore::UTF16String RangeClipName(const zvcore::UTF16String& file, const zvcore::UTF16String& range)
{
    // ReplaceInString takes ten replacements and the pattern uses two, so the other eight get this
    // empty string. With the default pattern, "Take" and "Verse" give "Take - Verse"; the pattern
    // is localized, so the order may differ by language.
    const zvcore::UTF16String none;
    return zvcore::utility::ReplaceInString(GetLocString("$$$/app/MultitrackDocument/ClipRangeName=@0 - @1"), file,
                                            range, none, none, none, none, none, none, none, none);
}

} // namespace

// --- documents and marked ranges

void MultitrackDocument::InsertDocuments(const DocumentList& documents, int64_t time, const TrackPtr& track,
                                         bool sequential, int64_t start, int64_t length, bool fromSelection,
                                         bool atTimeReference)
{
    // For callers that do not need the new clips: the list is filled by the overload below and
    // dropped.
    ClipList clips;
    InsertDocuments(documents, clips, time, track, sequential, start, length, fromSelection, atTimeReference);
}

// Turns each insertable document into an entry and hands them all to InsertClips. Every entry gets
// the same start and length, and its name stays empty, which makes the clip take the file's
// display name alone.
void MultitrackDocument::InsertDocuments(const DocumentList& documents, ClipList& clips, int64_t time,
                                         const TrackPtr& track, bool sequential, int64_t start, int64_t length,
                                         bool fromSelection, bool atTimeReference)
{
    DocumentList insertable;
    GetInsertableDocuments(documents, insertable);
    std::vector<DocumentAndRange> entries;
    for (const boost::intrusive_ptr<Document>& document : insertable) {
        DocumentAndRange entry;
        entry.document = document;
        entry.rangeStart = start;
        entry.rangeLength = length;
        entries.push_back(entry);
    }
    InsertClips(entries, clips, time, track, sequential, fromSelection, atTimeReference);
}

// One entry is made per marker, so a document listed with three markers gives three entries that
// share one conformed copy. The false at the end of the InsertClips call means marked ranges are
// not placed at a broadcast-wave time.
void MultitrackDocument::InsertMarkeredRanges(const MarkedRanges& ranges, int64_t time, const TrackPtr& track,
                                              bool sequential, bool fromSelection)
{
    std::vector<DocumentAndRange> entries;
    for (const auto& [document, marker] : ranges) {
        if (!marker)
            continue;
        DocumentAndRange entry;
        entry.document = document;
        entry.rangeStart = marker->GetStart();
        entry.rangeLength = marker->GetLength();
        // A name that is not empty makes InsertClips build the "file - range" clip name; an
        // unnamed marker falls back to the file's name.
        entry.name = marker->GetName();
        entries.push_back(entry);
    }
    ClipList clips;
    InsertClips(entries, clips, time, track, sequential, fromSelection, false);
}

// --- channel groups

void MultitrackDocument::InsertAudioChannelGroups(const ChannelGroupList& groups, int64_t time, const TrackPtr& track,
                                                  bool sequential, bool keepWhole, int64_t start, int64_t length,
                                                  bool fromSelection, bool atTimeReference,
                                                  bool followTrackChannelCounts)
{
    ClipList clips;
    InsertAudioChannelGroups(groups, clips, time, track, sequential, keepWhole, start, length, fromSelection,
                             atTimeReference, followTrackChannelCounts);
}

void MultitrackDocument::InsertAudioChannelGroups(const ChannelGroupList& groups, ClipList& clips, int64_t time,
                                                  const TrackPtr& track, bool sequential, bool keepWhole,
                                                  int64_t start, int64_t length, bool fromSelection,
                                                  bool atTimeReference, bool followTrackChannelCounts)
{
    // Serves only to lay out the channels below. The insertion pass looks up its own target again
    // from the same track argument.
    const ClipTrackPtr target = FindTargetAudioClipTrack(track);
    if (groups.empty())
        return;
    // The layout step works on the list it is given, so it gets a copy and the caller's groups
    // stay as they were.
    ChannelGroupList laid = groups;
    CreateAudioChannelGroupsForTracks(laid, target, sequential, keepWhole, followTrackChannelCounts, false);
    InsertClips(laid, clips, start, length, time, track, sequential, keepWhole, fromSelection, atTimeReference);
}

// --- the driver

struct MultitrackDocument::InsertionPass {
    // State of one insertion, filled in order: BeginInsertionPass sets undoer, editor, overlap and
    // target, PlaceInsertedEntry adds conformed copies, MakeInsertedClip adds items, moves and
    // created clips, and PostInsertionPass turns it all into one history entry.
    boost::intrusive_ptr<MultiUndoer> undoer;
    boost::intrusive_ptr<MultitrackSequenceEditor> editor;
    // True only for an insertion at the selection with the preference on. Clips then go past
    // occupied tracks, and no old clips are gathered as crossfade partners.
    bool overlap = false;
    // Null means that no existing track is left to use; the InsertClips methods then append a new
    // one before making the next clip.
    ClipTrackPtr target;
    // Maps a source document to the document used in its place, so that several ranges or channel
    // groups of one file share a single copy.
    std::map<WavePtr, WavePtr> conformed;
    // Each item pairs an action with the document it needs; either may be null, and
    // PostInsertionPass tests them separately.
    ActionItemList items;
    ClipMoveList moves;
    TrackClipMoves existing;
    ClipList created;
    bool videoInserted = false;
    bool wasPlaying = false;
};

// Returns false, with nothing changed in the document, when there is no undoer, sequence or
// editor; callers must then leave without posting. The track is taken by value because the
// selection may replace it here.
bool MultitrackDocument::BeginInsertionPass(InsertionPass& pass, TrackPtr track, bool fromSelection)
{
    pass.undoer = GetUndoer();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    pass.editor = pass.undoer && sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    if (!pass.editor)
        return false;
    // A track given by the caller wins over the selected ones; without one, the last track of the
    // selection is used. Outside this branch the preference is not read and overlap stays false.
    if (fromSelection) {
        if (!track) {
            const std::vector<TrackPtr> selected = mTrackSelectionManager->GetSelection();
            if (!selected.empty())
                track = selected.back();
        }
        ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack,
                                                  kPref_Multitrack_CreateNewTrackIfCauseOverlap, pass.overlap,
                                                  ApplicationSettings::ApplicationSettingsFile);
    }
    pass.target = FindTargetAudioClipTrack(track);
    return true;
}

// Settles document, time and range of one entry before a track is chosen. On true, the entry has a
// wave asset, a positive length, a start of at least zero and an end that fits in 64 bits;
// MakeInsertedClip relies on this.
bool MultitrackDocument::PlaceInsertedEntry(InsertionPass& pass, DocumentAndRange& entry, int64_t requested,
                                            bool fromSelection, bool atTimeReference)
{
    const WavePtr wave = AsWave(entry.document);
    if (!wave)
        return false;
    // Stays null for a source not met before in this pass. A copy already known is handed to
    // GetInfoForInsertedDoc, so a second range of the same file can reuse it.
    WavePtr used;
    const auto known = pass.conformed.find(wave);
    if (known != pass.conformed.end())
        used = known->second;
    int64_t start = requested;
    GetInfoForInsertedDoc(wave, used, start, entry.rangeStart, entry.rangeLength, fromSelection, atTimeReference);
    // Only a new or replaced copy is recorded; reusing the known one changes neither the map nor
    // the flag.
    if (used && (known == pass.conformed.end() || known->second != used)) {
        pass.conformed[wave] = used;
        mNotifyChangedOnClipChange = true;
    }
    if (used)
        entry.document = used;
    entry.insertTime = start;
    // A document without audio keeps the to-the-end length: it makes no clip and the running
    // time stays (its end would not fit in 64 bits anyway).
    const boost::intrusive_ptr<WaveAsset> asset = AsWave(entry.document)->GetWaveAsset();
    // The order of the tests matters: the subtraction runs only once start is known to be zero or
    // more, so it cannot overflow. With start at INT64_MAX - 10, a length of 10 passes and 11 is
    // refused.
    return asset && entry.rangeLength > 0 && start >= 0 && entry.rangeLength <= INT64_MAX - start;
}

// Needs a target track in the pass and an entry accepted by PlaceInsertedEntry. It prepares the
// add action and the fade record without posting anything, and returns null, leaving the pass as
// it was, when the source or the clip cannot be had.
MultitrackDocument::ClipPtr MultitrackDocument::MakeInsertedClip(InsertionPass& pass, const DocumentAndRange& entry,
                                                                 const zvcore::UTF16String& name)
{
    const WavePtr wave = AsWave(entry.document);
    const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!source)
        return nullptr;
    // The clip keeps the source's format except for the rate, which must be the session's: a 44100
    // Hz source in a 48000 Hz session gets a 48000 Hz clip format.
    hbe::AudioFormat format = source->GetAudioFormat();
    if (format.GetSampleRate() != GetAudioSampleRate())
        format.SetSampleRate(GetAudioSampleRate());
    // PlaceInsertedEntry has already refused sums above INT64_MAX. An entry at 48000 with length
    // 96000 ends at 144000.
    const int64_t end = entry.insertTime + entry.rangeLength;
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip;
    // A channel group limits the clip to the channels it lists; without one, CreateClip gets no
    // channel list.
    if (entry.channelGroup) {
        const AudioChannelGroup::ChannelList& channels = entry.channelGroup->GetChannels();
        clip = hbe::AudioSourceSequenceClip::CreateClip(entry.insertTime, end, entry.rangeStart, format, source,
                                                        std::vector<int64_t>(channels.begin(), channels.end()));
    } else {
        clip = hbe::AudioSourceSequenceClip::CreateClip(entry.insertTime, end, entry.rangeStart, format, source);
    }
    if (!clip)
        return nullptr;
    clip->SetName(name);
    clip->SetHue(-1.0);
    // One above the track's top clip, so the new clip lies over those it overlaps: a top order of
    // 4 gives 5.
    clip->SetZOrder(pass.target->GetTopClipZOrder() + 1);
    pass.items.push_back({pass.editor->CreateAddAudioSourceSequenceClipsAction({{clip, pass.target}}), entry.document});
    // The clip comes from no track, hence the null old track; the new track is set by hand so that
    // the fade update can tell where the clip arrives.
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, nullptr));
    move->newTrack = pass.target;
    pass.moves.push_back(move);
    pass.created.push_back(clip);
    return clip;
}

// Runs once, after every clip has its track and time, because the fades depend on the final
// neighbours. Both InsertClips methods end here, even if a track could not be appended halfway, so
// the clips made up to then are still posted.
void MultitrackDocument::PostInsertionPass(InsertionPass& pass)
{
    // The old clips the new ones may crossfade with, once their places are known; none where
    // they were put past occupied tracks.
    if (!pass.overlap)
        BeginClipAdd(pass.moves, pass.existing);
    UpdateFades(pass.moves, pass.existing);
    // Nothing to add means no history entry, and the clip selection stays as it is.
    if (pass.items.empty())
        return;
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    // Playback is interrupted only if a video was inserted while playing; audio clips alone leave
    // the player running.
    const bool restart = pass.videoInserted && pass.wasPlaying && player;
    if (restart)
        player->StopForRestart(true);
    // The title follows the number of items, not of audio clips, so one audio clip and a video
    // together read "Add Clips".
    const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(GetLocString(
        pass.items.size() == 1 ? "$$$/app/MultitrackDocument/AddClip=Add Clip" : "$$$/app/MultitrackDocument/AddClips=Add Clips")));
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // The two restorers bracket the change: this one is created before anything is posted, the
    // other after the post and the new selection. Moving either across PostAction would make both
    // stand on the same side of it.
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    for (const ActionItem& item : pass.items) {
        if (item.action)
            multi->AddAction(item.action);
        if (item.document)
            AddReferencedDocument(item.document);
    }
    // The fade actions are appended after the add actions, since a clip must be on its track
    // before its fades and crossfade partners are set.
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : pass.moves) {
        const boost::intrusive_ptr<hbe::AudioClip> clip(dynamic_cast<hbe::AudioClip*>(move->clip.get()));
        const boost::intrusive_ptr<AudioClipEditor> editor = clip ? AudioClipEditor::Create(clip) : nullptr;
        if (!editor)
            continue;
        multi->AddAction(editor->CreateSetFadeInAction(move->oldFadeIn, move->newFadeIn, move->oldHeadCrossfadeClip,
                                                       move->newHeadCrossfadeClip, false));
        multi->AddAction(editor->CreateSetFadeOutAction(move->oldFadeOut, move->newFadeOut, move->oldTailCrossfadeClip,
                                                        move->newTailCrossfadeClip, false));
    }
    multi->SetActionType(kHistoryActionType_AddAudioClips);
    pass.undoer->PostAction(multi);
    // Holds only the new audio clips; inserting just a video passes an empty list.
    mClipSelectionManager->ReplaceSelection(pass.created, true);
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
    if (restart)
        player->Restart();
}

// Works in two phases: first every entry gets its time and document, then tracks are chosen and
// clips made. Sequential insertion past occupied tracks needs this split, as one track must be
// free for all the ranges together.
void MultitrackDocument::InsertClips(std::vector<DocumentAndRange>& entries, ClipList& clips, int64_t time,
                                     const TrackPtr& track, bool sequential, bool fromSelection, bool atTimeReference)
{
    InsertionPass pass;
    if (!BeginInsertionPass(pass, track, fromSelection))
        return;
    // Where the next sequential clip starts. From time 1000, lengths 500 and 300 give starts at
    // 1000 and 1500 and leave 1800 here; stacked clips all ask for 1000.
    int64_t running = time;
    std::vector<DocumentAndRange> work;
    for (DocumentAndRange& entry : entries) {
        if (!entry.document)
            continue;
        const zvcore::utility::Guid& type = entry.document->GetType();
        if (type == kWaveDocumentID) {
            const int64_t requested = sequential ? running : time;
            // A copy is placed, so the caller's entries keep their original documents and ranges.
            DocumentAndRange placed = entry;
            if (!PlaceInsertedEntry(pass, placed, requested, fromSelection, atTimeReference))
                continue;
            work.push_back(placed);
            // A time moved by the selection or the time reference leaves the running time alone.
            if (placed.insertTime == requested)
                running = placed.insertTime + placed.rangeLength;
        } else if (type == kVideoDocumentID) {
            // A video goes to the given time whatever the running time is, and does not advance
            // it. It needs no audio track, so it is not added to the work list.
            if (const ActionPtr action = CreateInsertVideoAction(entry.document, time)) {
                pass.items.push_back({action, entry.document});
                pass.videoInserted = true;
                pass.wasPlaying = IsPlaying();
            }
        }
    }
    // Moves on until one track is free for every range. If none is, the target ends up null and
    // the first clip below appends a track for all of them.
    if (pass.overlap && sequential) {
        const auto fits = [&work](const ClipTrackPtr& candidate) {
            return std::all_of(work.begin(), work.end(), [&candidate](const DocumentAndRange& entry) {
                return candidate->HasEmptyRange(entry.insertTime, entry.rangeLength);
            });
        };
        while (pass.target && !fits(pass.target))
            pass.target = GetNextAudioClipTrack(pass.target);
    }
    for (DocumentAndRange& entry : work) {
        // Stacked clips look for a free track one by one, each starting from the track after the
        // previous clip's.
        if (!sequential && pass.overlap)
            while (pass.target && !pass.target->HasEmptyRange(entry.insertTime, entry.rangeLength))
                pass.target = GetNextAudioClipTrack(pass.target);
        // When no track can be appended the loop ends, but the clips already made still go to
        // PostInsertionPass.
        if (!pass.target && !(pass.target = AppendClipTrackForWaveDoc(AsWave(entry.document), pass.items)))
            break;
        const WavePtr wave = AsWave(entry.document);
        const zvcore::UTF16String display = wave->GetWaveAsset()->GetDisplayName(false);
        if (const ClipPtr clip = MakeInsertedClip(pass, entry, entry.name.empty() ? display : RangeClipName(display, entry.name)))
            clips.push_back(clip);
        // Stacked clips take one track each: three clips starting on the second of three tracks
        // use the second, the third and a new one. Sequential clips stay on the target.
        if (!sequential)
            pass.target = GetNextAudioClipTrack(pass.target);
    }
    PostInsertionPass(pass);
}

// The same two phases as for documents, but the unit is a row of groups. Times are settled row by
// row, and the target moves to the next track after each row.
void MultitrackDocument::InsertClips(const ChannelGroupList& groups, ClipList& clips, int64_t start, int64_t length,
                                     int64_t time, const TrackPtr& track, bool sequential, bool /*keepWhole*/,
                                     bool fromSelection, bool atTimeReference)
{
    InsertionPass pass;
    if (!BeginInsertionPass(pass, track, fromSelection))
        return;
    std::vector<std::vector<ChannelGroupPtr>> rows;
    utility::SplitIntoRowsByKey(groups, [](const ChannelGroupPtr& group) { return group ? group->GetID() : zvcore::UTF16String(); },
                                sequential, rows);
    // Each row is one track; its groups follow one another in time from `time`.
    std::vector<std::vector<DocumentAndRange>> work(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        // Starts again for each row, so the rows lie in parallel from the same time.
        int64_t running = time;
        for (const ChannelGroupPtr& group : rows[r]) {
            DocumentAndRange entry;
            entry.document = group->GetDocument();
            entry.rangeStart = start;
            entry.rangeLength = length;
            entry.channelGroup = group;
            if (!PlaceInsertedEntry(pass, entry, running, fromSelection, atTimeReference))
                continue;
            // Here the running time follows the time actually given, unlike in the document
            // version. A group asked for at 0 but moved to 5000 with length 1000 makes the next
            // one ask for 6000.
            running = entry.insertTime + entry.rangeLength;
            work[r].push_back(entry);
        }
    }
    // The emptiness test must come before front() is used. The target then moves on until it is
    // free for all of the first row.
    if (pass.overlap && sequential && !work.empty()) {
        const auto fits = [&work](const ClipTrackPtr& candidate) {
            return std::all_of(work.front().begin(), work.front().end(), [&candidate](const DocumentAndRange& entry) {
                return candidate->HasEmptyRange(entry.insertTime, entry.rangeLength);
            });
        };
        while (pass.target && !fits(pass.target))
            pass.target = GetNextAudioClipTrack(pass.target);
    }
    // A break leaves only the inner loop; this flag carries the failed append to the outer one.
    bool stopped = false;
    for (std::vector<DocumentAndRange>& row : work) {
        for (DocumentAndRange& entry : row) {
            if (!sequential && pass.overlap)
                while (pass.target && !pass.target->HasEmptyRange(entry.insertTime, entry.rangeLength))
                    pass.target = GetNextAudioClipTrack(pass.target);
            if (!pass.target) {
                // The entry may now hold a conformed copy while its channel group still names the
                // source, so the track is made from a fresh group that joins the entry's document
                // with the same channels.
                const ChannelGroupPtr forTrack(new AudioChannelGroup(AsWave(entry.document), entry.channelGroup->GetChannels()));
                if (!(pass.target = AppendClipTrackForAudioChannelGroup(forTrack, pass.items))) {
                    stopped = true;
                    break;
                }
            }
            if (const ClipPtr clip = MakeInsertedClip(pass, entry, entry.channelGroup->GetDisplayName()))
                clips.push_back(clip);
        }
        if (stopped)
            break;
        pass.target = GetNextAudioClipTrack(pass.target);
    }
    PostInsertionPass(pass);
}

} // namespace app
