/*
 * Collects the tracks of a multitrack document for export and runs them as one operation. Each
 * track added gets an entry in trackExports_ with its render and write operations and the session
 * records of its track, clips and files. Track and file numbers come from counters shared by all
 * entries, so the records fit together in one session. CreateOperation puts the tracks first, then
 * the session export, into whose record the collected ones are placed, then the follow-ups. File
 * settings are read as each track is added and so have to be set before.
 */
#include "Export/TrackExporter.h"

#include <algorithm>

#include "Asset/AssetSpecifier.h"
#include "Asset/VideoAsset.h"
#include "Document/FileNameUtils.h"
#include "Document/VideoDocument.h"
#include "Export/SessionExport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "SessionRecords/TrackRecords.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PlioxHost.h"
#include "hbe/VideoClipTrack.h"

namespace app {

// Reset runs here because the reserved track numbers must be known before the first track is
// added. It reads document_, which the initializer list has set by then; a null document is
// accepted.
TrackExporter::TrackExporter(const boost::intrusive_ptr<MultitrackDocument>& document, bool includeMetadata,
                             const zvcore::UTF16String& progress, const zvcore::UTF16String& description)
    : document_(document), includeMetadata_(includeMetadata), progress_(progress), description_(description)
{
    Reset();
}

TrackExporter::~TrackExporter() = default;

// Hands out numbers in rising order and skips the reserved ones: with 1 and 2 reserved, three
// calls give 0, 3 and 4.
uint32_t TrackExporter::TakeTrackNumber()
{
    while (reservedTrackNumbers_.count(nextTrackNumber_))
        ++nextTrackNumber_;
    return nextTrackNumber_++;
}

// Drops the collected tracks, the session export and the follow-ups and starts all counters again.
// The file settings and the texts stay.
void TrackExporter::Reset()
{
    nextTrackNumber_ = 0;
    nextTrackIndex_ = 0;
    reservedTrackNumbers_.clear();
    const boost::intrusive_ptr<hbe::MultitrackSequence> own = document_ ? document_->GetMultitrackSequence() : nullptr;
    // A newly created session shows which IDs such a session gives its master and metronome. They
    // are reserved along with those of the document's session, so that no exported track takes one
    // of them.
    const boost::intrusive_ptr<hbe::MultitrackSequence> fresh =
        hbe::MultitrackSequence::Create(u"", zvmediatypes::CreateStereoChannelLayout(), 48000);
    for (const auto& sequence : {own, fresh}) {
        const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
        // The document's sequence can be null, and the loop then goes on with the fresh one.
        if (!group)
            continue;
        if (group->GetMasterTrack())
            reservedTrackNumbers_.insert(uint32_t(group->GetMasterTrack()->GetID()));
        if (group->GetMetronomeTrack())
            reservedTrackNumbers_.insert(uint32_t(group->GetMetronomeTrack()->GetID()));
    }
    nextFileNumber_ = 0;
    sessionExport_.reset();
    followUps_.clear();
    trackExports_.clear();
    // Names handed out before the reset no longer count as used.
    uniqueFiles_.Reset();
}

// Makes the export of the session file itself and, if a name is given, puts that name and the
// channel layout into its record.
void TrackExporter::SetSessionExport(const zvcore::UTF16String& name,
                                     const std::vector<zvmediatypes::AudioChannelDescription>& layout,
                                     const zvcore::filesupport::File& file, const zvcore::utility::Guid& handler,
                                     const boost::intrusive_ptr<session::SessionUIState>& viewState)
{
    sessionExport_ = session::CreateMTExportOperation(file.FullPath(), document_, handler, hbe::ExportConstants::kExportType_Export,
                                                      session::SessionExportFlags(0x24), viewState);
    auto* operation = dynamic_cast<ExportMultitrackOperation*>(sessionExport_.get());
    // The operation is already stored at this point, so an early return leaves the session export
    // in place with its record unchanged.
    if (!operation || name.empty() || !operation->GetSessionInfo())
        return;
    // The record is edited as a clone and then set again, so the one the operation handed out is
    // not altered behind its back.
    boost::intrusive_ptr<session::SessionInfo> record = session::CloneSessionInfo(*operation->GetSessionInfo());
    if (!record)
        return;
    record->name = name;
    record->masterChannels = layout;
    operation->SetSessionInfo(record);
}

// Takes an operation made elsewhere. CreateOperation fills a record given here in place and
// prefers it to the operation's own, which also serves an operation that is not an
// ExportMultitrackOperation. A null record leaves an earlier one as it is.
void TrackExporter::SetSessionExportOperation(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                              session::SessionInfo* record)
{
    sessionExport_ = operation;
    if (record)
        sessionRecord_ = record;
}

const boost::intrusive_ptr<hbe::AsyncOperation>& TrackExporter::GetSessionExportOperation() const
{
    return sessionExport_;
}

// Follow-ups run after the session export in the order they were added. Null is dropped here, so
// the size of the list can be used to work out the shares.
void TrackExporter::AddFollowUpOperation(const boost::intrusive_ptr<hbe::AsyncOperation>& operation)
{
    if (operation)
        followUps_.push_back(operation);
}

// --- adding tracks

hbe::AudioFormat TrackExporter::FormatAtRate(const boost::intrusive_ptr<hbe::AudioTrack>& track, int sampleRate)
{
    // A null track gives a default format with the rate set. AddTracksOfKind relies on this, as it
    // asks for the master's format before the master is tested.
    hbe::AudioFormat format = track ? track->GetAudioFormat() : hbe::AudioFormat();
    format.SetSampleRate(sampleRate);
    return format;
}

// Applies the sample type of the file settings, where unknown means that the track's own is kept.
// The Add methods pass the result both to the export and to the record, so the two agree.
hbe::AudioFormat TrackExporter::Written(hbe::AudioFormat format) const
{
    if (fileSettings_.sampleType != pliox::kAudioSampleType_Unknown)
        format.SetSampleType(fileSettings_.sampleType);
    return format;
}

void TrackExporter::AddExport(const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                              const TrackExportResult& result, uint64_t firstChannel)
{
    RegisterTrackExport(track, format, result, firstChannel);
}

// Leaves the choice of the render to CreateTrackExport. The optional texts fall to Progress and
// Description to resolve.
void TrackExporter::AddTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                             const zvcore::filesupport::File& file, uint64_t firstChannel,
                             const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    if (!track)
        return;
    AddExport(track, Written(format),
              CreateTrackExport(document_, track, Written(format), file, includeMetadata_, Progress(progress), Description(description), fileSettings_),
              firstChannel);
}

void TrackExporter::AddTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track, int sampleRate,
                             const zvcore::filesupport::File& file, uint64_t firstChannel,
                             const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    AddTrack(track, FormatAtRate(track, sampleRate), file, firstChannel, progress, description);
}

// For a clip track whose type the caller knows. An empty track yields a result without operations
// but is still registered, so it keeps its place in the session.
void TrackExporter::AddClipTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track, const hbe::AudioFormat& format,
                                 const zvcore::filesupport::File& file, uint64_t firstChannel,
                                 const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    if (!track)
        return;
    AddExport(track, Written(format),
              CreateClipTrackExport(document_, track, Written(format), file, includeMetadata_, Progress(progress),
                                    Description(description), fileSettings_),
              firstChannel);
}

void TrackExporter::AddClipTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track, int sampleRate,
                                 const zvcore::filesupport::File& file, uint64_t firstChannel,
                                 const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    AddClipTrack(track, FormatAtRate(track, sampleRate), file, firstChannel, progress, description);
}

// The bus counterpart of AddClipTrack; its render goes through a temporary file.
void TrackExporter::AddBusTrack(const boost::intrusive_ptr<hbe::BusTrack>& track, const hbe::AudioFormat& format,
                                const zvcore::filesupport::File& file, uint64_t firstChannel,
                                const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    if (!track)
        return;
    AddExport(track, Written(format),
              CreateBusTrackExport(document_, track, Written(format), file, includeMetadata_, Progress(progress),
                                   Description(description), fileSettings_),
              firstChannel);
}

void TrackExporter::AddBusTrack(const boost::intrusive_ptr<hbe::BusTrack>& track, int sampleRate,
                                const zvcore::filesupport::File& file, uint64_t firstChannel,
                                const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    AddBusTrack(track, FormatAtRate(track, sampleRate), file, firstChannel, progress, description);
}

// The rendered master is registered like any other track and becomes an ordinary clip track in the
// session's records, beside the master track that CreateOperation keeps.
void TrackExporter::AddMasterTrack(const boost::intrusive_ptr<hbe::MasterTrack>& track, const hbe::AudioFormat& format,
                                   const zvcore::filesupport::File& file, uint64_t firstChannel,
                                   const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    if (!track)
        return;
    AddExport(track, Written(format),
              CreateMasterTrackExport(document_, track, Written(format), file, includeMetadata_, Progress(progress),
                                      Description(description), fileSettings_),
              firstChannel);
}

void TrackExporter::AddMasterTrack(const boost::intrusive_ptr<hbe::MasterTrack>& track, int sampleRate,
                                   const zvcore::filesupport::File& file, uint64_t firstChannel,
                                   const zvcore::UTF16String* progress, const zvcore::UTF16String* description)
{
    AddMasterTrack(track, FormatAtRate(track, sampleRate), file, firstChannel, progress, description);
}

// Kind 1 adds the clip tracks, 2 the buses and 3 the master; other values add nothing. A given
// format holds for every track, while null means that each track keeps its own format at the given
// rate.
void TrackExporter::AddTracksOfKind(int kind, const hbe::AudioFormat* format, int sampleRate,
                                    const zvcore::filesupport::Dir& folder, const zvcore::UTF16String* progress,
                                    const zvcore::UTF16String* description, const zvcore::UTF16String* suffix)
{
    if (!document_ || kind < 1 || kind > 3)
        return;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document_->GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    if (!group)
        return;
    const auto formatOf = [&](const boost::intrusive_ptr<hbe::AudioTrack>& track) {
        return format ? *format : FormatAtRate(track, sampleRate);
    };
    // A missing master needs no test here: it gets an empty file, and AddMasterTrack returns
    // without adding it.
    if (kind == 3) {
        const boost::intrusive_ptr<hbe::MasterTrack> master = group->GetMasterTrack();
        AddMasterTrack(master, formatOf(master), MakeTrackFile(master, folder, suffix), 0, progress, description);
        return;
    }
    // The tracks are added in the order of the group, which also becomes their order in the
    // session.
    for (int i = 0; i < group->GetNumTracks(); ++i) {
        const boost::intrusive_ptr<hbe::AudioTrack> track = group->GetAudioTrackAtIndex(i);
        if (kind == 1) {
            if (const boost::intrusive_ptr<hbe::AudioClipTrack> clips = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track))
                AddClipTrack(clips, formatOf(track), MakeTrackFile(track, folder, suffix), 0, progress, description);
        } else if (const boost::intrusive_ptr<hbe::BusTrack> bus = boost::dynamic_pointer_cast<hbe::BusTrack>(track);
                   bus && !dynamic_cast<hbe::MasterTrack*>(bus.get())) {
            // A master met in the list is left out of the buses, since it is exported as kind 3.
            AddBusTrack(bus, formatOf(track), MakeTrackFile(track, folder, suffix), 0, progress, description);
        }
    }
}

// Adds a track to the session's records without any audio. CreateOperation finds no operations in
// the entry and skips it, but the entry is enough for Start to go ahead.
void TrackExporter::AddEmptyTrack(uint32_t channelCount, const zvcore::UTF16String& name, uint64_t firstChannel)
{
    auto entry = boost::shared_ptr<TrackExportInfo>(new TrackExportInfo);
    entry->audioTrack = MakeAudioTrackRecord(TakeTrackNumber(), channelCount, name, firstChannel);
    // The record was made with its number as index. The index is replaced because numbers skip the
    // reserved ones and indexes must not: with 1 and 2 reserved, the second track has number 3 and
    // index 1.
    entry->audioTrack->index = nextTrackIndex_++;
    trackExports_.push_back(entry);
}

// Video is not rendered. The records point to the media files the clips already use, and the entry
// has no operations.
void TrackExporter::AddVideoTrack(const boost::intrusive_ptr<hbe::VideoClipTrack>& track)
{
    if (!track)
        return;
    auto entry = boost::shared_ptr<TrackExportInfo>(new TrackExportInfo);
    entry->videoTrack = MakeVideoTrackRecord(TakeTrackNumber(), track->GetName());
    entry->videoTrack->index = nextTrackIndex_++;
    for (const boost::intrusive_ptr<hbe::Clip>& clip : track->GetClips()) {
        // Without a document the clips cannot be traced to their media, so the track is recorded
        // with no clips.
        if (!dynamic_cast<hbe::VideoClip*>(clip.get()) || !document_)
            continue;
        const auto* video = dynamic_cast<VideoDocument*>(document_->GetDocumentForClip(clip).get());
        const boost::intrusive_ptr<VideoAsset> asset = video ? video->GetVideoAsset() : nullptr;
        const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
        // A clip without a source is left out before it uses up a file number.
        if (!specifier)
            continue;
        hbe::VideoFormat format;
        asset->GetVideoFormat(format);
        const zvcore::filesupport::File file(specifier->GetPath());
        // The file and the clip record share one number, which links them, so the counter moves on
        // only after both are made. Each clip gets a file record of its own, even if two clips use
        // the same source.
        entry->files.push_back(MakeMediaFileRecord(nextFileNumber_, clip->GetDuration(), *specifier));
        entry->videoTrack->clips.push_back(
            MakeVideoClipRecord(nextFileNumber_, clip->GetStartTime(), clip->GetDuration(), format, file.GetTitle()));
        ++nextFileNumber_;
    }
    trackExports_.push_back(entry);
}

// --- files

zvcore::filesupport::File TrackExporter::MakeTrackFile(const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                                       const zvcore::filesupport::Dir& folder,
                                                       const zvcore::UTF16String* suffix)
{
    // An empty file stands for failure, both for a missing track and when no unique name is found.
    if (!track)
        return {};
    zvcore::UTF16String name;
    // The master takes the name of the session's asset and falls back to its own track name when
    // there is no asset.
    if (dynamic_cast<const hbe::MasterTrack*>(track.get())) {
        const boost::intrusive_ptr<Asset> asset = document_ ? document_->GetAsset() : nullptr;
        name = asset ? asset->GetDisplayName(false) : track->GetName();
    } else {
        name = track->GetName();
    }
    if (suffix)
        name += *suffix;
    // Comes after the suffix is added, so that illegal characters in the suffix are replaced too.
    ReplaceIllegalCharacters(name);
    zvcore::filesupport::File candidate(folder, name + u"." + FileExtension(), false);
    // uniqueFiles_ is kept between calls, so tracks of one export that have the same name are
    // checked against the same set. The candidate is returned as it stands after this call.
    if (!uniqueFiles_.GetUnique(candidate, false))
        return {};
    return candidate;
}

// Takes the first extension the WAVE handler allows, without a dot, which MakeTrackFile puts in
// front. Empty when the handler lists none.
zvcore::UTF16String TrackExporter::GetTrackFileExtension()
{
    const hbe::PlioxHandlerID wave(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave), u"");
    const std::vector<zvcore::UTF16String> extensions = hbe::PlioxHost::Instance().GetAllowedExportExtensions(wave, u"");
    return extensions.empty() ? zvcore::UTF16String() : extensions.front();
}

// Affects only tracks and file names made after this call; entries already added keep the settings
// they were made with.
void TrackExporter::SetFileSettings(const TrackFileSettings& settings) { fileSettings_ = settings; }

zvcore::UTF16String TrackExporter::FileExtension() const
{
    if (fileSettings_.IsWave())
        return GetTrackFileExtension();
    // For another handler its first extension is used, and the one for WAVE if it lists none.
    const std::vector<zvcore::UTF16String> extensions =
        hbe::PlioxHost::Instance().GetAllowedExportExtensions(fileSettings_.handler, u"");
    return extensions.empty() ? GetTrackFileExtension() : extensions.front();
}

// --- records

boost::intrusive_ptr<session::AudioTrackInfo> TrackExporter::MakeAudioTrackRecord(uint32_t trackNumber,
                                                                                  uint32_t channelCount,
                                                                                  const zvcore::UTF16String& name,
                                                                                  uint64_t firstChannel)
{
    boost::intrusive_ptr<session::AudioTrackInfo> record(new session::AudioTrackInfo);
    // Every exported audio track is recorded as a clip track, also a bus or master, since the
    // session finds its audio in finished files.
    record->trackType = session::kTrackType_AudioClip;
    record->id = trackNumber;
    // Only a starting value: the callers put their own running index here.
    record->index = trackNumber;
    record->parameter.name = name;
    record->audio.channelCount = channelCount;
    // The session's channel assignment reads the first channel from here.
    record->audio.reserved64 = int64_t(firstChannel);
    return record;
}

boost::intrusive_ptr<session::VideoTrackInfo> TrackExporter::MakeVideoTrackRecord(uint32_t trackNumber,
                                                                                  const zvcore::UTF16String& name)
{
    boost::intrusive_ptr<session::VideoTrackInfo> record(new session::VideoTrackInfo);
    record->id = trackNumber;
    record->index = trackNumber;
    record->parameter.name = name;
    return record;
}

// The clip plays its file from the first frame, so only its place on the timeline and its length
// vary. The file number serves as the clip's index and as the link to the file record.
boost::intrusive_ptr<session::ClipInfo> TrackExporter::MakeClipRecord(uint32_t fileNumber, int64_t start, int64_t length,
                                                                      uint32_t channelCount,
                                                                      const zvcore::UTF16String& name)
{
    boost::intrusive_ptr<session::ClipInfo> record(new session::ClipInfo);
    record->index = fileNumber;
    record->fileId = fileNumber;
    record->sourceStart = 0;
    record->startTime = start;
    record->duration = length;
    record->name = name;
    // Channels are mapped one to one: with two channels, 0 goes to 0 and 1 to 1. A count of zero,
    // as video clips pass, leaves the map as it was.
    for (uint32_t channel = 0; channel < channelCount; ++channel)
        record->channelMap[channel] = channel;
    return record;
}

boost::intrusive_ptr<session::ClipInfo> TrackExporter::MakeVideoClipRecord(uint32_t fileNumber, int64_t start,
                                                                           int64_t length, const hbe::VideoFormat& format,
                                                                           const zvcore::UTF16String& name)
{
    boost::intrusive_ptr<session::ClipInfo> record = MakeClipRecord(fileNumber, start, length, 0, name);
    record->videoFormat.format = format;
    return record;
}

// The number must be the one used in the clip records that play this file.
boost::intrusive_ptr<session::WaveFileInfo> TrackExporter::MakeFileRecord(uint32_t fileNumber, int64_t length,
                                                                          const zvcore::filesupport::File& file)
{
    boost::intrusive_ptr<session::WaveFileInfo> record(new session::WaveFileInfo);
    record->fileId = fileNumber;
    record->path = file.FullPath();
    record->duration = length;
    return record;
}

// Extends the file record with the import handler and its settings, since this media was not
// written by the exporter and may need the same handler to be opened again.
boost::intrusive_ptr<session::WaveFileInfo> TrackExporter::MakeMediaFileRecord(uint32_t fileNumber, int64_t length,
                                                                               const AssetSpecifier& specifier)
{
    boost::intrusive_ptr<session::WaveFileInfo> record =
        MakeFileRecord(fileNumber, length, zvcore::filesupport::File(specifier.GetPath()));
    record->importHandlerId = specifier.GetPlioxHandlerID().handlerID;
    record->privateSettings = specifier.GetPrivateSettings();
    return record;
}

// Builds the entry for one exported track: its operations, a track record and one file and clip
// record for each file written.
void TrackExporter::RegisterTrackExport(const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                                        const TrackExportResult& result, uint64_t firstChannel)
{
    auto entry = boost::shared_ptr<TrackExportInfo>(new TrackExportInfo);
    entry->renderOperation = result.renderOperation;
    entry->writeOperation = result.writeOperation;
    // The channel count comes from the written format, which may differ from that of the track.
    const uint32_t channels = uint32_t(format.GetChannelCount());
    entry->audioTrack = MakeAudioTrackRecord(TakeTrackNumber(), channels, track ? track->GetName() : zvcore::UTF16String(),
                                             firstChannel);
    entry->audioTrack->index = nextTrackIndex_++;
    // An empty clip track keeps its track record but gets no clips and no files.
    if (!IsClipTrackEmpty(track)) {
        // The files of a split track are laid end to end: lengths of 600 and 400 give clips at 0
        // and 600, which together play as the whole track. Position and length are both in frames
        // at the file's rate.
        int64_t position = 0;
        for (const auto& [file, length] : result.files) {
            entry->files.push_back(MakeFileRecord(nextFileNumber_, length, file));
            entry->audioTrack->clips.push_back(MakeClipRecord(nextFileNumber_, position, length, channels, file.GetTitle()));
            position += length;
            ++nextFileNumber_;
        }
    }
    trackExports_.push_back(entry);
}

// Appends to the three lists without clearing them, which CreateOperation does first. The records
// are shared and not copied, so changes made to them afterwards also show in the entries.
void TrackExporter::CollectSessionRecords(std::vector<boost::intrusive_ptr<session::AudioTrackInfo>>& audioTracks,
                                          std::vector<boost::intrusive_ptr<session::VideoTrackInfo>>& videoTracks,
                                          std::vector<boost::intrusive_ptr<session::WaveFileInfo>>& files) const
{
    for (const auto& entry : trackExports_) {
        if (entry->audioTrack)
            audioTracks.push_back(entry->audioTrack);
        if (entry->videoTrack)
            videoTracks.push_back(entry->videoTrack);
        files.insert(files.end(), entry->files.begin(), entry->files.end());
    }
}

// --- running

float TrackExporter::FollowUpShare(size_t followUps)
{
    // What the track stage leaves is divided evenly among the follow-ups and the session export,
    // for which the one is added; it also keeps the divisor above zero. If the stage weighed 0.8,
    // three follow-ups would give each part 0.2 / 4 = 0.05.
    return (1.0f - kTrackStageWeight) / float(followUps + 1);
}

// Puts the entries together into one chain and completes the session's record on the way. The new
// chain holds the same operation objects as the entries, not copies of them.
boost::intrusive_ptr<hbe::AsyncOperation> TrackExporter::CreateOperation()
{
    // Each track's render then its write, one after the other; the tracks are separate jobs, run
    // as many at once as there are processors.
    OperationList tracks;
    for (const auto& entry : trackExports_) {
        OperationList own;
        // The render has to come before the write, whose getter reads the render's result.
        for (const auto& operation : {entry->renderOperation, entry->writeOperation})
            if (operation)
                own.push_back(operation);
        // A single operation needs no wrapper, and an entry with none, such as a video or an empty
        // track, adds nothing to the stage.
        if (own.size() == 1)
            tracks.push_back(own.front());
        else if (!own.empty())
            tracks.push_back(new hbe::MultiAsyncOperation(u"", u"", own));
    }
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> stage(new hbe::MultiAsyncOperation(u"", u"", tracks));
    stage->SetChildrenIndependent(true);
    stage->SetConcurrency(hbe::MultiAsyncOperation::kEveryProcessor);
    const float share = FollowUpShare(followUps_.size());
    std::vector<std::pair<hbe::AsyncOperationPtr, float>> weighted;
    // The stage is first in the chain, so the tracks' files are dealt with before the session that
    // refers to them is written.
    weighted.emplace_back(stage, kTrackStageWeight);
    if (sessionExport_) {
        auto* operation = dynamic_cast<ExportMultitrackOperation*>(sessionExport_.get());
        boost::intrusive_ptr<session::SessionInfo> record = sessionRecord_;
        // Without a record from the caller, a clone of the operation's own is filled and handed
        // back to it below.
        if (!record && operation && operation->GetSessionInfo())
            record = session::CloneSessionInfo(*operation->GetSessionInfo());
        if (record) {
            // The session's master stays, so that the written session plays: every exported track
            // feeds it. Its identifier is one the exported tracks never take; one that meets theirs
            // all the same moves above them.
            boost::intrusive_ptr<session::AudioTrackInfo> master;
            // The master must be picked out before the lists are cleared; the pointer held here
            // keeps it alive after that.
            for (const auto& track : record->audioTracks)
                if (track && track->trackType == session::kTrackType_Master)
                    master = track;
            record->audioTracks.clear();
            record->videoTracks.clear();
            record->files.clear();
            // The records of the exported tracks replace those of the original session, whose
            // clips refer to other files.
            CollectSessionRecords(record->audioTracks, record->videoTracks, record->files);
            if (master) {
                const bool taken = std::any_of(record->audioTracks.begin(), record->audioTracks.end(),
                                               [&](const auto& track) { return track && track->id == master->id; });
                // The new ID lies above every number handed out and every one reserved. With
                // tracks 0, 3 and 4, a next number of 5 and 1 and 2 reserved, a master with ID 3
                // moves to max(5, 3) = 5.
                if (taken)
                    master->id = std::max(nextTrackNumber_, reservedTrackNumbers_.empty() ? 0u : *reservedTrackNumbers_.rbegin() + 1);
                // The outputs are set once the master's ID is final and before the master joins
                // the list; otherwise the tracks could point to an old ID, or the master to
                // itself.
                for (const auto& track : record->audioTracks)
                    track->audio.outputTrackId = master->id;
                record->audioTracks.push_back(master);
            }
            if (operation)
                operation->SetSessionInfo(record);
        }
        // The session export is run even when there is no record to fill.
        weighted.emplace_back(sessionExport_, share);
    }
    for (const auto& followUp : followUps_)
        weighted.emplace_back(followUp, share);
    boost::intrusive_ptr<hbe::MultiAsyncOperation> chain(new hbe::MultiAsyncOperation(progress_, description_, weighted));
    // The stage and the wrappers inside it have empty texts, so the chain is told to use its own.
    chain->UseOwnDescription(true);
    return chain;
}

// Returns false without starting anything when no track was added, there is no document or the
// slot cannot be connected.
bool TrackExporter::Start(const Slot& finished, int group)
{
    if (trackExports_.empty() || !document_)
        return false;
    const boost::intrusive_ptr<hbe::AsyncOperation> chain = CreateOperation();
    // The slot is connected before the start, so that even a very short operation cannot finish
    // unnoticed.
    if (!chain->ConnectToProcessingFinishedSignal(finished, group))
        return false;
    document_->StartMultitrackAsyncOperation(chain);
    return true;
}

bool TrackExporter::Start(const Slot& started, const Slot& finished, int group)
{
    if (trackExports_.empty() || !document_)
        return false;
    const boost::intrusive_ptr<hbe::AsyncOperation> chain = CreateOperation();
    // The second connection is tried only if the first succeeds, and the chain starts only when
    // both are in place.
    const bool connected = chain->ConnectToProcessingStartedSignal(started, group) &&
                           chain->ConnectToProcessingFinishedSignal(finished, group);
    if (connected)
        document_->StartMultitrackAsyncOperation(chain);
    return connected;
}

// Starts the export with no one listening, so true says only that it was started and not how it
// ended.
bool TrackExporter::Start()
{
    if (trackExports_.empty() || !document_)
        return false;
    document_->StartMultitrackAsyncOperation(CreateOperation());
    return true;
}

// Lists the single operations without the wrappers CreateOperation adds, each render directly
// before its write. The given list is emptied first, and follow-ups are not included.
void TrackExporter::GetOperations(OperationList& operations, bool withSessionExport) const
{
    operations.clear();
    for (const auto& entry : trackExports_) {
        if (entry->renderOperation)
            operations.push_back(entry->renderOperation);
        if (entry->writeOperation)
            operations.push_back(entry->writeOperation);
    }
    // Placed last, matching its place after the tracks in the chain.
    if (withSessionExport && sessionExport_)
        operations.push_back(sessionExport_);
}

} // namespace app
