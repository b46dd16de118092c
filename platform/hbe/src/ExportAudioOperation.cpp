#include "hbe/ExportAudioOperation.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chunks/BroadcastWaveChunk.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/FileUtils.h"
#include "hbe/InjectXmpOperation.h"
#include "hbe/MarkerChunks.h"
#include "hbe/MediaChunks.h"
#include "hbe/MetadataResource.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/XmpMetadata.h"
#include "hbe/pk/PeakFile.h"
#include "pk/FilePeaks.h"
#include "pk/WrittenPeaks.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/filesupport/GroupCommit.h"

namespace hbe {

namespace {

/// Writes the packet as a step of the export, not a job of its own.
class PacketWriter : public InjectXmpOperation {
public:
    using InjectXmpOperation::InjectXmpOperation;
    void Run() { Process(); }
};

[[noreturn]] void Fail(const zvcore::UTF16String& text) { throw AsyncOperationException(AsyncOperationError(-1, text)); }

/// The chunks of the file at `path` this system does not interpret, to go into a file of the same
/// family written from it: all but the audio's, the packet and the broadcast-wave chunk (written
/// anew), and what holds positions in the old audio (markers, loops, playlists: they travel in the
/// packet). None for a file of another family.
std::vector<AudioFileWriteSettings::Chunk> UnknownChunksOf(const zvcore::UTF16String& path, ChunkFamily wanted)
{
    // A chunk larger than this is no metadata worth carrying.
    constexpr int64_t kMaxChunkBytes = int64_t(64) << 20;
    static const char* const kAiffLeft[] = {"MARK", "INST", "APPL"};
    static const char* const kRiffLeft[] = {"_PMX", "bext", "cue ", "plst", "smpl", "inst"};
    std::vector<AudioFileWriteSettings::Chunk> chunks;
    MetadataResourceList resources;
    if (path.empty() || !ReadMetadataChunksFromFile(path, resources))
        return chunks;
    for (const boost::intrusive_ptr<MetadataResource>& resource : resources) {
        ChunkFamily family{};
        std::string id;
        if (!resource || !GetChunkOfResourceType(resource->GetTypeID(), family, id) || family != wanted ||
            id.size() != 4)
            continue;
        const bool riff = family == ChunkFamily::Riff;
        if (riff ? std::find(std::begin(kRiffLeft), std::end(kRiffLeft), id) != std::end(kRiffLeft)
                 : std::find(std::begin(kAiffLeft), std::end(kAiffLeft), id) != std::end(kAiffLeft))
            continue;
        const int64_t size = resource->GetSize();
        if (size < 0 || size > kMaxChunkBytes)
            continue;
        AudioFileWriteSettings::Chunk chunk{id, std::string(size_t(size), '\0')};
        if (size != 0 && !resource->ReadBytes(0, size, chunk.bytes.data()))
            continue;
        // A list of cue labels names the old markers.
        if (riff && id == "LIST" && chunk.bytes.compare(0, 4, "adtl") == 0)
            continue;
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

/// Chunks of the family among the resources, as a writer takes them.
std::vector<AudioFileWriteSettings::Chunk> ChunksOf(const MetadataResourceList& resources, ChunkFamily wanted)
{
    std::vector<AudioFileWriteSettings::Chunk> chunks;
    for (const boost::intrusive_ptr<MetadataResource>& resource : resources) {
        ChunkFamily family{};
        std::string id;
        if (!resource || !GetChunkOfResourceType(resource->GetTypeID(), family, id) || family != wanted ||
            id.size() != 4)
            continue;
        const int64_t size = resource->GetSize();
        AudioFileWriteSettings::Chunk chunk{id, std::string(size_t(std::max<int64_t>(size, 0)), '\0')};
        if (size > 0 && resource->ReadBytes(0, size, chunk.bytes.data()))
            chunks.push_back(std::move(chunk));
    }
    return chunks;
}

/// The packet's markers at the written audio's rate as the family's own chunks: the cue points
/// with their labels, and the lengths of ranges ("cue " and "LIST" "adtl") in a WAV file, the
/// markers ("MARK") in an AIFF file.
std::vector<AudioFileWriteSettings::Chunk> MarkerChunksOf(const XmpMetadata& packet, int32_t rate, ChunkFamily family)
{
    MarkerList markers;
    packet.GetPrimaryMarkers(markers, rate);
    MetadataResourceList resources;
    if (markers.empty() || !(family == ChunkFamily::Riff ? InsertMarkersIntoRiffData(resources, markers, {})
                                                         : InsertMarkersIntoAiffData(resources, markers)))
        return {};
    return ChunksOf(resources, family);
}

/// A WAV file's chunks before its samples: the broadcast-wave chunk of a packet it carries, the
/// source's chunks this system does not interpret, the packet's markers at `rate`, and the packet.
std::vector<AudioFileWriteSettings::Chunk> WaveChunksOf(const XmpMetadata* packet, bool carries,
                                                        const zvcore::UTF16String& source, int32_t rate)
{
    std::vector<AudioFileWriteSettings::Chunk> out;
    if (packet && carries)
        out.push_back({"bext", chunks::BroadcastWaveChunkOf(*packet)});
    for (AudioFileWriteSettings::Chunk& chunk : UnknownChunksOf(source, ChunkFamily::Riff))
        out.push_back(std::move(chunk));
    if (packet)
        for (AudioFileWriteSettings::Chunk& chunk : MarkerChunksOf(*packet, rate, ChunkFamily::Riff))
            out.push_back(std::move(chunk));
    if (packet && carries) {
        std::string payload;
        packet->GetPayload(payload);
        if (!payload.empty())
            out.push_back({"_PMX", std::move(payload)});
    }
    return out;
}

/// What the packet says of the content, as the tags of a coded file: its title, its creator (or
/// else its artist), its album and its date.
AudioFileWriteSettings::Tags TagsOf(const XmpMetadata& packet)
{
    AudioFileWriteSettings::Tags tags;
    zvcore::UTF16String text;
    if (packet.GetAudioTitle(text))
        tags.title = zvcore::UTF16to8(text);
    if (packet.GetCreator(text) || packet.GetArtist(text))
        tags.artist = zvcore::UTF16to8(text);
    if (packet.GetAlbum(text))
        tags.album = zvcore::UTF16to8(text);
    if (packet.GetCreationDate(text))
        tags.date = zvcore::UTF16to8(text);
    return tags;
}

/// The peak file of the file just written at `path` ([start, start + frames) of `audio`), so that
/// opening the file reads its waveform instead of scanning it: from the peaks gathered while it was
/// written when they cover it all, else read again from the audio. False when it cannot be
/// written: the file is whole without it.
bool SavePeaksOf(const AudioSourceSequence& audio, int64_t start, int64_t frames, const std::string& path,
                 const std::string& peakPath, const pk::WrittenPeaks* written)
{
    if (written && written->Complete())
        return pk::SaveWrittenPeaks(*written, path, peakPath, audio.GetSampleRate());
    pk::PeakFile file;
    if (frames <= 0 || !pk::DescribeWrittenFile(path, audio.GetChannelCount(), audio.GetSampleRate(), frames, file))
        return false;
    const int channels = file.channels;
    const int64_t block = file.blockSize;
    std::vector<std::vector<float>> planes(size_t(std::max(channels, 0)));
    std::vector<float*> buffers(planes.size());
    const auto piece = [&](int64_t first, int64_t count, std::vector<float>& out) {
        out.assign(size_t(count) * size_t(channels) * 2, 0.0f);
        for (int64_t b = 0; b < count; ++b) {
            const int64_t from = (first + b) * block;
            const int64_t n = std::min(block, frames - from);
            if (n <= 0)
                return false;
            for (size_t c = 0; c < planes.size(); ++c) {
                planes[c].resize(size_t(n));
                buffers[c] = planes[c].data();
            }
            if (!audio.GetAudioData(start + from, n, channels, buffers.data(), false))
                return false;
            for (int c = 0; c < channels; ++c) {
                const auto [low, high] = std::minmax_element(planes[size_t(c)].begin(), planes[size_t(c)].end());
                out[size_t((b * channels + c) * 2)] = *low;
                out[size_t((b * channels + c) * 2 + 1)] = *high;
            }
        }
        return true;
    };
    return file.Save(peakPath, piece);
}

} // namespace

// The kind records on its worker what the main thread reads after the finished signal.
struct ExportAudioOperation::Impl {
    mutable std::mutex mutex;
    bool complete = false;
    int type = 0;
    zvcore::UTF16String fileName;
    boost::intrusive_ptr<PlioxAudioFileSettings> settings;
    bool newMediaFile = false;
    zvcore::UTF16String formatDescription;
    boost::intrusive_ptr<XmpMetadata> xmp;
    bool withoutUndo = false;

    // What the writing form was given (set on the main thread before it runs).
    bool writes = false;
    boost::intrusive_ptr<AudioSourceSequence> sequence;
    boost::intrusive_ptr<ConvertSampleTypeRenderOperation> conversion;
    zvcore::UTF16String assetFilePath;
    zvcore::filesupport::File metadataOnly, target, toWrite;
    boost::intrusive_ptr<PlioxAudioWriter> writer;
    boost::intrusive_ptr<PlioxAudioFileSettings> exportSettings;
    boost::intrusive_ptr<XmpMetadata> packet;
    uint32_t flags1 = 0, flags2 = 0;
    bool savePeakFiles = false, partial = false, passRange = false;
    /// Where the written file's peak file goes; named on the main thread (the name is a hash, and
    /// the hash library's state of a worker thread would outlive the run).
    std::string peakPath;
    int64_t rangeStart = 0, rangeLength = 0;
    bool includeMetadata = true;
    int64_t clipped = 0;
    std::shared_ptr<zvcore::filesupport::GroupCommit> group;
    bool durable = true;
};

ExportAudioOperation::ExportAudioOperation(
    const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
    const boost::intrusive_ptr<AudioSourceSequence>& sequence, const zvcore::UTF16String& assetFilePath,
    const zvcore::filesupport::File& metadataOnlyFile, const zvcore::filesupport::File& targetFile,
    const zvcore::filesupport::File& fileToWrite, const boost::intrusive_ptr<PlioxAudioWriter>& writer,
    const boost::intrusive_ptr<PlioxAudioFileSettings>& settings, const boost::intrusive_ptr<XmpMetadata>& xmp,
    uint32_t flags1, uint32_t flags2, bool savePeakFiles, ExportConstants::ExportType exportType, bool partialExport,
    int64_t rangeStart, int64_t rangeLength, bool passRangeToOperation)
    : ExportAudioOperation(progressDescription, generalDescription)
{
    Impl& d = *impl_;
    d.writes = true;
    d.assetFilePath = assetFilePath;
    d.metadataOnly = metadataOnlyFile;
    d.target = targetFile;
    d.toWrite = fileToWrite.IsEmpty() ? targetFile : fileToWrite;
    d.writer = writer;
    d.exportSettings = settings ? new PlioxAudioFileSettings(*settings) : nullptr;
    d.packet = xmp ? xmp->Clone() : nullptr;
    d.flags1 = flags1;
    d.flags2 = flags2;
    d.savePeakFiles = savePeakFiles;
    if (savePeakFiles)
        d.peakPath = pk::PeakFile::GetDefaultPath(d.target.NativePath());
    d.partial = partialExport;
    d.rangeStart = rangeStart;
    d.rangeLength = rangeLength;
    d.passRange = passRangeToOperation;
    d.type = exportType;
    d.fileName = targetFile.FullPath();
    d.newMediaFile = exportType == ExportConstants::kExportType_SaveAs;
    SetAudioSourceSequence(sequence);
}

void ExportAudioOperation::SetAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence)
{
    // The block references now: later edits of the document do not reach the file.
    boost::intrusive_ptr<AudioSourceSequence> copy =
        sequence ? AudioSourceSequence::CreateByCopy(sequence, sequence->GetMediaName(), false, false) : nullptr;
    std::lock_guard lock(impl_->mutex);
    impl_->sequence = std::move(copy);
}

void ExportAudioOperation::SetAudioSourceConversion(const boost::intrusive_ptr<ConvertSampleTypeRenderOperation>& conversion)
{
    std::lock_guard lock(impl_->mutex);
    impl_->conversion = conversion;
}

void ExportAudioOperation::SetExecuteWithoutUndo(bool withoutUndo)
{
    std::lock_guard lock(impl_->mutex);
    impl_->withoutUndo = withoutUndo;
}

void ExportAudioOperation::SetIncludeMetadata(bool include)
{
    std::lock_guard lock(impl_->mutex);
    impl_->includeMetadata = include;
}

int64_t ExportAudioOperation::GetClippedSampleCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->clipped;
}

void ExportAudioOperation::SetGroupCommit(const std::shared_ptr<zvcore::filesupport::GroupCommit>& group)
{
    std::lock_guard lock(impl_->mutex);
    impl_->group = group;
}

void ExportAudioOperation::SetDurable(bool durable)
{
    std::lock_guard lock(impl_->mutex);
    impl_->durable = durable;
}

bool ExportAudioOperation::GetExecuteWithoutUndo() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->withoutUndo;
}

std::vector<AudioFileWriteSettings::Chunk> ExportAudioOperation::GetWaveFileChunks() const
{
    const Impl& d = *impl_;
    if (!d.writes || !d.writer || !d.exportSettings || !d.metadataOnly.IsEmpty() ||
        d.writer->GetWriteSettings(*d.exportSettings).type != AudioFileType::kWave)
        return {};
    std::lock_guard lock(d.mutex);
    return WaveChunksOf(d.packet.get(), d.packet && (d.flags2 & PlioxPlugin::kExportFlag2_CarriesXmp),
                        d.includeMetadata ? d.assetFilePath : zvcore::UTF16String(),
                        d.exportSettings->GetAudioFormat().GetSampleRate());
}

std::string ExportAudioOperation::GetPeakFilePath() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->savePeakFiles ? impl_->peakPath : std::string();
}

zvcore::UTF16String ExportAudioOperation::GetWarningText() const
{
    const AsyncOperationError error = GetOperationError();
    zvcore::UTF16String text;
    for (size_t i = 0; i < error.GetWarningCount(); ++i)
        text += (i ? u"\n" : u"") + error.GetWarningText(i);
    return text;
}

void ExportAudioOperation::Process()
{
    Impl& d = *impl_;
    if (!d.writes || !d.writer || !d.exportSettings)
        Fail(u"Nothing was given to write.");
    boost::intrusive_ptr<AudioSourceSequence> audio;
    boost::intrusive_ptr<ConvertSampleTypeRenderOperation> conversion;
    {
        std::lock_guard lock(d.mutex);
        audio = d.sequence;
        conversion = d.conversion;
    }
    if (!audio && conversion) {
        if (conversion->GetOperationStatus() != kAsyncOperationStatus_Completed)
            Fail(u"The audio to write was not converted.");
        // The conversion's own blocks: a new sequence no one else holds needs no copy.
        AudioSelection converted;
        conversion->GetAudioData(converted);
        if (!converted.empty())
            audio = AudioSourceSequence::Create(u"", converted, pliox::kAudioSampleType_32BitFloat);
        if (!audio)
            audio = AudioSourceSequence::CreateEmpty(u"", conversion->GetFormat());
    }
    // A conversion to fewer bits clipped what the write then finds within full scale.
    const int64_t clippedBefore = conversion ? conversion->GetClippedSampleCount() : 0;
    const bool beside = d.toWrite != d.target;
    // Written under another name in the target's folder: renamed once more there at the end.
    const bool besideInFolder = beside && d.toWrite.Parent().NativePath() == d.target.Parent().NativePath();
    // The group renames within one folder. A file written under its own name (a new file) goes
    // to it from the writer, when the writer hands its file over (a WAV or AIFF file, below).
    std::shared_ptr<zvcore::filesupport::GroupCommit> group;
    bool durable = true;
    {
        std::lock_guard lock(d.mutex);
        durable = d.durable;
        if (durable && (besideInFolder || !beside))
            group = d.group;
    }
    // What was written under the other name goes when the export does not end in its place.
    auto dropWritten = [&] {
        if (beside)
            fileutils::DeleteAFile(d.toWrite);
    };
    const PlioxAudioFileSettings& settings = *d.exportSettings;
    AudioFileWriteSettings write = d.writer->GetWriteSettings(settings);
    if (!beside && (!d.metadataOnly.IsEmpty() ||
                    (write.type != AudioFileType::kWave && write.type != AudioFileType::kAiff)))
        group.reset();
    AudioFormat format = settings.GetAudioFormat();
    int64_t frames = settings.GetSampleCount();
    bool packetWritten = false;
    std::optional<pk::WrittenPeaks> peaks;
    // Whether the file already took the target's place (handed to the group by the writer).
    bool committed = false;
    if (!d.metadataOnly.IsEmpty()) {
        // The audio is the file's as it is: its copy takes the new packet.
        try {
            d.metadataOnly.CopyTo(d.toWrite, true);
        } catch (const zvcore::filesupport::file_exception& e) {
            dropWritten();
            Fail(zvcore::UTF8to16(e.what()));
        }
    } else {
        if (!audio)
            Fail(u"There is no audio to write.");
        // A WAV or AIFF file takes its packet, its markers and the source's other chunks in the
        // same pass; a coded file, the packet's tags.
        bool includeMetadata = true;
        {
            std::lock_guard lock(d.mutex);
            includeMetadata = d.includeMetadata;
        }
        const zvcore::UTF16String source = includeMetadata ? d.assetFilePath : zvcore::UTF16String();
        const bool carries = d.packet && (d.flags2 & PlioxPlugin::kExportFlag2_CarriesXmp);
        if (d.packet && write.type != AudioFileType::kWave && write.type != AudioFileType::kAiff)
            write.tags = TagsOf(*d.packet);
        if (write.type == AudioFileType::kAiff) {
            write.chunks = UnknownChunksOf(source, ChunkFamily::Aiff);
            if (d.packet)
                for (AudioFileWriteSettings::Chunk& chunk : MarkerChunksOf(*d.packet, audio->GetSampleRate(), ChunkFamily::Aiff))
                    write.chunks.push_back(std::move(chunk));
            if (carries) {
                std::string payload;
                d.packet->GetPayload(payload);
                write.chunks.push_back({"APPL", "XMP " + payload});
                packetWritten = true;
            }
        } else if (write.type == AudioFileType::kWave) {
            write.chunks = WaveChunksOf(d.packet.get(), carries, source, audio->GetSampleRate());
            packetWritten = carries;
        }
        write.isCancelled = [this] { return IsCancelRequested(); };
        // A file written under another name in the target's folder is renamed once more below,
        // and the folder flushed after that rename holds both.
        write.flushFolder = !besideInFolder && durable;
        // The group flushes the content before its rename. A WAV or AIFF file, which takes its
        // packet in the write itself, goes to the group straight from the writer and takes the
        // target's name there: no name between the two.
        write.flushContent = !group && durable;
        if (group && (write.type == AudioFileType::kWave || write.type == AudioFileType::kAiff)) {
            write.handOver = [this, &group, &d](const std::string& written) {
                // The writer flushed the file's content before handing it over.
                return group->Commit(written, d.target.NativePath(), [this] { return IsCancelRequested(); }, true);
            };
        }
        if (d.savePeakFiles && !d.peakPath.empty() && write.type == AudioFileType::kWave) {
            const int64_t written = d.passRange ? d.rangeLength : audio->GetDuration();
            peaks.emplace(audio->GetChannelCount(), pk::GetBestBlockSize(audio->GetSampleRate()), written);
            write.written = [&peaks](int64_t at, int64_t count, const float* const* planes) {
                peaks->Add(at, count, planes);
            };
        }
        write.progress = [this](float percent) { SetProgress(percent); };
        const int64_t start = d.passRange ? d.rangeStart : 0;
        const int64_t length = d.passRange ? d.rangeLength : -1;
        zvcore::UTF16String error;
        int64_t clipped = 0;
        write.clippedSamples = &clipped;
        if (!WriteAudioFile(d.toWrite.NativePath(), *audio, start, length, write, &error)) {
            if (IsCancelRequested())
                return;
            Fail(error);
        }
        {
            std::lock_guard lock(d.mutex);
            d.clipped = clipped + clippedBefore;
        }
        committed = bool(write.handOver);
        format = audio->GetAudioFormat();
        if (write.sampleType != pliox::kAudioSampleType_Unknown)
            format.SetSampleType(write.sampleType);
        frames = length < 0 ? audio->GetDuration() - start : length;
    }
    if (IsCancelRequested() && !committed) {
        dropWritten();
        return;
    }
    const zvcore::utility::Guid xmpHandler = PlioxHost::GetXmpHandlerIdForPlugin(settings.GetHandlerID());
    if (packetWritten) {
        SetXmpMetadata(d.packet);
    } else if (d.packet && (d.flags2 & PlioxPlugin::kExportFlag2_CarriesXmp)) {
        if (xmpHandler.IsNil()) {
            AddWarning(u"The metadata cannot be written into this kind of file.");
        } else {
            try {
                boost::intrusive_ptr<PacketWriter> packet(
                    new PacketWriter(GetProgressDescription(), GetGeneralDescription(), d.toWrite.FullPath(), d.packet, xmpHandler));
                packet->Run();
                SetXmpMetadata(d.packet);
            } catch (const AsyncOperationException& e) {
                AddWarning(u"The audio was written, but its metadata was not: " + e.GetError().GetErrorText());
            }
        }
    }
    if (committed) {
        // In its place and durable already.
    } else if (group) {
        const std::string failed =
            group->Commit(d.toWrite.NativePath(), d.target.NativePath(), [this] { return IsCancelRequested(); });
        if (failed == "cancelled")
            return;
        if (!failed.empty())
            Fail(zvcore::UTF8to16(failed));
    } else if (beside) {
        if (::rename(d.toWrite.NativePath().c_str(), d.target.NativePath().c_str()) != 0) {
            dropWritten();
            Fail(u"The file \"" + d.target.FullPath() + u"\" could not be replaced.");
        }
        // The rename is durable once the folder is flushed.
        const int folder =
            durable ? ::open(d.target.Parent().NativePath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    // Files read in place keep their waveform beside the run; compressed ones are decoded anyway.
    if (d.savePeakFiles && !d.peakPath.empty() && d.metadataOnly.IsEmpty() && audio &&
        (write.type == AudioFileType::kWave || write.type == AudioFileType::kAiff))
        SavePeaksOf(*audio, d.passRange ? d.rangeStart : 0, frames, d.target.NativePath(), d.peakPath,
                    peaks ? &*peaks : nullptr);
    SetSettings(new PlioxAudioFileSettings(format, frames, settings.GetHandlerID(), settings.GetPrivateSettings()));
    SetFormatDescription(AudioFileSummary(write, format));
    SetSaveComplete(true);
}

ExportAudioOperation::ExportAudioOperation(const zvcore::UTF16String& progressDescription,
                                           const zvcore::UTF16String& generalDescription)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
}

ExportAudioOperation::~ExportAudioOperation() = default;

bool ExportAudioOperation::DidSaveComplete() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->complete;
}

int ExportAudioOperation::GetExportType() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->type;
}

zvcore::UTF16String ExportAudioOperation::GetFileName() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->fileName;
}

zvcore::UTF16String ExportAudioOperation::GetMetadataOnlyFileName() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->metadataOnly.FullPath();
}

zvcore::UTF16String ExportAudioOperation::GetFileToWriteName() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->toWrite.FullPath();
}

bool ExportAudioOperation::GetSettings(boost::intrusive_ptr<PlioxAudioFileSettings>& settings) const
{
    std::lock_guard lock(impl_->mutex);
    settings = impl_->settings;
    return settings != nullptr;
}

bool ExportAudioOperation::IsNewMediaFile() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->newMediaFile;
}

zvcore::UTF16String ExportAudioOperation::GetFormatDescription() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->formatDescription;
}

bool ExportAudioOperation::GetXmpMetadata(boost::intrusive_ptr<XmpMetadata>& xmp) const
{
    std::lock_guard lock(impl_->mutex);
    xmp = impl_->xmp;
    return xmp != nullptr;
}

void ExportAudioOperation::SetSaveComplete(bool complete)
{
    std::lock_guard lock(impl_->mutex);
    impl_->complete = complete;
}

void ExportAudioOperation::SetExportType(int type)
{
    std::lock_guard lock(impl_->mutex);
    impl_->type = type;
}

void ExportAudioOperation::SetFileName(const zvcore::UTF16String& path)
{
    std::lock_guard lock(impl_->mutex);
    impl_->fileName = path;
}

void ExportAudioOperation::SetSettings(const boost::intrusive_ptr<PlioxAudioFileSettings>& settings)
{
    std::lock_guard lock(impl_->mutex);
    impl_->settings = settings;
}

void ExportAudioOperation::SetNewMediaFile(bool isNew)
{
    std::lock_guard lock(impl_->mutex);
    impl_->newMediaFile = isNew;
}

void ExportAudioOperation::SetFormatDescription(const zvcore::UTF16String& description)
{
    std::lock_guard lock(impl_->mutex);
    impl_->formatDescription = description;
}

void ExportAudioOperation::SetXmpMetadata(const boost::intrusive_ptr<XmpMetadata>& xmp)
{
    std::lock_guard lock(impl_->mutex);
    impl_->xmp = xmp;
}

ExportAudioOperation* FindExportAudioOperation(AsyncOperation* operation)
{
    if (auto* write = dynamic_cast<ExportAudioOperation*>(operation))
        return write;
    if (auto* chain = dynamic_cast<MultiAsyncOperation*>(operation))
        for (size_t i = 0; i < chain->GetOperationCount(); ++i)
            if (ExportAudioOperation* write = FindExportAudioOperation(chain->GetOperation(i).get()))
                return write;
    return nullptr;
}

} // namespace hbe
