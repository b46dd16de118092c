// Bounces of a session into new files of its bounced-files folder, and the mixdown operations that
// file export and the mixdown to a new file start. The player is stopped (and its software input
// monitoring switched off until the renderer is reset) only once an operation is sure to start or
// be handed out: a command that starts nothing leaves the player as it was.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/FileNameUtils.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Rendering/BounceToTrackHelper.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

using SequencePtr = boost::intrusive_ptr<hbe::MultitrackSequence>;

/// The range and sequence of one bounce, settled before anything starts.
struct BounceRequest {
    // The cut-down copy to render, not the session's own sequence.
    SequencePtr sequence;
    // Where the render begins on the session's time line; the new clip is later placed from the
    // operation's clip times.
    int64_t start = 0;
    int64_t end = 0;
    // True when the selected track is the master, false for other buses and clip tracks. The
    // bounces that start from a range or from clips pass true directly.
    bool masterMix = false;
    hbe::AudioFormat format;
};

} // namespace

// Finds the span from the earliest clip start to the latest clip end over the clip tracks. With
// clips at 100 to 300 and 250 to 900 in a sequence of duration 900, it gives 100 and 900. A null
// sequence leaves both outputs untouched, so callers should set them beforehand.
void MultitrackDocument::GetSequenceClipExtent(const SequencePtr& sequence, int64_t& start, int64_t& end)
{
    if (!sequence)
        return;
    end = 0;
    // The duration serves as an upper bound that the first clips found pull down.
    start = sequence->GetDuration();
    const auto group = sequence->GetAudioTrackGroup();
    for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it) {
        const hbe::AudioClipTrack& track = **it;
        if (track.Empty())
            continue;
        // Just the first clip is read for the start, which relies on each track keeping its clips
        // in order of start time. The end needs every clip, because an early long clip can outlast
        // later ones.
        start = std::min(start, (*track.ClipBegin())->GetStartTime());
        for (auto clip = track.ClipBegin(); clip != track.ClipEnd(); ++clip)
            end = std::max(end, (*clip)->GetEndTime());
    }
    // Without clips, start is still the duration and end is 0, so start drops to 0 and the result
    // is the empty range 0 to 0.
    if (start > end)
        start = end;
}

// Needs exactly one selected track. A bus or the master renders the time selection, or the extent
// of its clips when there is none; a clip track renders its clips' extent whatever the time
// selection. An empty clip track, or another kind of track, gives null.
MultitrackDocument::BouncePtr MultitrackDocument::BounceSelectedTrackToNewTrack()
{
    if (!mAsset || mTrackSelectionManager->GetSelectionCount() != 1)
        return nullptr;
    const BounceToTrackHelper helper(GetMultitrackSequence());
    const TrackPtr selected = mTrackSelectionManager->GetSelection().front();
    BounceRequest request;
    if (const auto bus = boost::dynamic_pointer_cast<hbe::BusTrack>(selected)) {
        request.format = bus->GetAudioFormat();
        // The master is itself a bus, so it is told apart inside the bus branch. Its format comes
        // from the copied sequence and replaces the track's format set above.
        if (boost::dynamic_pointer_cast<hbe::MasterTrack>(bus)) {
            request.sequence = helper.CreateBounceMasterTrackSequence();
            if (request.sequence)
                request.format = request.sequence->GetAudioFormat();
            request.masterMix = true;
        } else {
            request.sequence = helper.CreateBounceBusTrackSequence(bus);
        }
        if (!request.sequence)
            return nullptr;
        // A selection at 500 with length 200 renders 500 to 700. A zero length means no time range
        // is selected, and the clips decide instead.
        request.start = GetSelectionLeft();
        request.end = request.start + GetSelectionLength();
        if (GetSelectionLength() == 0) {
            request.start = 0;
            request.end = request.sequence->GetDuration();
            GetSequenceClipExtent(request.sequence, request.start, request.end);
            // A range of 0 to 0 means the copy has no clips to measure, as with a bus that nothing
            // feeds. The whole session's clip extent is used then; if that is empty too,
            // BounceToNewTrack refuses the range.
            if (request.start == 0 && request.end == 0)
                GetSequenceClipExtent(GetMultitrackSequence(), request.start, request.end);
        }
    } else if (const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(selected); track && !track->Empty()) {
        request.format = track->GetAudioFormat();
        request.sequence = helper.CreateExportTrackSequence(track);
        if (!request.sequence)
            return nullptr;
        request.end = request.sequence->GetDuration();
        // Trims the render to the track's own clips, so silence before the first clip and after
        // the last is left out and masterMix stays false.
        GetSequenceClipExtent(request.sequence, request.start, request.end);
    } else {
        return nullptr;
    }
    return BounceToNewTrack(request.start, request.end, request.sequence, request.masterMix, request.format);
}

// Renders the master over the time selection alone. There is no fallback to the clips' extent: a
// zero-length selection makes end equal start, and BounceToNewTrack returns null.
MultitrackDocument::BouncePtr MultitrackDocument::BounceToNewTrackTimeSelectionRange()
{
    if (!mAsset)
        return nullptr;
    const SequencePtr sequence = BounceToTrackHelper(GetMultitrackSequence()).CreateBounceMasterTrackSequence();
    if (!sequence)
        return nullptr;
    const int64_t start = GetSelectionLeft();
    return BounceToNewTrack(start, start + GetSelectionLength(), sequence, true, sequence->GetAudioFormat());
}

MultitrackDocument::BouncePtr MultitrackDocument::BounceToNewTrackSelectedClipsInRange()
{
    if (!mAsset)
        return nullptr;
    const int64_t start = GetSelectionLeft();
    const int64_t end = start + GetSelectionLength();
    // The copy keeps the clips the back end marks selected: for the build, the marks are the
    // session's selection, and then what they were.
    const ClipList clips = mClipSelectionManager->GetSelection();
    // Entry i holds the earlier mark of clips[i], so both lists must keep the same order and
    // length until the marks are put back.
    std::vector<bool> marks;
    marks.reserve(clips.size());
    for (const ClipPtr& clip : clips) {
        marks.push_back(clip->IsSelected());
        clip->Select(true);
    }
    const SequencePtr sequence =
        BounceToTrackHelper(GetMultitrackSequence()).CreateSelectedClipsInTimeRangeSequence(clips, start, end);
    // The marks are put back before the null check, so the session's clips get their earlier state
    // whether or not a copy was made.
    for (size_t i = 0; i < clips.size(); ++i)
        clips[i]->Select(marks[i]);
    if (!sequence)
        return nullptr;
    // The render covers exactly the time selection, even where a kept clip reaches beyond it.
    return BounceToNewTrack(start, end, sequence, true, sequence->GetAudioFormat());
}

// Takes its range from the copy's clips, not from the time selection. The clips need no marking
// here, since this builder hands the list to the clone call and does not test selection itself.
// With no clips in the copy the range is 0 to 0 and nothing starts.
MultitrackDocument::BouncePtr MultitrackDocument::BounceToNewTrackSelectedClipsOnly()
{
    if (!mAsset)
        return nullptr;
    const SequencePtr sequence =
        BounceToTrackHelper(GetMultitrackSequence()).CreateSelectedClipsSequence(mClipSelectionManager->GetSelection(), false);
    if (!sequence)
        return nullptr;
    int64_t start = 0;
    int64_t end = 0;
    GetSequenceClipExtent(sequence, start, end);
    return BounceToNewTrack(start, end, sequence, true, sequence->GetAudioFormat());
}

// The shared end of the bounce commands. Each step that can fail comes before the player is
// stopped: the range check, creating the folder, then reserving a unique file name. The operation
// is started here, so the caller receives one that is already under way and must not start it
// again.
MultitrackDocument::BouncePtr MultitrackDocument::BounceToNewTrack(int64_t start, int64_t end, const SequencePtr& sequence,
                                                                   bool masterMix, const hbe::AudioFormat& format)
{
    // An empty range renders nothing: no file, no track, no entry.
    if (!sequence || end <= start)
        return nullptr;
    try {
        if (!mBouncedFilesDir.Exists())
            mBouncedFilesDir.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        // A folder that cannot be created ends the bounce quietly with null, the same answer as an
        // empty range.
        return nullptr;
    }
    zvcore::filesupport::File file;
    if (!CreateUniqueFile(mBouncedFilesDir, GetLocString("$$$/app/MultitrackDocument/Bounce=Bounce"), u".wav", file,
                          false))
        return nullptr;
    // Nothing below returns early, so a stopped player is always followed by the operation whose
    // completion resets the renderer.
    StopPlayerForOfflineRender();
    const BouncePtr operation(new hbe::BounceToTrackOperation(
        GetLocString("$$$/app/MultitrackDocument/BounceToTrackProgress=Bounce To Track..."),
        GetLocString("$$$/app/MultitrackDocument/BounceToTrackDescription=Bounce To Track"), sequence, start, end,
        mBitDepth, file, masterMix, format));
    StartAsyncOperation(operation, [this](AsyncOperationPtr finished) { OnBounceToTrackOperationComplete(finished); },
                        50);
    return operation;
}

// Runs when the bounce ends, whatever its outcome. A new track is added just for a completed
// bounce, but the renderer is reset in every case because BounceToNewTrack stopped the player for
// it.
void MultitrackDocument::OnBounceToTrackOperationComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    const auto bounce = boost::dynamic_pointer_cast<hbe::BounceToTrackOperation>(operation);
    // Anything short of completion leaves the file with the operation, which deletes it.
    if (bounce && bounce->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed)
        AddBouncedTrack(*bounce);
    ResetMultitrackRenderer();
}

void MultitrackDocument::AddBouncedTrack(hbe::BounceToTrackOperation& operation)
{
    const auto file = operation.GetRenderedFile();
    // Takes the file out of the operation's hands, so it outlives the operation and can serve as
    // the source of the new clip.
    operation.ReleaseFile();
    const SequencePtr sequence = GetMultitrackSequence();
    if (!file || !sequence)
        return;
    const boost::intrusive_ptr<WaveDocument> document =
        SessionServices::OpenWaveDocument(new AssetSpecifier(file->GetVirtualFilename()), true);
    // A failure at any link, from opening the document to getting its audio, carries through as
    // null and stops before a track is built.
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    const auto audio = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!audio)
        return;
    bool includeMetadata = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_IncludeMetadataInMixdown,
                                              includeMetadata, ApplicationSettings::ApplicationSettingsFile);
    const boost::intrusive_ptr<Metadata> metadata = asset->GetMetadata();
    const auto xmp = metadata ? metadata->GetXmpMetadata() : nullptr;
    // The stamp is set on the metadata in memory here and written to the file by the export at the
    // end, so this has to come first. The offset is the clip's start plus the session's SMPTE
    // start: a clip at 48000 in a session starting at 1000 is stamped 49000.
    if (includeMetadata && xmp) {
        xmp->SetBwfCreationDate();
        xmp->SetBwfTimeOffset(operation.GetClipStartTime() + GetSMPTEStart());
    }

    const zvcore::UTF16String name = asset->GetDisplayName(false);
    // The clip takes the operation's start and end times, so the bounce lines up with the material
    // it was rendered from.
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip = hbe::AudioSourceSequenceClip::CreateClip(
        operation.GetClipStartTime(), operation.GetClipEndTime(), 0, audio->GetAudioFormat(), audio);
    clip->SetName(name);
    const boost::intrusive_ptr<hbe::AudioClipTrack> track = hbe::AudioClipTrack::Create(audio->GetAudioFormat(), name);
    // The track is completed with its name and clip before the action is made, so one undo entry
    // covers both.
    track->AddClip(clip);

    const boost::intrusive_ptr<MultitrackSequenceEditor> editor(new MultitrackSequenceEditor(sequence));
    // The new track goes directly below the selected one: with index 3 selected it is inserted at
    // 4. With no selection the base is 0 and the position 1.
    const ActionPtr action = editor->CreateBounceToTrackAction(track, GetIndexToInsertNewTrackAfter() + 1);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (action && undoer) {
        const boost::intrusive_ptr<MultitrackDocument> self(this);
        // The before restorer has to be in place before the action is posted. The after restorer
        // is made once posting has succeeded, when the new track is part of the session.
        action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
        if (undoer->PostAction(action)) {
            action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
            mNotifyChangedOnClipChange = true;
        }
    }
    // A failed write leaves the file without its stamp; the track stays.
    if (includeMetadata)
        SessionServices::ExportMetadataOnly(document);
}

// Gives the index after which a new track belongs, based on the first selected track, or 0 without
// a sequence or selection.
int MultitrackDocument::GetIndexToInsertNewTrackAfter() const
{
    const SequencePtr sequence = GetMultitrackSequence();
    if (!sequence || mTrackSelectionManager->GetSelectionCount() == 0)
        return 0;
    int index = mTrackSelectionManager->GetSelection().front()->GetIndex();
    const auto master = sequence->GetAudioTrackGroup()->GetMasterTrack();
    // Keeps new tracks above the master. With the master at index 5 and selected, this gives 4,
    // and the caller's plus one inserts at 5, the place the master held.
    if (master && index >= master->GetIndex())
        index = master->GetIndex() - 1;
    return index;
}

// Prepares a mixdown through the master and hands it out without starting it; the caller does
// that. The copy is built first, then the range, and the player is stopped once both are known to
// be usable.
MultitrackDocument::MixdownPtr MultitrackDocument::CreateMixdownMasterOperation(const MixdownCallback& callback,
                                                                                bool includeMetadata,
                                                                                bool embedEditOriginal,
                                                                                ExportMixdownStyle style)
{
    if (!mAsset)
        return nullptr;
    const BounceToTrackHelper helper(GetMultitrackSequence());
    SequencePtr sequence;
    switch (style) {
    case kExportMixdownStyle_EntireSession:
    case kExportMixdownStyle_TimeSelection:
        sequence = helper.CreateBounceMasterTrackSequence();
        break;
    case kExportMixdownStyle_SelectedClips:
        // The selection can be passed as it is, because the helper marks the clips itself while it
        // copies.
        sequence = helper.CreateBounceMasterTrackSequenceOfSelectedClips(mClipSelectionManager->GetSelection());
        break;
    // A number outside the three styles is refused here, before the player or anything else is
    // touched.
    default:
        return nullptr;
    }
    if (!sequence)
        return nullptr;
    int64_t start = 0;
    int64_t length = 0;
    if (style == kExportMixdownStyle_EntireSession) {
        length = sequence->GetValidContentDuration();
    } else if (style == kExportMixdownStyle_TimeSelection) {
        start = GetSelectionLeft();
        length = GetSelectionLength();
    } else {
        // For selected clips the range runs from the first clip's start, not from zero: clips
        // spanning 100 to 900 give start 100 and length 800.
        int64_t end = 0;
        GetSequenceClipExtent(sequence, start, end);
        length = end - start;
    }
    // An empty time selection or a copy without content ends here, while the player is still
    // running.
    if (length <= 0)
        return nullptr;
    StopPlayerForOfflineRender();
    const MixdownPtr operation(new hbe::MultitrackMixdownOperation(
        GetLocString("$$$/app/MultitrackDocument/mixdownToNewFileProgress=Mixdown to New File..."),
        GetLocString("$$$/app/MultitrackDocument/mixdownToNewFileDescription=Mixdown to New File"), sequence, start,
        length, style != kExportMixdownStyle_TimeSelection));
    // Describes the result for the completion handler: the session's format with the sample type
    // chosen for mixdowns. It is not passed to the operation itself.
    hbe::AudioFormat format;
    mAsset->GetAudioFormat(format);
    format.SetSampleType(GetMixdownSampleType());
    // Connected before the operation is handed out, so the caller cannot start it without the
    // handler. The range, flags, callback and format are captured by value because the handler
    // runs after this function has returned.
    operation->ConnectToProcessingFinishedSignal(
        GuardedByDocument([=, this](AsyncOperationPtr finished) {
            OnMixdownToNewFileProcessComplete(finished, style, start, length, includeMetadata, embedEditOriginal,
                                              callback, format);
        }),
        50);
    return operation;
}

// Prepares a mixdown of one track, which may be a bus or a clip track. Any other kind matches
// neither cast, leaves the sequence null and gives null. Like the master version, it returns the
// operation without starting it.
MultitrackDocument::MixdownPtr
MultitrackDocument::CreateMixdownTrackOperation(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                                const MixdownCallback& callback, bool includeMetadata,
                                                bool embedEditOriginal, ExportMixdownStyle style)
{
    if (!mAsset || !track)
        return nullptr;
    const BounceToTrackHelper helper(GetMultitrackSequence());
    const bool selectedClips = style == kExportMixdownStyle_SelectedClips;
    const auto bus = boost::dynamic_pointer_cast<hbe::BusTrack>(track);
    const auto clipTrack = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track);
    SequencePtr sequence;
    if (bus)
        sequence = selectedClips ? helper.CreateBounceBusTrackSequenceOfSelectedClips(mClipSelectionManager->GetSelection(), bus)
                                 : helper.CreateBounceBusTrackSequence(bus);
    else if (clipTrack)
        sequence = selectedClips
                       ? helper.CreateExportTrackSequenceOfSelectedClips(mClipSelectionManager->GetSelection(), clipTrack)
                       : helper.CreateExportTrackSequence(clipTrack);
    if (!sequence)
        return nullptr;
    int64_t start = 0;
    int64_t length = 0;
    switch (style) {
    case kExportMixdownStyle_EntireSession:
        length = sequence->GetContentDuration();
        break;
    case kExportMixdownStyle_TimeSelection:
        start = GetSelectionLeft();
        length = GetSelectionLength();
        break;
    case kExportMixdownStyle_SelectedClips: {
        int64_t end = 0;
        GetSequenceClipExtent(sequence, start, end);
        length = end - start;
        break;
    }
    // An unlisted style is not refused here as it is for the master; its length stays 0 and the
    // fallback below replaces it.
    default:
        break;
    }
    // An empty range falls back to the document's duration, so an unselected time range still
    // yields a mixdown. Null is returned if the length is still zero or less after that.
    if (length == 0 || style < kExportMixdownStyle_EntireSession || style > kExportMixdownStyle_SelectedClips)
        length = GetDuration();
    if (length <= 0)
        return nullptr;
    const zvcore::UTF16String progress =
        GetLocString("$$$/app/MultitrackDocument/mixdownToNewFileProgress=Mixdown to New File...");
    const zvcore::UTF16String description =
        GetLocString("$$$/app/MultitrackDocument/mixdownToNewFileDescription=Mixdown to New File");
    // Tells the operation whether the range stands for the whole content of the copy; a time
    // selection is the one style where it does not.
    const bool wholeContent = style != kExportMixdownStyle_TimeSelection;
    // A bus passes its own channel format to the operation, while a clip track uses the shorter
    // constructor without one.
    const MixdownPtr operation =
        bus ? MixdownPtr(new hbe::MultitrackMixdownOperation(progress, description, sequence, start, length,
                                                             wholeContent, bus->GetAudioFormat()))
            : MixdownPtr(new hbe::MultitrackMixdownOperation(progress, description, sequence, start, length,
                                                             wholeContent));
    // Based on the mixed track's format, where the master version starts from the session's.
    hbe::AudioFormat format = track->GetAudioFormat();
    format.SetSampleType(GetMixdownSampleType());
    operation->ConnectToProcessingFinishedSignal(
        GuardedByDocument([=, this](AsyncOperationPtr finished) {
            OnMixdownToNewFileProcessComplete(finished, style, start, length, includeMetadata, embedEditOriginal,
                                              callback, format);
        }),
        50);
    return operation;
}

// True as soon as one clip track both feeds the master, directly or through buses, and holds a
// non-empty clip. Tracks whose output does not reach the master do not count, however many clips
// they hold.
bool MultitrackDocument::CanMixdownAllToNewFile() const
{
    const SequencePtr sequence = GetMultitrackSequence();
    if (!mAsset || !sequence)
        return false;
    const auto group = sequence->GetAudioTrackGroup();
    const boost::intrusive_ptr<hbe::AudioTrack> master = group->GetMasterTrack();
    for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it)
        if (group->IsUpStream(*it, master) && (*it)->HasNonEmptyClip())
            return true;
    return false;
}

} // namespace app
