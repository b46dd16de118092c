#pragma once
// Exporting one audio track of a session to files: the operation that renders the track once in
// 32-bit float (a mixdown of a session holding that clip track alone, a bounce of a bus, or the
// mixdown of the whole session for the master), and the operation that writes what it rendered
// into one or more WAVE files, each within what one WAVE file holds with its metadata (x.wav,
// x_1.wav, x_2.wav...), or into one file of another format.
// Each file's writer reads only its own range of the render when it runs. Nothing runs when
// these are called: the caller queues the render, then the write. Main thread.

#include <cstdint>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxHost.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"

namespace hbe {
class AudioClipTrack;
class AudioTrack;
class BounceToTrackOperation;
class BusTrack;
class MasterTrack;
class MultitrackMixdownOperation;
} // namespace hbe

namespace app {

class Metadata;
class MultitrackDocument;

/// What a track's export is made of; all empty when there is nothing to export.
struct TrackExportResult {
    /// The files the write makes, in order, with the frames each holds.
    std::vector<std::pair<zvcore::filesupport::File, int64_t>> files;
    boost::intrusive_ptr<hbe::AsyncOperation> renderOperation;
    /// One file-writing operation per file, in a weighted chain.
    boost::intrusive_ptr<hbe::AsyncOperation> writeOperation;
};

/// The kind of file a track is written to: its writer's handler and private settings (the bit
/// rate or quality of a coded format, as serialized). A WAVE file unless said otherwise; only a
/// WAVE file is split into segments, the other formats hold any length.
struct TrackFileSettings {
    hbe::PlioxHandlerID handler{hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)};
    zvcore::UTF16String privateSettings;
    /// The sample type the per-track exporter writes every track in (unknown: each track's own
    /// format's); the functions below take it from the format they are given.
    pliox::AudioSampleType sampleType = pliox::kAudioSampleType_Unknown;
    bool IsWave() const { return handler.handlerID == hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave); }
};

/// The rendered audio of frames [start, start + length) of the render, null when there is none.
using TrackAudioGetter = boost::function<boost::intrusive_ptr<hbe::AudioSourceSequence>(int64_t start, int64_t length)>;

/// By the track's kind: a clip track, the master, a bus; any other track gives an empty result.
TrackExportResult CreateTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                    const boost::intrusive_ptr<hbe::AudioTrack>& track, const hbe::AudioFormat& format,
                                    const zvcore::filesupport::File& file, bool includeMetadata,
                                    const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings = TrackFileSettings());
/// The clip track alone, as the session's mixer renders it, in the track's own channel layout (a
/// mono track gives a mono file in a stereo session); empty for a track without clips.
TrackExportResult CreateClipTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                        const boost::intrusive_ptr<hbe::AudioClipTrack>& track,
                                        const hbe::AudioFormat& format, const zvcore::filesupport::File& file,
                                        bool includeMetadata, const zvcore::UTF16String& progress,
                                        const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings = TrackFileSettings());
/// The bus as a bounce renders it.
TrackExportResult CreateBusTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                       const boost::intrusive_ptr<hbe::BusTrack>& track, const hbe::AudioFormat& format,
                                       const zvcore::filesupport::File& file, bool includeMetadata,
                                       const zvcore::UTF16String& progress, const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings = TrackFileSettings());
/// The whole session's mix.
TrackExportResult CreateMasterTrackExport(const boost::intrusive_ptr<MultitrackDocument>& document,
                                          const boost::intrusive_ptr<hbe::MasterTrack>& track,
                                          const hbe::AudioFormat& format, const zvcore::filesupport::File& file,
                                          bool includeMetadata, const zvcore::UTF16String& progress,
                                          const zvcore::UTF16String& description,
    const TrackFileSettings& fileSettings = TrackFileSettings());

/// The write of the render in segments (files and write operation of the result). The getter is
/// asked, for each file as it is written, for its range at the document's rate. A length above 0
/// that gives no segment (a limit at or below the file's header, an output sample type no WAVE
/// file holds) gives a write that fails with a message and no files.
TrackExportResult CreateSegmentedWriteOperation(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                const boost::intrusive_ptr<hbe::AudioTrack>& track,
                                                const TrackAudioGetter& getter, const hbe::AudioFormat& format,
                                                const zvcore::filesupport::File& file, bool includeMetadata,
    const TrackFileSettings& fileSettings = TrackFileSettings());
/// (start, length) of each segment of `length` frames such that none holds more than
/// `largestSize` bytes of audio of the format; none for an unknown sample type or no channels.
std::vector<std::pair<int64_t, int64_t>> SplitIntoSegments(int64_t length, int64_t largestSize,
                                                           const hbe::AudioFormat& format);
/// Segment 0 is the file itself; segment i is "<title>_<i><.extension>" beside it.
zvcore::filesupport::File MakeSegmentFile(const zvcore::filesupport::File& file, int index);
/// The metadata a mixdown file carries, by the "IncludeMetadataInMixdown" and
/// "EmbedEditOriginalInMixdown" preferences; null when neither gives any.
boost::intrusive_ptr<Metadata> MakeMixdownMetadata(const boost::intrusive_ptr<MultitrackDocument>& document);

boost::intrusive_ptr<hbe::AudioSourceSequence> ReadMixdownAudio(
    const boost::intrusive_ptr<hbe::MultitrackMixdownOperation>& operation, int64_t start, int64_t length);
boost::intrusive_ptr<hbe::AudioSourceSequence> ReadBounceAudio(
    const boost::intrusive_ptr<hbe::BounceToTrackOperation>& operation, int64_t start, int64_t length);
/// True only for a clip track holding no clip.
bool IsClipTrackEmpty(const boost::intrusive_ptr<hbe::AudioTrack>& track);

} // namespace app
