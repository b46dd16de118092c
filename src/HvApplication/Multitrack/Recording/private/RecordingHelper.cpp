/*
 * Turns the transport's recording moments into files, documents and clips on the session's
 * sequence. A punch-in appends to the documents of the whole run and also keeps the new ones in a
 * separate list for the current punch, which a punch-out or stop passes to the document manager.
 * Armed state ties the steps together: a clip is found by the loop-back, punch-out and stop
 * handlers only while it and its track are armed, so a clip settled at the punch-out is not
 * settled again at the stop. Metadata writes run later in the background and keep the helper alive
 * until they finish.
 */
#include "Multitrack/Recording/RecordingHelper.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Document/FileNameUtils.h"
#include "Metadata/Metadata.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "Localization/LocString.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/PlioxHost.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/AudioPlaybackStream.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"

namespace app {

namespace {

using ClipPtr = RecordingHelper::ClipPtr;
using TrackPtr = RecordingHelper::TrackPtr;

// A new clip wears this hue from the punch-in until a kept punch-out or the stop replaces it with
// kFinishedRecordingHue.
constexpr double kRecordingHue = 0.0;
constexpr double kFinishedRecordingHue = -1.0;

const zvcore::debug::TraceChannel& RecordingTrace()
{
    static const zvcore::debug::TraceChannel trace("HvLog.Multitrack", 1);
    return trace;
}

bool ReadFlag(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool fallback)
{
    // Starts as the fallback, so that is the result whenever the settings leave the variable
    // alone.
    bool value = fallback;
    ApplicationSettings::Get().GetValue<bool>(section, key, value, ApplicationSettings::ApplicationSettingsFile);
    return value;
}

// Returns a copy of the group's track list, empty when the sequence has no audio track group, so
// callers can loop without a null check.
std::vector<TrackPtr> ClipTracks(const hbe::MultitrackSequence& sequence)
{
    std::vector<TrackPtr> tracks;
    if (const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence.GetAudioTrackGroup())
        tracks.assign(group->AudioClipTrackBegin(), group->AudioClipTrackEnd());
    return tracks;
}

/// Each recording clip of each armed track, in track then clip order; gathered first because the
/// steps that use them take clips off their tracks and put them back.
std::vector<std::pair<ClipPtr, TrackPtr>> RecordingClips(const hbe::MultitrackSequence& sequence)
{
    std::vector<std::pair<ClipPtr, TrackPtr>> clips;
    for (const TrackPtr& track : ClipTracks(sequence)) {
        if (!track || !track->IsArmedForRecord())
            continue;
        // Clips of other types and clips that are not armed are passed over, so earlier material
        // on an armed track is left alone.
        for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it)
            if (auto* clip = dynamic_cast<hbe::AudioSourceSequenceClip*>(it->get()); clip && clip->IsArmedForRecord())
                clips.emplace_back(ClipPtr(clip), track);
    }
    return clips;
}

/// "_001" to "_099", then the number as it is.
zvcore::UTF16String TakeFileName(zvcore::UTF16String trackName, int32_t take)
{
    // The track name is free text, so characters a file name cannot hold are replaced before the
    // number is added. Track "Vox" at take 7 gives "Vox_007", at take 12 "Vox_012" and at take 120
    // "Vox_120".
    ReplaceIllegalCharacters(trackName);
    std::string number = std::to_string(take);
    if (take < 10)
        number = "00" + number;
    else if (take < 100)
        number = "0" + number;
    return trackName + zvcore::AsciiToUTF16("_" + number);
}

/// The track's format, narrowed to mono or stereo when its input port carries fewer channels and
/// knows the labels of the first ones.
hbe::AudioFormat RecordingFormat(const hbe::AudioClipTrack& track, pliox::AudioSampleType sampleType)
{
    hbe::AudioFormat format = track.GetAudioFormat();
    if (const zvaudiodevice::DevicePortPtr port = zvaudiodevice::GetPort(track.GetInputPortID(), true)) {
        const int routed = port->GetChannelCount();
        const zvmediatypes::AudioChannelLayout& layout = format.GetChannelLayout();
        // A stereo track fed by a one-channel port records mono if the port knows the label of the
        // track's first channel. If one of the first labels is unknown, or the port has as many
        // channels as the track or more, the track's own layout stays.
        if (routed > 0 && routed < format.GetChannelCount()) {
            bool allKnown = true;
            for (int c = 0; c < routed; ++c)
                allKnown = allKnown && port->GetSourceChannelIndexForChannelLabel(layout[size_t(c)]) >= 0;
            if (allKnown)
                format.SetChannelLayout(routed == 1   ? zvmediatypes::CreateMonoChannelLayout()
                                        : routed == 2 ? zvmediatypes::CreateStereoChannelLayout()
                                                      : zvmediatypes::AudioChannelLayout());
        }
    }
    format.SetSampleType(sampleType);
    return format;
}

// Empties the list it is given, so a stop that follows a punch-out finds nothing left and does not
// add the same documents twice. The documents of the run are held in another list and stay there.
void AddDocumentsToManager(RecordingHelper::DocumentList& documents)
{
    if (documents.empty())
        return;
    DocumentManager::Get().AddDocuments(documents);
    documents.clear();
}

/// A clip recorded without a punch region was made ten seconds long: it then ends where the
/// recorded material ends, which is in the sequence once the pass has handed it over, else still
/// in the recording's file. A punch-region clip keeps its region.
void CoverEndOfRecording(hbe::AudioSourceSequenceClip& clip)
{
    if (clip.HasPunchRegion())
        return;
    // The larger of the two lengths wins, because the material may have reached the sequence, the
    // file or both. A clip starting at 96000 with 30000 recorded samples then ends at 126000. With
    // nothing recorded in either place the clip keeps its provisional length.
    int64_t recorded = 0;
    if (const boost::intrusive_ptr<hbe::AudioSourceSequence> active = clip.GetActiveAudioSourceSequence())
        recorded = active->GetDuration();
    if (const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = clip.GetRecordedVirtualAudioFile())
        recorded = std::max(recorded, file->GetSampleCount());
    if (recorded <= 0)
        return;
    clip.SetContentStart(0);
    clip.SetEndTime(clip.GetStartTime() + recorded);
}

} // namespace

RecordingHelper::RecordingHelper(boost::intrusive_ptr<hbe::MultitrackSequence> sequence)
    : sequence_(std::move(sequence))
{
    // The transport outlives every session; the slot holds no reference, so the helper can go.
    playerConnection_ = Transport::Get().ConnectPlayerChanged(
        [this](boost::intrusive_ptr<zvplayer::Player> player, bool) { OnPlayerChanged(std::move(player)); });
    // The signal reports later changes only, so the present player is picked up by hand.
    OnPlayerChanged(Transport::Get().GetPlayer());
}

// Emptying the token is what stops loop-backs that are already queued for the main thread: they
// hold the token, not the helper, and do nothing once it reads null.
RecordingHelper::~RecordingHelper()
{
    loopBackConnection_.disconnect();
    playerConnection_.disconnect();
    *aliveToken_ = nullptr;
}

boost::intrusive_ptr<hbe::MultitrackSequence> RecordingHelper::GetSequence() const { return sequence_; }

// Takes effect at the next punch-in; files already being recorded keep the type they were made
// with.
void RecordingHelper::SetBitDepth(pliox::AudioSampleType type)
{
    if (type == pliox::kAudioSampleType_16Bit || type == pliox::kAudioSampleType_24Bit ||
        type == pliox::kAudioSampleType_32BitFloat)
        bitDepth_ = type;
}

// The getters replace the caller's container with a copy, so a caller may loop over it while
// changing the helper's lists.
void RecordingHelper::GetRecordingDocs(DocumentList& documents) const { documents = recordingDocuments_; }

void RecordingHelper::GetRecordedClipsToTrackMap(ClipToTrackMap& clips) const { clips = recordedClips_; }

void RecordingHelper::GetTempClipToDocumentMap(ClipToDocumentMap& map) const { map = clipToDocument_; }

void RecordingHelper::GetTempDocumentToClipMap(DocumentToClipMap& map) const { map = documentToClip_; }

void RecordingHelper::RemoveRecordingDoc(const DocumentPtr& document)
{
    const auto found = std::find(recordingDocuments_.begin(), recordingDocuments_.end(), document);
    if (found != recordingDocuments_.end())
        recordingDocuments_.erase(found);
}

// The documents of the current punch and those whose metadata is being saved are left alone, so a
// session can call this right after SaveMetadata without disturbing the writes under way.
void RecordingHelper::Clear()
{
    recordingDocuments_.clear();
    clipToDocument_.clear();
    documentToClip_.clear();
}

void RecordingHelper::OnTransportStarted()
{
    Clear();
    recordedClips_.clear();
}

// Works in two passes: files and documents for all the tracks first, clips afterwards. The take
// number moves on between them, so all files of one punch carry the same number.
void RecordingHelper::OnRecordPunchIn(int64_t position, int64_t length, int64_t timecodeStart)
{
    const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    if (!player || !sequence_)
        return;
    const bool withMetadata = ReadFlag(kSection_RootPrefsData, kPref_Data_IncludeMetadataInMixdown, true);

    // First pass: a file and a document per armed track with an input.
    const std::vector<TrackPtr> tracks = ClipTracks(*sequence_);
    std::vector<TrackPtr> recordingTracks;
    // Marks where this punch begins in the run's list. With two documents from an earlier punch it
    // is 2, and the new ones sit at 2, 3 and so on.
    const size_t firstNew = recordingDocuments_.size();
    for (const TrackPtr& track : tracks) {
        if (!track || !track->IsArmedForRecord() || track->GetInputPortID() == -1)
            continue;
        zvcore::filesupport::File file;
        // One track's folder or file failing leaves the others recording; the track records
        // nothing, and says why when the pass ends.
        const auto noTake = [&](const std::string& why) {
            RecordingTrace()("A recording file could not be made: " + why);
            // Goes straight into the list instead of through AddTakeFailure, which tells failures
            // apart by file path; here there is no file to name.
            takeFailures_.push_back(u"track \"" + track->GetName() + u"\" recorded nothing: no take file could be made in \"" +
                                    recordedFilesDir_.FullPath() + u"\": " + zvcore::UTF8to16(why));
        };
        try {
            recordedFilesDir_.Create();
            if (!CreateUniqueFile(recordedFilesDir_, TakeFileName(track->GetName(), takeNumber_), u".wav", file, true)) {
                noTake("no free take name is left");
                continue;
            }
            if (!file.Exists())
                file.Create();
        } catch (const std::exception& error) {
            noTake(error.what());
            continue;
        }
        const hbe::AudioFormat format = RecordingFormat(*track, bitDepth_);
        track->SetRecordingFormat(format);
        const boost::intrusive_ptr<WaveDocument> document =
            boost::dynamic_pointer_cast<WaveDocument>(WaveDocument::CreateNew(file.FullPath(), format, false));
        const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
        if (!asset)
            continue;
        asset->SetFullPath(file.FullPath());
        if (const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier())
            specifier->SetPlioxHandlerID(
                hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave), {}));
        if (withMetadata)
            if (const boost::intrusive_ptr<Metadata> metadata = asset->GetMetadata())
                if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata->GetXmpMetadata()) {
                    xmp->SetBwfCreationDate();
                    // The time reference counts from timecode zero, not from the start of the
                    // session: a punch at 48000 in a session starting at 172800000 is stamped
                    // 172848000.
                    xmp->SetBwfTimeOffset(position + timecodeStart);
                }
        // Both lists grow together, so entry i of `recordingTracks` always belongs to document
        // firstNew + i. The second pass depends on this.
        recordingDocuments_.push_back(document);
        recordingTracks.push_back(track);
    }
    // When no track got a document the take number is not used up, and the next punch-in tries the
    // same one.
    if (recordingDocuments_.size() == firstNew)
        return;
    ++takeNumber_;
    currentPunchDocuments_.assign(recordingDocuments_.begin() + std::ptrdiff_t(firstNew), recordingDocuments_.end());

    // Second pass: a recording clip per new document on the track it was made for.
    for (size_t i = 0; i < recordingTracks.size(); ++i) {
        const TrackPtr& track = recordingTracks[i];
        // The static cast holds because the first pass puts nothing but wave documents at these
        // positions.
        const boost::intrusive_ptr<WaveDocument> document =
            boost::static_pointer_cast<WaveDocument>(recordingDocuments_[firstNew + i]);
        const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
        // Without a punch region the end is not known yet, so ten seconds serve as a provisional
        // length, 480000 samples at 48000 Hz. CoverEndOfRecording later moves the end to the
        // recorded material.
        const int64_t clipLength = length >= 1 ? length : 10 * int64_t(track->GetAudioFormat().GetSampleRate());
        hbe::AudioFormat clipFormat;
        asset->GetAudioFormat(clipFormat);
        const ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(position, position + clipLength, 0, clipFormat,
                                                                      asset->GetAudioSourceSequence(false));
        if (!clip)
            continue;
        clip->ArmForRecord(true);
        clip->SetHue(kRecordingHue);
        clip->SetName(asset->GetDisplayName(false));
        clip->SetRecordingOffset(0);
        // One above the track's top clip, so the recording lies over whatever is already there.
        clip->SetZOrder(track->GetTopClipZOrder() + 1);
        // This flag decides the clip's later treatment: with it the clip follows loop-backs and
        // keeps its length, without it the clip is cut or extended to what was recorded.
        clip->SetHasPunchRegion(length > 0);
        if (const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier())
            clip->SetRecordedFilePath(specifier->GetPath());
        clip->SetRecordingBitDepth(int32_t(bitDepth_));
        // A loop over the content keeps its range: the new clip reaches past what was there.
        const auto master = boost::dynamic_pointer_cast<hbe::MultitrackSequencePlaybackStream>(
            player->GetMasterPlaybackStream());
        // A player told by its owner not to follow the length stays so.
        const bool keepLoopRange = player->IsLooping() && master && master->GetLoopOnContentDuration() &&
                                   player->IsAdjustingRangesOnMasterStreamDurationChanged();
        if (keepLoopRange)
            player->AdjustRangesOnMasterStreamDurationChanged(false);
        sequence_->AddAudioSourceSequenceClip(clip, track, true, true);
        if (keepLoopRange)
            player->AdjustRangesOnMasterStreamDurationChanged(true);
        // Only clips that were made and added are entered, so a document in the run's list may
        // have no entry here and lookups must allow for that.
        clipToDocument_[clip] = document;
        documentToClip_[document] = clip;
    }
}

void RecordingHelper::OnStreamLoopedBack(boost::intrusive_ptr<zvplayer::PlaybackStream> stream)
{
    const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    // A posted loop-back can run after looping was switched off or the player went away; it is
    // then dropped.
    if (!stream || !sequence_ || !player || !player->IsLooping())
        return;
    for (const auto& [clip, track] : RecordingClips(*sequence_)) {
        if (!clip->HasPunchRegion())
            continue;
        // Each pass is recorded after the previous one in the same file, so the newest pass starts
        // where the clip's present content ends. For a region of 48000 samples the in-point goes
        // from 0 to 48000 at the first loop-back and to 96000 at the second.
        const int64_t newest = clip->GetDuration() + clip->GetContentInPoint();
        clip->SetContentInPoint(newest);
        clip->SetRecordingOffset(newest);
    }
}

// Looks at each recording clip, then takes all of them off their tracks and puts them back only if
// none failed. The position is not used, since the length comes from the recorded material.
void RecordingHelper::OnRecordPunchOut(int64_t)
{
    if (!sequence_)
        return;
    bool allRecorded = true;
    std::vector<std::pair<ClipPtr, TrackPtr>> handled;
    for (const auto& [clip, track] : RecordingClips(*sequence_)) {
        const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = clip->GetRecordedVirtualAudioFile();
        // A clip that never got a file fails the punch just as one with an empty file does.
        if (!file)
            allRecorded = false;
        if (file && file->GetSampleCount() == 0) {
            file->Quiet();
            clip->SetRecordedVirtualAudioFile(nullptr);
            clip->SetRecordedFilePath({});
            allRecorded = false;
            clip->ArmForRecord(false);
        } else if (!allRecorded) {
            clip->ArmForRecord(false);
        } else {
            recordedClips_[clip] = track;
            clip->ArmForRecord(false);
            clip->SetHue(kFinishedRecordingHue);
            CoverEndOfRecording(*clip);
        }
        // Kept in a separate list because the clips are disarmed by now, and RecordingClips would
        // no longer find them.
        handled.emplace_back(clip, track);
    }
    // Must come before the list is cleared below. In a failed punch the documents are not passed
    // to the manager.
    if (allRecorded)
        AddDocumentsToManager(currentPunchDocuments_);
    currentPunchDocuments_.clear();
    // A punch is kept whole or not at all.
    if (!allRecorded)
        recordedClips_.clear();
    for (const auto& [clip, track] : handled) {
        sequence_->RemoveAudioSourceSequenceClip(clip, track);
        if (allRecorded)
            sequence_->AddAudioSourceSequenceClip(clip, track, true, true);
    }
}

// Settles the clips that are still armed, meaning those no punch-out has dealt with. Unlike a
// punch-out it does not check for samples; the session's commit sorts out empty clips afterwards.
void RecordingHelper::OnTransportStopped()
{
    // Does nothing after a punch-out, which leaves this list empty.
    AddDocumentsToManager(currentPunchDocuments_);
    const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    int64_t position = player ? player->GetPosition() : 0;
    if (sequence_)
        for (const auto& [clip, track] : RecordingClips(*sequence_)) {
            recordedClips_[clip] = track;
            clip->SetHue(kFinishedRecordingHue);
            // A punch-region clip keeps its newest pass: the loop-backs put it there.
            CoverEndOfRecording(*clip);
            // The playhead ends up at the end of the last clip visited, in track then clip order,
            // that has any length. With no such clip it stays at the player's own position.
            if (clip->GetDuration() > 0)
                position = clip->GetEndTime();
        }
    if (player)
        player->SetPosition(position);
    // The pass has ended: a take whose file it could not write fails now.
    if (const auto master = player ? boost::dynamic_pointer_cast<hbe::MultitrackSequencePlaybackStream>(
                                         player->GetMasterPlaybackStream())
                                   : nullptr)
        for (const hbe::MultitrackSequencePlaybackStream::TakeWriteFailure& failure : master->TakeWriteFailures())
            AddTakeFailure(failure.path, failure.why);
}

void RecordingHelper::AddTakeFailure(const zvcore::UTF16String& path, const std::string& why)
{
    // The set is not emptied between runs, so one path is reported once in the helper's lifetime,
    // even if both the recording and the later metadata write fail for it.
    if (!failedTakePaths_.insert(path).second)
        return;
    takeFailures_.push_back(u"the take \"" + path + u"\" could not be written: " + zvcore::UTF8to16(why));
}

std::vector<zvcore::UTF16String> RecordingHelper::TakeFailures()
{
    std::vector<zvcore::UTF16String> failures;
    // Swapping with an empty list hands the messages over and clears the member in one step, so no
    // message is returned twice.
    failures.swap(takeFailures_);
    return failures;
}

// Queues one background write per document that has an asset specifier and returns without
// waiting. OnMetadataSaveFinished deals with each result.
void RecordingHelper::SaveMetadata()
{
    const DocumentList documents = recordingDocuments_;
    for (const DocumentPtr& document : documents) {
        const boost::intrusive_ptr<WaveDocument> wave = boost::dynamic_pointer_cast<WaveDocument>(document);
        const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
        if (!specifier)
            continue;
        const boost::intrusive_ptr<Metadata> metadata = asset->GetMetadata();
        const boost::intrusive_ptr<hbe::InjectXmpOperation> operation(new hbe::InjectXmpOperation(
            GetLocString("$$$/app/export/SaveMetadataProgress=Saving Metadata..."),
            GetLocString("$$$/app/export/SaveMetadataDescription=Save Metadata"), specifier->GetPath(),
            metadata ? metadata->GetXmpMetadata() : nullptr,
            hbe::PlioxHost::GetXmpHandlerIdForPlugin(specifier->GetPlioxHandlerID())));
        // Entered before the operation is queued, because the finish handler ignores a document it
        // does not find in this list.
        documentsSavingMetadata_.push_back(document);
        // The bound pointers keep the document and the helper until the write has ended.
        const boost::intrusive_ptr<RecordingHelper> self(this);
        operation->ConnectToProcessingFinishedSignal(
            [document, self](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
                OnMetadataSaveFinished(document, self, std::move(finished));
            },
            50);
        asset->StartNewJob(operation);
        hbe::AsyncQueueManager::Queue(operation, 0);
    }
}

void RecordingHelper::OnMetadataSaveFinished(DocumentPtr document, boost::intrusive_ptr<RecordingHelper> helper,
                                             boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    // A missing helper or a document not on the saving list ends the call, so a repeated report
    // for the same write has no further effect.
    if (!helper)
        return;
    DocumentList& saving = helper->documentsSavingMetadata_;
    const auto found = std::find(saving.begin(), saving.end(), document);
    if (found == saving.end())
        return;
    // The take's file is rewritten by this save: one that did not complete leaves no take.
    const auto* inject = dynamic_cast<const hbe::InjectXmpOperation*>(operation.get());
    if (inject && inject->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String text = inject->GetOperationError().GetErrorText();
        helper->AddTakeFailure(inject->GetPath(), text.empty() ? std::string("the write did not complete")
                                                               : zvcore::UTF16to8(text));
    }
    // The peak file is attempted after a failed metadata write too; only the preference and a
    // missing asset or sequence prevent it.
    if (const boost::intrusive_ptr<WaveDocument> wave = boost::dynamic_pointer_cast<WaveDocument>(document))
        if (ReadFlag(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, true))
            if (const boost::intrusive_ptr<WaveAsset> asset = wave->GetWaveAsset())
                if (const auto sequence = asset->GetAudioSourceSequence(false))
                    sequence->SavePeakFile({});
    // Removed last, so the document still counts as being saved while its peak file is written.
    saving.erase(std::find(saving.begin(), saving.end(), document));
}

void RecordingHelper::OnPlayerChanged(boost::intrusive_ptr<zvplayer::Player> player)
{
    // The old connection is cut before the checks, so a null player or one without a master stream
    // leaves the helper following nothing instead of the previous player.
    loopBackConnection_.disconnect();
    if (!player)
        return;
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player->GetMasterPlaybackStream();
    if (!master)
        return;
    // The clips are changed on the main thread, in the order the loop-backs came. Raised there
    // (as the player does) a loop-back is applied at once, so that it and the recorder's count of
    // passes agree; raised on another thread it is posted, and the main thread finds the helper
    // through the token the destructor empties.
    const std::shared_ptr<RecordingHelper*> token = aliveToken_;
    loopBackConnection_ = master->GetStreamLoopedBackSignal().connect(
        [token](boost::intrusive_ptr<zvplayer::PlaybackStream> stream) {
            if (zvcore::threads::CurrentThreadIsRegisteredMainThread()) {
                if (RecordingHelper* helper = *token)
                    helper->OnStreamLoopedBack(stream);
                return;
            }
            zvcore::threads::MainThreadQueue::Get().Post([token, stream]() {
                if (RecordingHelper* helper = *token)
                    helper->OnStreamLoopedBack(stream);
            });
        });
}

} // namespace app
