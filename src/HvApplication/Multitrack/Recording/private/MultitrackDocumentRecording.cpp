// What the transport tells a session about recording: the helper runs at the punches and the stop,
// and the stop commits the clips that received audio as one "Record" step.

#include "Multitrack/Document/MultitrackDocument.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/FileUtils.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/TrackMixdownOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

/// Only the exact text "true" switches a debug entry on.
bool DebugSwitchOn(const char* name)
{
    return zvcore::debug::DebugDatabase::Instance().GetValue(name, "") == "true";
}

} // namespace

// Both arguments are ignored: whichever track changed and whichever way, the transport is asked to
// work out its record-enable state afresh.
void MultitrackDocument::OnRecordArmedStateChanged(bool, hbe::AudioClipTrack*)
{
    Transport::Get().UpdateRecordEnableState();
}

// Lets the helper forget the clips and documents of the previous run; without it the next stop
// would commit the old clips again, because RecordingHelper::Clear leaves the recorded clips in
// place.
void MultitrackDocument::OnTransportStarted()
{
    if (mRecordingHelper)
        mRecordingHelper->OnTransportStarted();
}

// Cancels running renders, lets the helper make the files, documents and clips, then marks the
// documents as recording and watches the clips. The last two steps read lists the helper fills, so
// they must follow its punch-in. A session that is not active ignores the punch.
void MultitrackDocument::OnRecordPunchIn(int64_t position, int64_t length)
{
    if (!mRecordingHelper || !IsActive())
        return;
    // Rendering a track while it is recorded would fight the recording for the disk; a queued
    // render starts later and sees the armed track.
    for (const boost::intrusive_ptr<hbe::TrackMixdownOperation>& operation : mTrackPreRenderOperations)
        if (operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Running)
            hbe::AsyncQueueManager::Cancel(operation);

    mRecordingHelper->OnRecordPunchIn(position, length, GetSMPTEStart());

    // The list covers the whole transport run, so a second punch marks the documents of the first
    // one again as well.
    RecordingHelper::DocumentList documents;
    mRecordingHelper->GetRecordingDocs(documents);
    for (const RecordingHelper::DocumentPtr& document : documents)
        if (const boost::intrusive_ptr<WaveDocument> wave = boost::dynamic_pointer_cast<WaveDocument>(document))
            wave->SetRecording(true);

    RecordingHelper::ClipToDocumentMap clips;
    mRecordingHelper->GetTempClipToDocumentMap(clips);
    for (const auto& [clip, document] : clips) {
        if (!clip)
            continue;
        // A structured binding cannot be captured by a lambda in C++17, hence the named copy. Its
        // reference also keeps the document alive for as long as the connection holds the slot,
        // whereas `this` is captured bare, so the connection must not outlive the session.
        const boost::intrusive_ptr<WaveDocument> bound = document;
        mClipRecordingStartedConnections.emplace_back(clip->GetRecordedVirtualAudioFileChangedSignal().connect(
            [this, bound](hbe::AudioClip* changed) { FlushDocForRecordingClip(changed, bound); }));
    }
}

// The connections go first, so that the helper's own changes to a clip's recorded file during the
// punch-out no longer reach FlushDocForRecordingClip.
void MultitrackDocument::OnRecordPunchOut(int64_t position)
{
    ClearClipsRecordingStartedConnections();
    if (mRecordingHelper)
        mRecordingHelper->OnRecordPunchOut(position);
}

// The order matters. The helper first collects the clips still recording, then the commit drops
// documents that received no audio, and only then is metadata written, so no write is queued for a
// dropped document. Clear comes last because the commit and SaveMetadata both read the helper's
// lists.
void MultitrackDocument::OnTransportStopped()
{
    bool includeMetadata = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsData, kPref_Data_IncludeMetadataInMixdown,
                                              includeMetadata, ApplicationSettings::ApplicationSettingsFile);
    if (mRecordingHelper) {
        mRecordingHelper->OnTransportStopped();
        RecordingHelper::DocumentList documents;
        mRecordingHelper->GetRecordingDocs(documents);
        for (const RecordingHelper::DocumentPtr& document : documents)
            if (const boost::intrusive_ptr<WaveDocument> wave = boost::dynamic_pointer_cast<WaveDocument>(document))
                wave->SetRecording(false);
        CommitRecordedClips();
        if (includeMetadata)
            mRecordingHelper->SaveMetadata();
        mRecordingHelper->Clear();
    }
    // This stands outside the helper's block, so an active session without a helper leaves Write
    // mode too. Tracks in another mode are not touched, and an inactive session keeps its modes.
    if (IsActive())
        if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence())
            if (const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup())
                for (int index = 0; index < group->GetNumTracks(); ++index)
                    if (const boost::intrusive_ptr<hbe::AudioTrack> track = group->GetAudioTrackAtIndex(index))
                        if (track->GetAutomationMode() == hbe::kAutomationMode_Write)
                            track->SetAutomationMode(hbe::kAutomationMode_Touch);
    AddWriteAutomationActions();
}

// Weeds out failures twice, first by clip and file, then by document, and posts what is left in
// `recorded` as one undoable action. `recorded` is a copy, so erasing from it leaves the helper's
// own map as it was. The caller must have checked that there is a helper.
void MultitrackDocument::CommitRecordedClips()
{
    using ClipTrackMap = RecordingHelper::ClipToTrackMap;
    ClipTrackMap recorded;
    mRecordingHelper->GetRecordedClipsToTrackMap(recorded);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;

    // A clip without a track, without a file or with an empty file failed; every clip lets go of
    // its file, failed or not.
    std::vector<std::pair<RecordingHelper::ClipPtr, boost::intrusive_ptr<hbe::Track>>> failed;
    std::vector<boost::intrusive_ptr<hbe::afs::VirtualAudioFile>> filesToDelete;
    for (const auto& [clip, track] : recorded) {
        // The sequence is asked for the owner instead of using the map's track, so a clip that has
        // since left the sequence counts as failed even if its file holds samples.
        const boost::intrusive_ptr<hbe::Track> owner = sequence->TrackForClip(clip);
        const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = clip->GetRecordedVirtualAudioFile();
        if (!owner || !file || file->GetSampleCount() == 0) {
            failed.emplace_back(clip, owner);
            // The reference is kept here because the clip gives up its own just below, and the
            // file is still needed for its name when it is deleted.
            if (file)
                filesToDelete.push_back(file);
        }
        if (file) {
            clip->SetRecordedVirtualAudioFile(nullptr);
            clip->SetRecordedFilePath({});
        }
    }
    // A loop of its own, since erasing from `recorded` while iterating over it would invalidate
    // the iterator in use. A failed clip without a track has nothing to be removed from and only
    // leaves the map.
    for (const auto& [clip, owner] : failed) {
        if (const boost::intrusive_ptr<hbe::AudioClipTrack> track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(owner))
            sequence->RemoveAudioSourceSequenceClip(clip, track);
        recorded.erase(clip);
    }

    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    for (const boost::intrusive_ptr<hbe::afs::VirtualAudioFile>& file : filesToDelete) {
        file->Quiet();
        hbe::fileutils::DeleteAFile(file->GetVirtualFilename());
    }

    RecordingHelper::DocumentList documents;
    mRecordingHelper->GetRecordingDocs(documents);
    if (editor && !documents.empty()) {
        // A document that received no audio goes with its clip, without a word to the user.
        RecordingHelper::DocumentToClipMap documentClips;
        mRecordingHelper->GetTempDocumentToClipMap(documentClips);
        // Walks the local copy, because RemoveRecordingDoc changes the helper's list during the
        // loop.
        for (const RecordingHelper::DocumentPtr& document : documents) {
            const boost::intrusive_ptr<WaveDocument> wave = boost::dynamic_pointer_cast<WaveDocument>(document);
            if (!wave || wave->GetDuration() != 0)
                continue;
            mRecordingHelper->RemoveRecordingDoc(document);
            const auto found = documentClips.find(wave);
            // A document is missing from the map when no clip could be made for it at the
            // punch-in; it is still removed from the list and closed.
            if (found != documentClips.end() && found->second) {
                const RecordingHelper::ClipPtr& clip = found->second;
                if (const boost::intrusive_ptr<hbe::AudioClipTrack> track =
                        boost::dynamic_pointer_cast<hbe::AudioClipTrack>(sequence->TrackForClip(clip)))
                    sequence->RemoveAudioSourceSequenceClip(clip, track);
                recorded.erase(clip);
            }
            document->Close();
        }

        if (!recorded.empty()) {
            ActionPtr action = editor->CreateRecordAction(recorded);
            const bool liftAround = DebugSwitchOn("app.RazorAtEditBoundariesAndDelete");
            const bool splitAround = DebugSwitchOn("app.RazorAtEditBoundariesAndKeep");
            // With both switches on, lifting wins and nothing is split. The wrapper takes over the
            // record action's string and type, so the combined step carries the same name and kind
            // as a plain recording. The record action is added first and therefore performed
            // first.
            if (action && (liftAround || splitAround)) {
                const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(action->GetActionString()));
                multi->SetActionType(action->GetActionType());
                multi->AddAction(action);
                for (const auto& [clip, track] : recorded) {
                    if (!track)
                        continue;
                    // For a clip starting at 96000 with 48000 samples, the lift is asked for the
                    // region of 48000 samples from 96000 on each other clip of the track, while
                    // the split cuts at 96000 and 144000.
                    const int64_t start = clip->GetStartTime();
                    const int64_t length = clip->GetDuration();
                    const hbe::ClipContainer::ClipList onTrack = track->GetClips();
                    if (liftAround) {
                        for (const ClipPtr& other : onTrack) {
                            if (!other || other == ClipPtr(clip))
                                continue;
                            ClipList pieces;
                            ClipList removed;
                            if (ActionPtr lift = LiftRegion(other, pieces, removed, start, length, false))
                                multi->AddAction(lift);
                        }
                    } else {
                        MultitrackSequenceEditor::Segments segments;
                        const ClipList clips(onTrack.begin(), onTrack.end());
                        if (ActionPtr split = editor->CreateSplitClipsAction(clips, {start, start + length}, segments))
                            multi->AddAction(split);
                    }
                }
                action = multi;
            }
            // Creating the action changed nothing yet; posting it on the history performs it.
            if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
                if (action)
                    undoer->PostAction(action);
        }
        ClearClipsRecordingStartedConnections();
    }
}

// Runs whenever a watched clip's recorded file changes. A change to no file, as when the clip lets
// go of it, flushes nothing.
void MultitrackDocument::FlushDocForRecordingClip(const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                                  const boost::intrusive_ptr<WaveDocument>& document)
{
    if (!clip || !document)
        return;
    if (const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = clip->GetRecordedVirtualAudioFile())
        document->FlushForCrashRecoveryWithRecordingData(file);
}

// Each connection is cut explicitly, since a plain signal connection stays live when its handle is
// destroyed. Calling this again on an empty list does nothing, which lets both the punch-out and
// the commit call it.
void MultitrackDocument::ClearClipsRecordingStartedConnections()
{
    for (Connection& connection : mClipRecordingStartedConnections)
        connection.disconnect();
    mClipRecordingStartedConnections.clear();
}

} // namespace app
