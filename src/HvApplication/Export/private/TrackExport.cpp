/*
 * Turns one track of a multitrack session into a render operation and a write operation, together
 * with the list of files the write produces. CreateTrackExport picks the creator by track type;
 * each creator builds its render and hands CreateSegmentedWriteOperation a getter that reads from
 * it. The getter is called only when a write starts, so the render has to be finished before the
 * write runs. Lengths in the file list are in frames at the file's rate, while the getters take
 * ranges at the session's rate. Where a single float WAVE file matches the mixdown exactly, the
 * render writes the file itself and the write is left empty.
 */
#include "Export/TrackExport.h"

#include <algorithm>
#include <string>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Export/SimpleExporter.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Rendering/BounceToTrackHelper.h"
#include "Preferences/ApplicationSettings.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/BusTrack.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

namespace {

/// A write that cannot be split into files fails with its reason when it runs, rather than
/// ending as if the track had been written.
class FailedWrite : public hbe::AsyncOperation {
public:
    // Both texts are empty, as for the other inner operations here; the reason travels in the
    // exception instead.
    explicit FailedWrite(zvcore::UTF16String reason) : AsyncOperation(u"", u""), reason_(std::move(reason)) {}

protected:
    // Thrown at run time rather than when the export is put together, so the failure reaches
    // whoever listens to the running operation.
    void Process() override { throw hbe::AsyncOperationException(hbe::AsyncOperationError(-1, reason_)); }

private:
    zvcore::UTF16String reason_;
};

// The value starts as true, so a preference the lookup leaves untouched counts as switched on.
bool ReadDataPreference(const zvcore::UTF16String& key)
{
    bool value = true;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsData, key, value, ApplicationSettings::ApplicationSettingsFile);
    return value;
}

// Zero marks a sample type with no size here. SplitIntoSegments answers it with no segments, which
// in turn becomes a FailedWrite.
int BytesPerSample(pliox::AudioSampleType type)
{
    switch (type) {
    case pliox::kAudioSampleType_8Bit: return 1;
    case pliox::kAudioSampleType_16Bit: return 2;
    case pliox::kAudioSampleType_24Bit: return 3;
    case pliox::kAudioSampleType_32BitFloat: return 4;
    default: return 0;
    }
}

/// The bytes a WAVE file spends on the metadata beside its audio: the packet and the chunks of the
/// metadata, the broadcast-wave chunk and the chunks of the markers, each with its header and pad.
int64_t MetadataBytes(const boost::intrusive_ptr<Metadata>& metadata)
{
    if (!metadata)
        return 0;
    // A chunk costs an 8-byte header and at most one pad byte, hence 9. Metadata estimated at 1000
    // bytes counts as 1000 + 9 + 9 + 602 = 1620 before any markers; a negative estimate counts as
    // zero.
    constexpr int64_t kChunkHead = 8 + 1, kBext = 602;
    int64_t bytes = std::max<int64_t>(metadata->GetEstimatedSize(), 0) + kChunkHead + kChunkHead + kBext;
    if (const boost::intrusive_ptr<hbe::MarkerContainer> markers = metadata->GetMarkerContainer()) {
        // A cue point, its label and its range's length; the list and cue chunks' own heads.
        bytes += 3 * kChunkHead + 8;
        // Texts are measured in UTF-8 bytes, as one character can take several. A marker costs 81
        // bytes plus its two texts: one named Intro with no description takes 24 + 19 + 14 + 29 =
        // 86. The range is counted for a marker without length too, and the pad byte whether or
        // not it is needed, so these parts of the estimate err on the high side and leave the
        // audio slightly less room.
        for (const auto& marker : markers->GetAllMarkers())
            bytes += 24 + (kChunkHead + 4 + int64_t(zvcore::UTF16to8(marker->GetName()).size()) + 1) +
                     (kChunkHead + 4 + int64_t(zvcore::UTF16to8(marker->GetDescription(false)).size()) + 1) +
                     (kChunkHead + 20);
    }
    return bytes;
}

/// A float file at the session's rate that one file holds is what the mixdown writes itself in
/// its own pass, with the metadata chunks the write would have put into its header: the render
/// then writes the stem, and the write has nothing left to do. Any other output is written from
/// the render, segment by segment.
void WriteInTheRendersPass(const boost::intrusive_ptr<hbe::MultitrackMixdownOperation>& render,
                           const hbe::AudioFormat& format, TrackExportResult& result)
{
    // Several files, or samples other than float, need the separate write, which can cut and
    // convert.
    if (!render || result.files.size() != 1 || format.GetSampleType() != pliox::kAudioSampleType_32BitFloat)
        return;
    const hbe::AudioFormat mix = render->GetAudioFormat();
    // The file's length is in frames at the file's rate and can be compared with the render's only
    // because the rates were found equal first.
    if (mix.GetSampleRate() != format.GetSampleRate() || mix.GetChannelCount() != format.GetChannelCount() ||
        render->GetLength() != result.files.front().second)
        return;
    // The write operation is already complete, so its header chunks and peak file path can be
    // taken from it instead of being worked out again. The pointer is borrowed from
    // result.writeOperation and must not be used after that is replaced below.
    const hbe::ExportAudioOperation* write = hbe::FindExportAudioOperation(result.writeOperation.get());
    if (!write)
        return;
    render->SetDestinationFile(result.files.front().first.NativePath(), write->GetWaveFileChunks());
    render->SetPeakFile(write->GetPeakFilePath());
    // An empty operation takes the place of the write, which would otherwise write the same file a
    // second time. result.files is kept, because the file still comes into being and the session's
    // records are made from that list.
    result.writeOperation = new hbe::MultiAsyncOperation(
        u"", u"", std::vector<std::pair<boost::intrusive_ptr<hbe::AsyncOperation>, float>>());
}

/// The session the clip track's stem is rendered from: the track alone, routed to a master in
/// the track's own layout, so that the render has the channels the track's file and record have.
/// A track in the session's layout is the session's copy holding that track alone, as the mixer
/// hears it solo; a track in a layout of its own (a mono track in a stereo session) is a copy of
/// the track in an empty session of its layout at the session's rate, silent when the track is.
boost::intrusive_ptr<hbe::MultitrackSequence> ClipTrackMixdownSequence(
    const boost::intrusive_ptr<MultitrackDocument>& document, const boost::intrusive_ptr<hbe::AudioClipTrack>& track)
{
    // Returns null when the session is missing, the track belongs to another session or the copy
    // cannot be set up; the caller then makes no export.
    const boost::intrusive_ptr<hbe::MultitrackSequence> whole = document->GetMultitrackSequence();
    if (!whole)
        return nullptr;
    const hbe::AudioFormat trackFormat = track->GetAudioFormat();
    // Only the number of channels decides which way is taken, not their layout.
    if (trackFormat.GetChannelCount() == whole->GetChannelCount())
        return whole->CloneForClipTrackMixdown(track);
    // The copy below takes its rate, duration and muting from this session and this track, so a
    // track of another group is refused.
    if (track->GetTrackGroup() != whole->GetAudioTrackGroup().get())
        return nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> own =
        hbe::MultitrackSequence::Create(u"", trackFormat.GetChannelLayout(), whole->GetSampleRate());
    // A failed Create leaves the copy null as well, so the one test below covers both and own is
    // not used when it is null.
    const boost::intrusive_ptr<hbe::AudioClipTrack> copy = own ? track->Clone() : nullptr;
    if (!copy || own->AppendAudioClipTrack(copy) < 0)
        return nullptr;
    // The copy keeps the session's duration, so the stem stays on the same timeline as the other
    // tracks.
    own->SetDuration(whole->GetDuration());
    // Solo has no use with one track alone, while muting is taken over from the original so that a
    // muted track gives a silent stem.
    copy->SetSolo(false);
    copy->SetMuting(track->IsMuting());
    // Sends into buses the copy's session does not hold feed nothing.
    for (int i = 0; i < hbe::AudioTrack::GetMaxSends(); ++i)
        if (copy->GetAudioSendComp(i))
            own->AssignAudioSend(copy, i, 0, -1);
    // The output has to point at the new session's master, as the ID the clone brings along
    // belongs to the old session.
    if (!own->AssignAudioOutput(copy, own->GetAudioTrackGroup()->GetMasterTrack()->GetID(), false, true))
        return nullptr;
    return own;
}

} // namespace

// The master is tested before the bus because a master track may pass the cast to BusTrack too,
// and it must take the mixdown and not the bounce. A null track or another type gives an empty
// result.
TrackExportResult CreateTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                    const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                                    const zvcore::filesupport::File& file, bool includeMetadata,
                                    const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings)
{
    if (auto clipTrack = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track))
        return CreateClipTrackExport(document, clipTrack, format, file, includeMetadata, progress, description, fileSettings);
    if (auto master = boost::dynamic_pointer_cast<hbe::MasterTrack>(track))
        return CreateMasterTrackExport(document, master, format, file, includeMetadata, progress, description, fileSettings);
    if (auto bus = boost::dynamic_pointer_cast<hbe::BusTrack>(track))
        return CreateBusTrackExport(document, bus, format, file, includeMetadata, progress, description, fileSettings);
    return {};
}

// An empty track gives a result with no operations and no files. The caller can still record the
// track, only without clips.
TrackExportResult CreateClipTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                        const boost::intrusive_ptr<hbe::AudioClipTrack>& track,
                                        const hbe::AudioFormat& format, const zvcore::filesupport::File& file,
                                        bool includeMetadata, const zvcore::UTF16String& progress,
                                        const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings)
{
    if (!document || !track || track->Empty())
        return {};
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = ClipTrackMixdownSequence(document, track);
    if (!sequence)
        return {};
    // The render runs from 0 over the whole content duration, the same length from which
    // CreateSegmentedWriteOperation works out its segments. The two must agree, or the ranges
    // asked for would not fit the rendered audio.
    const boost::intrusive_ptr<hbe::MultitrackMixdownOperation> render(new hbe::MultitrackMixdownOperation(
        progress, description, sequence, 0, document->GetContentDuration(), true));
    // The lambda holds a reference to the render, which keeps the rendered audio alive until the
    // write has let go of the getter.
    TrackExportResult result = CreateSegmentedWriteOperation(
        document, track, [render](int64_t start, int64_t length) { return ReadMixdownAudio(render, start, length); },
        format, file, includeMetadata, fileSettings);
    result.renderOperation = render;
    // Limited to WAVE because the header chunks handed to the render are those of a WAVE file.
    if (fileSettings.IsWave())
        WriteInTheRendersPass(render, format, result);
    return result;
}

// A bus is rendered by a bounce, which leaves its audio in a file and not in memory, so the getter
// here is ReadBounceAudio. The shortcut of writing in the render's pass is not tried, as it works
// with a mixdown operation only.
TrackExportResult CreateBusTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                       const boost::intrusive_ptr<hbe::BusTrack>& track, const hbe::AudioFormat& format,
                                       const zvcore::filesupport::File& file, bool includeMetadata,
                                       const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings)
{
    if (!document || !track || !document->GetMultitrackSequence())
        return {};
    const boost::intrusive_ptr<BounceToTrackHelper> helper(new BounceToTrackHelper(document->GetMultitrackSequence()));
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = helper->CreateBounceBusTrackSequence(track);
    if (!sequence)
        return {};
    // The bounce writes a file of its own: one in the run's temporary folder, which goes with the
    // operation.
    const zvcore::UTF16String runFolder = hbe::afs::AudioFileSystem::GetRunFolder();
    // An empty run folder is passed on as an empty path, so the test below catches a missing
    // folder and a missing file name alike.
    const zvcore::UTF16String path =
        runFolder.empty() ? runFolder : zvcore::utility::FileUtils::UniqueFileName(runFolder, u"Track Export", u".wav");
    if (path.empty())
        return {};
    // The bounce is made in float and in the bus's own format; the write brings it to the sample
    // type and rate of the file.
    const boost::intrusive_ptr<hbe::BounceToTrackOperation> render(new hbe::BounceToTrackOperation(
        progress, description, sequence, 0, document->GetContentDuration(), pliox::kAudioSampleType_32BitFloat,
        zvcore::filesupport::File(path), false, track->GetAudioFormat()));
    TrackExportResult result = CreateSegmentedWriteOperation(
        document, track, [render](int64_t start, int64_t length) { return ReadBounceAudio(render, start, length); },
        format, file, includeMetadata, fileSettings);
    result.renderOperation = render;
    return result;
}

TrackExportResult CreateMasterTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                          const boost::intrusive_ptr<hbe::MasterTrack>& track,
                                          const hbe::AudioFormat& format, const zvcore::filesupport::File& file,
                                          bool includeMetadata, const zvcore::UTF16String& progress,
                                          const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings)
{
    if (!document || !track || !document->GetMultitrackSequence())
        return {};
    // A clone of the session is rendered, so the operation has a sequence of its own while the
    // document keeps the original.
    const boost::intrusive_ptr<hbe::MultitrackMixdownOperation> render(new hbe::MultitrackMixdownOperation(
        progress, description, document->GetMultitrackSequence()->Clone(true), 0, document->GetContentDuration(), true));
    TrackExportResult result = CreateSegmentedWriteOperation(
        document, track, [render](int64_t start, int64_t length) { return ReadMixdownAudio(render, start, length); },
        format, file, includeMetadata, fileSettings);
    result.renderOperation = render;
    if (fileSettings.IsWave())
        WriteInTheRendersPass(render, format, result);
    return result;
}

// Splits the audio into files and makes one SimpleExporter operation for each. The write operation
// is set even when there is nothing to write, so a valid document and track give an operation in
// any case; without either of them the result is empty.
TrackExportResult CreateSegmentedWriteOperation(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                                const TrackAudioGetter& getter, const hbe::AudioFormat& format,
                                                const zvcore::filesupport::File& file, bool includeMetadata,
    const TrackFileSettings& fileSettings)
{
    TrackExportResult result;
    if (!document || !track)
        return result;
    const boost::intrusive_ptr<Metadata> metadata = includeMetadata ? MakeMixdownMetadata(document) : nullptr;
    const int documentRate = document->GetMultitrackSequence()
                                 ? document->GetMultitrackSequence()->GetAudioFormat().GetSampleRate()
                                 : format.GetSampleRate();
    // Describes what the getter will deliver: float samples at the session's rate with the track's
    // channel count. SimpleExporter compares it with the file's format to decide whether a
    // conversion is needed.
    hbe::AudioFormat source = hbe::AudioFormat::CreateDefaultAudioFormat(track->GetAudioFormat().GetChannelCount(), documentRate);
    source.SetSampleType(pliox::kAudioSampleType_32BitFloat);
    const int64_t sourceLength = document->GetContentDuration();
    int64_t length = sourceLength;
    // Segments are counted in frames of the file. Ten seconds at 48000 are 480000 frames in the
    // session and 441000 in a file at 44100.
    if (format.GetSampleRate() != documentRate)
        length = hbe::UpdateValueFromSampleRateChange(length, documentRate, format.GetSampleRate());

    std::vector<std::pair<boost::intrusive_ptr<hbe::AsyncOperation>, float>> writes;
    if (length != 0) {
        // A WAVE file holds its metadata too: the audio gets what is left of its size. The other
        // formats hold any length in one file.
        const auto segments =
            fileSettings.IsWave()
                ? SplitIntoSegments(length, SimpleExporter::GetMaximumDataSizeInBytes(format) - MetadataBytes(metadata), format)
                : std::vector<std::pair<int64_t, int64_t>>{{0, length}};
        // The one failing entry carries the full weight, as no other write is added beside it.
        if (segments.empty())
            writes.emplace_back(
                new FailedWrite(GetLocString("$$$/app/export/TrackExport/NoSegments=The track cannot be split into "
                                             "WAVE files of this format.")),
                1.0f);
        for (size_t i = 0; i < segments.size(); ++i) {
            const auto [start, count] = segments[i];
            const zvcore::filesupport::File segmentFile = MakeSegmentFile(file, int(i));
            // The getter reads the render, which is at the document's rate: the segment's range
            // is taken back to it (the conversion brings it to the file's rate again).
            const int64_t from = hbe::UpdateValueFromSampleRateChange(start, length, sourceLength);
            // The lengths stand in for rates: frame 220500 of 441000 becomes frame 240000 of
            // 480000. The end is scaled from start + count and not from the count, so the end of
            // one segment is exactly the start of the next and rounding leaves no gap or overlap.
            const int64_t to = hbe::UpdateValueFromSampleRateChange(start + count, length, sourceLength);
            // A file of several holds the markers of its own range, from its own start.
            boost::intrusive_ptr<Metadata> own = metadata;
            // A single file uses the common metadata as it is. Among several, each crops a clone,
            // since cropping the shared object would spoil it for the next segment.
            if (metadata && segments.size() > 1 && (own = metadata->Clone()))
                if (const boost::intrusive_ptr<MetadataEditor> editor = own->GetEditor())
                    if (const auto crop = editor->CreateCropAction(from, to - from, sourceLength, documentRate)) {
                        // The crop comes before the update, so the packet is built from the
                        // markers already moved to the segment's start. Both work at the session's
                        // rate; SimpleExporter changes the rate later.
                        crop->Redo();
                        own->UpdateXMPFromMarkers(documentRate);
                    }
            // No sequence is given because the render has not run yet; the audio comes from the
            // getter set below.
            const boost::intrusive_ptr<SimpleExporter> exporter(
                new SimpleExporter(nullptr, own, source, format, segmentFile));
            // Handler and getter have to be set before CreateExportOperation, which reads both.
            exporter->SetFileSettings(fileSettings.handler, fileSettings.privateSettings);
            // Everything is captured by value, as the operation runs long after this loop has
            // ended.
            exporter->SetAudioDataGetterFunction([getter, from, to] { return getter ? getter(from, to - from) : nullptr; });
            // Each file weighs as much as its share of the frames: 400, 400 and 200 of 1000 give
            // 0.4, 0.4 and 0.2.
            writes.emplace_back(exporter->CreateExportOperation(), float(count) / float(length));
            result.files.emplace_back(segmentFile, count);
        }
    }
    result.writeOperation = new hbe::MultiAsyncOperation(u"", u"", writes);
    return result;
}

// Returns start and length pairs in frames that cover the length without gaps. With 1000 frames of
// 16-bit stereo and 2400 bytes per file, 2400 / 2 / 2 = 600 frames fit, which gives (0, 600) and
// (600, 400). Input that cannot be split, such as an unknown sample type or no room left for
// audio, gives an empty list.
std::vector<std::pair<int64_t, int64_t>> SplitIntoSegments(int64_t length, int64_t largestSize,
                                                           const hbe::AudioFormat& format)
{
    std::vector<std::pair<int64_t, int64_t>> segments;
    const int bytes = BytesPerSample(format.GetSampleType());
    const int channels = format.GetChannelCount();
    if (bytes == 0 || channels == 0 || length <= 0 || largestSize <= 0)
        return segments;
    // Both divisions round down, so a segment holds whole frames and stays within the size.
    const int64_t perSegment = (largestSize / bytes) / channels;
    if (perSegment <= 0)
        return segments;
    // Rounds up: 1200 frames at 600 each give 1799 / 600 = 2 and no empty third segment, while
    // 1201 give 3.
    const int64_t count = (length - 1 + perSegment) / perSegment;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t start = i * perSegment;
        segments.emplace_back(start, std::min(perSegment, length - start));
    }
    return segments;
}

// The first file keeps its name and the later ones get a number: Mix.wav, Mix_1.wav, Mix_2.wav.
zvcore::filesupport::File MakeSegmentFile(const zvcore::filesupport::File& file, int index)
{
    if (index <= 0)
        return file;
    return zvcore::filesupport::File(file.Parent(),
                                     file.GetTitle() + u"_" + zvcore::UTF8to16(std::to_string(index)) + file.GetExtension(true),
                                     false);
}

// Two preferences add to the metadata independently: one brings in the session's own, the other
// the path of the session. Null comes back when neither applies, and MetadataBytes then counts
// nothing.
boost::intrusive_ptr<Metadata> MakeMixdownMetadata(const boost::intrusive_ptr<MultitrackDocument>& document)
{
    if (!document)
        return nullptr;
    boost::intrusive_ptr<Metadata> metadata;
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    if (ReadDataPreference(kPref_Data_IncludeMetadataInMixdown) && asset && asset->GetMetadata()) {
        // A clone is edited, so the export's marker packet and dates do not end up in the open
        // session.
        metadata = asset->GetMetadata()->Clone();
        if (metadata) {
            // The session's markers go into the packet the files carry.
            if (const auto sequence = document->GetMultitrackSequence())
                metadata->UpdateXMPFromMarkers(sequence->GetAudioFormat().GetSampleRate());
            if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata->GetXmpMetadata()) {
                xmp->SetBwfCreationDate();
                xmp->SetBwfTimeOffset(document->GetSMPTEStart());
            }
        }
    }
    const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    if (ReadDataPreference(kPref_Data_EmbedEditOriginalInMixdown) && specifier && !specifier->GetPath().empty()) {
        // With the session's metadata left out, a blank object is made just to carry the path.
        if (!metadata) {
            metadata = new Metadata;
            metadata->Initialize({}, true);
        }
        if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata->GetXmpMetadata()) {
            xmp->SetOriginationApp();
            xmp->EmbedProjectPath(specifier->GetPath());
        }
    }
    return metadata;
}

// Reads the mixdown's frames from start up to but not including start + length. It gives null as
// long as the operation has no audio, which is why the getters are called only once the write
// starts.
boost::intrusive_ptr<hbe::AudioSourceSequence> ReadMixdownAudio(
    const boost::intrusive_ptr<hbe::MultitrackMixdownOperation>& operation, int64_t start, int64_t length)
{
    if (!operation)
        return nullptr;
    hbe::AudioSelection audio;
    operation->GetAudioData(audio);
    if (audio.empty())
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> whole =
        hbe::AudioSourceSequence::Create(u"", audio, pliox::kAudioSampleType_32BitFloat);
    // The range is cut from a sequence over the whole mixdown, so start counts from the beginning
    // of the render.
    return whole ? hbe::AudioSourceSequence::CreateByCopy(whole, start, start + length) : nullptr;
}

// Does the same as ReadMixdownAudio for a bounce, whose audio lies in the file it rendered.
boost::intrusive_ptr<hbe::AudioSourceSequence> ReadBounceAudio(
    const boost::intrusive_ptr<hbe::BounceToTrackOperation>& operation, int64_t start, int64_t length)
{
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = operation ? operation->GetRenderedFile() : nullptr;
    if (!file)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> whole = hbe::AudioSourceSequence::Create(u"", file, u"");
    return whole ? hbe::AudioSourceSequence::CreateByCopy(whole, start, start + length) : nullptr;
}

// False for a null track, a bus and a master too: only a clip track can count as empty here, and
// the others keep their files in the records.
bool IsClipTrackEmpty(const boost::intrusive_ptr<hbe::AudioTrack>& track)
{
    const auto clipTrack = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track);
    return clipTrack && clipTrack->Empty();
}

} // namespace app
